#include "data/document.h"

#include "platform/dao/database.h"
#include "platform/dao/query.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/format.h"
#include "platform/runtime/leadingnumber.h"

#include <algorithm>
#include <QSet>

#include <cmath>
#include <exception>
#include <vector>

namespace qz::data {

namespace {

// A result's column names, and its columns in the order of their names, so that a row's map is
// filled from its end (the hint makes each insert constant time).
struct Columns {
    QStringList names;
    std::vector<int> byName;

    // wanted: the columns to read, all when null.
    Columns(const dao::Query& q, const QSet<QString>* wanted)
    {
        for (int i = 0; i < q.columnCount(); ++i) {
            names << q.columnName(i);
            if (!wanted || wanted->contains(names.last()))
                byName.push_back(i);
        }
        std::stable_sort(byName.begin(), byName.end(), [&](int a, int b) { return names.at(a) < names.at(b); });
    }
};

// The values of the query's row by column name. Read by a statement, not a recordset: a void
// or an edit reads a hundred lines inside its write lock.
QVariantMap rowValues(const dao::Query& q, const Columns& columns)
{
    QVariantMap values;
    for (int i : columns.byName)
        values.insert(values.cend(), columns.names.at(i), q.value(i));
    return values;
}

} // namespace

double AsShown(double value, const QString& pattern)
{
    if (pattern.isEmpty() || !std::isfinite(value))
        return value;
    try {
        // "-0.00" reads back as 0: a stored amount carries no sign of its own rounding.
        return rt::LeadingNumber(rt::Format(value, pattern)) + 0.0;
    } catch (const std::exception&) {
        return value;
    }
}

std::optional<Document> ReadStoredHeader(dao::Database& db, DocumentKind kind, const QString& number)
{
    const DocumentKindInfo& info = KindInfo(kind);
    dao::Query header(db, QStringLiteral("SELECT * FROM %1 WHERE \"单号\" = ?").arg(dao::quoteIdentifier(info.headerTable)));
    header.bind(1, number);
    if (!header.next())
        return std::nullopt;
    Document doc;
    doc.kind = kind;
    doc.header = rowValues(header, Columns(header, nullptr));
    return doc;
}

std::optional<Document> ReadStoredDocument(dao::Database& db, DocumentKind kind, const QString& number,
                                           const QSet<QString>* lineColumns)
{
    std::optional<Document> doc = ReadStoredHeader(db, kind, number);
    if (!doc)
        return doc;
    dao::Query lines(db, QStringLiteral("SELECT * FROM %1 WHERE \"单号\" = ? ORDER BY \"Dindex\", _rowid_")
                             .arg(dao::quoteIdentifier(KindInfo(kind).lineTable)));
    lines.bind(1, number);
    std::optional<Columns> columns;
    while (lines.next()) {
        if (!columns)
            columns.emplace(lines, lineColumns);
        DocumentLine line;
        line.cells = rowValues(lines, *columns);
        line.dindex = line.cells.value(QStringLiteral("Dindex")).toInt();
        doc->lines.append(line);
    }
    return doc;
}

} // namespace qz::data

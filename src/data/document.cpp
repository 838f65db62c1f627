#include "data/document.h"

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/format.h"
#include "platform/runtime/leadingnumber.h"

#include <cmath>
#include <exception>

namespace qz::data {

namespace {

QVariantMap rowValues(dao::Recordset& rs)
{
    QVariantMap values;
    for (int i = 0; i < rs.fieldCount(); ++i) {
        dao::Field f = rs.field(i);
        values.insert(f.name(), f.value());
    }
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

std::optional<Document> ReadStoredDocument(dao::Database& db, DocumentKind kind, const QString& number)
{
    const DocumentKindInfo& info = KindInfo(kind);
    auto header = db.openRecordset(QStringLiteral("SELECT * FROM %1 WHERE \"单号\" = ?").arg(dao::quoteIdentifier(info.headerTable)),
                                   dao::RecordsetType::Snapshot, {number});
    if (header->eof())
        return std::nullopt;
    Document doc;
    doc.kind = kind;
    doc.header = rowValues(*header);
    auto lines = db.openRecordset(QStringLiteral("SELECT * FROM %1 WHERE \"单号\" = ? ORDER BY \"Dindex\", _rowid_")
                                      .arg(dao::quoteIdentifier(info.lineTable)),
                                  dao::RecordsetType::Snapshot, {number});
    for (; !lines->eof(); lines->moveNext()) {
        DocumentLine line;
        line.cells = rowValues(*lines);
        line.dindex = line.cells.value(QStringLiteral("Dindex")).toInt();
        doc.lines.append(line);
    }
    return doc;
}

} // namespace qz::data

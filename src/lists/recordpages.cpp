/*
 * Hands out rows a page at a time, from a list in memory or a SELECT, and picks the widest texts
 * of chosen columns. In the base class widestTexts rests on scanAnyOrder, that on scan, and scan
 * on page, so a subclass can supply paging alone or replace a step with a cheaper one.
 * StatementPages replaces several: it wraps its SELECT in outer statements for columns, pages,
 * counts and scans, binding the same values each time.
 */
#include "lists/recordpages.h"

#include "lists/RsPrinter.h"

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"

#include <algorithm>

namespace qz::lists {

// An estimate without a font: UTF-16 units from U+2E80 up, Chinese characters among them, count
// two and the rest one, so "AB中" gives 4.
int RoughTextWidth(const QString& text)
{
    int w = 0;
    for (const QChar c : text)
        w += c.unicode() >= 0x2E80 ? 2 : 1;
    return w;
}

WidestTexts::WidestTexts(int columns, int keep)
    : m_keep(keep)
    , m_top(columns)
{
}

void WidestTexts::add(int column, const QString& text)
{
    if (column < 0 || column >= m_top.size())
        return;
    const int w = RoughTextWidth(text);
    QList<QPair<int, QString>>& top = m_top[column];
    // Once the list is full, a text no wider than its narrowest entry changes nothing.
    if (top.size() == m_keep && w <= top.last().first)
        return;
    // The list runs from widest to narrowest, hence the reversed comparison; equal widths go
    // behind those already there. With 9, 7, 7 kept and room for three, a text of 8 goes in second
    // and the last 7 drops out.
    auto at = std::upper_bound(top.begin(), top.end(), w, [](int v, const QPair<int, QString>& e) { return v > e.first; });
    top.insert(at, {w, text});
    if (top.size() > m_keep)
        top.removeLast();
}

QList<QStringList> WidestTexts::texts() const
{
    QList<QStringList> texts(m_top.size());
    for (qsizetype c = 0; c < m_top.size(); ++c)
        for (const auto& [rough, text] : m_top.at(c))
            texts[c] << text;
    return texts;
}

// The result follows the order of `columns`. Dates that widestDates answers are settled at once;
// the remaining columns share one scan, and `at` remembers their places. For columns 4, 7, 2 with
// 7 an answered date, `scanned` is 4, 2 and `at` is 0, 2.
QList<QStringList> RecordPages::widestTexts(const QList<int>& columns)
{
    QList<QStringList> out(columns.size());
    QList<int> scanned, at;
    for (int k = 0; k < columns.size(); ++k) {
        if (column(columns[k]).type == dao::FieldType::Date) {
            if (std::optional<QStringList> dates = widestDates(columns[k])) {
                out[k] = *dates;
                continue;
            }
        }
        scanned << columns[k];
        at << k;
    }
    if (scanned.isEmpty())
        return out;
    WidestTexts widest(int(scanned.size()));
    QList<dao::FieldType> types;
    for (int c : scanned)
        types << column(c).type;
    scanAnyOrder(scanned, [&](const QVariantList& row) {
        for (int i = 0; i < row.size() && i < types.size(); ++i)
            widest.add(i, RsCellText(row.at(i), types.at(i)));
    });
    const QList<QStringList> texts = widest.texts();
    for (int j = 0; j < at.size(); ++j)
        out[at[j]] = texts.value(j);
    return out;
}

// No shortcut here: nullopt sends the column to the shared scan, whereas an empty list would be
// taken as the answer.
std::optional<QStringList> RecordPages::widestDates(int)
{
    return std::nullopt;
}

RecordColumn RecordPages::column(int index) const
{
    RecordColumn c;
    c.name = columnNames().value(index);
    return c;
}

// Reads page after page until a short one marks the end, so page() may return fewer rows than
// asked only there. 120000 rows take pages of 50000, 50000 and 20000; exactly 100000 take a third,
// empty one.
void RecordPages::scan(const QList<int>& columns, const std::function<void(const QVariantList&)>& each)
{
    constexpr int chunk = 50000;
    // Reused for each row, so a callback must copy what it wants to keep.
    QVariantList picked;
    for (qint64 offset = 0;; offset += chunk) {
        const QList<QVariantList> rows = page(offset, chunk);
        for (const QVariantList& row : rows) {
            picked.clear();
            for (int c : columns)
                picked << row.value(c);
            each(picked);
        }
        if (rows.size() < chunk)
            break;
    }
}

void RecordPages::scanAnyOrder(const QList<int>& columns, const std::function<void(const QVariantList&)>& each)
{
    scan(columns, each);
}

// ---------------------------------------------------------------------------------------

ListPages::ListPages(QList<RecordColumn> columns, QList<QVariantList> rows)
    : m_columns(std::move(columns))
    , m_rows(std::move(rows))
{
}

QStringList ListPages::columnNames() const
{
    QStringList names;
    for (const RecordColumn& c : m_columns)
        names << c.name;
    return names;
}

// An offset outside the list gives no rows, and the length is cut to what remains: of 10 rows,
// page(8, 5) gives the last two.
QList<QVariantList> ListPages::page(qint64 offset, int rows)
{
    if (offset < 0 || offset >= m_rows.size() || rows <= 0)
        return {};
    return m_rows.mid(offset, std::min<qint64>(rows, m_rows.size() - offset));
}

// ---------------------------------------------------------------------------------------

namespace {

bool isSelect(const QString& text)
{
    const QString t = text.trimmed();
    return t.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive);
}

QList<QVariantList> readAll(dao::Recordset& rs)
{
    QList<QVariantList> rows;
    const int n = rs.fieldCount();
    while (!rs.eof()) {
        QVariantList row;
        row.reserve(n);
        for (int c = 0; c < n; ++c)
            row << rs.field(c).value();
        rows << row;
        rs.moveNext();
    }
    return rows;
}

} // namespace

StatementPages::StatementPages(dao::Database& db, const QString& sqlOrTable, const QVariantList& values)
    : m_db(db)
    , m_values(values)
{
    QString inner = sqlOrTable.trimmed();
    // The text is later set in parentheses as a subquery, where a closing semicolon would be a
    // syntax error.
    while (inner.endsWith(QLatin1Char(';')))
        inner.chop(1);
    m_select = isSelect(inner) ? inner : QStringLiteral("SELECT * FROM ") + dao::quoteIdentifier(inner);
    // The columns as the statement declares them (a page of none reads no row).
    auto rs = m_db.openRecordset(QStringLiteral("SELECT * FROM (") + m_select + QStringLiteral(") LIMIT 0"),
                                 dao::RecordsetType::Snapshot, m_values);
    for (int c = 0; c < rs->fieldCount(); ++c) {
        const dao::Field f = rs->field(c);
        m_columns << RecordColumn{f.name(), f.type(), f.size()};
    }
}

// The line break keeps the parts apart: "A" with "BC" and "AB" with "C" give different keys.
QString ListPrintKey(const QString& title, const QString& rows)
{
    return QStringLiteral("列表打印:") + title + QLatin1Char('\n') + rows;
}

// The bound values belong to the text, since the same statement with other values gives other
// rows. Type names keep the number 1 (int:1) apart from the text "1" (QString:1).
QString StatementPages::origin() const
{
    QString text = m_select;
    for (const QVariant& value : m_values) {
        text += QLatin1Char('\n');
        text += value.isNull() ? QStringLiteral("Null")
                               : QString::fromLatin1(value.typeName()) + QLatin1Char(':') + value.toString();
    }
    return text;
}

QStringList StatementPages::columnNames() const
{
    QStringList names;
    for (const RecordColumn& c : m_columns)
        names << c.name;
    return names;
}

QList<QVariantList> StatementPages::page(qint64 offset, int rows)
{
    if (rows <= 0 || offset < 0)
        return {};
    QVariantList values = m_values;
    // Limit and offset come after the statement's own values because their placeholders stand
    // last.
    values << rows << offset;
    auto rs = m_db.openRecordset(QStringLiteral("SELECT * FROM (") + m_select + QStringLiteral(") LIMIT CAST(? AS INTEGER) OFFSET CAST(? AS INTEGER)"),
                                 dao::RecordsetType::Snapshot, values);
    return readAll(*rs);
}

// A negative m_count means not yet counted. The result is kept, so later calls run no query and
// don't notice rows added since.
qint64 StatementPages::count()
{
    // The order changes no count, and left inside the engine sorted every row to count them.
    if (m_count < 0)
        m_count = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM (") + dao::withoutOrderBy(m_select) + QLatin1Char(')'), m_values)
                      .toLongLong();
    return m_count;
}

bool StatementPages::isOpen() const
{
    return m_db.isOpen();
}

void StatementPages::scan(const QList<int>& columns, const std::function<void(const QVariantList&)>& each)
{
    scanStatement(m_select, columns, each);
}

// Without its ORDER BY the statement needs no sort for callers, such as widestTexts, to whom order
// means nothing.
void StatementPages::scanAnyOrder(const QList<int>& columns, const std::function<void(const QVariantList&)>& each)
{
    scanStatement(dao::withoutOrderBy(m_select), columns, each);
}

std::optional<QStringList> StatementPages::widestDates(int column)
{
    // A day, and a day with a time where one has it, each the first found in the stored form
    // (YYYY-MM-DD HH:MM:SS): reading every date as a date costs far more than all else the
    // widths read.
    const QString c = dao::quoteIdentifier(m_columns.value(column).name);
    const QString from = QStringLiteral("SELECT ") + c + QStringLiteral(" FROM (") + dao::withoutOrderBy(m_select)
                         + QStringLiteral(") WHERE ") + c + QStringLiteral(" IS NOT NULL");
    QStringList texts;
    // The first query wants a time other than midnight, the second takes any date. substr counts
    // from 1, so the day's ten characters and the space precede position 12. A column without
    // times yields one text, one without dates an empty list, which still spares it the scan.
    for (const QString& more : {QStringLiteral(" AND substr(%1, 12) NOT IN ('', '00:00:00')").arg(c), QString()}) {
        m_db.forEachRow(from + more + QStringLiteral(" LIMIT 1"), m_values, [&](const QVariantList& row) {
            texts << RsCellText(row.value(0), dao::FieldType::Date);
            return false;
        });
    }
    return texts;
}

void StatementPages::scanStatement(const QString& statement, const QList<int>& columns,
                                   const std::function<void(const QVariantList&)>& each)
{
    // An empty column list would make a SELECT that can't be parsed; the callback is then not
    // called at all.
    if (columns.isEmpty())
        return;
    QString select = QStringLiteral("SELECT ");
    for (int i = 0; i < columns.size(); ++i) {
        if (i)
            select += QLatin1Char(',');
        select += dao::quoteIdentifier(m_columns.value(columns[i]).name);
    }
    select += QStringLiteral(" FROM (") + statement + QLatin1Char(')');
    // One forward pass: no chunk re-skips the rows before it, nothing holds the result.
    m_db.forEachRow(select, m_values, [&](const QVariantList& row) {
        each(row);
        return true;
    });
}

} // namespace qz::lists

#include "reports/stockreport.h"

#include "platform/dao/database.h"
#include "platform/dao/readtransaction.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "reports/fHuiZong.h"

#include <algorithm>

namespace qz::reports {

namespace {

bool AllRooms(const QString& room)
{
    return room.isEmpty() || room == QStringLiteral("所有库房");
}

// The WHERE clause common to the three commands, and its values.
QString StockWhere(const StockFilter& filter, bool hideZero, QVariantList& values)
{
    QString where = QStringLiteral(" WHERE (\"进货日期\" BETWEEN ? AND ?)");
    values << MinuteText(filter.start) << MinuteText(filter.end);
    if (!AllRooms(filter.room)) {
        where += QStringLiteral(" AND (\"库房\" = ?)");
        values << filter.room;
    }
    if (hideZero)
        where += QStringLiteral(" AND (\"数量\" <> 0)");
    return where;
}

QString DateTimeText(const QDateTime& value)
{
    if (!value.isValid())
        return QString();
    const QString day = rt::ShortDateText(value.date());
    return value.time() == QTime(0, 0) ? day : day + QLatin1Char(' ') + value.time().toString(QStringLiteral("HH:mm:ss"));
}

// A stored date column as the text of a date cell.
QString DayText(const QString& column)
{
    const QString c = QLatin1Char('"') + column + QLatin1Char('"');
    return QStringLiteral("CASE WHEN substr(%1, 12) = '00:00:00' THEN substr(%1, 1, 10) ELSE %1 END").arg(c);
}

rt::Currency CountOf(const QVariant& value)
{
    return rt::Currency::fromTenThousandths(value.isNull() ? 0 : value.toLongLong());
}

} // namespace

QString StockCellText(const QVariant& value, int iXiaoShu)
{
    if (value.isNull() || !value.isValid())
        return QString();
    if (iXiaoShu != 0) {
        bool number = false;
        const double d = value.toDouble(&number);
        if (number)
            return rt::Format(d, iXiaoShu == 4 ? QStringLiteral("0.000") : QStringLiteral("0.0###"));
        return value.toString(); // Format leaves any other text as it is
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return rt::NumberText(value.toDouble());
    case QMetaType::QDateTime:
        return DateTimeText(value.toDateTime());
    case QMetaType::QDate:
        return rt::ShortDateText(value.toDate());
    default:
        return value.toString();
    }
}

QString StockAmountText(rt::Currency amount)
{
    return rt::Format(amount.toDouble(), QStringLiteral("0.000"));
}

lists::BoundQuery StockDetailQuery(const StockFilter& filter)
{
    QVariantList values;
    QString sql = QStringLiteral(
        "SELECT \"库房\",\"编号\",\"名称\",\"规格\",\"单位\",\"产地\",\"进货日期\",\"批号\",\"进价\",\"售价\","
        "\"售价2\",\"零售价\",\"数量\",\"进价\"*\"数量\" AS \"进价合计\",\"售价\"*\"数量\" AS \"售价合计\","
        "\"生产企业\",\"批准文号\",\"备注\" FROM \"FCKC\"");
    sql += StockWhere(filter, filter.hideZero, values);
    sql += QStringLiteral(" ORDER BY \"进货日期\",\"数量\"");
    return {sql, values};
}

QStringList StockTableColumns(bool allRooms)
{
    QStringList columns{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("数量"),
            QStringLiteral("单位"), QStringLiteral("批号"), QStringLiteral("进货日期"), QStringLiteral("效期"),
            QStringLiteral("进价"), QStringLiteral("售价"), QStringLiteral("库值(进)"), QStringLiteral("库值(售)")};
    // Every room's batches in one table: the same drug and batch may stand once per room.
    if (allRooms)
        columns.prepend(QStringLiteral("库房"));
    return columns;
}

namespace {

// A batch row as the stock table reads it: the twelve columns in print order and the room.
QString StockRowColumns()
{
    // Dates come as the text a date cell shows (the stored form, without a midnight time), so
    // tens of thousands of rows are not parsed into dates only to be written back as text.
    return QStringLiteral("\"编号\",\"名称\",\"规格\",\"数量\",\"单位\",\"批号\",%1,%2,\"进价\",\"售价\","
                          " qz_cur(\"进价\"*\"数量\"), qz_cur(\"售价\"*\"数量\"), \"库房\"")
        .arg(DayText(QStringLiteral("进货日期")), DayText(QStringLiteral("效期")));
}

constexpr int RoomColumn = 12;

// The cell of one value of a stock row (its column as StockRowColumns reads it).
QString StockRowCell(int column, const QVariant& value)
{
    switch (column) {
    case 5: {
        const QChar apostrophe = QLatin1Char('\'');
        return apostrophe + (value.isNull() ? QString() : value.toString()) + apostrophe;
    }
    case 8:
    case 9:
        return StockCellText(value, 4);
    case 10:
    case 11:
        return value.isNull() ? QString() : StockAmountText(CountOf(value));
    default:
        return StockCellText(value, 0);
    }
}

void AppendStockRow(QStringList& cells, const QVariantList& r, bool allRooms)
{
    if (allRooms)
        cells << StockRowCell(RoomColumn, r.value(RoomColumn));
    for (int c = 0; c < RoomColumn; ++c)
        cells << StockRowCell(c, r.value(c));
}

// The columns whose widest text is looked for among the rows (the others are figures, whose
// widest is the largest or the smallest), with what the statement reads for them.
struct WidthColumn {
    int column; // as StockRowColumns reads it
    QString sql;
};
QList<WidthColumn> TextWidthColumns()
{
    return {{RoomColumn, QStringLiteral("\"库房\"")}, {0, QStringLiteral("\"编号\"")}, {1, QStringLiteral("\"名称\"")},
            {2, QStringLiteral("\"规格\"")}, {3, QStringLiteral("\"数量\"")}, {4, QStringLiteral("\"单位\"")},
            {5, QStringLiteral("\"批号\"")}, {6, DayText(QStringLiteral("进货日期"))}, {7, DayText(QStringLiteral("效期"))}};
}
const int FigureColumns[] = {8, 9, 10, 11};

// A text's width in the engine's terms: its characters plus its UTF-8 bytes, so a Chinese
// character counts four and a Latin one two (twice the list report's rough count).
QString RoughWidthSql(const QString& expression)
{
    return QStringLiteral("(length(%1) + length(CAST(%1 AS BLOB)))").arg(expression);
}

// Where a stock row's column stands among the printed cells.
int PrintedColumn(int column, bool allRooms)
{
    if (!allRooms)
        return column;
    return column == RoomColumn ? 0 : column + 1;
}

QString StockOrder(bool descending)
{
    const QString dir = descending ? QStringLiteral(" DESC") : QString();
    return QStringLiteral(" ORDER BY \"进货日期\"%1,\"编号\"%1,\"数量\"%1,_rowid_%1").arg(dir);
}

} // namespace

StockTableRows::StockTableRows(dao::Database& db, const StockFilter& filter)
    : m_db(db)
    , m_allRooms(AllRooms(filter.room))
{
    m_columns = StockTableColumns(m_allRooms);
    m_where = StockWhere(filter, filter.hideZero, m_values);
    m_widest.resize(m_columns.size());

    QString sql = QStringLiteral(
        "SELECT count(*), qz_cursum(\"进价\"*\"数量\"), qz_cursum(\"售价\"*\"数量\"),"
        " min(\"进价\"), max(\"进价\"), min(\"售价\"), max(\"售价\"),"
        " min(qz_cur(\"进价\"*\"数量\")), max(qz_cur(\"进价\"*\"数量\")),"
        " min(qz_cur(\"售价\"*\"数量\")), max(qz_cur(\"售价\"*\"数量\"))");
    const QList<WidthColumn> texts = TextWidthColumns();
    for (const WidthColumn& t : texts)
        sql += QStringLiteral(", max(") + RoughWidthSql(t.sql) + QLatin1Char(')');
    sql += QStringLiteral(" FROM \"FCKC\"") + m_where;
    m_db.forEachRow(sql, m_values, [&](const QVariantList& r) {
        m_rowCount = r.value(0).toInt();
        m_purchase = CountOf(r.value(1));
        m_sales = CountOf(r.value(2));
        for (int f = 0; f < 4; ++f) {
            QStringList& widest = m_widest[PrintedColumn(FigureColumns[f], m_allRooms)];
            for (int m = 0; m < 2; ++m)
                widest << StockRowCell(FigureColumns[f], r.value(3 + 2 * f + m));
        }
        for (qsizetype t = 0; t < texts.size(); ++t)
            m_textWidths << r.value(11 + int(t)).toInt();
        return false;
    });
}

QList<QStringList> StockTableRows::widestTexts()
{
    const QList<WidthColumn> texts = TextWidthColumns();
    if (m_textWidths.size() != texts.size() || m_rowCount == 0)
        return m_widest;
    // A few rows of each column's largest rough width, each column its own short statement
    // that stops at the sixth (at once where every text is as wide, as for codes and dates).
    QStringList parts;
    QVariantList values;
    for (qsizetype t = 0; t < texts.size(); ++t) {
        if (!m_allRooms && texts.at(t).column == RoomColumn)
            continue;
        parts << QStringLiteral("SELECT %1, v FROM (SELECT %2 AS v FROM \"FCKC\"%3 AND %4 >= ? LIMIT 6)")
                     .arg(QString::number(t), texts.at(t).sql, m_where, RoughWidthSql(texts.at(t).sql));
        values << m_values << m_textWidths.at(t);
    }
    m_db.forEachRow(parts.join(QStringLiteral(" UNION ALL ")), values, [&](const QVariantList& r) {
        const WidthColumn& t = texts.at(r.value(0).toInt());
        m_widest[PrintedColumn(t.column, m_allRooms)] << StockRowCell(t.column, r.value(1));
        return true;
    });
    m_textWidths.clear(); // looked up once
    return m_widest;
}

QStringList StockTableRows::cells(int first, int count)
{
    count = std::min(count, m_rowCount - first);
    if (first < 0 || count <= 0)
        return {};
    return readCells(first, count);
}

QStringList StockTableRows::readCells(int first, int count)
{
    // The later half is read from the far end, so no page walks past more than half the rows.
    const bool fromEnd = first > m_rowCount / 2;
    const int offset = fromEnd ? m_rowCount - first - count : first;
    const QString sql = QStringLiteral("SELECT ") + StockRowColumns() + QStringLiteral(" FROM \"FCKC\"") + m_where
        + StockOrder(fromEnd) + QStringLiteral(" LIMIT ? OFFSET ?");
    QVariantList values = m_values;
    values << count << offset;
    QList<QVariantList> rows;
    rows.reserve(count);
    m_db.forEachRow(sql, values, [&](const QVariantList& r) {
        rows.append(r);
        return true;
    });
    if (fromEnd)
        std::reverse(rows.begin(), rows.end());
    QStringList cells;
    cells.reserve(rows.size() * m_columns.size());
    for (const QVariantList& r : rows)
        AppendStockRow(cells, r, m_allRooms);
    return cells;
}

StockTable BuildStockTable(dao::Database& db, const StockFilter& filter)
{
    // The whole table as one reading: its rows and totals agree.
    dao::ReadTransaction read(db);
    StockTableRows rows(db, filter);
    StockTable table;
    table.columns = rows.columns();
    table.rowCount = rows.rowCount();
    table.purchase = rows.purchase();
    table.sales = rows.sales();
    table.cells = rows.cells(0, table.rowCount);
    return table;
}

QStringList StockClassColumns()
{
    return {QStringLiteral("序号"), QStringLiteral("分    类"), QStringLiteral("货品金额(入)"),
            QStringLiteral("货品金额(出)"), QStringLiteral("差    价"), QStringLiteral("差率(差/进)")};
}

ClassSummary StockClassSummary(dao::Database& db, const StockFilter& filter, const StopQuestion& ask)
{
    ClassSummary summary;
    QVariantList values;
    const QString sql = QStringLiteral(
        "SELECT substr(\"编号\", 1, 1), qz_cursum(\"数量\"*\"进价\"), qz_cursum(\"数量\"*\"售价\")"
        " FROM \"FCKC\"")
        + StockWhere(filter, false, values) + QStringLiteral(" GROUP BY 1 ORDER BY 1");
    QList<ClassGroup> groups;
    {
        dao::ReadTransaction read(db);
        summary.classes = ReadClasses(db);
        if (summary.classes.isEmpty()) {
            summary.outcome = ClassSummary::Outcome::NoClasses;
            return summary;
        }
        db.forEachRow(sql, values, [&](const QVariantList& r) {
            groups.append({r.value(0).toString(), CountOf(r.value(1)), CountOf(r.value(2))});
            return true;
        });
    }
    if (!AddGroupsToClasses(groups, ask, summary))
        summary.outcome = ClassSummary::Outcome::Stopped;
    return summary;
}

} // namespace qz::reports

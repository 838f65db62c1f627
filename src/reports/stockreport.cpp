#include "reports/stockreport.h"

#include "data/druglookup.h"
#include "data/schema.h"
#include "platform/dao/database.h"
#include "platform/dao/readtransaction.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/runtime/overflowerror.h"
#include "reports/fHuiZong.h"

#include <algorithm>
#include <map>

namespace qz::reports {

namespace {

bool AllRooms(const QString& room)
{
    return room.isEmpty() || room == QStringLiteral("所有库房");
}

// How one room is compared: sought through an index that leads with it, or, where the file has
// none, kept off the indexes (a unary +), so the engine walks the date index and reads the room
// beside it rather than every batch of a room index that does not serve the order.
enum class RoomComparison { Sought, Beside };

// The WHERE clause common to the three commands, and its values.
QString StockWhere(const StockFilter& filter, bool hideZero, QVariantList& values,
                   RoomComparison room = RoomComparison::Sought)
{
    QString where = QStringLiteral(" WHERE (\"进货日期\" BETWEEN ? AND ?)");
    values << MinuteText(filter.start) << MinuteText(filter.end);
    if (!AllRooms(filter.room)) {
        where += room == RoomComparison::Sought ? QStringLiteral(" AND (\"库房\" = ?)") : QStringLiteral(" AND (+\"库房\" = ?)");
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
            // A price (4) with the decimals it has, at least three: 0.0123 and 0.01231 print apart.
            return rt::Format(d, iXiaoShu == 4 ? rt::PricePattern(3) : QStringLiteral("0.0###"));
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
        "SELECT \"库房\",\"编号\",\"名称\",\"规格\",%1 AS \"单位\",\"产地\",\"进货日期\",\"批号\",\"进价\",\"售价\","
        "\"售价2\",\"零售价\",\"数量\",\"进价\"*\"数量\" AS \"进价合计\",\"售价\"*\"数量\" AS \"售价合计\","
        "\"生产企业\",\"批准文号\",\"备注\" FROM \"FCKC\"").arg(data::ShownStockUnitSql(QStringLiteral("\"FCKC\"")));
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
    return QStringLiteral("\"编号\",\"名称\",\"规格\",\"数量\",%3,\"批号\",%1,%2,\"进价\",\"售价\","
                          " qz_cur(\"进价\"*\"数量\"), qz_cur(\"售价\"*\"数量\"), \"库房\"")
        .arg(DayText(QStringLiteral("进货日期")), DayText(QStringLiteral("效期")),
             data::ShownStockUnitSql(QStringLiteral("\"FCKC\"")));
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

// A text's width in the engine's terms: its characters plus its UTF-8 bytes, so a Chinese
// character counts four and a Latin one two (twice the list report's rough count).
QString RoughWidthSql(const QString& expression)
{
    return QStringLiteral("(length(%1) + length(CAST(%1 AS BLOB)))").arg(expression);
}

// Where the widest text of a column is looked for. The batch rows are wide and reading them
// all would cost more than the whole page: each column is read from an index that holds it
// (the rows in range for what ixStockValue_FCKC holds, and for the names of a room sought in
// ixStockRoom_FCKC, which holds them beside it; every batch for the other names and for the
// expiry; the catalogue's ixWidths_药品名录 for 规格 and for 单位, which the batches copy from its
// 散量单位, with the 整量单位 of the drugs of one unit without one, which their rows show). A
// wider text the page meets after all (a batch number, a 规格 typed on receipt) is drawn
// smaller, not cut.
struct WidthColumn {
    int column;     // as StockRowColumns reads it
    QString sql;
    enum From { InRange, EveryBatch, Catalogue, CatalogueUnits } from;
};

// The units the batch rows are shown in, as a table of one column "单位": every 散量单位, read
// off ixWidths_药品名录 alone, and the 整量单位 of each drug found there without one, looked up
// by its row id, so that the catalogue's wide rows are read only for those few drugs.
QString ShownUnitsTable()
{
    return QStringLiteral("(SELECT \"散量单位\" AS \"单位\" FROM \"药品名录\" UNION ALL SELECT d.\"整量单位\""
                          " FROM \"药品名录\" AS w CROSS JOIN \"药品名录\" AS d ON d.rowid = w.rowid"
                          " WHERE coalesce(w.\"散量单位\", '') = '')");
}
QList<WidthColumn> TextWidthColumns(bool roomSought)
{
    return {{RoomColumn, QStringLiteral("\"库房\""), WidthColumn::InRange},
            {0, QStringLiteral("\"编号\""), WidthColumn::InRange},
            {1, QStringLiteral("\"名称\""), roomSought ? WidthColumn::InRange : WidthColumn::EveryBatch},
            {2, QStringLiteral("\"规格\""), WidthColumn::Catalogue},
            {4, QStringLiteral("\"单位\""), WidthColumn::CatalogueUnits}};
}
// The columns whose widest text is that of their smallest or largest value (figures, dates),
// with what the statement reads for them: quantities, dates and prices of the rows in range;
// the expiry of every batch, which its own index gives at once.
struct ExtremeColumn {
    int column;
    QString sql;
    bool inRange;
};
QList<ExtremeColumn> ExtremeColumns()
{
    return {{3, QStringLiteral("\"数量\""), true},
            {6, QStringLiteral("\"进货日期\""), true},
            {8, QStringLiteral("\"进价\""), true},
            {9, QStringLiteral("\"售价\""), true},
            {10, QStringLiteral("\"进价\"*\"数量\""), true},
            {11, QStringLiteral("\"售价\"*\"数量\""), true},
            {7, QStringLiteral("\"效期\""), false}};
}

// An extreme value as the cell of its column shows it.
QString ExtremeCell(int column, const QVariant& value)
{
    if (value.isNull())
        return QString();
    if (column == 10 || column == 11)
        return StockAmountText(rt::Currency(value.toDouble()));
    if (column == 6 || column == 7) {
        const QString text = value.toString();
        return text.mid(11) == QStringLiteral("00:00:00") ? text.left(10) : text;
    }
    return StockRowCell(column, value);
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

StockTableStatements StockTableSql(const StockFilter& filter, bool roomIndex)
{
    StockTableStatements sql;
    const bool allRooms = AllRooms(filter.room);
    sql.roomSought = !allRooms && roomIndex;
    sql.where = StockWhere(filter, filter.hideZero, sql.values,
                           allRooms || roomIndex ? RoomComparison::Sought : RoomComparison::Beside);

    // Every column read here is in ixStockValue_FCKC (every room, or a room compared) or
    // ixStockRoom_FCKC (a room sought): one pass over it, no batch row read.
    sql.summary = QStringLiteral("SELECT count(*), qz_cursum(\"进价\"*\"数量\"), qz_cursum(\"售价\"*\"数量\")");
    for (const ExtremeColumn& e : ExtremeColumns())
        sql.summary += e.inRange ? QStringLiteral(", min(%1), max(%1)").arg(e.sql)
                                 : QStringLiteral(", (SELECT min(%1) FROM \"FCKC\"), (SELECT max(%1) FROM \"FCKC\")").arg(e.sql);
    for (const WidthColumn& t : TextWidthColumns(sql.roomSought))
        if (t.from == WidthColumn::InRange)
            sql.summary += QStringLiteral(", max(") + RoughWidthSql(t.sql) + QLatin1Char(')');
    sql.summary += QStringLiteral(" FROM \"FCKC\"") + sql.where;

    const QString page = QStringLiteral("SELECT ") + StockRowColumns() + QStringLiteral(" FROM \"FCKC\"") + sql.where;
    const QString limit = QStringLiteral(" LIMIT CAST(? AS INTEGER) OFFSET CAST(? AS INTEGER)");
    sql.page = page + StockOrder(false) + limit;
    sql.pageFromEnd = page + StockOrder(true) + limit;
    return sql;
}

bool HasStockRoomIndex(dao::Database& db)
{
    return !db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
                      {QString::fromLatin1(data::StockRoomIndex)})
                .isNull();
}

StockTableRows::StockTableRows(dao::Database& db, const StockFilter& filter)
    : m_db(db)
    , m_allRooms(AllRooms(filter.room))
    , m_sql(StockTableSql(filter, !m_allRooms && HasStockRoomIndex(db)))
{
    m_columns = StockTableColumns(m_allRooms);
    m_widest.resize(m_columns.size());

    const QList<ExtremeColumn> extremes = ExtremeColumns();
    const QList<WidthColumn> texts = TextWidthColumns(m_sql.roomSought);
    m_db.forEachRow(m_sql.summary, m_sql.values, [&](const QVariantList& r) {
        m_rowCount = r.value(0).toInt();
        m_purchase = CountOf(r.value(1));
        m_sales = CountOf(r.value(2));
        int next = 3;
        for (const ExtremeColumn& e : extremes) {
            QStringList& widest = m_widest[PrintedColumn(e.column, m_allRooms)];
            for (int m = 0; m < 2; ++m)
                widest << ExtremeCell(e.column, r.value(next++));
        }
        for (const WidthColumn& t : texts)
            m_textWidths << (t.from == WidthColumn::InRange ? r.value(next++).toInt() : -1);
        return false;
    });
}

QList<QStringList> StockTableRows::widestTexts()
{
    const QList<WidthColumn> texts = TextWidthColumns(m_sql.roomSought);
    if (m_textWidths.size() != texts.size() || m_rowCount == 0)
        return m_widest;
    // A few rows of each column's largest rough width, each column its own short statement
    // that stops at the sixth (at once where every text is as wide, as for codes and dates).
    QStringList parts;
    QVariantList values;
    for (qsizetype t = 0; t < texts.size(); ++t) {
        const WidthColumn& w = texts.at(t);
        if (!m_allRooms && w.column == RoomColumn)
            continue;
        const QString width = RoughWidthSql(w.sql);
        QString rows;
        if (w.from == WidthColumn::InRange) {
            rows = QStringLiteral("FROM \"FCKC\"") + m_sql.where + QStringLiteral(" AND ") + width + QStringLiteral(" >= ?");
            values << m_sql.values << m_textWidths.at(t);
        } else {
            const QString table = w.from == WidthColumn::Catalogue        ? QStringLiteral("\"药品名录\"")
                                  : w.from == WidthColumn::CatalogueUnits ? ShownUnitsTable()
                                                                          : QStringLiteral("\"FCKC\"");
            rows = QStringLiteral("FROM %1 WHERE %2 >= (SELECT max(%2) FROM %1)").arg(table, width);
        }
        parts << QStringLiteral("SELECT %1, v FROM (SELECT %2 AS v %3 LIMIT 6)").arg(QString::number(t), w.sql, rows);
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
    QVariantList values = m_sql.values;
    values << count << offset;
    QList<QVariantList> rows;
    rows.reserve(count);
    m_db.forEachRow(fromEnd ? m_sql.pageFromEnd : m_sql.page, values, [&](const QVariantList& r) {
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

QStringList StockClassColumns()
{
    return {QStringLiteral("序号"), QStringLiteral("分    类"), QStringLiteral("货品金额(入)"),
            QStringLiteral("货品金额(出)"), QStringLiteral("差    价"), QStringLiteral("差率(差/进)")};
}

namespace {

// The batches' sums by the first character of their codes, added here as the rows come: the
// classes are few and the batches many, and grouping them in the statement has the engine sort
// every batch first, which costs more than the whole scan. Ordered as the grouped statement
// orders its groups (no character first, then by code point, which is the stored text's byte
// order). False, with nothing added, when a sum leaves the 64-bit range: the grouped statement
// then reports that as it always did.
bool ClassGroupsByScan(dao::Database& db, const QString& where, const QVariantList& values, QList<ClassGroup>& groups)
{
    struct Sums {
        rt::Currency purchase, sales;
    };
    std::map<int, Sums> sums;
    try {
        db.forEachRow(QStringLiteral("SELECT unicode(\"编号\"), qz_cur(\"数量\"*\"进价\"), qz_cur(\"数量\"*\"售价\")"
                                     " FROM \"FCKC\"")
                          + where,
                      values, [&](const QVariantList& r) {
                          Sums& s = sums[r.value(0).isNull() ? -1 : r.value(0).toInt()];
                          s.purchase += rt::Currency::fromTenThousandths(r.value(1).toLongLong());
                          s.sales += rt::Currency::fromTenThousandths(r.value(2).toLongLong());
                          return true;
                      });
    } catch (const rt::OverflowError&) {
        return false;
    }
    for (const auto& [key, s] : sums) {
        const char32_t c = char32_t(key);
        groups.append({key < 0 ? QString() : QString::fromUcs4(&c, 1), s.purchase, s.sales});
    }
    return true;
}

} // namespace

ClassSummary StockClassSummary(dao::Database& db, const StockFilter& filter, const StopQuestion& ask)
{
    ClassSummary summary;
    QVariantList values;
    const QString where = StockWhere(filter, false, values);
    QList<ClassGroup> groups;
    {
        dao::ReadTransaction read(db);
        summary.classes = ReadClasses(db);
        if (summary.classes.isEmpty()) {
            summary.outcome = ClassSummary::Outcome::NoClasses;
            return summary;
        }
        if (!ClassGroupsByScan(db, where, values, groups))
            db.forEachRow(QStringLiteral("SELECT substr(\"编号\", 1, 1), qz_cursum(\"数量\"*\"进价\"),"
                                         " qz_cursum(\"数量\"*\"售价\") FROM \"FCKC\"")
                              + where + QStringLiteral(" GROUP BY 1 ORDER BY 1"),
                          values, [&](const QVariantList& r) {
                              groups.append({r.value(0).toString(), CountOf(r.value(1)), CountOf(r.value(2))});
                              return true;
                          });
    }
    if (!AddGroupsToClasses(groups, ask, summary))
        summary.outcome = ClassSummary::Outcome::Stopped;
    return summary;
}

} // namespace qz::reports

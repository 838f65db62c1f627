#include "reports/stockreport.h"

#include "platform/dao/database.h"
#include "platform/dao/readtransaction.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "reports/fHuiZong.h"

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

StockTable BuildStockTable(dao::Database& db, const StockFilter& filter)
{
    StockTable table;
    const bool allRooms = AllRooms(filter.room);
    table.columns = StockTableColumns(allRooms);
    QVariantList values;
    const QString where = StockWhere(filter, filter.hideZero, values);
    // Dates come as the text a date cell shows (the stored form, without a midnight time), so
    // tens of thousands of rows are not parsed into dates only to be written back as text.
    const QString rows = QStringLiteral(
        "SELECT \"编号\",\"名称\",\"规格\",\"数量\",\"单位\",\"批号\",%1,%2,\"进价\",\"售价\","
        " qz_cur(\"进价\"*\"数量\"), qz_cur(\"售价\"*\"数量\"), \"库房\" FROM \"FCKC\"")
                             .arg(DayText(QStringLiteral("进货日期")), DayText(QStringLiteral("效期")))
        + where + QStringLiteral(" ORDER BY \"进货日期\",\"编号\",\"数量\"");

    // The totals are the exact sum of the rows' own amounts: adding them here spares a second
    // pass over the same batch rows.
    const QChar apostrophe = QLatin1Char('\'');
    dao::ReadTransaction read(db);
    db.forEachRow(rows, values, [&](const QVariantList& r) {
        ++table.rowCount;
        if (allRooms)
            table.cells << StockCellText(r.value(12), 0);
        for (int c = 0; c < 5; ++c)
            table.cells << StockCellText(r.value(c), 0);
        table.cells << apostrophe + (r.value(5).isNull() ? QString() : r.value(5).toString()) + apostrophe;
        table.cells << StockCellText(r.value(6), 0) << StockCellText(r.value(7), 0);
        table.cells << StockCellText(r.value(8), 4) << StockCellText(r.value(9), 4);
        for (int c = 10; c < 12; ++c)
            table.cells << (r.value(c).isNull() ? QString() : StockAmountText(CountOf(r.value(c))));
        table.purchase += CountOf(r.value(10));
        table.sales += CountOf(r.value(11));
        return true;
    });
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

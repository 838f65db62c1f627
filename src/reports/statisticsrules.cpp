/*
 * Describes three document statistics as data and turns a user's conditions into two statements,
 * one for the rows and one for their sum and count. Both share the same FROM, WHERE and values, so
 * they cover the same documents. FindStatistics reads only the sum and count, RunStatistics reads
 * the rows as well, and StatisticsDiffer tells whether the data moved between the two. The SQL
 * takes its names from the kind, and the filter texts are bound as values.
 */
#include "reports/statisticsrules.h"

#include "platform/dao/database.h"
#include "platform/dao/readtransaction.h"
#include "platform/dao/sqltext.h"

namespace qz::reports {

namespace {

QString q(const QString& name)
{
    return dao::quoteIdentifier(name);
}

// The entries must stand in the order of the StatisticsKindId values, because StatisticsKindOf
// uses the id as an index into this list.
QList<StatisticsKind> makeKinds()
{
    const QString all = AllRoomsItem();
    QList<StatisticsKind> kinds;
    kinds.append({StatisticsKindId::RuKu, QStringLiteral("fTongJiRuKu"), QStringLiteral("入库统计单"),
                  QStringLiteral("入库资料"),
                  {QStringLiteral("日期"), QStringLiteral("单号"), QStringLiteral("供货商"), QStringLiteral("药品会计"),
                   QStringLiteral("仓管员"), QStringLiteral("采购员"), QStringLiteral("进价合计")},
                  {QStringLiteral("日期"), QStringLiteral("单号"), QStringLiteral("供货商"), QStringLiteral("药品会计"),
                   QStringLiteral("仓管员"), QStringLiteral("采购员"), QStringLiteral("进价合计")},
                  QStringLiteral("进价合计"), QStringLiteral("进价合计"),
                  QStringLiteral("供货商:"), QStringLiteral("所有供货商"), QStringLiteral("供货商"),
                  StatisticsPartners::Suppliers, true,
                  QStringLiteral("采购员:"), QStringLiteral("采购员"),
                  QStringLiteral("库房:"), QStringLiteral("库房"),
                  {QStringLiteral("日期"), QStringLiteral("供货商"), QStringLiteral("进价合计"), QStringLiteral("药品会计"),
                   QStringLiteral("仓管员"), QStringLiteral("采购员")},
                  QStringLiteral("入库时间"), QStringLiteral("查询入库单"), QString(), 300, 1});
    // The two column lists differ in their last pair, 销售金额 and 售价合计, so this kind's SELECT gets
    // one AS. In the other two kinds the lists are equal.
    kinds.append({StatisticsKindId::Sale, QStringLiteral("fTongJiSale"), QStringLiteral("销售统计单"),
                  QStringLiteral("药品销售"),
                  {QStringLiteral("日期"), QStringLiteral("单号"), QStringLiteral("客户"), QStringLiteral("制单人"),
                   QStringLiteral("发货人"), QStringLiteral("签收人"), QStringLiteral("销售金额")},
                  {QStringLiteral("日期"), QStringLiteral("单号"), QStringLiteral("客户"), QStringLiteral("制单人"),
                   QStringLiteral("发货人"), QStringLiteral("签收人"), QStringLiteral("售价合计")},
                  QStringLiteral("销售金额"), QStringLiteral("售价合计"),
                  QStringLiteral("客户:"), QStringLiteral("所有客户"), QStringLiteral("客户"),
                  StatisticsPartners::Customers, true,
                  QStringLiteral("制单人:"), QStringLiteral("制单人"),
                  QStringLiteral("库房:"), QStringLiteral("库房"),
                  {QStringLiteral("日期"), QStringLiteral("客户"), QStringLiteral("销售金额"), QStringLiteral("签收人"),
                   QStringLiteral("制单人"), QStringLiteral("发货人")},
                  QStringLiteral("销售时间"), QStringLiteral("查询销售单"),
                  QStringLiteral("  请选择客户，时间等查询条件，单击查询销售单，然后再打印或预览。"), 200, 0});
    // Both boxes hold store rooms here: the first filters 源库房, the second 目标库房. The first takes
    // AllRoomsItem() as its "all" text, so either can be left open on its own.
    kinds.append({StatisticsKindId::DiaoBo, QStringLiteral("fTongJiDiaoBo"), QStringLiteral("调拔统计单"),
                  QStringLiteral("库存调拨"),
                  {QStringLiteral("日期"), QStringLiteral("单号"), QStringLiteral("源库房"), QStringLiteral("目标库房"),
                   QStringLiteral("进价合计"), QStringLiteral("售价合计"), QStringLiteral("药品会计"),
                   QStringLiteral("仓管员"), QStringLiteral("接收人"), QStringLiteral("差价合计")},
                  {QStringLiteral("日期"), QStringLiteral("单号"), QStringLiteral("源库房"), QStringLiteral("目标库房"),
                   QStringLiteral("进价合计"), QStringLiteral("售价合计"), QStringLiteral("药品会计"),
                   QStringLiteral("仓管员"), QStringLiteral("接收人"), QStringLiteral("差价合计")},
                  QStringLiteral("进价合计"), QStringLiteral("进价合计"),
                  QStringLiteral("源库房:"), all, QStringLiteral("源库房"),
                  StatisticsPartners::StoreRooms, false,
                  QStringLiteral("接收人:"), QStringLiteral("接收人"),
                  QStringLiteral("目标库房:"), QStringLiteral("目标库房"),
                  {QStringLiteral("日期"), QStringLiteral("目标库房"), QStringLiteral("进价合计"),
                   QStringLiteral("售价合计"), QStringLiteral("差价合计"), QStringLiteral("药品会计"),
                   QStringLiteral("仓管员"), QStringLiteral("接收人")},
                  QStringLiteral("调拔时间"), QStringLiteral("查询调拔单"), QString(), 400, 2});
    return kinds;
}

// A filter adds its clause unless its box is empty or shows the list's first item.
void addFilter(QString& where, QVariantList& params, const QString& column, const QString& text,
               const QString& firstItem)
{
    // The text is compared and bound as given, without trimming. The clause starts with AND, so
    // where must already hold a condition; the date range provides it.
    if (text.isEmpty() || text == firstItem)
        return;
    where += QStringLiteral(" AND ") + q(column) + QStringLiteral(" = ?");
    params << text;
}

} // namespace

const QList<StatisticsKind>& StatisticsKinds()
{
    // Built once, on the first call. References to its kinds stay valid until the program ends.
    static const QList<StatisticsKind> kinds = makeKinds();
    return kinds;
}

const StatisticsKind& StatisticsKindOf(StatisticsKindId id)
{
    // QList::at needs an index inside the list, so a new id needs its entry in makeKinds too.
    return StatisticsKinds().at(static_cast<int>(id));
}

QString AllOperatorsItem()
{
    // BuildStatisticsStatement skips the person filter on exactly this text, so a box offering
    // "all" must show the same string.
    return QStringLiteral("所有操作员");
}

QString AllRoomsItem()
{
    return QStringLiteral("所有库房");
}

QString StatisticsBoundText(const QDateTime& moment)
{
    // Seconds are cut, not rounded: 08:15:42 becomes 08:15:00. The fixed width makes the texts
    // sort in time order. An invalid moment gives an empty string.
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:00"));
}

StatisticsStatement BuildStatisticsStatement(const StatisticsKind& kind, const StatisticsQuery& query)
{
    StatisticsStatement st;
    // Both bounds are whole minutes and both are inside: a header stored at a later second of the
    // end minute is after the end.
    QString where = QStringLiteral(" WHERE ") + q(QStringLiteral("日期")) + QStringLiteral(" >= ? AND ")
                    + q(QStringLiteral("日期")) + QStringLiteral(" <= ?");
    // The two bounds go in first, then one value for each filter that applies, matching the order
    // of the marks in where.
    st.params << StatisticsBoundText(query.start) << StatisticsBoundText(query.end);
    addFilter(where, st.params, kind.optionsColumn, query.options, kind.optionsFirst);
    addFilter(where, st.params, kind.zhiDanColumn, query.zhiDan, AllOperatorsItem());
    addFilter(where, st.params, kind.roomColumn, query.room, AllRoomsItem());

    QStringList select;
    for (int i = 0; i < kind.columns.size(); ++i) {
        // columns and sources are parallel lists: entry i of one belongs to entry i of the other,
        // so they must have equal length.
        QString item = q(kind.sources.at(i));
        if (kind.sources.at(i) != kind.columns.at(i))
            item += QStringLiteral(" AS ") + q(kind.columns.at(i));
        select << item;
    }
    const QString from = QStringLiteral(" FROM ") + q(kind.table);

    QString order = QStringLiteral(" ORDER BY ");
    // Only a name from the kind's own list is used; any other is ignored. 日期 is left out here
    // since it always follows: choosing 供货商 orders by 供货商, then 日期. 销售金额 works because ORDER BY
    // may name a result column's alias.
    if (kind.orderBy.contains(query.orderBy) && query.orderBy != QStringLiteral("日期"))
        order += q(query.orderBy) + QStringLiteral(", ");
    order += q(QStringLiteral("日期"));

    st.rowsSql = QStringLiteral("SELECT ") + select.join(QLatin1Char(',')) + from + where + order;
    // The callers read the sum as a whole number of ten-thousandths, so 125000 stands for 12.5. It
    // needs no ORDER BY, as it gives a single row.
    st.totalSql = QStringLiteral("SELECT qz_cursum(") + q(kind.totalSource) + QStringLiteral("), count(*)") + from + where;
    return st;
}

StatisticsFound FindStatistics(dao::Database& db, const StatisticsKind& kind, const StatisticsQuery& query)
{
    const StatisticsStatement st = BuildStatisticsStatement(kind, query);
    StatisticsFound found;
    found.columns = kind.columns;
    // An aggregate without GROUP BY gives one row even when no document matches; the count is then
    // 0, and a null sum also reads as 0.
    db.forEachRow(st.totalSql, st.params, [&](const QVariantList& row) {
        found.total = rt::Currency::fromTenThousandths(row.value(0).toLongLong());
        found.count = row.value(1).toInt();
        return false;
    });
    return found;
}

StatisticsResult RunStatistics(dao::Database& db, const StatisticsKind& kind, const StatisticsQuery& query)
{
    const StatisticsStatement st = BuildStatisticsStatement(kind, query);
    StatisticsResult result;
    result.columns = kind.columns;
    // Held until the function returns, so the rows and the total come from one state of the data.
    // Without it, a document saved between the two reads could be in the total but not in the
    // rows.
    dao::ReadTransaction read(db);
    db.forEachRow(st.rowsSql, st.params, [&](const QVariantList& row) {
        result.rows.append(row);
        return true;
    });
    // Only the sum is taken here; the count is the number of rows already read.
    result.total = rt::Currency::fromTenThousandths(db.scalar(st.totalSql, st.params).toLongLong());
    return result;
}

QString StatisticsResultText(int count)
{
    return QStringLiteral("查询结果共：") + QString::number(count) + QStringLiteral(" 张单据！");
}

bool StatisticsDiffer(const StatisticsFound& found, const StatisticsResult& now)
{
    // Count and total are compared, not the rows themselves: 3 documents of 30.00 in all against 4
    // of 30.00 differ, while a changed name alone does not count.
    return now.rows.size() != found.count || now.total != found.total;
}

QString StatisticsChangedText(int count)
{
    return QStringLiteral("查询后其他用户增加、修改或冲销了单据，现在共%1张单据，打印现在的数据吗？").arg(count);
}

} // namespace qz::reports

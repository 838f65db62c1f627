// The statistics sheets as data: one row per window (stock-in, sales, transfer) with its labels,
// filters, sorts, print mode and settings tab, and the query that selects a window's headers in a
// date range and sums their stored totals. No widgets: the statistics window reads its controls
// into a StatisticsQuery, runs it here and shows the count.
#pragma once

#include "platform/runtime/currency.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qz::dao { class Database; }

namespace qz::reports {

enum class StatisticsKindId { RuKu, Sale, DiaoBo };

// How the first filter box (cboOptions) is filled and what stays in it when it loses the focus.
enum class StatisticsPartners { Suppliers, Customers, StoreRooms };

struct StatisticsKind {
    StatisticsKindId id;
    QString window;         // fTongJiRuKu, fTongJiSale, fTongJiDiaoBo
    QString caption;        // the window's caption
    QString table;          // the header table
    QStringList columns;    // the result's columns, in order
    QStringList sources;    // the header column of each result column
    QString totalColumn;    // the result column summed into the total
    QString totalSource;    // its header column

    QString optionsLabel, optionsFirst, optionsColumn;
    StatisticsPartners optionsFill;
    bool optionsTypeAhead;
    QString zhiDanLabel, zhiDanColumn;
    QString roomLabel, roomColumn;
    QStringList orderBy;    // the sort list, also the whitelist of sort columns
    QString timeFrame, findCaption, hint;
    int printMode;          // 300, 200, 400
    int settingsTab;        // index into fSaleSetup's Tab1 selected before it shows; 0 = none
};

const QList<StatisticsKind>& StatisticsKinds();
const StatisticsKind& StatisticsKindOf(StatisticsKindId id);

// The first item of the operator box and of a store-room box, which filter nothing.
QString AllOperatorsItem();
QString AllRoomsItem();

// What a window's controls ask for. The bounds are taken to the minute; both are inclusive.
struct StatisticsQuery {
    QDateTime start;
    QDateTime end;
    QString options; // cboOptions text
    QString zhiDan;  // cboZhiDan text
    QString room;    // cbo text
    QString orderBy; // a column of the kind's sort list, or "" for date order
};

// The statement of the rows, the one of the total (its first column) and the count of the same
// headers, and their values.
struct StatisticsStatement {
    QString rowsSql;
    QString totalSql;
    QVariantList params;
};

// The stored form of a bound: "yyyy-MM-dd HH:mm:00".
QString StatisticsBoundText(const QDateTime& moment);

// Filters whose text is empty or the list's first item add nothing; any other text is compared
// as it stands, as a bound value. The range is 日期 from the start minute to the end minute, both
// at second 0, so a header stored at 08:00:30 is outside an end of 08:00. A sort outside the kind's list is
// not used; rows come in date order (the 日期 index) after the chosen column.
StatisticsStatement BuildStatisticsStatement(const StatisticsKind& kind, const StatisticsQuery& query);

// The headers one query found: its rows (values in `columns` order) and the exact sum of their
// stored totals, a Null total adding nothing.
struct StatisticsResult {
    QStringList columns;
    QList<QVariantList> rows;
    rt::Currency total;
};

// Rows and total read in one read transaction. Throws dao::EngineError when the engine rejects
// the statement; nothing is returned then.
StatisticsResult RunStatistics(dao::Database& db, const StatisticsKind& kind, const StatisticsQuery& query);

// What a window keeps of a query: how many headers it found and their total, from one statement.
// The window shows the count alone, so it keeps no rows (tens of thousands over a few years); the
// sheet's rows and total are read again, together, when it is printed (RunStatistics). Throws
// dao::EngineError when the engine rejects the statement.
struct StatisticsFound {
    QStringList columns;
    int count = 0;
    rt::Currency total;
};
StatisticsFound FindStatistics(dao::Database& db, const StatisticsKind& kind, const StatisticsQuery& query);

// The count label after a query: "查询结果共：25 张单据！".
QString StatisticsResultText(int count);

// Whether the rows read for a print differ from what 查询 found: another seat added, changed or
// voided documents in range since. Told by the count and the total; the rows are not kept.
bool StatisticsDiffer(const StatisticsFound& found, const StatisticsResult& now);

// The question before such a sheet prints: "查询后其他用户增加、修改或冲销了单据，现在共2张单据，打印现在的数据吗？".
QString StatisticsChangedText(int count);

} // namespace qz::reports

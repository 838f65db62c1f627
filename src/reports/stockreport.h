// The rules of the stock report: the batch list's statement, the printed stock table (rows,
// cells and exact totals in one read transaction) and the stock value by drug class, over the
// batches of FCKC received in a time range, for one store room or all of them.
#pragma once

#include "lists/listreport.h"
#include "lists/stockrules.h"
#include "platform/runtime/currency.h"
#include "reports/categorysummary.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qz::dao { class Database; }

namespace qz::reports {

struct StockFilter {
    QString room;       // "" or "所有库房": every room; else the room's code as typed
    QDateTime start;    // 进货日期 from this minute ...
    QDateTime end;      // ... to this one, both inclusive
    bool hideZero = false; // cek0: leave out batches whose 数量 is 0
};

// `AddText`: a cell of a stock row. Null gives ""; iXiaoShu 4 (a unit price) shows the decimals
// the value has, at least three ("0.000"), at most eight; any other non-zero "0.0###", 0 the
// value as it is.
QString StockCellText(const QVariant& value, int iXiaoShu);

// 库存明细: the batch list for the list viewer.
lists::BoundQuery StockDetailQuery(const StockFilter& filter);

// 库存报表: twelve cells per batch under StockTableColumns() (thirteen, the room first, when
// every room is listed), the totals of the two stock values (each batch's value as qz_cur of
// price × quantity, so the totals equal the rows).
//
// StockTableRows reads it as the preview needs it: the row count, the two totals and the texts
// that size the columns come from one pass over the batches without sorting; each page is its
// own short ordered statement (from the far end for the later half), so neither the sort of
// every batch nor a cell of a page not shown is ever made. Rows of equal date, code and
// quantity keep the order of their row ids, so pages neither repeat nor skip a batch.
// The statements of the stock table as StockTableRows runs them. One room is sought in the
// room index (ixStockRoom_FCKC) where the file has it: its totals, figures and names come from
// that room's entries alone, and a page from its entries in the printed order. Where the file
// lacks it, the room is compared beside the rows of the index by day of receipt, never looked up
// in the index of the room alone, whose rows would each be read from the table and the whole
// room sorted before page 1; the names' widths then come from every batch's names.
struct StockTableStatements {
    QString where;       // the filter's condition, for the widths' look-ups
    QVariantList values; // the filter's values, for every statement
    QString summary;     // the count, the two totals, the figures' extremes, the widths in range
    QString page;        // a page in the printed order; after the values: count, offset
    QString pageFromEnd; // the same read from the far end
    bool roomSought = false; // one room, sought in its index
};
StockTableStatements StockTableSql(const StockFilter& filter, bool roomIndex);

// Whether the file has the room index one room's stock table is sought in.
bool HasStockRoomIndex(dao::Database& db);

class StockTableRows : public lists::ListRows
{
public:
    StockTableRows(dao::Database& db, const StockFilter& filter);

    const QStringList& columns() const { return m_columns; }
    rt::Currency purchase() const { return m_purchase; }
    rt::Currency sales() const { return m_sales; }

    int rowCount() override { return m_rowCount; }
    // Engine refusals throw EngineError, as every read does.
    QStringList cells(int first, int count) override;
    QList<QStringList> widestTexts() override;

private:
    QStringList readCells(int first, int count);

    dao::Database& m_db;
    bool m_allRooms = false;
    StockTableStatements m_sql;
    QStringList m_columns;
    int m_rowCount = 0;
    rt::Currency m_purchase;
    rt::Currency m_sales;
    QList<QStringList> m_widest; // per column; the text columns' are looked up when first asked
    QList<int> m_textWidths;     // per text column, the largest rough width (two a Chinese character)
};

QStringList StockTableColumns(bool allRooms = false);
QString StockAmountText(rt::Currency amount); // "0.000"

// 分类统计: the stock value by class (hideZero is not used). Outcome NoClasses when Prod_Dept
// is empty; a batch whose class is missing asks once per class character.
ClassSummary StockClassSummary(dao::Database& db, const StockFilter& filter, const StopQuestion& ask);
QStringList StockClassColumns();

} // namespace qz::reports

// Posting one line of a stock-in or sales document read from an exchange file into the batch
// stock. Unlike PostStockLine it never asks: it finds the row of the line's own 进价 (per loose
// unit) the way PostStockLine finds the row of a line that names none (today's key of the price,
// or an older row whose 进价 is the price) and changes its quantity. Without such a row, a line
// takes the one row of its batch in the room whose 进价 shows as the line's (rounded half away
// from zero to eight decimals, as the program prints a price: a file carries 0.51333333 for a
// row at 0.513333333333333), a stock-in line as a sales line, so that one batch received at one
// price stays one row. A stock-in line without either creates its row from the imported line
// under today's key of its price. A sales line takes stock that is there: else the batch's one
// row (a file from an older branch carries its cost to three decimals, 0.513); among several it
// is refused, no nearby price being guessed; a batch the room has no row of gets one, the
// quantity negated. The document import calls it once per line inside its one transaction.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace qz::dao { class Database; class Recordset; }

namespace qz::data {

// The columns of an imported 入库药品 or 销售药品 line that the posting copies; Null stays Null.
struct ImportedStockLine {
    QVariant name;           // 名称
    QVariant guiGe;          // 规格
    QVariant origin;         // 产地
    QVariant unit;           // 单位, the unit of quantity
    QVariant quantity;       // 数量, in that unit
    QVariant costPrice;      // 进价
    QVariant salePrice;      // 售价 (stock-in lines)
    QVariant salePrice2;     // 售价2 (stock-in lines)
    QVariant unitPrice;      // 单价 (sales lines)
    QVariant retailPrice;    // 零售价
    QVariant batch;          // 批号
    QVariant expiry;         // 效期
    QVariant approvalNumber; // 批准文号
    QVariant maker;          // 生产企业
    QVariant dosageForm;     // 剂型
    QVariant packing;        // 包装规格

    // The line whose column values value(name) gives, named as both line tables name them.
    static ImportedStockLine fromColumns(const std::function<QVariant(const QString&)>& value);
    // The current row of a recordset over either line table; columns it lacks stay Null.
    static ImportedStockLine fromRecordset(dao::Recordset& rs);
};

// iPostMode -1 adds (stock-in), 0 subtracts (sales), any other value sets. dblShuLiang is the
// line's loose quantity; dtDate the imported document's date, for 进货日期 of a created row.
// On the shared data file; leaves Shared().StockRs on the index 编号 and on the posted row.
// Any failure is reported (alert) and gives false, with the row abandoned. A key that leads
// only to another batch's row is refused with a message.
bool PostImportedStockLine(qint16 iPostMode, const QString& sKuFang, const QString& sBianHao, const QString& sPiHao,
                           double dblShuLiang, const ImportedStockLine& rsLine, const QDate& dtDate);

// What became of one imported line.
struct ImportedLinePosting {
    QString key;             // the `Index` of the row posted to
    QVariant rowCost;        // that row's 进价, per loose unit
    bool otherPrice = false; // a line that took a row of another 进价 than the line's
    bool shownAlike = false; // ... the one whose 进价 shows as the line's (else the batch's one row)
    bool newRow = false;     // the row was made for this line
    bool refused = false;    // a sales line among rows of other prices, or a new row in the whole unit of a
                             // drug whose 整散比 is not set: the refusal is told (false returned)
    double before = 0, after = 0; // the row's 数量 before and after the line (0 before a made row)
};

// The same on a given data file; moves no shared recordset. lineNumber: the line's number in
// its document, named by the refusal of a sales line (0: none named).
bool PostImportedStockLine(dao::Database& db, qint16 iPostMode, const QString& sKuFang, const QString& sBianHao,
                           const QString& sPiHao, double dblShuLiang, const ImportedStockLine& rsLine,
                           const QDate& dtDate, ImportedLinePosting* posting = nullptr, int lineNumber = 0);

// The refusal of a sales line whose batch has no row of its 进价 in the room and several rows of
// other prices: its line, drug, batch, its 进价 and those of the batch's rows there, per loose
// unit (all with their full digits when two of them show alike).
QString ImportedSaleRowRefusalText(int lineNumber, const QString& room, const QString& drug, const QString& batch,
                                   const QString& looseUnit, double linePrice, const QList<double>& rowPrices);
// After the commit: the lines (number, drug, batch, room, the line's 进价 and the row's) that
// took a row of another 进价, whose cost amounts follow that row; stockIn: they went into the
// rows (a stock-in read in), not out of them.
struct OtherPriceLine {
    int lineNumber = 0;
    QString drug, batch, looseUnit, room;
    double linePrice = 0, rowPrice = 0; // per loose unit
    bool shownAlike = false;            // the row whose 进价 shows as the line's, not the batch's one row
};
QString ImportedOtherPriceText(const QList<OtherPriceLine>& lines, bool stockIn = false);

// After the commit: the sales lines that made a row, their batch having none in the room.
struct NewRowLine {
    int lineNumber = 0;
    QString drug, batch, looseUnit, room;
    double price = 0; // the new row's 进价, per loose unit
};
QString ImportedNewRowText(const QList<NewRowLine>& lines);

// After the commit: the rows the read-in lowered below zero, their 数量 before it (0 for a row
// it made) and after it, in the loose unit.
struct BelowZeroRow {
    QString drug, batch, looseUnit, room;
    double price = 0;
    double before = 0, after = 0;
};
QString ImportedBelowZeroText(const QList<BelowZeroRow>& rows);

} // namespace qz::data

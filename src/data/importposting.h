// Posting one line of a stock-in or sales document read from an exchange file into the batch
// stock. Unlike PostStockLine it never asks: it finds the row of the line's own 进价 (per loose
// unit) the way PostStockLine finds the row of a line that names none (today's key of the price,
// or an older row whose 进价 is the price) and changes its quantity, or creates the row from the
// imported line under today's key of its price. A row of another price, or one keyed without a
// price, is never taken. The document import calls it once per line inside its one transaction.
#pragma once

#include <QDate>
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

// The same on a given data file; moves no shared recordset. postedKey, when given, receives
// the `Index` of the row posted to.
bool PostImportedStockLine(dao::Database& db, qint16 iPostMode, const QString& sKuFang, const QString& sBianHao,
                           const QString& sPiHao, double dblShuLiang, const ImportedStockLine& rsLine,
                           const QDate& dtDate, QString* postedKey = nullptr);

} // namespace qz::data

// The eight document kinds as one table: everything that asks "which kind" (numbering, the
// store, the shared menus, the line checks, printing, rights) reads its row here, so a kind
// differs from another only by the values in its row.
#pragma once

#include "data/reporter.h"

#include <QList>
#include <QString>
#include <optional>

namespace qz::data {

enum class DocumentKind {
    PurchasePlan, // 采购计划, "JH"
    StockIn,      // 入库资料, "RK"
    Requisition,  // 药品请领, "QL"
    Loss,         // 库存损耗, "SH"
    Transfer,     // 库存调拨, "DB"
    Return,       // 库存退货, "TH"
    StockTaking,  // 库存盘点, "PD"
    Sale,         // 药品销售, "XS"
};

// How a kind's lines move the batch stock when it is saved; taking a document back reverses it.
enum class StockEffect {
    None,        // the purchase plan: no stock
    Add,         // stock-in
    Subtract,    // sales, requisition, loss
    Move,        // transfer: out of the source room, into the target room
    ByReturnType,// return: "入库退货" subtracts, any other type adds
    SetToCount,  // stock-taking
};

// The line-check kind of a document grid (the grid helpers' kinds).
enum class LineCheckKind { StockOut = 0, StockTaking = 1, StockIn = 2, Sales = 3, PurchasePlan = 10 };

struct DocumentKindInfo {
    DocumentKind kind;
    QString caption;        // the window's fixed caption, which the shared menus read
    QString headerTable;    // also the counter column of `AutoNum`
    QString lineTable;
    QString prefix;         // of the document number
    QString quantityColumn; // the line's quantity (stock-taking: the counted quantity)
    QString roomColumn;     // the room the lines leave or enter; empty for the plan
    QString targetRoomColumn; // transfer only
    QString partnerTable;   // whose 发生金额 the document moves; empty when none
    QString partnerColumn;  // the header column naming the partner (by 名称)
    QString amountColumn;   // the header total added to the partner's 发生金额 on save
    QString rightColumn;    // the `Users` right that guards the window
    StockEffect effect;
    qint16 postingLineKind; // what a posting may read to build or rebuild a batch (LineKind)
    LineCheckKind lineCheck;
    QString printSection;   // the settings section of its slip
    bool linesCarryBatch;
    // The sound of a void the store refuses (a batch gone): 101 for requisitions, returns and
    // sales, 102 for the rest.
    AlertSound voidRefusedSound = AlertSound::Warning;
    QString counterColumn() const { return headerTable; }
};

const QList<DocumentKindInfo>& DocumentKinds();
const DocumentKindInfo& KindInfo(DocumentKind kind);
// The kind whose caption is exactly this text.
std::optional<DocumentKind> KindOfCaption(const QString& caption);
// The kind whose header table this is.
std::optional<DocumentKind> KindOfHeaderTable(const QString& table);

// The return types of the return window; any type but the first adds to stock.
inline const QString ReturnToSupplier = QStringLiteral("入库退货");
inline const QString ReturnFromCustomer = QStringLiteral("销售退货");

} // namespace qz::data

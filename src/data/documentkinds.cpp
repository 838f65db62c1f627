/*
 * Holds one row of fixed values per document kind and the three ways to reach a row: by enum
 * value, by window caption and by header table. The table is built on the first call and never
 * changes afterwards, so the references handed out stay valid while the program runs. Row order is
 * part of the contract, because the enum value is used directly as the index.
 */
#include "data/documentkinds.h"

#include "data/stockposting.h"

namespace qz::data {

namespace {
QString s(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}
} // namespace

// Rows must stand in the order of the DocumentKind enumerators; a new kind goes into both at the
// same place. An empty string means the kind lacks that feature, and the store tests for it before
// using the column. The return row names a partner column but no partner table, so its partner is
// neither required nor has an amount moved. Rows that leave out the last value get
// AlertSound::Warning.
const QList<DocumentKindInfo>& DocumentKinds()
{
    // clang-format off
    static const QList<DocumentKindInfo> kinds = {
        //  kind                        caption       header        lines         prefix  quantity         room          target        partner table  partner     amount        right     effect                    posting line kind         line check                    print section     batch
        {DocumentKind::PurchasePlan, s(u"采购计划"), s(u"采购计划"), s(u"采购药品"), s(u"JH"), s(u"采购数量"),     QString(),    QString(),    QString(),     QString(),  QString(),    s(u"计划单"), StockEffect::None,         LineKind::Plain,          LineCheckKind::PurchasePlan, s(u"PrintCaiGou"),  false},
        {DocumentKind::StockIn,      s(u"药品入库"), s(u"入库资料"), s(u"入库药品"), s(u"RK"), s(u"数量"),         s(u"库房"),   QString(),    s(u"供货单位"), s(u"供货商"), s(u"进价合计"), s(u"入库单"), StockEffect::Add,          LineKind::StockIn,        LineCheckKind::StockIn,      s(u"PrintRuKuDan"), true},
        {DocumentKind::Requisition,  s(u"药品请领"), s(u"药品请领"), s(u"请领药品"), s(u"QL"), s(u"请领数量"),     s(u"库房"),   QString(),    QString(),     QString(),  QString(),    s(u"请领单"), StockEffect::Subtract,     LineKind::Plain,          LineCheckKind::StockOut,     s(u"PrintQingLing"), true, AlertSound::Stop},
        {DocumentKind::Loss,         s(u"药品损耗"), s(u"库存损耗"), s(u"损耗药品"), s(u"SH"), s(u"损耗数量"),     s(u"库房"),   QString(),    QString(),     QString(),  QString(),    s(u"报损单"), StockEffect::Subtract,     LineKind::Plain,          LineCheckKind::StockOut,     s(u"PrintSunHao"),  true},
        {DocumentKind::Transfer,     s(u"库存调拨"), s(u"库存调拨"), s(u"调拨药品"), s(u"DB"), s(u"调拨数量"),     s(u"源库房"), s(u"目标库房"), QString(),     QString(),  QString(),    s(u"调拨单"), StockEffect::Move,         LineKind::TransferTarget, LineCheckKind::StockOut,     s(u"PrintDiaoBo"),  true},
        {DocumentKind::Return,       s(u"库存退货"), s(u"库存退货"), s(u"退货药品"), s(u"TH"), s(u"退货数量"),     s(u"库房"),   QString(),    QString(),     s(u"退货单位"), QString(), s(u"入库单"), StockEffect::ByReturnType, LineKind::Plain,          LineCheckKind::StockOut,     s(u"PrintTuiHuo"),  true, AlertSound::Stop},
        {DocumentKind::StockTaking,  s(u"库存盘点"), s(u"库存盘点"), s(u"盘点明细"), s(u"PD"), s(u"盘点后库存数"), s(u"盘点库房"), QString(),   QString(),     QString(),  QString(),    s(u"盘点单"), StockEffect::SetToCount,   LineKind::Plain,          LineCheckKind::StockTaking,  s(u"PrintPanDian"), true},
        {DocumentKind::Sale,         s(u"药品销售"), s(u"药品销售"), s(u"销售药品"), s(u"XS"), s(u"数量"),         s(u"库房"),   QString(),    s(u"分销客户"), s(u"客户"),  s(u"售价合计"), s(u"销售单"), StockEffect::Subtract,     LineKind::Sales,          LineCheckKind::Sales,        s(u"PrintSaleDan"), true, AlertSound::Stop},
    };
    // clang-format on
    return kinds;
}

const DocumentKindInfo& KindInfo(DocumentKind kind)
{
    // No range check here: a kind cast from an outside number has to pass IsKnownKind first.
    // Transfer is 4, so it reads the fifth row.
    return DocumentKinds()[int(kind)];
}

// Caption and header table can differ: "药品入库" finds StockIn here, while its table name "入库资料"
// finds nothing.
std::optional<DocumentKind> KindOfCaption(const QString& caption)
{
    for (const DocumentKindInfo& k : DocumentKinds())
        if (k.caption == caption)
            return k.kind;
    return std::nullopt;
}

std::optional<DocumentKind> KindOfHeaderTable(const QString& table)
{
    for (const DocumentKindInfo& k : DocumentKinds())
        if (k.headerTable == table)
            return k.kind;
    // Line tables end here too: "入库药品" is no header table, so it yields no kind.
    return std::nullopt;
}

} // namespace qz::data

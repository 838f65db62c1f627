/*
 * Builds the stock-in window on top of the shared document window. The constructor adds the room
 * and supplier boxes and the price button, then hands the table from Fields() to Setup, which ties
 * boxes and grid cells to stored columns. The drug picker and the supplier search are passed on to
 * shared helpers. Repricing a whole document is the one longer path: it asks for a column and a
 * factor, scales the cells, and then refreshes amounts and totals.
 */
#include "documents/fCHyprk.h"

#include "documents/cellvalues.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "widgets/gridhelpers.h"
#include "widgets/inputhelpers.h"
#include "widgets/listfill.h"
#include "documents/fAddToGrdrk.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messagebox.h"
#include "shell/core/fSel.h"
#include "shell/core/optionglobals.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

namespace qz::documents {

// The header boxes and the price button are made first and Setup runs last, because Fields()
// refers to the boxes by the object names given here.
fCHyprk::fCHyprk(dao::Database& db, QWidget* parent)
    : OneOfItsKind(DocumentKind::StockIn, db, parent)
{
    setObjectName(QStringLiteral("fCHyprk"));
    QComboBox* room = AddHeaderCombo({QStringLiteral("cboKF"), kindUi().roomCaption, 5, ComboList::Rooms});
    room->setToolTip(QStringLiteral("新增时单据请键入或选择库房编号"));
    room->lineEdit()->setPlaceholderText(QString());
    // The supplier box takes the stretch of its header column (7), so it widens with the window
    // while the search button beside it in column 8 does not.
    m_cboGHS = AddHeaderCombo({QStringLiteral("cboGHS"), QStringLiteral("供货商"), 7, ComboList::Suppliers, 1, false, 220});
    AddFindKeHu(8, [this] { OnFindKeHu(); });
    static_cast<QGridLayout*>(headerPanel()->layout())->setColumnStretch(7, 1);

    m_cmdJiaGe = new QPushButton(QStringLiteral("价格 &J"), belowGridPanel());
    m_cmdJiaGe->setObjectName(QStringLiteral("cmdJiaGe"));
    m_cmdJiaGe->setToolTip(QStringLiteral("更改整张单据价格"));
    m_cmdJiaGe->setAutoDefault(false);
    // The button starts disabled, as no document is being entered when the window is built.
    m_cmdJiaGe->setEnabled(false);
    static_cast<QGridLayout*>(belowGridPanel()->layout())->addWidget(m_cmdJiaGe, 0, 1);
    connect(m_cmdJiaGe, &QPushButton::clicked, this, [this] { OnJiaGe(); });
    Setup(Fields());
}

// Each line entry joins a grid cell to its stored column, its role, its editor and the way the
// drug look-up fills it. A new grid column needs an entry here as well as a place in the Col enum.
DocumentFields fCHyprk::Fields()
{
    using K = FieldKind;
    using P = PrintPlace;
    const QString money = QStringLiteral("0.00");
    const QString price = rt::FullPricePattern(3);
    DocumentFields f;
    f.header = SignOffFields(QStringLiteral("txtCaiGouYuan"), QStringLiteral("采购员"));
    f.header += QList<HeaderField>{
        {QStringLiteral("cboKF"), QStringLiteral("库房"), K::Text, {}, P::After, QStringLiteral("入库库房"), true},
        {QStringLiteral("cboGHS"), QStringLiteral("供货商"), K::Text, {}, P::After, QStringLiteral("供应商")},
    };
    using R = LineRole;
    using E = CellEditor;
    using F = Fill;
    auto text = [](const char* column) { return CatalogueFill{F::IfSet, QString::fromUtf8(column)}; };
    // The catalogue keeps prices per loose unit; the stock-in states them per whole unit.
    auto perWhole = [&](const char* column) { return CatalogueFill{F::PutIfEmpty, QString::fromUtf8(column), true, price}; };
    // Entries with column -1 are amounts that have no cell in this grid. For 10 units bought at
    // 2.50 and sold at 4.00, the purchase amount is 25.00 and appears in ColAmount, while the sale
    // amount of 40.00 has no cell. The unit and the prices use PutIfEmpty, so what the row already
    // holds stays.
    f.lines = {
        // cell       stored column                 role           editor     kind         shown as
        {ColCode, QStringLiteral("编号"), R::Code, E::Code, K::Text, {}, {F::Put, QStringLiteral("编号")}},
        {ColName, QStringLiteral("名称"), R::Name, E::Name, K::Text, {}, {F::Put, QStringLiteral("名称")}},
        {ColSpec, QStringLiteral("规格"), R::Spec, E::Text, K::Text, {}, {F::Put, QStringLiteral("规格")}},
        {ColOrigin, QStringLiteral("产地"), R::Origin, E::None, K::Text, {}, text("产地")},
        {ColUnit, QStringLiteral("单位"), R::Unit, E::Unit, K::Text, {}, {F::PutIfEmpty, QStringLiteral("整量单位")}},
        {ColQty, QStringLiteral("数量"), R::Quantity, E::Number, K::Quantity, QStringLiteral("0.##")},
        {ColCost, QStringLiteral("进价"), R::Cost, E::Number, K::Number, price, perWhole("进价")},
        {ColSale, QStringLiteral("售价"), R::Sale, E::Number, K::Number, price, perWhole("售价")},
        {ColSale2, QStringLiteral("售价2"), R::Sale2, E::Number, K::Number, price, perWhole("售价2")},
        {ColRetail, QStringLiteral("零售价"), R::Retail, E::Number, K::Number, rt::FullPricePattern(2), perWhole("零售价")},
        {ColBatch, QStringLiteral("批号"), R::Batch, E::Text},
        {ColExpiry, QStringLiteral("效期"), R::Expiry, E::Text, K::Expiry},
        {ColApproval, QStringLiteral("批准文号"), R::Approval, E::Text, K::Text, {}, text("批准文号")},
        {ColMaker, QStringLiteral("生产企业"), R::Maker, E::Text, K::Text, {}, text("生产企业")},
        {ColForm, QStringLiteral("剂型"), R::Form, E::None, K::Text, {}, {F::IfSetIfEmpty, QStringLiteral("剂型")}},
        {ColPacking, QStringLiteral("包装规格"), R::Packing, E::Text},
        {ColAmount, QStringLiteral("进价合计"), R::CostAmount, E::None, K::Amount, money, {},
         LineAmount{QStringLiteral("数量"), QStringLiteral("进价"), {}, money}},
        {-1, QStringLiteral("售价合计"), R::None, E::None, K::Amount, money, {},
         LineAmount{QStringLiteral("数量"), QStringLiteral("售价"), {}, money}},
        {-1, QStringLiteral("进销差价"), R::None, E::None, K::Amount, money, {},
         LineAmount{{}, QStringLiteral("售价合计"), QStringLiteral("进价合计"), money}},
    };
    // the look-up shows the line's one amount as the store keeps it
    f.lookUpAmounts = LookUpAmounts::CostInCents;
    return f;
}

// --- pickers and searches ----------------------------------------------------------------------

void fCHyprk::OpenPicker(CellEditor /*from*/, bool modal)
{
    fAddToGrdrk::ShowFor(*this, modal);
}

void fCHyprk::HidePicker()
{
    // Asking with false avoids building a picker just to hide it; a null answer means there is
    // nothing to hide.
    if (fAddToGrdrk* p = fAddToGrdrk::instance(false))
        p->hide();
}

void fCHyprk::OnFindKeHu()
{
    // The flag true searches suppliers; the return window passes the same flag according to its
    // type.
    FindPartner(m_cboGHS, true);
}

// Nothing in the grid changes until both questions are answered: cancelling the column choice or
// the factor leaves the prices as they were.
void fCHyprk::OnJiaGe()
{
    const ui::Answer which = ui::MsgBox(QStringLiteral("要批量更改进价?售价?提示:选是更改进价,选否更改售价,取消不更改"),
                                        ui::YesNoCancel, QStringLiteral("批量更改价格"), this);
    if (which == ui::Answer::Cancel)
        return;
    const int col = which == ui::Answer::Yes ? ColCost : ColSale;
    double factor = 1;
    if (!AskPriceFactor(factor))
        return;
    // A loose line's cost goes through its whole unit, so that it keys the row a whole line of the
    // batch at that cost keys; a sale price keys nothing and keeps its digits.
    const LoosePriceScaling loose = col == ColCost ? LoosePriceScaling::DividedFromWholeUnit : LoosePriceScaling::AllDigits;
    // Only a purchase price has an amount cell that depends on it, so the row callback rewrites
    // ColAmount for that column alone. A cost of 10 scaled by 1.1 becomes 11, and with quantity 3
    // the amount becomes 33.
    ScalePrices(col, factor, loose, [this, col](int r) {
        if (col == ColCost)
            mfG()->setTextMatrix(r, ColAmount, LineAmountText(cell(r, ColCost, true).toDouble() * cell(r, ColQty, true).toDouble()));
    });
    // The totals come last so that they are worked out from the rows already rescaled.
    CeckMoney();
}

} // namespace qz::documents

/*
 * Builds the requisition, loss and transfer windows from one class, with their differences read
 * from a table row. The constructor looks the row up by kind, adds the room boxes and passes the
 * fields made by StockOutFields to the base class's Setup. Those fields tie header boxes and grid
 * columns to stored columns, print captions and look-up fills. The overrides for checking rooms
 * and closing add their own step to the base class's handling, and a window without a target room
 * skips the target checks.
 */
#include "documents/stockoutkinds.h"

#include "documents/cellvalues.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/stockkey.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "widgets/gridhelpers.h"
#include "widgets/inputhelpers.h"
#include "widgets/listfill.h"
#include "documents/fAddToGrd.h"
#include "platform/dao/database.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/ui/flexgrid.h"
#include "shell/core/optionglobals.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <stdexcept>

namespace qz::documents {

namespace {

// The text must end in a null character, since no length is passed; a u"" literal does.
QString s(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The rows are built on the first call and kept for the rest of the program. Each is filled by
// position, so its values must follow the member order of StockOutTraits. The last member,
// shownPriceFormat, is left out and keeps its default of at least three decimals, for the loss
// window too.
const QList<StockOutTraits>& allTraits()
{
    // Catalogue prices with every digit they have: at least three, the loss window's two.
    const QString price3 = rt::FullPricePattern(3);
    const QString price2 = rt::FullPricePattern(2);
    // clang-format off
    static const QList<StockOutTraits> rows = {
        // kind                     window         third box               its column   unit from          × 整散比 look-up price  print room    target room box, caption, print caption            widths on refused close
        {DocumentKind::Requisition, s(u"fCHypql"), s(u"txtQingLingRen"), s(u"请领人"), s(u"散量单位"), false, price3,      s(u"请领库房"), {},               {},              {},              false},
        {DocumentKind::Loss,        s(u"fCHypsh"), s(u"txtShenhe"),      s(u"审核"),   s(u"散量单位"), false, price2,      s(u"报损库房"), {},               {},              {},              true},
        {DocumentKind::Transfer,    s(u"fCHkctb"), s(u"txtJueShouRen"),  s(u"接收人"), s(u"整量单位"), true,  price3,      s(u"调拨库房"), s(u"cboMuBiao"), s(u"目标库房"), s(u"接收库房"), false},
    };
    // clang-format on
    return rows;
}

} // namespace

// The reference points into the static table, so a window can keep its address for life. A kind
// without a row throws instead of borrowing another kind's traits.
const StockOutTraits& StockOutTraitsOf(DocumentKind kind)
{
    for (const StockOutTraits& s : allTraits())
        if (s.kind == kind)
            return s;
    throw std::logic_error("not a stock-out kind");
}

StockOutWindow::StockOutWindow(DocumentKind kind, dao::Database& db, QWidget* parent)
    : DocumentWindowBase(kind, db, parent)
    , m_traits(&StockOutTraitsOf(kind))
{
    setObjectName(m_traits->objectName);
    AddHeaderCombo({QStringLiteral("cboKF"), kindUi().roomCaption, 5, ComboList::Rooms, 0, true, 160});
    if (!m_traits->targetBox.isEmpty())
        m_cboMuBiao = AddHeaderCombo({m_traits->targetBox, m_traits->targetCaption, 7, ComboList::Rooms, 0, true, 160});
    static_cast<QGridLayout*>(headerPanel()->layout())->setColumnStretch(8, 1);
    // The fields name cboKF and the target box, so both combos are added before Setup gets the
    // fields.
    Setup(StockOutFields(*m_traits));
    // 全部 starts greyed where browse keeps it: only a filter offers it
    for (const ButtonModes& b : kindUi().buttons)
        if (b.button == QStringLiteral("cmdAll") && b.browse == ButtonRole::Keep)
            cmdAllButton()->setEnabled(false);
}

StockOutWindow::~StockOutWindow() = default;

// The target room is checked only once the base class has accepted the source room and partner, so
// the clerk deals with one problem at a time.
bool StockOutWindow::CheckRoomAndPartner()
{
    if (!DocumentWindowBase::CheckRoomAndPartner())
        return false;
    if (!m_cboMuBiao)
        return true;
    return widgets::CheckStoreRoom(m_cboMuBiao);
}

// Compares the rooms by their shown text: source 01 with target 01 is refused and the focus goes
// to the target box, while 01 with 02 passes. Without a target box there is nothing to compare.
bool StockOutWindow::CheckHeaderRooms()
{
    if (!m_cboMuBiao || m_cboMuBiao->currentText() != cboKF()->currentText())
        return true;
    alerts::DisplayAlert(this, QStringLiteral("源库房不能与目标库房相同！"), 3000, alerts::AlertSoundWarning);
    m_cboMuBiao->setFocus();
    return false;
}

// Each entry names its grid column, so the list order need not match the grid: the batch is listed
// before the amounts but sits in column 11, after them. ColBatch appears twice because the batch
// text and its key share one column. With quantity 3, cost 1.25 and sale price 2.00, the cost
// amount is 3.75, the sale amount 6.00 and the margin 2.25. The margin is taken from the two
// amounts, not from the prices.
QList<LineField> StockOutLineFields(const QString& quantityColumn, const QString& priceFormat, const CatalogueFill& unitFill,
                                   const CatalogueFill& costFill, const CatalogueFill& saleFill)
{
    using K = FieldKind;
    using R = LineRole;
    using E = CellEditor;
    using F = Fill;
    using C = StockOutWindow;
    const QString money = QStringLiteral("0.00");
    const QString qty = quantityColumn;
    return {
        {C::ColCode, QStringLiteral("编号"), R::Code, E::Code, K::Text, {}, {F::Put, QStringLiteral("编号")}},
        {C::ColName, QStringLiteral("名称"), R::Name, E::Name, K::Text, {}, {F::Put, QStringLiteral("名称")}},
        {C::ColSpec, QStringLiteral("规格"), R::Spec, E::None, K::Text, {}, {F::Put, QStringLiteral("规格")}},
        {C::ColUnit, QStringLiteral("单位"), R::Unit, E::Unit, K::Text, {}, unitFill},
        {C::ColQty, qty, R::Quantity, E::Number, K::Number},
        {C::ColCost, QStringLiteral("进价"), R::Cost, E::Number, K::Number, priceFormat, costFill},
        {C::ColSale, QStringLiteral("售价"), R::Sale, E::Number, K::Number, priceFormat, saleFill},
        {C::ColBatch, QStringLiteral("批号"), R::Batch, E::Text},
        {C::ColBatch, data::LineBatchKeyColumn, R::BatchKey, E::None, K::BatchKey},
        {C::ColCostAmount, QStringLiteral("进价合计"), R::CostAmount, E::None, K::Amount, money, {},
         LineAmount{qty, QStringLiteral("进价"), {}, money}},
        {C::ColSaleAmount, QStringLiteral("售价合计"), R::SaleAmount, E::None, K::Amount, money, {},
         LineAmount{qty, QStringLiteral("售价"), {}, money}},
        {C::ColMargin, QStringLiteral("进销差价"), R::Margin, E::None, K::Amount, money, {},
         LineAmount{{}, QStringLiteral("售价合计"), QStringLiteral("进价合计"), money}},
    };
}

// The sign-off boxes come first, then the room, then the target room if the row has one. Stored
// column names come from the kind's data entry, the boxes and print captions from the traits.
DocumentFields StockOutFields(const StockOutTraits& t)
{
    using K = FieldKind;
    using P = PrintPlace;
    const data::DocumentKindInfo& info = data::KindInfo(t.kind);
    DocumentFields f;
    f.header = SignOffFields(t.thirdBox, t.thirdColumn);
    f.header += QList<HeaderField>{
        {QStringLiteral("cboKF"), info.roomColumn, K::Text, {}, P::After, t.printRoomCaption, true},
    };
    if (!t.targetBox.isEmpty())
        f.header << HeaderField{t.targetBox, info.targetRoomColumn, K::Text, {}, P::After, t.targetPrintCaption, true};
    // The look-up writes catalogue prices as the kind says (× 整散比 for whole-unit prices, in its
    // own pattern); a Null price is reported.
    auto price = [&](const char* column) {
        // PutIfEmpty leaves a price that is already in the cell alone.
        return CatalogueFill{Fill::PutIfEmpty, QString::fromUtf8(column), t.pricesTimesRatio, t.priceFormat};
    };
    // Two price formats are at work here: shownPriceFormat shows the line's prices, while the
    // fills carry priceFormat for catalogue prices. For a loss these are at least three and at
    // least two decimals.
    f.lines = StockOutLineFields(info.quantityColumn, t.shownPriceFormat, {Fill::PutIfEmpty, t.fillUnitField}, price("进价"),
                                 price("售价"));
    f.lookUpAmounts = LookUpAmounts::Reported;
    return f;
}

// A picker opened non-modally is told the source room first, so it has the room when it opens. A
// modal opening leaves sKF as it was.
void StockOutWindow::OpenPicker(CellEditor /*from*/, bool modal)
{
    if (!modal)
        fAddToGrd::instance()->sKF = cboKF()->currentText();
    fAddToGrd::Open(modal);
}

void StockOutWindow::HidePicker()
{
    fAddToGrd::HideIfLoaded();
}

// The widths are saved before the base class sees the event, because it may refuse the close. Only
// the loss row sets the flag, and in mode 0 nothing is saved at this point.
void StockOutWindow::closeEvent(QCloseEvent* event)
{
    if (m_traits->widthsOnRefusedClose && mode() != 0)
        lineGrid().SaveGridColWidths();
    DocumentWindowBase::closeEvent(event);
}


} // namespace qz::documents

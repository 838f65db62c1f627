#include "documents/stockoutkinds.h"

#include "documents/cellvalues.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/stockkey.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "data/widgets/gridhelpers.h"
#include "data/widgets/inputhelpers.h"
#include "data/widgets/listfill.h"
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

QString s(const char16_t* text)
{
    return QString::fromUtf16(text);
}

const QList<StockOutTraits>& allTraits()
{
    const QString price3 = rt::PricePattern(3);
    // clang-format off
    static const QList<StockOutTraits> rows = {
        // kind                     window         third box               its column   unit from          × 整散比 look-up price  print room    target room box, caption, print caption            widths on refused close
        {DocumentKind::Requisition, s(u"fCHypql"), s(u"txtQingLingRen"), s(u"请领人"), s(u"散量单位"), false, price3,      s(u"请领库房"), {},               {},              {},              false},
        {DocumentKind::Loss,        s(u"fCHypsh"), s(u"txtShenhe"),      s(u"审核"),   s(u"散量单位"), false, s(u"0.00"),  s(u"报损库房"), {},               {},              {},              true},
        {DocumentKind::Transfer,    s(u"fCHkctb"), s(u"txtJueShouRen"),  s(u"接收人"), s(u"整量单位"), true,  price3,      s(u"调拨库房"), s(u"cboMuBiao"), s(u"目标库房"), s(u"接收库房"), false},
    };
    // clang-format on
    return rows;
}

} // namespace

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
    m_cboKF = AddHeaderCombo({QStringLiteral("cboKF"), kindUi().roomCaption, 5, ComboList::Rooms, 0, true, 160});
    if (!m_traits->targetBox.isEmpty())
        m_cboMuBiao = AddHeaderCombo({m_traits->targetBox, m_traits->targetCaption, 7, ComboList::Rooms, 0, true, 160});
    static_cast<QGridLayout*>(headerPanel()->layout())->setColumnStretch(8, 1);
    Setup(StockOutFields(*m_traits));
    // 全部 starts greyed where browse keeps it: only a filter offers it
    for (const ButtonModes& b : kindUi().buttons)
        if (b.button == QStringLiteral("cmdAll") && b.browse == ButtonRole::Keep)
            cmdAllButton()->setEnabled(false);
}

StockOutWindow::~StockOutWindow() = default;

bool StockOutWindow::CheckRoomAndPartner()
{
    if (!DocumentWindowBase::CheckRoomAndPartner())
        return false;
    if (!m_cboMuBiao)
        return true;
    return data::CheckStoreRoom(m_cboMuBiao);
}

bool StockOutWindow::CheckHeaderRooms()
{
    if (!m_cboMuBiao || m_cboMuBiao->currentText() != m_cboKF->currentText())
        return true;
    alerts::DisplayAlert(this, QStringLiteral("源库房不能与目标库房相同！"), 3000, alerts::AlertSoundWarning);
    m_cboMuBiao->setFocus();
    return false;
}

LineGridLayout StockOutLineLayout(const DocumentKindUi& ui)
{
    using E = CellEditor;
    using C = StockOutWindow;
    LineGridLayout s;
    s.tag = ui.gridTag;
    s.format = ui.gridFormat;
    s.editors = {E::None, E::Code, E::Name, E::None, E::Unit, E::Number, E::Number, E::Number,
                 E::None, E::None, E::None, E::Text};
    s.unitColumn = C::ColUnit;
    s.amounts = {{C::ColCostAmount, C::ColQty, C::ColCost},
                 {C::ColSaleAmount, C::ColQty, C::ColSale},
                 {C::ColMargin, C::ColQty, C::ColSale, C::ColCost, true}};
    s.quantityColumn = C::ColQty;
    s.costColumn = C::ColCost;
    s.saleColumn = C::ColSale;
    return s;
}

QList<LineField> StockOutLineFields(const QString& quantityColumn, const QString& priceFormat)
{
    using K = FieldKind;
    using C = StockOutWindow;
    const QString money = QStringLiteral("0.00");
    const QString qty = quantityColumn;
    return {
        {C::ColCode, QStringLiteral("编号")},
        {C::ColName, QStringLiteral("名称")},
        {C::ColSpec, QStringLiteral("规格")},
        {C::ColUnit, QStringLiteral("单位")},
        {C::ColQty, qty, K::Number},
        {C::ColCost, QStringLiteral("进价"), K::Number, priceFormat},
        {C::ColSale, QStringLiteral("售价"), K::Number, priceFormat},
        {C::ColBatch, QStringLiteral("批号")},
        {C::ColBatch, data::LineBatchKeyColumn, K::BatchKey},
        {C::ColCostAmount, QStringLiteral("进价合计"), K::Amount, money, LineAmount{qty, QStringLiteral("进价"), {}, money}},
        {C::ColSaleAmount, QStringLiteral("售价合计"), K::Amount, money, LineAmount{qty, QStringLiteral("售价"), {}, money}},
        {C::ColMargin, QStringLiteral("进销差价"), K::Amount, money,
         LineAmount{{}, QStringLiteral("售价合计"), QStringLiteral("进价合计"), money}},
    };
}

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
    f.lines = StockOutLineFields(info.quantityColumn, t.shownPriceFormat);
    return f;
}

LineGridLayout StockOutWindow::GridSpec() const
{
    LineGridLayout s = StockOutLineLayout(kindUi());
    s.walkModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    return s;
}

bool StockOutWindow::FindYaoPingZiLiao(const QString& sField, const QString& sTxt)
{
    ui::FlexGrid& g = *mfG();
    const int r = g.row();
    QVariantList drug;
    if (!LookUpDrugRow(sField, sTxt, QStringLiteral("\"编号\", \"名称\", \"规格\", \"整量单位\", \"散量单位\", \"整散比\", \"进价\", \"售价\""), drug))
        return false;
    auto nullReport = [] { data::ShowError(0, data::ErrorInfo{94, QString()}); };
    auto always = [&](int col, int field) { PutCatalogueValue(col, drug.value(field)); };
    always(ColName, 1);
    always(ColCode, 0);
    always(ColSpec, 2);
    if (g.textMatrix(r, ColUnit).isEmpty())
        always(ColUnit, m_traits->fillUnitField == QStringLiteral("整量单位") ? 3 : 4);
    const QVariant ratio = m_traits->pricesTimesRatio ? drug.value(5) : QVariant(1.0);
    auto price = [&](int col, int field) {
        if (!g.textMatrix(r, col).isEmpty())
            return;
        if (drug.value(field).isNull() || ratio.isNull()) {
            nullReport();
            return;
        }
        try {
            g.setTextMatrix(r, col, rt::Format(drug.value(field).toDouble() * ratio.toDouble(), m_traits->priceFormat));
        } catch (const std::exception&) {
            data::ShowError(0);
        }
    };
    price(ColCost, 6);
    price(ColSale, 7);
    const double qty = numberOf(g.textMatrix(r, ColQty));
    const double cost = numberOf(g.textMatrix(r, ColCost));
    const double sale = numberOf(g.textMatrix(r, ColSale));
    try {
        g.setTextMatrix(r, ColCostAmount, rt::Format(qty * cost, QStringLiteral("0.00")));
        g.setTextMatrix(r, ColSaleAmount, rt::Format(qty * sale, QStringLiteral("0.00")));
        g.setTextMatrix(r, ColMargin, rt::Format((sale - cost) * qty, QStringLiteral("0.00")));
    } catch (const std::exception&) {
        data::ShowError(0);
    }
    lineGrid().OfferUnits(plain(drug.value(3)), plain(drug.value(4)), r, ColUnit);
    return true;
}

void StockOutWindow::OpenPicker(CellEditor /*from*/, bool modal)
{
    shell::SetActiveDocumentForm(*this);
    if (!modal)
        fAddToGrd::instance()->sKF = m_cboKF->currentText();
    fAddToGrd::Open(modal);
}

void StockOutWindow::HidePicker()
{
    fAddToGrd::HideIfLoaded();
}

void StockOutWindow::closeEvent(QCloseEvent* event)
{
    if (m_traits->widthsOnRefusedClose && mode() != 0)
        lineGrid().SaveGridColWidths();
    DocumentWindowBase::closeEvent(event);
}


} // namespace qz::documents

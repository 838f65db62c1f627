#include "documents/fAddToGrdrk.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/shareddata.h"
#include "data/stockqty.h"
#include "widgets/gridhelpers.h"
#include "widgets/inputhelpers.h"
#include "documents/fCHyprk.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/ui/flexgrid.h"
#include "shell/core/activedocument.h"
#include "shell/core/optionglobals.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

namespace qz::documents {

using widgets::ControlTag;
using widgets::SetControlTag;

namespace {

const QString T = QStringLiteral("T");

const PickerDesign& Design()
{
    static const PickerDesign d{
        .objectName = "fAddToGrdrk", .searchWords = "药品名称或厂家", .blankBeforeBracket = true, .originInPanel = true,
        .listCaption = "备选药品:", .listCaptionAt = {120, 0, 1500, 210}, .list = {120, 210, 2940, 2550},
        .panel = {3045, 120, 3030, 2655}, .tip = {3120, 135, 2895, 2625},
        .details = {"编号:|名称|产地:|批文:|规 格|整散比:|中包装:|现库存:",
                    {780, 780, 780, 780, 780, 780, 2160, 780},
                    {240, 525, 930, 1335, 1740, 2025, 2025, 2310},
                    {1995, 2000, 2000, 2000, 2000, 615, 615, 1995},
                    90, 1440, 690},
        .inputFrame = {120, 2850, 5970, 1905}, .rules = {{120, 3285, 5970, 15}, {120, 3705, 5970, 15}, {120, 4230, 5970, 15}},
        // up to the search box and the price row
        .enterCaption = "输入", .enterLabel = {195, 3000, 450, 375}, .enter = {645, 2955, 1485, 276},
        .unitCaption = "单位", .unitCaptionAt = {2400, 2985, 500, 270}, .unit = {2940, 2940, 1095, 300},
        .boxes = {{"txtRuKuJia", PickerBox::Number, "进价:", {4140, 2985, 480, 270}, {4620, 2970, 1335, 270}, nullptr, 9},
                  {"txtChuKuJia", PickerBox::Number, "预设售价:", {150, 3390, 810, 270}, {960, 3375, 1095, 270}, nullptr, 9,
                   "此售价为预设售价"},
                  {"txtChuKuJia2", PickerBox::Number, "预设售价2:", {2060, 3420, 880, 270}, {2940, 3405, 1095, 270}, nullptr, 9,
                   "此售价为预设售价2"},
                  {"txtLingShu", PickerBox::Number, "预设零价:", {4045, 3375, 815, 270}, {4860, 3360, 1095, 270}, nullptr, 9,
                   "此售价为预设售价3"},
                  {"txtNum", PickerBox::Number, "数量", {195, 3900, 450, 270}, {645, 3885, 1200, 270}, nullptr, 9},
                  {"txtPiHao", PickerBox::Text, "批号", {1905, 3915, 420, 270}, {2325, 3900, 1335, 270}, nullptr, 9,
                   "填入入库药品批号，如果是中药，可填入六位数日期"},
                  {"dtpXiaoQi", PickerBox::Date, "有效期限:", {3780, 3885, 840, 270}, {4620, 3855, 1335, 300}},
                  {"txtBaoZhang", PickerBox::Text, "包装:", {195, 4380, 450, 270}, {645, 4365, 1200, 270}, nullptr, 9},
                  {"txtJiXing", PickerBox::Text, "剂型:", {1860, 4395, 465, 270}, {2325, 4380, 1335, 270}},
                  {"lblQiYe", PickerBox::Label, "厂商:", {3840, 4395, 540, 270}, {4380, 4380, 1590, 270}}},
        .width = 6330, .height = 5235,
    };
    return d;
}

} // namespace

fAddToGrdrk* fAddToGrdrk::instance(bool create)
{
    return loaded<fAddToGrdrk>(create);
}

fAddToGrdrk* fAddToGrdrk::ShowFor(shell::DocumentWindow& window, bool modal)
{
    fAddToGrdrk* picker = instance();
    picker->setDocument(&window);
    QPointer<fAddToGrdrk> guard(picker);
    showPicker(picker, window.window(), modal);
    return guard;
}

fAddToGrdrk::fAddToGrdrk(QWidget* owner)
    : ItemPicker(owner)
{
    build(Design());
    txtChuKuJia2 = edit("txtChuKuJia2");
    txtLingShu = edit("txtLingShu");
    txtNum = edit("txtNum");
    txtPiHao = edit("txtPiHao");
    dtpXiaoQi = findChild<QDateEdit*>(QStringLiteral("dtpXiaoQi"));
    txtBaoZhang = edit("txtBaoZhang");
    txtJiXing = edit("txtJiXing");
    lblQiYe = label("lblQiYe");
    placeExpiry(rt::Today());
    connect(dtpXiaoQi, &QDateEdit::dateChanged, this, [this] {
        if (!m_placingExpiry)
            m_expiryTyped = true;
    });

    connect(cboDanWei, &QComboBox::activated, this, [this] { unitChanged(); });
    connect(txtRuKuJia, &QLineEdit::textEdited, this, [this] { defaultPrices(txtRuKuJia); });
    connect(txtChuKuJia, &QLineEdit::textEdited, this, [this] { defaultPrices(txtChuKuJia); });

    showPanel(false);
    finishSetup(Design().width, Design().height);
}

fAddToGrdrk::~fAddToGrdrk()
{
    // A picker torn down with its owner still gives the window its editing back.
    if (shell::DocumentWindow* w = document())
        w->bEdit() = true;
}

shell::DocumentWindow* fAddToGrdrk::document() const
{
    return m_window ? m_document : nullptr;
}

void fAddToGrdrk::setDocument(shell::DocumentWindow* window)
{
    m_document = window;
    m_window = window ? window->window() : nullptr;
}

QString fAddToGrdrk::room() const
{
    shell::DocumentWindow* w = document();
    QComboBox* kf = w ? w->cboKF() : nullptr;
    return kf ? kf->currentText() : QString();
}

bool fAddToGrdrk::FindYp(const QString& sField, const QString& sFind)
{
    std::optional<CatalogDrug> drug = FindDrugBy(data::SharedDatabase(), sField, sFind);
    if (!drug) {
        showPanel(false);
        bFound = false;
        lblQiYe->clear();
        return false;
    }
    showDrug(*drug);
    lblQiYe->setText(drug->maker);
    txtBaoZhang->setText(drug->packing);
    txtJiXing->setText(drug->form);
    if (drug->noBatch) {
        txtPiHao->setText(QStringLiteral(" "));
        placeExpiry(NoExpiryDate());
        dtpXiaoQi->setEnabled(false);
    } else {
        placeExpiry(rt::Today());
        dtpXiaoQi->setEnabled(true);
        txtPiHao->setEnabled(true);
        txtPiHao->clear();
        txtPiHao->setPalette(txtEnter->palette());
    }
    offerUnits(*drug, false);
    unitChanged();
    bFound = true;
    refreshStock(true);
    ClearTag();
    return true;
}

void fAddToGrdrk::ClearTag()
{
    for (QWidget* w : std::initializer_list<QWidget*>{txtRuKuJia, txtChuKuJia, txtChuKuJia2, txtLingShu, txtPiHao, dtpXiaoQi,
                                                       txtBaoZhang, txtJiXing})
        SetControlTag(w, QString());
}

void fAddToGrdrk::placeExpiry(const QDate& date)
{
    m_placingExpiry = true;
    dtpXiaoQi->setDate(date);
    m_placingExpiry = false;
    m_expiryTyped = false;
}

void fAddToGrdrk::unitChanged()
{
    if (!m_drug)
        return;
    const CatalogDrug& d = *m_drug;
    const QString unit = cboDanWei->currentText();
    const bool whole = unit == d.wholeUnit;
    auto price = [&](double p) { return whole ? p * d.ratio : p; };
    txtRuKuJia->setText(rt::Format(price(d.cost), rt::PricePattern(3)));
    txtChuKuJia->setText(rt::Format(price(d.sale), rt::PricePattern(3)));
    txtChuKuJia2->setText(rt::Format(price(d.sale2), rt::PricePattern(3)));
    txtLingShu->setText(rt::Format(price(d.retail), whole ? rt::PricePattern(3) : QStringLiteral("0.00")));
    refreshStock(false);
}

void fAddToGrdrk::refreshStock(bool colour)
{
    if (!m_drug)
        return;
    try {
        const double qty = data::GetStockQty(room(), m_drug->code, cboDanWei->currentText());
        lblKc->setText(StockText(qty, cboDanWei->currentText(), room()));
        if (colour)
            lblKc->setStyleSheet(qty > 0 ? QStringLiteral("color: black;") : QStringLiteral("color: red;"));
    } catch (...) {
        // The stock text is information only: a failed read leaves the text as it was.
    }
}

void fAddToGrdrk::defaultPrices(QWidget* changed)
{
    if (!m_drug)
        return;
    const shell::OptionGlobals& o = shell::Options();
    const QString money = QStringLiteral("0.00");
    if (changed == txtRuKuJia) {
        if (m_drug->sale == 0 && o.DefaultMarkup != 0) {
            const double cost = BoxValue(txtRuKuJia->text());
            txtChuKuJia->setText(rt::Format(cost * o.DefaultMarkup + cost, money));
            // The derived 售价 derives 售价2 and 零售价 in turn, as a key released there does.
            defaultPrices(txtChuKuJia);
        }
        return;
    }
    if (m_drug->sale2 == 0 && o.DefaultMarkup2 != 0) {
        const double sale = BoxValue(txtChuKuJia->text());
        txtChuKuJia2->setText(rt::Format(sale * o.DefaultMarkup2 + sale, money));
    }
    if (m_drug->retail == 0 && o.DefaultRetailMarkup != 0) {
        const double sale2 = BoxValue(txtChuKuJia2->text());
        txtLingShu->setText(rt::Format(sale2 * o.DefaultRetailMarkup + sale2, money));
    }
}

void fAddToGrdrk::typingMissed()
{
    for (QLineEdit* e : {txtRuKuJia, txtChuKuJia, txtChuKuJia2, txtLingShu, txtPiHao})
        e->clear();
    cboDanWei->setEditText(QString());
    placeExpiry(rt::Today());
    m_drug.reset();
}

void fAddToGrdrk::typingDone() {}

void fAddToGrdrk::activated()
{
    if (shell::DocumentWindow* w = document()) {
        w->bEdit() = false;
        w->CltVisible(false);
    }
    txtEnter->setFocus();
    Frame1->setTitle(QStringLiteral("库房") + room() + QStringLiteral("药品详细资料"));
    if (bFound) {
        // The room may have changed meanwhile: prices and stock are read again.
        lookUpWhileTyping();
    }
}

void fAddToGrdrk::deactivated()
{
    if (shell::DocumentWindow* w = document())
        w->bEdit() = true;
}

void fAddToGrdrk::unloading()
{
    deactivated();
}

bool fAddToGrdrk::boxKey(QWidget* w, QKeyEvent* e)
{
    const int key = e->key();
    if (w == txtRuKuJia || w == txtChuKuJia || w == txtChuKuJia2 || w == txtLingShu || w == txtNum || w == txtPiHao)
        return walkBoxKey(e);
    if (w == dtpXiaoQi && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        attend(txtBaoZhang);
        return true;
    }
    return ItemPicker::boxKey(w, e);
}

bool fAddToGrdrk::windowKey(QWidget* focus, QKeyEvent* e)
{
    if (e->key() == Qt::Key_Space) {
        if (bSpaceBack)
            focusSearch(true);
        return bSpaceBack;
    }
    return ItemPicker::windowKey(focus, e);
}

void fAddToGrdrk::focusChanged(QWidget* w, bool gained)
{
    if (w == txtEnter || w == txtChuKuJia2 || w == txtLingShu || w == txtNum || w == txtPiHao)
        bSpaceBack = !gained;
    else if (w == txtRuKuJia)
        bSpaceBack = false;
    else if (w == txtChuKuJia && gained)
        bSpaceBack = false;
}

void fAddToGrdrk::enterWalk()
{
    try {
        SearchOnFirstEnter();
        if (!bFound)
            return;
        StockInWalk walk;
        walk.unitsEqual = UnitsEqual();
        walk.unitText = cboDanWei->currentText();
        walk.unitChecked = bUnitChecked;
        walk.visitedCost = !ControlTag(txtRuKuJia).isEmpty();
        walk.visitedSale = !ControlTag(txtChuKuJia).isEmpty();
        walk.visitedSale2 = !ControlTag(txtChuKuJia2).isEmpty();
        walk.visitedRetail = !ControlTag(txtLingShu).isEmpty();
        walk.visitedBatch = !ControlTag(txtPiHao).isEmpty();
        walk.visitedExpiry = !ControlTag(dtpXiaoQi).isEmpty();
        walk.visitedPacking = !ControlTag(txtBaoZhang).isEmpty();
        walk.visitedForm = !ControlTag(txtJiXing).isEmpty();
        walk.cost = BoxValue(txtRuKuJia->text());
        walk.sale = BoxValue(txtChuKuJia->text());
        walk.quantity = BoxValue(txtNum->text());
        walk.expiryEnabled = dtpXiaoQi->isEnabled();
        walk.expiry = dtpXiaoQi->date();
        const StockInStop stop = NextStockInStop(walk);
        bUnitChecked = walk.unitChecked;
        if (stop > StockInStop::BatchVisit && txtPiHao->text().isEmpty())
            txtPiHao->setText(QStringLiteral(" "));
        auto visit = [](QWidget* w) {
            attend(w);
            SetControlTag(w, T);
        };
        switch (stop) {
        case StockInStop::Unit: attend(cboDanWei); return;
        case StockInStop::CostVisit: visit(txtRuKuJia); return;
        case StockInStop::CostZero: attend(txtRuKuJia); return;
        case StockInStop::SaleVisit: visit(txtChuKuJia); return;
        case StockInStop::SaleZero: attend(txtChuKuJia); return;
        case StockInStop::Sale2Visit: visit(txtChuKuJia2); return;
        case StockInStop::RetailVisit: visit(txtLingShu); return;
        case StockInStop::Quantity: attend(txtNum); return;
        case StockInStop::BatchVisit: visit(txtPiHao); return;
        case StockInStop::ExpiryVisit:
            // The proposal stands in for an expiry nobody gave: one the clerk typed stays.
            if (!m_expiryTyped)
                placeExpiry(ExpiryProposal(rt::Today()));
            visit(dtpXiaoQi);
            return;
        case StockInStop::PackingVisit: visit(txtBaoZhang); return;
        case StockInStop::FormVisit: visit(txtJiXing); return;
        case StockInStop::WriteLine: break;
        }
        writeLine();
    } catch (...) {
        data::ShowError(0);
    }
}

void fAddToGrdrk::writeLine()
{
    shell::DocumentWindow* w = document();
    ui::FlexGrid* g = w ? w->mfG() : nullptr;
    if (!g)
        return;
    using R = LineRole;
    // Where the stock-in window keeps what the picker writes.
    static const data::LineColumns c = ColumnsOf(fCHyprk::Fields().lines);
    const int n = g->rows();
    for (int i = 1; i <= n; ++i) {
        if (i == g->rows()) {
            g->addRow();
            g->setTextMatrix(i, 0, QString::number(i));
        }
        g->setRow(i);
        g->setTextMatrix(i, 0, QString::number(i));
        if (g->textMatrix(i, c[R::Code]).isEmpty())
            break;
    }
    const int r = g->row();
    const QString price = rt::PricePattern(3);
    g->setTextMatrix(r, c[R::Unit], cboDanWei->currentText());
    g->setTextMatrix(r, c[R::Quantity], StockInQuantityText(BoxValue(txtNum->text())));
    g->setTextMatrix(r, c[R::Cost], rt::Format(BoxValue(txtRuKuJia->text()), price));
    g->setTextMatrix(r, c[R::Sale], rt::Format(BoxValue(txtChuKuJia->text()), price));
    g->setTextMatrix(r, c[R::Sale2], rt::Format(BoxValue(txtChuKuJia2->text()), price));
    g->setTextMatrix(r, c[R::Retail], rt::Format(BoxValue(txtLingShu->text()), price));
    g->setTextMatrix(r, c[R::Batch], txtPiHao->text().isEmpty() ? QStringLiteral(" ") : txtPiHao->text());
    g->setTextMatrix(r, c[R::Expiry], dtpXiaoQi->isEnabled() ? rt::ShortDateText(ExpiryMonthEnd(dtpXiaoQi->date())) : QString());
    g->setTextMatrix(r, c[R::Packing], txtBaoZhang->text());
    g->setTextMatrix(r, c[R::Form], txtJiXing->text());
    w->FindYaoPingZiLiao(QStringLiteral("编号"), lblBianMa->text());

    bUnitChecked = false;
    w->CeckMoney();
    // The new line becomes the first visible row.
    if (QTableWidget* view = g->view(); view && r >= 1 && r - 1 < view->rowCount())
        view->scrollTo(view->model()->index(r - 1, 0), QAbstractItemView::PositionAtTop);
    txtNum->clear();
    focusSearch(true);
    bSpaceBack = true;
    ClearTag();
}

} // namespace qz::documents

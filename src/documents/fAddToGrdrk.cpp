#include "documents/fAddToGrdrk.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "data/stockqty.h"
#include "data/widgets/gridhelpers.h"
#include "data/widgets/inputhelpers.h"
#include "data/widgets/windowlook.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/twips.h"
#include "shell/core/activedocument.h"
#include "shell/core/optionglobals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTableWidget>

namespace qz::documents {

using data::ControlTag;
using data::SetControlTag;

namespace {

const QString T = QStringLiteral("T");

QString HelpText(bool shared)
{
    return QStringLiteral("   没有找到药品资料.输入编号、拼音码、") + (shared ? QStringLiteral("药品名称、或厂家") : QStringLiteral("药品名称或厂家"))
           + QStringLiteral("后敲回车。示例查找阿莫西林胶囊： (1)输入编码‘10010502’；(2)确定阿莫西林胶囊的编码前两位为10，键入10后回车，再在备选药品中选中；"
                            "(3)输入名称的关键字‘西林’后回车；(4)输入‘阿莫+’后回车，再在备选药品中选中,后面‘+’号表示找出首字包含‘阿莫’字的所有药品；"
                            "(5)输入拼音码‘amxljn’回车检索。");
}

QFont BoxFont(double points)
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

} // namespace

// --- fAddToGrdrk ---------------------------------------------------------------------------

namespace {
QPointer<fAddToGrdrk>& Loaded()
{
    static QPointer<fAddToGrdrk> picker;
    return picker;
}
} // namespace

fAddToGrdrk* fAddToGrdrk::instance(bool create)
{
    if (!Loaded() && create)
        Loaded() = new fAddToGrdrk(data::fMain());
    return Loaded();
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
    setObjectName(QStringLiteral("fAddToGrdrk"));
    caption(this, QStringLiteral("备选药品:"), 120, 0, 1500, 210);
    place(lstBeiXuan, 120, 210, 2940, 2550);
    place(Frame1, 3045, 120, 3030, 2655);
    place(lblTip, 3120, 135, 2895, 2625);
    lblTip->setText(HelpText(false));

    buildDrugPanel({{&lblBianMa, "lblBianMa", "编号:", 780, 240, 1995, 255, 90},
                    {&lblMingCheng, "lblMingCheng", "名称", 780, 525, 2000, 375, 90},
                    {&lblChanDi, "lblChanDi", "产地:", 780, 930, 2000, 375, 90},
                    {&lblPingYin, "lblPingYin", "批文:", 780, 1335, 2000, 375, 90},
                    {&lblGuiGe, "lblGuiGe", "规 格", 780, 1740, 2000, 255, 90},
                    {&lblZhenSanBi, "lblZhenSanBi", "整散比:", 780, 2025, 615, 255, 90},
                    {&lblBaoZhang, "lblBaoZhang", "中包装:", 2160, 2025, 615, 255, 1440},
                    {&lblKc, "lblKc", "现库存:", 780, 2310, 1995, 255, 90}},
                   690);

    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    place(frame, 120, 2850, 5970, 1905);
    for (int top : {3285, 3705, 4230}) {
        auto* rule = new QFrame(this);
        rule->setFrameStyle(QFrame::HLine | QFrame::Plain);
        place(rule, 120, top, 5970, 15);
    }

    place(lblEnter, 195, 3000, 450, 375); // up to the search box and the price row
    lblEnter->setText(QStringLiteral("输入"));
    place(txtEnter, 645, 2955, 1485, 276);
    caption(this, QStringLiteral("单位"), 2400, 2985, 500, 270);
    place(cboDanWei, 2940, 2940, 1095, 300);
    caption(this, QStringLiteral("进价:"), 4140, 2985, 480, 270);
    txtRuKuJia = box("txtRuKuJia", 4620, 2970, 1335, 270, true);
    caption(this, QStringLiteral("预设售价:"), 150, 3390, 810, 270);
    txtChuKuJia = box("txtChuKuJia", 960, 3375, 1095, 270, true);
    txtChuKuJia->setToolTip(QStringLiteral("此售价为预设售价"));
    caption(this, QStringLiteral("预设售价2:"), 2060, 3420, 880, 270);
    txtChuKuJia2 = box("txtChuKuJia2", 2940, 3405, 1095, 270, true);
    txtChuKuJia2->setToolTip(QStringLiteral("此售价为预设售价2"));
    caption(this, QStringLiteral("预设零价:"), 4045, 3375, 815, 270);
    txtLingShu = box("txtLingShu", 4860, 3360, 1095, 270, true);
    txtLingShu->setToolTip(QStringLiteral("此售价为预设售价3"));
    caption(this, QStringLiteral("数量"), 195, 3900, 450, 270);
    txtNum = box("txtNum", 645, 3885, 1200, 270, true);
    caption(this, QStringLiteral("批号"), 1905, 3915, 420, 270);
    txtPiHao = box("txtPiHao", 2325, 3900, 1335, 270, false);
    txtPiHao->setToolTip(QStringLiteral("填入入库药品批号，如果是中药，可填入六位数日期"));
    caption(this, QStringLiteral("有效期限:"), 3780, 3885, 840, 270);
    dtpXiaoQi = new QDateEdit(this);
    dtpXiaoQi->setObjectName(QStringLiteral("dtpXiaoQi"));
    dtpXiaoQi->setDisplayFormat(QStringLiteral("yyyy-MM"));
    placeExpiry(rt::Today());
    connect(dtpXiaoQi, &QDateEdit::dateChanged, this, [this] {
        if (!m_placingExpiry)
            m_expiryTyped = true;
    });
    place(dtpXiaoQi, 4620, 3855, 1335, 300);
    caption(this, QStringLiteral("包装:"), 195, 4380, 450, 270);
    txtBaoZhang = box("txtBaoZhang", 645, 4365, 1200, 270, false);
    caption(this, QStringLiteral("剂型:"), 1860, 4395, 465, 270);
    txtJiXing = box("txtJiXing", 2325, 4380, 1335, 270, false);
    caption(this, QStringLiteral("厂商:"), 3840, 4395, 540, 270);
    lblQiYe = boxLabel(this, "lblQiYe", 4380, 4380, 1590, 270);

    for (QWidget* w : std::initializer_list<QWidget*>{txtEnter, txtRuKuJia, txtChuKuJia, txtChuKuJia2, txtLingShu, txtNum,
                                                       txtPiHao, txtBaoZhang})
        w->setFont(BoxFont(9));

    connect(cboDanWei, &QComboBox::activated, this, [this] { unitChanged(); });
    connect(txtRuKuJia, &QLineEdit::textEdited, this, [this] { defaultPrices(txtRuKuJia); });
    connect(txtChuKuJia, &QLineEdit::textEdited, this, [this] { defaultPrices(txtChuKuJia); });

    showPanel(false);
    finishSetup(6330, 5235);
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
    m_drug = drug;
    showPanel(true);
    lblBianMa->setText(drug->code);
    lblMingCheng->setText(drug->name);
    lblGuiGe->setText(drug->guiGe);
    lblChanDi->setText(drug->origin);
    lblQiYe->setText(drug->maker);
    lblZhenSanBi->setText(rt::NumberText(drug->ratio));
    lblPingYin->setText(drug->approval);
    txtBaoZhang->setText(drug->packing);
    lblBaoZhang->setText(rt::NumberText(drug->midPack));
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
    cboDanWei->clear();
    cboDanWei->addItems({drug->wholeUnit, drug->looseUnit});
    cboDanWei->setCurrentIndex(0);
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
    const bool nav = w == txtRuKuJia || w == txtChuKuJia || w == txtChuKuJia2 || w == txtLingShu || w == txtNum || w == txtPiHao;
    if (nav) {
        // PickerNavKey: Space leads back to the search box, Up and Down into the list.
        if (key == Qt::Key_Space) {
            focusSearch(false);
            return true;
        }
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            if (lstBeiXuan->count() > 0)
                lstBeiXuan->setFocus();
            return true;
        }
        return false;
    }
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
    const int n = g->rows();
    for (int i = 1; i <= n; ++i) {
        if (i == g->rows()) {
            g->addRow();
            g->setTextMatrix(i, 0, QString::number(i));
        }
        g->setRow(i);
        g->setTextMatrix(i, 0, QString::number(i));
        if (g->textMatrix(i, 1).isEmpty())
            break;
    }
    const int r = g->row();
    const QString price = rt::PricePattern(3);
    g->setTextMatrix(r, 5, cboDanWei->currentText());
    g->setTextMatrix(r, 6, StockInQuantityText(BoxValue(txtNum->text())));
    g->setTextMatrix(r, 7, rt::Format(BoxValue(txtRuKuJia->text()), price));
    g->setTextMatrix(r, 9, rt::Format(BoxValue(txtChuKuJia->text()), price));
    g->setTextMatrix(r, 10, rt::Format(BoxValue(txtChuKuJia2->text()), price));
    g->setTextMatrix(r, 11, rt::Format(BoxValue(txtLingShu->text()), price));
    g->setTextMatrix(r, 12, txtPiHao->text().isEmpty() ? QStringLiteral(" ") : txtPiHao->text());
    g->setTextMatrix(r, 13, dtpXiaoQi->isEnabled() ? rt::ShortDateText(ExpiryMonthEnd(dtpXiaoQi->date())) : QString());
    g->setTextMatrix(r, 17, txtBaoZhang->text());
    g->setTextMatrix(r, 16, txtJiXing->text());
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

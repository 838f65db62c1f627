#include "documents/fAddToGrd.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "data/stockqty.h"
#include "data/widgets/gridhelpers.h"
#include "data/widgets/listfill.h"
#include "documents/fAddToGrdSel.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/twips.h"
#include "shell/core/activedocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

namespace qz::documents {

using data::ControlTag;
using data::SetControlTag;

namespace {

const QString T = QStringLiteral("T");

QPointer<fAddToGrd>& Loaded()
{
    static QPointer<fAddToGrd> picker;
    return picker;
}

QFont BoxFont(double points)
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

QString SharedHelpText()
{
    return QStringLiteral("   没有找到药品资料.输入编号、拼音码、药品名称、或厂家后敲回车。示例查找阿莫西林胶囊： (1)输入编码‘10010502’；"
                          "(2)确定阿莫西林胶囊的编码前两位为10，键入10后回车，再在备选药品中选中；(3)输入名称的关键字‘西林’后回车；"
                          "(4)输入‘阿莫+’后回车，再在备选药品中选中,后面‘+’号表示找出首字包含‘阿莫’字的所有药品；(5)输入拼音码‘amxljn’回车检索。");
}

} // namespace

fAddToGrd* fAddToGrd::instance(bool create)
{
    if (!Loaded() && create)
        Loaded() = new fAddToGrd(data::fMain());
    return Loaded();
}

fAddToGrd* fAddToGrd::Open(bool modal)
{
    QPointer<fAddToGrd> picker = instance();
    showPicker(picker, shell::ActiveDocumentForm().window(), modal);
    return picker;
}

void fAddToGrd::HideIfLoaded()
{
    if (fAddToGrd* picker = instance(false))
        picker->hide();
}

void OpenSharedPickerForLineCheck()
{
    fAddToGrd::Open(false);
}

fAddToGrd::fAddToGrd(QWidget* owner)
    : ItemPicker(owner)
{
    setObjectName(QStringLiteral("fAddToGrd"));
    cek = new QCheckBox(QStringLiteral("药品列表不显示库存为零药品："), this);
    cek->setObjectName(QStringLiteral("cek"));
    cek->setLayoutDirection(Qt::RightToLeft);
    cek->setToolTip(QStringLiteral("选中将在药品列表不显示库存为零的药品"));
    // As tall as its text: the list below starts at 345.
    place(cek, 45, 60, 3015, 270);
    place(lstBeiXuan, 45, 345, 3135, 2730);
    place(Frame1, 3165, 210, 2670, 2880);
    place(lblTip, 3315, 315, 2385, 2745);
    lblTip->setText(SharedHelpText());

    buildDrugPanel({{&lblBianMa, "lblBianMa", "编号:", 750, 240, 1815, 255, 120},
                    {&lblMingCheng, "lblMingCheng", "名称:", 750, 562, 1815, 375, 120},
                    {&lblChanDi, "lblChanDi", "厂商:", 750, 1004, 1815, 375, 120},
                    {&lblPingYin, "lblPingYin", "批文:", 750, 1446, 1815, 375, 120},
                    {&lblGuiGe, "lblGuiGe", "规格:", 750, 1888, 1815, 255, 120},
                    {&lblZhenSanBi, "lblZhenSanBi", "整散比:", 750, 2205, 585, 255, 120},
                    {&lblBaoZhang, "lblBaoZhang", "中包装:", 1980, 2220, 585, 255, 1350},
                    {&lblKc, "lblKc", "现库存:", 750, 2535, 1815, 255, 120}},
                   630);

    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    place(frame, 180, 3165, 5400, 990);
    auto* rule = new QFrame(this);
    rule->setFrameStyle(QFrame::HLine | QFrame::Plain);
    place(rule, 180, 3630, 5370, 15);

    place(lblEnter, 300, 3300, 450, 240); // up to the search box
    lblEnter->setText(QStringLiteral("输入:"));
    place(txtEnter, 750, 3255, 1350, 276);
    caption(this, QStringLiteral("单位:"), 2160, 3300, 435, 240);
    place(cboDanWei, 2595, 3255, 975, 300);
    caption(this, QStringLiteral("数量:"), 3690, 3300, 480, 240);
    txtValue = box("txtValue", 4170, 3255, 975, 315, true);
    lblRuKuJia = caption(this, QStringLiteral("预设进价:"), 330, 3780, 900, 240);
    lblRuKuJia->setObjectName(QStringLiteral("lblRuKuJia"));
    txtRuKuJia = box("txtRuKuJia", 1230, 3735, 1320, 280, true);
    lblChuKuJia = caption(this, QStringLiteral("预设售价:"), 2940, 3780, 900, 240);
    lblChuKuJia->setObjectName(QStringLiteral("lblChuKuJia"));
    txtChuKuJia = box("txtChuKuJia", 3840, 3735, 1290, 280, true);
    txtEnter->setFont(BoxFont(10.5));
    txtValue->setFont(BoxFont(10.5));
    txtRuKuJia->setFont(BoxFont(9));
    txtChuKuJia->setFont(BoxFont(9));

    connect(cboDanWei, &QComboBox::activated, this, [this] { unitChanged(); });

    // Load.
    bChoosingBatch = false;
    try {
        cek->setChecked(BoxValue(settings::GetSetting(data::session().SettingsAppName, QStringLiteral("System"),
                                                      QStringLiteral("CekNoSplash0"), QStringLiteral("0")))
                        != 0);
    } catch (...) {
        // The box starts unticked when the setting cannot be read.
    }
    showPanel(false);
    finishSetup(6000, 4575);
}

shell::DocumentWindow* fAddToGrd::document() const
{
    const shell::ActiveDocumentRef& active = shell::ActiveDocumentForm();
    return active.window() == this ? nullptr : active.document();
}

PickerMode fAddToGrd::mode() const
{
    const shell::ActiveDocumentRef& active = shell::ActiveDocumentForm();
    // With no document window to write into, the picker can only show.
    return ModeOfCaption(active.Caption(), windowTitle(), active.window() == this || !active.document());
}

std::optional<QString> fAddToGrd::zeroStockRoom()
{
    if (cek->isChecked() && shell::ActiveDocumentForm().Caption() != QStringLiteral("采购计划"))
        return sKF;
    return std::nullopt;
}

bool fAddToGrd::FindYp(const QString& sField, const QString& sFind)
{
    std::optional<CatalogDrug> drug = FindDrugBy(data::SharedDatabase(), sField, sFind);
    if (!drug) {
        showPanel(false);
        bFound = false;
        return false;
    }
    m_drug = drug;
    showPanel(true);
    lblBianMa->setText(drug->code);
    lblMingCheng->setText(drug->name);
    lblGuiGe->setText(drug->guiGe);
    lblChanDi->setText(drug->maker);
    lblZhenSanBi->setText(rt::NumberText(drug->ratio));
    lblBaoZhang->setText(rt::NumberText(drug->midPack));
    lblPingYin->setText(drug->approval);
    cboDanWei->clear();
    cboDanWei->addItems({drug->wholeUnit, drug->looseUnit});
    cboDanWei->setCurrentIndex(0);
    cboDanWei->setEditText(drug->wholeUnit);
    txtRuKuJia->setText(rt::Format(drug->cost * drug->ratio, rt::PricePattern(3)));
    txtChuKuJia->setText(rt::Format(drug->sale * drug->ratio, rt::PricePattern(3)));
    formStock();
    lblKc->setStyleSheet(BoxValue(lblKc->text()) > 0 ? QStringLiteral("color: black;") : QStringLiteral("color: red;"));
    bFound = true;
    ClearTag();
    return true;
}

void fAddToGrd::ClearTag()
{
    SetControlTag(txtEnter, QString());
    SetControlTag(txtRuKuJia, QString());
    SetControlTag(txtChuKuJia, QString());
    lblRuKuJia->setText(QStringLiteral("预设进价"));
    lblChuKuJia->setText(QStringLiteral("预设售价"));
}

void fAddToGrd::formStock()
{
    try {
        const QString unit = cboDanWei->currentText();
        lblKc->setText(StockText(data::GetStockQty(sKF, lblBianMa->text(), unit), unit, sKF));
    } catch (...) {
        // No stock text is formed when the room or the drug cannot be read.
        lblKc->clear();
    }
}

void fAddToGrd::unitChanged()
{
    if (m_drug) {
        const bool whole = cboDanWei->currentText() == m_drug->wholeUnit;
        const double ratio = whole ? m_drug->ratio : 1.0;
        txtRuKuJia->setText(rt::Format(m_drug->cost * ratio, rt::PricePattern(3)));
        txtChuKuJia->setText(rt::Format(m_drug->sale * ratio, rt::PricePattern(3)));
    }
    formStock();
    if (lblKc->text().isEmpty())
        lblKc->setText(QStringLiteral("未指定库房"));
    ClearTag();
}

void fAddToGrd::typingMissed()
{
    txtRuKuJia->clear();
    txtChuKuJia->clear();
    m_drug.reset();
}

void fAddToGrd::typingDone()
{
    bChoosingBatch = false;
}

void fAddToGrd::activated()
{
    shell::DocumentWindow* w = document();
    if (w && w->cboKF())
        sKF = w->cboKF()->currentText();
    if (w)
        w->CltVisible(false);
    Frame1->setTitle(QStringLiteral("库房") + sKF + QStringLiteral("药品详细资料"));
    if (bFound) {
        // A changed store room shows at once; the colour stays as it was.
        formStock();
    }
    if (!bChoosingBatch) {
        if (w)
            w->bEdit() = false;
        txtEnter->setFocus();
    }
    if (shell::ActiveDocumentForm().Caption() == QStringLiteral("采购计划"))
        cek->setEnabled(false);
}

void fAddToGrd::deactivated()
{
    if (bChoosingBatch)
        return;
    if (shell::DocumentWindow* w = document())
        w->bEdit() = true;
}

void fAddToGrd::unloading()
{
    bChoosingBatch = false;
    deactivated();
    settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("System"), QStringLiteral("CekNoSplash0"),
                          cek->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

bool fAddToGrd::boxKey(QWidget* w, QKeyEvent* e)
{
    const int key = e->key();
    const bool numberBox = w == txtRuKuJia || w == txtChuKuJia || w == txtValue;
    if (numberBox && key == Qt::Key_Space) {
        focusSearch(false);
        return true;
    }
    if ((numberBox || w == txtEnter) && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        if (lstBeiXuan->count() > 0)
            lstBeiXuan->setFocus();
        return true;
    }
    return ItemPicker::boxKey(w, e);
}

bool fAddToGrd::windowKey(QWidget* focus, QKeyEvent* e)
{
    if (e->key() == Qt::Key_Space) {
        if (bSpaceBack)
            focusSearch(true);
        bUnitChecked = false;
        return true;
    }
    if (ItemPicker::windowKey(focus, e))
        return true;
    // Typing anywhere once a line is written or the search box was left goes to the search.
    const QString typed = e->text();
    if (bSpaceBack && focus != txtEnter && !typed.isEmpty() && typed.at(0).isPrint()) {
        txtEnter->setFocus();
        QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text());
        QCoreApplication::sendEvent(txtEnter, &copy);
        return true;
    }
    return false;
}

void fAddToGrd::focusChanged(QWidget* w, bool gained)
{
    if (w == txtEnter || w == txtChuKuJia)
        bSpaceBack = !gained;
    else if ((w == txtRuKuJia || w == txtValue) && gained)
        bSpaceBack = false;
}

void fAddToGrd::enterWalk()
{
    if (SearchOnFirstEnter() || !bFound)
        return;
    try {
        SharedWalk walk;
        walk.mode = mode();
        walk.unitsEqual = UnitsEqual();
        walk.unitText = cboDanWei->currentText();
        walk.unitChecked = bUnitChecked;
        walk.stock = BoxValue(lblKc->text());
        walk.batchDone = !ControlTag(txtEnter).isEmpty();
        auto readBoxes = [&] {
            walk.quantity = BoxValue(txtValue->text());
            walk.visitedCost = !ControlTag(txtRuKuJia).isEmpty();
            walk.visitedSale = !ControlTag(txtChuKuJia).isEmpty();
            walk.cost = BoxValue(txtRuKuJia->text());
            walk.sale = BoxValue(txtChuKuJia->text());
        };
        readBoxes();
        auto visit = [](QWidget* w) {
            attend(w);
            SetControlTag(w, T);
        };
        for (;;) {
            const SharedStop stop = NextSharedStop(walk);
            bUnitChecked = walk.unitChecked;
            switch (stop) {
            case SharedStop::ShowOnly: return;
            case SharedStop::NoStock:
                alerts::DisplayAlert(this, QStringLiteral("没有库存,不能继续！"), 3000, alerts::AlertSoundStop);
                focusSearch(true);
                return;
            case SharedStop::Unit: attend(cboDanWei); return;
            case SharedStop::TooMuch:
                alerts::DisplayAlert(this, QStringLiteral("库存数小于您输入的数量,不能继续！"), 3000, alerts::AlertSoundStop);
                attend(txtValue);
                return;
            case SharedStop::BatchStep:
                if (!batchStep())
                    return;
                // The same Enter goes on at the stops, past the stock checks.
                readBoxes();
                walk.batchDone = true;
                walk.mode = PickerMode::Plan;
                continue;
            case SharedStop::Quantity:
                txtValue->setText(QStringLiteral("1"));
                attend(txtValue);
                return;
            case SharedStop::CostVisit: visit(txtRuKuJia); return;
            case SharedStop::CostZero: attend(txtRuKuJia); return;
            case SharedStop::SaleVisit: visit(txtChuKuJia); return;
            case SharedStop::SaleZero: attend(txtChuKuJia); return;
            case SharedStop::WriteLine: writeLine(); return;
            }
        }
    } catch (...) {
        data::ShowError(0);
    }
}

bool fAddToGrd::batchStep()
{
    const PickerMode m = mode();
    const BoundQuery query = BatchQuery(lblBianMa->text(), sKF, m == PickerMode::StockOut);
    std::unique_ptr<dao::Recordset> rs =
        data::SharedDatabase().openRecordset(query.sql, dao::RecordsetType::Snapshot, query.values);
    bChoosingBatch = true;
    if (rs->eof()) {
        ClearTag();
        return false;
    }
    shell::DocumentWindow* w = document();
    runBatchChooser(*rs, rs->fieldCount(), [&](fAddToGrdSel& chooser) {
        chooser.txtCtl = txtValue;
        chooser.mfG = w ? w->mfG() : nullptr;
        chooser.txtJingJia = txtRuKuJia;
        chooser.txtShuJia = txtChuKuJia;
        chooser.iPiHaoIndex = 11;
        chooser.iValueIndex = 5;
        chooser.iOpration = m == PickerMode::Return ? 8 : 0;
        chooser.lblDanWei->setText(cboDanWei->currentText());
    });
    lblRuKuJia->setText(QStringLiteral("实际进价"));
    lblChuKuJia->setText(QStringLiteral("实际售价"));
    if (BoxValue(txtValue->text()) == 0) {
        focusSearch(true);
        return false;
    }
    SetControlTag(txtEnter, T);
    return true;
}

void fAddToGrd::writeLine()
{
    shell::DocumentWindow* w = document();
    ui::FlexGrid* g = w ? w->mfG() : nullptr;
    if (!g)
        return;
    const int n = g->rows();
    int target = -1;
    for (int i = 1; i < n; ++i) {
        g->setRow(i);
        g->setTextMatrix(i, 0, QString::number(i));
        if (g->textMatrix(i, 1).isEmpty()) {
            target = i;
            break;
        }
    }
    if (target < 0) {
        g->addRow();
        target = g->rows() - 1;
        g->setTextMatrix(target, 0, QString::number(target));
        g->setRow(target);
    }
    g->setTextMatrix(target, 4, cboDanWei->currentText());
    g->setTextMatrix(target, 5, rt::NumberText(BoxValue(txtValue->text())));
    g->setTextMatrix(target, 6, rt::Format(BoxValue(txtRuKuJia->text()), rt::PricePattern(3)));
    g->setTextMatrix(target, 7, rt::Format(BoxValue(txtChuKuJia->text()), rt::PricePattern(3)));
    if (g->cols() > 11) {
        g->setTextMatrix(target, 11, txtValue->toolTip());
        // The line posts to the very row chosen, not to one its price happens to key.
        data::SetLineBatchKey(*g, target, 11, fAddToGrdSel::BatchKeyOf(txtValue), lblBianMa->text());
    }
    w->FindYaoPingZiLiao(QStringLiteral("编号"), lblBianMa->text());

    bUnitChecked = false;
    w->CeckMoney();
    if (QTableWidget* view = g->view(); view && target - 1 < view->rowCount())
        view->scrollTo(view->model()->index(target - 1, 0), QAbstractItemView::PositionAtTop);
    txtValue->clear();
    focusSearch(true);
    if (g->row() == g->rows() - 1) {
        // The grid keeps a free row at its end.
        g->addRow();
        g->setTextMatrix(g->rows() - 1, 0, QString::number(g->rows() - 1));
    }
    ClearTag();
    bChoosingBatch = false;
    bSpaceBack = true;
}

} // namespace qz::documents

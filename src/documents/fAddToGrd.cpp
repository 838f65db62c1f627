#include "documents/fAddToGrd.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/shareddata.h"
#include "data/stockqty.h"
#include "widgets/gridhelpers.h"
#include "widgets/listfill.h"
#include "documents/fAddToGrdSel.h"
#include "documents/fCHcgjh.h"
#include "documents/stockoutkinds.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "shell/core/activedocument.h"

#include <QCheckBox>
#include <QComboBox>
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
        .objectName = "fAddToGrd", .searchWords = "药品名称、或厂家",
        // as tall as its text: the list below starts at 345
        .zeroStockAt = {45, 60, 3015, 270}, .list = {45, 345, 3135, 2730},
        .panel = {3165, 210, 2670, 2880}, .tip = {3315, 315, 2385, 2745},
        .details = {"编号:|名称:|厂商:|批文:|规格:|整散比:|中包装:|现库存:",
                    {750, 750, 750, 750, 750, 750, 1980, 750},
                    {240, 562, 1004, 1446, 1888, 2205, 2220, 2535},
                    {1815, 1815, 1815, 1815, 1815, 585, 585, 1815},
                    120, 1350, 630},
        .inputFrame = {180, 3165, 5400, 990}, .rules = {{180, 3630, 5370, 15}},
        // up to the search box
        .enterCaption = "输入:", .enterLabel = {300, 3300, 450, 240}, .enter = {750, 3255, 1350, 276}, .enterPoints = 10.5,
        .unitCaption = "单位:", .unitCaptionAt = {2160, 3300, 435, 240}, .unit = {2595, 3255, 975, 300},
        .boxes = {{"txtValue", PickerBox::Number, "数量:", {3690, 3300, 480, 240}, {4170, 3255, 975, 315}, nullptr, 10.5},
                  {"txtRuKuJia", PickerBox::Number, "预设进价:", {330, 3780, 900, 240}, {1230, 3735, 1320, 280}, "lblRuKuJia", 9},
                  {"txtChuKuJia", PickerBox::Number, "预设售价:", {2940, 3780, 900, 240}, {3840, 3735, 1290, 280}, "lblChuKuJia", 9}},
        .width = 6000, .height = 4575,
    };
    return d;
}

// Where the columns the picker writes stand in the grid of the kind it serves: the plan's, or the
// stock-out family's (requisition, loss, transfer, return), as their windows declare them.
const data::LineColumns& ServedColumns(PickerMode mode)
{
    static const data::LineColumns plan = ColumnsOf(fCHcgjh::Fields().lines);
    static const data::LineColumns stockOut = ColumnsOf(StockOutLineFields(QStringLiteral("数量"), QString(), {}, {}, {}));
    return mode == PickerMode::Plan ? plan : stockOut;
}

} // namespace

fAddToGrd* fAddToGrd::instance(bool create)
{
    return loaded<fAddToGrd>(create);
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
    build(Design());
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
    finishSetup(Design().width, Design().height);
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
    showDrug(*drug);
    offerUnits(*drug, false);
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
    const bool numberBox = w == txtRuKuJia || w == txtChuKuJia || w == txtValue;
    if ((numberBox || (w == txtEnter && e->key() != Qt::Key_Space)) && walkBoxKey(e))
        return true;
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
    return bSpaceBack && focus != txtEnter && typeIntoSearch(e);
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
        const data::LineColumns& c = ServedColumns(m);
        chooser.iPiHaoIndex = qint16(c[LineRole::Batch]);
        chooser.iValueIndex = qint16(c[LineRole::Quantity]);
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
    using R = LineRole;
    const data::LineColumns& c = ServedColumns(mode());
    const int n = g->rows();
    int target = -1;
    for (int i = 1; i < n; ++i) {
        g->setRow(i);
        g->setTextMatrix(i, 0, QString::number(i));
        if (g->textMatrix(i, c[R::Code]).isEmpty()) {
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
    g->setTextMatrix(target, c[R::Unit], cboDanWei->currentText());
    g->setTextMatrix(target, c[R::Quantity], rt::NumberText(BoxValue(txtValue->text())));
    g->setTextMatrix(target, c[R::Cost], rt::Format(BoxValue(txtRuKuJia->text()), rt::PricePattern(3)));
    g->setTextMatrix(target, c[R::Sale], rt::Format(BoxValue(txtChuKuJia->text()), rt::PricePattern(3)));
    if (c.has(R::Batch) && g->cols() > c[R::Batch]) {
        g->setTextMatrix(target, c[R::Batch], txtValue->toolTip());
        // The line posts to the very row chosen, not to one its price happens to key.
        widgets::SetLineBatchKey(*g, target, c[R::Batch], fAddToGrdSel::BatchKeyOf(txtValue), lblBianMa->text());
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

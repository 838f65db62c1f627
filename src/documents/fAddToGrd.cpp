#include "documents/fAddToGrd.h"

#include "alerts/cMsg.h"
#include "data/errorreport.h"
#include "data/shareddata.h"
#include "widgets/gridhelpers.h"
#include "documents/fAddToGrdSel.h"
#include "documents/fCHcgjh.h"
#include "documents/stockoutkinds.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/shownprice.h"
#include "shell/core/activedocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace qz::documents {

namespace {

const PickerDesign& Design()
{
    static const PickerDesign d{
        .objectName = "fAddToGrd", .searchWords = "药品名称、或厂家",
        // as tall as its text: the list below starts at 345
        .zeroStockAt = {45, 60, 3015, 270}, .list = {45, 345, 3135, 2730},
        // The panel and the window 300 twips wider than the first design, its boxes 345: the
        // stock's figure and its unit stand whole on the first line of their box
        // ("130.285714285714盒").
        .panel = {3165, 210, 2970, 2880}, .tip = {3315, 315, 2685, 2745},
        .details = {"编号:|名称:|厂商:|批文:|规格:|整散比:|中包装:|现库存:", 750, 2325,
                    {240, 562, 1004, 1446, 1888, 2205, 2220, 2535},
                    2160, 2160, 585, 120, 1695, 630},
        .inputFrame = {180, 3165, 5400, 990}, .rules = {{180, 3630, 5370, 15}},
        // up to the search box
        .enterCaption = "输入:", .enterLabel = {300, 3300, 450, 240}, .enter = {750, 3255, 1350, 276}, .enterPoints = 10.5,
        .unitCaption = "单位:", .unitCaptionAt = {2160, 3300, 435, 240}, .unit = {2595, 3255, 975, 300},
        .boxes = {{"txtValue", PickerBox::Number, PickerBox::KeepsSpaceBack, "数量:", {3690, 3300, 480, 240},
                   {4170, 3255, 975, 315}, nullptr, 10.5},
                  // each price box holds a loose unit's price at eight decimals ("14.28571429")
                  {"txtRuKuJia", PickerBox::Price, PickerBox::KeepsSpaceBack, "预设进价:", {330, 3780, 900, 240},
                   {1230, 3735, 1440, 280}, "lblRuKuJia", 9},
                  {"txtChuKuJia", PickerBox::Price, PickerBox::SetsSpaceBack, "预设售价:", {2760, 3780, 900, 240},
                   {3660, 3735, 1440, 280}, "lblChuKuJia", 9}},
        .width = 6300, .height = 4575,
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
    hideLoaded<fAddToGrd>();
}

void OpenSharedPickerForLineCheck()
{
    fAddToGrd::Open(false);
}

fAddToGrd::fAddToGrd(QWidget* owner)
    : ItemPicker(owner)
{
    build(Design());
    holdWhileChoosing(bChoosingBatch);
    showPanel(false);
    finishSetup(Design().width, Design().height);
}

shell::DocumentWindow* fAddToGrd::servedDocument() const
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
    if (shell::ActiveDocumentForm().Caption() == QStringLiteral("采购计划"))
        return std::nullopt;
    return ItemPicker::zeroStockRoom();
}


bool fAddToGrd::FindYp(const QString& sField, const QString& sFind)
{
    std::optional<CatalogDrug> drug = FindDrugBy(database(), sField, sFind);
    if (!drug) {
        showPanel(false);
        bFound = false;
        return false;
    }
    showDrug(*drug);
    offerUnits(*drug, false);
    ui::ShowPrice(txtRuKuJia, OfferedPriceText(*drug, drug->cost, drug->wholeUnit), 3);
    ui::ShowPrice(txtChuKuJia, OfferedPriceText(*drug, drug->sale, drug->wholeUnit), 3);
    formStock();
    colourStock(BoxValue(lblKc->text()));
    bFound = true;
    ClearTag();
    return true;
}

void fAddToGrd::ClearTag()
{
    clearVisits({txtEnter, txtRuKuJia, txtChuKuJia});
    lblRuKuJia->setText(QStringLiteral("预设进价"));
    lblChuKuJia->setText(QStringLiteral("预设售价"));
}

void fAddToGrd::formStock()
{
    // No stock text is formed when the room or the drug cannot be read.
    if (!showStock(lblBianMa->text()))
        lblKc->clear();
}

void fAddToGrd::unitChanged()
{
    if (m_drug) {
        const QString unit = cboDanWei->currentText();
        ui::ShowPrice(txtRuKuJia, OfferedPriceText(*m_drug, m_drug->cost, unit), 3);
        ui::ShowPrice(txtChuKuJia, OfferedPriceText(*m_drug, m_drug->sale, unit), 3);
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

void fAddToGrd::activated()
{
    shell::DocumentWindow* w = servedDocument();
    if (w && w->cboKF())
        sKF = w->cboKF()->currentText();
    ItemPicker::activated();
    if (shell::ActiveDocumentForm().Caption() == QStringLiteral("采购计划"))
        cek->setEnabled(false);
}

bool fAddToGrd::boxKey(QWidget* w, QKeyEvent* e)
{
    if (w == txtEnter && e->key() != Qt::Key_Space && walkBoxKey(e))
        return true;
    return ItemPicker::boxKey(w, e);
}

bool fAddToGrd::windowKey(QWidget* focus, QKeyEvent* e)
{
    if (ItemPicker::windowKey(focus, e))
        return true;
    // Typing anywhere once a line is written or the search box was left goes to the search.
    return bSpaceBack && focus != txtEnter && typeIntoSearch(e);
}

void fAddToGrd::enterWalk()
{
    if (SearchOnFirstEnter() || !bFound)
        return;
    try {
        SharedWalk walk;
        walk.mode = mode();
        // The drug search writes no line, so whatever its unit box holds is left alone.
        if (walk.mode != PickerMode::ShowOnly && !takeTypedUnit())
            return;
        readUnit(walk);
        walk.stock = BoxValue(lblKc->text());
        walk.batchDone = visited(txtEnter);
        auto readBoxes = [&] {
            walk.quantity = BoxValue(txtValue->text());
            walk.visitedCost = visited(txtRuKuJia);
            walk.visitedSale = visited(txtChuKuJia);
            walk.cost = BoxValue(ui::PriceTextOf(txtRuKuJia));
            walk.sale = BoxValue(ui::PriceTextOf(txtChuKuJia));
        };
        readBoxes();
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
            case SharedStop::CostVisit:
            case SharedStop::CostZero:
            case SharedStop::SaleVisit:
            case SharedStop::SaleZero: atPriceBox(stop); return;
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
    std::unique_ptr<dao::Recordset> rs = openBatches(m == PickerMode::StockOut);
    bChoosingBatch = true;
    if (rs->eof()) {
        ClearTag();
        return false;
    }
    const data::LineColumns& c = ServedColumns(m);
    runBatchChooser(*rs, rs->fieldCount(),
                    {c[LineRole::Batch], c[LineRole::Quantity], m == PickerMode::Return ? 8 : 0, c[LineRole::Unit],
                     c[LineRole::Cost]});
    lblRuKuJia->setText(QStringLiteral("实际进价"));
    lblChuKuJia->setText(QStringLiteral("实际售价"));
    if (BoxValue(txtValue->text()) == 0) {
        focusSearch(true);
        return false;
    }
    markVisited(txtEnter);
    return true;
}

void fAddToGrd::writeLine()
{
    shell::DocumentWindow* w = servedDocument();
    ui::FlexGrid* g = w ? w->mfG() : nullptr;
    if (!g)
        return;
    using R = LineRole;
    const data::LineColumns& c = ServedColumns(mode());
    const int target = freeLine(*g, c[R::Code], false);
    g->setTextMatrix(target, c[R::Unit], cboDanWei->currentText());
    g->setTextMatrix(target, c[R::Quantity], rt::NumberText(BoxValue(txtValue->text())));
    // The chosen row's prices with every digit they keep (the batch chooser writes them so): a
    // transfer's target row takes its 售价 from the line.
    g->setTextMatrix(target, c[R::Cost], rt::FullPriceText(BoxValue(ui::PriceTextOf(txtRuKuJia)), 3));
    g->setTextMatrix(target, c[R::Sale], rt::FullPriceText(BoxValue(ui::PriceTextOf(txtChuKuJia)), 3));
    if (c.has(R::Batch) && g->cols() > c[R::Batch]) {
        g->setTextMatrix(target, c[R::Batch], txtValue->toolTip());
        // The line posts to the very row chosen, not to one its price happens to key.
        widgets::SetLineBatchKey(*g, target, c[R::Batch], fAddToGrdSel::BatchKeyOf(txtValue), lblBianMa->text());
    }
    lineWritten(*w, *g, target, txtValue);
    if (g->row() == g->rows() - 1) {
        // The grid keeps a free row at its end.
        g->addRow();
        g->setTextMatrix(g->rows() - 1, 0, QString::number(g->rows() - 1));
    }
}

} // namespace qz::documents

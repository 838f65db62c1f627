#include "documents/fAddToGrdpd.h"

#include "alerts/cMsg.h"
#include "data/batchprice.h"
#include "data/druglookup.h"

#include "data/errorreport.h"
#include "data/shareddata.h"
#include "widgets/gridhelpers.h"
#include "documents/fAddToGrdSel.h"
#include "documents/fCHkcpd.h"
#include "documents/pickermenu.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/shownprice.h"
#include "shell/core/activedocument.h"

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
        .objectName = "fAddToGrdpd", .searchWords = "药品名称",
        .listCaption = "备选药品:", .listCaptionAt = {165, 45, 1200, 210}, .list = {120, 255, 3075, 2730},
        // The panel and the window 300 twips wider than the first design, its boxes 345: the
        // stock's figure and its unit stand whole on the first line of their box
        // ("130.285714285714盒").
        .panel = {3180, 165, 2970, 2850}, .tip = {3240, 210, 2850, 2775},
        .details = {"编号:|名称:|厂商:|批文:|规格:|整散比:|中包装:|现库存:", 735, 2310,
                    {300, 600, 1020, 1440, 1860, 2160, 2160, 2460},
                    2160, 2160, 585, 120, 1695, 615},
        .inputFrame = {75, 3105, 5730, 930}, .rules = {{60, 3525, 5700, 15}},
        .enterCaption = "输入:", .enterLabel = {165, 3195, 585, 240}, .enter = {750, 3150, 1305, 270},
        .unitCaption = "单位:", .unitCaptionAt = {2145, 3195, 450, 240}, .unit = {2595, 3165, 975, 300},
        // The price captions are two lines high: they change to the batch's after a count and
        // must stay whole.
        .boxes = {{"txtNum1", PickerBox::Number, PickerBox::SetsSpaceBack, "盘点前:", {3630, 3210, 750, 240},
                   {4380, 3165, 1200, 270}, nullptr, 9},
                  // The count box gives the two prices the room to hold a loose unit's price at eight
                  // decimals ("14.28571429").
                  {"txtValue", PickerBox::Number, PickerBox::SetsSpaceBack, "盘点后:", {105, 3660, 720, 240},
                   {825, 3615, 900, 270}, nullptr, 9},
                  {"txtRuKuJia", PickerBox::Price, PickerBox::ClearsSpaceBack, "预设进价:", {1785, 3555, 465, 465},
                   {2250, 3615, 1440, 270}, "lblRuKuJia", 9, nullptr, true},
                  {"txtChuKuJia", PickerBox::Price, PickerBox::KeepsSpaceBack, "预设售价:", {3735, 3555, 465, 465},
                   {4200, 3615, 1440, 270}, "lblChuKuJia", 9, nullptr, true}},
        .width = 6300, .height = 4500,
    };
    return d;
}

} // namespace

StockTakingStop NextStockTakingStop(StockTakingWalk& w)
{
    if (UnitStops(w.unitsEqual, w.unitText, w.unitChecked))
        return StockTakingStop::Unit;
    if (!w.batchDone)
        return StockTakingStop::Batch;
    if (!w.visitedBefore)
        return StockTakingStop::BeforeCount;
    if (!w.visitedCount)
        return StockTakingStop::Count;
    if (w.cost == 0)
        return StockTakingStop::CostZero;
    if (w.sale == 0)
        return StockTakingStop::SaleZero;
    return StockTakingStop::WriteLine;
}

// --- loading and showing -------------------------------------------------------------------

fAddToGrdpd* fAddToGrdpd::instance(bool create)
{
    return loaded<fAddToGrdpd>(create);
}

fAddToGrdpd* fAddToGrdpd::ShowFor(fCHkcpd& window, bool modal)
{
    fAddToGrdpd* picker = instance();
    picker->setStockTaking(&window);
    QPointer<fAddToGrdpd> guard(picker);
    showPicker(picker, &window, modal);
    return guard;
}

void fAddToGrdpd::HideIfLoaded()
{
    hideLoaded<fAddToGrdpd>();
}

fAddToGrdpd::fAddToGrdpd(QWidget* owner)
    : ItemPicker(owner)
{
    build(Design());
    txtNum1 = edit("txtNum1");
    holdWhileChoosing(bChooserOpen);

    showPanel(false);
    bChooserOpen = false;
    finishSetup(Design().width, Design().height);
    shrinkToFit(lblRuKuJia);
    shrinkToFit(lblChuKuJia);
}

fAddToGrdpd::~fAddToGrdpd()
{
    // A picker torn down with its owner still gives the window its editing back.
    if (fCHkcpd* w = stockTaking())
        w->bEdit() = true;
}

// --- the shown drug ------------------------------------------------------------------------

bool fAddToGrdpd::FindYp(const QString& sField, const QString& sFind)
{
    std::optional<CatalogDrug> drug;
    try {
        drug = FindDrugBy(database(), sField, sFind);
    } catch (...) {
        // A failing look-up shows no drug, as a miss does; typing on tries again.
    }
    if (!drug) {
        showPanel(false);
        bFound = false;
        return false;
    }
    m_batch.clear();
    m_batchKey.clear();
    m_batchCost = 0;
    showDrug(*drug);
    // Catalogue prices are per loose unit, the unit the entry starts in.
    ui::ShowPrice(txtRuKuJia, rt::FullPriceText(drug->cost, 3), 3);
    ui::ShowPrice(txtChuKuJia, rt::FullPriceText(drug->sale, 3), 3);
    offerUnits(*drug, true);
    bFound = true;
    // No batch is chosen yet, so nothing is proposed as the before-count: the drug's total
    // would stand for one batch.
    txtNum1->clear();
    refreshStock(true);
    ClearTag();
    return true;
}

void fAddToGrdpd::ClearTag()
{
    clearVisits({txtChuKuJia, txtRuKuJia, txtEnter, txtNum1, txtValue});
    lblRuKuJia->setText(QStringLiteral("预设进价"));
    lblChuKuJia->setText(QStringLiteral("预设售价"));
}

void fAddToGrdpd::refreshStock(bool colour)
{
    if (!m_drug)
        return;
    if (showStock(m_drug->code) && colour)
        colourStock(BoxValue(lblKc->text()));
}

void fAddToGrdpd::unitChanged()
{
    if (!m_drug)
        return;
    const QString unit = cboDanWei->currentText();
    ui::ShowPrice(txtRuKuJia, OfferedPriceText(*m_drug, m_drug->cost, unit), 3);
    ui::ShowPrice(txtChuKuJia, OfferedPriceText(*m_drug, m_drug->sale, unit), 3);
    // A chosen batch's cost follows the unit it is counted in.
    if (!m_batch.isNull())
        ui::ShowPrice(txtRuKuJia,
                      rt::FullPriceText(data::BatchPriceInUnit(m_batchCost, unit, m_drug->wholeUnit, m_drug->ratio), 3), 3);
    refreshStock(false);
    // The before-count of a chosen batch follows the unit it is counted in.
    proposeBeforeCount();
    ClearTag();
}

bool fAddToGrdpd::unitCountable()
{
    if (!m_drug || !m_drug->ratioMissingFor(cboDanWei->currentText()))
        return true;
    alerts::DisplayAlert(this, data::UnsetRatioText(m_drug->shownName()), 3000, alerts::AlertSoundWarning);
    txtNum1->clear();
    attend(cboDanWei);
    return false;
}

void fAddToGrdpd::proposeBeforeCount()
{
    fCHkcpd* w = stockTaking();
    if (!w || !m_drug || m_batch.isNull() || !unitCountable())
        return;
    try {
        const std::optional<double> qty =
            w->BookQtyOfBatch(m_drug->code, m_batch,
                                     data::BatchPriceInUnit(m_batchCost, cboDanWei->currentText(), m_drug->wholeUnit,
                                                            m_drug->ratio),
                                     cboDanWei->currentText(), m_batchKey);
        txtNum1->setText(rt::NumberText(qty.value_or(0)));
    } catch (...) {
        data::ShowError(0);
    }
}

void fAddToGrdpd::typingMissed()
{
    for (QLineEdit* e : {txtChuKuJia, txtNum1, txtValue})
        e->clear();
    cboDanWei->setEditText(QString());
    m_drug.reset();
    m_batch.clear();
    m_batchKey.clear();
}

// --- activation and keys ------------------------------------------------------------------

void fAddToGrdpd::activated()
{
    try {
        ItemPicker::activated();
    } catch (...) {
        // Activation steps are best effort; the picker stays usable.
    }
    bChooserOpen = false;
}

bool fAddToGrdpd::windowKey(QWidget* focus, QKeyEvent* e)
{
    if (ItemPicker::windowKey(focus, e))
        return true;
    const QString typed = e->text();
    if (typed == QStringLiteral("&") || typed == QStringLiteral("'")) {
        // The character still reaches the box it was typed in.
        lstBeiXuan->setFocus();
        return false;
    }
    // A key typed into the search box or an input is theirs, whatever the flag says (focus moves
    // made while the picker was not the active window do not reach focusChanged).
    if (bSpaceBack && inputOf(focus) == PickerBox::NotInput && typeIntoSearch(e))
        return true;
    return false;
}

// --- the Enter walk ------------------------------------------------------------------------

void fAddToGrdpd::enterWalk()
{
    try {
        SearchOnFirstEnter();
        if (!bFound || !takeTypedUnit() || !unitCountable())
            return;
        for (;;) {
            StockTakingWalk walk;
            readUnit(walk);
            walk.batchDone = visited(txtEnter);
            walk.visitedBefore = visited(txtNum1);
            walk.visitedCount = visited(txtValue);
            walk.cost = BoxValue(ui::PriceTextOf(txtRuKuJia));
            walk.sale = BoxValue(ui::PriceTextOf(txtChuKuJia));
            const StockTakingStop stop = NextStockTakingStop(walk);
            bUnitChecked = walk.unitChecked;
            switch (stop) {
            case StockTakingStop::Unit: attend(cboDanWei); return;
            case StockTakingStop::Batch:
                if (!chooseBatch()) {
                    focusSearch(true);
                    return;
                }
                markVisited(txtEnter);
                continue;
            case StockTakingStop::BeforeCount: visit(txtNum1); return;
            case StockTakingStop::Count: visit(txtValue); return;
            case StockTakingStop::CostZero: attend(txtRuKuJia); return;
            case StockTakingStop::SaleZero: attend(txtChuKuJia); return;
            case StockTakingStop::WriteLine: writeLine(); return;
            }
        }
    } catch (...) {
        data::ShowError(0);
    }
}

bool fAddToGrdpd::chooseBatch()
{
    std::unique_ptr<dao::Recordset> rs = openBatches(false);
    txtValue->clear();
    txtValue->setToolTip(QString());
    if (rs->eof()) {
        // No batch of the drug in the room (or no room): nothing can be counted.
        return false;
    }
    bChooserOpen = true;
    const data::LineColumns& c = columnsOf<fCHkcpd>();
    runBatchChooser(*rs, rs->fieldCount(),
                    {c[LineRole::Batch], c[LineRole::Count], 8, c[LineRole::Unit], c[LineRole::Cost]});
    lblRuKuJia->setText(QStringLiteral("实际进价"));
    lblChuKuJia->setText(QStringLiteral("实际售价"));
    if (BoxValue(txtValue->text()) == 0)
        return false;
    m_batch = txtValue->toolTip();
    m_batchKey = fAddToGrdSel::BatchKeyOf(txtValue);
    // Kept per loose unit, as the batch keeps it, so that it follows a later change of unit.
    const double cost = BoxValue(ui::PriceTextOf(txtRuKuJia));
    m_batchCost = m_drug ? data::LooseBatchPrice(cost, cboDanWei->currentText(), m_drug->wholeUnit, m_drug->ratio) : cost;
    proposeBeforeCount();
    return true;
}

void fAddToGrdpd::writeLine()
{
    fCHkcpd* w = stockTaking();
    ui::FlexGrid* g = w ? w->mfG() : nullptr;
    if (!g)
        return;
    using R = LineRole;
    const data::LineColumns& c = columnsOf<fCHkcpd>();
    const int r = freeLine(*g, c[R::Code], true);
    const double before = BoxValue(txtNum1->text());
    const double count = BoxValue(txtValue->text());
    g->setTextMatrix(r, c[R::Unit], cboDanWei->currentText());
    g->setTextMatrix(r, c[R::BeforeCount], rt::NumberText(before));
    g->setTextMatrix(r, c[R::Count], rt::NumberText(count));
    g->setTextMatrix(r, c[R::CountDifference], rt::NumberText(count - before));
    // The counted row's cost with every digit it keeps.
    g->setTextMatrix(r, c[R::Cost], rt::FullPriceText(BoxValue(ui::PriceTextOf(txtRuKuJia)), 3));
    g->setTextMatrix(r, c[R::Batch], txtValue->toolTip());
    widgets::SetLineBatchKey(*g, r, c[R::Batch], m_batchKey, lblBianMa->text());
    lineWritten(*w, *g, r, nullptr);
}

// --- hooks of the shell ----------------------------------------------------------------------

void RegisterStockTakingPicker()
{
    RegisterItemPickerKind(widgets::GridKindStockTaking, [] {
        // The line check runs in the stock-taking window being confirmed.
        fCHkcpd* w = qobject_cast<fCHkcpd*>(shell::ActiveDocumentForm().window());
        if (!w)
            w = fCHkcpd::instance(false);
        if (w)
            fAddToGrdpd::ShowFor(*w, false);
    });
}

void UnloadStockTakingPicker()
{
    fAddToGrdpd::Unload();
}

} // namespace qz::documents

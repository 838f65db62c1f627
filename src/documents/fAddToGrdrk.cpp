/*
 * Lets the clerk pick a catalogue drug, complete its prices, quantity, batch number and expiry,
 * and write them as one row into the served window's grid. FindYp fills the panel and boxes from
 * the catalogue row, and unitChanged re-prices them for the unit in the combo. On Enter, enterWalk
 * gathers the boxes and their visit marks, asks NextStockInStop where to go, and either moves the
 * focus there or ends in writeLine. The methods share m_drug, which must be set before prices or
 * stock can be shown, and bFound, without which the walk goes no further than the search.
 */
#include "documents/fAddToGrdrk.h"

#include "data/errorreport.h"
#include "data/shareddata.h"
#include "documents/fCHyprk.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/shownprice.h"
#include "shell/core/activedocument.h"
#include "shell/core/optionglobals.h"

#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace qz::documents {

namespace {

const PickerDesign& Design()
{
    // Static, so the constructor's three calls read one and the same design. The box names here
    // are the keys by which the constructor fetches its pointers, so a box has to be renamed in
    // both places.
    static const PickerDesign d{
        .objectName = "fAddToGrdrk", .searchWords = "药品名称或厂家", .spaceOnlyBack = true, .blankBeforeBracket = true,
        .originInPanel = true,
        // 990 twips wider than the 6330 of the first design, for the candidate list and the input
        // rows: each price box holds a loose unit's price at eight decimals ("14.28571429").
        .listCaption = "备选药品:", .listCaptionAt = {120, 0, 1500, 210}, .list = {120, 210, 3930, 2550},
        .panel = {4035, 120, 3030, 2655}, .tip = {4110, 135, 2895, 2625},
        // The panel's boxes 165 twips wider than the first design: the stock's figure and its unit
        // stand whole on the first line of their box ("130.285714285714盒").
        .details = {"编号:|名称|产地:|批文:|规 格|整散比:|中包装:|现库存:", 780, 2325,
                    {240, 525, 930, 1335, 1740, 2025, 2025, 2310},
                    2160, 2160, 615, 90, 1605, 690},
        .inputFrame = {120, 2850, 6960, 1905}, .rules = {{120, 3285, 6960, 15}, {120, 3705, 6960, 15}, {120, 4230, 6960, 15}},
        // up to the search box and the price row
        .enterCaption = "输入", .enterLabel = {195, 3000, 450, 375}, .enter = {645, 2955, 1485, 276},
        .unitCaption = "单位", .unitCaptionAt = {2400, 2985, 500, 270}, .unit = {2940, 2940, 1095, 300},
        .boxes = {{"txtRuKuJia", PickerBox::Price, PickerBox::ClearsSpaceBack, "进价:", {4140, 2985, 480, 270},
                   {4620, 2970, 1440, 270}, nullptr, 9},
                  {"txtChuKuJia", PickerBox::Price, PickerBox::KeepsSpaceBack, "预设售价:", {150, 3390, 810, 270},
                   {960, 3375, 1440, 270}, nullptr, 9, "此售价为预设售价"},
                  {"txtChuKuJia2", PickerBox::Price, PickerBox::SetsSpaceBack, "预设售价2:", {2430, 3420, 900, 270},
                   {3330, 3405, 1440, 270}, nullptr, 9, "此售价为预设售价2"},
                  {"txtLingShu", PickerBox::Price, PickerBox::SetsSpaceBack, "预设零价:", {4800, 3375, 810, 270},
                   {5610, 3360, 1440, 270}, nullptr, 9, "此售价为预设售价3"},
                  {"txtNum", PickerBox::Number, PickerBox::SetsSpaceBack, "数量", {195, 3900, 450, 270}, {645, 3885, 1200, 270},
                   nullptr, 9},
                  {"txtPiHao", PickerBox::Text, PickerBox::SetsSpaceBack, "批号", {1905, 3915, 420, 270}, {2325, 3900, 1335, 270},
                   nullptr, 9, "填入入库药品批号，如果是中药，可填入六位数日期"},
                  {"dtpXiaoQi", PickerBox::Date, PickerBox::NotInput, "有效期限:", {3780, 3885, 840, 270}, {4620, 3855, 1335, 300}},
                  {"txtBaoZhang", PickerBox::Text, PickerBox::NotInput, "包装:", {195, 4380, 450, 270}, {645, 4365, 1200, 270},
                   nullptr, 9},
                  {"txtJiXing", PickerBox::Text, PickerBox::NotInput, "剂型:", {1860, 4395, 465, 270}, {2325, 4380, 1335, 270}},
                  {"lblQiYe", PickerBox::Label, PickerBox::NotInput, "厂商:", {3840, 4395, 540, 270}, {4380, 4380, 2640, 270}}},
        .width = 7320, .height = 5235,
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
    // A modal picker can be deleted while showPicker is still running. The guard then turns null,
    // and the caller gets null instead of a dangling pointer.
    QPointer<fAddToGrdrk> guard(picker);
    showPicker(picker, window.window(), modal);
    return guard;
}

fAddToGrdrk::fAddToGrdrk(QWidget* owner)
    : ItemPicker(owner)
{
    // The boxes exist only after build, so it has to come before the look-ups by name below.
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
    // dateChanged is emitted for setDate as well as for the clerk's input. m_placingExpiry tells
    // the two apart, so only a date that placeExpiry did not set counts as typed.
    connect(dtpXiaoQi, &QDateEdit::dateChanged, this, [this] {
        if (!m_placingExpiry)
            m_expiryTyped = true;
    });

    // textEdited fires for the user's typing and not for setText, so prices filled in by code
    // start no derivation. That is why defaultPrices has to call itself to carry a new cost
    // through to the later prices.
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

bool fAddToGrdrk::FindYp(const QString& sField, const QString& sFind)
{
    std::optional<CatalogDrug> drug = FindDrugBy(database(), sField, sFind);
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
    // A drug kept without batches gets a single space as its batch number and a disabled date box.
    // The disabled state is what counts later: the walk receives it as expiryEnabled, and
    // writeLine leaves the expiry column empty because of it.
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
    // Works from the drug and the combo's text, so it has to follow showDrug and offerUnits.
    unitChanged();
    bFound = true;
    refreshStock(true);
    ClearTag();
    return true;
}

void fAddToGrdrk::ClearTag()
{
    // Forgets the visits so that a newly shown drug is walked through from the start. The quantity
    // box is not listed, because the walk judges it by its value and not by a visit.
    clearVisits({txtRuKuJia, txtChuKuJia, txtChuKuJia2, txtLingShu, txtPiHao, dtpXiaoQi, txtBaoZhang, txtJiXing});
}

// Sets the date as a proposal and not as the clerk's entry. setDate emits dateChanged before it
// returns, so the flag must be up around the call. Clearing m_expiryTyped afterwards lets a later
// proposal replace this date.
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
    ui::ShowPrice(txtRuKuJia, OfferedPriceText(d, d.cost, unit), 3);
    ui::ShowPrice(txtChuKuJia, OfferedPriceText(d, d.sale, unit), 3);
    ui::ShowPrice(txtChuKuJia2, OfferedPriceText(d, d.sale2, unit), 3);
    // The retail price is shown with three decimals in the whole unit and two in any other, while
    // the prices above take three in both. All four boxes are overwritten, including prices typed
    // before the unit changed.
    ui::ShowPrice(txtLingShu, OfferedPriceText(d, d.retail, unit, whole ? 3 : 2), whole ? 3 : 2);
    refreshStock(false);
}

void fAddToGrdrk::refreshStock(bool colour)
{
    if (!m_drug)
        return;
    // The test is for a quantity being present, not for its value: a stock of 0 is still coloured,
    // and no result leaves the colour alone.
    if (const std::optional<double> qty = showStock(m_drug->code); qty && colour)
        colourStock(*qty);
}

// Derives the prices the catalogue lacks from the one just typed. A price is derived only if its
// catalogue value is 0 and its markup is set. The test reads the catalogue and not the box, so
// further typing rewrites a derived price. With markups of 0.25, 0.1 and 0.2, a cost of 10 gives
// 12.50, then 13.75, then 16.50.
void fAddToGrdrk::defaultPrices(QWidget* changed)
{
    if (!m_drug)
        return;
    const shell::OptionGlobals& o = shell::Options();
    const QString money = QStringLiteral("0.00");
    if (changed == txtRuKuJia) {
        if (m_drug->sale == 0 && o.DefaultMarkup != 0) {
            const double cost = BoxValue(ui::PriceTextOf(txtRuKuJia));
            ui::ShowPrice(txtChuKuJia, rt::Format(cost * o.DefaultMarkup + cost, money), 2);
            // The derived 售价 derives 售价2 and 零售价 in turn, as a key released there does.
            defaultPrices(txtChuKuJia);
        }
        // Ends here even when nothing was derived: if the catalogue has a sale price, a typed cost
        // leaves the other three boxes as they are.
        return;
    }
    if (m_drug->sale2 == 0 && o.DefaultMarkup2 != 0) {
        const double sale = BoxValue(ui::PriceTextOf(txtChuKuJia));
        ui::ShowPrice(txtChuKuJia2, rt::Format(sale * o.DefaultMarkup2 + sale, money), 2);
    }
    if (m_drug->retail == 0 && o.DefaultRetailMarkup != 0) {
        // Read after the step above, so the retail price builds on the second sale price just
        // derived, or on the one already in the box if none was.
        const double sale2 = BoxValue(ui::PriceTextOf(txtChuKuJia2));
        ui::ShowPrice(txtLingShu, rt::Format(sale2 * o.DefaultRetailMarkup + sale2, money), 2);
    }
}

void fAddToGrdrk::typingMissed()
{
    for (QLineEdit* e : {txtRuKuJia, txtChuKuJia, txtChuKuJia2, txtLingShu, txtPiHao})
        e->clear();
    cboDanWei->setEditText(QString());
    placeExpiry(rt::Today());
    // With no drug held, unitChanged, refreshStock and defaultPrices return at once until a
    // look-up succeeds again.
    m_drug.reset();
}

bool fAddToGrdrk::boxKey(QWidget* w, QKeyEvent* e)
{
    const int key = e->key();
    // Return and the keypad's Enter are separate keys in Qt, so both are tested. In the date box
    // they lead straight to the packing box without calling enterWalk.
    if (w == dtpXiaoQi && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        attend(txtBaoZhang);
        return true;
    }
    return ItemPicker::boxKey(w, e);
}

// One Enter makes one stop. The walk is a fresh snapshot of the boxes each time, and what carries
// over between presses is the visit marks and bUnitChecked.
void fAddToGrdrk::enterWalk()
{
    try {
        SearchOnFirstEnter();
        if (!bFound || !takeTypedUnit())
            return;
        StockInWalk walk;
        readUnit(walk);
        walk.visitedCost = visited(txtRuKuJia);
        walk.visitedSale = visited(txtChuKuJia);
        walk.visitedSale2 = visited(txtChuKuJia2);
        walk.visitedRetail = visited(txtLingShu);
        walk.visitedBatch = visited(txtPiHao);
        walk.visitedExpiry = visited(dtpXiaoQi);
        walk.visitedPacking = visited(txtBaoZhang);
        walk.visitedForm = visited(txtJiXing);
        walk.cost = BoxValue(ui::PriceTextOf(txtRuKuJia));
        walk.sale = BoxValue(ui::PriceTextOf(txtChuKuJia));
        walk.quantity = BoxValue(txtNum->text());
        walk.expiryEnabled = dtpXiaoQi->isEnabled();
        walk.expiry = dtpXiaoQi->date();
        const StockInStop stop = NextStockInStop(walk);
        // The walk is a local copy that NextStockInStop can change, so its unit mark is saved here
        // or it would be lost before the next Enter.
        bUnitChecked = walk.unitChecked;
        // Compares by the order in which StockInStop declares its values: any stop after
        // BatchVisit means the batch box has been passed, and one left empty then gets a single
        // space. A new stop must be declared in its walking order to keep this true.
        if (stop > StockInStop::BatchVisit && txtPiHao->text().isEmpty())
            txtPiHao->setText(QStringLiteral(" "));
        switch (stop) {
        case StockInStop::Unit: attend(cboDanWei); return;
        case StockInStop::CostVisit:
        case StockInStop::CostZero:
        case StockInStop::SaleVisit:
        case StockInStop::SaleZero: atPriceBox(stop); return;
        case StockInStop::Sale2Visit: visit(txtChuKuJia2); return;
        case StockInStop::RetailVisit: visit(txtLingShu); return;
        // Uses attend and not visit, since no visit mark is read for this box.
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
    // The column numbers are those of fCHyprk whatever window is served, so that window's grid
    // must share its layout.
    const data::LineColumns& c = columnsOf<fCHyprk>();
    const int r = freeLine(*g, c[R::Code], false);
    // The prices with every digit the boxes hold: the cost offered is the row's own key price.
    const auto price = [](QLineEdit* box) { return rt::FullPriceText(BoxValue(ui::PriceTextOf(box)), 3); };
    g->setTextMatrix(r, c[R::Unit], cboDanWei->currentText());
    g->setTextMatrix(r, c[R::Quantity], StockInQuantityText(BoxValue(txtNum->text())));
    g->setTextMatrix(r, c[R::Cost], price(txtRuKuJia));
    g->setTextMatrix(r, c[R::Sale], price(txtChuKuJia));
    g->setTextMatrix(r, c[R::Sale2], price(txtChuKuJia2));
    g->setTextMatrix(r, c[R::Retail], price(txtLingShu));
    g->setTextMatrix(r, c[R::Batch], txtPiHao->text().isEmpty() ? QStringLiteral(" ") : txtPiHao->text());
    // A disabled date box writes an empty text, so the placeholder date of a drug without batches
    // stays out of the grid. Otherwise the date passes through ExpiryMonthEnd first, and the row
    // need not show the day seen in the box.
    g->setTextMatrix(r, c[R::Expiry], dtpXiaoQi->isEnabled() ? rt::ShortDateText(ExpiryMonthEnd(dtpXiaoQi->date())) : QString());
    g->setTextMatrix(r, c[R::Packing], txtBaoZhang->text());
    g->setTextMatrix(r, c[R::Form], txtJiXing->text());
    // Called last, when the row already holds all the values taken from the boxes.
    lineWritten(*w, *g, r, txtNum);
}

} // namespace qz::documents

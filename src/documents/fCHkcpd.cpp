#include "documents/fCHkcpd.h"

#include "documents/cellvalues.h"

#include "alerts/cMsg.h"
#include "data/batchprice.h"
#include "data/druglookup.h"
#include "data/errorreport.h"
#include "data/stockkey.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "data/stockqty.h"
#include "data/documentstore.h"
#include "widgets/gridhelpers.h"
#include "widgets/inputhelpers.h"
#include "widgets/listfill.h"
#include "documents/fAddToGrdpd.h"
#include "platform/dao/database.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/ui/flexgrid.h"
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
#include <QSet>

#include <cmath>

namespace qz::documents {

namespace {

QString numberText(double v)
{
    try {
        return rt::NumberText(v);
    } catch (const std::exception&) {
        return QString();
    }
}

} // namespace

fCHkcpd::fCHkcpd(dao::Database& db, QWidget* parent)
    : OneOfItsKind(DocumentKind::StockTaking, db, parent)
{
    setObjectName(QStringLiteral("fCHkcpd"));
    AddHeaderCombo({QStringLiteral("cboKF"), kindUi().roomCaption, 5, ComboList::Rooms});
    static_cast<QGridLayout*>(headerPanel()->layout())->setColumnStretch(6, 1);
    Setup(Fields());
    connect(mfG(), &ui::FlexGrid::cellEntered, this, [this] { cellEntered(); });
}

DocumentFields fCHkcpd::Fields()
{
    using K = FieldKind;
    using P = PrintPlace;
    const QString money = QStringLiteral("0.00");
    DocumentFields f;
    f.totals = {QStringLiteral("盘点前货值"), QStringLiteral("盘点后货值"), QStringLiteral("损益合计")};
    f.header = SignOffFields(QStringLiteral("txtQingLingRen"), QStringLiteral("负责人"));
    f.header += QList<HeaderField>{
        {QStringLiteral("cboKF"), QStringLiteral("盘点库房"), K::Text, {}, P::After, QStringLiteral("盘点库房"), true},
    };
    using R = LineRole;
    using E = CellEditor;
    using F = Fill;
    f.lines = {
        {ColCode, QStringLiteral("编号"), R::Code, E::Code, K::Text, {}, {F::Put, QStringLiteral("编号")}},
        {ColName, QStringLiteral("名称"), R::Name, E::Name, K::Text, {}, {F::Put, QStringLiteral("名称")}},
        {ColSpec, QStringLiteral("规格"), R::Spec, E::None, K::Text, {}, {F::Put, QStringLiteral("规格")}},
        {ColUnit, QStringLiteral("单位"), R::Unit, E::Unit, K::Text, {}, {F::PutIfEmpty, QStringLiteral("散量单位")}},
        {ColBefore, QStringLiteral("盘点前库存数"), R::BeforeCount, E::Number, K::Number},
        {ColAfter, QStringLiteral("盘点后库存数"), R::Count, E::Number, K::Number},
        // the catalogue's price per loose unit, the unit a count starts in
        {ColCost, QStringLiteral("进价"), R::Cost, E::Number, K::Number, rt::FullPricePattern(3),
         {F::IfSetIfZero, QStringLiteral("进价")}},
        {ColBatch, QStringLiteral("批号"), R::Batch, E::Text},
        {ColBatch, data::LineBatchKeyColumn, R::BatchKey, E::None, K::BatchKey},
        // a count's difference is a quantity: it keeps its own precision
        {ColDiff, QStringLiteral("盘点库存损益"), R::CountDifference, E::None, K::Number, money, {},
         LineAmount{{}, QStringLiteral("盘点后库存数"), QStringLiteral("盘点前库存数"), {}}},
        {ColDiffAmount, QStringLiteral("盘点损益金额"), R::CountAmount, E::None, K::Amount, money, {},
         LineAmount{QStringLiteral("进价"), QStringLiteral("盘点后库存数"), QStringLiteral("盘点前库存数"), money}},
    };
    f.lookUpAmounts = LookUpAmounts::None; // FindYaoPingZiLiao writes the difference
    return f;
}

LineGridLayout fCHkcpd::GridSpec() const
{
    LineGridLayout s = DocumentWindowBase::GridSpec();
    // The totals read "quantity × cost" and "quantity × sale": here the price times the
    // before-count and the price times the count, so the margin is the count's profit or loss.
    s.quantityColumn = ColCost;
    s.costColumn = ColBefore;
    s.saleColumn = ColAfter;
    s.marginOfDifference = true;
    return s;
}

// --- the before-count ----------------------------------------------------------------------------

std::optional<double> fCHkcpd::BatchBookQty(int row) const
{
    ui::FlexGrid& g = *const_cast<fCHkcpd*>(this)->mfG();
    const QString code = g.textMatrix(row, ColCode);
    const QString batch = g.textMatrix(row, ColBatch);
    if (code.isEmpty() || batch.isEmpty())
        return std::nullopt;
    return BookQtyOfBatch(code, batch, numberOf(g.textMatrix(row, ColCost)), g.textMatrix(row, ColUnit),
                          widgets::LineBatchKey(g, row, ColBatch));
}

std::optional<double> fCHkcpd::BookQtyOfBatch(const QString& code, const QString& batch, double cost,
                                              const QString& unit, const QString& key) const
{
    return data::BatchBookQty(database(), const_cast<fCHkcpd*>(this)->cboKF()->currentText(), code, batch, cost, unit, key);
}

void fCHkcpd::ProposeBeforeCount(int row)
{
    ui::FlexGrid& g = *mfG();
    std::optional<double> qty;
    try {
        // A count in the whole unit of a drug whose ratio nobody set has no book stock to show:
        // the refusal names the drug, and no count of the other unit stands in the row.
        if (const std::optional<data::DrugUnits> drug = data::FindDrug(database(), g.textMatrix(row, ColCode));
            drug && drug->ratioMissingFor(g.textMatrix(row, ColUnit))) {
            alerts::DisplayAlert(this, data::UnsetRatioText(drug->shownName()), 3000, alerts::AlertSoundWarning);
            const QString oldBefore = g.textMatrix(row, ColBefore);
            if (g.textMatrix(row, ColAfter) == oldBefore)
                g.setTextMatrix(row, ColAfter, QString());
            for (int col : {int(ColBefore), int(ColDiff), int(ColDiffAmount)})
                g.setTextMatrix(row, col, QString());
            DocumentWindowBase::CeckMoney();
            return;
        }
        qty = BatchBookQty(row);
        if (!qty) {
            // The unit changed under the batch's cost: the cost follows it, as the batch keeps
            // it per loose unit and the line states it per its own unit.
            const QString code = g.textMatrix(row, ColCode);
            const QString unit = g.textMatrix(row, ColUnit);
            const double cost = numberOf(g.textMatrix(row, ColCost));
            if (const std::optional<data::DrugUnits> drug = data::FindDrug(database(), code)) {
                const QString other = unit == drug->wholeUnit ? drug->looseUnit : drug->wholeUnit;
                if (other != unit && BookQtyOfBatch(code, g.textMatrix(row, ColBatch), cost, other)) {
                    // With every digit: the batch is found again by this cost, and the loss is
                    // worked out from it.
                    const double converted = data::BatchPriceInUnit(data::LooseBatchPrice(cost, other, *drug), unit, *drug);
                    g.setTextMatrix(row, ColCost, rt::FullPriceText(converted, 3));
                    qty = BatchBookQty(row);
                }
            }
        }
    } catch (const std::exception&) {
        data::ShowError(0);
        return;
    }
    if (!qty)
        return;
    const QString proposed = numberText(*qty);
    const QString oldBefore = g.textMatrix(row, ColBefore);
    const QString count = g.textMatrix(row, ColAfter);
    if (oldBefore == proposed)
        return;
    g.setTextMatrix(row, ColBefore, proposed);
    if (count.isEmpty() || count == oldBefore)
        g.setTextMatrix(row, ColAfter, proposed);
    const double diff = numberOf(g.textMatrix(row, ColAfter)) - numberOf(proposed);
    g.setTextMatrix(row, ColDiff, formatted(diff, QStringLiteral("0.00")));
    g.setTextMatrix(row, ColDiffAmount, formatted(diff * numberOf(g.textMatrix(row, ColCost)), QStringLiteral("0.00")));
    DocumentWindowBase::CeckMoney();
}

void fCHkcpd::cellEntered()
{
    ui::FlexGrid& g = *mfG();
    const int leftRow = m_lastRow;
    const int leftCol = m_lastCol;
    m_lastRow = g.row();
    m_lastCol = g.col();
    // The batch is known once its cell (or the unit it is counted in) is left.
    if (!bEdit() || (leftRow == m_lastRow && leftCol == m_lastCol))
        return;
    if ((leftCol == ColBatch || leftCol == ColUnit) && leftRow < g.rows() && lineGrid().IsRowInUse(leftRow))
        ProposeBeforeCount(leftRow);
}

// --- the line fill -------------------------------------------------------------------------------

bool fCHkcpd::FindYaoPingZiLiao(const QString& sField, const QString& sTxt)
{
    if (!DocumentWindowBase::FindYaoPingZiLiao(sField, sTxt))
        return false;
    ui::FlexGrid& g = *mfG();
    const int r = g.row();
    // The before-count is the book stock of the line's own batch: the drug's total over all
    // its batches would stand for one batch and make the line's profit or loss wrong.
    if (g.textMatrix(r, ColBefore).isEmpty()) {
        std::optional<double> qty;
        try {
            qty = BatchBookQty(r);
        } catch (const std::exception&) {
            data::ShowError(0);
        }
        if (qty) {
            g.setTextMatrix(r, ColBefore, numberText(*qty));
            g.setTextMatrix(r, ColAfter, numberText(*qty));
        }
    }
    const double diff = numberOf(g.textMatrix(r, ColAfter)) - numberOf(g.textMatrix(r, ColBefore));
    g.setTextMatrix(r, ColDiff, formatted(diff, QStringLiteral("0.00")));
    g.setTextMatrix(r, ColDiffAmount, formatted(diff * numberOf(g.textMatrix(r, ColCost)), QStringLiteral("0.00")));
    return true;
}

bool fCHkcpd::CeckMoney()
{
    // Typed counts show their difference as a plain number (2.5, -3).
    if (bEdit() && lineGrid().visibleEditor() == lineGrid().txtMoney()) {
        ui::FlexGrid& g = *mfG();
        const int r = g.row();
        if (lineGrid().IsRowInUse(r))
            g.setTextMatrix(r, ColDiff, numberText(numberOf(g.textMatrix(r, ColAfter)) - numberOf(g.textMatrix(r, ColBefore))));
    }
    return DocumentWindowBase::CeckMoney();
}

// --- checks --------------------------------------------------------------------------------------

bool fCHkcpd::CheckRoomAndPartner()
{
    if (!DocumentWindowBase::CheckRoomAndPartner())
        return false;
    // Two lines of one batch row: the later one is refused at its batch cell (a count can set
    // a row only once). Two rows of one batch number (two prices) are two batches here.
    ui::FlexGrid& g = *mfG();
    QSet<QString> seen;
    for (int r : lineGrid().RowsInUse()) {
        QString key;
        try {
            key = CountedRow(r).toLower();
        } catch (const std::exception&) {
            data::ShowError(0);
            return false;
        }
        if (seen.contains(key)) {
            alerts::DisplayAlert(this, data::DuplicateBatchText, 3000, alerts::AlertSoundWarning);
            g.setRow(r);
            g.setCol(ColBatch);
            lineGrid().EnterCell();
            return false;
        }
        seen.insert(key);
    }
    return true;
}

QString fCHkcpd::CountedRow(int row)
{
    ui::FlexGrid& g = *mfG();
    const QString room = cboKF()->currentText();
    const QString code = g.textMatrix(row, ColCode);
    const QString batch = g.textMatrix(row, ColBatch);
    const QString named = widgets::LineBatchKey(g, row, ColBatch);
    if (!named.isEmpty() && data::KeyIsOfBatch(named, room, code, batch))
        return named;
    // A line that names no row counts the row of its cost, or the one the save would build.
    const double cost = numberOf(g.textMatrix(row, ColCost));
    const std::optional<data::DrugUnits> drug = data::FindDrug(database(), code);
    const double loose = drug ? data::LooseBatchPrice(cost, g.textMatrix(row, ColUnit), *drug) : cost;
    return data::LineBatchRow(database(), room, code, batch, QString(), loose)
        .value_or(data::StockBatchKey(room, code, batch, loose));
}

void fCHkcpd::ShowOwn(const data::Document& doc)
{
    if (doc.header.value(QStringLiteral("盘点行数")).toInt() != doc.lines.size())
        alerts::DisplayAlert(this, QStringLiteral("该单数据不完整!"), 3000, alerts::AlertSoundStop);
}

void fCHkcpd::OpenPicker(CellEditor /*from*/, bool modal)
{
    fAddToGrdpd::ShowFor(*this, modal);
}

void fCHkcpd::HidePicker()
{
    fAddToGrdpd::HideIfLoaded();
}

} // namespace qz::documents

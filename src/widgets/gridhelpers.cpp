#include "widgets/gridhelpers.h"

#include "alerts/cMsg.h"
#include "data/batchprice.h"
#include "data/druglookup.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "data/stockqty.h"
#include "platform/runtime/format.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/ui/flexgrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVariant>

#include <exception>
#include <optional>

namespace qz::widgets {

using namespace qz::data;

namespace {

std::function<void(int)>& PickerOpener()
{
    static std::function<void(int)> opener;
    return opener;
}

const char* const TagProperty = "Tag";
// Set when the clerk changes a box's text (typing, pasting, choosing from its list) after its
// tag was last emptied; a proposal never goes over it.
const char* const TypedProperty = "qzTypedSinceTag";
const char* const WatchedProperty = "qzTypingWatched";

void WatchTyping(QWidget* control)
{
    if (control->property(WatchedProperty).toBool())
        return;
    control->setProperty(WatchedProperty, true);
    auto typed = [control] { control->setProperty(TypedProperty, true); };
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QObject::connect(edit, &QLineEdit::textEdited, control, typed);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        QObject::connect(combo, &QComboBox::activated, control, typed);
        if (combo->lineEdit())
            QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, control, typed);
    }
}

QString UnitMessage(int r)
{
    return QStringLiteral("请输入第") + QString::number(r) + QStringLiteral("行单位!");
}

// "请输入第 12 行<what>!": the line number stands between blanks.
QString LineMessage(int r, const QString& what)
{
    return QStringLiteral("请输入第 ") + QString::number(r) + QLatin1Char(' ') + what + QLatin1Char('!');
}

struct Failure {
    int column;
    QString message; // empty: the check reported itself
};

// One check of a line: the unit, a cell that must not be empty or must not be 0, or the batch
// row the line names (its price column per the line's unit).
struct LineCheck {
    enum Test { Unit, Empty, Zero, Batch } test;
    int column;
    const char* what = nullptr; // Empty, Zero: the words of LineMessage
    int priceColumn = 0;        // Batch
};

// The checks of each grid kind, in the order a line is checked.
const QList<LineCheck>& LineChecksOf(int kind)
{
    using C = LineCheck;
    static const QList<LineCheck> stockIn{
        {C::Unit, 5}, {C::Zero, 6, "行的数量"}, {C::Zero, 7, "行的进价"}, {C::Zero, 9, "行的售价"}, {C::Empty, 12, "行的批号"}};
    static const QList<LineCheck> stockTaking{{C::Unit, 4},
                                              {C::Empty, 5, "行的盘点前数量"},
                                              {C::Empty, 6, "行盘点后数量"},
                                              {C::Empty, 10, "行的批号"},
                                              {C::Batch, 10, nullptr, 8}};
    static const QList<LineCheck> sales{
        {C::Unit, 5}, {C::Zero, 6, "行的数量"}, {C::Zero, 7, "行的单价"}, {C::Empty, 9, "行的批号"}};
    static const QList<LineCheck> purchasePlan{{C::Unit, 4}, {C::Empty, 5, "行的数量"}};
    static const QList<LineCheck> stockOut{{C::Unit, 4},
                                           {C::Empty, 5, "行的数量"},
                                           {C::Empty, 6, "行的价格"},
                                           {C::Empty, 11, "行的批号"},
                                           {C::Batch, 11, nullptr, 6}};
    switch (kind) {
    case GridKindStockIn:
        return stockIn;
    case GridKindStockTaking:
        return stockTaking;
    case GridKindSales:
        return sales;
    case GridKindPurchasePlan:
        return purchasePlan;
    default:
        return stockOut;
    }
}

// The first failing check of line r, or nothing when the line is good.
std::optional<Failure> CheckLine(const ui::FlexGrid& grid, int r, const QString& room, int kind)
{
    auto cell = [&](int c) { return grid.textMatrix(r, c); };
    auto empty = [&](int c) { return cell(c).isEmpty(); };
    auto zero = [&](int c) { return rt::LeadingNumber(cell(c)) == 0; };
    // The row the line names (the clerk's choice), else the row of its price per loose unit (the
    // line's price is per its unit, column 4).
    // A line in the whole unit of a drug whose pack ratio is not set has no price per loose
    // unit either: it is refused naming the drug (why), as the store would refuse it.
    QString why;
    auto batchMissing = [&](int batchCol, int priceCol) {
        double loose = 0;
        try {
            const std::optional<DrugUnits> drug = FindDrug(SharedDatabase(), cell(1));
            if (drug && drug->ratioMissingFor(cell(4))) {
                why = UnsetRatioText(drug->shownName());
                return true;
            }
            const double price = rt::LeadingNumber(cell(priceCol));
            loose = drug ? LooseBatchPrice(price, cell(4), *drug) : price;
        } catch (...) {
            ShowError(0);
            return true;
        }
        return !SeekLineBatch(room, cell(1), cell(batchCol), LineBatchKey(grid, r, batchCol), loose);
    };

    for (const LineCheck& check : LineChecksOf(kind)) {
        const int c = check.column;
        switch (check.test) {
        case LineCheck::Unit:
            if (empty(c))
                return Failure{c, UnitMessage(r)};
            break;
        case LineCheck::Empty:
            if (empty(c))
                return Failure{c, LineMessage(r, QString::fromUtf8(check.what))};
            break;
        case LineCheck::Zero:
            if (zero(c))
                return Failure{c, LineMessage(r, QString::fromUtf8(check.what))};
            break;
        case LineCheck::Batch:
            if (batchMissing(c, check.priceColumn))
                return why.isEmpty() ? Failure{c, QString()} : Failure{4, why};
            break;
        }
    }
    return std::nullopt;
}

QString ControlText(const QWidget* control)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    return QString();
}

void SetControlText(QWidget* control, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentText(text);
    }
}

void SelectAll(QWidget* control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
}

// The steps the three checks share once a box needs attention.
void Attend(QWidget* control, const QString& proposed)
{
    if (!proposed.isEmpty())
        SetControlText(control, proposed);
    SelectAll(control);
    control->setFocus();
}

} // namespace

void SetLineBatchKey(ui::FlexGrid& grid, int row, int batchCol, const QString& key, const QString& code)
{
    const QString shownCode = code.isNull() ? grid.textMatrix(row, 1) : code;
    grid.setCellData(row, batchCol,
                     key.isEmpty() ? QVariant() : QVariant(QStringList{key, shownCode, grid.textMatrix(row, batchCol)}));
}

QString LineBatchKey(const ui::FlexGrid& grid, int row, int batchCol)
{
    const QStringList kept = grid.cellData(row, batchCol).toStringList();
    if (kept.size() != 3 || kept.at(1) != grid.textMatrix(row, 1) || kept.at(2) != grid.textMatrix(row, batchCol))
        return QString();
    return kept.at(0);
}

void SetItemPickerOpener(std::function<void(int kind)> opener)
{
    PickerOpener() = std::move(opener);
}

bool CheckGridLines(int& count, ui::FlexGrid& grid, const QString& room, int kind, bool& found)
{
    count = 0;
    try {
        for (int r = 1; r < grid.rows(); ++r) {
            if (grid.textMatrix(r, 1).isEmpty())
                continue;
            if (const std::optional<Failure> failure = CheckLine(grid, r, room, kind)) {
                if (!failure->message.isEmpty())
                    alerts::DisplayAlert(fMain(), failure->message, 3000, alerts::AlertSoundWarning);
                grid.setRow(r);
                grid.setCol(failure->column);
                return false;
            }
            ++count;
            if (kind == GridKindStockOut || kind == GridKindStockTaking)
                found = true;
        }
        if (count != 0)
            return true;
        // The kinds with a picker registered open it; the others only refuse.
        if (PickerOpener())
            PickerOpener()(kind);
        return false;
    } catch (...) {
        ShowError(0);
        return false;
    }
}

QString ControlTag(const QWidget* control)
{
    return control ? control->property(TagProperty).toString() : QString();
}

void SetControlTag(QWidget* control, const QString& tag)
{
    if (!control)
        return;
    control->setProperty(TagProperty, tag);
    if (tag.isEmpty()) {
        // A walk starts over for this box: from here on what the clerk types is watched.
        WatchTyping(control);
        control->setProperty(TypedProperty, false);
    }
}

bool FocusIfZero(QWidget* control, const QString& proposed)
{
    if (!control)
        return false;
    double value = 0;
    try {
        value = rt::LeadingNumber(ControlText(control));
    } catch (const std::exception&) {
        value = 1; // beyond any number: not zero
    }
    if (value != 0)
        return false;
    Attend(control, proposed);
    return true;
}

bool FocusIfNoTag(QWidget* control, const QString& proposed)
{
    if (!control || !ControlTag(control).isEmpty())
        return false;
    // The proposal stands in for a value nobody gave: what the clerk typed stays.
    Attend(control, control->property(TypedProperty).toBool() ? QString() : proposed);
    SetControlTag(control, QStringLiteral("T"));
    return true;
}

bool FocusIfEmpty(QWidget* control, const QString& proposed)
{
    if (!control || !ControlText(control).isEmpty())
        return false;
    Attend(control, proposed);
    return true;
}

void AppendGridRow(ui::FlexGrid& grid, bool also, ui::FlexGrid* parallel)
{
    if (grid.rows() == grid.row() + 1) {
        grid.addRow();
        if (also && parallel)
            parallel->addRow();
        grid.setTextMatrix(grid.row() + 1, 0, QString::number(grid.row() + 1));
    }
    grid.setRow(grid.row() + 1);
}

void SetCellAndAmounts(ui::FlexGrid& grid, const QLineEdit& edit)
{
    if (edit.text().isEmpty())
        return;
    const int r = grid.row();
    grid.setCol(grid.col());
    grid.setText(edit.text());
    auto number = [&](int c) {
        try {
            return rt::LeadingNumber(grid.textMatrix(r, c));
        } catch (const std::exception&) {
            return 0.0;
        }
    };
    auto put = [&](int c, double value) {
        try {
            grid.setTextMatrix(r, c, rt::Format(value, QStringLiteral("0.00")));
        } catch (const std::exception&) {
            // a product beyond any number leaves the cell as it was
        }
    };
    put(8, number(5) * number(6));
    put(9, number(5) * number(7));
    put(10, (number(7) - number(6)) * number(5));
}

void ClearGridRow(ui::FlexGrid& grid)
{
    const int r = grid.row();
    for (int c = 1; c < grid.cols(); ++c)
        grid.setTextMatrix(r, c, QString());
}

} // namespace qz::widgets

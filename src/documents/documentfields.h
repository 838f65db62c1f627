// What a document window declares about its values: each header box and each grid column with
// the stored column it holds, how the stored value is shown and how the box or cell gives it
// back; a grid column also with its editor, its role and how the catalogue look-up fills it. The
// window base builds the document value, shows a stored document, clears the header and gathers
// the list print's fields from this one table, and stores every amount as it is shown
// (data::AsShown) in that one place, so the file, the window and the slip agree to the cent. The
// grid's editors, the line look-up, the pickers and the slips take the columns from it too.
#pragma once

#include "data/lineroles.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>
#include <utility>

namespace qz::ui { class FlexGrid; }

namespace qz::documents {

enum class FieldKind {
    Text,     // the text as it stands; a stored Null shows empty
    Number,   // the leading number, kept at its own precision; shown in `format` ("": plain number text)
    Quantity, // a number shown as stored above 1 and with "0.##" up to 1
    Amount,   // money: shown in `format` and stored as shown
    Expiry,   // a date text; an empty or unreadable one stores the no-expiry date, which shows empty
    BatchKey, // the key of the batch row the line names, kept behind the batch cell `col`, never shown
};

// Where a header box goes in the list print: among the sign-off boxes after the totals, or after
// the remark, number and date.
enum class PrintPlace { None, SignOff, After };

struct HeaderField {
    HeaderField(QString control, QString column, FieldKind kind = FieldKind::Text, QString format = {},
                PrintPlace print = PrintPlace::None, QString printName = {}, bool printsRoomName = false)
        : control(std::move(control)), column(std::move(column)), kind(kind), format(std::move(format)), print(print),
          printName(std::move(printName)), printsRoomName(printsRoomName)
    {
    }
    QString control; // the box's object name
    QString column;  // the header column it holds
    FieldKind kind = FieldKind::Text;
    QString format;
    PrintPlace print = PrintPlace::None;
    QString printName;
    bool printsRoomName = false; // the print names the store room whose code the box holds
};

// A line value worked out from other values of its line, never read from its cell:
// times × (of − less), stored as shown in `rounding`. An empty `times` is 1, an empty `less` 0.
struct LineAmount {
    QString times{};
    QString of{};
    QString less{};
    QString rounding{}; // "0.00" for money; "" keeps the product whole
};

// The editor a grid column is typed in.
enum class CellEditor { None, Code, Name, Text, Unit, Number };

// When the catalogue look-up of a line (a code or name confirmed in the grid, or a picker's
// line) fills a cell. "Put" reports a Null value (error 94) and keeps the cell; "IfSet" passes
// a Null over without a word.
enum class Fill {
    None,
    Put,
    IfSet,
    PutIfEmpty,   // Put into an empty cell only: what the clerk or a picker wrote stays
    IfSetIfEmpty,
    IfSetIfZero,  // IfSet while the cell reads 0
};

struct CatalogueFill {
    Fill when = Fill::None;
    QString column{};        // the catalogue column
    // A price the catalogue keeps per loose unit, shown per whole unit: the price the loose one
    // was divided from (data::WholeUnitPrice), not the product's last digits.
    bool timesRatio = false;
    QString format{}; // how a number is written; "": the field's own format
};

using data::LineRole;

// One grid column (or a value without a cell) of a kind's lines: the whole of what the program
// knows about it. The base builds, shows and clears lines from it; the grid takes its editors
// from it; the catalogue look-up fills it; the pickers write and the slips print a column by its
// role.
struct LineField {
    int col = -1;     // grid column; -1: a value without a cell
    QString column{}; // the line column
    LineRole role = LineRole::None;
    CellEditor editor = CellEditor::None;
    FieldKind kind = FieldKind::Text;
    // How the cell shows the stored value. A unit price's pattern keeps every digit of the price
    // (rt::FullPricePattern): the grid draws it as a clerk reads it.
    QString format{};
    CatalogueFill fill = {};
    std::optional<LineAmount> amount = std::nullopt;
};

// Whether a line field holds a unit price (进价, 售价, 售价2, 零售价 and the sales 单价).
bool IsPriceField(const LineField& field);
// The decimals a number pattern always shows ("0.000####" three); an empty pattern, as a grid
// writes a price, three.
int FixedDecimals(const QString& pattern);

// What the line look-up (DocumentWindowBase::FindYaoPingZiLiao) writes of a row's amounts once
// the catalogue fill is in.
enum class LookUpAmounts {
    None,        // nothing: the window works them out itself
    AsShown,     // quantity × cost, × sale and their difference, "0.00"; a figure beyond any number shows nothing
    Reported,    // the same three, but such a figure is reported and the amounts after it stay as they were
    CostInCents, // quantity × cost only, rounded once to the cent (LineAmountText)
};

struct DocumentFields {
    QList<HeaderField> header;
    QList<LineField> lines; // shown in this order: the code first, the other cells' stored values are tied to it
    // The header columns the three total captions (入库合计, 出库合计, 差价合计) are stored in.
    std::array<QString, 3> totals{QStringLiteral("进价合计"), QStringLiteral("售价合计"), QStringLiteral("差价合计")};
    LookUpAmounts lookUpAmounts = LookUpAmounts::AsShown;
    // A failed catalogue read, or a field that is no index of it, passes without a word and leaves
    // the row (the plan's look-up); otherwise the read is reported and such a field clears the row.
    bool quietLookUp = false;
};

// The three sign-off boxes most kinds share: 药品会计, 仓管员 and the kind's third box, printed
// in that order under their column names.
QList<HeaderField> SignOffFields(const QString& thirdBox, const QString& thirdColumn);

// How a stored value shows in a box or cell of this kind and format.
QString ShownText(const QVariant& stored, FieldKind kind, const QString& format);

// What the stored value of a box or cell of this kind becomes from its text.
QVariant ValueOfText(const QString& text, FieldKind kind, const QString& format);

// times × (of − less) over values, as stored (LineAmount).
double AmountOf(const LineAmount& amount, const QVariantMap& values);

// Where each role stands in the grid of these lines.
data::LineColumns ColumnsOf(const QList<LineField>& lines);
// The editor of each of the grid's first `columns` columns (none where no field types into it).
QList<CellEditor> EditorsOf(const QList<LineField>& lines, int columns);

// The catalogue columns the lines' fills read, with 整量单位, 散量单位 and 整散比 that every
// fill and unit offer needs, in select-list order (CatalogueSelectList quotes them).
QStringList CatalogueColumns(const QList<LineField>& lines);
QString CatalogueSelectList(const QStringList& columns);
// Puts a catalogue row into row r of g as each field's fill says; put writes a "Put" value
// (the window's PutCatalogueValue). A price that cannot be written is reported (Put) or
// passed over (IfSet).
void FillFromCatalogue(ui::FlexGrid& g, int r, const QList<LineField>& lines, const QVariantMap& drug,
                       const std::function<void(int col, const QVariant& value)>& put);
// The amounts of row r of g as the line look-up writes them once the catalogue fill is in (how),
// by the lines' roles.
void ShowLookedUpAmounts(ui::FlexGrid& g, int r, const data::LineColumns& columns, LookUpAmounts how);

} // namespace qz::documents

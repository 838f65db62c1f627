// What a document window declares about its values: each header box and each grid column with
// the stored column it holds, how the stored value is shown and how the box or cell gives it
// back. The window base builds the document value, shows a stored document, clears the header and
// gathers the list print's fields from this one table, and stores every amount as it is shown
// (data::AsShown) in that one place, so the file, the window and the slip agree to the cent.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>
#include <utility>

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
    QString times;
    QString of;
    QString less;
    QString rounding; // "0.00" for money; "" keeps the product whole
};

struct LineField {
    LineField(int col, QString column, FieldKind kind = FieldKind::Text, QString format = {},
              std::optional<LineAmount> amount = std::nullopt)
        : col(col), column(std::move(column)), kind(kind), format(std::move(format)), amount(std::move(amount))
    {
    }
    int col = -1;   // grid column; -1: a value without a cell
    QString column; // the line column
    FieldKind kind = FieldKind::Text;
    QString format; // how the cell shows the stored value
    std::optional<LineAmount> amount;
};

struct DocumentFields {
    QList<HeaderField> header;
    QList<LineField> lines; // shown in this order: the code first, the other cells' stored values are tied to it
    // The header columns the three total captions (入库合计, 出库合计, 差价合计) are stored in.
    std::array<QString, 3> totals{QStringLiteral("进价合计"), QStringLiteral("售价合计"), QStringLiteral("差价合计")};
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

} // namespace qz::documents

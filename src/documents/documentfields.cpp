/*
 * Turns stored document values into the text of boxes and grid cells and back, and fills a grid
 * row from a catalogue record, all driven by the field table a window passes in. ShownText and
 * ValueOfText are the two directions of one conversion and must agree on kind and format. For a
 * look-up, CatalogueColumns and CatalogueSelectList name what to read, FillFromCatalogue writes
 * the row, and ShowLookedUpAmounts then multiplies what the cells hold, so it has to run last.
 * Nothing is kept between calls.
 */
#include "documents/documentfields.h"

#include "data/batchprice.h"
#include "data/document.h"
#include "data/errorreport.h"
#include "documents/cellvalues.h"
#include "platform/dao/sqltext.h"
#include "platform/ui/flexgrid.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"

#include <exception>

namespace qz::documents {

namespace {

// A stored text counts by its first ten characters, so "2024-05-01 00:00:00" reads as 2024-05-01.
// Null or unreadable text gives an invalid date, which ShownText shows as empty.
QDate dateOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QString)
        return QDate::fromString(v.toString().left(10), Qt::ISODate);
    return v.toDate();
}

// The pattern serves everything below 1, zero and negatives included: 0 in "0.##" comes out as
// "0." and loses its point, while 12.5 goes through NumberText and ignores the pattern.
QString quantityText(double q, const QString& belowOne)
{
    try {
        if (q >= 1)
            return rt::NumberText(q);
        QString t = rt::Format(q, belowOne);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1); // whole numbers show without a point
        return t;
    } catch (const std::exception&) {
        return QString();
    }
}

} // namespace

bool IsPriceField(const LineField& field)
{
    // Kind and role must both match: a column with the Sale role but kind Amount holds money, not
    // a unit price.
    const LineRole r = field.role;
    return field.kind == FieldKind::Number
           && (r == LineRole::Cost || r == LineRole::Sale || r == LineRole::Sale2 || r == LineRole::Retail);
}

int FixedDecimals(const QString& pattern)
{
    if (pattern.isEmpty())
        return 3;
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    int n = 0;
    // Counting stops at the first character other than 0, so "0.00" gives 2 and "0.####" gives 0.
    // Without the test on point, a pattern such as "0" would have its whole-number zero counted.
    for (qsizetype i = point + 1; point >= 0 && i < pattern.size() && pattern.at(i) == QLatin1Char('0'); ++i)
        ++n;
    return n;
}

QList<HeaderField> SignOffFields(const QString& thirdBox, const QString& thirdColumn)
{
    auto signOff = [](const QString& box, const QString& column) {
        return HeaderField{box, column, FieldKind::Text, {}, PrintPlace::SignOff, column};
    };
    return {signOff(QStringLiteral("txtYaoPingKaiJi"), QStringLiteral("药品会计")),
            signOff(QStringLiteral("txtCangGuanYuan"), QStringLiteral("仓管员")), signOff(thirdBox, thirdColumn)};
}

QString ShownText(const QVariant& stored, FieldKind kind, const QString& format)
{
    switch (kind) {
    case FieldKind::Text:
        return plain(stored);
    case FieldKind::Expiry: {
        const QDate d = dateOf(stored);
        return d.isValid() && d != rt::NoExpiryDate() ? rt::ShortDateText(d) : QString();
    }
    default:
        break;
    }
    if (stored.isNull())
        return QString();
    if (kind == FieldKind::Quantity)
        return quantityText(stored.toDouble(), format.isEmpty() ? QStringLiteral("0.##") : format);
    if (format.isEmpty()) {
        try {
            return rt::NumberText(stored.toDouble());
        } catch (const std::exception&) {
            return QString(); // a stored value beyond any number shows nothing rather than a wrong one
        }
    }
    return formatted(stored, format);
}

QVariant ValueOfText(const QString& text, FieldKind kind, const QString& format)
{
    switch (kind) {
    case FieldKind::Text:
        return text;
    case FieldKind::Expiry: {
        const std::optional<QDate> d = rt::ParseExpiryText(text);
        return d ? *d : rt::NoExpiryDate();
    }
    case FieldKind::Amount:
        // Rounded through the column's format so the stored amount equals the shown one; the other
        // numbers keep the precision typed. Text without a number stores 0, not Null.
        return data::AsShown(numberOf(text), format);
    default:
        return numberOf(text);
    }
}

double AmountOf(const LineAmount& amount, const QVariantMap& values)
{
    // An empty name means factor 1, but a name that is absent from values reads as 0 and makes the
    // whole amount 0. With times 3, of 12.5 and less 10 the result is 3 × 2.5 = 7.5.
    const double times = amount.times.isEmpty() ? 1.0 : values.value(amount.times).toDouble();
    const double less = amount.less.isEmpty() ? 0.0 : values.value(amount.less).toDouble();
    return data::AsShown(times * (values.value(amount.of).toDouble() - less), amount.rounding);
}

data::LineColumns ColumnsOf(const QList<LineField>& lines)
{
    data::LineColumns cols;
    for (const LineField& f : lines)
        if (f.col >= 0)
            cols.set(f.role, f.col);
    return cols;
}

QList<CellEditor> EditorsOf(const QList<LineField>& lines, int columns)
{
    QList<CellEditor> editors(columns, CellEditor::None);
    // The range test keeps the index inside the list. Where two fields share a column the later
    // editor wins, and a field with None does not erase an earlier one.
    for (const LineField& f : lines)
        if (f.col >= 0 && f.col < columns && f.editor != CellEditor::None)
            editors[f.col] = f.editor;
    return editors;
}

QStringList CatalogueColumns(const QList<LineField>& lines)
{
    QStringList columns;
    for (const LineField& f : lines)
        if (f.fill.when != Fill::None && !columns.contains(f.fill.column))
            columns << f.fill.column;
    // FillFromCatalogue works out the pack ratio from these three even when no fill names them.
    for (const char* always : {"整量单位", "散量单位", "整散比"})
        if (!columns.contains(QString::fromUtf8(always)))
            columns << QString::fromUtf8(always);
    return columns;
}

QString CatalogueSelectList(const QStringList& columns)
{
    QStringList quoted;
    for (const QString& c : columns)
        quoted << dao::quoteIdentifier(c);
    return quoted.join(QStringLiteral(", "));
}

void FillFromCatalogue(ui::FlexGrid& g, int r, const QList<LineField>& lines, const QVariantMap& drug,
                       const std::function<void(int col, const QVariant& value)>& put)
{
    const std::optional<double> ratio = data::PackRatio(drug.value(QStringLiteral("整散比")),
                                                        drug.value(QStringLiteral("整量单位")).toString(),
                                                        drug.value(QStringLiteral("散量单位")).toString());
    for (const LineField& f : lines) {
        const CatalogueFill& fill = f.fill;
        if (fill.when == Fill::None || f.col < 0)
            continue;
        // Read afresh for each field, so a cell written by an earlier field in the list counts as
        // filled for a later one.
        const QString cell = g.textMatrix(r, f.col);
        if ((fill.when == Fill::PutIfEmpty || fill.when == Fill::IfSetIfEmpty) && !cell.isEmpty())
            continue;
        // An empty cell also reads as 0 and is filled.
        if (fill.when == Fill::IfSetIfZero && numberOf(cell) != 0)
            continue;
        const bool reported = fill.when == Fill::Put || fill.when == Fill::PutIfEmpty;
        const QVariant value = drug.value(fill.column);
        const bool number = f.kind == FieldKind::Number;
        if (!number) {
            // A Null text is handed to put as well, which leaves the reporting to the callback;
            // numbers are checked and written here instead.
            if (reported)
                put(f.col, value);
            else if (!value.isNull())
                g.setTextMatrix(r, f.col, value.toString());
            continue;
        }
        // A whole-unit price of a drug without a pack ratio is not there, as an empty one is not.
        const bool missing = value.isNull() || (fill.timesRatio && !ratio);
        // Leaving here on a missing ratio is what allows *ratio to be dereferenced below. The cell
        // keeps its text and the remaining fields are still filled.
        if (missing) {
            if (reported)
                data::ShowError(0, data::ErrorInfo{94, QString()});
            continue;
        }
        // A whole unit's price is the one the catalogue's loose price was divided from: 24 ×
        // 0.0139583333333333 is 0.334999999999999, the box's price 0.335.
        const double n = fill.timesRatio ? data::WholeUnitPrice(value.toDouble(), *ratio) : value.toDouble();
        const QString pattern = fill.format.isEmpty() ? f.format : fill.format;
        if (reported) {
            try {
                g.setTextMatrix(r, f.col, rt::Format(n, pattern));
            } catch (const std::exception&) {
                data::ShowError(0);
            }
        } else if (const QString text = formatted(n, pattern); !text.isEmpty()) {
            g.setTextMatrix(r, f.col, text);
        }
    }
}

void ShowLookedUpAmounts(ui::FlexGrid& g, int r, const data::LineColumns& c, LookUpAmounts how)
{
    if (how == LookUpAmounts::None)
        return;
    // Quantities and prices come from the cells, not the catalogue record, so whatever the clerk
    // typed and the fill left alone is what gets multiplied.
    const double qty = numberOf(g.textMatrix(r, c[LineRole::Quantity]));
    const double cost = numberOf(g.textMatrix(r, c[LineRole::Cost]));
    if (how == LookUpAmounts::CostInCents) {
        g.setTextMatrix(r, c[LineRole::CostAmount], LineAmountText(qty * cost));
        return;
    }
    const double sale = numberOf(g.textMatrix(r, c[LineRole::Sale]));
    const QString money = QStringLiteral("0.00");
    // With quantity 10, cost 2.5 and sale 3 the cells get 25.00, 30.00 and 5.00. The order matters
    // when a figure is reported, because the ones before it are already written.
    const std::pair<LineRole, double> amounts[] = {
        {LineRole::CostAmount, qty * cost}, {LineRole::SaleAmount, qty * sale}, {LineRole::Margin, (sale - cost) * qty}};
    try {
        // The try encloses the whole loop: a throw from rt::Format ends it, whereas formatted
        // swallows the error, blanks that cell and lets the next amount follow.
        for (const auto& [role, amount] : amounts)
            g.setTextMatrix(r, c[role], how == LookUpAmounts::Reported ? rt::Format(amount, money) : formatted(amount, money));
    } catch (const std::exception&) {
        data::ShowError(0);
    }
}

} // namespace qz::documents

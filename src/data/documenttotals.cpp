/*
 * Works out a document's money from the quantities and prices of its lines and writes it into the
 * lines and the header. TakeTotalsFromLines and CheckTotalsFit walk the same amounts through
 * eachLineAmount, the first storing them and the second only adding them up, so both overflow on
 * the same input. When a stored document is handed in and its lines match, its amounts are copied
 * instead. A stock-taking passes through both untouched; its money comes from CountTotalsOf, which
 * works on counted lines.
 */
#include "data/documenttotals.h"

#include "platform/runtime/currency.h"
#include "platform/runtime/moneytext.h"

#include <QStringList>

namespace qz::data {

namespace {

const QString CostSum = QStringLiteral("进价合计");
const QString SaleSum = QStringLiteral("售价合计");
const QString LineMargin = QStringLiteral("进销差价");
const QString HeaderMargin = QStringLiteral("差价合计");
const QString Amount = QStringLiteral("金额");

bool sameNumber(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.toDouble() == b.toDouble();
}

// Whether the lines price and count exactly as the stored ones do.
bool linesAsStored(const Document& doc, const Document& stored)
{
    // This must come first: the loop below, and keepStored after it, index the stored lines by the
    // positions of doc's lines.
    if (doc.lines.size() != stored.lines.size())
        return false;
    const QStringList numbers{doc.info().quantityColumn, QStringLiteral("进价"), SalePriceColumn(doc.kind)};
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const DocumentLine& now = doc.lines.at(i);
        const DocumentLine& was = stored.lines.at(i);
        for (const QString& text : {QStringLiteral("编号"), QStringLiteral("单位")})
            if (now.text(text).compare(was.text(text), Qt::CaseInsensitive) != 0)
                return false;
        for (const QString& column : numbers)
            if (!sameNumber(now.value(column), was.value(column)))
                return false;
    }
    return true;
}

// Call only after linesAsStored has agreed. A column the stored document lacks is not cleared, so
// doc keeps whatever it carries there.
void keepStored(Document& doc, const Document& stored)
{
    QStringList lineColumns{CostSum, SaleSum, LineMargin};
    if (doc.kind == DocumentKind::Sale)
        lineColumns << Amount;
    for (qsizetype i = 0; i < doc.lines.size(); ++i)
        for (const QString& column : lineColumns)
            if (stored.lines.at(i).cells.contains(column))
                doc.lines[i].set(column, stored.lines.at(i).value(column));
    for (const QString& column : {CostSum, SaleSum, HeaderMargin})
        if (stored.header.contains(column))
            doc.header.insert(column, stored.header.value(column));
}

} // namespace

// A sale's line is priced by its 单价 and carries the amount in 金额 as well.
QString SalePriceColumn(DocumentKind kind)
{
    return kind == DocumentKind::Sale ? QStringLiteral("单价") : QStringLiteral("售价");
}

// Must name every line column that linesAsStored and keepStored use: keepStored skips an amount
// column that was not read, and the amount handed in would then stand.
QSet<QString> LineColumnsTotalsRead(DocumentKind kind)
{
    QSet<QString> columns{QStringLiteral("编号"), QStringLiteral("单位"), KindInfo(kind).quantityColumn,
                          QStringLiteral("进价"), SalePriceColumn(kind), CostSum, SaleSum, LineMargin};
    if (kind == DocumentKind::Sale)
        columns << Amount;
    return columns;
}

namespace {

// Each line's cost and sale amount and their margin, worked out as the lines are stored.
// Throws rt::OverflowError when one leaves the currency range.
template <typename Each>
void eachLineAmount(const Document& doc, Each each)
{
    const QString quantity = doc.info().quantityColumn;
    const QString salePrice = SalePriceColumn(doc.kind);
    const QString costPrice = QStringLiteral("进价");
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const DocumentLine& line = doc.lines.at(i);
        const double q = line.number(quantity);
        // Cost and sale are rounded before the margin is taken, so the margin is the difference of
        // the two stored amounts. With quantity 3, cost 0.333 and sale 0.50 that is 1.00, 1.50 and
        // 0.50, not 0.501.
        const rt::Currency cost = rt::CentsOf(q * line.number(costPrice));
        const rt::Currency sale = rt::CentsOf(q * line.number(salePrice));
        each(i, cost, sale, sale - cost);
    }
}

} // namespace

void TakeTotalsFromLines(Document& doc, const Document* stored)
{
    if (doc.kind == DocumentKind::StockTaking)
        return;
    if (stored && linesAsStored(doc, *stored)) {
        keepStored(doc, *stored);
        return;
    }
    rt::Currency costTotal, saleTotal;
    // The callback writes into the lines being walked. That works because it sets amount columns
    // only, never a quantity or price, and adds no line.
    eachLineAmount(doc, [&](qsizetype i, rt::Currency cost, rt::Currency sale, rt::Currency margin) {
        DocumentLine& line = doc.lines[i];
        line.set(CostSum, cost.toDouble());
        line.set(SaleSum, sale.toDouble());
        line.set(LineMargin, margin.toDouble());
        if (doc.kind == DocumentKind::Sale)
            line.set(Amount, sale.toDouble());
        costTotal += cost;
        saleTotal += sale;
    });
    doc.header.insert(CostSum, costTotal.toDouble());
    doc.header.insert(SaleSum, saleTotal.toDouble());
    doc.header.insert(HeaderMargin, (saleTotal - costTotal).toDouble());
}

void CheckTotalsFit(const Document& doc)
{
    if (doc.kind == DocumentKind::StockTaking)
        return;
    // The difference at the end is taken only for its overflow: two totals that each fit can still
    // lie too far apart, such as a large negative cost and a large positive sale.
    rt::Currency costTotal, saleTotal;
    eachLineAmount(doc, [&](qsizetype, rt::Currency cost, rt::Currency sale, rt::Currency) {
        costTotal += cost;
        saleTotal += sale;
    });
    (void)(saleTotal - costTotal);
}

// Negative for a shortage: 10 before, 8 after at 1.50 gives -3.00.
rt::Currency CountLineAmount(const CountLine& line)
{
    return rt::CentsOf((line.after - line.before) * line.price);
}

CountTotals CountTotalsOf(const std::vector<CountLine>& lines, const std::vector<rt::Currency>* lineAmounts)
{
    CountTotals t;
    // Summed unrounded, unlike the line amounts: two lines of 1 × 0.333 give 0.666 and so 0.67,
    // where rounding each would give 0.66.
    double before = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        before += lines[i].before * lines[i].price;
        t.difference += lineAmounts && i < lineAmounts->size() ? (*lineAmounts)[i] : CountLineAmount(lines[i]);
    }
    t.before = rt::CentsOf(before);
    t.after = t.before + t.difference;
    return t;
}

} // namespace qz::data

/*
 * Decides from plain values where the sale entry walk halts and how its prices, factors and
 * quantities read. The caller fills a SaleWalk, acts on the stop returned and asks again, while
 * the text helpers turn box contents into line values.
 */
#include "documents/salepickerrules.h"

#include "documents/pickerrules.h"
#include "data/batchprice.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"

namespace qz::documents {

namespace {

// A value as a single-precision column holds it, read back at its 7 significant digits.
double Single(double value)
{
    return QString::number(double(float(value)), 'g', 7).toDouble();
}

} // namespace

SaleStop NextSaleStop(SaleWalk& w)
{
    // The order matters, as the first match wins: with stock 5 and quantity 8 the walk stops at
    // TooMuch before a batch is chosen, while quantity 0 passes that test and is caught only after
    // the batch step.
    if (w.stock <= 0)
        return SaleStop::NoStock;
    if (UnitStops(w.unitsEqual, w.unitText, w.unitDone))
        return SaleStop::Unit;
    if (w.stock < w.quantity)
        return SaleStop::TooMuch;
    if (!w.batchDone)
        return SaleStop::BatchStep;
    if (w.quantity == 0)
        return SaleStop::Quantity;
    // The visited flags are only read here; until the caller sets them, the same stop comes back.
    if (!w.priceVisited)
        return SaleStop::PriceVisit;
    if (w.price == 0)
        return SaleStop::PriceZero;
    if (w.factorShown && !w.factorVisited)
        return SaleStop::FactorVisit;
    if (BelowCost(w.net, w.cost))
        return SaleStop::BelowCost;
    return SaleStop::WriteLine;
}

double FactorOf(const QString& factorText)
{
    // As a float, 0.9 is about 0.89999998; seven digits bring back 0.9, so the product carries no
    // stray digits.
    const double f = Single(BoxValue(factorText));
    return f == 0 ? 1.0 : f;
}

QString NetPriceText(const QString& priceText, const QString& factorText)
{
    return rt::FullPriceText(rt::PriceTimes(BoxValue(priceText), FactorOf(factorText)), 3);
}

bool BelowCost(double price, double cost)
{
    const QString shown = rt::PricePattern(0);
    return rt::Format(cost, shown).toDouble() > rt::Format(price, shown).toDouble();
}

QString MarkupText(double price, double percent)
{
    // 15 percent gives the factor 1.15 and -5 gives 0.95.
    return rt::FullPriceText(rt::PriceTimes(price, rt::NumberText((100 + percent) / 100).toDouble()), 2);
}

QString SaleQuantityText(double quantity)
{
    return StockInQuantityText(quantity);
}

bool FactorChanged(const QVariant& stored, const QString& factorText)
{
    if (stored.isNull())
        return true;
    bool ok = false;
    const double old = stored.toDouble(&ok);
    if (!ok)
        return true;
    // Both sides are narrowed to float, since a stored 0.89999998 and a typed 0.9 differ as
    // doubles.
    return float(old) != float(BoxValue(factorText));
}

std::optional<double> LoosePrice(double linePrice, const QString& lineUnit, const CatalogDrug& drug)
{
    if (drug.ratioMissingFor(lineUnit))
        return std::nullopt;
    return data::LooseBatchPrice(linePrice, lineUnit, drug.wholeUnit, drug.ratio);
}

} // namespace qz::documents

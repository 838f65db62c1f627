/*
 * Turns one price of a document line into the text it takes after scaling. ScaleFactor makes the
 * multiplier, and ScaledPriceText chooses between a plain three-decimal result and the loose-unit
 * routes. Neither function keeps state, so lines can be scaled in any order.
 */
#include "documents/pricescaling.h"

#include "data/batchprice.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"

namespace qz::documents {

namespace {

const QString WholePattern = QStringLiteral("0.000");

} // namespace

double ScaleFactor(float coefficient)
{
    return 1.0 + QString::number(double(coefficient), 'g', 7).toDouble();
}

QString ScaledPriceText(double price, double factor, const QString& unit, const std::optional<data::DrugUnits>& drug,
                        LoosePriceScaling loose)
{
    // The ratio tests come before the divisions below and keep zero out of them; with no drug, the
    // first test stops the rest from reading it.
    const bool loosePrice = drug && drug->ratio > 0 && drug->ratio != 1 && drug->wholeUnit != drug->looseUnit
                            && !data::IsWholeUnit(unit, drug->wholeUnit, drug->ratio);
    if (!loosePrice)
        return rt::Format(rt::PriceTimes(price, factor), WholePattern);
    if (loose == LoosePriceScaling::AllDigits)
        return rt::FullPriceText(rt::PriceTimes(price, factor), 3);
    const double whole = data::WholeUnitPrice(price, drug->ratio);
    // Rounds before dividing: 1.25 a whole unit at factor 1.1 becomes 1.375, and only that is
    // split by the ratio.
    const double scaled = rt::Format(rt::PriceTimes(whole, factor), WholePattern).toDouble();
    // A cost is divided as LooseBatchPrice divides a whole line's, so both key one row.
    const double share = loose == LoosePriceScaling::DividedFromWholeUnit ? scaled / drug->ratio
                                                                          : rt::PriceShare(scaled, drug->ratio);
    return rt::FullPriceText(share, 3);
}

} // namespace qz::documents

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
    const bool loosePrice = drug && drug->ratio > 0 && drug->ratio != 1 && drug->wholeUnit != drug->looseUnit
                            && !data::IsWholeUnit(unit, drug->wholeUnit, drug->ratio);
    if (!loosePrice)
        return rt::Format(rt::PriceTimes(price, factor), WholePattern);
    if (loose == LoosePriceScaling::AllDigits)
        return rt::FullPriceText(rt::PriceTimes(price, factor), 3);
    const double whole = data::SalePriceInUnit(price, drug->wholeUnit, *drug);
    const double scaled = rt::Format(rt::PriceTimes(whole, factor), WholePattern).toDouble();
    return rt::FullPriceText(rt::PriceShare(scaled, drug->ratio), 3);
}

} // namespace qz::documents

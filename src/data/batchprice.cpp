#include "data/batchprice.h"

#include "data/stockkey.h"
#include "platform/dao/database.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"

#include <cmath>
#include <optional>

namespace qz::data {

bool IsWholeUnit(const QString& unit, const QString& wholeUnit, double ratio)
{
    return IsWholeUnit(unit, wholeUnit) && ratio > 0;
}

namespace {

// The shortest price near loose × ratio (fewest significant digits) that `back` takes as giving
// the loose price again; none when only the fifteen digits of the product do.
template <class Back>
std::optional<double> ShortestWholePrice(double loosePrice, double ratio, Back&& back)
{
    const double product = loosePrice * ratio;
    for (int digits = 1; digits < 15; ++digits) {
        const double w = QString::number(product, 'g', digits).toDouble();
        if (back(w))
            return w;
    }
    return std::nullopt;
}

} // namespace

double WholeUnitPrice(double loosePrice, double ratio)
{
    if (!(ratio > 0) || ratio == 1 || !std::isfinite(loosePrice))
        return loosePrice * ratio;
    // A loose price comes from a whole one either divided (a receipt's cost, the nearest fifteen
    // digits) or shared out (a sale price, the fifteenth digit rounded up): either way back is
    // the whole price the clerk gave. loose × ratio itself carries the rounding's tail
    // (24 × 0.0139583333333334 is 0.335000000000002).
    return ShortestWholePrice(loosePrice, ratio, [&](double w) {
               return SameBatchPrice(w / ratio, loosePrice) || SameBatchPrice(rt::PriceShare(w, ratio), loosePrice);
           }).value_or(rt::NumberText(loosePrice * ratio).toDouble());
}

double BatchPriceInUnit(double loosePrice, const QString& unit, const QString& wholeUnit, double ratio)
{
    return IsWholeUnit(unit, wholeUnit, ratio) ? WholeUnitPrice(loosePrice, ratio) : loosePrice;
}

double SalePriceInUnit(double loosePrice, const QString& unit, const QString& wholeUnit, const QString& looseUnit,
                       double ratio)
{
    const bool whole = IsWholeUnit(unit, wholeUnit, ratio);
    if (ratio <= 0 || ratio == 1 || wholeUnit == looseUnit)
        return whole ? loosePrice * ratio : loosePrice;
    const double wholePrice = WholeUnitPrice(loosePrice, ratio);
    return whole ? wholePrice : rt::PriceShare(wholePrice, ratio);
}

bool IsCataloguePrice(double linePrice, const QString& unit, const QString& wholeUnit, const QString& looseUnit,
                      double ratio, double catalogueLoose)
{
    const QString held = rt::NumberText(catalogueLoose);
    const double perUnit = IsWholeUnit(unit, wholeUnit, ratio) ? ratio : 1.0;
    return rt::NumberText(linePrice / perUnit) == held || rt::NumberText(rt::PriceShare(linePrice, perUnit)) == held
           || rt::NumberText(SalePriceInUnit(catalogueLoose, unit, wholeUnit, looseUnit, ratio)) == rt::NumberText(linePrice);
}

double LooseBatchPrice(double linePrice, const QString& unit, const QString& wholeUnit, double ratio)
{
    return IsWholeUnit(unit, wholeUnit, ratio) ? linePrice / ratio : linePrice;
}

double OlderLineBatchKeyPrice(dao::Database& db, const QString& room, const QString& drug, const QString& batch,
                              double linePrice, const QString& unit, const DrugUnits& drugUnits)
{
    const DrugUnits* d = &drugUnits;
    const double loose = LooseBatchPrice(linePrice, unit, *d);
    if (!IsWholeUnit(unit, d->wholeUnit, d->ratio) || d->ratio == 1)
        return loose;
    const double rounded = RoundedPrice(loose);
    const QString prefix = StockBatchKeyWithoutPrice(room, drug, batch);
    std::optional<double> nearest;
    double distance = 0;
    bool tie = false;
    db.forEachRow(QStringLiteral("SELECT \"Index\" FROM \"FCKC\" WHERE \"库房\" = ? AND \"编号\" = ? AND \"批号\" = ?"),
                  {room, drug, batch}, [&](const QVariantList& row) {
                      const QString index = row.value(0).toString();
                      if (index.size() <= prefix.size() || index.left(prefix.size()).compare(prefix, Qt::CaseInsensitive) != 0)
                          return true;
                      const QString priceText = index.mid(prefix.size());
                      if (!IsOlderKeyPriceText(priceText))
                          return true;
                      bool ok = false;
                      const double keyed = priceText.toDouble(&ok);
                      if (!ok)
                          return true;
                      const double away = std::abs(keyed - loose);
                      if (RoundedPrice(keyed) == rounded) {
                          nearest = keyed;
                          tie = false;
                          return false;
                      }
                      if (!nearest || away < distance) {
                          nearest = keyed;
                          distance = away;
                          tie = false;
                      } else if (away == distance) {
                          tie = true;
                      }
                      return true;
                  });
    if (!nearest || RoundedPrice(*nearest) == rounded)
        return loose;
    // The key's own rounding (half a step of three decimals), the cell's (half a step, shrunk by
    // the ratio) and the chooser's four-decimal list (half a step): a key farther away is
    // another purchase price.
    const double reach = 0.0005 + 0.0005 / d->ratio + 0.00005 + 1e-9;
    if (tie || distance > reach)
        return loose;
    return *nearest;
}

} // namespace qz::data

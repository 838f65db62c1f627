// 价格 (the whole document's prices times one factor) as a rule without its window: the text a
// line's price cell takes. Use it for every price the command scales, so that the sales and the
// stock-in windows scale a line alike whichever unit it is in.
//
// A price in the whole unit, or of a drug without a pack ratio, is scaled and written as a grid
// writes a price, to three decimals. A price in the loose unit is too small for three decimals
// (a 件 of 1,000 at 10.125 is 0.010125 a 片):
// - a sale's (SharedFromWholeUnit) is the whole unit's price it came from
//   (data::WholeUnitPrice), scaled to three decimals and shared out again (rt::PriceShare), so a
//   whole unit's worth of loose units still costs the whole unit: 10.125 a 件 of 1,000 raised
//   15 % is 11.644 a 件 and 0.011644 a 片;
// - a stock-in's cost (DividedFromWholeUnit) is the whole unit's cost scaled to three decimals
//   and divided by 整散比, as a line in the whole unit keys its batch: 10 盒 at 12.31 and 23 片
//   at 12.31 / 24 raised 33.3 % are 16.409 a 盒 and 16.409 / 24 a 片, one batch at one cost on
//   one row still;
// - a stock-in's sale price (AllDigits) keeps every digit, as a price typed would: 0.0012346
//   raised 10 % is 0.00135806.
// The factor is 1 plus the coefficient (ScaleFactor); −1 makes every price 0.
#pragma once

#include "data/druglookup.h"

#include <QString>
#include <optional>

namespace qz::documents {

enum class LoosePriceScaling { SharedFromWholeUnit, DividedFromWholeUnit, AllDigits };

// 1 plus the coefficient asked for, held as a Single and read back at its 7 significant digits
// (0.15 is 1.15, not 1.14999997615814).
double ScaleFactor(float coefficient);

// The cell text of price (per unit) scaled by factor; drug: the line's, none when the catalogue
// lacks it (the price then counts as a whole unit's).
QString ScaledPriceText(double price, double factor, const QString& unit, const std::optional<data::DrugUnits>& drug,
                        LoosePriceScaling loose);

} // namespace qz::documents

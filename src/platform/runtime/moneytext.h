#pragma once

// The one rounding of money the program stores, shows, prints and sums, and the text of a unit
// price. Use CentsOf for every line amount (quantity × price) and add those amounts for a
// document's totals, so that a slip's lines add up to its total; use PricePattern wherever a
// batch's or a line's unit price is shown.
//
// - CentsOf rounds once to the cent, halves away from zero, on the value's 15-significant-digit
//   figure (decimalrounding.h), never first to four places: 0.15 × 6.633 = 0.99495 gives 0.99,
//   3 × 0.145 (0.43499999999999994 in binary) gives 0.44. Beyond the Currency range, or not
//   finite: OverflowError.
// - A unit price shows the decimals it has, at least minDecimals (2, or 3 where the column had
//   three), trailing zeros dropped beyond those, to PriceDecimals places: a batch price per loose
//   unit often needs more than two (0.38575 a 粒, 0.0012346 at a ratio of 1,000), a long
//   quotient (12.32 / 24) no more than a clerk can read.
//
// Example: CentsOf(1.005).toString() == "1.01"; PriceText(0.38575) == "0.38575";
//          PriceText(1.2) == "1.20"; PriceText(12.32 / 24) == "0.51333333".

#include "currency.h"

#include <QString>

namespace qz::rt {

Currency CentsOf(double value);

inline constexpr int PriceDecimals = 8;
QString PricePattern(int minDecimals = 2);
QString PriceText(double value, int minDecimals = 2);

} // namespace qz::rt

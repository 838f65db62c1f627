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

// A price as a sentence names it (a question, a refusal): as a clerk reads it, at most
// PriceDecimals decimals, without trailing zeros or a point after a whole price, never in
// exponent form: 3, 0.5, 11.2, 0.51333333 (12.32 / 24), 0.0000123.
QString PriceWords(double value);

// A sales line's unit price with every one of its fifteen significant digits, at least
// minDecimals: the loose price of a box of 24 at 0.335 is 0.0139583333333334, and a slip that
// printed it cut to eight decimals would no longer multiply out to the amount it prints.
QString FullPricePattern(int minDecimals = 2);
QString FullPriceText(double value, int minDecimals = 2);

// A price shared out or scaled on its decimal figure (each operand's 15 significant digits),
// kept to 15 significant digits with the last one rounded away from zero when more digits
// follow. Rounded that way, ratio × PriceShare(price, ratio) is never less than price, so
// N × ratio loose units come to the cent N whole units come to, a half cent included
// (10.125 a box of 7: 1.44642857142858 a piece; 7 pieces 10.13, as the box), and the same
// holds after PriceTimes with a discount factor. An exact result is kept as it is
// (12345.675 / 1000 = 12.345675). A divisor of 0 leaves the price as it stands.
double PriceShare(double price, double divisor);
double PriceTimes(double price, double factor);

} // namespace qz::rt

#pragma once

// The one rule by which the program rounds a double to decimal places: number
// patterns (and with them every price rounded through "0.###"), Currency, and
// the amounts the dao layer stores in Currency columns all come here.
//
// The value is first written with 15 significant digits, exactly as NumberText
// shows it, and that decimal text is rounded. A computed product carries binary
// noise past the 15th digit that no screen ever shows: 3 * 0.145 is
// 0.43499999999999994 in binary but 0.435 to the user, and must round as 0.435
// does. Likewise 2.675, stored as 2.67499999999999982…, rounds as 2.675.
// Places beyond the 15th significant digit count as zeros.
//
// Example: RoundScaled(3 * 0.145, 2, Tie::AwayFromZero) gives {false, "44"}.

#include <string>

namespace qz::rt::detail {

// The 15 significant digits of |value|, trailing zeros dropped (at least one
// digit is left): |value| = d.ddd… × 10^exponent. value must be finite; 0 gives
// {"0", 1, 0}.
struct SignificantDigits
{
    char digits[15];
    int count = 0;
    int exponent = 0;
};
SignificantDigits FifteenDigits(double value);

enum class Tie { AwayFromZero, ToEven };

struct ScaledDecimal
{
    bool negative = false; // never set when digits is "0"
    std::string digits;    // |value| * 10^places rounded to a whole number; no leading zeros, "0" for zero
};

// value must be finite; places >= 0.
ScaledDecimal RoundScaled(double value, int places, Tie tie);

} // namespace qz::rt::detail

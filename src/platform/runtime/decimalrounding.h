#pragma once

// Rounding of a double on its DECIMAL value, shared by the number patterns and
// Currency. A double such as 2.675 is stored as 2.67499999…; people and the
// documents they compare against expect 2.68, so we round the shortest decimal
// text that reads back as the same double, never the binary value.
//
// Example: RoundScaled(2.675, 2, Tie::AwayFromZero) gives {false, "268"}.

#include <string>

namespace qz::rt::detail {

enum class Tie { AwayFromZero, ToEven };

struct ScaledDecimal
{
    bool negative = false; // never set when digits is "0"
    std::string digits;    // |value| * 10^places rounded to a whole number; no leading zeros, "0" for zero
};

// value must be finite; places >= 0.
ScaledDecimal RoundScaled(double value, int places, Tie tie);

} // namespace qz::rt::detail

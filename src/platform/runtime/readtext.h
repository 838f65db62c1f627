#pragma once

// Reading a stored text strictly, as the settings store does for check boxes and
// Boolean options. Unlike LeadingNumber, a text that is not wholly a number
// cannot be read: the caller decides what an unreadable value means.

#include <QString>

#include <optional>

namespace qz::rt {

// The text as a number when it is numeric text and nothing else: blanks around
// it, an optional sign, digits with at most one decimal point ("5." and ".5"
// count) and an optional exponent (E or D). Empty, "1,000", "12abc", "abc" and
// numbers beyond the range of a double give nothing.
// Example: ReadAsExactNumber(" 1 ") == 1.0; ReadAsExactNumber("1x") is empty.
std::optional<double> ReadAsExactNumber(const QString &text);

// "True" and "False" in any case (blanks around them allowed), or any numeric
// text as above: 0 is false, every other number true. Anything else gives nothing.
// Example: ReadAsBoolean("2") == true; ReadAsBoolean("yes") is empty.
std::optional<bool> ReadAsBoolean(const QString &text);

} // namespace qz::rt

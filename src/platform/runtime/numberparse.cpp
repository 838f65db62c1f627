/*
 * Rebuilds a plain decimal text from the collected parts and lets std::from_chars convert it, so
 * the locale plays no role. The sign is applied last, to a nonzero result.
 */
#include "numberparse.h"

#include <charconv>
#include <system_error>

namespace qz::rt::detail {

long ClampedExponent(const std::string &digits, bool negative)
{
    constexpr long limit = 100000;
    long value = 0;
    for (char d : digits) {
        value = value * 10 + (d - '0');
        // Checked after each digit, so value never passes 1000009 and fits even a 32-bit long.
        if (value > limit) {
            value = limit;
            break;
        }
    }
    return negative ? -value : value;
}

std::optional<double> ToDouble(const NumberParts &parts)
{
    const std::string all = parts.whole + parts.fraction;
    const auto firstNonZero = all.find_first_not_of('0');
    if (firstNonZero == std::string::npos)
        return 0.0;

    std::string text = (parts.whole.empty() ? std::string("0") : parts.whole);
    if (!parts.fraction.empty())
        text += '.' + parts.fraction;
    text += 'e' + std::to_string(parts.exponent);

    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Power of ten of the first significant digit decides which way it fell out.
        const long magnitude = static_cast<long>(parts.whole.size()) - static_cast<long>(firstNonZero) - 1
                               + parts.exponent;
        // from_chars reports too large and too small alike. "1e400" gives 1 - 0 - 1 + 400 = 400,
        // an overflow; "0.001e-400" gives 1 - 3 - 1 - 400 = -403, which counts as 0.
        if (magnitude > 0)
            return std::nullopt;
        return 0.0;
    }
    if (result.ec != std::errc())
        return 0.0;
    if (value == 0.0)
        return 0.0;
    return parts.negative ? -value : value;
}

} // namespace qz::rt::detail

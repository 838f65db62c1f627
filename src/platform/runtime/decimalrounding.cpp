#include "decimalrounding.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace qz::rt::detail {

namespace {

// Adds one to a string of decimal digits ("" counts as 0).
void Increment(std::string &digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

} // namespace

ScaledDecimal RoundScaled(double value, int places, Tie tie)
{
    ScaledDecimal result;
    if (value == 0.0) {
        result.digits = "0";
        return result;
    }

    // Without a precision to_chars gives the shortest text that reads back as
    // the same double: "2.675e+00", "5e-01".
    char buf[64];
    const auto conv = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string text(buf, conv.ptr);
    const auto ePos = text.find('e');
    std::string mantissa;
    for (std::size_t i = 0; i < ePos; ++i) {
        if (text[i] != '.')
            mantissa.push_back(text[i]);
    }
    const int exponent = std::atoi(text.c_str() + ePos + 1);

    // Digits of |value| * 10^places that lie before its decimal point.
    const long keep = static_cast<long>(exponent) + 1 + places;
    const long length = static_cast<long>(mantissa.size());

    std::string kept;
    if (keep >= length) {
        kept = mantissa + std::string(static_cast<std::size_t>(keep - length), '0');
    } else if (keep >= 0) {
        kept = mantissa.substr(0, static_cast<std::size_t>(keep));
        const char first = mantissa[static_cast<std::size_t>(keep)];
        // The shortest text ends in a non-zero digit, so anything after the
        // first dropped digit makes the rest more than an exact half.
        const bool moreAfter = keep + 1 < length;
        bool up = false;
        if (tie == Tie::AwayFromZero) {
            up = first >= '5';
        } else {
            const bool lastOdd = !kept.empty() && ((kept.back() - '0') % 2 == 1);
            up = first > '5' || (first == '5' && (moreAfter || lastOdd));
        }
        if (up)
            Increment(kept);
    }
    // keep < 0: the value is below half a unit of the last place; it rounds to 0.

    const auto nonZero = kept.find_first_not_of('0');
    result.digits = nonZero == std::string::npos ? std::string("0") : kept.substr(nonZero);
    result.negative = value < 0 && result.digits != "0";
    return result;
}

} // namespace qz::rt::detail

#include "decimalrounding.h"

#include <charconv>
#include <cmath>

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

SignificantDigits FifteenDigits(double value)
{
    // to_chars rounds the binary value itself: "d.ddddddddddddddde+XX".
    char text[32];
    const auto conv = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 14);
    SignificantDigits s;
    const char *p = text;
    for (; p != conv.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            s.digits[s.count++] = *p;
    }
    while (s.count > 1 && s.digits[s.count - 1] == '0')
        --s.count;

    // p is at the 'e'; a sign and at least two digits follow.
    const bool negativeExponent = p[1] == '-';
    int exponent = 0;
    for (p += 2; p != conv.ptr; ++p)
        exponent = exponent * 10 + (*p - '0');
    s.exponent = negativeExponent ? -exponent : exponent;
    return s;
}

ScaledDecimal RoundScaled(double value, int places, Tie tie)
{
    ScaledDecimal result;
    if (value == 0.0) {
        result.digits = "0";
        return result;
    }

    const SignificantDigits s = FifteenDigits(value);

    // Digits of |value| * 10^places that lie before its decimal point.
    const long keep = static_cast<long>(s.exponent) + 1 + places;
    std::string &kept = result.digits;
    if (keep >= s.count) {
        kept.assign(s.digits, static_cast<std::size_t>(s.count));
        kept.append(static_cast<std::size_t>(keep - s.count), '0');
    } else if (keep >= 0) {
        kept.assign(s.digits, static_cast<std::size_t>(keep));
        const char first = s.digits[keep];
        // Trailing zeros are gone, so any digit after the first dropped one
        // makes the rest more than an exact half.
        const bool moreAfter = keep + 1 < s.count;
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
    // Otherwise kept starts with the first significant digit or with a carry: no leading zeros.

    if (kept.empty())
        kept = "0";
    result.negative = value < 0 && kept != "0";
    return result;
}

} // namespace qz::rt::detail

#pragma once

// Turning the parts of a decimal number text into a double, shared by the
// lenient leading-number rule and the strict reading of stored texts.

#include <QChar>

#include <optional>
#include <string>

namespace qz::rt::detail {

// The blanks a number text may carry: not the full-width space, which is no blank of a number.
inline bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

inline bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The letters that open an exponent: E as written today, D as older programs wrote doubles.
inline bool IsExponentLetter(QChar c)
{
    return c == u'E' || c == u'e' || c == u'D' || c == u'd';
}

struct NumberParts
{
    bool negative = false;
    std::string whole;    // ASCII digits before the point
    std::string fraction; // ASCII digits after the point
    long exponent = 0;
};

// Exponent digits as a number, held far beyond any double's range so that a
// long run of digits cannot overflow the count itself.
long ClampedExponent(const std::string &digits, bool negative);

// The value, or nothing when its magnitude exceeds the range of a double.
// Magnitudes too small to represent give 0. A negative zero comes back as 0.
std::optional<double> ToDouble(const NumberParts &parts);

} // namespace qz::rt::detail

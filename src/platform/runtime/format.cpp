/*
 * Writes doubles, dates and cell texts as display text. The pattern is parsed first; a number then
 * goes through RoundScaled, whose digit string FormatNumber lays out, while a date goes through
 * FormatDateWith. The text overload picks between the two by the pattern's form and hands back
 * text it cannot read. NumberText needs no pattern and works from the same fifteen digits. An
 * unsupported pattern throws std::invalid_argument, a non-finite double OverflowError.
 */
#include "format.h"

#include "dates.h"
#include "decimalrounding.h"
#include "readtext.h"
#include "overflowerror.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace qz::rt {

namespace {

// Counts taken from a parsed pattern: "0.00##" gives wholeZeros 1, point true, fractionZeros 2 and
// fractionHashes 2.
struct NumberPattern
{
    int wholeZeros = 0;
    bool point = false;
    int fractionZeros = 0;
    int fractionHashes = 0;
};

std::optional<NumberPattern> ParseNumberPattern(const QString &pattern)
{
    NumberPattern p;
    qsizetype i = 0;
    const qsizetype n = pattern.size();
    while (i < n && pattern.at(i) == u'0') {
        ++p.wholeZeros;
        ++i;
    }
    if (p.wholeZeros == 0)
        return std::nullopt;
    if (i < n && pattern.at(i) == u'.') {
        p.point = true;
        ++i;
        while (i < n && pattern.at(i) == u'0') {
            ++p.fractionZeros;
            ++i;
        }
        while (i < n && pattern.at(i) == u'#') {
            ++p.fractionHashes;
            ++i;
        }
    }
    // The whole pattern must be used up, so "0.#0" is refused at its last "0". A bare "0." passes.
    if (i != n)
        return std::nullopt;
    return p;
}

QString FormatNumber(double value, const NumberPattern &p)
{
    if (!std::isfinite(value))
        throw OverflowError();

    const int places = p.fractionZeros + p.fractionHashes;
    const auto scaled = detail::RoundScaled(value, places, detail::Tie::AwayFromZero);
    const std::string &digits = scaled.digits;

    // Leading zeros make up the places and the pattern's whole digits.
    const std::size_t placeCount = static_cast<std::size_t>(places);
    // 0.05 with "0.00" arrives as digits "5"; the length becomes 2 + 1 = 3, the pad 2, and digitAt
    // reads "005", split into "0" and "05". Since a pattern has at least one whole zero,
    // wholeLength is never 0.
    const std::size_t length = std::max(digits.size(), placeCount + static_cast<std::size_t>(p.wholeZeros));
    const std::size_t pad = length - digits.size();
    const auto digitAt = [&](std::size_t i) { return i < pad ? '0' : digits[i - pad]; };
    const std::size_t wholeLength = length - placeCount;

    // Optional places ("#") drop their trailing zeros, down to the fixed ones.
    std::size_t fractionLength = placeCount;
    // 2.5 with "0.###" arrives as "2500", and the fraction shrinks from three digits to one. With
    // fixed zeros the loop stops at their count.
    while (fractionLength > static_cast<std::size_t>(p.fractionZeros) && digitAt(wholeLength + fractionLength - 1) == '0')
        --fractionLength;

    std::string out;
    out.reserve(length + 2);
    if (scaled.negative)
        out += '-';
    for (std::size_t i = 0; i < wholeLength; ++i)
        out += digitAt(i);
    if (p.point) {
        out += '.';
        for (std::size_t i = wholeLength; i < wholeLength + fractionLength; ++i)
            out += digitAt(i);
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

// Splits a date pattern into runs; returns nothing when a run of y, m or d is
// not one of the lengths we write.
std::optional<QString> FormatDateWith(const QDate &date, const QString &pattern)
{
    QString out;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern.at(i).toLower();
        // The comparison is on the lower-cased letter, but other characters are copied from the
        // pattern itself and keep their case.
        if (c != u'y' && c != u'm' && c != u'd') {
            out += pattern.at(i);
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < n && pattern.at(i + run).toLower() == c)
            ++run;
        i += run;
        if (c == u'y' && run == 4)
            out += QString::number(date.year()).rightJustified(4, u'0');
        else if (c == u'y' && run == 2)
            out += QString::number(date.year() % 100).rightJustified(2, u'0');
        else if (c == u'm' && run == 2)
            out += QString::number(date.month()).rightJustified(2, u'0');
        else if (c == u'd' && run == 2)
            out += QString::number(date.day()).rightJustified(2, u'0');
        else
            return std::nullopt;
    }
    return out;
}

// A date pattern names at least one part of the date, each in a form we write.
bool IsDatePattern(const QString &pattern)
{
    static const QString lettersOfADate = QStringLiteral("yYmMdD");
    const bool namesAPart = std::any_of(pattern.begin(), pattern.end(),
                                        [](QChar c) { return lettersOfADate.contains(c); });
    // A trial run on a fixed valid date: acceptance depends on the pattern alone, so callers may
    // dereference FormatDateWith's result once this has returned true.
    return namesAPart && FormatDateWith(QDate(2000, 1, 1), pattern).has_value();
}

[[noreturn]] void Unsupported(const QString &pattern)
{
    throw std::invalid_argument("unsupported format pattern: " + pattern.toStdString());
}

} // namespace

QString Format(double value, const QString &pattern)
{
    const auto p = ParseNumberPattern(pattern);
    if (!p)
        Unsupported(pattern);
    return FormatNumber(value, *p);
}

QString Format(const QDate &date, const QString &pattern)
{
    // The pattern is checked before the date, so a wrong pattern throws even when the date is
    // null.
    if (!IsDatePattern(pattern))
        Unsupported(pattern);
    if (!date.isValid())
        return QString();
    return *FormatDateWith(date, pattern);
}

QString Format(const QString &text, const QString &pattern)
{
    // The order cannot change the result: a number pattern holds no letters and a date pattern
    // needs one. A number text too large for a double reads as nothing and so comes back unchanged
    // instead of raising OverflowError.
    if (const auto p = ParseNumberPattern(pattern)) {
        const auto number = ReadAsExactNumber(text);
        return number ? FormatNumber(*number, *p) : text;
    }
    if (!IsDatePattern(pattern))
        Unsupported(pattern);
    // Two-digit years are read as 20yy here: "26-1-5" under "yyyy-MM-dd" becomes "2026-01-05".
    const auto date = ParseExpiryText(text);
    return date ? *FormatDateWith(*date, pattern) : text;
}

QString NumberText(double value)
{
    if (!std::isfinite(value))
        throw OverflowError();
    // Negative zero compares equal too, so it never shows a minus.
    if (value == 0.0)
        return QStringLiteral("0");

    // The same 15 digits that Format and Currency round from.
    const auto s = detail::FifteenDigits(value);
    const std::string digits(s.digits, static_cast<std::size_t>(s.count));
    const int exponent = s.exponent;

    std::string out = value < 0 ? "-" : "";
    // 0.0001 has exponent -4 and is written out; 0.00001 has -5 and becomes "1E-05".
    if (exponent < -4 || exponent >= 15) {
        out += digits[0];
        if (digits.size() > 1)
            out += '.' + digits.substr(1);
        out += exponent < 0 ? "E-" : "E+";
        const std::string e = std::to_string(std::abs(exponent));
        out += (e.size() < 2 ? "0" : "") + e;
    } else if (exponent < 0) {
        // 0.00012 has digits "12" and exponent -4, so three zeros go between the point and the
        // digits.
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        // 1200 has digits "12" and four whole places, so two zeros are appended; 12.5 has "125"
        // and two whole places, so the point falls inside the digits.
        if (digits.size() <= whole) {
            out += digits + std::string(whole - digits.size(), '0');
        } else {
            out += digits.substr(0, whole) + '.' + digits.substr(whole);
        }
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

} // namespace qz::rt

#include "format.h"

#include "dates.h"
#include "decimalrounding.h"
#include "readtext.h"
#include "overflowerror.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace qz::rt {

namespace {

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

    std::string digits = scaled.digits;
    const std::size_t minLength = static_cast<std::size_t>(places + p.wholeZeros);
    if (digits.size() < minLength)
        digits.insert(0, minLength - digits.size(), '0');

    const std::size_t wholeLength = digits.size() - static_cast<std::size_t>(places);
    std::string out = scaled.negative ? "-" : "";
    out += digits.substr(0, wholeLength);
    if (p.point) {
        std::string fraction = digits.substr(wholeLength);
        while (fraction.size() > static_cast<std::size_t>(p.fractionZeros) && fraction.back() == '0')
            fraction.pop_back();
        out += '.';
        out += fraction;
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
    if (!IsDatePattern(pattern))
        Unsupported(pattern);
    if (!date.isValid())
        return QString();
    return *FormatDateWith(date, pattern);
}

QString Format(const QString &text, const QString &pattern)
{
    if (const auto p = ParseNumberPattern(pattern)) {
        const auto number = ReadAsExactNumber(text);
        return number ? FormatNumber(*number, *p) : text;
    }
    if (!IsDatePattern(pattern))
        Unsupported(pattern);
    const auto date = ParseExpiryText(text);
    return date ? *FormatDateWith(*date, pattern) : text;
}

QString NumberText(double value)
{
    if (!std::isfinite(value))
        throw OverflowError();
    if (value == 0.0)
        return QStringLiteral("0");

    // Fifteen significant digits of the binary value, as "d.ddddddddddddddde+XX".
    char buf[64];
    const auto conv = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const std::string text(buf, conv.ptr);
    const auto ePos = text.find('e');
    std::string digits;
    for (std::size_t i = 0; i < ePos; ++i) {
        if (text[i] != '.')
            digits.push_back(text[i]);
    }
    const int exponent = std::atoi(text.c_str() + ePos + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = value < 0 ? "-" : "";
    if (exponent < -4 || exponent >= 15) {
        out += digits[0];
        if (digits.size() > 1)
            out += '.' + digits.substr(1);
        out += exponent < 0 ? "E-" : "E+";
        const std::string e = std::to_string(std::abs(exponent));
        out += (e.size() < 2 ? "0" : "") + e;
    } else if (exponent < 0) {
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out += digits + std::string(whole - digits.size(), '0');
        } else {
            out += digits.substr(0, whole) + '.' + digits.substr(whole);
        }
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

} // namespace qz::rt

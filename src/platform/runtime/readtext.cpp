#include "readtext.h"

#include "numberparse.h"

namespace qz::rt {

using detail::IsBlank;
using detail::IsDigit;
using detail::IsExponentLetter;

namespace {

// Blanks of our own kind only: QString::trimmed() would also drop the
// full-width space, which is not a blank a number may carry.
QStringView TrimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text.at(begin)))
        ++begin;
    while (end > begin && IsBlank(text.at(end - 1)))
        --end;
    // The view points into the caller's string and is valid only while that string lives
    // unchanged.
    return QStringView(text).mid(begin, end - begin);
}

} // namespace

std::optional<double> ReadAsExactNumber(const QString &text)
{
    const QStringView s = TrimBlanks(text);
    const qsizetype n = s.size();
    qsizetype i = 0;

    detail::NumberParts parts;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        parts.negative = s[i] == u'-';
        ++i;
    }
    bool seenPoint = false;
    for (; i < n; ++i) {
        if (IsDigit(s[i]))
            (seenPoint ? parts.fraction : parts.whole).push_back(char(s[i].unicode()));
        else if (s[i] == u'.' && !seenPoint)
            seenPoint = true;
        else
            break;
    }
    if (parts.whole.empty() && parts.fraction.empty())
        return std::nullopt;

    if (i < n && IsExponentLetter(s[i])) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) {
            negativeExponent = s[i] == u'-';
            ++i;
        }
        std::string digits;
        for (; i < n && IsDigit(s[i]); ++i)
            digits.push_back(char(s[i].unicode()));
        // An exponent letter without digits spoils the whole text: "12e" gives nothing here, where
        // LeadingNumber gives 12.
        if (digits.empty())
            return std::nullopt;
        parts.exponent = detail::ClampedExponent(digits, negativeExponent);
    }
    // Leftover characters, inner blanks included, refuse the text: "12abc" and "1 000" both give
    // nothing.
    if (i != n)
        return std::nullopt;
    return detail::ToDouble(parts);
}

// The words are tried first, in any letter case; otherwise a number other than zero is true. "-2"
// gives true, "0.0" false, and an empty text nothing.
std::optional<bool> ReadAsBoolean(const QString &text)
{
    const QStringView s = TrimBlanks(text);
    if (s.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    if (const auto number = ReadAsExactNumber(text))
        return *number != 0.0;
    return std::nullopt;
}

} // namespace qz::rt

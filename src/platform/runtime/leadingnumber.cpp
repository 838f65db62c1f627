#include "leadingnumber.h"

#include "numberparse.h"
#include "overflowerror.h"

namespace qz::rt {

using detail::IsBlank;
using detail::IsDigit;
using detail::IsExponentLetter;

double LeadingNumber(const QString &text)
{
    // Collect the number's characters into a plain ASCII form first; blanks may
    // stand anywhere inside, so the position of the next meaningful character
    // is found by skipping them each time.
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto next = [&]() -> QChar {
        while (i < n && IsBlank(text.at(i)))
            ++i;
        return i < n ? text.at(i) : QChar();
    };

    detail::NumberParts parts;
    QChar c = next();
    if (c == u'+' || c == u'-') {
        parts.negative = c == u'-';
        ++i;
    }

    bool seenPoint = false;
    for (c = next(); i < n; c = next()) {
        if (IsDigit(c)) {
            (seenPoint ? parts.fraction : parts.whole).push_back(char(c.unicode()));
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
        ++i;
    }
    if (parts.whole.empty() && parts.fraction.empty())
        return 0.0;

    if (i < n && IsExponentLetter(text.at(i))) {
        const qsizetype mark = i;
        ++i;
        bool negativeExponent = false;
        c = next();
        if (c == u'+' || c == u'-') {
            negativeExponent = c == u'-';
            ++i;
        }
        std::string digits;
        for (c = next(); i < n && IsDigit(c); c = next()) {
            digits.push_back(char(c.unicode()));
            ++i;
        }
        if (digits.empty())
            i = mark; // a lone exponent letter ends the number
        else
            parts.exponent = detail::ClampedExponent(digits, negativeExponent);
    }

    const auto value = detail::ToDouble(parts);
    if (!value)
        throw OverflowError();
    return *value;
}

} // namespace qz::rt

#include "currency.h"

#include "decimalrounding.h"
#include "overflowerror.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace qz::rt {

Currency::Currency(double value)
{
    if (!std::isfinite(value))
        throw OverflowError();
    const auto scaled = detail::RoundScaled(value, 4, detail::Tie::ToEven);

    // Accumulate as a negative number: the negative range is one larger, so the
    // lowest amount converts too.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    qint64 negativeCount = 0;
    for (char d : scaled.digits) {
        if (negativeCount < (lowest + (d - '0')) / 10)
            throw OverflowError();
        negativeCount = negativeCount * 10 - (d - '0');
    }
    if (!scaled.negative) {
        if (negativeCount == lowest)
            throw OverflowError();
        m_count = -negativeCount;
    } else {
        m_count = negativeCount;
    }
}

double Currency::toDouble() const
{
    // Exact for every count below 2^53, which covers any real amount.
    return static_cast<double>(m_count) / 10000.0;
}

QString Currency::toString() const
{
    // Work on the unsigned magnitude so that the lowest count has one too.
    const bool negative = m_count < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(m_count) : quint64(m_count);
    QString text = negative ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 10000);
    QString fraction = QString::number(magnitude % 10000).rightJustified(4, u'0');
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += u'.' + fraction;
    return text;
}

// The builtins store the wrapped result even when they report an overflow, so
// each works on a copy: a failed step leaves the running total as it was.
Currency &Currency::operator+=(Currency other)
{
    qint64 result = 0;
    if (__builtin_add_overflow(m_count, other.m_count, &result))
        throw OverflowError();
    m_count = result;
    return *this;
}

Currency &Currency::operator-=(Currency other)
{
    qint64 result = 0;
    if (__builtin_sub_overflow(m_count, other.m_count, &result))
        throw OverflowError();
    m_count = result;
    return *this;
}

Currency &Currency::operator*=(qint64 factor)
{
    qint64 result = 0;
    if (__builtin_mul_overflow(m_count, factor, &result))
        throw OverflowError();
    m_count = result;
    return *this;
}

} // namespace qz::rt

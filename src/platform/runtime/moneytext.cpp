#include "moneytext.h"

#include "decimalrounding.h"
#include "format.h"
#include "overflowerror.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qz::rt {

Currency CentsOf(double value)
{
    if (!std::isfinite(value))
        throw OverflowError();
    const auto scaled = detail::RoundScaled(value, 2, detail::Tie::AwayFromZero);
    // Whole cents, then ten-thousandths; the limit leaves room for the two places added.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 100;
    qint64 cents = 0;
    for (char d : scaled.digits) {
        if (cents > (limit - (d - '0')) / 10)
            throw OverflowError();
        cents = cents * 10 + (d - '0');
    }
    return Currency::fromTenThousandths((scaled.negative ? -cents : cents) * 100);
}

QString PricePattern(int minDecimals)
{
    const int fixed = std::clamp(minDecimals, 0, PriceDecimals);
    return QStringLiteral("0.") + QString(fixed, u'0') + QString(PriceDecimals - fixed, u'#');
}

QString PriceText(double value, int minDecimals)
{
    return Format(value, PricePattern(minDecimals));
}

} // namespace qz::rt

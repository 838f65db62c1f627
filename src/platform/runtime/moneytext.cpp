#include "moneytext.h"

#include "decimalrounding.h"
#include "format.h"
#include "overflowerror.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace qz::rt {

namespace {

using Wide = unsigned __int128;

// ±m × 10^e, m the value's up to 15 significant digits.
struct DecimalFigure {
    bool negative = false;
    Wide m = 0;
    int e = 0;
};

DecimalFigure FigureOf(double value)
{
    if (!std::isfinite(value))
        throw OverflowError();
    const detail::SignificantDigits d = detail::FifteenDigits(value);
    DecimalFigure f;
    for (int i = 0; i < d.count; ++i)
        f.m = f.m * 10 + Wide(d.digits[i] - '0');
    f.e = d.exponent - (d.count - 1);
    f.negative = value < 0 && f.m != 0;
    return f;
}

int DigitCount(Wide m)
{
    int n = 1;
    for (; m >= 10; m /= 10)
        ++n;
    return n;
}

Wide Power10(int n)
{
    Wide p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// ±m × 10^e to 15 significant digits, the last one up when digits were dropped or `inexact`
// says the figure itself stands for more.
double UpTo15Digits(bool negative, Wide m, int e, bool inexact)
{
    if (m == 0)
        return 0;
    if (const int extra = DigitCount(m) - 15; extra > 0) {
        const Wide p = Power10(extra);
        inexact = inexact || m % p != 0;
        m /= p;
        e += extra;
    }
    if (inexact)
        ++m;
    std::string text = negative ? "-" : "";
    std::string digits;
    for (; m > 0; m /= 10)
        digits.insert(digits.begin(), char('0' + int(m % 10)));
    text += digits + 'e' + std::to_string(e);
    return std::strtod(text.c_str(), nullptr);
}

} // namespace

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

QString PriceWords(double value)
{
    QString text = PriceText(value, 0);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A price that rounds to nothing at eight decimals is no negative price.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString FullPricePattern(int minDecimals)
{
    // Twenty places hold the fifteen significant digits of any price from 0.00001 up.
    constexpr int places = 20;
    const int fixed = std::clamp(minDecimals, 0, places);
    return QStringLiteral("0.") + QString(fixed, u'0') + QString(places - fixed, u'#');
}

QString FullPriceText(double value, int minDecimals)
{
    return Format(value, FullPricePattern(minDecimals));
}

double PriceShare(double price, double divisor)
{
    const DecimalFigure a = FigureOf(price);
    const DecimalFigure b = FigureOf(divisor);
    if (b.m == 0)
        return price;
    if (a.m == 0)
        return 0;
    // A quotient of 16 or 17 digits; the dividend stays within 32 digits.
    const int k = 16 + DigitCount(b.m) - DigitCount(a.m);
    const Wide n = a.m * Power10(k);
    return UpTo15Digits(a.negative != b.negative, n / b.m, a.e - b.e - k, n % b.m != 0);
}

double PriceTimes(double price, double factor)
{
    const DecimalFigure a = FigureOf(price);
    const DecimalFigure b = FigureOf(factor);
    return UpTo15Digits(a.negative != b.negative, a.m * b.m, a.e + b.e, false);
}

} // namespace qz::rt

#pragma once

// Money as a whole count of ten-thousandths in 64 bits: the fixed-point type in
// which document totals are summed, so that a long document adds up to the same
// cents however its lines are ordered.
//
// - From a double, its 15-significant-digit value (as NumberText writes it) is
//   rounded to four places with halves to the even neighbour: 0.00015 gives
//   0.0002, 0.00025 gives 0.0002, 0.00005 gives 0.0000, and 1.007 * 1.25
//   (1.2587499999999998 in binary) gives 1.2588. Format and the dao layer's
//   Currency columns round by the same rule (decimalrounding.h).
// - The range is -922337203685477.5808 to 922337203685477.5807; a conversion or
//   sum beyond it, or a double that is not finite, raises OverflowError. A
//   double converts by its 15 digits, so 922337203685477.5 (…478) is beyond it.
//
// Example: (Currency(0.1) + Currency(0.2)).toDouble() == 0.3.

#include <QString>
#include <QtGlobal>

#include <compare>

namespace qz::rt {

class Currency
{
public:
    constexpr Currency() = default;
    explicit Currency(double value);

    static constexpr Currency fromTenThousandths(qint64 count) { return Currency(count, Raw{}); }
    constexpr qint64 tenThousandths() const { return m_count; }

    double toDouble() const;
    // The plain text: up to four decimals, no trailing zeros, no point for a
    // whole amount ("12.5", "-0.0001", "3").
    QString toString() const;

    Currency &operator+=(Currency other);
    Currency &operator-=(Currency other);
    Currency &operator*=(qint64 factor);

    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    friend Currency operator*(Currency a, qint64 factor) { return a *= factor; }
    friend Currency operator*(qint64 factor, Currency a) { return a *= factor; }
    friend constexpr bool operator==(Currency, Currency) = default;
    friend constexpr std::strong_ordering operator<=>(Currency, Currency) = default;

private:
    struct Raw {};
    constexpr Currency(qint64 count, Raw) : m_count(count) {}

    qint64 m_count = 0;
};

} // namespace qz::rt

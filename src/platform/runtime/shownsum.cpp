#include "platform/runtime/shownsum.h"

#include <charconv>
#include <cmath>

namespace qz::rt {

namespace {

// The number a single-precision value shows (its shortest text), as a double.
double shownSingle(double v)
{
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, float(v));
    double out = v;
    std::from_chars(buf, res.ptr, out);
    return out;
}

// The number a double shows (15 significant digits).
double shownDouble(double v)
{
    // Most stored figures are a whole number of ten-thousandths well inside 15 digits: such a
    // double already is the nearest one to the decimal it shows, so the text round trip (the
    // cost of a totals pass over a million records) would give it back unchanged.
    const double scaled = std::nearbyint(v * 10000.0);
    if (std::fabs(scaled) < 1e11 && scaled / 10000.0 == v)
        return v;
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    double out = v;
    std::from_chars(buf, res.ptr, out);
    return out;
}

} // namespace

void ShownSum::add(double value, bool single)
{
    const long double a = single ? shownSingle(value) : shownDouble(value);
    const long double t = m_sum + a;
    if (std::fabs(m_sum) >= std::fabs(a))
        m_carry += (m_sum - t) + a;
    else
        m_carry += (a - t) + m_sum;
    m_sum = t;
}

} // namespace qz::rt

#include "rounding.h"

#include "overflowerror.h"

#include <cmath>
#include <limits>

namespace qz::rt {

namespace {

template <typename Int>
Int RoundToEven(double value)
{
    // The binary value decides here: a double that reads as an exact half in
    // decimal is an exact half in binary too, so no decimal detour is needed.
    if (!std::isfinite(value))
        throw OverflowError();
    const double rounded = value - std::remainder(value, 1.0);
    if (rounded < static_cast<double>(std::numeric_limits<Int>::min())
        || rounded > static_cast<double>(std::numeric_limits<Int>::max()))
        throw OverflowError();
    return static_cast<Int>(rounded);
}

} // namespace

qint16 RoundToInt16(double value)
{
    return RoundToEven<qint16>(value);
}

qint32 RoundToInt32(double value)
{
    return RoundToEven<qint32>(value);
}

} // namespace qz::rt

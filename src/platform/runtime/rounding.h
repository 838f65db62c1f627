#pragma once

// Whole numbers from doubles, for values that become counts (grid rows, lines
// per page, check states read from the settings). Halves go to the even
// neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2, 12.5 gives 12, 13.5 gives 14.
// A result outside the target range, or a value that is not finite, raises
// OverflowError (so 32767.5 overflows 16 bits: it rounds to 32768).
//
// Example: RoundToInt16(12.5) == 12.

#include <QtGlobal>

namespace qz::rt {

qint16 RoundToInt16(double value);
qint32 RoundToInt32(double value);

} // namespace qz::rt

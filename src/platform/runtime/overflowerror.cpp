/*
 * Gives what() the same word that text() returns.
 */
#include "overflowerror.h"

namespace qz::rt {

OverflowError::OverflowError()
    : std::runtime_error("溢出")
{
}

} // namespace qz::rt

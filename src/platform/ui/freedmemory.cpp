/*
 * Asks glibc to trim its free heap, keeping no extra padding.
 */
#include "platform/ui/freedmemory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace qz::ui {

void GiveBackFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace qz::ui

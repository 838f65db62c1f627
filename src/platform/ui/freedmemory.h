// Gives memory that something large held, and is done with, back to the system: the allocator
// keeps freed blocks for reuse. The windows do not call it: memory given back is taken again by
// the next large window a page at a time (a fault each), which cost the record query, the stock
// window and the stock report more than their own work, and the day's peak is the same either
// way. It serves where a process has done with something large that nothing after it reuses
// (the benchmarks, after making their data file). The engine's page caches are not touched.
#pragma once

namespace qz::ui {

// Returns the allocator's free memory to the system now (glibc; elsewhere nothing).
void GiveBackFreedMemory();

} // namespace qz::ui

// Gives the memory a closed window held back to the system. The allocator keeps freed blocks
// for reuse, so a long list's window (a stock table of 40,000 batches, its preview) would leave
// the program tens of megabytes larger after it closed; this hands them back.
#pragma once

class QCoreApplication;

namespace qz::ui {

// Returns freed memory to the system now, the engine's page caches first (glibc; elsewhere
// only the caches).
void GiveBackFreedMemory();

// From now on, once a window deleted on close is gone (a top-level window or an MDI child),
// the memory it held is given back.
void GiveBackMemoryOfClosedWindows(QCoreApplication& app);

} // namespace qz::ui

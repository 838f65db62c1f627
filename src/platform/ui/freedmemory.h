// Gives memory that something large held, and is done with, back to the system: the allocator
// keeps freed blocks for reuse, so the cells of a closed preview (a stock table of 40,000
// batches) or the kept row keys of a closed list would leave the program tens of megabytes
// larger. The engine's page caches are not touched: they are bounded (32 MB a connection), and
// a page read again after they were emptied is read and decrypted again.
#pragma once

namespace qz::ui {

// Returns the allocator's free memory to the system now (glibc; elsewhere nothing).
void GiveBackFreedMemory();

} // namespace qz::ui

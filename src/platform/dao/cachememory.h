#pragma once

// The engine's page caches, as memory of the process: a window that read much of the file hands
// them back once it closes (ui::GiveBackFreedMemory), or each connection's cache stays at its
// full size (32 MB) for the rest of the process.

namespace qz::dao {

// Hands the page-cache memory of every connection this process has open back to the allocator:
// the pages no statement holds. They are read (and decrypted) again when next needed.
void ReleaseCacheMemory();

} // namespace qz::dao

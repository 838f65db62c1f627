// Whether a path names a file the program can read: the test before opening, replacing or
// deleting a file.
#pragma once

#include <QString>

namespace qz::os {

// True for a file that can be opened for reading; false for a folder, a missing or
// unreadable file and an empty path. Never fails.
bool FileExists(const QString& path);

} // namespace qz::os

// The rule the main window's exit runs without a window: where the exit backup goes.
#pragma once

#include <QString>

namespace qz::shell {

// The name of the backup file, fixed: each backup replaces the previous one.
inline QString BackupFileName() { return QStringLiteral("qzBackUp.dat"); }

// The backup file in the folder of the `BackUpPath` setting ("/bak" and "/bak/" alike); an
// empty setting means the program folder, or the folder the program writes to when the
// program folder is not writable.
QString BackupTarget(const QString& backUpPathSetting);

} // namespace qz::shell

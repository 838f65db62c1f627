// The rules the main window's exit runs without a window: where the exit backup goes, and the
// sign-off of this seat from the list of logged-in seats.
#pragma once

#include <QString>

namespace qz::dao { class Database; }

namespace qz::shell {

// The name of the backup file, fixed: each backup replaces the previous one.
inline QString BackupFileName() { return QStringLiteral("qzBackUp.dat"); }

// The backup file in the folder of the `BackUpPath` setting ("/bak" and "/bak/" alike); an
// empty setting means the program folder, or the folder the program writes to when the
// program folder is not writable.
QString BackupTarget(const QString& backUpPathSetting);

// Deletes this seat's row of `NetUser`: the operator's row written from this computer only,
// so the same operator signed on at another computer stays listed. Returns the rows deleted.
int SignOffSeat(dao::Database& db, const QString& operatorName, const QString& computer);

} // namespace qz::shell

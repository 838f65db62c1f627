/*
 * Chooses the folder, then joins the fixed file name to it.
 */
#include "shell/top/shutdownrules.h"

#include "platform/os/programfolder.h"

#include <QDir>

namespace qz::shell {

QString BackupTarget(const QString& backUpPathSetting)
{
    const QString folder = backUpPathSetting.isEmpty() ? os::WritableFolder() : backUpPathSetting;
    // QDir adds a slash only where the folder lacks one.
    return QDir(folder).filePath(BackupFileName());
}

} // namespace qz::shell

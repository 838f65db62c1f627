#include "shell/top/shutdownrules.h"

#include "platform/dao/database.h"
#include "platform/os/programfolder.h"

#include <QDir>

namespace qz::shell {

QString BackupTarget(const QString& backUpPathSetting)
{
    const QString folder = backUpPathSetting.isEmpty() ? os::WritableFolder() : backUpPathSetting;
    return QDir(folder).filePath(BackupFileName());
}

int SignOffSeat(dao::Database& db, const QString& operatorName, const QString& computer)
{
    db.execute(QStringLiteral("DELETE FROM \"NetUser\" WHERE \"UserName\" = ? AND \"Computer\" = ?"),
               {operatorName, computer});
    return db.recordsAffected();
}

} // namespace qz::shell

/*
 * Settles one base folder, a mutex-guarded override or else the executable's directory, and
 * derives the writable location from it, so setting the override moves both unless the base fails
 * the write checks.
 */
#include "platform/os/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

namespace qz::os {

namespace {
QMutex g_mutex;
QString g_override;
} // namespace

QString ProgramFolder()
{
    {
        QMutexLocker lock(&g_mutex);
        if (!g_override.isEmpty())
            return g_override;
    }
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object applicationDirPath() has nothing to work from, so Linux's link
    // to the running executable is resolved instead.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

void SetProgramFolder(const QString& folder)
{
    QString clean = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
    QMutexLocker lock(&g_mutex);
    g_override = clean;
}

bool IsBuildFolder(const QString& folder)
{
    const QDir dir(folder);
    return QFileInfo::exists(dir.filePath(QStringLiteral("CMakeCache.txt")))
           || QFileInfo::exists(dir.filePath(QStringLiteral("../CMakeCache.txt")));
}

QString WritableFolder()
{
    const QString program = ProgramFolder();
    const QFileInfo info(program);
    // A missing folder fails isDir(), so an override naming one leads to the fallback and is not
    // created.
    if (info.isDir() && info.isWritable() && !IsBuildFolder(program))
        return program;
    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           + QLatin1String("/qzgsp");
    QDir().mkpath(fallback);
    return fallback;
}

} // namespace qz::os

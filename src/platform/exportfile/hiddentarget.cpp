#include "hiddentarget.h"

#include "cellvalue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::exportfile {

namespace {

constexpr int TableExists = 3010;

bool Occupied(const QString &path)
{
    // A dangling link holds the name too.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// The process's umask, read without changing it (another thread may be creating a file).
mode_t CurrentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

HiddenTarget::HiddenTarget(const QString &targetPath, const QString &suffix)
    : m_target(QFileInfo(targetPath).absoluteFilePath()), m_suffix(suffix)
{
}

HiddenTarget::~HiddenTarget()
{
    if (!m_committed && !m_tempPath.isEmpty()) {
        QFile::remove(m_tempPath);
        QFile::remove(m_tempPath + QStringLiteral("-journal"));
    }
}

void HiddenTarget::fail(int number, const QString &text)
{
    m_errorNumber = number;
    m_error = text;
}

bool HiddenTarget::create()
{
    if (Occupied(m_target)) {
        fail(TableExists, EngineMessage(TableExists));
        return false;
    }
    const QFileInfo info(m_target);
    // The leading dot hides the file in file managers and the save dialog while
    // it is written; the name is cut so that the temporary name stays legal.
    const QString stem = info.fileName().left(80);
    QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + stem + QStringLiteral(".XXXXXX") + m_suffix);
    file.setAutoRemove(false);
    if (!file.open()) {
        fail(0, QStringLiteral("无法在“%1”中写入文件：%2").arg(QDir::toNativeSeparators(info.absolutePath()), file.errorString()));
        return false;
    }
    m_tempPath = file.fileName();
    file.close();
    return true;
}

bool HiddenTarget::commit()
{
    const QByteArray temp = QFile::encodeName(m_tempPath);
    const QByteArray target = QFile::encodeName(m_target);
    const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        fail(0, QStringLiteral("无法写入文件：%1").arg(QString::fromLocal8Bit(std::strerror(err))));
        return false;
    }
    ::close(fd);
    // The temporary file was made owner-only; the export is the user's file like any other
    // new one, readable by whoever the umask lets read it.
    if (::chmod(temp.constData(), 0666 & ~CurrentUmask()) != 0) {
        fail(0, QStringLiteral("无法写入文件：%1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }

    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
        m_committed = true;
        return true;
    }
    int err = errno;
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
        // A file system without the no-replace rename: a hard link fails just as
        // atomically when the name is taken.
        if (::link(temp.constData(), target.constData()) == 0) {
            ::unlink(temp.constData());
            m_committed = true;
            return true;
        }
        err = errno;
        if (err == EPERM || err == ENOTSUP || err == EOPNOTSUPP) {
            // Nor hard links (a FAT stick): check, then rename; a file made in
            // between would be replaced, which no other way avoids here.
            if (Occupied(m_target)) {
                fail(TableExists, EngineMessage(TableExists));
                return false;
            }
            if (::rename(temp.constData(), target.constData()) == 0) {
                m_committed = true;
                return true;
            }
            err = errno;
        }
    }
    if (err == EEXIST) {
        fail(TableExists, EngineMessage(TableExists));
        return false;
    }
    fail(0, QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(m_target), QString::fromLocal8Bit(std::strerror(err))));
    return false;
}

} // namespace qz::exportfile

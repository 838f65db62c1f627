#include "platform/print/stagedfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qz::print {

namespace {

// The PDF engine writes in small pieces; they go to the system this much at a time.
constexpr qsizetype HeldBytes = 64 * 1024;

} // namespace

StagedFile::StagedFile(const QString& target)
    : m_target(target)
{
}

StagedFile::~StagedFile()
{
    discard();
}

bool StagedFile::create()
{
    const QFileInfo info(m_target);
    // Hidden, beside the target, so that the rename never crosses a file system.
    for (int n = 1; n < 1000; ++n) {
        m_staging = info.dir().filePath(QStringLiteral(".%1.%2-%3.part")
                                            .arg(info.fileName())
                                            .arg(QCoreApplication::applicationPid())
                                            .arg(n));
        m_fd = ::open(QFile::encodeName(m_staging).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            return QIODevice::open(QIODevice::WriteOnly);
        if (errno != EEXIST)
            break;
    }
    fail(errno);
    m_staging.clear();
    return false;
}

qint64 StagedFile::readData(char*, qint64)
{
    return -1;
}

qint64 StagedFile::writeData(const char* data, qint64 size)
{
    if (m_error != 0 || m_fd < 0)
        return -1;
    m_held.append(data, size);
    if (m_held.size() >= HeldBytes && !flushHeld())
        return -1;
    return size;
}

bool StagedFile::flushHeld()
{
    const char* p = m_held.constData();
    qsizetype left = m_held.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(n < 0 ? errno : EIO);
            return false;
        }
        p += n;
        left -= n;
    }
    m_held.clear();
    return true;
}

void StagedFile::fail(int error)
{
    if (m_error == 0)
        m_error = error != 0 ? error : EIO;
}

bool StagedFile::commit()
{
    if (m_fd < 0) {
        fail(EBADF);
        discard();
        return false;
    }
    bool ok = m_error == 0 && flushHeld();
    if (ok && ::fsync(m_fd) != 0) {
        fail(errno);
        ok = false;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && ok) {
        fail(errno); // a file system that writes on close (a network share) says only now
        ok = false;
    }
    QIODevice::close();
    if (ok && ::rename(QFile::encodeName(m_staging).constData(), QFile::encodeName(m_target).constData()) != 0) {
        fail(errno);
        ok = false;
    }
    if (!ok) {
        discard();
        return false;
    }
    m_staging.clear();
    return true;
}

void StagedFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd); // what it held is thrown away: whether its close went well does not matter
        m_fd = -1;
    }
    if (isOpen())
        QIODevice::close();
    m_held.clear();
    if (!m_staging.isEmpty()) {
        ::unlink(QFile::encodeName(m_staging).constData());
        m_staging.clear();
    }
}

QString StagedFile::why() const
{
    switch (m_error) {
    case 0:
        return {};
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足");
    case EFBIG:
        return QStringLiteral("文件超过了允许的大小");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入的权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件夹不存在");
    case EIO:
        return QStringLiteral("读写磁盘时出错");
    default:
        return QStringLiteral("写入时出错（错误号%1）").arg(m_error);
    }
}

} // namespace qz::print

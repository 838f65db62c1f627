#include "platform/print/stagedfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace qz::print {

namespace {

// The PDF engine writes in small pieces; they go to the system this much at a time.
constexpr qsizetype HeldBytes = 64 * 1024;

// The longest name a folder entry may have, in bytes, on the file systems the program meets.
constexpr qsizetype NameMax = 255;

// The file a path names, following symbolic links (a link that names nothing yet names the
// file to be made); the path itself where it is no link.
QString linkedFile(const QString& path)
{
    QString file = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(file);
        if (!info.isSymLink())
            break;
        file = info.symLinkTarget();
    }
    return file;
}

// The hidden name the file is written under beside `name`: the name shortened where it must be,
// so that a name of up to the limit still gets a staging name within it.
QString stagingName(QString name, qint64 pid, int n)
{
    const QString tail = QStringLiteral(".%1-%2.part").arg(pid).arg(n);
    while (!name.isEmpty() && QFile::encodeName(QLatin1Char('.') + name + tail).size() > NameMax)
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    return QLatin1Char('.') + name + tail;
}

// Where the file system does not know how to take a name without replacing a file this way.
bool notKnownHere(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP || error == EPERM;
}

// Gives the file `from` the name `to` unless a file (or a link) has that name: 0, EEXIST, or
// the error met. A rename that does not replace, or a hard link and the old name removed; where
// the file system does neither, the name is made empty the moment before the file takes it.
int claimName(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (!notKnownHere(error))
        return error;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    error = errno;
    if (!notKnownHere(error))
        return error;
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    ::close(fd);
    if (::rename(from.constData(), to.constData()) == 0)
        return 0;
    error = errno;
    ::unlink(to.constData());
    return error;
}

} // namespace

StagedFile::StagedFile(const QString& target)
    : m_target(target)
{
}

StagedFile::StagedFile(const QString& target, FreeName freeName)
    : m_target(target)
    , m_freeName(std::move(freeName))
{
}

StagedFile::~StagedFile()
{
    discard();
}

bool StagedFile::create()
{
    // A link is the file it names: replacing the link would cut it off from that file.
    if (!m_freeName)
        m_target = linkedFile(m_target);
    const QFileInfo info(m_target);
    // Hidden, beside the target, so that the rename never crosses a file system.
    for (int n = 1; n < 1000; ++n) {
        m_staging = info.dir().filePath(stagingName(info.fileName(), QCoreApplication::applicationPid(), n));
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
    if (ok && m_freeName) {
        ok = claimFreeName();
    } else if (ok && ::rename(QFile::encodeName(m_staging).constData(), QFile::encodeName(m_target).constData()) != 0) {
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

bool StagedFile::claimFreeName()
{
    const QByteArray from = QFile::encodeName(m_staging);
    for (int n = 1;; ++n) {
        const QString name = m_freeName(n);
        if (name.isEmpty()) {
            fail(EEXIST);
            return false;
        }
        const int error = claimName(from, QFile::encodeName(name));
        if (error == 0) {
            m_target = name;
            return true;
        }
        if (error != EEXIST) {
            m_target = name;
            fail(error);
            return false;
        }
    }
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
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EEXIST:
        return QStringLiteral("同名文件太多");
    default:
        return QStringLiteral("写入时出错（错误号%1）").arg(m_error);
    }
}

} // namespace qz::print

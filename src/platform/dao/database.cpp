#include "database.h"

#include "connection_p.h"
#include "recordset.h"
#include "sqltext.h"
#include "presence.h"
#include "waithook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace qz::dao {

using namespace detail;

namespace {

constexpr int StatementCacheSize = 128;
constexpr int LookasideSlotSize = 1200; // the engine's own slot size
constexpr int LookasideSlots = 1000;    // 1.2 MB a connection
constexpr qint64 SmallestPage = Database::OlderPageSize; // of the files this program writes

const QString NotFoundText = QStringLiteral("找不到文件");
const QString WrongKeyText = QStringLiteral("不是有效的密码。");
const QString BadFormatText = QStringLiteral("无法识别的数据库格式");

// A wrong key and a file that is no database look the same to the engine; the file tells.
bool looksLikeEncryptedDatabase(const QString &path)
{
    const FileStart start = ReadFileStart(path, 16);
    if (start.size < SmallestPage || start.size % 512 != 0) // any page size is a multiple of 512
        return false;
    return start.bytes != QByteArray("SQLite format 3\0", 16);
}

void checkExisting(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile())
        throwError(ErrorNumber::FileNotFound, NotFoundText);
    if (fi.size() == 0) // the engine would take an empty file for a new database
        throwError(ErrorNumber::UnrecognizedFormat, BadFormatText);
}

// The key of an existing file as the engine derives it from the passphrase (with the process's
// default key derivation over the salt in the file's first 16 bytes), in the engine's form of a
// raw key with its salt: each further connection keyed with it skips the derivation, which is
// most of the cost of an opening. Empty when the engine derives keys some other way.
QByteArray derivedKey(const QString &path, const QByteArray &pass)
{
    const int rounds = DefaultKdfRounds();
    if (rounds <= 0)
        return {};
    const QByteArray salt = ReadFileStart(path, 16).bytes;
    if (salt.size() != 16)
        return {};
    unsigned char key[32];
    if (PKCS5_PBKDF2_HMAC_SHA1(pass.constData(), int(pass.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                               int(salt.size()), rounds, int(sizeof key), key)
        != 1)
        return {};
    QByteArray raw = "x'" + QByteArray(reinterpret_cast<const char *>(key), sizeof key).toHex() + salt.toHex() + "'";
    OPENSSL_cleanse(key, sizeof key);
    return raw;
}

} // namespace

int detail::DefaultKdfRounds()
{
    // The process's defaults are set once, before the first connection, and never change.
    static const int rounds = [] {
        sqlite3 *db = nullptr;
        int n = 0;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            const auto pragma = [&](const char *sql) {
                QByteArray out;
                sqlite3_stmt *st = nullptr;
                if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                    out = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
                sqlite3_finalize(st);
                return out;
            };
            if (pragma("PRAGMA cipher_default_kdf_algorithm") == "PBKDF2_HMAC_SHA1")
                n = pragma("PRAGMA cipher_default_kdf_iter").toInt();
        }
        sqlite3_close(db);
        return n;
    }();
    return rounds;
}

namespace {

// The file at path as a URI that opens it read-only: only the characters a URI gives a meaning
// of its own are escaped; the engine takes every other byte of the name as it is.
QByteArray readOnlyUri(const QString &path)
{
    const QByteArray name = QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    QByteArray uri("file:");
    for (const char c : name) {
        if (c == '%' || c == '?' || c == '#')
            uri += '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        else
            uri += c;
    }
    return uri + "?mode=ro";
}

QVariant parseDefault(const QString &text)
{
    if (text.isEmpty() || text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return {};
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\''))) {
        QString inner = text.mid(1, text.size() - 2);
        inner.replace(QStringLiteral("''"), QStringLiteral("'"));
        return inner;
    }
    bool ok = false;
    const qlonglong i = text.toLongLong(&ok);
    if (ok)
        return i >= INT_MIN && i <= INT_MAX ? QVariant(int(i)) : QVariant(i);
    const double d = text.toDouble(&ok);
    if (ok)
        return d;
    return text; // an expression such as CURRENT_TIMESTAMP
}

// Every program that has a data file open holds a shared lock on one byte of it, beside the
// engine's own lock bytes, for as long as it is open: a program about to replace the file
// (compaction, repair, restore) takes that byte exclusively for its whole run, and so learns
// whether any other program, on this computer or one whose file share passes locks on, still
// has the file open, even one that holds no engine lock at the moment; and while it holds the
// byte no program can open the file, so none ends up on the file replaced under it. One
// descriptor per file and process, so that this program's own connections never count as
// another program, and closed only with the last of them: closing a descriptor drops the
// process's engine locks on the file.
//
// The byte lies inside the engine's lock page at 1 KiB and at 4 KiB pages, clear of the
// engine's own bytes (0x40000000-0x400001FF): a share that enforces byte-range locks never
// finds a data page locked by it. The earlier version held 0x40000400, the first byte after
// the lock page of 1 KiB pages: a seat holds that byte as well while the file is under 1 GiB
// (where it lies past the end and harms nothing), so that the earlier version's maintenance
// sees it, and a maintenance here looks at both.
constexpr off_t PresenceByte = 0x40000200;
constexpr off_t EarlierPresenceByte = 0x40000400;
constexpr qint64 EngineLockPage = 0x40000000;

const QString MaintainedText = QStringLiteral("数据文件正在被其他程序维护（压缩、修复或恢复），请稍后再打开。");

struct Presence
{
    int fd = -1;
    int users = 0;
    bool earlier = false; // also holds the earlier version's byte
    bool locked = false;  // the system took the lock: other programs can see it
    bool alone = false;   // held for this program alone until the holder closes
    const Database *holder = nullptr;
};

using FileKey = QPair<quint64, quint64>; // device, inode

// Never destroyed: a connection held by a static object is closed at exit, possibly after a
// static registry made later than that object would already be gone.
QHash<FileKey, Presence> &presences()
{
    static auto *all = new QHash<FileKey, Presence>;
    return *all;
}

bool lockByte(int fd, off_t at, short type)
{
    struct flock l = {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = at;
    l.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

// Thrown by attachPresence while a maintenance holds the file.
struct HeldByMaintenance
{
};

bool heldByAnother()
{
    return errno == EAGAIN || errno == EACCES;
}

// Back to what a seat holds, after a test or a hold.
void shareAgain(const Presence &p)
{
    lockByte(p.fd, PresenceByte, F_RDLCK);
    lockByte(p.fd, EarlierPresenceByte, p.earlier ? F_RDLCK : F_UNLCK);
}

} // namespace

Database::Database()
    : m_conn(std::make_unique<Connection>())
    , m_writes(&m_conn->writes)
    , m_level(m_conn->level)
{
}

Database::~Database()
{
    close();
}

std::unique_ptr<Database> Database::open(const QString &path, const QString &key, bool readOnly)
{
    checkExisting(path);
    std::unique_ptr<Database> db(new Database);
    db->openWhenNotMaintained(path, key, readOnly, Trust::Own);
    return db;
}

std::unique_ptr<Database> Database::openUntrusted(const QString &path, const QString &key, bool readOnly)
{
    checkExisting(path);
    std::unique_ptr<Database> db(new Database);
    db->openWhenNotMaintained(path, key, readOnly, Trust::Untrusted);
    return db;
}

std::unique_ptr<Database> Database::openCutShort(const QString &path, const QString &key, int pageSize, bool readOnly)
{
    checkExisting(path);
    std::unique_ptr<Database> db(new Database);
    db->openWhenNotMaintained(path, key, readOnly, Trust::CutShort, pageSize);
    return db;
}

std::unique_ptr<Database> Database::openSource(const QString &path, const QString &key, int cutShortPageSize)
{
    checkExisting(path);
    std::unique_ptr<Database> db(new Database);
    db->m_mainReadOnly = true;
    db->openWhenNotMaintained(path, key, false, cutShortPageSize ? Trust::CutShort : Trust::Untrusted, cutShortPageSize);
    return db;
}

void Database::openWhenNotMaintained(const QString &path, const QString &key, bool readOnly, Trust trust, int pageSize)
{
    // A maintenance that holds the file is waited for, then the path is opened again: by then
    // it names the new file.
    m_path = path;
    const auto began = std::chrono::steady_clock::now();
    for (;;) {
        try {
            attachPresence();
            break;
        } catch (const HeldByMaintenance &) {
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
            if (waited >= CurrentWaitLimits().statement)
                throwError(ErrorNumber::FileInUse, MaintainedText);
            NotifyWaiting(waited);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    try {
        openConnection(path, key, false, readOnly, trust, pageSize);
    } catch (...) {
        detachPresence();
        throw;
    }
    if (m_presence)
        m_conn->presence = *m_presence;
}

std::unique_ptr<Database> Database::create(const QString &path, const QString &key, int pageSize)
{
    if (QFileInfo::exists(path))
        throwError(ErrorNumber::DatabaseExists, QStringLiteral("数据库已存在。"));
    std::unique_ptr<Database> db(new Database);
    try {
        db->openConnection(path, key, true, false, Trust::Own, pageSize);
        // Writes the first page, so that the file exists encrypted from now on.
        db->run(QStringLiteral("PRAGMA user_version = 0"));
        db->attachPresence();
        if (db->m_presence)
            db->m_conn->presence = *db->m_presence;
    } catch (...) {
        db.reset();
        QFile::remove(path);
        throw;
    }
    return db;
}

void Database::openConnection(const QString &path, const QString &key, bool create, bool readOnly, Trust trust,
                              int pageSize)
{
    m_path = path;
    m_readOnly = readOnly;
    const QByteArray pass = key.toUtf8(); // empty: a plain file
    // The page sizes to try, most likely first. A wrong page size fails the first read like a
    // wrong key, and the engine cannot change it on that handle: each try is a new connection
    // and costs a key derivation, so a file whose size rules 4 KiB out gets one try only.
    QList<int> pageSizes;
    if (create || pass.isEmpty() || pageSize != 0)
        pageSizes << pageSize;
    else if (QFileInfo(path).size() % DataPageSize != 0)
        pageSizes << OlderPageSize;
    else
        pageSizes << DataPageSize << OlderPageSize;

    // One connection belongs to one thread (the program has only the UI thread), so the
    // engine's per-call connection mutex is left out.
    // A file opened read-only by its URI on a connection opened read-write: a file attached to
    // the connection takes the connection's flags, and so may still be written.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | (create ? SQLITE_OPEN_CREATE : 0)
                      | SQLITE_OPEN_NOMUTEX | (m_mainReadOnly ? SQLITE_OPEN_URI : 0);
    const QByteArray file = m_mainReadOnly ? readOnlyUri(path) : QFile::encodeName(path);
    sqlite3 *handle = nullptr;
    QByteArray k = pass;
    for (qsizetype i = 0; i < pageSizes.size(); ++i) {
        int rc = sqlite3_open_v2(file.constData(), &handle, flags, nullptr);
        if (rc != SQLITE_OK) {
            const EngineError e = (rc & 0xff) == SQLITE_CANTOPEN ? EngineError(ErrorNumber::FileNotFound, NotFoundText)
                                                                  : engineError(handle, rc, nullptr);
            sqlite3_close(handle);
            throw e;
        }
        sqlite3_extended_result_codes(handle, 1);
        // Room for the engine's small allocations beside the statements the connection keeps
        // prepared (up to StatementCacheSize): the engine's default room is soon all theirs, and
        // then every run of a statement takes its cursors from the system allocator (two
        // allocations a row of a long insert, a tenth of its time). Set before any statement;
        // should the engine refuse, its default room serves, only slower.
        sqlite3_db_config(handle, SQLITE_DBCONFIG_LOOKASIDE, nullptr, LookasideSlotSize, LookasideSlots);
        if (trust != Trust::Own) {
            // Before anything of the file is read: its schema may be crafted.
            sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, trust == Trust::CutShort ? 0 : 1, nullptr);
            sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
            rc = sqlite3_exec(handle, "PRAGMA cell_size_check = ON", nullptr, nullptr, nullptr);
            // Lets the engine read a file shorter than its header says, as far as it goes.
            if (rc == SQLITE_OK && trust == Trust::CutShort)
                rc = sqlite3_exec(handle, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK && !k.isEmpty()) {
            // With a second page size to try, the key is derived once, here, for both tries.
            if (i == 0 && pageSizes.size() > 1) {
                const QByteArray raw = derivedKey(path, pass);
                if (!raw.isEmpty())
                    k = raw;
            }
            rc = sqlite3_key(handle, k.constData(), int(k.size()));
            // The process default is the data file's page size (engineinit.c).
            if (rc == SQLITE_OK && pageSizes.at(i) != 0 && pageSizes.at(i) != DataPageSize)
                rc = sqlite3_exec(handle, QByteArray("PRAGMA cipher_page_size = " + QByteArray::number(pageSizes.at(i))),
                                  nullptr, nullptr, nullptr);
        }
        if (rc != SQLITE_OK) {
            const EngineError e = engineError(handle, rc, nullptr);
            sqlite3_close(handle);
            throw e;
        }
        // Set before the first read: a seat that opens the file while another one commits waits
        // for it like every later statement does, instead of failing with "database is locked".
        sqlite3_busy_handler(handle, &waitForOtherSeat, m_conn.get());
        // A long statement lets the user interface repaint (SetWorkHook); none installed, it
        // costs a call every few thousand steps.
        sqlite3_progress_handler(
            handle, 20000,
            [](void *) {
                NotifyWorking();
                return 0;
            },
            nullptr);
        // The first read tells whether the key (and page size) fits.
        rc = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            break;
        EngineError e = engineError(handle, rc, nullptr);
        sqlite3_close(handle);
        handle = nullptr;
        if ((rc & 0xff) == SQLITE_NOTADB) {
            if (i + 1 < pageSizes.size())
                continue;
            e = looksLikeEncryptedDatabase(path) ? EngineError(ErrorNumber::WrongPassword, WrongKeyText)
                                                 : EngineError(ErrorNumber::UnrecognizedFormat, BadFormatText);
        }
        throw e;
    }
    // A rollback journal, not WAL: the file may sit on a shared folder. A page cache of 32 MB
    // for files of up to a gigabyte (the engine's default is 8 MB, allocated at once at the
    // first read above): every page read again after it left the cache is decrypted again.
    int rc = sqlite3_exec(handle,
                          "PRAGMA foreign_keys=ON; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                          " PRAGMA cache_size=-32768;",
                          nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const EngineError e = engineError(handle, rc, nullptr);
        sqlite3_close(handle);
        throw e;
    }
    try {
        registerZhCollation(handle);
        registerCurrencyFunctions(handle);
        registerEntryDigest(handle);
    } catch (...) {
        sqlite3_close(handle);
        throw;
    }
    m_conn->db = handle;
    m_conn->path = path;
    m_conn->readOnly = readOnly;
    m_conn->cache = std::make_unique<StatementCache>(handle, StatementCacheSize);
}

void Database::attachPresence()
{
    struct stat st = {};
    const QByteArray file = QFile::encodeName(m_path);
    if (::stat(file.constData(), &st) != 0)
        return; // the engine tells what is wrong with the path
    const FileKey key(quint64(st.st_dev), quint64(st.st_ino));
    auto it = presences().find(key);
    if (it == presences().end()) {
        int fd = ::open(file.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return; // the file is open in the engine all the same; it only goes unseen
        Presence p{fd, 0, false, false, false, nullptr};
        p.locked = lockByte(fd, PresenceByte, F_RDLCK);
        if (!p.locked && heldByAnother()) {
            ::close(fd);
            throw HeldByMaintenance{};
        }
        // The earlier version's maintenance only tests that byte and lets go at once.
        p.earlier = st.st_size < EngineLockPage && lockByte(fd, EarlierPresenceByte, F_RDLCK);
        it = presences().insert(key, p);
    }
    ++it->users;
    m_presence = std::make_unique<FileKey>(key);
}

void Database::detachPresence()
{
    if (!m_presence)
        return;
    auto it = presences().find(*m_presence);
    m_presence.reset();
    if (it == presences().end())
        return;
    if (it->holder == this) {
        // The maintenance is over: other connections of this program (the shared data objects
        // a refused maintenance leaves open) keep the file as a seat does, not held alone.
        it->holder = nullptr;
        it->alone = false;
        if (it->users > 1)
            shareAgain(*it);
    }
    if (--it->users > 0)
        return;
    ::close(it->fd);
    presences().erase(it);
}

bool HoldAlone(Database &db)
{
    const std::optional<FileKey> key = db.connection().presence;
    if (!key)
        return true; // unseen: only the engine's locks keep others out
    const auto it = presences().find(*key);
    if (it == presences().end())
        return true;
    const bool alone = (lockByte(it->fd, PresenceByte, F_WRLCK) || !heldByAnother())
                       && (lockByte(it->fd, EarlierPresenceByte, F_WRLCK) || !heldByAnother());
    if (!alone)
        shareAgain(*it);
    it->alone = alone;
    it->holder = alone ? &db : nullptr;
    return alone;
}

namespace {

// File systems whose locks other computers may never see; the rest count as local disks,
// where every program that opens the file runs on this computer and sees the lock.
bool isShared(long type)
{
    switch (quint32(type)) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x65735546: // FUSE
    case 0x73757245: // Coda
    case 0x5346414F: // AFS
    case 0x00C36400: // Ceph
    case 0x01021997: // 9P
    case 0x564C:     // NCP
        return true;
    default:
        return false;
    }
}

// Whether the share holding path passes byte-range locks on to the server: NFS and SMB do
// unless mounted otherwise; other shares are not trusted to.
bool shareLocksReachServer(const QString &path)
{
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    const QString file = QFileInfo(path).canonicalFilePath();
    QString bestPoint, bestType, bestOptions;
    for (const QByteArray &raw : mounts.readAll().split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const QStringList f = QString::fromUtf8(raw).split(QLatin1Char(' '));
        const int dash = int(f.indexOf(QStringLiteral("-")));
        if (f.size() < 7 || dash < 6 || dash + 3 >= f.size())
            continue;
        QString point = f[4];
        point.replace(QStringLiteral("\\040"), QStringLiteral(" "));
        const bool under = file == point || file.startsWith(point.endsWith(QLatin1Char('/')) ? point : point + QLatin1Char('/'));
        if (under && point.size() >= bestPoint.size()) {
            bestPoint = point;
            bestType = f[dash + 1];
            bestOptions = f[5] + QLatin1Char(',') + f[dash + 3];
        }
    }
    const QStringList options = bestOptions.split(QLatin1Char(','));
    if (bestType.startsWith(QLatin1String("nfs")))
        return !options.contains(QStringLiteral("nolock")) && !options.contains(QStringLiteral("local_lock=all"))
               && !options.contains(QStringLiteral("local_lock=posix"));
    if (bestType == QLatin1String("cifs") || bestType == QLatin1String("smb3"))
        return !options.contains(QStringLiteral("nobrl"));
    return false;
}

} // namespace

bool PresenceReachesOthers(Database &db)
{
    const std::optional<FileKey> key = db.connection().presence;
    if (!key)
        return false;
    const auto it = presences().constFind(*key);
    if (it == presences().constEnd() || !it->locked)
        return false;
    struct statfs fs = {};
    if (::fstatfs(it->fd, &fs) != 0)
        return false;
    return !isShared(long(fs.f_type)) || shareLocksReachServer(db.name());
}

FileStart ReadFileStart(const QString &path, int n)
{
    return ReadFileBytes(path, 0, n);
}

FileStart ReadFileBytes(const QString &path, qint64 offset, int n)
{
    FileStart out;
    const QByteArray file = QFile::encodeName(path);
    struct stat st = {};
    if (::stat(file.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return out;
    // Every connection of this process registers its file before the engine opens it, so a file
    // without a descriptor here is open in no connection, and one of its own harms no lock.
    const auto held = presences().constFind(FileKey(quint64(st.st_dev), quint64(st.st_ino)));
    const bool own = held == presences().constEnd();
    const int fd = own ? ::open(file.constData(), O_RDONLY | O_CLOEXEC) : held->fd;
    if (fd < 0)
        return out;
    if (::fstat(fd, &st) == 0) {
        out.size = st.st_size;
        out.bytes.resize(n);
        qsizetype got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd, out.bytes.data() + got, size_t(n - got), off_t(offset + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            got += r;
        }
        out.bytes.truncate(got);
    }
    if (own)
        ::close(fd);
    return out;
}

bool FileReplaced(Database &db)
{
    const std::optional<FileKey> key = db.connection().presence;
    if (!key)
        return false; // cannot tell
    struct stat st = {};
    if (::stat(QFile::encodeName(db.name()).constData(), &st) != 0)
        return true;
    return FileKey(quint64(st.st_dev), quint64(st.st_ino)) != *key;
}

bool Database::openElsewhere() const
{
    ensureOpen();
    if (!m_presence)
        return false;
    const auto it = presences().constFind(*m_presence);
    if (it == presences().constEnd() || it->alone)
        return false; // held alone: nobody else can have it open
    const bool alone = (lockByte(it->fd, PresenceByte, F_WRLCK) || !heldByAnother())
                       && (lockByte(it->fd, EarlierPresenceByte, F_WRLCK) || !heldByAnother());
    shareAgain(*it);
    return !alone;
}

bool Database::isOpen() const
{
    return m_conn && m_conn->db;
}

void Database::ensureOpen() const
{
    if (!isOpen())
        throwError(ErrorNumber::ObjectInvalid, ClosedText);
}

Connection &Database::connection()
{
    ensureOpen();
    return *m_conn;
}

void Database::attach(Recordset *rs)
{
    m_recordsets.push_back(rs);
}

void Database::detach(Recordset *rs)
{
    std::erase(m_recordsets, rs);
}

void Database::close()
{
    if (!isOpen())
        return;
    const auto recordsets = m_recordsets;
    for (Recordset *rs : recordsets)
        rs->invalidate();
    m_recordsets.clear();
    if (!sqlite3_get_autocommit(m_conn->db))
        sqlite3_exec(m_conn->db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_level = 0;
    m_conn->cache.reset();
    sqlite3_close_v2(m_conn->db);
    m_conn->db = nullptr;
    m_conn->presence.reset();
    detachPresence();
}

void Database::run(const QString &sql)
{
    Stmt st(connection(), sql);
    while (st.step()) {
    }
}

void Database::execute(const QString &sql, const QVariantList &params)
{
    Connection &conn = connection();
    ++conn.writes; // the text may be a ROLLBACK or DDL, which the engine counts as read-only
    {
        Stmt st(conn, sql);
        if (!st.hasTail() || !params.isEmpty()) {
            if (st.hasTail())
                throwError(ErrorNumber::GenericEngine, QStringLiteral("带参数时只能执行一条语句"));
            st.bindAll(params);
            while (st.step()) {
            }
            m_recordsAffected = sqlite3_changes(conn.db);
            return;
        }
    }
    // Several statements without parameters: a script, run once, not cached.
    if (m_level > 0 && sqlite3_get_autocommit(conn.db))
        throwError(ErrorNumber::GenericEngine, EngineRolledBackText);
    const QByteArray utf8 = sql.toUtf8();
    const char *rest = utf8.constData();
    while (rest && *rest) {
        sqlite3_stmt *st = nullptr;
        const char *tail = nullptr;
        int rc = sqlite3_prepare_v2(conn.db, rest, -1, &st, &tail);
        if (rc != SQLITE_OK)
            throwEngine(conn.db, rc, nullptr);
        if (!st)
            break;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            const EngineError e = engineError(conn.db, rc, sqlite3_sql(st));
            sqlite3_finalize(st);
            throw e;
        }
        sqlite3_finalize(st);
        rest = tail;
    }
    m_recordsAffected = sqlite3_changes(conn.db);
}

QVariant Database::scalar(const QString &sql, const QVariantList &params)
{
    Stmt st(connection(), sql);
    st.bindAll(params);
    if (!st.step() || st.columnCount() == 0)
        return {};
    return columnValue(st.get(), 0);
}

void Database::forEachRow(const QString &sql, const QVariantList &params,
                          const std::function<bool(const QVariantList &row)> &row)
{
    Stmt st(connection(), sql);
    st.bindAll(params);
    const int n = st.columnCount();
    QVariantList values;
    values.reserve(n);
    std::vector<ColumnTyping> typing;
    while (st.step()) {
        if (typing.empty())
            for (int i = 0; i < n; ++i)
                typing.push_back(columnTyping(st.get(), i));
        values.clear();
        for (int i = 0; i < n; ++i)
            values << columnValue(st.get(), i, typing[std::size_t(i)]);
        if (!row(values))
            break;
    }
    st.reset();
}

// ---------------------------------------------------------------------------------------
// Transactions

void Database::beginTrans()
{
    if (m_level == 0)
        run(QStringLiteral("BEGIN IMMEDIATE"));
    else
        run(QStringLiteral("SAVEPOINT qz_level_%1").arg(m_level));
    ++m_level;
}

void Database::commitTrans()
{
    ensureOpen();
    if (m_level == 0)
        throwError(ErrorNumber::NoTransaction, QStringLiteral("在没有开始事务的情况下试图提交或回滚事务。"));
    if (sqlite3_get_autocommit(m_conn->db)) {
        // The engine rolled everything back on its own (disk full, I/O): a commit now
        // would report success for work that is gone.
        m_level = 0;
        ++m_conn->writes;
        throwError(ErrorNumber::GenericEngine, EngineRolledBackText);
    }
    if (m_level == 1)
        run(QStringLiteral("COMMIT"));
    else
        run(QStringLiteral("RELEASE qz_level_%1").arg(m_level - 1));
    --m_level;
}

void Database::rollback()
{
    ensureOpen();
    if (m_level == 0)
        throwError(ErrorNumber::NoTransaction, QStringLiteral("在没有开始事务的情况下试图提交或回滚事务。"));
    ++m_conn->writes;
    if (sqlite3_get_autocommit(m_conn->db)) {
        m_level = 0; // already undone by the engine; nothing is left to roll back
        return;
    }
    if (m_level == 1) {
        run(QStringLiteral("ROLLBACK"));
    } else {
        const QString sp = QStringLiteral("qz_level_%1").arg(m_level - 1);
        run(QStringLiteral("ROLLBACK TO ") + sp);
        run(QStringLiteral("RELEASE ") + sp);
    }
    --m_level;
}

// ---------------------------------------------------------------------------------------
// Recordsets and schema

std::unique_ptr<Recordset> Database::openRecordset(const QString &sqlOrTable, RecordsetType type,
                                                   const QVariantList &params)
{
    ensureOpen();
    return std::unique_ptr<Recordset>(new Recordset(this, sqlOrTable, type, params));
}

QStringList Database::tableNames()
{
    Stmt st(connection(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                         "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    QStringList out;
    while (st.step())
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0)));
    return out;
}

QList<FieldInfo> Database::columns(const QString &table)
{
    Connection &conn = connection();
    // Any seat's change of a table moves the version, so a kept list is never stale.
    qint64 schema = -1;
    {
        Stmt version(conn, QStringLiteral("PRAGMA schema_version"));
        if (version.step())
            schema = sqlite3_column_int64(version.get(), 0);
    }
    if (schema != conn.columnsSchema) {
        conn.columns.clear();
        conn.columnsSchema = schema;
    } else if (const auto kept = conn.columns.constFind(table); kept != conn.columns.constEnd()) {
        return *kept;
    }
    Stmt st(conn, QStringLiteral("PRAGMA table_info(") + quoteIdentifier(table) + QLatin1Char(')'));
    QList<FieldInfo> out;
    while (st.step()) {
        const auto text = [&](int col) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), col)));
        };
        FieldInfo f = fieldInfoFromDeclaredType(text(2));
        f.name = text(1);
        f.required = sqlite3_column_int(st.get(), 3) != 0;
        f.defaultValue = parseDefault(text(4));
        out << f;
    }
    if (out.isEmpty())
        throwError(ErrorNumber::TableNotFound, QStringLiteral("找不到表 '%1'。").arg(table));
    conn.columns.insert(table, out);
    return out;
}

QList<IndexInfo> Database::indexes(const QString &table)
{
    Connection &conn = connection();
    QList<IndexInfo> out;
    {
        Stmt st(conn, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                                     "ORDER BY rowid"));
        st.bind(1, table);
        const QString prefix = table + QLatin1Char('.');
        while (st.step()) {
            IndexInfo info;
            info.sqlName = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0)));
            info.name = info.sqlName.startsWith(prefix) ? info.sqlName.mid(prefix.size()) : info.sqlName;
            out << info;
        }
    }
    {
        Stmt st(conn, QStringLiteral("PRAGMA index_list(") + quoteIdentifier(table) + QLatin1Char(')'));
        while (st.step()) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 1)));
            for (IndexInfo &info : out)
                if (info.sqlName == name)
                    info.unique = sqlite3_column_int(st.get(), 2) != 0;
        }
    }
    for (IndexInfo &info : out) {
        Stmt st(conn, QStringLiteral("PRAGMA index_info(") + quoteIdentifier(info.sqlName) + QLatin1Char(')'));
        while (st.step())
            info.columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 2)));
    }
    return out;
}

void Database::addColumn(const QString &table, const FieldInfo &field)
{
    run(QStringLiteral("ALTER TABLE ") + quoteIdentifier(table) + QStringLiteral(" ADD COLUMN ")
        + quoteIdentifier(field.name) + QLatin1Char(' ') + field.declaredType());
}

QString Database::columnCollation(const QString &table, const QString &column)
{
    Connection &conn = connection();
    const char *collation = nullptr;
    const int rc = sqlite3_table_column_metadata(conn.db, "main", table.toUtf8().constData(), column.toUtf8().constData(),
                                                 nullptr, &collation, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK || !collation)
        throwError(ErrorNumber::ItemNotFound, ItemNotFoundText(column, table));
    return QString::fromUtf8(collation).toUpper();
}

void Database::compactTo(const QString &targetPath, const QString &key)
{
    Connection &conn = connection();
    if (m_level > 0)
        throwError(ErrorNumber::GenericEngine, QStringLiteral("不能在事务中压缩数据库"));
    // The copy is attached through this connection and inherits its read-only mode.
    if (m_readOnly)
        throwError(ErrorNumber::ReadOnly, ReadOnlyText);
    const QFileInfo target(targetPath);
    if (target.exists() && target.canonicalFilePath() == QFileInfo(m_path).canonicalFilePath())
        throwError(ErrorNumber::FileInUse, QStringLiteral("文件已在使用中：") + targetPath);

    // Per process: two seats compacting or backing up to one folder never share a half-written
    // file, so neither can rename the other's over a good one.
    const QString staging = targetPath + QStringLiteral(".%1.compacting").arg(QCoreApplication::applicationPid());
    QFile::remove(staging);
    const auto discard = [&] { QFile::remove(staging); };
    try {
        // The staging file is made here: a connection opened on an existing file may not
        // create new files, so ATTACH alone would fail for it.
        Database::create(staging, key);
        {
            Stmt st(conn, QStringLiteral("ATTACH DATABASE ? AS qz_compact KEY ?"));
            st.bind(1, staging);
            st.bind(2, key);
            st.step();
        }
        try {
            // One transaction: the copy is one consistent view of a file other seats may be
            // writing to, and the new file is written and synced once, not table by table.
            run(QStringLiteral("BEGIN"));
            run(QStringLiteral("SELECT sqlcipher_export('qz_compact')"));
            const qint64 version = scalar(QStringLiteral("PRAGMA main.user_version")).toLongLong();
            run(QStringLiteral("PRAGMA qz_compact.user_version = %1").arg(version));
            run(QStringLiteral("COMMIT"));
        } catch (...) {
            if (!sqlite3_get_autocommit(conn.db))
                sqlite3_exec(conn.db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_exec(conn.db, "DETACH DATABASE qz_compact", nullptr, nullptr, nullptr);
            throw;
        }
        run(QStringLiteral("DETACH DATABASE qz_compact"));
        // Only a copy that opens with its key and reads replaces the target.
        {
            auto check = Database::open(staging, key, true);
            check->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        }
    } catch (...) {
        discard();
        throw;
    }
    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(targetPath).constData()) != 0) {
        discard();
        throwError(ErrorNumber::GenericEngine, QStringLiteral("不能替换文件：") + targetPath);
    }
}

QStringList Database::quickCheck()
{
    QStringList problems;
    Stmt st(connection(), QStringLiteral("PRAGMA quick_check"));
    while (st.step()) {
        const QString line = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0)));
        if (line != QLatin1String("ok"))
            problems << line;
    }
    return problems;
}

int Database::pageSize()
{
    return scalar(QStringLiteral("PRAGMA page_size")).toInt();
}

QStringList Database::integrityCheck()
{
    Connection &conn = connection();
    QStringList problems;
    {
        Stmt st(conn, QStringLiteral("PRAGMA integrity_check"));
        while (st.step()) {
            const QString line = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0)));
            if (line != QLatin1String("ok"))
                problems << line;
        }
    }
    {
        Stmt st(conn, QStringLiteral("PRAGMA foreign_key_check"));
        while (st.step()) {
            const auto text = [&](int col) {
                return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), col)));
            };
            problems << QStringLiteral("%1 rowid %2: no row in %3").arg(text(0), text(1), text(2));
        }
    }
    return problems;
}

} // namespace qz::dao

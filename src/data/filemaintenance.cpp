#include "data/filemaintenance.h"

#include "data/passwords.h"
#include "data/schema.h"
#include "data/seats.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/presence.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/dao/transaction.h"
#include "platform/runtime/leadingnumber.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace qz::data {

namespace {

using dao::Database;
using dao::EngineError;
namespace Err = dao::ErrorNumber;

const QString SameFileText = QStringLiteral("当前账套数据与备份数据存放目录相同!");
const QString InUseText = QStringLiteral("数据文件正被其他计算机或程序使用，不能独占，数据文件未改动。"
                                         "请退出所有连接本系统数据库的软件后再试");

std::function<void()>& heldHook()
{
    static std::function<void()> hook;
    return hook;
}

MaintenanceResult refused(const QString& message)
{
    return {false, message, false};
}

MaintenanceResult done()
{
    return {true, QString(), false};
}

// The name a new file takes beside its destination until it is known good.
QString stagingPathFor(const QString& destination)
{
    // Per process, as the engine's own staging name: another seat writing the same backup
    // works on a file of its own.
    return destination + QStringLiteral(".%1.new").arg(QCoreApplication::applicationPid());
}

// Takes the file exclusively without waiting; false when another connection holds any lock.
// The lock then stays with this connection until it closes (the engine's exclusive locking
// mode), so no other seat can start work on the file while it is being replaced.
bool lockExclusively(Database& db)
{
    db.execute(QStringLiteral("PRAGMA busy_timeout = 0"));
    db.execute(QStringLiteral("PRAGMA main.locking_mode = EXCLUSIVE"));
    try {
        db.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    } catch (const EngineError& e) {
        if (e.number() == Err::Locked)
            return false;
        throw;
    }
    db.execute(QStringLiteral("COMMIT"));
    return true;
}

QString seatsRefusal(const QStringList& seats)
{
    return QStringLiteral("其他计算机上的操作员正在使用系统：") + seats.join(QStringLiteral("、"))
           + QStringLiteral("。请他们退出系统后再试，数据文件未改动");
}

// Locks the live file and makes sure no other computer's seat is logged in. An empty text
// means this connection now holds the file alone.
QString takeOver(Database& live, const QStringList& clearSeats)
{
    // The engine's locks show only a seat at work; a program that merely has the file open
    // (a second copy on this computer too) would go on writing into the file replaced under it.
    // Held from here until live closes, after the new file is in place: a program that opens
    // the file meanwhile waits for the new one instead of working on the old one.
    if (!dao::HoldAlone(live))
        return InUseText;
    if (!lockExclusively(live)) {
        QStringList seats;
        try {
            seats = OtherSeatsOnline(live);
        } catch (const EngineError&) {
            // The names only sharpen the refusal; without them the plain in-use text says enough.
        }
        return seats.isEmpty() ? InUseText : seatsRefusal(seats);
    }
    QStringList seats;
    try {
        seats = OtherSeatsOnline(live);
        // Rows the user agreed to clear before the lock was taken, checked again under it.
        if (!seats.isEmpty() && !clearSeats.isEmpty() && ClearStaleSeats(live, clearSeats))
            seats.clear();
    } catch (const EngineError&) {
        // A damaged seat table cannot name anyone; the exclusive lock still keeps others out.
    }
    if (!seats.isEmpty())
        return seatsRefusal(seats);
    if (const std::function<void()>& held = heldHook())
        held();
    return QString();
}

// The object of a file from elsewhere that the program does not make; a file too damaged to
// list its objects names that instead.
QString foreignObjectOf(Database& db)
{
    try {
        return ForeignObject(db);
    } catch (const EngineError& e) {
        return e.text();
    }
}

// The quick check's findings; a file too damaged to be checked gives the engine's failure.
QStringList damageOf(Database& db)
{
    try {
        return db.quickCheck();
    } catch (const EngineError& e) {
        return {e.text()};
    }
}

QString readVersion(Database& db)
{
    return db.scalar(QStringLiteral("SELECT \"Ver\" FROM \"System\"")).toString();
}

// What keeps a newly written data file from taking the place of another; empty when none.
QStringList problemsOfNewFile(const QString& path)
{
    try {
        auto db = Database::open(path, MainPassword(), true);
        QStringList problems = db->integrityCheck();
        const QString ver = readVersion(*db);
        if (!IsKnownDataVersion(ver))
            problems << QStringLiteral("版本'%1'不能识别").arg(ver);
        return problems;
    } catch (const EngineError& e) {
        return {e.text()};
    }
}

// Makes a rename survive a power cut: the folder's entry is written through.
void syncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The atomic step: the new file takes the name of the old one.
QString renameOver(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    syncFolderOf(to);
    return QString();
}

// The second way to rebuild a file, for a damaged one or when the engine's export stops at a
// damaged page: the tables are created bare, their rows read without any index, and only then
// are the indexes built from those rows, so that a damaged index is never read. Damaged rows
// still stop it.
void rebuildTo(Database& live, const QString& staging)
{
    struct Object {
        QString type, name, sql;
    };
    QList<Object> objects;
    {
        auto rs = live.openRecordset(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                                                    "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"),
                                     dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            objects.append({rs->field(0).toString(), rs->field(1).toString(), rs->field(2).toString()});
    }
    const qint64 version = live.scalar(QStringLiteral("PRAGMA main.user_version")).toLongLong();
    {
        auto fresh = Database::create(staging, MainPassword());
        for (const Object& o : objects)
            if (o.type == QLatin1String("table"))
                fresh->execute(o.sql);
    }
    live.execute(QStringLiteral("ATTACH DATABASE ? AS qz_rebuild KEY ?"), {staging, MainPassword()});
    live.execute(QStringLiteral("PRAGMA foreign_keys = OFF")); // rows arrive table by table
    try {
        live.execute(QStringLiteral("BEGIN"));
        for (const Object& o : objects)
            if (o.type == QLatin1String("table"))
                live.execute(QStringLiteral("INSERT INTO qz_rebuild.") + dao::quoteIdentifier(o.name)
                             + QStringLiteral(" SELECT * FROM main.") + dao::quoteIdentifier(o.name)
                             + QStringLiteral(" NOT INDEXED"));
        live.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            live.execute(QStringLiteral("ROLLBACK"));
        } catch (const EngineError&) {
            // The engine may have ended the transaction itself; the copy's own error goes on up.
        }
        try {
            live.execute(QStringLiteral("DETACH DATABASE qz_rebuild"));
        } catch (const EngineError&) {
            // Closing the connection detaches it anyway; the copy's own error goes on up.
        }
        throw;
    }
    live.execute(QStringLiteral("DETACH DATABASE qz_rebuild"));
    auto fresh = Database::open(staging, MainPassword());
    fresh->beginTrans();
    for (const Object& o : objects)
        if (o.type != QLatin1String("table"))
            fresh->execute(o.sql);
    fresh->execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
    fresh->commitTrans();
}

// Opens a file to compact or repair (which may come from anywhere: untrusted) and takes it
// over, refusing one that holds an object the program does not make. Empty when *live holds
// the file alone; otherwise why not, for the refusal.
QString takeOverUntrusted(const QString& dataFile, std::unique_ptr<Database>* live,
                          const QStringList& clearSeats = {})
{
    try {
        *live = OpenUntrustedWithDataKey(dataFile, false);
    } catch (const EngineError& e) {
        return QStringLiteral("不能打开数据文件'") + dataFile + QStringLiteral("'：") + e.text();
    }
    try {
        const QString why = takeOver(**live, clearSeats);
        if (!why.isEmpty())
            return why;
        const QString foreign = foreignObjectOf(**live);
        if (!foreign.isEmpty())
            return QStringLiteral("数据文件'") + dataFile + QStringLiteral("'中有不属于本系统的对象（") + foreign
                   + QStringLiteral("），数据文件未改动");
        QFile::remove(stagingPathFor(dataFile)); // left by a run that was cut off
    } catch (const EngineError& e) {
        return QStringLiteral("压缩数据失败，数据文件未改动：") + e.text();
    }
    return QString();
}

// Checks a staged data file and puts it in place of dataFile; removes it on any failure.
MaintenanceResult installStaged(const QString& staging, const QString& dataFile, const QString& failurePrefix)
{
    const QStringList problems = problemsOfNewFile(staging);
    if (!problems.isEmpty()) {
        QFile::remove(staging);
        return refused(failurePrefix + QStringLiteral("新数据未通过检查（") + problems.first()
                       + QStringLiteral("），数据文件未改动"));
    }
    const QString error = renameOver(staging, dataFile);
    if (!error.isEmpty()) {
        QFile::remove(staging);
        return refused(failurePrefix + QStringLiteral("不能替换数据文件'") + dataFile + QStringLiteral("'（") + error
                       + QStringLiteral("），数据文件未改动"));
    }
    return done();
}

// The checks of a backup before it may become the data file.
MaintenanceResult checkBackup(const QString& backupFile, std::unique_ptr<Database>* keep)
{
    std::unique_ptr<Database> backup;
    try {
        // Writable: the engine's export into the new data file runs through this connection.
        backup = Database::openUntrusted(backupFile, MainPassword(), false);
    } catch (const EngineError& e) {
        switch (e.number()) {
        case Err::FileNotFound:
            return refused(QStringLiteral("找不到备份数据'") + backupFile + QStringLiteral("'"));
        case Err::WrongPassword:
            return refused(QStringLiteral("备份数据'") + backupFile + QStringLiteral("'不能用本系统的密码打开，不能恢复"));
        case Err::UnrecognizedFormat:
            return refused(QStringLiteral("'") + backupFile + QStringLiteral("'不是本系统的数据文件，不能恢复"));
        default:
            return refused(QStringLiteral("不能打开备份数据'") + backupFile + QStringLiteral("'：") + e.text());
        }
    }
    const QString why = UntrustedFileRefusal(*backup, backupFile, QStringLiteral("不能恢复"));
    if (!why.isEmpty())
        return refused(QStringLiteral("备份数据") + why);
    try {
        const QString ver = readVersion(*backup);
        if (!IsKnownDataVersion(ver))
            return refused(QStringLiteral("备份数据的版本'") + ver + QStringLiteral("'本系统不能识别，不能恢复"));
        const QStringList problems = backup->integrityCheck();
        if (!problems.isEmpty())
            return refused(QStringLiteral("备份数据已损坏，不能恢复：") + problems.first());
    } catch (const EngineError& e) {
        if (e.number() == Err::TableNotFound || e.number() == Err::ItemNotFound)
            return refused(QStringLiteral("'") + backupFile + QStringLiteral("'不是本系统的数据文件，不能恢复"));
        return refused(QStringLiteral("备份数据已损坏，不能恢复：") + e.text());
    }
    if (keep)
        *keep = std::move(backup);
    return done();
}

// Opens the live data file for a restore and takes it over. A missing file, or one that does
// not open as a data file, is no seat's working file: it is replaced without a lock (*live
// stays empty). Anything else that stops the open refuses the restore.
MaintenanceResult takeOverForRestore(const QString& dataFile, std::unique_ptr<Database>* live,
                                     const QStringList& clearSeats)
{
    if (!QFileInfo::exists(dataFile))
        return done();
    try {
        *live = OpenWithDataKey(dataFile);
    } catch (const EngineError& e) {
        if (e.number() == Err::WrongPassword || e.number() == Err::UnrecognizedFormat)
            return done();
        if (e.number() == Err::Locked)
            return refused(InUseText);
        return refused(QStringLiteral("不能打开数据文件'") + dataFile + QStringLiteral("'：") + e.text());
    }
    try {
        const QString why = takeOver(**live, clearSeats);
        if (!why.isEmpty())
            return refused(why);
    } catch (const EngineError& e) {
        return refused(QStringLiteral("不能独占数据文件'") + dataFile + QStringLiteral("'：") + e.text());
    }
    return done();
}

} // namespace

std::unique_ptr<dao::Database> OpenUntrustedWithDataKey(const QString& path, bool readOnly)
{
    return OpenWithEitherKey([&](const QString& key) { return Database::openUntrusted(path, key, readOnly); });
}

QString UntrustedFileRefusal(dao::Database& db, const QString& path, const QString& outcome)
{
    const QString foreign = foreignObjectOf(db);
    if (!foreign.isEmpty())
        return QStringLiteral("'") + path + QStringLiteral("'中有不属于本系统的对象（") + foreign + QStringLiteral("），")
               + outcome;
    const QStringList damage = damageOf(db);
    if (!damage.isEmpty())
        return QStringLiteral("'") + path + QStringLiteral("'已损坏（") + damage.first() + QStringLiteral("），") + outcome;
    return QString();
}

void SetMaintenanceHeldHook(std::function<void()> hook)
{
    heldHook() = std::move(hook);
}

std::unique_ptr<dao::Database> OpenWithDataKey(const QString& path, bool readOnly)
{
    return OpenWithEitherKey([&](const QString& key) { return Database::open(path, key, readOnly); });
}

bool IsSameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

bool IsKnownDataVersion(const QString& ver)
{
    static const QStringList known = {QStringLiteral("4.0"), QStringLiteral("4.3"), QStringLiteral("4.6"),
                                      QStringLiteral("4.7")};
    if (known.contains(ver))
        return true;
    const double n = rt::LeadingNumber(ver);
    return n > 0 && n <= 4;
}

MaintenanceResult BackupDataFile(const QString& dataFile, const QString& target)
{
    if (IsSameFile(dataFile, target))
        return refused(SameFileText);
    std::unique_ptr<Database> source;
    try {
        source = OpenWithDataKey(dataFile); // the engine's export reads it in one consistent view
    } catch (const EngineError& e) {
        return {false, QStringLiteral("不能读取数据文件'") + dataFile + QStringLiteral("'：") + e.text(), true};
    }
    try {
        source->compactTo(target, MainPassword());
    } catch (const EngineError& e) {
        return refused(QStringLiteral("不能写入备份数据'") + target + QStringLiteral("'：") + e.text());
    }
    syncFolderOf(target);
    return done();
}

MaintenanceResult CompactDataFileInPlace(const QString& dataFile, const QStringList& clearSeats)
{
    // Damage is what a repair is for: it only chooses the way the file is rebuilt. The check
    // has a connection of its own, since a page that fails its check leaves the connection
    // that read it failing every later statement.
    QStringList damage;
    try {
        auto check = OpenUntrustedWithDataKey(dataFile);
        damage = damageOf(*check);
    } catch (const EngineError& e) {
        return refused(QStringLiteral("不能打开数据文件'") + dataFile + QStringLiteral("'：") + e.text());
    }
    const QString staging = stagingPathFor(dataFile);
    std::unique_ptr<Database> live;
    QString why = takeOverUntrusted(dataFile, &live, clearSeats);
    if (!why.isEmpty())
        return refused(why);
    QString exportError;
    if (damage.isEmpty()) {
        try {
            live->compactTo(staging, MainPassword());
        } catch (const EngineError& e) {
            exportError = e.text();
            QFile::remove(staging);
            // The same reason: the rebuild reads through a connection the failure has not touched.
            live.reset();
            why = takeOverUntrusted(dataFile, &live, clearSeats);
            if (!why.isEmpty())
                return refused(why);
        }
    }
    if (!damage.isEmpty() || !exportError.isEmpty()) {
        try {
            rebuildTo(*live, staging);
        } catch (const EngineError& e) {
            QFile::remove(staging);
            return refused(QStringLiteral("压缩数据失败，数据文件未改动：")
                           + (exportError.isEmpty() ? e.text() : exportError));
        }
    }
    return installStaged(staging, dataFile, QStringLiteral("压缩数据失败："));
}

MaintenanceResult CheckRestore(const QString& backupFile, const QString& dataFile, const QStringList& clearSeats)
{
    if (IsSameFile(backupFile, dataFile))
        return refused(SameFileText);
    MaintenanceResult r = checkBackup(backupFile, nullptr);
    if (!r.ok)
        return r;
    std::unique_ptr<Database> live;
    return takeOverForRestore(dataFile, &live, clearSeats); // the lock ends with live
}

MaintenanceResult RestoreDataFile(const QString& backupFile, const QString& dataFile, const QStringList& clearSeats)
{
    if (IsSameFile(backupFile, dataFile))
        return refused(SameFileText);
    std::unique_ptr<Database> backup;
    MaintenanceResult r = checkBackup(backupFile, &backup);
    if (!r.ok)
        return r;
    std::unique_ptr<Database> live;
    r = takeOverForRestore(dataFile, &live, clearSeats);
    if (!r.ok)
        return r;
    const QString staging = stagingPathFor(dataFile);
    try {
        QFile::remove(staging);
        backup->compactTo(staging, MainPassword());
        backup.reset();
        // Nobody is logged in to the file that is about to be the data file.
        auto restored = Database::open(staging, MainPassword());
        restored->execute(QStringLiteral("DELETE FROM \"NetUser\""));
    } catch (const EngineError& e) {
        QFile::remove(staging);
        return refused(QStringLiteral("恢复数据失败，数据文件未改动：") + e.text());
    }
    return installStaged(staging, dataFile, QStringLiteral("恢复数据失败："));
}

QStringList StaleSeatsOf(const QString& dataFile)
{
    try {
        auto db = OpenWithDataKey(dataFile, true);
        return StaleSeats(*db);
    } catch (const EngineError&) {
        return {}; // the maintenance itself says what is wrong with the file
    }
}

QStringList CheckDataFile(const QString& dataFile)
{
    try {
        auto db = OpenWithDataKey(dataFile, true);
        return db->integrityCheck();
    } catch (const EngineError& e) {
        return {e.text()};
    }
}

MaintenanceResult WriteBranchDataFile(dao::Database& live, const QString& dataFile, const QString& target,
                                      const QString& branch, const QString& headOffice, const QDate& day)
{
    if (IsSameFile(dataFile, target))
        return refused(QStringLiteral("分店数据不能保存为正在使用的数据文件，请另选文件名"));
    if (branch.trimmed().isEmpty())
        return refused(QStringLiteral("请输入分店名称！"));
    if (branch.compare(headOffice, Qt::CaseInsensitive) == 0)
        return refused(QStringLiteral("分店名称不能与总店名称相同，请重新输入！"));
    const QString staging = stagingPathFor(target);
    const QVariantList row{branch, headOffice, 1, day};
    const QString insertRow = QStringLiteral("INSERT INTO \"Chain_Store\" (\"连锁店名\", \"上级店名\", \"级别\", \"创建日期\") "
                                             "VALUES (?, ?, ?, ?)");
    try {
        QFile::remove(staging); // left by a run that was cut off
        live.compactTo(staging, MainPassword());
        auto copy = Database::open(staging, MainPassword());
        dao::Transaction tx(*copy);
        copy->execute(QStringLiteral("DELETE FROM \"Chain_Store\""));
        copy->execute(insertRow, row);
        // The head office's seats are not the branch's: with their rows the branch would see
        // them online and refuse its own maintenance.
        copy->execute(QStringLiteral("DELETE FROM \"NetUser\""));
        tx.commit();
        copy->close();
    } catch (const EngineError& e) {
        QFile::remove(staging);
        return refused(QStringLiteral("不能写入分店数据'") + target + QStringLiteral("'：") + e.text());
    }
    try {
        dao::Transaction tx(live);
        live.execute(insertRow, row);
        const QString error = renameOver(staging, target);
        if (!error.isEmpty()) {
            tx.rollback();
            QFile::remove(staging);
            return refused(QStringLiteral("不能写入分店数据'") + target + QStringLiteral("'（") + error + QStringLiteral("）"));
        }
        tx.commit();
    } catch (const EngineError& e) {
        QFile::remove(staging);
        return refused(QStringLiteral("不能记下分店'") + branch + QStringLiteral("'：") + e.text());
    }
    return done();
}

} // namespace qz::data

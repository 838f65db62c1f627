#include "data/filemaintenance.h"

#include "data/chainnames.h"
#include "data/passwords.h"
#include "data/looseleaves.h"
#include "data/lostrows.h"
#include "data/readround.h"
#include "data/rowcheck.h"
#include "data/standins.h"
#include "data/schema.h"
#include "data/seats.h"
#include "data/stockkey.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/filepages.h"
#include "platform/dao/presence.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/dao/transaction.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/runtime/overflowerror.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <memory>
#include <new>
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
    MaintenanceResult r;
    r.message = message;
    return r;
}

MaintenanceResult done()
{
    MaintenanceResult r;
    r.ok = true;
    return r;
}

// What stopped a maintenance that threw, in the system's words where it has them. Call it only
// in a catch block: it reads the exception being handled.
QString causeOfFailure()
{
    try {
        throw;
    } catch (const EngineError& e) {
        return e.text();
    } catch (const rt::OverflowError&) {
        return QStringLiteral("有数值超出本系统的范围（溢出）");
    } catch (const std::bad_alloc&) {
        return QStringLiteral("内存不足");
    } catch (const std::exception& e) {
        return QStringLiteral("程序出错（%1）").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return QStringLiteral("未知错误");
    }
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

// Removes what maintenance runs that were cut off (a killed program, a power cut) left beside
// the data file: staging files made from its own name, "<file>.<n>.new" and
// "<file>.<n>.compacting", one inside the other, and their journals. Only while this program
// holds the file alone: no other run can be writing one of them then. Never another file's,
// nor a damaged original a repair kept (its name is of another form).
void removeLeftovers(const QString& dataFile)
{
    const QFileInfo fi(dataFile);
    const QRegularExpression staging(QStringLiteral("^") + QRegularExpression::escape(fi.fileName())
                                     + QStringLiteral("(\\.[0-9]+\\.(new|compacting))+(-journal)?$"));
    QDir folder = fi.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (staging.match(name).hasMatch())
            folder.remove(name);
}

// Whether a seat could be at work on the file taken over: not on one cut short, which no
// seat can open (and whose engine lock would be a write: it writes the header's page count).
enum class Seats {
    Possible,
    None,
};

// Locks the live file and makes sure no other computer's seat is logged in. An empty text
// means this connection now holds the file alone.
QString takeOver(Database& live, const QStringList& clearSeats, Seats seated = Seats::Possible)
{
    // The engine's locks show only a seat at work; a program that merely has the file open
    // (a second copy on this computer too) would go on writing into the file replaced under it.
    // Held from here until live closes, after the new file is in place: a program that opens
    // the file meanwhile waits for the new one instead of working on the old one.
    if (!dao::HoldAlone(live))
        return InUseText;
    if (seated == Seats::None) {
        removeLeftovers(live.name());
        if (const std::function<void()>& held = heldHook())
            held();
        return QString();
    }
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
    removeLeftovers(live.name());
    if (const std::function<void()>& held = heldHook())
        held();
    return QString();
}

// How the objects of a file from elsewhere stand against the program's own; a file too damaged
// to list its objects names that as its one foreign object.
SchemaComparison comparisonOf(Database& db)
{
    try {
        return CompareWithOwnSchema(db);
    } catch (const EngineError& e) {
        SchemaComparison damaged;
        damaged.foreign << e.text();
        return damaged;
    }
}

QString listed(const QStringList& items)
{
    return items.join(QStringLiteral("；"));
}

// The quick check's findings; a file too damaged to be checked (a page that fails its checksum
// stops the check) gives that as its one finding, the engine's words to standard error.
QStringList damageOf(Database& db)
{
    try {
        return db.quickCheck();
    } catch (const EngineError& e) {
        std::fprintf(stderr, "qzgsp: %s: %s\n", QFile::encodeName(db.name()).constData(), e.text().toUtf8().constData());
        return {QStringLiteral("有数据页不能读出")};
    }
}

QString readVersion(Database& db)
{
    return db.scalar(QStringLiteral("SELECT \"Ver\" FROM \"System\"")).toString();
}

// What keeps a newly written data file, open as db, from taking the place of another; empty
// when none.
QStringList problemsOf(Database& db)
{
    MaintenanceStep(QStringLiteral("正在检查新的数据文件"));
    try {
        QStringList problems = db.integrityCheck();
        const QString ver = readVersion(db);
        if (!IsKnownDataVersion(ver))
            problems << QStringLiteral("版本'%1'不能识别").arg(ver);
        return problems;
    } catch (const EngineError& e) {
        return {e.text()};
    }
}

// The same of the new file at path, read as it lies on disk by a connection of its own, as the
// seats will open it.
QStringList problemsOfNewFile(const QString& path)
{
    try {
        auto db = Database::open(path, MainPassword(), true);
        return problemsOf(*db);
    } catch (const EngineError& e) {
        return {e.text()};
    }
}

// What stopped a rebuild, the file read not at fault, in the system's words: memory short is said
// as such, and only then (the engine's words for it also name a page that does not read, which a
// rebuild reads round, as it does an index the engine cannot read).
QString causeText(const EngineError& e)
{
    return e.memoryShort() ? QStringLiteral("内存不足。") : e.text();
}

// Where a rebuild stopped, for its refusal: "在读取表'…'（第n页）时出错：", or nothing before
// its first step.
QString whereItStopped()
{
    const QString place = MaintenancePlace();
    return place.isEmpty() ? QString() : QStringLiteral("在%1时出错：").arg(place);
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


// What the clerk asked for, for the words of a refusal.
enum class Maintenance {
    Compaction,
    Repair,
    Restore,
};

// The words of a refusal, after what the clerk did.
struct MaintenanceWords {
    QString failed;     // it went wrong
    QString impossible; // it cannot be done to this file
};

const MaintenanceWords& wordsOf(Maintenance m)
{
    static const MaintenanceWords words[] = {
        {QStringLiteral("压缩数据失败"), QStringLiteral("无法压缩")},
        {QStringLiteral("修复数据失败"), QStringLiteral("无法修复")},
        {QStringLiteral("恢复数据失败"), QStringLiteral("不能恢复")},
    };
    return words[int(m)];
}

QString failedWords(Maintenance m)
{
    return wordsOf(m).failed;
}

// Why a file that the engine would not open (e) cannot be read, as its pages tell when this
// program can read them itself: the pages of its list of tables do not all read; or empty when it
// is only cut short, to be read as far as it goes (*key and *pageSize then say how).
QString unopenedFile(const QString& path, const QString& role, const EngineError& e, Maintenance m, QString* key,
                     int* pageSize, const QString& otherwise)
{
    for (const QString& k : {MainPassword(), FallbackPassword()}) {
        const std::unique_ptr<dao::FilePages> pages = dao::FilePages::open(path, k);
        if (!pages)
            continue;
        if (const qint64 page = pages->firstUnreadable(1))
            return role + QStringLiteral("'%1'中记录各表的数据页（第%2页）已损坏，不能得知其中有哪些表，").arg(path).arg(page)
                   + wordsOf(m).impossible;
        if (pages->pagesHeld() < pages->pagesSaid()) {
            *key = k;
            *pageSize = pages->pageSize();
            return {};
        }
        std::fprintf(stderr, "qzgsp: %s: %d %s\n", QFile::encodeName(path).constData(), e.number(),
                     e.text().toUtf8().constData());
        return role + QStringLiteral("'%1'中各表的清单不能读出，").arg(path) + wordsOf(m).impossible;
    }
    return UnreadableFileText(path, e, role) + otherwise;
}

// Opens the data file a repair or compaction reads and holds it for this program alone
// (takeOver); the engine's own lock is let go again, so that the connections that read it may
// read. A file cut short is read as far as it goes (*cutShort). Empty when held, *source then
// reading it; otherwise why not.
QString takeSource(const QString& path, const QStringList& clearSeats, Maintenance m,
                   std::unique_ptr<SourceFile>* source, bool* cutShort)
{
    std::unique_ptr<Database> hold;
    QString key;
    int shortPageSize = 0;
    try {
        hold = OpenWithEitherKey([&](const QString& k) {
            auto db = Database::openUntrusted(path, k, false);
            key = k;
            return db;
        });
    } catch (const EngineError& e) {
        if (e.number() == Err::Locked || e.number() == Err::FileInUse)
            return InUseText;
        if (e.number() == Err::FileNotFound)
            return UnreadableFileText(path, e, QStringLiteral("数据文件")) + QStringLiteral("，数据文件未改动");
        const QString why = unopenedFile(path, QStringLiteral("数据文件"), e, m, &key, &shortPageSize, QString());
        if (!why.isEmpty())
            return why + QStringLiteral("，数据文件未改动");
        try {
            // Read only: any write to it would first write its header's page count anew.
            hold = Database::openCutShort(path, key, shortPageSize, true);
        } catch (const EngineError& e) {
            if (e.number() == Err::Locked || e.number() == Err::FileInUse)
                return InUseText;
            return UnreadableFileText(path, e, QStringLiteral("数据文件")) + QStringLiteral("，数据文件未改动");
        }
    }
    try {
        const QString why = takeOver(*hold, clearSeats, shortPageSize ? Seats::None : Seats::Possible);
        if (!why.isEmpty())
            return why;
    } catch (const EngineError& e) {
        return failedWords(m) + QStringLiteral("，数据文件未改动：") + e.text();
    }
    // The hold of the file keeps every other program out; the engine's exclusive lock would
    // keep out this program's own reading connections too.
    try {
        hold->execute(QStringLiteral("PRAGMA main.locking_mode = NORMAL"));
        hold->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const EngineError&) {
        // A page the take-over read (the seats) left this connection failing: the reading
        // connections then find the file locked, and the maintenance is refused.
    }
    *cutShort = shortPageSize != 0;
    *source = std::make_unique<SourceFile>(path, key, std::move(hold), shortPageSize);
    return QString();
}

// The path a maintenance works on: the file itself where dataFile is a symbolic link to it (the
// seats share that file; the link stays as it is), else dataFile as given.
QString resolvedPath(const QString& dataFile)
{
    const QFileInfo fi(dataFile);
    return fi.exists() ? fi.canonicalFilePath() : dataFile;
}

// Puts a staged data file that passed its check in place of dataFile; removes it on failure.
// installed, when asked for, is what the file was as it was put in place.
MaintenanceResult installChecked(const QString& staging, const QString& dataFile, const QString& failurePrefix,
                                 FileIdentity* installed = nullptr)
{
    // Nobody knows the staging file's name: what it is now, it is once renamed.
    if (installed)
        *installed = IdentityOf(staging);
    const QString error = renameOver(staging, dataFile);
    if (!error.isEmpty()) {
        QFile::remove(staging);
        return refused(failurePrefix + QStringLiteral("不能替换数据文件'") + dataFile + QStringLiteral("'（") + error
                       + QStringLiteral("），数据文件未改动"));
    }
    return done();
}

QString newFileRefusal(const QString& failurePrefix, const QStringList& problems)
{
    return failurePrefix + QStringLiteral("新数据未通过检查（") + ReadableFindings(problems).value(0)
           + QStringLiteral("），数据文件未改动");
}

// What the user is told of a file given the program's own schema: the definitions replaced,
// the objects left out. Empty when there was nothing of the kind.
QString ownSchemaNotice(const QString& what, const SchemaComparison& found, const QStringList& dropped)
{
    QStringList parts;
    if (!found.differing.isEmpty())
        parts << what + QStringLiteral("中以下表的定义与本系统不同，已按本系统的定义重建：") + listed(found.differing);
    if (!found.missing.isEmpty())
        parts << what + QStringLiteral("中缺少以下表或索引，已按本系统的定义建立：") + listed(found.missing);
    if (!dropped.isEmpty())
        parts << QStringLiteral("已去掉不属于本系统的对象：") + listed(dropped);
    return parts.join(QStringLiteral("。\n"));
}

// The name the damaged original of a repair is kept under, beside the data file: one that no
// run's staging file has, so no later maintenance removes it.
QString keptOriginalPath(const QString& dataFile)
{
    const QFileInfo fi(dataFile);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    QString path = fi.absoluteDir().filePath(fi.completeBaseName() + QStringLiteral("-损坏原件-") + stamp + suffix);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = fi.absoluteDir().filePath(fi.completeBaseName() + QStringLiteral("-损坏原件-%1-%2").arg(stamp).arg(n)
                                         + suffix);
    return path;
}

// Keeps the file at dataFile under kept as well: a second name for the same file, or a copy
// where the file system has no second names. Empty on success, else why not. The copy opens
// and closes a descriptor of the file the engine holds, which drops the engine's locks on it:
// harmless here, as the presence lock (held alone, and not dropped with another descriptor)
// keeps every other program out until the new file is in place.
QString keepOriginal(const QString& dataFile, const QString& kept)
{
    if (::link(QFile::encodeName(dataFile).constData(), QFile::encodeName(kept).constData()) == 0) {
        syncFolderOf(kept);
        return QString();
    }
    if (QFile::copy(dataFile, kept)) {
        syncFolderOf(kept);
        return QString();
    }
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString lostRowsMessage(const QString& dataFile, const QString& kept, const QString& list, const RebuildReport& report)
{
    QStringList lines;
    lines << (report.lostAny() ? QStringLiteral("数据文件'%1'已重建，但原文件已损坏，以下数据未能找回：")
                               : QStringLiteral("数据文件'%1'已重建，但原文件已损坏，以下数据不能确认："))
                 .arg(dataFile);
    lines << LostRowsLines(report, list);
    lines << QStringLiteral("损坏的原数据文件已保存为'%1'。").arg(kept);
    return lines.join(QLatin1Char('\n'));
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
        if (e.number() == Err::Locked || e.number() == Err::FileInUse)
            return refused(InUseText);
        // Damaged where the opening reads (its table of objects): no seat can be working on it.
        if (e.number() != Err::FileNotFound && Database::firstPageOpens(dataFile, MainPassword()))
            return done();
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

QString roleNoun(const QString& role)
{
    return role == QStringLiteral("单据文件") ? role : QStringLiteral("数据文件");
}

} // namespace

std::unique_ptr<dao::Database> OpenUntrustedWithDataKey(const QString& path, bool readOnly)
{
    return OpenWithEitherKey([&](const QString& key) { return Database::openUntrusted(path, key, readOnly); });
}

QString UntrustedFileRefusal(dao::Database& db, const QString& path, const QString& outcome)
{
    const SchemaComparison found = comparisonOf(db);
    if (!found.foreign.isEmpty())
        return QStringLiteral("'") + path + QStringLiteral("'中有不属于本系统的对象（") + listed(found.foreign)
               + QStringLiteral("），") + outcome;
    const QStringList damage = damageOf(db);
    if (!damage.isEmpty())
        return QStringLiteral("'") + path + QStringLiteral("'已损坏（") + ReadableFindings(damage).value(0)
               + QStringLiteral("），") + outcome + QStringLiteral("，请另取一份副本");
    return QString();
}

QString UnreadableFileText(const QString& path, const dao::EngineError& e, const QString& role)
{
    std::fprintf(stderr, "qzgsp: %s: %d %s\n", QFile::encodeName(path).constData(), e.number(), e.text().toUtf8().constData());
    if (e.number() == Err::FileNotFound)
        return QStringLiteral("找不到") + role + QStringLiteral("'") + path + QStringLiteral("'");
    // Damaged: the key that opens the first page fails on a later one. A file of the older key
    // refused as of a wrong key, by an opening with the main one alone, is no damaged file.
    const QString damaged = role + QStringLiteral("'") + path + QStringLiteral("'已损坏，请另取一份副本");
    for (const QString& key : {MainPassword(), FallbackPassword()}) {
        if (!Database::firstPageOpens(path, key))
            continue;
        if (e.number() != Err::WrongPassword)
            return damaged;
        try {
            Database::openUntrusted(path, key, true)->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        } catch (const EngineError&) {
            return damaged;
        }
        break;
    }
    return QStringLiteral("'") + path + QStringLiteral("'不是本系统的") + roleNoun(role)
           + QStringLiteral("，或是用其他密码加密的，或文件开头已损坏");
}

QString DamagedFileText(const QString& path, const QString& role, const QStringList& findings)
{
    return role + QStringLiteral("'") + path + QStringLiteral("'已损坏（") + ReadableFindings(findings).value(0)
           + QStringLiteral("），请另取一份副本");
}

QStringList ReadableFindings(const QStringList& findings)
{
    static const QRegularExpression rowMissing(QStringLiteral("^row ([0-9]+) missing from index (.+)$"));
    static const QRegularExpression wrongCount(QStringLiteral("^wrong # of entries in index (.+)$"));
    static const QRegularExpression notUnique(QStringLiteral("^non-unique entry in index (.+)$"));
    static const QRegularExpression nullValue(QStringLiteral("^NULL value in ([^.]+)\\.(.+)$"));
    static const QRegularExpression check(QStringLiteral("^CHECK constraint failed in (.+)$"));
    static const QRegularExpression relation(QStringLiteral("^(.+) rowid ([0-9]+): no row in (.+)$"));
    static const QRegularExpression page(QStringLiteral("[Pp]age ([0-9]+)"));
    QStringList out;
    const auto add = [&](const QString& line) {
        if (!out.contains(line))
            out << line;
    };
    for (const QString& finding : findings) {
        for (const QString& raw : finding.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString line = raw.trimmed();
            std::fprintf(stderr, "qzgsp: %s\n", line.toUtf8().constData());
            if (line.startsWith(QLatin1String("***")))
                continue; // names the schema the lines below are about
            QRegularExpressionMatch m;
            if ((m = rowMissing.match(line)).hasMatch())
                add(QStringLiteral("索引'%1'中缺少第%2行").arg(m.captured(2), m.captured(1)));
            else if ((m = wrongCount.match(line)).hasMatch())
                add(QStringLiteral("索引'%1'的条目数与表不符").arg(m.captured(1)));
            else if ((m = notUnique.match(line)).hasMatch())
                add(QStringLiteral("索引'%1'中有重复的条目").arg(m.captured(1)));
            else if ((m = nullValue.match(line)).hasMatch())
                add(QStringLiteral("表'%1'的列'%2'中有空值").arg(m.captured(1), m.captured(2)));
            else if ((m = check.match(line)).hasMatch())
                add(QStringLiteral("表'%1'中有不符合检查约束的行").arg(m.captured(1)));
            else if ((m = relation.match(line)).hasMatch())
                add(QStringLiteral("表'%1'第%2行所引用的记录在表'%3'中不存在").arg(m.captured(1), m.captured(2), m.captured(3)));
            else if ((m = page.match(line)).hasMatch())
                add(QStringLiteral("第%1页已损坏").arg(m.captured(1)));
            else if (!line.isEmpty() && line.at(0).unicode() < 0x80)
                add(QStringLiteral("数据文件的结构已损坏"));
            else
                add(line); // already in the system's words
        }
    }
    return out;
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
    for (const char* known : SchemaVersions)
        if (ver == QLatin1String(known))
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
        MaintenanceResult r = refused(UnreadableFileText(dataFile, e, QStringLiteral("数据文件")) + QStringLiteral("，不能备份"));
        r.sourceFailed = true;
        return r;
    }
    try {
        source->compactTo(target, MainPassword());
    } catch (const EngineError& e) {
        return refused(QStringLiteral("不能写入备份数据'") + target + QStringLiteral("'：") + e.text());
    }
    syncFolderOf(target);
    return done();
}

namespace {

// The version row of the source; none when it cannot be read (its page does not read, or the
// row is gone).
std::optional<QString> versionOf(SourceFile& source)
{
    try {
        std::optional<QString> ver;
        source.db().forEachRow(QStringLiteral("SELECT \"Ver\" FROM \"System\""), {}, [&](const QVariantList& r) {
            // A row without a version (what a page changed behind its checksum gives) tells none.
            if (!r.value(0).isNull())
                ver = r.value(0).toString();
            return false;
        });
        return ver;
    } catch (const EngineError& e) {
        if (!source.failed(e))
            throw;
        return std::nullopt;
    }
}

// Whether a page of the table that does not read passes its checksum, or a leaf that reads
// holds a cell that does not (or is no record of the table): a page changed before it was
// encrypted. The engine then gave the
// table's other rows as they read, which may be as changed, so they are checked against the
// indexes; a page that fails its checksum was damaged on its own, where the file lies. Where
// the pages cannot be read, nobody can tell: the table is checked.
bool changedBehindItsChecksum(SourceFile& source, const QString& table)
{
    const dao::FilePages* pages = source.pages();
    source.settle();
    const qint64 root = RootOf(source.db(), QStringLiteral("table"), table);
    if (!pages || root <= 0)
        return true;
    const dao::RecordShape shape = RecordShapeOf(source.db(), table);
    for (const dao::TableLeaf& leaf : pages->tableLeaves(root, &shape)) {
        if (!leaf.reads ? !pages->page(leaf.page).isEmpty()
                        : std::any_of(leaf.rows.begin(), leaf.rows.end(), [](const auto& row) { return !row.second; }))
            return true;
    }
    return false;
}

// Rebuilds source into fresh, the new file's one connection (RebuildOwn), and completes it with
// what the damage took and it cannot do without: the version row (when version is set: the row
// could not be read), stand-ins for the rows kept rows refer to, the operator "admin". The rows of
// the tables whose rows and indexes disagree in source, that have a page changed behind its
// checksum, or that have no index and are at fault, are checked (CheckRowsAgainstIndexes) before
// the indexes are built; leaves no tree reaches are looked for in those with a page that did not
// read and in those whose rows and indexes disagree. Says what was lost, written, found and doubted.
RebuildReport rebuildReported(SourceFile& source, Database& fresh, const OwnSchema& own,
                              const QList<TableCount>& counts, const QStringList& suspects, const QString& version)
{
    QStringList disagree, uneven;
    for (const TableCount& c : counts) {
        if ((c.rowsDisagree() || (c.rows < 0 && changedBehindItsChecksum(source, c.table))
             || (c.readThrough && suspects.contains(c.table)))
            && !disagree.contains(c.table))
            disagree << c.table;
        if (c.rowsDisagree() || c.rows < 0
            || std::any_of(c.indexes.begin(), c.indexes.end(), [&](const auto& i) { return i.second > c.rows; }))
            uneven << c.table;
    }
    RebuildReport report;
    Rebuilt rebuilt = RebuildOwn(source, fresh, own, [&](Rebuilt& copied) {
        if (disagree.isEmpty())
            return;
        const RowCheck checked = CheckRowsAgainstIndexes(source, fresh, disagree, counts, copied, own);
        report.unplaced = checked.unplaced;
        report.doubted = checked.doubted;
    });
    report.unplaced << PlaceLooseLeaves(source, fresh, uneven, own.copies, rebuilt);
    report.lost = LostRowsOf(source, fresh, counts, rebuilt, suspects, own.copies);
    report.unplaced << RefusedRowsUnplaced(rebuilt, report.lost, own.copies);
    if (!version.isEmpty()) {
        // What was copied of it tells no version: listed as found, and the row written anew.
        report.unplaced << TakeOutRows(fresh, QStringLiteral("System"), QStringLiteral("不是可读的版本行"));
        report.notes << WriteVersionRow(fresh, version, rt::Today());
        // Its one row is written anew whole: nothing of it is missing.
        report.lost.removeIf([](const LostRows& l) { return l.table == QLatin1String("System"); });
    }
    report.standIns = WriteStandIns(fresh, report.lost);
    const QString admin = WriteAdminIfLost(fresh, report.lost);
    if (!admin.isEmpty())
        report.notes << admin;
    report.writtenAnew = !version.isEmpty() || !admin.isEmpty();
    return report;
}

// A backup to restore, opened for reading: the key that opened it, and how it reads.
struct Backup {
    std::unique_ptr<SourceFile> source;
    std::optional<QString> version; // none: its version row cannot be read
    QString inferred;               // the version its tables tell, where the row cannot be read
    SchemaComparison found;
    QStringList damage; // what the engine's check finds damaged in it
    bool cutShort = false;
};

// The checks of a backup before it may become the data file: it opens with a key of the
// program (read as far as it goes where it is cut short), holds only the program's objects and
// columns, and a version the program knows, or one its tables tell where the version row cannot
// be read. Damaged pages are no reason to refuse: the restore reads round them as a repair does.
MaintenanceResult checkBackup(const QString& backupFile, Backup* out)
{
    const QString cannot = QStringLiteral("，不能恢复");
    QString key;
    int shortPageSize = 0;
    std::unique_ptr<Database> first;
    try {
        // A backup of a file under the older key is the program's as much as the file itself.
        first = OpenWithEitherKey([&](const QString& k) {
            auto db = Database::openUntrusted(backupFile, k, true);
            key = k;
            return db;
        });
    } catch (const EngineError& e) {
        if (e.number() == Err::FileNotFound)
            return refused(QStringLiteral("找不到备份数据'") + backupFile + QStringLiteral("'"));
        const QString why =
            unopenedFile(backupFile, QStringLiteral("备份数据"), e, Maintenance::Restore, &key, &shortPageSize, cannot);
        if (!why.isEmpty())
            return refused(why);
    }
    first.reset();
    out->cutShort = shortPageSize != 0;
    out->source = std::make_unique<SourceFile>(backupFile, key, nullptr, shortPageSize);
    SourceFile& source = *out->source;
    try {
        out->found = comparisonOf(source.db());
        if (!out->found.foreign.isEmpty())
            return refused(QStringLiteral("备份数据'") + backupFile + QStringLiteral("'中有不属于本系统的对象（")
                           + listed(out->found.foreign) + QStringLiteral("），不能恢复"));
        // A column the program's table has no place for: copying the table would drop it.
        if (!out->found.unplaceable.isEmpty())
            return refused(QStringLiteral("备份数据'") + backupFile + QStringLiteral("'中有本系统没有的列（")
                           + listed(out->found.unplaceable) + QStringLiteral("），不能恢复"));
        source.settle();
        out->version = versionOf(source);
        if (out->version && !IsKnownDataVersion(*out->version))
            return refused(QStringLiteral("备份数据的版本'") + *out->version + QStringLiteral("'本系统不能识别，不能恢复"));
        source.settle();
        if (!out->version)
            out->inferred = VersionByColumns(source.db());
        // Its structure only: its references are checked in the file rebuilt from it, with the
        // program's keys (without the catalogue's unique key, the engine cannot check them here).
        try {
            source.db().forEachRow(QStringLiteral("PRAGMA main.integrity_check"), {}, [&](const QVariantList& row) {
                if (row.value(0).toString() != QLatin1String("ok"))
                    out->damage << row.value(0).toString();
                return true;
            });
        } catch (const EngineError& e) {
            if (!source.failed(e))
                throw;
            out->damage << e.text();
        }
        source.settle();
    } catch (const EngineError& e) {
        if (e.number() == Err::TableNotFound || e.number() == Err::ItemNotFound)
            return refused(QStringLiteral("'") + backupFile + QStringLiteral("'不是本系统的数据文件，不能恢复"));
        return refused(DamagedFileText(backupFile, QStringLiteral("备份数据"), {e.text()}) + cannot);
    }
    return done();
}

// Where the rows a restore could not read from a backup are listed: beside the data file (the
// backup may lie on a medium that cannot be written), named after the backup and the time of the
// restore, so that a later restore of a backup of the same name leaves this one's list as it is.
QString restoreListPath(const QString& dataFile, const QString& backupFile)
{
    const QDir folder = QFileInfo(dataFile).absoluteDir();
    const QFileInfo backup(backupFile);
    const QString suffix = backup.suffix().isEmpty() ? QString() : QLatin1Char('.') + backup.suffix();
    const QString named = backup.completeBaseName() + QStringLiteral("-恢复-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = LostRowsListPath(folder.filePath(named + suffix));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = LostRowsListPath(folder.filePath(named + QStringLiteral("-%1").arg(n) + suffix));
    return path;
}

QString joined(const QStringList& parts)
{
    QStringList nonEmpty = parts;
    nonEmpty.removeAll(QString());
    return nonEmpty.join(QLatin1Char('\n'));
}

MaintenanceResult maintainInPlace(const QString& dataFile, const QStringList& clearSeats,
                                  const QStringList& dropObjects, Maintenance m)
{
    const QString failed = failedWords(m) + QStringLiteral("，数据文件未改动：");
    const QString path = resolvedPath(dataFile);
    MaintenanceStarts();
    std::unique_ptr<SourceFile> held;
    bool cutShort = false;
    const QString why = takeSource(path, clearSeats, m, &held, &cutShort);
    if (!why.isEmpty())
        return refused(why);
    SourceFile& source = *held;

    const QString staging = stagingPathFor(path);
    SchemaComparison found;
    RebuildReport report;
    if (cutShort)
        report.notes << QStringLiteral("数据文件'%1'比它的开头所记的短（文件不完整），已按现有的数据页重建。").arg(dataFile);
    try {
        const std::optional<QString> readVersion = versionOf(source);
        if (readVersion && !IsKnownDataVersion(*readVersion))
            return refused(QStringLiteral("数据文件的版本'") + *readVersion + QStringLiteral("'本系统不能识别，数据文件未改动"));
        source.settle();
        const QString version = readVersion ? *readVersion : VersionByColumns(source.db());
        found = comparisonOf(source.db());
        if (!found.unplaceable.isEmpty())
            return refused(QStringLiteral("数据文件'") + dataFile + QStringLiteral("'中有本系统没有的列（")
                           + listed(found.unplaceable) + QStringLiteral("），不能按本系统的结构重建，数据文件未改动"));
        QStringList left = found.foreign;
        for (const QString& agreed : dropObjects)
            left.removeAll(agreed);
        if (!left.isEmpty()) {
            MaintenanceResult r = refused(QStringLiteral("数据文件'") + dataFile + QStringLiteral("'中有不属于本系统的对象（")
                                          + listed(left) + QStringLiteral("），数据文件未改动"));
            r.objects = found.foreign + found.differing;
            return r;
        }
        const OwnSchema own = OwnSchemaFor(source.db(), version);
        const QList<TableCount> counts = CountRows(source, own.copies);
        const QStringList suspects = UnindexedAtFault(source, counts);
        // The engine's export copies each index as it stands instead of building it again (a
        // fifth of the time), and the definitions as the file holds them: only for a file that
        // holds exactly the program's statements and whose every index counts what its table
        // holds. A copy that then fails its check is rebuilt all the same.
        bool exported = false;
        if (m == Maintenance::Compaction && readVersion && !cutShort && suspects.isEmpty()
            && std::all_of(counts.begin(), counts.end(), [](const TableCount& c) { return c.agrees(); })
            && HoldsOnlyOwnStatements(source.db(), own)) {
            QFile::remove(staging);
            try {
                source.db().compactTo(staging, MainPassword());
                auto copy = Database::open(staging, MainPassword(), true);
                exported = RowsOf(*copy, counts) == counts.size() && problemsOf(*copy).isEmpty();
            } catch (const EngineError& e) {
                // A page the export stops at: the rebuild reads round it.
                if (!source.failed(e))
                    throw;
            }
            if (!exported)
                QFile::remove(staging);
        }
        if (!exported) {
            {
                // The one connection every step of the rebuild writes the new file through.
                const std::unique_ptr<Database> fresh = CreateRebuiltFile(staging);
                const QStringList said = report.notes;
                report = rebuildReported(source, *fresh, own, counts, suspects, readVersion ? QString() : version);
                report.notes = said + report.notes;
            }
            const QStringList problems = problemsOfNewFile(staging);
            if (!problems.isEmpty()) {
                QFile::remove(staging);
                return refused(newFileRefusal(failedWords(m) + QStringLiteral("："), problems));
            }
        }
    } catch (const RowsRefused& r) {
        QFile::remove(staging);
        return refused(failed + QStringLiteral("数据文件'") + dataFile + QStringLiteral("'") + r.what
                       + QStringLiteral("，不能按本系统的定义重建"));
    } catch (const EngineError& e) {
        QFile::remove(staging);
        // What the file holds, where nothing reads round it (its list of tables): the file is
        // damaged. Anything else (a disk that refused, the new file, the program's own work on
        // it) is said as it is.
        const bool damaged = !e.onDisk() && source.failed(e);
        return refused(failed + whereItStopped()
                       + (damaged ? DamagedFileText(dataFile, QStringLiteral("数据文件"), {e.text()}) : causeText(e)));
    }
    if (!report.lossy()) {
        MaintenanceResult r = installChecked(staging, path, failedWords(m) + QStringLiteral("："));
        if (r.ok) {
            r.notice = joined({ownSchemaNotice(QStringLiteral("数据文件"), found, found.foreign), report.notes.join(QLatin1Char('\n'))});
            r.writtenAnew = report.writtenAnew;
        }
        return r;
    }
    // Rows are short: the new file still beats the damaged one for work, but the damaged one
    // stays beside it for the user to put back.
    const QString kept = keptOriginalPath(path);
    const QString error = keepOriginal(path, kept);
    if (!error.isEmpty()) {
        QFile::remove(staging);
        return refused(failed + QStringLiteral("有数据未能找回，而原文件不能另存为'") + kept + QStringLiteral("'（") + error
                       + QStringLiteral("）"));
    }
    FileIdentity installed;
    MaintenanceResult r = installChecked(staging, path, failedWords(m) + QStringLiteral("："), &installed);
    if (!r.ok) {
        QFile::remove(kept);
        return r;
    }
    r.ok = false;
    QString list = LostRowsListPath(kept);
    if (!WriteLostRowsList(list, report))
        list.clear(); // the message names the rows it can
    r.message = lostRowsMessage(dataFile, kept, list, report);
    r.keptOriginal = kept;
    r.installed = installed;
    r.notice = ownSchemaNotice(QStringLiteral("数据文件"), found, found.foreign);
    return r;
}

// Whatever a maintenance throws beyond the refusals it makes itself (an amount of another tool's
// making beyond the money range, memory short …) ends it as a refusal that names the cause, its
// staging file gone. Its connections have closed by then, the hold of the data file with them;
// the data file is replaced only by the rename at the end, which throws nothing.
template <class Work>
MaintenanceResult refusedWhateverStopsIt(const QString& dataFile, Maintenance m, Work&& work)
{
    try {
        return work();
    } catch (...) {
        const QString cause = causeOfFailure();
        const QString staging = stagingPathFor(resolvedPath(dataFile));
        QFile::remove(staging);
        QFile::remove(staging + QStringLiteral("-journal"));
        return refused(failedWords(m) + QStringLiteral("，数据文件未改动：") + cause);
    }
}

} // namespace

MaintenanceResult CompactDataFileInPlace(const QString& dataFile, const QStringList& clearSeats,
                                         const QStringList& dropObjects)
{
    return refusedWhateverStopsIt(dataFile, Maintenance::Compaction, [&] {
        return maintainInPlace(dataFile, clearSeats, dropObjects, Maintenance::Compaction);
    });
}

MaintenanceResult RepairDataFileInPlace(const QString& dataFile, const QStringList& clearSeats,
                                        const QStringList& dropObjects)
{
    return refusedWhateverStopsIt(dataFile, Maintenance::Repair, [&] {
        return maintainInPlace(dataFile, clearSeats, dropObjects, Maintenance::Repair);
    });
}

namespace {

MaintenanceResult putBack(const QString& dataFile, const MaintenanceResult& repair)
{
    const QString path = resolvedPath(dataFile);
    if (!QFileInfo(repair.keptOriginal).isFile())
        return refused(QStringLiteral("找不到原数据文件'") + repair.keptOriginal + QStringLiteral("'，数据文件未改动"));
    std::unique_ptr<Database> live;
    const MaintenanceResult r = takeOverForRestore(path, &live, {});
    if (!r.ok)
        return r;
    // Under the hold: whatever a seat did with the rebuilt file since it was put in place shows
    // in it, and nobody can start now. What a seat wrote there is not dropped for the original.
    if (IdentityOf(path) != repair.installed)
        return refused(QStringLiteral("重建后的数据文件'") + dataFile
                       + QStringLiteral("'已被使用（其他计算机或程序已在其中登录或写入），不能再放回原数据文件："
                                        "重建后的数据文件保留为数据文件，损坏的原数据文件仍在'")
                       + repair.keptOriginal + QStringLiteral("'。"));
    const QString error = renameOver(repair.keptOriginal, path);
    if (!error.isEmpty())
        return refused(QStringLiteral("不能放回原数据文件'") + repair.keptOriginal + QStringLiteral("'（") + error
                       + QStringLiteral("），数据文件未改动"));
    // The list named rows the file put back holds, after an original that is no longer there.
    QFile::remove(LostRowsListPath(repair.keptOriginal));
    return done();
}

} // namespace

MaintenanceResult PutBackOriginal(const QString& dataFile, const MaintenanceResult& repair)
{
    try {
        return putBack(dataFile, repair);
    } catch (...) {
        return refused(QStringLiteral("不能放回原数据文件'") + repair.keptOriginal + QStringLiteral("'（") + causeOfFailure()
                       + QStringLiteral("），数据文件未改动"));
    }
}

FileIdentity IdentityOf(const QString& path)
{
    FileIdentity id;
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return id;
    id.size = st.st_size;
    id.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.firstPage = dao::ReadFileStart(path, Database::DataPageSize).bytes;
    return id;
}

QString IndexEntriesStatement(const QString& table, const QString& index, const QString& also)
{
    // Not count(*): the engine answers that from the table's smallest index, whatever index
    // the statement names. A row id is in every entry, NULL keys or not.
    return QStringLiteral("SELECT count(rowid)%1 FROM main.%2 INDEXED BY %3")
        .arg(also.isEmpty() ? QString() : QStringLiteral(", ") + also, dao::quoteIdentifier(table),
             dao::quoteIdentifier(index));
}

QStringList ObjectsNotOwn(const QString& path)
{
    try {
        auto db = OpenUntrustedWithDataKey(path);
        const SchemaComparison found = CompareWithOwnSchema(*db);
        return found.all();
    } catch (const EngineError&) {
        return {}; // the maintenance itself says what is wrong with the file
    }
}

MaintenanceResult CheckRestore(const QString& backupFile, const QString& dataFile, const QStringList& clearSeats)
{
    if (IsSameFile(backupFile, dataFile))
        return refused(SameFileText);
    return refusedWhateverStopsIt(dataFile, Maintenance::Restore, [&] {
        Backup backup;
        MaintenanceResult r = checkBackup(backupFile, &backup);
        if (!r.ok)
            return r;
        backup.source.reset();
        std::unique_ptr<Database> live;
        return takeOverForRestore(resolvedPath(dataFile), &live, clearSeats); // the lock ends with live
    });
}

namespace {

MaintenanceResult restoreInPlace(const QString& backupFile, const QString& dataFile, const QStringList& clearSeats,
                                 const std::function<bool(const QString& loss)>& keepGoing)
{
    if (IsSameFile(backupFile, dataFile))
        return refused(SameFileText);
    const QString path = resolvedPath(dataFile);
    MaintenanceStarts();
    Backup backup;
    MaintenanceResult r = checkBackup(backupFile, &backup);
    if (!r.ok)
        return r;
    std::unique_ptr<Database> live;
    r = takeOverForRestore(path, &live, clearSeats);
    if (!r.ok)
        return r;
    const QString staging = stagingPathFor(path);
    RebuildReport report;
    if (backup.cutShort)
        report.notes << QStringLiteral("备份数据'%1'比它的开头所记的短（文件不完整），已按现有的数据页恢复。").arg(backupFile);
    try {
        // Whatever the backup's own definitions say, the data file gets the program's, its rows
        // copied by column: what a comparison of definitions does not see is not carried over.
        // What it cannot read is read round as a repair reads round it.
        SourceFile& source = *backup.source;
        const QString version = backup.version ? *backup.version : backup.inferred;
        const OwnSchema own = OwnSchemaFor(source.db(), version);
        const QList<TableCount> counts = CountRows(source, own.copies);
        const QStringList suspects = UnindexedAtFault(source, counts);
        // The one connection every step of the rebuild writes the new file through.
        const std::unique_ptr<Database> fresh = CreateRebuiltFile(staging);
        const QStringList said = report.notes;
        report = rebuildReported(source, *fresh, own, counts, suspects, backup.version ? QString() : version);
        report.notes = said + report.notes;
        backup.source.reset();
        // Nobody is logged in to the file that is about to be the data file.
        fresh->execute(QStringLiteral("DELETE FROM \"NetUser\""));
    } catch (const RowsRefused& refusal) {
        QFile::remove(staging);
        return refused(QStringLiteral("备份数据'") + backupFile + QStringLiteral("'") + refusal.what
                       + QStringLiteral("，不能恢复，数据文件未改动"));
    } catch (const EngineError& e) {
        QFile::remove(staging);
        // A page of the backup that does not read, where nothing reads round it, says so in the
        // engine's words.
        const bool damaged = backup.source && !e.onDisk() && backup.source->failed(e);
        return refused(failedWords(Maintenance::Restore) + QStringLiteral("，数据文件未改动：") + whereItStopped()
                       + (damaged ? e.text() : causeText(e)));
    }
    const QStringList problems = problemsOfNewFile(staging);
    if (!problems.isEmpty()) {
        QFile::remove(staging);
        return refused(newFileRefusal(failedWords(Maintenance::Restore) + QStringLiteral("："), problems));
    }
    QStringList said;
    // The list of what the backup lost goes again unless the backup, as it reads, becomes the
    // data file.
    QString list;
    auto dropList = qScopeGuard([&] {
        if (!list.isEmpty())
            QFile::remove(list);
    });
    if (report.lossy()) {
        // Asked while the data file is held: nothing else writes it while the clerk decides.
        list = restoreListPath(path, backupFile);
        if (!WriteLostRowsList(list, report))
            list.clear();
        const QString loss = (QStringList{(report.lostAny() ? QStringLiteral("备份数据'%1'已损坏，以下数据不能读出：")
                                                             : QStringLiteral("备份数据'%1'已损坏，以下数据不能确认："))
                                              .arg(backupFile)}
                              + LostRowsLines(report, list))
                                 .join(QLatin1Char('\n'));
        if (!keepGoing || !keepGoing(loss)) {
            QFile::remove(staging);
            return refused(QStringLiteral("没有恢复数据，数据文件未改动"));
        }
    } else if (!backup.damage.isEmpty()) {
        // What the notes below say was not read as it was (the version row) is not "all read".
        said << QStringLiteral("备份数据'%1'有损坏（%2），%3其中的数据都已读出，索引已按数据重建。")
                    .arg(backupFile, ReadableFindings(backup.damage).value(0),
                         report.notes.isEmpty() ? QString() : QStringLiteral("除下述外，"));
    }
    r = installChecked(staging, path, failedWords(Maintenance::Restore) + QStringLiteral("："));
    if (r.ok) {
        dropList.dismiss();
        r.notice = joined({ownSchemaNotice(QStringLiteral("备份数据"), backup.found, {}), said.join(QLatin1Char('\n')),
                           report.lossy() ? QString() : report.notes.join(QLatin1Char('\n'))});
        r.writtenAnew = !report.lossy() && report.writtenAnew;
    }
    return r;
}

} // namespace

MaintenanceResult RestoreDataFile(const QString& backupFile, const QString& dataFile, const QStringList& clearSeats,
                                  const std::function<bool(const QString& loss)>& keepGoing)
{
    return refusedWhateverStopsIt(dataFile, Maintenance::Restore,
                                  [&] { return restoreInPlace(backupFile, dataFile, clearSeats, keepGoing); });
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

namespace {

// What the check of a data file whose damage lies in its indexes alone tells the owner: the rows
// are whole, and a repair builds the indexes from them; no older copy is needed.
QString IndexesOnlyText()
{
    return QStringLiteral("以上只是索引的损坏，各表的数据页都能读出：'修复'会按数据重新建立索引，不必另取一份副本。");
}

// What it tells where it cannot say whether rows were lost: true whatever the damage is.
QString RepairFirstText()
{
    return QStringLiteral("请先用'修复'重建数据文件，修复会说明是否找回了全部数据；不能全部找回时，再另取一份副本。");
}

// Whether every page of the data file reads whole (its checksum holds) and the file is as long
// as its header says, as this program reads its pages itself.
bool EveryPageReads(const QString& dataFile)
{
    for (const QString& key : {MainPassword(), FallbackPassword()}) {
        const std::unique_ptr<dao::FilePages> pages = dao::FilePages::open(dataFile, key);
        if (!pages)
            continue;
        if (pages->pagesHeld() < pages->pagesSaid())
            return false;
        for (qint64 n = 1; n <= pages->pagesHeld(); ++n)
            if (pages->page(n).isEmpty())
                return false;
        return true;
    }
    return false;
}

// The index a line of the engine's check names as at fault: by name, as the tree of the index
// whose first page it gives, or by a page of an index's tree (treeOfPage, filled when first
// needed); empty for any other line.
QString IndexOfFinding(const QString& line, const QHash<qint64, QString>& indexRoots, const QString& dataFile,
                       std::optional<QHash<qint64, QString>>& treeOfPage)
{
    static const QRegularExpression named(QStringLiteral("^(?:row [0-9]+ missing from|wrong # of entries in) index (.+)$"));
    static const QRegularExpression tree(QStringLiteral("^Tree ([0-9]+) page [0-9]+"));
    static const QRegularExpression page(QStringLiteral("[Pp]age ([0-9]+)"));
    QRegularExpressionMatch m;
    if ((m = named.match(line)).hasMatch())
        return m.captured(1);
    if ((m = tree.match(line)).hasMatch())
        return indexRoots.value(m.captured(1).toLongLong());
    if (!(m = page.match(line)).hasMatch())
        return {};
    if (!treeOfPage) {
        treeOfPage.emplace();
        for (const QString& key : {MainPassword(), FallbackPassword()})
            if (const std::unique_ptr<dao::FilePages> pages = dao::FilePages::open(dataFile, key)) {
                for (auto i = indexRoots.begin(); i != indexRoots.end(); ++i)
                    for (const qint64 n : pages->pagesOf(i.key()))
                        treeOfPage->insert(n, i.value());
                break;
            }
    }
    return treeOfPage->value(m.captured(1).toLongLong());
}

// The indexes a check of the data file that could not finish finds at fault, each read on its
// own, entry by entry, where every table's rows read through no index: what a repair rebuilds
// from the rows. Empty where a table's rows do not read, or no index fails: the check cannot
// tell where the damage lies.
QStringList IndexesThatDoNotRead(const QString& dataFile)
{
    std::unique_ptr<Database> db;
    const auto reads = [&](const QString& sql) {
        try {
            if (!db)
                db = OpenWithDataKey(dataFile, true);
            db->forEachRow(sql, {}, [](const QVariantList&) { return true; });
            return true;
        } catch (const EngineError&) {
            db.reset(); // a failure may leave the connection failing every later statement
            return false;
        }
    };
    QList<QPair<QString, QString>> indexes; // table, index
    QStringList tables;
    try {
        db = OpenWithDataKey(dataFile, true);
        db->forEachRow(QStringLiteral("SELECT type, name, tbl_name FROM main.sqlite_master WHERE type IN ('table', 'index')"
                                      " AND name NOT LIKE 'sqlite%' ORDER BY rowid"),
                       {}, [&](const QVariantList& r) {
                           if (r.value(0).toString() == QLatin1String("table"))
                               tables << r.value(1).toString();
                           else
                               indexes.append({r.value(2).toString(), r.value(1).toString()});
                           return true;
                       });
    } catch (const EngineError&) {
        return {};
    }
    for (const QString& table : tables)
        if (!reads(QStringLiteral("SELECT * FROM main.%1 NOT INDEXED").arg(dao::quoteIdentifier(table))))
            return {};
    QStringList failing;
    for (const auto& [table, index] : indexes)
        if (!reads(IndexEntriesStatement(table, index)))
            failing << index;
    return failing;
}

} // namespace

QStringList CheckDataFile(const QString& dataFile)
{
    std::unique_ptr<Database> db;
    try {
        db = OpenWithDataKey(dataFile, true);
    } catch (const EngineError& e) {
        return {UnreadableFileText(dataFile, e, QStringLiteral("数据文件"))};
    }
    QStringList raw;
    QStringList atFault; // the indexes the findings name, where each finding names one
    try {
        QHash<qint64, QString> indexRoots;
        db->forEachRow(QStringLiteral("SELECT rootpage, name FROM main.sqlite_master WHERE type = 'index'"), {},
                       [&](const QVariantList& r) {
                           indexRoots.insert(r.value(0).toLongLong(), r.value(1).toString());
                           return true;
                       });
        raw = db->integrityCheck();
        std::optional<QHash<qint64, QString>> treeOfPage;
        bool indexesAlone = true;
        for (const QString& finding : raw)
            for (const QString& part : finding.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const QString line = part.trimmed();
                if (line.startsWith(QLatin1String("***")))
                    continue; // names the schema the lines below are about
                const QString index = IndexOfFinding(line, indexRoots, dataFile, treeOfPage);
                indexesAlone = indexesAlone && !index.isEmpty();
                if (!index.isEmpty() && !atFault.contains(index))
                    atFault << index;
            }
        if (!indexesAlone)
            atFault.clear();
    } catch (const EngineError& e) {
        // A check that could not finish (a page that does not read, an entry the engine cannot
        // read) does not say where the damage lies: where every page reads, each table and each
        // index is read on its own.
        db.reset();
        std::fprintf(stderr, "qzgsp: %s: %d %s\n", QFile::encodeName(dataFile).constData(), e.number(),
                     e.text().toUtf8().constData());
        if (EveryPageReads(dataFile))
            atFault = IndexesThatDoNotRead(dataFile);
        if (atFault.isEmpty())
            return {QStringLiteral("数据文件'%1'已损坏，检查未能完成").arg(dataFile), RepairFirstText()};
        QStringList found;
        for (const QString& index : atFault)
            found << QStringLiteral("索引'%1'不能读出").arg(index);
        return found << IndexesOnlyText();
    }
    if (raw.isEmpty())
        return {};
    QStringList found = ReadableFindings(raw);
    // An index alone at fault and every page whole: the rows are all there, and a repair builds
    // the indexes anew from them. Anything else: the check cannot tell what a repair gives back.
    found << (!atFault.isEmpty() && EveryPageReads(dataFile) ? IndexesOnlyText() : RepairFirstText());
    return found;
}

MaintenanceResult WriteBranchDataFile(dao::Database& live, const QString& dataFile, const QString& target,
                                      const QString& branch, const QString& headOffice, const QDate& day)
{
    if (IsSameFile(dataFile, target))
        return refused(QStringLiteral("分店数据不能保存为正在使用的数据文件，请另选文件名"));
    try {
        // The window asks before its save dialog; asked again here, where the row is written.
        if (const QString why = BranchNameRefusal(live, branch, headOffice); !why.isEmpty())
            return refused(why);
    } catch (const EngineError& e) {
        return refused(QStringLiteral("不能写入分店数据'") + target + QStringLiteral("'：") + e.text());
    }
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

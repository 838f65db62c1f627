#include "data/filemaintenance.h"

#include "data/passwords.h"
#include "data/readround.h"
#include "data/schema.h"
#include "data/seats.h"
#include "data/stockkey.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/presence.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/dao/transaction.h"
#include "platform/runtime/leadingnumber.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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


// Opens the data file a repair or compaction reads and holds it for this program alone
// (takeOver); the engine's own lock is let go again, so that the connections that read it may
// read. Empty when held, *source then reading it; otherwise why not.
QString takeSource(const QString& path, const QStringList& clearSeats, std::unique_ptr<SourceFile>* source)
{
    std::unique_ptr<Database> hold;
    QString key;
    try {
        hold = OpenWithEitherKey([&](const QString& k) {
            auto db = Database::openUntrusted(path, k, false);
            key = k;
            return db;
        });
    } catch (const EngineError& e) {
        if (e.number() == Err::Locked || e.number() == Err::FileInUse)
            return InUseText;
        return UnreadableFileText(path, e, QStringLiteral("数据文件")) + QStringLiteral("，数据文件未改动");
    }
    try {
        const QString why = takeOver(*hold, clearSeats);
        if (!why.isEmpty())
            return why;
    } catch (const EngineError& e) {
        return QStringLiteral("压缩数据失败，数据文件未改动：") + e.text();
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
    *source = std::make_unique<SourceFile>(path, key, std::move(hold));
    return QString();
}

// What a file's tables hold, counted through each table itself (read without an index, as
// a rebuild reads it) and through each of its indexes. A table page that lost cells behind a
// valid checksum reads short; its indexes still count the rows.
struct TableCount {
    QString table;
    qint64 rows = 0;                       // -1: a page of the table could not be read
    QList<QPair<QString, qint64>> indexes; // the indexes that could be read, with their counts
    bool unreadableIndex = false;          // one could not be read (damaged): the rebuild mends it

    // Each index holds what the table holds, and each could be read.
    bool agrees() const
    {
        return rows >= 0 && !unreadableIndex
               && std::all_of(indexes.begin(), indexes.end(), [&](const auto& i) { return i.second == rows; });
    }
};

// Rows of one table that its indexes hold and the new file does not.
struct LostRows {
    QString table;
    qint64 count = 0; // -1: some are short, how many nobody can tell
    QStringList rows; // each as far as the indexes describe it
    QString why;      // for a count nobody can tell: why not
};

constexpr int LostRowsShown = 8;       // in the message, per table
constexpr int LostRowsListed = 100000; // in the list beside the kept original


// Counts the tables to be copied. What cannot be read is counted as such (the rebuild reads
// round it); a connection a failure leaves failing is replaced.
QList<TableCount> countRows(SourceFile& source, const QList<QPair<QString, QStringList>>& copies)
{
    QList<TableCount> out;
    for (const auto& copy : copies) {
        TableCount c;
        c.table = copy.first;
        const QString t = dao::quoteIdentifier(c.table);
        try {
            c.rows = source.db().scalar(QStringLiteral("SELECT count(*) FROM main.%1 NOT INDEXED").arg(t)).toLongLong();
        } catch (const EngineError& e) {
            if (!source.failed(e))
                throw;
            c.rows = -1;
        }
        for (const QString& index : IndexesOf(source.db(), c.table)) {
            try {
                c.indexes.append({index, source.db().scalar(IndexEntriesStatement(c.table, index)).toLongLong()});
            } catch (const EngineError& e) {
                if (!source.failed(e))
                    throw;
                c.unreadableIndex = true;
            }
        }
        out << c;
    }
    return out;
}

// The tables without an index whose pages the engine's quick check finds at fault. Nothing
// counts their rows a second time, so a page that lost cells behind a valid checksum cannot
// be told from a table that holds fewer rows.
QStringList unindexedAtFault(SourceFile& source, const QList<TableCount>& counts)
{
    QStringList out;
    for (const TableCount& c : counts) {
        if (!c.indexes.isEmpty() || c.unreadableIndex)
            continue;
        try {
            bool fault = false;
            source.db().forEachRow(QStringLiteral("PRAGMA main.quick_check(%1)").arg(dao::quoteIdentifier(c.table)), {},
                                   [&](const QVariantList& r) {
                                       fault = r.value(0).toString() != QLatin1String("ok");
                                       if (fault)
                                           std::fprintf(stderr, "qzgsp: %s: %s\n", c.table.toUtf8().constData(),
                                                        r.value(0).toString().toUtf8().constData());
                                       return !fault;
                                   });
            if (fault)
                out << c.table;
        } catch (const EngineError& e) {
            if (!source.failed(e))
                throw;
            out << c.table;
        }
    }
    return out;
}

// How many of the tables counted hold, in the file at path, the rows they held in the source.
int rowsOf(const QString& path, const QList<TableCount>& counts)
{
    auto db = Database::open(path, MainPassword(), true);
    int same = 0;
    for (const TableCount& c : counts)
        same += db->scalar(QStringLiteral("SELECT count(*) FROM main.%1 NOT INDEXED").arg(dao::quoteIdentifier(c.table)))
                    .toLongLong()
                == c.rows;
    return same;
}

QString cellText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return d.time() == QTime(0, 0) ? d.date().toString(QStringLiteral("yyyy-MM-dd"))
                                       : d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// A batch row the indexes hold gets its batch number back from its key: no index holds the
// batch number itself.
void addBatchFromKey(const QString& table, QHash<QString, QVariant>& row)
{
    const QString batch = QStringLiteral("批号");
    if (table != QLatin1String("FCKC") || !row.value(batch).isNull())
        return;
    const QVariant key = row.value(QStringLiteral("Index"));
    const QVariant room = row.value(QStringLiteral("库房"));
    const QVariant drug = row.value(QStringLiteral("编号"));
    if (key.isNull() || room.isNull() || drug.isNull())
        return;
    const QVariant price = row.value(QStringLiteral("进价"));
    if (price.isNull())
        return; // a batch ending in digits cannot be told from the price text
    if (const std::optional<QString> b = BatchOfStockKey(key.toString(), room.toString(), drug.toString(), price.toDouble()))
        row.insert(batch, *b);
}

// What the tables lost in the rebuild at staging, as far as their indexes tell: the rows an
// index of the source holds and the new file does not (never written back: an index holds part
// of a row), by their columns in the table's order; and the tables whose loss no index can
// tell: pages that could not be read, or without an index and at fault (suspects).
QList<LostRows> lostRows(SourceFile& source, const QString& staging, const QList<TableCount>& counts,
                         const QHash<QString, qint64>& copied, const QStringList& unreadPages,
                         const QStringList& suspects, const QList<QPair<QString, QStringList>>& copies)
{
    QList<LostRows> out;
    std::unique_ptr<Database> rebuilt;
    for (const TableCount& c : counts) {
        qint64 held = c.rows;
        for (const auto& [index, n] : c.indexes)
            held = std::max(held, n);
        const qint64 written = copied.value(c.table, 0);
        const bool unread = unreadPages.contains(c.table);
        if (held <= written && !unread && !suspects.contains(c.table))
            continue;
        LostRows lost;
        lost.table = c.table;
        if (c.indexes.isEmpty()) {
            lost.count = -1;
            lost.why = unread ? QStringLiteral("有数据页不能读出，又没有能读出的索引，不能得知少了哪些行")
                              : QStringLiteral("此表没有索引，检查发现它的数据页有错，不能得知少了哪些行");
            out << lost;
            continue;
        }
        if (!rebuilt)
            rebuilt = Database::open(staging, MainPassword(), true);
        const QString t = dao::quoteIdentifier(c.table);
        QSet<qint64> present;
        rebuilt->forEachRow(QStringLiteral("SELECT rowid FROM main.%1").arg(t), {}, [&](const QVariantList& r) {
            present.insert(r.value(0).toLongLong());
            return true;
        });
        QMap<qint64, QHash<QString, QVariant>> found;
        for (const auto& [index, n] : c.indexes) {
            if (n <= written && !unread)
                continue;
            QStringList columns;
            try {
                source.db().forEachRow(QStringLiteral("PRAGMA main.index_info(%1)").arg(dao::quoteIdentifier(index)), {},
                                       [&](const QVariantList& r) {
                                           if (!r.value(2).isNull())
                                               columns << r.value(2).toString();
                                           return true;
                                       });
                QStringList quoted{QStringLiteral("rowid")};
                for (const QString& col : columns)
                    quoted << dao::quoteIdentifier(col);
                // Read from the index alone: the table's pages no longer lead to these rows.
                source.db().forEachRow(QStringLiteral("SELECT %1 FROM main.%2 INDEXED BY %3")
                                           .arg(quoted.join(QStringLiteral(", ")), t, dao::quoteIdentifier(index)),
                                       {}, [&](const QVariantList& r) {
                                           const qint64 rowid = r.value(0).toLongLong();
                                           if (present.contains(rowid))
                                               return true;
                                           QHash<QString, QVariant>& row = found[rowid];
                                           for (int i = 0; i < columns.size(); ++i)
                                               row.insert(columns.at(i), r.value(i + 1));
                                           return true;
                                       });
            } catch (const EngineError& e) {
                // The index counted but does not read whole: what it gave, and the others, still
                // name rows.
                if (!source.failed(e))
                    throw;
            }
        }
        lost.count = std::max<qint64>(held - written, found.size());
        if (lost.count == 0) {
            // Pages that could not be read held nothing the indexes know of.
            continue;
        }
        QStringList order;
        for (const auto& copy : copies)
            if (copy.first == c.table)
                order = copy.second;
        for (auto it = found.begin(); it != found.end() && lost.rows.size() < LostRowsListed; ++it) {
            addBatchFromKey(c.table, *it);
            QStringList cells;
            for (const QString& col : order)
                if (!it->value(col).isNull())
                    cells << col + QLatin1Char('=') + cellText(it->value(col));
            lost.rows << cells.join(QStringLiteral("，"));
        }
        out << lost;
    }
    return out;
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

// Checks a staged data file and puts it in place of dataFile; removes it on any failure.
MaintenanceResult installStaged(const QString& staging, const QString& dataFile, const QString& failurePrefix)
{
    const QStringList problems = problemsOfNewFile(staging);
    if (!problems.isEmpty()) {
        QFile::remove(staging);
        return refused(newFileRefusal(failurePrefix, problems));
    }
    return installChecked(staging, dataFile, failurePrefix);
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

// Where the full list of a repair's lost rows is written: beside the kept original.
QString lostRowsListPath(const QString& kept)
{
    const QFileInfo fi(kept);
    return fi.absoluteDir().filePath(fi.completeBaseName() + QStringLiteral("-丢失的行.txt"));
}

// Writes every lost row to the list; empty on success, else why not.
QString writeLostRowsList(const QString& path, const QList<LostRows>& lost)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return f.errorString();
    for (const LostRows& l : lost) {
        if (l.count < 0) {
            f.write(QStringLiteral("表'%1'可能缺少行（%2）\n").arg(l.table, l.why).toUtf8());
            continue;
        }
        f.write(QStringLiteral("表'%1'少了%2行：\n").arg(l.table).arg(l.count).toUtf8());
        for (const QString& row : l.rows)
            f.write((row + QLatin1Char('\n')).toUtf8());
    }
    return f.error() == QFileDevice::NoError ? QString() : f.errorString();
}

QString lostRowsMessage(const QString& dataFile, const QString& kept, const QString& list, const QList<LostRows>& lost)
{
    QStringList lines;
    lines << QStringLiteral("数据文件'%1'已重建，但原文件已损坏，以下数据未能找回：").arg(dataFile);
    for (const LostRows& l : lost) {
        if (l.count < 0) {
            lines << QStringLiteral("表'%1'可能缺少行（%2）").arg(l.table, l.why);
            continue;
        }
        lines << QStringLiteral("表'%1'少了%2行").arg(l.table).arg(l.count)
                     + (l.rows.isEmpty() ? QString() : QStringLiteral("，据索引为："));
        for (const QString& row : l.rows.mid(0, LostRowsShown))
            lines << QStringLiteral("  ") + row;
        if (l.count > LostRowsShown && !l.rows.isEmpty())
            lines << QStringLiteral("  ……");
    }
    if (std::any_of(lost.begin(), lost.end(), [](const LostRows& l) { return l.count >= 0; }))
        lines << QStringLiteral("这些行只在索引中留有部分内容，没有写回数据文件，请按原始单据核对后重新录入。");
    if (!list.isEmpty())
        lines << QStringLiteral("全部未能找回的行列在'%1'。").arg(list);
    lines << QStringLiteral("损坏的原数据文件已保存为'%1'。").arg(kept);
    return lines.join(QLatin1Char('\n'));
}

// The checks of a backup before it may become the data file.
MaintenanceResult checkBackup(const QString& backupFile, std::unique_ptr<Database>* keep)
{
    std::unique_ptr<Database> backup;
    try {
        // Writable: the copy into the new data file runs through this connection. A backup of
        // a file under the older key is the program's as much as the file itself.
        backup = OpenUntrustedWithDataKey(backupFile, false);
    } catch (const EngineError& e) {
        if (e.number() == Err::FileNotFound)
            return refused(QStringLiteral("找不到备份数据'") + backupFile + QStringLiteral("'"));
        return refused(UnreadableFileText(backupFile, e, QStringLiteral("备份数据")) + QStringLiteral("，不能恢复"));
    }
    const QString why = UntrustedFileRefusal(*backup, backupFile, QStringLiteral("不能恢复"));
    if (!why.isEmpty())
        return refused(QStringLiteral("备份数据") + why);
    // A column the program's table has no place for: copying the table would drop it.
    if (const SchemaComparison found = comparisonOf(*backup); !found.unplaceable.isEmpty())
        return refused(QStringLiteral("备份数据'") + backupFile + QStringLiteral("'中有本系统没有的列（")
                       + listed(found.unplaceable) + QStringLiteral("），不能恢复"));
    try {
        const QString ver = readVersion(*backup);
        if (!IsKnownDataVersion(ver))
            return refused(QStringLiteral("备份数据的版本'") + ver + QStringLiteral("'本系统不能识别，不能恢复"));
        // Its structure only: its references are checked in the file rebuilt from it, with the
        // program's keys (without the catalogue's unique key, the engine cannot check them here).
        QStringList problems;
        backup->forEachRow(QStringLiteral("PRAGMA main.integrity_check"), {}, [&](const QVariantList& row) {
            if (row.value(0).toString() != QLatin1String("ok"))
                problems << row.value(0).toString();
            return true;
        });
        if (!problems.isEmpty())
            return refused(DamagedFileText(backupFile, QStringLiteral("备份数据"), problems) + QStringLiteral("，不能恢复"));
    } catch (const EngineError& e) {
        if (e.number() == Err::TableNotFound || e.number() == Err::ItemNotFound)
            return refused(QStringLiteral("'") + backupFile + QStringLiteral("'不是本系统的数据文件，不能恢复"));
        return refused(DamagedFileText(backupFile, QStringLiteral("备份数据"), {e.text()}) + QStringLiteral("，不能恢复"));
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

enum class Rebuild {
    WhenNotOwn, // a sound file of the program's own statements is copied by the engine's export
    Always,
};

MaintenanceResult maintainInPlace(const QString& dataFile, const QStringList& clearSeats,
                                  const QStringList& dropObjects, Rebuild rebuild)
{
    const QString failed = QStringLiteral("压缩数据失败，数据文件未改动：");
    const QString path = resolvedPath(dataFile);
    std::unique_ptr<SourceFile> held;
    const QString why = takeSource(path, clearSeats, &held);
    if (!why.isEmpty())
        return refused(why);
    SourceFile& source = *held;

    const QString staging = stagingPathFor(path);
    SchemaComparison found;
    QList<LostRows> lost;
    try {
        const QString version = readVersion(source.db());
        if (!IsKnownDataVersion(version))
            return refused(QStringLiteral("数据文件的版本'") + version + QStringLiteral("'本系统不能识别，数据文件未改动"));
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
        const QList<TableCount> counts = countRows(source, own.copies);
        const QStringList suspects = unindexedAtFault(source, counts);
        // The engine's export copies each index as it stands instead of building it again (a
        // fifth of the time), and the definitions as the file holds them: only for a file that
        // holds exactly the program's statements and whose every index counts what its table
        // holds. A copy that then fails its check is rebuilt all the same.
        bool exported = false;
        if (rebuild == Rebuild::WhenNotOwn && suspects.isEmpty()
            && std::all_of(counts.begin(), counts.end(), [](const TableCount& c) { return c.agrees(); })
            && HoldsOnlyOwnStatements(source.db(), own)) {
            QFile::remove(staging);
            try {
                source.db().compactTo(staging, MainPassword());
                exported = rowsOf(staging, counts) == counts.size() && problemsOfNewFile(staging).isEmpty();
            } catch (const EngineError& e) {
                // A page the export stops at: the rebuild reads round it.
                if (!source.failed(e))
                    throw;
            }
            if (!exported)
                QFile::remove(staging);
        }
        if (!exported) {
            const Rebuilt rebuilt = RebuildOwn(source, staging, own);
            lost = lostRows(source, staging, counts, rebuilt.copied, rebuilt.unreadPages, suspects, own.copies);
            const QStringList problems = problemsOfNewFile(staging);
            if (!problems.isEmpty()) {
                QFile::remove(staging);
                return refused(newFileRefusal(QStringLiteral("压缩数据失败："), problems));
            }
        }
    } catch (const RowsRefused& r) {
        QFile::remove(staging);
        return refused(failed + QStringLiteral("数据文件'") + dataFile + QStringLiteral("'") + r.what
                       + QStringLiteral("，不能按本系统的定义重建"));
    } catch (const EngineError& e) {
        QFile::remove(staging);
        return refused(failed + (e.number() == Err::UnrecognizedFormat || e.number() == Err::GenericEngine
                                     ? DamagedFileText(dataFile, QStringLiteral("数据文件"), {e.text()})
                                     : e.text()));
    }
    if (lost.isEmpty()) {
        MaintenanceResult r = installChecked(staging, path, QStringLiteral("压缩数据失败："));
        if (r.ok)
            r.notice = ownSchemaNotice(QStringLiteral("数据文件"), found, found.foreign);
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
    MaintenanceResult r = installChecked(staging, path, QStringLiteral("压缩数据失败："), &installed);
    if (!r.ok) {
        QFile::remove(kept);
        return r;
    }
    r.ok = false;
    QString list = lostRowsListPath(kept);
    if (!writeLostRowsList(list, lost).isEmpty())
        list.clear(); // the message names the rows it can
    r.message = lostRowsMessage(dataFile, kept, list, lost);
    r.keptOriginal = kept;
    r.installed = installed;
    r.notice = ownSchemaNotice(QStringLiteral("数据文件"), found, found.foreign);
    return r;
}

} // namespace

MaintenanceResult CompactDataFileInPlace(const QString& dataFile, const QStringList& clearSeats,
                                         const QStringList& dropObjects)
{
    return maintainInPlace(dataFile, clearSeats, dropObjects, Rebuild::WhenNotOwn);
}

MaintenanceResult RepairDataFileInPlace(const QString& dataFile, const QStringList& clearSeats,
                                        const QStringList& dropObjects)
{
    return maintainInPlace(dataFile, clearSeats, dropObjects, Rebuild::Always);
}

MaintenanceResult PutBackOriginal(const QString& dataFile, const MaintenanceResult& repair)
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
    return done();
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

QString IndexEntriesStatement(const QString& table, const QString& index)
{
    // Not count(*): the engine answers that from the table's smallest index, whatever index
    // the statement names. A row id is in every entry, NULL keys or not.
    return QStringLiteral("SELECT count(rowid) FROM main.%1 INDEXED BY %2")
        .arg(dao::quoteIdentifier(table), dao::quoteIdentifier(index));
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
    MaintenanceResult r = checkBackup(backupFile, nullptr);
    if (!r.ok)
        return r;
    std::unique_ptr<Database> live;
    return takeOverForRestore(resolvedPath(dataFile), &live, clearSeats); // the lock ends with live
}

MaintenanceResult RestoreDataFile(const QString& backupFile, const QString& dataFile, const QStringList& clearSeats)
{
    if (IsSameFile(backupFile, dataFile))
        return refused(SameFileText);
    const QString path = resolvedPath(dataFile);
    std::unique_ptr<Database> backup;
    MaintenanceResult r = checkBackup(backupFile, &backup);
    if (!r.ok)
        return r;
    std::unique_ptr<Database> live;
    r = takeOverForRestore(path, &live, clearSeats);
    if (!r.ok)
        return r;
    const QString staging = stagingPathFor(path);
    SchemaComparison found;
    try {
        found = CompareWithOwnSchema(*backup);
        // Whatever the backup's own definitions say, the data file gets the program's, its rows
        // copied by column: what a comparison of definitions does not see is not carried over.
        SourceFile source(*backup);
        RebuildOwn(source, staging, OwnSchemaFor(*backup, readVersion(*backup)));
        backup.reset();
        // Nobody is logged in to the file that is about to be the data file.
        auto restored = Database::open(staging, MainPassword());
        restored->execute(QStringLiteral("DELETE FROM \"NetUser\""));
    } catch (const RowsRefused& refusal) {
        QFile::remove(staging);
        return refused(QStringLiteral("备份数据'") + backupFile + QStringLiteral("'") + refusal.what
                       + QStringLiteral("，不能恢复，数据文件未改动"));
    } catch (const EngineError& e) {
        QFile::remove(staging);
        return refused(QStringLiteral("恢复数据失败，数据文件未改动：") + e.text());
    }
    r = installStaged(staging, path, QStringLiteral("恢复数据失败："));
    if (r.ok)
        r.notice = ownSchemaNotice(QStringLiteral("备份数据"), found, {});
    return r;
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
        return ReadableFindings(db->integrityCheck());
    } catch (const EngineError& e) {
        return {UnreadableFileText(dataFile, e, QStringLiteral("数据文件"))};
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

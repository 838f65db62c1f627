// Backups, compaction in place, restore and repair of the data file: what is written, what is
// refused, and that a refusal or failure leaves every file as it was.

#include "data/documentstore.h"
#include "data/documentversion.h"
#include "data/filemaintenance.h"
#include "data/lostrows.h"
#include "data/opendatafile.h"
#include "data/passwords.h"
#include "data/readinmarks.h"
#include "data/readround.h"
#include "data/reporter.h"
#include "data/schema.h"
#include "data/seats.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "masterdata/catalogrules.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/sqltext.h"
#include "platform/dao/waithook.h"
#include "platform/os/computername.h"
#include "platform/runtime/overflowerror.h"
#include "reports/stockreport.h"
#include "support/pagecodec.h"
#include "support/testhelpers.h"
#include "support/testhome.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <csignal>
#include <sqlite3.h>
#include <stdexcept>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace qz;
using qz::dao::Database;

namespace {

QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

std::unique_ptr<Database> openMain(const QString& path)
{
    return data::OpenWithDataKey(path);
}

void addUnits(const QString& path, int from, int count)
{
    auto db = openMain(path);
    db->beginTrans();
    for (int i = from; i < from + count; ++i)
        db->execute(QStringLiteral("INSERT INTO \"计量单位\" (\"名称\", \"备注\") VALUES (?, ?)"),
                    {QStringLiteral("单位%1").arg(i, 5, 10, QLatin1Char('0')), QString(40, QLatin1Char('x'))});
    db->commitTrans();
}

int unitCount(const QString& path)
{
    return openMain(path)->scalar(QStringLiteral("SELECT count(*) FROM \"计量单位\"")).toInt();
}

void addSeat(const QString& path, const QString& user, const QString& computer)
{
    openMain(path)->execute(QStringLiteral("INSERT INTO \"NetUser\" (\"UserName\", \"Time\", \"Computer\") VALUES (?, ?, ?)"),
                            {user, QDateTime::currentDateTime(), computer});
}

void setVersion(const QString& path, const QString& ver)
{
    openMain(path)->execute(QStringLiteral("UPDATE \"System\" SET \"Ver\" = ?"), {ver});
}

// The files of a folder but the test's settings: what a run leaves behind.
QStringList filesIn(const QString& folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    files.removeAll(QStringLiteral("settings.ini"));
    return files;
}

// Overwrites a few bytes in the middle of the page of the file.
void damagePage(const QString& path, qint64 page)
{
    const qint64 pageSize = openMain(path)->pageSize();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek((page - 1) * pageSize + pageSize / 2));
    f.write(QByteArray(8, '\x5a'));
}

qint64 rootPage(const QString& path, const QString& name)
{
    return openMain(path)->scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {name}).toLongLong();
}

// 3,000 batch rows of ten each in three rooms, one drug: batch B<n> is row n + 1.
void addBatches(const QString& path)
{
    auto db = openMain(path);
    db->beginTrans();
    db->execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES ('1010001', '阿莫西林胶囊')"));
    for (int i = 0; i < 3000; ++i) {
        const QString room = QStringLiteral("%1").arg(i % 3 + 1, 2, 10, QLatin1Char('0'));
        const QString batch = QStringLiteral("B%1").arg(i);
        db->execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\", \"进价\", "
                                   "\"进货日期\") VALUES (?, ?, '1010001', '阿莫西林胶囊', ?, 10, 1.5, ?)"),
                    {data::StockBatchKey(room, QStringLiteral("1010001"), batch, 1.5), room, batch, QDate(2026, 3, 1)});
    }
    db->commitTrans();
}

// What a repair lost, as the list beside the kept original names it.
QString lostRowsListOf(const data::MaintenanceResult& r)
{
    QFile listed(QFileInfo(r.keptOriginal).absolutePath() + QLatin1Char('/') + QFileInfo(r.keptOriginal).completeBaseName()
                 + QStringLiteral("-丢失的行.txt"));
    if (!listed.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(listed.readAll());
}


// How many rows of a table its own pages hold, and what they add up to, read without an index.
QPair<int, double> batchRowsRead(const QString& path)
{
    auto db = openMain(path);
    return {db->scalar(QStringLiteral("SELECT count(*) FROM \"FCKC\" NOT INDEXED")).toInt(),
            db->scalar(QStringLiteral("SELECT sum(\"数量\") FROM \"FCKC\" NOT INDEXED")).toDouble()};
}


// A drug, a batch of it and a stock-in line naming it.
void addDrugStockAndLine(const QString& path)
{
    auto db = openMain(path);
    db->beginTrans();
    db->execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES ('1010001', '阿莫西林胶囊')"));
    db->execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"批号\", \"数量\", \"进价\") "
                               "VALUES ('011010001B1', '01', '1010001', 'B1', 50, 2)"));
    db->execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\", \"日期\", \"库房\") VALUES ('RK2603010', ?, '01')"),
                {QDate(2026, 3, 1)});
    db->execute(QStringLiteral("INSERT INTO \"入库药品\" (\"单号\", \"Dindex\", \"编号\", \"批号\", \"数量\") "
                               "VALUES ('RK2603010', 1, '1010001', 'B1', 50)"));
    // Read in from an exchange file: the program's own table beside the documents says so.
    data::MarkReadIn(*db, data::DocumentKind::StockIn, QStringLiteral("RK2603010"));
    db->commitTrans();
}

// Rewrites the definitions of tables the way only another tool would: the text each is made from.
void rewriteDefinitions(const QString& path, const QStringList& tables, const QString& from, const QString& to)
{
    auto db = openMain(path);
    db->execute(QStringLiteral("PRAGMA writable_schema = ON"));
    for (const QString& t : tables)
        db->execute(QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, ?, ?) WHERE name = ?"), {from, to, t});
}


// A sale line takes the batch the clerk picks: its key and its price per loose unit.
void sellFrom(Database& db, data::DocumentLine& l)
{
    db.forEachRow(QStringLiteral("SELECT \"Index\", \"进价\" FROM \"FCKC\" WHERE \"编号\" = ? AND \"批号\" = ?"),
                  {l.text(QStringLiteral("编号")), l.text(QStringLiteral("批号"))}, [&](const QVariantList& r) {
                      l.set(data::LineBatchKeyColumn, r.value(0));
                      l.set(QStringLiteral("进价"), r.value(1));
                      return false;
                  });
}

// Records what the rules tell the user, in place of toasts.
struct Recorder : data::Reporter {
    QStringList alerts;
    void alert(const QString& text, int, data::AlertSound) override { alerts << text; }
    bool ask(const QString&, int) override { return false; }
};

// 300 drugs (10 粒 a 盒), each received once (10 盒 into batch P<n>), and sales of 5 粒 of each
// of the first 150: catalogue, batches, stock-in and sales documents over several pages each,
// written by the document store as the windows write them.
void addDocuments(const QString& path)
{
    // The stock-in's offer to take its prices into the catalogue is answered No.
    Recorder recorder;
    data::Reporter* const before = data::GetReporter();
    data::SetReporter(&recorder);
    const auto restore = qScopeGuard([&] { data::SetReporter(before); });
    auto db = openMain(path);
    db->beginTrans();
    db->execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '药库')"));
    db->execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '供货甲', 0)"));
    db->execute(QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '客户甲', 0)"));
    for (int i = 0; i < 300; ++i)
        db->execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"拼音码\", \"规格\", \"整量单位\", "
                                   "\"散量单位\", \"整散比\", \"售价\") VALUES (?, ?, ?, '0.25g*10粒', '盒', '粒', 10, 3)"),
                    {QStringLiteral("1010%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("药品%1").arg(i),
                     QStringLiteral("YP%1").arg(i)});
    db->commitTrans();
    const auto line = [](int i, const QString& unit, const QString& quantity, double qty) {
        data::DocumentLine l;
        l.dindex = 1;
        l.cells = {{QStringLiteral("编号"), QStringLiteral("1010%1").arg(i, 3, 10, QLatin1Char('0'))},
                   {QStringLiteral("名称"), QStringLiteral("药品%1").arg(i)},
                   {QStringLiteral("单位"), unit},
                   {QStringLiteral("批号"), QStringLiteral("P%1").arg(i)},
                   {QStringLiteral("进价"), unit == QLatin1String("盒") ? 20.0 : 2.0},
                   {quantity, qty}};
        return l;
    };
    for (int i = 0; i < 300; ++i) {
        data::Document d;
        d.kind = data::DocumentKind::StockIn;
        d.header = {{QStringLiteral("日期"), QDate(2026, 3, 1 + i % 28)},
                    {QStringLiteral("库房"), QStringLiteral("01")},
                    {QStringLiteral("供货商"), QStringLiteral("供货甲")}};
        data::DocumentLine l = line(i, QStringLiteral("盒"), QStringLiteral("数量"), 10);
        l.set(QStringLiteral("售价"), 30.0);
        l.set(QStringLiteral("效期"), QDate(2028, 6, 30));
        d.lines << l;
        const data::StoreOutcome out = data::SaveNewDocument(*db, d);
        QVERIFY2(out.stored, qPrintable(out.alerts.join(QLatin1Char('|'))));
    }
    for (int i = 0; i < 150; ++i) {
        data::Document d;
        d.kind = data::DocumentKind::Sale;
        d.header = {{QStringLiteral("日期"), QDate(2026, 4, 1 + i % 28)},
                    {QStringLiteral("库房"), QStringLiteral("01")},
                    {QStringLiteral("客户"), QStringLiteral("客户甲")}};
        data::DocumentLine l = line(i, QStringLiteral("粒"), QStringLiteral("数量"), 5);
        l.set(QStringLiteral("单价"), 3.0);
        sellFrom(*db, l);
        d.lines << l;
        const data::StoreOutcome out = data::SaveNewDocument(*db, d);
        QVERIFY2(out.stored, qPrintable(out.alerts.join(QLatin1Char('|'))));
    }
}

// Points the first cell of a leaf of an index at an entry of the same page whose record declares
// two values of nearly 2^62 bytes each before its row id: together past what a length can be.
// Written behind a valid checksum, as only a program that means harm writes it.
void craftHugeLengths(const test::PageCodec& codec, qint64 page)
{
    QByteArray p = codec.read(page);
    QCOMPARE(quint8(p[0]), quint8(0x0a));
    const auto big16 = [&](int at) { return (int(quint8(p[at])) << 8) | quint8(p[at + 1]); };
    const auto put16 = [&](int at, int v) {
        p[at] = char(v >> 8);
        p[at + 1] = char(v);
    };
    // 2^63 - 2 as a varint of the file format: eight bytes of seven bits, then one of eight.
    const QByteArray huge = QByteArray(1, char(0xbf)) + QByteArray(7, char(0xff)) + QByteArray(1, char(0xfe));
    const QByteArray header = huge + huge + QByteArray(1, '\x01');
    const QByteArray record = QByteArray(1, char(header.size() + 1)) + header + QByteArray(12, '\x01');
    const QByteArray cell = QByteArray(1, char(record.size())) + record;
    const int start = big16(5) - int(cell.size());
    QVERIFY(start >= 8 + 2 * big16(3));
    p.replace(start, cell.size(), cell);
    put16(5, start);
    put16(8, start);
    codec.write(page, p);
}

// The data file of addDocuments, written once for the tests that damage copies of it (hundreds
// of documents through the store); empty when writing it failed.
QString documentsFile()
{
    static QString fixture;
    static test::TestHome fixtureHome;
    if (fixture.isEmpty()) {
        const QString path = fixtureHome.makeDataFile(QString(), QStringLiteral("documents.dat"));
        addDocuments(path);
        if (QTest::currentTestFailed())
            return {};
        fixture = path;
    }
    return fixture;
}

// How the units of addLongUnits are left once written.
enum class Afterwards {
    Kept,    // as written
    Changed, // freed pages kept as they were: rows deleted, updated and renamed
    Shrunk,  // freed pages kept as they were: the notes of some rows shortened, their leaves merged
};

// A copy of fixture for the maintenance named (maintain) to meet in home: the data file, or the
// backup a restore reads (beside a new data file); its path, to be damaged.
QString copyToMaintain(const QString& fixture, const test::TestHome& home, const QString& maintenance)
{
    const bool restore = maintenance == QLatin1String("restore");
    const QString copy = home.filePath(restore ? QStringLiteral("qzBackUp.dat") : QStringLiteral("qzData.dat"));
    if (restore)
        home.makeDataFile();
    if (!QFile::copy(fixture, copy) || !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner))
        return {};
    return copy;
}

// Units of long rows, two a leaf: 1,500 of them make a tree of three levels. Freed pages kept: the
// file written by a connection that leaves the pages it frees as they were, as other tools write
// files.
void addLongUnits(const QString& path, Afterwards afterwards)
{
    const bool freedKept = afterwards != Afterwards::Kept;
    auto db = openMain(path);
    if (freedKept)
        db->execute(QStringLiteral("PRAGMA secure_delete = OFF"));
    db->beginTrans();
    for (int i = 0; i < 1500; ++i)
        db->execute(QStringLiteral("INSERT INTO \"计量单位\" (\"名称\", \"备注\") VALUES (?, ?)"),
                    {QStringLiteral("单位%1").arg(i, 5, 10, QLatin1Char('0')), QString(1900, QLatin1Char('x'))});
    db->commitTrans();
    if (afterwards == Afterwards::Shrunk) {
        // The rows shortened leave their leaves near empty; a row deleted among them merges
        // those, and frees the pages left over with the rows as they were then. Changed
        // afterwards, the rows' older copies on those pages still agree with the index of names.
        db->execute(QStringLiteral("UPDATE \"计量单位\" SET \"备注\" = 'short' WHERE rowid BETWEEN 41 AND 140"));
        db->execute(QStringLiteral("DELETE FROM \"计量单位\" WHERE rowid BETWEEN 41 AND 140 AND rowid % 10 = 1"));
        db->execute(QStringLiteral("UPDATE \"计量单位\" SET \"备注\" = 'now' WHERE rowid BETWEEN 41 AND 140"));
        return;
    }
    if (!freedKept) {
        // An empty text is no NULL, in the copy as in the file.
        db->execute(QStringLiteral("UPDATE \"计量单位\" SET \"备注\" = '' WHERE rowid = 2"));
        return;
    }
    // Rows of the first part of the tree shortened, every other one deleted (their leaves merge,
    // the pages left over are freed with the rows they held), the rest renamed; other rows
    // deleted whole leaves at a time.
    db->execute(QStringLiteral("UPDATE \"计量单位\" SET \"备注\" = 'short' WHERE rowid BETWEEN 31 AND 90"));
    db->execute(QStringLiteral("DELETE FROM \"计量单位\" WHERE rowid BETWEEN 31 AND 90 AND rowid % 2 = 1"));
    db->execute(QStringLiteral("UPDATE \"计量单位\" SET \"名称\" = '改' || \"名称\" WHERE rowid BETWEEN 31 AND 90"));
    db->execute(QStringLiteral("DELETE FROM \"计量单位\" WHERE rowid BETWEEN 101 AND 300"));
}

// The rows of every table of the file, by table, as text in row id order: the columns what gives
// for the table ("*": all); a table it gives none of is left out.
QMap<QString, QMap<qint64, QString>> rowsAsText(const QString& path,
                                                const std::function<QString(Database&, const QString&)>& what)
{
    auto db = openMain(path);
    QMap<QString, QMap<qint64, QString>> out;
    for (const QString& table : db->tableNames()) {
        const QString columns = what(*db, table);
        if (columns.isEmpty())
            continue;
        db->forEachRow(QStringLiteral("SELECT rowid, %1 FROM %2").arg(columns, dao::quoteIdentifier(table)), {},
                       [&](const QVariantList& r) {
                           QStringList cells;
                           for (const QVariant& v : r.mid(1))
                               cells << (v.isNull() ? QStringLiteral("<NULL>") : v.toString());
                           out[table].insert(r.value(0).toLongLong(), cells.join(QLatin1Char('|')));
                           return true;
                       });
    }
    return out;
}

// Every row of every table of the file.
QMap<QString, QMap<qint64, QString>> everyRow(const QString& path)
{
    return rowsAsText(path, [](Database&, const QString&) { return QStringLiteral("*"); });
}

// The values every index of the file holds of each row.
QMap<QString, QMap<qint64, QString>> indexedValues(const QString& path)
{
    return rowsAsText(path, [](Database& db, const QString& table) {
        QStringList columns;
        for (const dao::IndexInfo& index : db.indexes(table))
            for (const QString& c : index.columns)
                if (!columns.contains(dao::quoteIdentifier(c)))
                    columns << dao::quoteIdentifier(c);
        return columns.join(QStringLiteral(", "));
    });
}

// Runs the maintenance named ("repair", "compaction", or "restore" of backup, answering Yes to its
// question) on dataFile; *said is what the clerk reads of it: the restore's question, else the
// message or notice.
data::MaintenanceResult maintain(const QString& kind, const QString& dataFile, const QString& backup, QString* said)
{
    if (kind == QLatin1String("restore"))
        return data::RestoreDataFile(backup, dataFile, {}, [&](const QString& loss) {
            *said = loss;
            return true;
        });
    const data::MaintenanceResult r = kind == QLatin1String("compaction") ? data::CompactDataFileInPlace(dataFile)
                                                                          : data::RepairDataFileInPlace(dataFile);
    *said = r.ok ? r.notice : r.message;
    return r;
}

// A cell pointer of a leaf of an index moved into the middle of the next entry behind a valid
// checksum, where the engine, reading the index, answers that memory is short: the leaf, and how
// far into the entry. Page 0 when no such place was found.
struct MovedPointer {
    qint64 page = 0;
    int by = 0;
};

// The first such place of index of FCKC in a copy of fixture, from the end of each entry back.
MovedPointer memoryShortEntry(const QString& fixture, const QString& index)
{
    test::TestHome home;
    const QString copy = home.filePath(QStringLiteral("probe.dat"));
    if (!QFile::copy(fixture, copy) || !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner))
        return {};
    const test::PageCodec codec(copy, data::MainPassword(), Database::DataPageSize);
    const QString read = data::IndexEntriesStatement(QStringLiteral("FCKC"), index);
    for (const qint64 leaf : codec.indexLeaves(rootPage(copy, index))) {
        const QByteArray was = codec.read(leaf);
        for (int by = 100; by > 0; --by) {
            if (!codec.pointIntoCell(leaf, 0, 1, by))
                continue;
            try {
                Database::openUntrusted(copy, data::MainPassword())->scalar(read);
            } catch (const dao::EngineError& e) {
                if (e.memoryShort())
                    return {leaf, by};
            }
        }
        codec.write(leaf, was);
    }
    return {};
}

// What a run could leave beside the data file and must not: a staging file or a journal.
QStringList leftovers(const QString& folder)
{
    QStringList out;
    for (const QString& name : filesIn(folder))
        if (name.endsWith(QLatin1String(".new")) || name.endsWith(QLatin1String("-journal"))
            || name.contains(QLatin1String(".compacting")))
            out << name;
    return out;
}

// The lists of lost rows a restore wrote beside the data file.
QStringList restoreLists(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("qzBackUp-恢复-*-丢失的行.txt")}, QDir::Files, QDir::Name);
}
} // namespace

class TestFileMaintenance : public QObject {
    Q_OBJECT

private slots:
    void backupReplacesOldOnlyWhenComplete();
    void backupOfOlderKeyedFile();
    void backupOntoDataFileRefused();
    void compactionRefused_data();
    void compactionRefused();
    void compactionRefusedWhileLocked();
    void refusedWhileAnotherProgramHasFileOpen();
    void openingDuringMaintenanceWaitsForTheNewFile_data();
    void openingDuringMaintenanceWaitsForTheNewFile();
    void presenceInsideTheLockPageAndAtTheEarlierByte();
    void staleSeatsClearedOnlyWhenNobodyHasTheFile();
    void compactionKeepsData();
    void leftoversOfCutOffRunsRemoved();
    void restoreRefused_data();
    void restoreRefused();
    void restoreReplacesDataFile();
    void restoreReadsRoundDamage_data();
    void restoreReadsRoundDamage();
    void ownSchemaAfterRestoreAndCompaction_data();
    void ownSchemaAfterRestoreAndCompaction();
    void restoreOverUnreadableDataFile();
    void repairOfDamagedFile_data();
    void repairOfDamagedFile();
    void repairThatLosesRowsSaysWhich();
    void craftedIndexEntryIsReadRound_data();
    void craftedIndexEntryIsReadRound();
    void damagedIndexIsRebuilt();
    void unindexedTableAtFaultIsNamed();
    void repairReadsRoundUnreadablePages();
    void everyReadableRowComesBack_data();
    void everyReadableRowComesBack();
    void cellThatIsNoRecordOfItsTableIsNotCopied();
    void leavesBelowAnUnreadableInnerPageComeBack_data();
    void leavesBelowAnUnreadableInnerPageComeBack();
    void leafThatFitsTwoTablesIsListedNotPlaced();
    void referredRowsComeBackAsStandIns_data();
    void referredRowsComeBackAsStandIns();
    void fileCutShortIsRepaired_data();
    void fileCutShortIsRepaired();
    void amountBeyondTheMoneyRange_data();
    void amountBeyondTheMoneyRange();
    void whateverStopsAMaintenanceIsARefusal_data();
    void whateverStopsAMaintenanceIsARefusal();
    void lostRowsHeadings_data();
    void lostRowsHeadings();
    void eachRestoreKeepsItsOwnList();
    void sourceIsReadOnly_data();
    void sourceIsReadOnly();
    void lostVersionRowIsWrittenAnew_data();
    void lostVersionRowIsWrittenAnew();
    void unreadableListOfTablesIsNamed();
    void onlyTablesAtFaultAreNamed();
    void lostOperatorAdmin_data();
    void lostOperatorAdmin();
    void putBackRefusedOnceTheRebuiltFileIsUsed();
    void maintenanceThroughALinkKeepsTheLink();
    void olderKeyBackupRestores();
    void earlierProgramFiles_data();
    void earlierProgramFiles();
    void knownVersions_data();
    void knownVersions();
    void garbledLeafIsFound_data();
    void garbledLeafIsFound();
    void flippedBitIsFound_data();
    void flippedBitIsFound();
    void garbledCellIsFound_data();
    void garbledCellIsFound();
    void changedBehindTheChecksum_data();
    void changedBehindTheChecksum();
    void indexEntryTheEngineCannotReadIsRebuilt_data();
    void indexEntryTheEngineCannotReadIsRebuilt();
    void checkTellsIndexDamageFromLostRows_data();
    void checkTellsIndexDamageFromLostRows();
};

void TestFileMaintenance::backupReplacesOldOnlyWhenComplete()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addUnits(dataFile, 0, 10);
    QDir(home.path()).mkdir(QStringLiteral("bak"));
    const QString target = home.filePath(QStringLiteral("bak/qzBackUp.dat"));

    QVERIFY(data::BackupDataFile(dataFile, target).ok);
    QCOMPARE(unitCount(target), 10);
    const QByteArray first = digest(target);

    // A new backup that cannot be written leaves the old one as it was.
    addUnits(dataFile, 10, 5);
    const QString mine = QStringLiteral("bak/qzBackUp.dat.%1.compacting").arg(QCoreApplication::applicationPid());
    QDir(home.path()).mkdir(mine);
    const data::MaintenanceResult failed = data::BackupDataFile(dataFile, target);
    QVERIFY(!failed.ok);
    QVERIFY(!failed.sourceFailed);
    QVERIFY(failed.message.contains(target));
    QCOMPARE(digest(target), first);
    QDir(home.path()).rmdir(mine);

    // Another seat half way through its backup to the same folder: its staging file is its
    // own, so this backup neither writes into it nor renames it over the good backup.
    const QString others = home.filePath(QStringLiteral("bak/qzBackUp.dat.compacting"));
    {
        QFile half(others);
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.write("half written");
    }
    QVERIFY(data::BackupDataFile(dataFile, target).ok);
    QCOMPARE(unitCount(target), 15);
    QCOMPARE(digest(others), QCryptographicHash::hash("half written", QCryptographicHash::Sha256));
    QVERIFY(QFile::remove(others));

    // The next one replaces it, complete, with the main key; nothing is left beside it.
    const data::MaintenanceResult r = data::BackupDataFile(dataFile, target);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(unitCount(target), 15);
    QVERIFY(openMain(target)->integrityCheck().isEmpty());
    QCOMPARE(filesIn(home.filePath(QStringLiteral("bak"))), QStringList{QStringLiteral("qzBackUp.dat")});
    QCOMPARE(filesIn(home.path()), QStringList{QStringLiteral("qzData.dat")});
}

void TestFileMaintenance::backupOfOlderKeyedFile()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile(QString(), QStringLiteral("qzData.dat"), data::FallbackPassword());
    const QString target = home.filePath(QStringLiteral("qzBackUp.dat"));
    QVERIFY(data::BackupDataFile(dataFile, target).ok);
    QCOMPARE(openMain(target)->scalar(QStringLiteral("SELECT \"Ver\" FROM \"System\"")).toString(), QStringLiteral("4.7"));

    // A source that is no data file: nothing is written.
    QFile junk(home.filePath(QStringLiteral("junk.dat")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'j'));
    junk.close();
    const QString other = home.filePath(QStringLiteral("other.dat"));
    const data::MaintenanceResult r = data::BackupDataFile(junk.fileName(), other);
    QVERIFY(!r.ok);
    QVERIFY(r.sourceFailed);
    QVERIFY(!QFile::exists(other));
}

void TestFileMaintenance::backupOntoDataFileRefused()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    const QByteArray before = digest(dataFile);
    const data::MaintenanceResult r = data::BackupDataFile(dataFile, home.path() + QStringLiteral("/./qzData.dat"));
    QVERIFY(!r.ok);
    QCOMPARE(r.message, QStringLiteral("当前账套数据与备份数据存放目录相同!"));
    QCOMPARE(digest(dataFile), before);
}

void TestFileMaintenance::compactionRefused_data()
{
    QTest::addColumn<QString>("computer"); // of a seat logged in; none for a file that has an object
    QTest::addColumn<QString>("object");   // of a file from elsewhere, which the repair must not carry over
    QTest::addColumn<QString>("named");
    QTest::newRow("another computer") << QStringLiteral("PC-OTHER") << QString() << QStringLiteral("张三（PC-OTHER）");
    QTest::newRow("no computer named") << QString() << QString() << QStringLiteral("张三（）");
    QTest::newRow("trigger")
        << QString()
        << QStringLiteral("CREATE TRIGGER \"清空\" AFTER INSERT ON \"FCKC\" BEGIN DELETE FROM \"药品名录\"; END")
        << QStringLiteral("中有不属于本系统的对象（trigger 清空），数据文件未改动");
    QTest::newRow("view") << QString() << QStringLiteral("CREATE VIEW \"库存\" AS SELECT * FROM \"FCKC\"")
                          << QStringLiteral("中有不属于本系统的对象（view 库存），数据文件未改动");
    // No page is damaged: a batch of a drug the file never held is no loss to stand in for.
    QTest::newRow("batch of a drug never held")
        << QString()
        << QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"批号\", \"数量\", \"进价\") "
                          "VALUES ('011010001B1', '01', '1010001', 'B1', 50, 2)")
        << QStringLiteral("所引用的记录在表'药品名录'中不存在");
}

void TestFileMaintenance::compactionRefused()
{
    QFETCH(QString, computer);
    QFETCH(QString, object);
    QFETCH(QString, named);
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addUnits(dataFile, 0, 20);
    if (object.isEmpty()) {
        addSeat(dataFile, QStringLiteral("张三"), computer);
    } else {
        auto db = openMain(dataFile);
        db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        db->execute(object);
    }
    const QByteArray before = digest(dataFile);

    const data::MaintenanceResult r = data::CompactDataFileInPlace(dataFile);
    QVERIFY(!r.ok);
    QVERIFY2(r.message.contains(named), qPrintable(r.message));
    QCOMPARE(digest(dataFile), before);
    QCOMPARE(filesIn(home.path()), QStringList{QStringLiteral("qzData.dat")});
}

void TestFileMaintenance::compactionRefusedWhileLocked()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addUnits(dataFile, 0, 20);
    const QByteArray before = digest(dataFile);
    {
        auto other = openMain(dataFile); // another seat in the middle of a save
        other->beginTrans();
        other->execute(QStringLiteral("DELETE FROM \"计量单位\""));
        const data::MaintenanceResult r = data::CompactDataFileInPlace(dataFile);
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(QStringLiteral("正被其他计算机或程序使用")), qPrintable(r.message));
        other->rollback();
    }
    QCOMPARE(digest(dataFile), before);
    QCOMPARE(unitCount(dataFile), 20);
}

// A second copy of the program on this computer, idle, holding no lock of the engine: the file
// must not be replaced under it (it would fail every later save as a read-only file).
void TestFileMaintenance::refusedWhileAnotherProgramHasFileOpen()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addUnits(dataFile, 0, 20);
    const QString backup = home.filePath(QStringLiteral("qzBackUp.dat"));
    QVERIFY(data::BackupDataFile(dataFile, backup).ok);
    addUnits(dataFile, 20, 5);
    const QByteArray before = digest(dataFile);

    QProcess other;
    other.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_seat"), {dataFile, QStringLiteral("0"), QStringLiteral("0")});
    QVERIFY(other.waitForReadyRead(30000));
    QCOMPARE(other.readLine().trimmed(), QByteArray("ready"));
    for (const data::MaintenanceResult& r : {data::CompactDataFileInPlace(dataFile), data::RestoreDataFile(backup, dataFile)}) {
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(QStringLiteral("正被其他计算机或程序使用")), qPrintable(r.message));
    }
    QCOMPARE(digest(dataFile), before);

    other.write("go\n");
    other.closeWriteChannel();
    QVERIFY(other.waitForFinished(30000));
    QCOMPARE(other.exitCode(), 0);
    const data::MaintenanceResult r = data::CompactDataFileInPlace(dataFile);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(unitCount(dataFile), 25);
}

void TestFileMaintenance::openingDuringMaintenanceWaitsForTheNewFile_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("units"); // what the file opened meanwhile holds
    QTest::newRow("compaction") << QStringLiteral("compact") << 25;
    QTest::newRow("restore") << QStringLiteral("restore") << 20;
}

// Another program holds the file for a compaction or a restore when this one opens it: the
// opening waits until the new file is in place and works on that one; a save then lands in
// the data file, not in the file that was replaced.
void TestFileMaintenance::openingDuringMaintenanceWaitsForTheNewFile()
{
    QFETCH(QString, mode);
    QFETCH(int, units);
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addUnits(dataFile, 0, 20);
    const QString backup = home.filePath(QStringLiteral("qzBackUp.dat"));
    QVERIFY(data::BackupDataFile(dataFile, backup).ok);
    addUnits(dataFile, 20, 5);

    QProcess maintenance;
    QStringList args{dataFile, mode};
    if (mode == QStringLiteral("restore"))
        args << backup;
    maintenance.start(QCoreApplication::applicationDirPath() + QStringLiteral("/maintain_seat"), args);
    QVERIFY(maintenance.waitForReadyRead(30000));
    QCOMPARE(maintenance.readLine().trimmed(), QByteArray("held"));

    bool waited = false;
    const dao::WaitHook before = dao::SetWaitHook([&](std::chrono::milliseconds) {
        if (!waited) {
            waited = true;
            maintenance.write("go\n");
            maintenance.waitForBytesWritten(30000);
        }
    });
    std::unique_ptr<Database> db;
    try {
        db = openMain(dataFile);
    } catch (const dao::EngineError& e) {
        dao::SetWaitHook(before);
        QFAIL(qPrintable(e.text()));
    }
    dao::SetWaitHook(before);
    QVERIFY(waited);
    QVERIFY(maintenance.waitForFinished(30000));
    QCOMPARE(maintenance.readAllStandardOutput().trimmed(), QByteArray("ok"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM \"计量单位\"")).toInt(), units);
    db->execute(QStringLiteral("INSERT INTO \"计量单位\" (\"名称\") VALUES ('新单位')"));
    db.reset();
    QCOMPARE(unitCount(dataFile), units + 1);
}

// A seat holds its byte inside the engine's lock page, and the earlier version's byte while
// the file is under 1 GiB; a seat of the earlier version (its byte alone) keeps maintenance off.
void TestFileMaintenance::presenceInsideTheLockPageAndAtTheEarlierByte()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    const auto lockedAt = [&](off_t at) {
        const int fd = ::open(QFile::encodeName(dataFile).constData(), O_RDWR);
        struct flock l = {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        l.l_start = at;
        l.l_len = 1;
        ::fcntl(fd, F_OFD_GETLK, &l);
        ::close(fd);
        return l.l_type != F_UNLCK;
    };
    {
        auto seat = openMain(dataFile);
        QVERIFY(lockedAt(0x40000200));
        QVERIFY(lockedAt(0x40000400));
        QVERIFY(!lockedAt(0x40000201));
    }
    QVERIFY(!lockedAt(0x40000200));

    const QByteArray before = digest(dataFile);
    const int earlierSeat = ::open(QFile::encodeName(dataFile).constData(), O_RDWR);
    struct flock l = {};
    l.l_type = F_RDLCK;
    l.l_whence = SEEK_SET;
    l.l_start = 0x40000400;
    l.l_len = 1;
    QVERIFY(::fcntl(earlierSeat, F_OFD_SETLK, &l) == 0);
    const data::MaintenanceResult r = data::CompactDataFileInPlace(dataFile);
    ::close(earlierSeat);
    QVERIFY(!r.ok);
    QVERIFY2(r.message.contains(QStringLiteral("正被其他计算机或程序使用")), qPrintable(r.message));
    QCOMPARE(digest(dataFile), before);
    QVERIFY(data::CompactDataFileInPlace(dataFile).ok);
}

// A seat of another computer that crashed stays listed. While no program has the file open its
// row is offered for clearing, and a compaction told to clear it does so under its lock; while
// another program has the file open nothing is offered, and the same list clears nothing.
// A list that does not name every listed seat clears nothing either.
void TestFileMaintenance::staleSeatsClearedOnlyWhenNobodyHasTheFile()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addUnits(dataFile, 0, 20);
    addSeat(dataFile, QStringLiteral("张三"), QStringLiteral("PC-OTHER"));
    const QStringList stale{QStringLiteral("张三（PC-OTHER）")};
    QCOMPARE(data::StaleSeatsOf(dataFile), stale);

    const QByteArray before = digest(dataFile);
    {
        QProcess other;
        other.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_seat"),
                    {dataFile, QStringLiteral("0"), QStringLiteral("0")});
        QVERIFY(other.waitForReadyRead(30000));
        QCOMPARE(other.readLine().trimmed(), QByteArray("ready"));
        QCOMPARE(data::StaleSeatsOf(dataFile), QStringList());
        const data::MaintenanceResult r = data::CompactDataFileInPlace(dataFile, stale);
        QVERIFY(!r.ok);
        QCOMPARE(digest(dataFile), before);
        other.write("go\n");
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(30000));
    }
    addSeat(dataFile, QStringLiteral("李四"), QStringLiteral("PC-THIRD"));
    const QByteArray withTwo = digest(dataFile);
    const data::MaintenanceResult partial = data::CompactDataFileInPlace(dataFile, stale);
    QVERIFY(!partial.ok);
    QVERIFY2(partial.message.contains(QStringLiteral("李四（PC-THIRD）")), qPrintable(partial.message));
    QCOMPARE(digest(dataFile), withTwo);

    const QStringList both = data::StaleSeatsOf(dataFile);
    QCOMPARE(both.size(), 2);
    const data::MaintenanceResult r = data::CompactDataFileInPlace(dataFile, both);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(openMain(dataFile)->scalar(QStringLiteral("SELECT count(*) FROM \"NetUser\"")).toInt(), 0);
    QCOMPARE(unitCount(dataFile), 20);
}

void TestFileMaintenance::compactionKeepsData()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addUnits(dataFile, 0, 500);
    openMain(dataFile)->execute(QStringLiteral("DELETE FROM \"计量单位\" WHERE rowid % 2 = 0"));
    addSeat(dataFile, QStringLiteral("admin"), os::ComputerName()); // this seat does not stand in the way
    const qint64 sizeBefore = QFileInfo(dataFile).size();

    const data::MaintenanceResult r = data::CompactDataFileInPlace(dataFile);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(unitCount(dataFile), 250);
    QVERIFY(QFileInfo(dataFile).size() < sizeBefore);
    QVERIFY(data::CheckDataFile(dataFile).isEmpty());
    QCOMPARE(filesIn(home.path()), QStringList{QStringLiteral("qzData.dat")});
}

// Compactions killed midway leave their staging files beside the data file. The next
// maintenance that holds the file alone removes them: only those made from its own name, and
// never the original a repair kept.
void TestFileMaintenance::leftoversOfCutOffRunsRemoved()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addUnits(dataFile, 0, 20);
    const QStringList leftovers{QStringLiteral("qzData.dat.4711.new"), QStringLiteral("qzData.dat.4711.new-journal"),
                                QStringLiteral("qzData.dat.4711.new.4711.compacting"),
                                QStringLiteral("qzData.dat.4711.new.4711.compacting-journal"),
                                QStringLiteral("qzData.dat.815.compacting")};
    const QStringList others{QStringLiteral("other.dat"), QStringLiteral("other.dat.4711.new"),
                             QStringLiteral("qzData2.dat.4711.new"), QStringLiteral("qzData.dat.bak"),
                             QStringLiteral("qzData.dat.4711.new.txt"), QStringLiteral("qzData-损坏原件-20260301-101500.dat")};
    for (const QString& name : leftovers + others) {
        QFile f(home.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'x'));
    }
    QStringList kept = others;
    kept << QStringLiteral("qzData.dat");
    kept.sort();

    const data::MaintenanceResult compacted = data::CompactDataFileInPlace(dataFile);
    QVERIFY2(compacted.ok, qPrintable(compacted.message));
    QCOMPARE(filesIn(home.path()), kept);

    // A restore takes the file alone as well.
    const QString backup = home.filePath(QStringLiteral("bak.dat"));
    QVERIFY(data::BackupDataFile(dataFile, backup).ok);
    for (const QString& name : leftovers) {
        QFile f(home.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(data::RestoreDataFile(backup, dataFile).ok);
    kept << QStringLiteral("bak.dat");
    kept.sort();
    QCOMPARE(filesIn(home.path()), kept);
    QCOMPARE(unitCount(dataFile), 20);
}

void TestFileMaintenance::restoreRefused_data()
{
    QTest::addColumn<QString>("backupKind");
    QTest::addColumn<QString>("seatComputer");
    QTest::addColumn<QString>("expected");
    // Its first page does not open with the program's key: which of three, nobody can tell.
    const QString notOurs = QStringLiteral("'不是本系统的数据文件，或是用其他密码加密的，或文件开头已损坏，不能恢复");
    QTest::newRow("not a data file") << "junk" << "" << notOurs;
    QTest::newRow("empty file") << "empty" << "" << notOurs;
    QTest::newRow("wrong key") << "otherkey" << "" << notOurs;
    // It does, and a page of its list of tables fails, or lies past its end: nothing tells what
    // it holds.
    const QString damaged = QStringLiteral("'中记录各表的数据页（第");
    QTest::newRow("table of objects damaged") << "schema" << "" << damaged;
    QTest::newRow("short file") << "short" << "" << damaged;
    QTest::newRow("unknown version") << "ver5" << "" << QStringLiteral("备份数据的版本'5.2'本系统不能识别");
    QTest::newRow("no version") << "noversion" << "" << QStringLiteral("备份数据的版本''本系统不能识别");
    QTest::newRow("no System table") << "nosystem" << "" << QStringLiteral("不是本系统的数据文件");
    QTest::newRow("missing") << "missing" << "" << QStringLiteral("找不到备份数据");
    QTest::newRow("the data file itself") << "self" << "" << QStringLiteral("当前账套数据与备份数据存放目录相同!");
    QTest::newRow("another seat online") << "good" << "PC-OTHER" << QStringLiteral("李四（PC-OTHER）");
    // What the engine's export would carry into the data file, and what it cannot read back.
    QTest::newRow("view") << "view" << "" << QStringLiteral("中有不属于本系统的对象（view 全部单位），不能恢复");
    QTest::newRow("trigger") << "trigger" << "" << QStringLiteral("中有不属于本系统的对象（trigger 清空），不能恢复");
    QTest::newRow("unknown table") << "table" << "" << QStringLiteral("中有不属于本系统的对象（table 其他），不能恢复");
}

void TestFileMaintenance::restoreRefused()
{
    QFETCH(QString, backupKind);
    QFETCH(QString, seatComputer);
    QFETCH(QString, expected);
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addUnits(dataFile, 0, 3);
    if (!seatComputer.isEmpty())
        addSeat(dataFile, QStringLiteral("李四"), seatComputer);
    QDir(home.path()).mkdir(QStringLiteral("bak"));
    QString backup = home.filePath(QStringLiteral("bak/qzBackUp.dat"));
    if (backupKind == QLatin1String("junk") || backupKind == QLatin1String("empty")) {
        QFile f(backup);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (backupKind == QLatin1String("junk"))
            f.write(QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0'));
    } else if (backupKind == QLatin1String("otherkey")) {
        home.makeDataFile(QString(), QStringLiteral("bak/qzBackUp.dat"), QStringLiteral("another key"));
    } else if (backupKind == QLatin1String("ver5") || backupKind == QLatin1String("noversion")) {
        home.makeDataFile(QString(), QStringLiteral("bak/qzBackUp.dat"));
        setVersion(backup, backupKind == QLatin1String("ver5") ? QStringLiteral("5.2") : QString());
    } else if (backupKind == QLatin1String("nosystem")) {
        home.makeDataFile(QString(), QStringLiteral("bak/qzBackUp.dat"));
        openMain(backup)->execute(QStringLiteral("DROP TABLE \"System\""));
    } else if (backupKind == QLatin1String("self")) {
        backup = dataFile;
    } else if (backupKind == QLatin1String("good")) {
        home.makeDataFile(QString(), QStringLiteral("bak/qzBackUp.dat"));
    } else if (backupKind == QLatin1String("view") || backupKind == QLatin1String("trigger")
               || backupKind == QLatin1String("table")) {
        home.makeDataFile(QString(), QStringLiteral("bak/qzBackUp.dat"));
        const QString object = backupKind == QLatin1String("view")
                                   ? QStringLiteral("CREATE VIEW \"全部单位\" AS SELECT * FROM \"计量单位\"")
                               : backupKind == QLatin1String("trigger")
                                   ? QStringLiteral("CREATE TRIGGER \"清空\" AFTER INSERT ON \"FCKC\" BEGIN "
                                                    "DELETE FROM \"药品名录\"; END")
                                   : QStringLiteral("CREATE TABLE \"其他\" (a)");
        openMain(backup)->execute(object);
    } else if (backupKind == QLatin1String("schema") || backupKind == QLatin1String("short")) {
        home.makeDataFile(QString(), QStringLiteral("bak/qzBackUp.dat"));
        addUnits(backup, 0, 300);
        if (backupKind == QLatin1String("schema")) {
            // A page of the table of objects past the first.
            const test::PageCodec codec(backup, data::MainPassword(), Database::DataPageSize);
            const QList<qint64> pages = codec.tableLeaves(1);
            QVERIFY(pages.size() > 1);
            damagePage(backup, pages.last());
        } else {
            QFile f(backup);
            QVERIFY(f.resize(f.size() - 20 * Database::DataPageSize));
        }
    }
    const QByteArray before = digest(dataFile);
    const QByteArray backupBefore = digest(backup);

    for (const data::MaintenanceResult& r : {data::CheckRestore(backup, dataFile), data::RestoreDataFile(backup, dataFile)}) {
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(expected), qPrintable(r.message));
    }
    QCOMPARE(digest(dataFile), before);
    QCOMPARE(digest(backup), backupBefore);
    QCOMPARE(filesIn(home.path()), (QStringList{QStringLiteral("qzData.dat")}));
}

void TestFileMaintenance::restoreReadsRoundDamage_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("answer"); // to the question whether to restore all the same
    QTest::addColumn<int>("lost");    // units not read; -2: those of the leaf
    QTest::newRow("an index leaf") << "index" << false << 0;
    QTest::newRow("the version page") << "system" << false << 0;
    QTest::newRow("the table's first page") << "root" << false << 0;
    QTest::newRow("a table leaf, No") << "table" << false << -2;
    QTest::newRow("a table leaf, Yes") << "table" << true << -2;
    QTest::newRow("cut short in its last page") << "odd" << true << -1;
    QTest::newRow("a catalogue leaf, Yes") << "catalogue" << true << 0;
}

// A backup with damaged pages is restored as a repair reads a file: every row that reads, the
// lost ones named, stand-ins for those kept rows refer to; before the data file is replaced the
// clerk is asked, and on No (the default) it stays as it was. Damage in its indexes alone loses
// nothing, nor does a table's first page over leaves that read: it is restored with a notice.
void TestFileMaintenance::restoreReadsRoundDamage()
{
    QFETCH(QString, damage);
    QFETCH(bool, answer);
    QFETCH(int, lost);
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addUnits(dataFile, 0, 3);
    QDir(home.path()).mkdir(QStringLiteral("bak"));
    const QString backup = home.makeDataFile(QString(), QStringLiteral("bak/qzBackUp.dat"));
    addUnits(backup, 0, 300);
    if (damage == QLatin1String("catalogue"))
        addDocuments(backup);
    const test::PageCodec codec(backup, data::MainPassword(), Database::DataPageSize);
    if (damage == QLatin1String("index")) {
        damagePage(backup, codec.indexLeaves(rootPage(backup, QStringLiteral("计量单位.名称"))).last());
    } else if (damage == QLatin1String("system")) {
        damagePage(backup, rootPage(backup, QStringLiteral("System")));
    } else if (damage == QLatin1String("root")) {
        damagePage(backup, rootPage(backup, QStringLiteral("计量单位")));
    } else if (damage == QLatin1String("table")) {
        const qint64 leaf = codec.tableLeaves(rootPage(backup, QStringLiteral("计量单位"))).at(1);
        lost = codec.cellCount(leaf);
        damagePage(backup, leaf);
    } else if (damage == QLatin1String("odd")) {
        QFile f(backup);
        QVERIFY(f.resize(f.size() - 1000));
    } else {
        const QList<qint64> leaves = codec.tableLeaves(rootPage(backup, QStringLiteral("药品名录")));
        QVERIFY(leaves.size() > 2);
        damagePage(backup, leaves.at(1));
    }
    const QByteArray before = digest(dataFile);
    const QByteArray backupBefore = digest(backup);

    QVERIFY2(data::CheckRestore(backup, dataFile).ok, qPrintable(data::CheckRestore(backup, dataFile).message));
    QStringList asked;
    const data::MaintenanceResult r = data::RestoreDataFile(backup, dataFile, {}, [&](const QString& loss) {
        asked << loss;
        return answer;
    });
    QCOMPARE(digest(backup), backupBefore);
    if (damage == QLatin1String("index") || damage == QLatin1String("system") || damage == QLatin1String("root")) {
        QVERIFY(asked.isEmpty());
        QVERIFY2(r.ok, qPrintable(r.message));
        QVERIFY2(r.notice.contains(QStringLiteral("其中的数据都已读出，索引已按数据重建")), qPrintable(r.notice));
        // The version row written anew is said, and "all read" does not stand against it.
        const bool version = damage == QLatin1String("system");
        QCOMPARE(r.notice.contains(QStringLiteral("表'System'中记录版本的行不能读出")), version);
        QCOMPARE(r.notice.contains(QStringLiteral("除下述外，其中的数据都已读出")), version);
        QCOMPARE(unitCount(dataFile), 300);
        QVERIFY(data::CheckDataFile(dataFile).isEmpty());
        return;
    }
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().startsWith(QStringLiteral("备份数据'%1'已损坏，以下数据不能读出：").arg(backup)),
             qPrintable(asked.first()));
    if (lost > 0)
        QVERIFY2(asked.first().contains(QStringLiteral("表'计量单位'少了%1行").arg(lost)), qPrintable(asked.first()));
    if (!answer) {
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("没有恢复数据，数据文件未改动"));
        QCOMPARE(digest(dataFile), before);
        return;
    }
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY2(data::CheckDataFile(dataFile).isEmpty(), qPrintable(data::CheckDataFile(dataFile).join(QLatin1Char('\n'))));
    if (lost >= 0)
        QCOMPARE(unitCount(dataFile), 300 - lost);
    if (damage == QLatin1String("odd"))
        QVERIFY2(asked.first().contains(QStringLiteral("比它的开头所记的短")), qPrintable(asked.first()));
    if (damage == QLatin1String("catalogue"))
        QVERIFY2(asked.first().contains(QStringLiteral("仍被其他数据引用，已按文件中留下的内容补建为替代行")),
                 qPrintable(asked.first()));
    // Listed beside the data file, as a repair lists them.
    const QStringList lists = restoreLists(home.path());
    QVERIFY(lists.size() <= 1);
    QVERIFY2(lists.isEmpty() ? !asked.first().contains(QStringLiteral("丢失的行.txt"))
                             : asked.first().contains(home.filePath(lists.first())),
             qPrintable(asked.first()));
}

void TestFileMaintenance::ownSchemaAfterRestoreAndCompaction_data()
{
    QTest::addColumn<QString>("craft");
    QTest::addColumn<QString>("refusal"); // of restore, repair and compaction; empty: rebuilt as the program's own
    QTest::addColumn<QString>("notice");  // what the user is told was replaced or added
    QTest::addColumn<QString>("opening"); // in the opening's refusal; empty: the file opens

    QTest::newRow("delete cascading from the catalogue") << "cascade" << "" << "表'FCKC'（引用）" << "表'FCKC'（引用）";
    QTest::newRow("unique numbered index") << "unique" << "index ix99_FCKC" << "" << "index ix99_FCKC";
    QTest::newRow("check") << "check" << "" << "表'FCKC'（检查约束）" << "表'FCKC'（检查约束）";
    // A quote inside a comment is no quote: the CHECK after it is the engine's.
    QTest::newRow("check behind a comment") << "hidden" << "" << "表'FCKC'（检查约束）" << "表'FCKC'（检查约束）";
    QTest::newRow("default") << "default" << "" << "表'FCKC'（列'数量'的定义）" << "表'FCKC'（列'数量'的定义）";
    QTest::newRow("NOCASE removed") << "binary" << "" << "表'药品名录'（列'编号'的排序规则" << "列'Index'的排序规则";
    QTest::newRow("collation in quotes") << "rtrim" << "" << "表'FCKC'（列'Index'的排序规则" << "列'Index'的排序规则";
    QTest::newRow("table missing") << "notable" << "" << "缺少以下表或索引，已按本系统的定义建立：表'销售药品'"
                                   << "缺少本系统的表或索引（表'销售药品'）";
    QTest::newRow("stock key indexes missing") << "nokeys" << ""
                                               << "缺少以下表或索引，已按本系统的定义建立：索引'FCKC.Index'；索引'FCKC.编号'"
                                               << "索引'FCKC.Index'；索引'FCKC.编号'";
    QTest::newRow("catalogue code index missing") << "nocode" << "" << "索引'药品名录.编号'" << "索引'药品名录.编号'";
    QTest::newRow("two rows of one key")
        << "twokeys" << "中表'FCKC'有按本系统的唯一索引'FCKC.Index'相同的行（'011010001B1'、'011010001B1'）"
        << "" << "索引'FCKC.Index'";
    QTest::newRow("keys equal but for case")
        << "casekeys" << "中表'FCKC'有按本系统的唯一索引'FCKC.Index'相同的行（'011010001B1'、'011010001b1'）"
        << "" << "列'Index'的排序规则";
    QTest::newRow("extra not-null column") << "extra" << "表'FCKC'的列'多余'" << "" << "表'FCKC'的列'多余'";
    QTest::newRow("seven-column FCKC") << "seven" << "" << "表'FCKC'（缺少列规格、产地" << "表'FCKC'（缺少列规格、产地";
    QTest::newRow("planner statistics") << "stat" << "" << "" << "";
    QTest::newRow("earlier numbered index") << "earlier" << "" << "" << "";
    QTest::newRow("index of another name") << "named" << "index 批号索引" << "" << "index 批号索引";
}

// A file from elsewhere whose tables the program makes differently, or which lacks some: restored,
// repaired and compacted with the program's own definitions, rows copied by column; what cannot be
// placed is refused by name. The opening refuses each such file before it writes.
void TestFileMaintenance::ownSchemaAfterRestoreAndCompaction()
{
    QFETCH(QString, craft);
    QFETCH(QString, refusal);
    QFETCH(QString, notice);
    QFETCH(QString, opening);
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    const QString crafted = home.makeDataFile(QString(), QStringLiteral("crafted.dat"));
    addDrugStockAndLine(crafted);
    const QStringList caseFolded{QStringLiteral("药品名录"), QStringLiteral("FCKC"), QStringLiteral("药品销售"),
                                 QStringLiteral("入库资料")};
    const QString dropKeys = QStringLiteral("DROP INDEX \"FCKC.Index\"; DROP INDEX \"FCKC.编号\"");
    const QString secondRow = QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"批号\", \"数量\", \"进价\") "
                                             "VALUES (?, '01', '1010001', 'B1', 7, 2)");
    if (craft == QLatin1String("cascade")) {
        rewriteDefinitions(crafted, {QStringLiteral("FCKC"), QStringLiteral("入库药品"), QStringLiteral("销售药品")},
                           QStringLiteral("ON UPDATE CASCADE"), QStringLiteral("ON UPDATE CASCADE ON DELETE CASCADE"));
    } else if (craft == QLatin1String("unique")) {
        openMain(crafted)->execute(QStringLiteral("CREATE UNIQUE INDEX ix99_FCKC ON \"FCKC\" (\"库房\")"));
    } else if (craft == QLatin1String("check")) {
        rewriteDefinitions(crafted, {QStringLiteral("FCKC")}, QStringLiteral("\"数量\" DOUBLE DEFAULT 0"),
                           QStringLiteral("\"数量\" DOUBLE DEFAULT 0 CHECK (\"数量\" < 100)"));
    } else if (craft == QLatin1String("hidden")) {
        rewriteDefinitions(crafted, {QStringLiteral("FCKC")}, QStringLiteral("\"备注\" TEXT(255) COLLATE NOCASE)"),
                           QStringLiteral("\"备注\" TEXT(255) COLLATE NOCASE /*'*/, CHECK(\"数量\" < 500) --'\n)"));
    } else if (craft == QLatin1String("default")) {
        rewriteDefinitions(crafted, {QStringLiteral("FCKC")}, QStringLiteral("\"数量\" DOUBLE DEFAULT 0"),
                           QStringLiteral("\"数量\" DOUBLE DEFAULT 1000"));
    } else if (craft == QLatin1String("binary")) {
        rewriteDefinitions(crafted, caseFolded, QStringLiteral(" COLLATE NOCASE"), QString());
    } else if (craft == QLatin1String("rtrim")) {
        rewriteDefinitions(crafted, {QStringLiteral("FCKC")}, QStringLiteral(" COLLATE NOCASE"),
                           QStringLiteral(" COLLATE \"RTRIM\""));
    } else if (craft == QLatin1String("notable")) {
        openMain(crafted)->execute(QStringLiteral("DROP TABLE \"销售药品\""));
    } else if (craft == QLatin1String("nokeys")) {
        openMain(crafted)->execute(dropKeys);
    } else if (craft == QLatin1String("nocode")) {
        openMain(crafted)->execute(QStringLiteral("DROP INDEX \"药品名录.编号\""));
    } else if (craft == QLatin1String("twokeys")) {
        openMain(crafted)->execute(dropKeys);
        openMain(crafted)->execute(secondRow, {QStringLiteral("011010001B1")});
    } else if (craft == QLatin1String("casekeys")) {
        // Made without NOCASE, a unique key takes two spellings of one key.
        openMain(crafted)->execute(dropKeys);
        rewriteDefinitions(crafted, {QStringLiteral("FCKC")}, QStringLiteral(" COLLATE NOCASE"), QString());
        openMain(crafted)->execute(QStringLiteral("CREATE UNIQUE INDEX \"FCKC.Index\" ON \"FCKC\" (\"Index\")"));
        openMain(crafted)->execute(secondRow, {QStringLiteral("011010001b1")});
    } else if (craft == QLatin1String("extra")) {
        openMain(crafted)->execute(QStringLiteral("ALTER TABLE \"FCKC\" ADD COLUMN \"多余\" TEXT NOT NULL DEFAULT 'x'"));
    } else if (craft == QLatin1String("seven")) {
        openMain(crafted)->execute(QStringLiteral(
            "CREATE TABLE t7 AS SELECT \"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\", \"进价\" FROM \"FCKC\";"
            "DROP TABLE \"FCKC\"; ALTER TABLE t7 RENAME TO \"FCKC\""));
    } else if (craft == QLatin1String("stat")) {
        openMain(crafted)->execute(QStringLiteral("ANALYZE; UPDATE sqlite_stat1 SET stat = '1000000 1000000'"));
    } else if (craft == QLatin1String("earlier")) {
        openMain(crafted)->execute(QStringLiteral("CREATE INDEX ix40_FCKC ON \"FCKC\" (\"批号\")"));
    } else if (craft == QLatin1String("named")) {
        openMain(crafted)->execute(QStringLiteral("CREATE INDEX \"批号索引\" ON \"FCKC\" (\"批号\")"));
    }
    const QString backup = home.filePath(QStringLiteral("qzBackUp.dat"));
    const QString repaired = home.filePath(QStringLiteral("repaired.dat"));
    const QString opened = home.filePath(QStringLiteral("opened.dat"));
    for (const QString& copy : {backup, repaired, opened})
        QVERIFY(QFile::copy(crafted, copy));
    const QByteArray craftedBefore = digest(crafted);
    const QByteArray dataBefore = digest(dataFile);

    // The opening: refused by name before anything is written, or opened.
    Recorder recorder;
    data::SetReporter(&recorder);
    data::session().SettingsAppName = QStringLiteral("维护测试");
    const data::OpenResult open = data::OpenDataFile(opened);
    data::Shared().release();
    data::SetReporter(nullptr);
    if (opening.isEmpty()) {
        QCOMPARE(open, data::OpenResult::Opened);
    } else {
        QCOMPARE(open, data::OpenResult::Refused);
        QCOMPARE(recorder.alerts.size(), 1);
        QVERIFY2(recorder.alerts.first().contains(opening), qPrintable(recorder.alerts.first()));
        QVERIFY2(!recorder.alerts.first().contains(QStringLiteral("已损坏")), qPrintable(recorder.alerts.first()));
        QCOMPARE(digest(opened), craftedBefore);
    }

    const data::MaintenanceResult restored = data::RestoreDataFile(backup, dataFile);
    const data::MaintenanceResult repair = data::RepairDataFileInPlace(repaired);
    const data::MaintenanceResult compacted = data::CompactDataFileInPlace(crafted);
    for (const data::MaintenanceResult& r : {restored, repair, compacted}) {
        QVERIFY2(r.ok == refusal.isEmpty(), qPrintable(r.message));
        QVERIFY2(r.message.contains(refusal), qPrintable(r.message));
        QVERIFY2(r.notice.contains(notice), qPrintable(r.notice));
    }
    // Each refusal is worded after what the clerk did.
    QVERIFY2(!repair.message.contains(QStringLiteral("压缩")), qPrintable(repair.message));
    QVERIFY2(!compacted.message.contains(QStringLiteral("修复")), qPrintable(compacted.message));
    QVERIFY2(!restored.message.contains(QStringLiteral("压缩")) && !restored.message.contains(QStringLiteral("修复")),
             qPrintable(restored.message));
    if (!refusal.isEmpty()) {
        QCOMPARE(digest(dataFile), dataBefore);
        QCOMPARE(digest(crafted), craftedBefore);
        QCOMPARE(digest(repaired), craftedBefore);
        QCOMPARE(filesIn(home.path()), (QStringList{QStringLiteral("crafted.dat"), QStringLiteral("opened.dat"),
                                                    QStringLiteral("qzBackUp.dat"), QStringLiteral("qzData.dat"),
                                                    QStringLiteral("repaired.dat")}));
        return;
    }
    for (const QString& path : {dataFile, repaired, crafted}) {
        auto db = openMain(path);
        const data::SchemaComparison found = data::CompareWithOwnSchema(*db);
        QVERIFY2(found.isOwn(), qPrintable(found.all().join(QLatin1Char('\n'))));
        QVERIFY(!found.statistics);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('ix40_FCKC', 'sqlite_stat1')"))
                     .toInt(),
                 0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"Index\" = '011010001B1'")).toDouble(), 50.0);
        // A key typed in another case finds its row; a second row of it is refused.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM \"FCKC\" WHERE \"Index\" = '011010001b1'")).toInt(), 1);
        try {
            db->execute(secondRow, {QStringLiteral("011010001b1")});
            QFAIL("a second row of one key was stored");
        } catch (const dao::EngineError& e) {
            QCOMPARE(e.number(), int(dao::ErrorNumber::DuplicateKey));
        }
        // Deleting a drug that stock and lines name is refused, as in a file the program made.
        try {
            db->execute(QStringLiteral("DELETE FROM \"药品名录\" WHERE \"编号\" = '1010001'"));
            QFAIL("the drug was deleted");
        } catch (const dao::EngineError& e) {
            QCOMPARE(e.number(), int(dao::ErrorNumber::RelatedRecords));
        }
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM \"入库药品\"")).toInt(), 1);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM \"销售药品\"")).toInt(), 0);
        QVERIFY(data::IsReadIn(*db, data::DocumentKind::StockIn, QStringLiteral("RK2603010")));
        // Neither a check nor a default of the other file's: a batch of 1,000, one without a quantity.
        db->execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"编号\", \"数量\") VALUES ('a', '1010001', 1000)"));
        db->execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"编号\") VALUES ('b', '1010001')"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"Index\" = 'b'")).toDouble(), 0.0);
    }
}

void TestFileMaintenance::restoreReplacesDataFile()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addUnits(dataFile, 0, 7);
    addSeat(dataFile, QStringLiteral("admin"), os::ComputerName());
    const QString backup = home.filePath(QStringLiteral("qzBackUp.dat"));
    QVERIFY(data::BackupDataFile(dataFile, backup).ok);
    addSeat(backup, QStringLiteral("李四"), QStringLiteral("PC-OTHER")); // a seat of the day of the backup
    addUnits(dataFile, 7, 100);
    const QByteArray backupBefore = digest(backup);

    QVERIFY(data::CheckRestore(backup, dataFile).ok);
    const data::MaintenanceResult r = data::RestoreDataFile(backup, dataFile);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(unitCount(dataFile), 7);
    QCOMPARE(openMain(dataFile)->scalar(QStringLiteral("SELECT count(*) FROM \"NetUser\"")).toInt(), 0);
    QCOMPARE(digest(backup), backupBefore);
    QCOMPARE(filesIn(home.path()), (QStringList{QStringLiteral("qzBackUp.dat"), QStringLiteral("qzData.dat")}));

    // An older version is restored as it is; the next opening upgrades it.
    const QString old = home.makeDataFile(QStringLiteral("4.0"), QStringLiteral("old.dat"));
    QVERIFY(data::RestoreDataFile(old, dataFile).ok);
    QCOMPARE(openMain(dataFile)->scalar(QStringLiteral("SELECT \"Ver\" FROM \"System\"")).toString(), QStringLiteral("4.0"));
}

void TestFileMaintenance::restoreOverUnreadableDataFile()
{
    test::TestHome home;
    const QString backup = home.makeDataFile(QString(), QStringLiteral("qzBackUp.dat"));
    const QString dataFile = home.filePath(QStringLiteral("qzData.dat"));
    QFile f(dataFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, '\x11')); // nothing a seat could be working on
    f.close();
    QVERIFY(data::RestoreDataFile(backup, dataFile).ok);
    QVERIFY(data::CheckDataFile(dataFile).isEmpty());

    QVERIFY(QFile::remove(dataFile)); // no data file at all
    QVERIFY(data::RestoreDataFile(backup, dataFile).ok);
    QVERIFY(data::CheckDataFile(dataFile).isEmpty());
}

void TestFileMaintenance::repairOfDamagedFile_data()
{
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<bool>("leaf"); // its first leaf, else its first page
    // An index holds no data: a damaged one is built again from its table. A table's first page
    // holds none either when its leaves lie below it: they read, and every row comes back. A leaf
    // that cannot be read loses its rows, which the table's index still names.
    QTest::newRow("index page") << QStringLiteral("计量单位.名称") << false;
    QTest::newRow("table's first page") << QStringLiteral("计量单位") << false;
    QTest::newRow("table leaf") << QStringLiteral("计量单位") << true;
}

void TestFileMaintenance::repairOfDamagedFile()
{
    QFETCH(QString, damaged);
    QFETCH(bool, leaf);
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addUnits(dataFile, 0, 300);
    const test::PageCodec codec(dataFile, data::MainPassword(), Database::DataPageSize);
    const qint64 root = rootPage(dataFile, damaged);
    const qint64 page = leaf ? codec.tableLeaves(root).first() : root;
    const int lost = leaf ? codec.cellCount(page) : 0;
    QVERIFY(!leaf || lost > 10);
    damagePage(dataFile, page);
    QVERIFY(!data::CheckDataFile(dataFile).isEmpty());
    const QByteArray before = digest(dataFile);

    const data::MaintenanceResult r = data::RepairDataFileInPlace(dataFile);
    QVERIFY2(r.ok == (lost == 0), qPrintable(r.message));
    QVERIFY(data::CheckDataFile(dataFile).isEmpty());
    QCOMPARE(unitCount(dataFile), 300 - lost);
    if (lost == 0) {
        QCOMPARE(filesIn(home.path()), QStringList{QStringLiteral("qzData.dat")});
        return;
    }
    QVERIFY2(r.message.contains(QStringLiteral("表'计量单位'少了%1行").arg(lost)), qPrintable(r.message));
    QVERIFY2(r.message.contains(QStringLiteral("名称=单位00000")), qPrintable(r.message));
    QCOMPARE(digest(r.keptOriginal), before);
}

// A table page whose cell count was lowered behind a valid checksum: a read of the table no
// longer finds its last rows, its indexes still hold them. The repair says which rows it could
// not bring back, keeps the damaged file beside the repaired one, and lets the user put it back.
void TestFileMaintenance::repairThatLosesRowsSaysWhich()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addBatches(dataFile);
    const int lost = test::PageCodec(dataFile, data::MainPassword(), Database::DataPageSize)
                         .keepFirstCell(rootPage(dataFile, QStringLiteral("FCKC")), 20);
    QVERIFY(lost > 5);
    QCOMPARE(batchRowsRead(dataFile), (QPair<int, double>(3000 - lost, 10.0 * (3000 - lost))));
    QVERIFY(!data::CheckDataFile(dataFile).isEmpty());
    const QByteArray damagedFile = digest(dataFile);
    QStringList lostKeys; // the keys of the rows past the lowered count, read from an index
    QStringList lostBatches;
    {
        auto db = openMain(dataFile);
        db->forEachRow(QStringLiteral("SELECT \"Index\", rowid FROM \"FCKC\" INDEXED BY \"FCKC.Index\" "
                                      "WHERE rowid NOT IN (SELECT rowid FROM \"FCKC\" NOT INDEXED)"),
                       {}, [&](const QVariantList& row) {
                           lostKeys << row.value(0).toString();
                           lostBatches << QStringLiteral("B%1").arg(row.value(1).toInt() - 1);
                           return true;
                       });
    }
    QCOMPARE(lostKeys.size(), lost);

    const data::MaintenanceResult r = data::RepairDataFileInPlace(dataFile);
    QVERIFY2(!r.ok, qPrintable(r.message));
    QVERIFY2(r.message.contains(QStringLiteral("表'FCKC'少了%1行").arg(lost)), qPrintable(r.message));
    // The first rows in the message, every one in the list beside the original; a row as far as
    // the indexes hold it, its batch number read from its key.
    QVERIFY2(r.message.contains(QStringLiteral("Index=") + lostKeys.first() + QStringLiteral("，库房=")),
             qPrintable(r.message));
    QVERIFY(r.message.contains(QStringLiteral("，编号=1010001，名称=阿莫西林胶囊，数量=10，")));
    const QString list = QFileInfo(r.keptOriginal).absolutePath() + QLatin1Char('/')
                         + QFileInfo(r.keptOriginal).completeBaseName() + QStringLiteral("-丢失的行.txt");
    QVERIFY2(r.message.contains(list), qPrintable(r.message));
    const QString listedRows = lostRowsListOf(r);
    for (int i = 0; i < lostKeys.size(); ++i) {
        QVERIFY2(listedRows.contains(QStringLiteral("Index=") + lostKeys.at(i) + QStringLiteral("，库房=")),
                 qPrintable(lostKeys.at(i)));
        QVERIFY2(listedRows.contains(QStringLiteral("，批号=") + lostBatches.at(i) + QStringLiteral("，")),
                 qPrintable(lostBatches.at(i)));
    }
    QVERIFY(!r.keptOriginal.isEmpty());
    QVERIFY2(r.message.contains(r.keptOriginal), qPrintable(r.message));
    QCOMPARE(digest(r.keptOriginal), damagedFile);
    // The repaired file is the data file, sound, with what the table itself held; nothing of
    // the lost rows was made up from the indexes.
    QVERIFY(data::CheckDataFile(dataFile).isEmpty());
    QCOMPARE(batchRowsRead(dataFile), (QPair<int, double>(3000 - lost, 10.0 * (3000 - lost))));
    QCOMPARE(openMain(dataFile)->scalar(QStringLiteral("SELECT count(*) FROM \"FCKC\"")).toInt(), 3000 - lost);

    // The user puts the original back while nobody has used the new file.
    const data::MaintenanceResult back = data::PutBackOriginal(dataFile, r);
    QVERIFY2(back.ok, qPrintable(back.message));
    QCOMPARE(digest(dataFile), damagedFile);
    QVERIFY(!QFile::exists(r.keptOriginal));

    // Repaired again, a later compaction leaves the kept original where it is.
    const data::MaintenanceResult again = data::RepairDataFileInPlace(dataFile);
    QVERIFY(!again.keptOriginal.isEmpty());
    QVERIFY(data::CompactDataFileInPlace(dataFile).ok);
    QCOMPARE(digest(again.keptOriginal), damagedFile);
}

void TestFileMaintenance::craftedIndexEntryIsReadRound_data()
{
    QTest::addColumn<QString>("maintenance");
    QTest::newRow("repair") << "repair";
    QTest::newRow("compaction") << "compaction";
    QTest::newRow("restore") << "restore";
}

// An entry of an index whose record declares lengths that add up past any length, behind a valid
// checksum, and a leaf of the same table that does not read: naming the rows the leaf took reads
// that index, and the entry is one that does not read. The outcome is that of any damage.
void TestFileMaintenance::craftedIndexEntryIsReadRound()
{
    QFETCH(QString, maintenance);
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    QDir(home.path()).mkdir(QStringLiteral("bak"));
    const bool restore = maintenance == QLatin1String("restore");
    const QString damaged = restore ? home.makeDataFile(QString(), QStringLiteral("bak/qzBackUp.dat")) : dataFile;
    addUnits(damaged, 0, 300);
    const test::PageCodec codec(damaged, data::MainPassword(), Database::DataPageSize);
    craftHugeLengths(codec, codec.indexLeaves(rootPage(damaged, QStringLiteral("计量单位.名称"))).first());
    const QList<qint64> leaves = codec.tableLeaves(rootPage(damaged, QStringLiteral("计量单位")));
    const int lost = codec.cellCount(leaves.last());
    QVERIFY(lost > 10);
    damagePage(damaged, leaves.last());

    data::MaintenanceResult r;
    QStringList asked;
    if (restore) {
        r = data::RestoreDataFile(damaged, dataFile, {}, [&](const QString& loss) {
            asked << loss;
            return true;
        });
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(QStringLiteral("表'计量单位'少了%1行").arg(lost)), qPrintable(asked.first()));
        QVERIFY2(r.ok, qPrintable(r.message));
    } else {
        r = maintenance == QLatin1String("repair") ? data::RepairDataFileInPlace(dataFile)
                                                   : data::CompactDataFileInPlace(dataFile);
        QVERIFY2(!r.ok && !r.keptOriginal.isEmpty(), qPrintable(r.message));
        QVERIFY2(r.message.contains(QStringLiteral("表'计量单位'少了%1行").arg(lost)), qPrintable(r.message));
    }
    QVERIFY2(data::CheckDataFile(dataFile).isEmpty(), qPrintable(data::CheckDataFile(dataFile).join(QLatin1Char('\n'))));
    QCOMPARE(unitCount(dataFile), 300 - lost);
}

// One leaf of an index lowered behind a valid checksum: the index counts fewer entries than its
// table, and what is read through it is short. The count reads every entry of the index it
// names; an index holds no data, so the file is rebuilt whole and nothing counts as lost.
void TestFileMaintenance::damagedIndexIsRebuilt()
{
    test::TestHome home;
    const QString damaged = home.makeDataFile(QString(), QStringLiteral("damaged.dat"));
    addBatches(damaged);
    const QString index = QStringLiteral("ixStockQty_FCKC");
    const test::PageCodec codec(damaged, data::MainPassword(), Database::DataPageSize);
    QVERIFY(codec.indexLeaves(rootPage(damaged, index)).size() > 3);
    const int short_ = codec.keepFirstCell(rootPage(damaged, index), 2);
    QVERIFY(short_ > 5);
    const QString count = data::IndexEntriesStatement(QStringLiteral("FCKC"), index);
    const QString stock = QStringLiteral("SELECT sum(\"数量\") FROM \"FCKC\" INDEXED BY \"ixStockQty_FCKC\" WHERE \"编号\" = '1010001'");
    {
        auto db = openMain(damaged);
        QString plan;
        db->forEachRow(QStringLiteral("EXPLAIN QUERY PLAN ") + count, {}, [&](const QVariantList& row) {
            plan += row.value(3).toString();
            return true;
        });
        QVERIFY2(plan.contains(QStringLiteral("INDEX ") + index), qPrintable(plan));
        QCOMPARE(db->scalar(count).toInt(), 3000 - short_);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM \"FCKC\"")).toInt(), 3000);
        QCOMPARE(db->scalar(stock).toDouble(), 10.0 * (3000 - short_));
    }
    for (const auto maintain : {&data::CompactDataFileInPlace, &data::RepairDataFileInPlace}) {
        const QString dataFile = home.filePath(QStringLiteral("qzData.dat"));
        QFile::remove(dataFile);
        QVERIFY(QFile::copy(damaged, dataFile));
        const data::MaintenanceResult r = maintain(dataFile, {}, {});
        QVERIFY2(r.ok, qPrintable(r.message));
        QVERIFY(r.keptOriginal.isEmpty());
        QVERIFY(data::CheckDataFile(dataFile).isEmpty());
        auto db = openMain(dataFile);
        QCOMPARE(db->scalar(data::IndexEntriesStatement(QStringLiteral("FCKC"), index)).toInt(), 3000);
        QCOMPARE(db->scalar(stock).toDouble(), 30000.0);
    }
}

// A table without an index (the branch table) with a leaf lowered behind a valid checksum:
// nothing tells how many rows it lost, only the engine's check that its page is at fault. The
// repair names it as possibly short, keeps the original and asks.
void TestFileMaintenance::unindexedTableAtFaultIsNamed()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    {
        auto db = openMain(dataFile);
        db->beginTrans();
        for (int i = 0; i < 300; ++i)
            db->execute(QStringLiteral("INSERT INTO \"Chain_Store\" (\"连锁店名\", \"上级店名\", \"级别\") VALUES (?, '总店', 1)"),
                        {QStringLiteral("分店%1号（城东路口）").arg(i, 3, 10, QLatin1Char('0'))});
        db->commitTrans();
    }
    const int lost = test::PageCodec(dataFile, data::MainPassword(), Database::DataPageSize)
                         .keepFirstCell(rootPage(dataFile, QStringLiteral("Chain_Store")), 1);
    QVERIFY(lost > 5);
    const QByteArray damaged = digest(dataFile);

    const data::MaintenanceResult r = data::RepairDataFileInPlace(dataFile);
    QVERIFY2(!r.ok, qPrintable(r.message));
    QVERIFY2(r.message.contains(QStringLiteral("表'Chain_Store'可能缺少行")), qPrintable(r.message));
    QVERIFY2(!r.message.contains(QStringLiteral("表'FCKC'")), qPrintable(r.message));
    QCOMPARE(digest(r.keptOriginal), damaged);
    QCOMPARE(openMain(dataFile)->scalar(QStringLiteral("SELECT count(*) FROM \"Chain_Store\"")).toInt(), 300 - lost);
    QVERIFY(data::CheckDataFile(dataFile).isEmpty());
}

// Pages overwritten on disk fail their checksum, one of the table, one of an index: the repair
// reads every row of the pages that read, names the rows of the page that does not as its
// indexes hold them, and keeps the original.
void TestFileMaintenance::repairReadsRoundUnreadablePages()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addBatches(dataFile);
    const test::PageCodec codec(dataFile, data::MainPassword(), Database::DataPageSize);
    const QList<qint64> tableLeaves = codec.tableLeaves(rootPage(dataFile, QStringLiteral("FCKC")));
    const QList<qint64> indexLeaves = codec.indexLeaves(rootPage(dataFile, QStringLiteral("FCKC.编号")));
    QVERIFY(tableLeaves.size() > 20 && indexLeaves.size() > 5);
    const int lost = codec.cellCount(tableLeaves.at(12));
    QVERIFY(lost > 5);
    damagePage(dataFile, tableLeaves.at(12));
    damagePage(dataFile, indexLeaves.at(4));
    const QByteArray damaged = digest(dataFile);

    // Refused whole before: the compaction cannot copy the file as it stands.
    const data::MaintenanceResult r = data::RepairDataFileInPlace(dataFile);
    QVERIFY2(!r.ok, qPrintable(r.message));
    QVERIFY2(r.message.contains(QStringLiteral("表'FCKC'少了%1行").arg(lost)), qPrintable(r.message));
    QVERIFY(!r.message.contains(QStringLiteral("完毕")));
    QCOMPARE(digest(r.keptOriginal), damaged);
    QVERIFY(data::CheckDataFile(dataFile).isEmpty());
    auto db = openMain(dataFile);
    QCOMPARE(batchRowsRead(dataFile), (QPair<int, double>(3000 - lost, 10.0 * (3000 - lost))));
    // The rows of the page that could not be read are those the new file lacks, each named.
    QList<int> missing;
    int expected = 1;
    db->forEachRow(QStringLiteral("SELECT rowid FROM \"FCKC\" ORDER BY rowid"), {}, [&](const QVariantList& row) {
        for (; expected < row.value(0).toInt(); ++expected)
            missing << expected;
        ++expected;
        return true;
    });
    for (; expected <= 3000; ++expected)
        missing << expected;
    QCOMPARE(missing.size(), lost);
    QCOMPARE(missing.last() - missing.first() + 1, lost); // one page: one stretch of rows
    const QString listed = lostRowsListOf(r);
    for (int rowid : missing)
        QVERIFY2(listed.contains(QStringLiteral("，批号=B%1，").arg(rowid - 1)), qPrintable(QString::number(rowid)));
}

void TestFileMaintenance::everyReadableRowComesBack_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("damaged");
    QTest::newRow("2 leaves") << QStringLiteral("FCKC") << 2;
    QTest::newRow("4 leaves") << QStringLiteral("FCKC") << 4;
    QTest::newRow("8 leaves") << QStringLiteral("FCKC") << 8;
    // Nothing names the rows of a table without an index; its readable rows come back all the same.
    QTest::newRow("no index") << QStringLiteral("Chain_Store") << 4;
}

// Leaves of a table overwritten on disk far apart: every row of every leaf that reads comes
// back, however many do not, and the rows named as lost are exactly those of the leaves that do
// not.
void TestFileMaintenance::everyReadableRowComesBack()
{
    QFETCH(QString, table);
    QFETCH(int, damaged);
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    if (table == QLatin1String("FCKC")) {
        addBatches(dataFile);
    } else {
        auto db = openMain(dataFile);
        db->beginTrans();
        for (int i = 0; i < 3000; ++i)
            db->execute(QStringLiteral("INSERT INTO \"Chain_Store\" (\"连锁店名\", \"上级店名\", \"级别\") VALUES (?, ?, 1)"),
                        {QStringLiteral("分店%1").arg(i), QString(60, QChar(0x603b))});
        db->commitTrans();
    }
    const test::PageCodec codec(dataFile, data::MainPassword(), Database::DataPageSize);
    const QList<qint64> leaves = codec.tableLeaves(rootPage(dataFile, table));
    QVERIFY(leaves.size() > 3 * damaged);
    // The rows were written in row id order: leaf i holds the rows after those of the leaves
    // before it.
    QSet<int> lostRowids;
    int before = 0;
    for (int i = 0; i < leaves.size(); ++i) {
        const int cells = codec.cellCount(leaves.at(i));
        if (i % (leaves.size() / damaged) == 1 && lostRowids.size() < damaged * 1000) {
            for (int r = before + 1; r <= before + cells; ++r)
                lostRowids.insert(r);
            damagePage(dataFile, leaves.at(i));
        }
        before += cells;
    }
    QCOMPARE(before, 3000);

    const data::MaintenanceResult r = data::RepairDataFileInPlace(dataFile);
    QVERIFY2(!r.ok, qPrintable(r.message));
    QVERIFY2(data::CheckDataFile(dataFile).isEmpty(), qPrintable(r.message));
    QSet<int> back;
    openMain(dataFile)->forEachRow(QStringLiteral("SELECT rowid FROM %1").arg(dao::quoteIdentifier(table)), {},
                                   [&](const QVariantList& row) {
                                       back.insert(row.value(0).toInt());
                                       return true;
                                   });
    QCOMPARE(back.size(), 3000 - int(lostRowids.size()));
    QVERIFY(!back.intersects(lostRowids));
    if (table != QLatin1String("FCKC")) {
        QVERIFY2(r.message.contains(QStringLiteral("表'Chain_Store'可能缺少行")), qPrintable(r.message));
        return;
    }
    QVERIFY2(r.message.contains(QStringLiteral("表'FCKC'少了%1行").arg(lostRowids.size())), qPrintable(r.message));
    const QString listed = lostRowsListOf(r);
    int named = 0;
    for (int rowid = 1; rowid <= 3000; ++rowid) {
        const bool inList = listed.contains(QStringLiteral("，批号=B%1，").arg(rowid - 1));
        QVERIFY2(inList == lostRowids.contains(rowid), qPrintable(QString::number(rowid)));
        named += inList;
    }
    QCOMPARE(named, int(lostRowids.size()));
}

// A cell of a leaf that reads holds no record of its table (its room, a text, stored as a whole
// number, behind a valid checksum), and another leaf of the table does not read: the rows are
// read round both, the cell as a row that does not read, never as a row of what its bytes happen
// to say. It is named with the rows lost.
void TestFileMaintenance::cellThatIsNoRecordOfItsTableIsNotCopied()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addBatches(dataFile);
    const auto before = everyRow(dataFile);
    const test::PageCodec codec(dataFile, data::MainPassword(), Database::DataPageSize);
    const QList<qint64> leaves = codec.tableLeaves(rootPage(dataFile, QStringLiteral("FCKC")));
    const int lost = codec.cellCount(leaves.at(10));
    damagePage(dataFile, leaves.at(10));
    // The first cell of another leaf: past its payload's length and row id, the record's header
    // size, the type of its key, then the type of its room: a text of two bytes (17) made a whole
    // number of two (2).
    QByteArray p = codec.read(leaves.at(20));
    int at = (quint8(p[8]) << 8) | quint8(p[9]);
    for (int varints = 0; varints < 4; ++varints) {
        while (quint8(p[at]) & 0x80)
            ++at;
        ++at;
    }
    QCOMPARE(quint8(p[at]), quint8(17));
    p[at] = 2;
    codec.write(leaves.at(20), p);

    const data::MaintenanceResult r = data::RepairDataFileInPlace(dataFile);
    QVERIFY2(!r.ok, qPrintable(r.message));
    QVERIFY2(r.message.contains(QStringLiteral("表'FCKC'少了%1行").arg(lost + 1)), qPrintable(r.message));
    QVERIFY2(data::CheckDataFile(dataFile).isEmpty(), qPrintable(data::CheckDataFile(dataFile).join(QLatin1Char('\n'))));
    // Every row that came back is as it was.
    const auto after = everyRow(dataFile);
    const QMap<qint64, QString> batches = after.value(QStringLiteral("FCKC"));
    QCOMPARE(batches.size(), 3000 - lost - 1);
    for (auto row = batches.begin(); row != batches.end(); ++row)
        QCOMPARE(row.value(), before.value(QStringLiteral("FCKC")).value(row.key()));
}

void TestFileMaintenance::leavesBelowAnUnreadableInnerPageComeBack_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("file"); // batches, documents, long rows, long rows with freed pages kept
    QTest::newRow("FCKC's first page") << QStringLiteral("FCKC") << "batches";
    QTest::newRow("FCKC's first page, compaction") << QStringLiteral("FCKC") << "batches, compaction";
    QTest::newRow("the catalogue's first page") << QStringLiteral("药品名录") << "documents";
    QTest::newRow("a line table's first page") << QStringLiteral("入库药品") << "documents";
    QTest::newRow("an inner page of a tree of three levels") << QStringLiteral("计量单位") << "long";
    QTest::newRow("the same, freed pages kept, the list of free pages unreadable")
        << QStringLiteral("计量单位") << "freed";
    // Not an inner page: the leaf itself, its older rows on freed pages the index agrees with.
    QTest::newRow("a leaf, its older copy freed, the list of free pages unreadable")
        << QStringLiteral("计量单位") << "older";
}

// An inner page of a table does not read, every leaf below it does: the repair finds those leaves
// (no readable tree reaches them) and gives back every row on them as it was, the catalogue's
// drugs with their prices, no stand-in. In a file whose freed pages still hold deleted rows and
// older versions of rows, and whose list of free pages does not read, none of those comes back.
void TestFileMaintenance::leavesBelowAnUnreadableInnerPageComeBack()
{
    QFETCH(QString, table);
    QFETCH(QString, file);
    test::TestHome home;
    QString dataFile = home.makeDataFile();
    if (file.startsWith(QLatin1String("batches"))) {
        addBatches(dataFile);
    } else if (file == QLatin1String("documents")) {
        const QString fixture = documentsFile();
        if (fixture.isEmpty())
            return;
        QVERIFY(QFile::remove(dataFile));
        QVERIFY(QFile::copy(fixture, dataFile));
    } else {
        addLongUnits(dataFile, file == QLatin1String("freed")   ? Afterwards::Changed
                               : file == QLatin1String("older") ? Afterwards::Shrunk
                                                                : Afterwards::Kept);
    }
    const auto before = everyRow(dataFile);
    const test::PageCodec codec(dataFile, data::MainPassword(), Database::DataPageSize);
    const qint64 root = rootPage(dataFile, table);
    qint64 inner = root;
    if (file == QLatin1String("long") || file == QLatin1String("freed")) {
        inner = codec.children(root).value(0); // below it the rows the freed pages held
        QVERIFY(!codec.children(inner).isEmpty());
    }
    if (file == QLatin1String("older")) {
        // The leaf that holds the rows shortened.
        inner = 0;
        for (const qint64 leaf : codec.tableLeaves(root))
            for (int cell = 0; cell < codec.cellCount(leaf); ++cell)
                if (codec.rowidOf(leaf, cell) == 50)
                    inner = leaf;
        QVERIFY(inner > 0);
    } else {
        QVERIFY(codec.tableLeaves(inner).size() >= 3);
    }
    if (file == QLatin1String("freed") || file == QLatin1String("older")) {
        QVERIFY(codec.firstFreeTrunk() > 0);
        damagePage(dataFile, codec.firstFreeTrunk());
    }
    damagePage(dataFile, inner);

    const data::MaintenanceResult r = file.endsWith(QLatin1String("compaction")) ? data::CompactDataFileInPlace(dataFile)
                                                                               : data::RepairDataFileInPlace(dataFile);
    QVERIFY2(data::CheckDataFile(dataFile).isEmpty(), qPrintable(data::CheckDataFile(dataFile).join(QLatin1Char('\n'))));
    const auto after = everyRow(dataFile);
    if (file == QLatin1String("older")) {
        // The leaf's rows are lost, named; none comes back from the older copies of them.
        QVERIFY2(!r.ok && !r.keptOriginal.isEmpty(), qPrintable(r.message));
        const QMap<qint64, QString> back = after.value(table);
        const QMap<qint64, QString> was = before.value(table);
        for (auto row = was.begin(); row != was.end(); ++row)
            if (back.contains(row.key()))
                QVERIFY2(back.value(row.key()) == row.value(),
                         qPrintable(QStringLiteral("row %1: %2").arg(row.key()).arg(back.value(row.key()).left(40))));
        QVERIFY(!back.contains(50));
        QVERIFY2(r.message.contains(QStringLiteral("表'计量单位'少了%1行").arg(was.size() - back.size())), qPrintable(r.message));
        return;
    }
    if (file != QLatin1String("freed")) {
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(after, before);
        return;
    }
    // Every row that came back is the row as it last was; no deleted row, no older version.
    const QMap<qint64, QString> back = after.value(table);
    for (auto row = back.begin(); row != back.end(); ++row) {
        QVERIFY2((row.key() < 101 || row.key() > 300) && (row.key() < 31 || row.key() > 90 || row.key() % 2 == 0),
                 qPrintable(QString::number(row.key())));
        QCOMPARE(row.value(), before.value(table).value(row.key()));
    }
    for (auto t = before.begin(); t != before.end(); ++t)
        if (t.key() != table)
            QCOMPARE(after.value(t.key()), t.value());
    // The freed leaves were found and read: their rows are listed as found, not placed, the
    // deleted ones because no index names them, those of rows still there because a page that
    // does belong to the table offers the same rows. Those rows are named as lost.
    QVERIFY2(!r.ok, qPrintable(r.message));
    const QString listed = lostRowsListOf(r);
    QVERIFY2(listed.contains(QStringLiteral("表'计量单位'第105行：名称=单位00104，")), qPrintable(r.message));
    QVERIFY(listed.contains(QStringLiteral("（索引'计量单位.名称'中没有这一行，可能是已删除的行）")));
    QVERIFY(listed.contains(QStringLiteral("（另有一页也记有这一行）")));
    QVERIFY2(r.message.contains(QStringLiteral("表'计量单位'少了%1行")
                                    .arg(before.value(table).size() - after.value(table).size())),
             qPrintable(r.message));
}

// Two tables whose records look alike (four texts each) lose their first pages: their leaves
// fit either, so none is put into one by guess. Their rows are listed as found, for both tables,
// and named as lost by the indexes.
void TestFileMaintenance::leafThatFitsTwoTablesIsListedNotPlaced()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    {
        auto db = openMain(dataFile);
        db->beginTrans();
        for (int i = 0; i < 100; ++i) {
            db->execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\", \"位置\") VALUES (?, ?, ?)"),
                        {QStringLiteral("K%1").arg(i), QStringLiteral("库房%1").arg(i), QString(60, QLatin1Char('w'))});
            db->execute(QStringLiteral("INSERT INTO \"Prod_Type\" (\"Dept_No\", \"编号\", \"名称\", \"备注\") VALUES "
                                       "('1', ?, ?, ?)"),
                        {QStringLiteral("T%1").arg(i), QStringLiteral("类别%1").arg(i), QString(60, QLatin1Char('v'))});
        }
        db->commitTrans();
    }
    const test::PageCodec codec(dataFile, data::MainPassword(), Database::DataPageSize);
    for (const QString& table : {QStringLiteral("库房资料"), QStringLiteral("Prod_Type")}) {
        QVERIFY(codec.tableLeaves(rootPage(dataFile, table)).size() >= 2);
        damagePage(dataFile, rootPage(dataFile, table));
    }

    const data::MaintenanceResult r = data::RepairDataFileInPlace(dataFile);
    QVERIFY2(!r.ok && !r.keptOriginal.isEmpty(), qPrintable(r.message));
    QVERIFY2(data::CheckDataFile(dataFile).isEmpty(), qPrintable(data::CheckDataFile(dataFile).join(QLatin1Char('\n'))));
    auto db = openMain(dataFile);
    QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM \"库房资料\"")).toInt(), 0);
    QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM \"Prod_Type\"")).toInt(), 0);
    QVERIFY2(r.message.contains(QStringLiteral("表'库房资料'少了100行")), qPrintable(r.message));
    QVERIFY2(r.message.contains(QStringLiteral("表'Prod_Type'少了100行")), qPrintable(r.message));
    const QString listed = lostRowsListOf(r);
    QVERIFY2(listed.contains(QStringLiteral("以下200行从文件中读出，但不能确定它们属于哪个表的哪一行")), qPrintable(listed));
    QVERIFY2(listed.contains(QStringLiteral("表'Prod_Type'或'库房资料'之一的第1行：1，T0，类别0，v")), qPrintable(listed));
    QVERIFY2(listed.contains(QStringLiteral("表'Prod_Type'或'库房资料'之一的第1行：K0，库房0，w")), qPrintable(listed));
}

void TestFileMaintenance::referredRowsComeBackAsStandIns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("lowered"); // else overwritten on disk
    QTest::addColumn<bool>("compact"); // else repair
    QTest::newRow("catalogue leaf overwritten") << QStringLiteral("药品名录") << false << false;
    QTest::newRow("catalogue leaf lowered") << QStringLiteral("药品名录") << true << false;
    QTest::newRow("stock-in header leaf") << QStringLiteral("入库资料") << false << false;
    QTest::newRow("sales header leaf") << QStringLiteral("药品销售") << false << false;
    QTest::newRow("sales header leaf, compaction") << QStringLiteral("药品销售") << false << true;
}

// A page of a table that other rows refer to (every batch and line names its drug, every line its
// header) is lost: the repair gives back every row that reads and writes a stand-in, from what
// the file still tells, for each lost row kept rows refer to; the new file passes its reference
// check, and the stand-ins work as the kept rows say.
void TestFileMaintenance::referredRowsComeBackAsStandIns()
{
    QFETCH(QString, table);
    QFETCH(bool, lowered);
    QFETCH(bool, compact);
    const QString fixture = documentsFile();
    if (fixture.isEmpty())
        return;
    test::TestHome home;
    const QString dataFile = home.filePath(QStringLiteral("qzData.dat"));
    QVERIFY(QFile::copy(fixture, dataFile));
    const auto before = everyRow(dataFile);
    const test::PageCodec codec(dataFile, data::MainPassword(), Database::DataPageSize);
    const QList<qint64> leaves = codec.tableLeaves(rootPage(dataFile, table));
    QVERIFY(leaves.size() >= 3);
    const int leaf = leaves.size() - 2; // the documents of drugs no sale took from
    // Rows were written in row id order: the leaf holds the rows after those of the leaves before.
    qint64 first = 1;
    for (int i = 0; i < leaf; ++i)
        first += codec.cellCount(leaves.at(i));
    const int cells = codec.cellCount(leaves.at(leaf));
    QSet<qint64> lostRowids;
    if (lowered) {
        codec.setCellCount(leaves.at(leaf), 1);
        for (qint64 r = first + 1; r < first + cells; ++r)
            lostRowids.insert(r);
    } else {
        damagePage(dataFile, leaves.at(leaf));
        for (qint64 r = first; r < first + cells; ++r)
            lostRowids.insert(r);
    }
    QVERIFY(lostRowids.size() > 20);

    const data::MaintenanceResult r =
        compact ? data::CompactDataFileInPlace(dataFile) : data::RepairDataFileInPlace(dataFile);
    QVERIFY2(!r.ok && !r.keptOriginal.isEmpty(), qPrintable(r.message));
    QVERIFY(!r.message.contains(QStringLiteral("完毕")));
    QVERIFY2(r.message.contains(QStringLiteral("表'%1'少了%2行").arg(table).arg(lostRowids.size())), qPrintable(r.message));
    QVERIFY2(r.message.contains(QStringLiteral("以下%1行仍被其他数据引用，已按文件中留下的内容补建为替代行").arg(lostRowids.size())),
             qPrintable(r.message));
    QVERIFY2(data::CheckDataFile(dataFile).isEmpty(), qPrintable(data::CheckDataFile(dataFile).join(QLatin1Char('\n'))));

    // Every row that reads is back as it was; each lost row is a stand-in at its own row id.
    const auto after = everyRow(dataFile);
    for (auto t = before.begin(); t != before.end(); ++t) {
        for (auto row = t->begin(); row != t->end(); ++row) {
            if (t.key() == table && lostRowids.contains(row.key()))
                QVERIFY2(after.value(t.key()).contains(row.key()), qPrintable(QString::number(row.key())));
            else
                QCOMPARE(after.value(t.key()).value(row.key()), row.value());
        }
        QCOMPARE(after.value(t.key()).size(), t->size());
    }

    auto db = openMain(dataFile);
    const auto customerAmount = [&] {
        return db->scalar(QStringLiteral("SELECT \"发生金额\" FROM \"分销客户\"")).toDouble();
    };
    const auto supplierAmount = [&] {
        return db->scalar(QStringLiteral("SELECT \"发生金额\" FROM \"供货单位\"")).toDouble();
    };
    const auto stock = [&](const QString& code) {
        return db->scalar(QStringLiteral("SELECT sum(\"数量\") FROM \"FCKC\" WHERE \"编号\" = ?"), {code}).toDouble();
    };
    const qint64 some = *std::min_element(lostRowids.begin(), lostRowids.end());
    if (table == QStringLiteral("药品名录")) {
        // The drug as the file still tells it: code, name, initials, 规格 and loose unit from the
        // indexes, and the one other unit its lines name as its whole unit with no pack ratio
        // (nothing kept tells it); nothing else. The message names it.
        const QString code = db->scalar(QStringLiteral("SELECT \"编号\" FROM \"药品名录\" WHERE rowid = ?"), {some}).toString();
        const int n = code.right(3).toInt();
        const QString name = QStringLiteral("药品%1").arg(n, 3, 10, QLatin1Char('0'));
        QVERIFY2(r.message.contains(QStringLiteral("表'药品名录'：编号=%1，名称=%2，拼音码=YP%3，规格=0.25g*10粒，整量单位=盒，"
                                                   "散量单位=粒；文件中已无记载：商品名、剂型、包装规格")
                                        .arg(code, name)
                                        .arg(n, 3, 10, QLatin1Char('0'))),
                 qPrintable(r.message));
        const QString withoutRatio = QStringLiteral("以下%1种替代药品的整散比文件中已无记载，已留空，它们以整量单位计的单据须在"
                                                    "药品名录中设置整散比后才能过账：")
                                         .arg(lostRowids.size());
        QVERIFY2(r.message.contains(withoutRatio + QStringLiteral("\n  药品")), qPrintable(r.message));
        QVERIFY(lostRowsListOf(r).contains(QStringLiteral("表'药品名录'：编号=%1，").arg(code)));
        QVERIFY(lostRowsListOf(r).contains(withoutRatio + QStringLiteral("\n")));
        QVERIFY(lostRowsListOf(r).contains(QStringLiteral("\n%1（编号%2，整量单位盒，散量单位粒）\n").arg(name, code)));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM \"药品名录\" WHERE \"整散比\" IS NULL")).toInt(),
                 int(lostRowids.size()));
        QVERIFY2(n >= 150, "a drug no sale took from: its batch holds 100 粒");
        // One 粒 sold of it moves its batch by one and the customer by the price.
        const double customer = customerAmount();
        data::Document d;
        d.kind = data::DocumentKind::Sale;
        d.header = {{QStringLiteral("日期"), QDate(2026, 5, 1)},
                    {QStringLiteral("库房"), QStringLiteral("01")},
                    {QStringLiteral("客户"), QStringLiteral("客户甲")}};
        data::DocumentLine l;
        l.dindex = 1;
        l.cells = {{QStringLiteral("编号"), code}, {QStringLiteral("名称"), QStringLiteral("药品%1").arg(n, 3, 10, QLatin1Char('0'))},
                   {QStringLiteral("单位"), QStringLiteral("粒")}, {QStringLiteral("批号"), QStringLiteral("P%1").arg(n)},
                   {QStringLiteral("数量"), 1.0}, {QStringLiteral("单价"), 3.0}};
        sellFrom(*db, l);
        d.lines << l;
        const data::StoreOutcome sold = data::SaveNewDocument(*db, d);
        QVERIFY2(sold.stored, qPrintable(sold.alerts.join(QLatin1Char('|'))));
        QCOMPARE(stock(code), 99.0);
        QCOMPARE(customerAmount(), customer + 3.0);

        // Another of them: the void of its stock-in of 10 盒 (100 粒) waits for the ratio,
        // storing nothing, then takes back all 100 once 整散比 10 is set in the catalogue.
        const QString other =
            db->scalar(QStringLiteral("SELECT \"编号\" FROM \"药品名录\" WHERE rowid = ?"), {some + 1}).toString();
        const QString otherName = QStringLiteral("药品%1").arg(other.right(3));
        const QString receipt =
            db->scalar(QStringLiteral("SELECT \"单号\" FROM \"入库药品\" WHERE \"编号\" = ?"), {other}).toString();
        QCOMPARE(stock(other), 100.0);
        db.reset();
        test::openSharedDatabase(dataFile);
        const auto release = qScopeGuard([] { data::Shared().release(); });
        Database& shared = *data::Shared().MainDatabase;
        Recorder recorder;
        data::Reporter* const reporter = data::GetReporter();
        data::SetReporter(&recorder);
        const auto restoreReporter = qScopeGuard([&] { data::SetReporter(reporter); });
        data::Shared().DrugCatalogRs = shared.openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        const auto voidReceipt = [&] {
            return data::VoidDocument(shared, data::DocumentKind::StockIn, receipt,
                                      data::StoredDocumentVersion(shared, data::DocumentKind::StockIn, receipt));
        };
        const QByteArray before = digest(dataFile);
        const data::StoreOutcome waits = voidReceipt();
        QVERIFY(!waits.stored);
        QCOMPARE(waits.alerts, QStringList{QStringLiteral("药品'%1'的整散比未设置，请先在药品名录中设置").arg(otherName)});
        QCOMPARE(digest(dataFile), before);

        // As the catalogue window stores the ratio typed into the empty box, the clerk having
        // said Yes to its question.
        masterdata::DrugEdit edit;
        edit.oldCode = other;
        edit.columns = {{QStringLiteral("整散比"), 10.0}};
        edit.convertRatio = true;
        edit.atEdit.table = QStringLiteral("药品名录");
        shared.forEachRow(QStringLiteral("SELECT rowid, * FROM \"药品名录\" WHERE \"编号\" = ?"), {other},
                          [&](const QVariantList& row) {
                              edit.atEdit.rowid = row.value(0).toLongLong();
                              const QList<dao::FieldInfo> columns = shared.columns(QStringLiteral("药品名录"));
                              for (qsizetype i = 0; i < columns.size(); ++i)
                                  edit.atEdit.stored.insert(columns.at(i).name, row.value(i + 1));
                              return false;
                          });
        const masterdata::DrugEditResult set = masterdata::SaveDrugEdit(shared, edit);
        QCOMPARE(set.convertedRows, 1);
        QCOMPARE(shared.scalar(QStringLiteral("SELECT sum(\"数量\") FROM \"FCKC\" WHERE \"编号\" = ?"), {other}).toDouble(), 100.0);
        const data::StoreOutcome voided = voidReceipt();
        QVERIFY2(voided.stored, qPrintable(voided.alerts.join(QLatin1Char('|'))));
        QCOMPARE(shared.scalar(QStringLiteral("SELECT sum(\"数量\") FROM \"FCKC\" WHERE \"编号\" = ?"), {other}).toDouble(), 0.0);
        return;
    }
    // The document as its indexes and lines tell it: number, day, room, totals; no partner, so
    // its void moves the stock its kept lines say and no partner.
    const bool sale = table == QStringLiteral("药品销售");
    const data::DocumentKind kind = sale ? data::DocumentKind::Sale : data::DocumentKind::StockIn;
    const QString number = db->scalar(QStringLiteral("SELECT \"单号\" FROM %1 WHERE rowid = ?").arg(dao::quoteIdentifier(table)),
                                      {some})
                               .toString();
    const QString partner = sale ? QStringLiteral("客户") : QStringLiteral("供货商");
    QVERIFY2(r.message.contains(QStringLiteral("表'%1'：单号=%2，日期=").arg(table, number)), qPrintable(r.message));
    QVERIFY2(r.message.contains(QStringLiteral("，库房=01")), qPrintable(r.message));
    QVERIFY2(r.message.contains(partner + QStringLiteral("、")) || r.message.contains(QStringLiteral("、") + partner),
             qPrintable(r.message));
    const QString code = db->scalar(QStringLiteral("SELECT \"编号\" FROM %1 WHERE \"单号\" = ?")
                                        .arg(dao::quoteIdentifier(data::KindInfo(kind).lineTable)),
                                    {number})
                             .toString();
    const double held = stock(code);
    const double customer = customerAmount(), supplier = supplierAmount();
    Recorder recorder;
    data::Reporter* const reporter = data::GetReporter();
    data::SetReporter(&recorder);
    const auto restore = qScopeGuard([&] { data::SetReporter(reporter); });
    const data::StoreOutcome voided =
        data::VoidDocument(*db, kind, number, data::StoredDocumentVersion(*db, kind, number));
    QVERIFY2(voided.stored, qPrintable(voided.alerts.join(QLatin1Char('|'))));
    QVERIFY2(recorder.alerts.isEmpty(), qPrintable(recorder.alerts.join(QLatin1Char('|'))));
    QCOMPARE(stock(code), sale ? held + 5 : held - 100);
    QCOMPARE(customerAmount(), customer);
    QCOMPARE(supplierAmount(), supplier);
}

void TestFileMaintenance::fileCutShortIsRepaired_data()
{
    QTest::addColumn<bool>("intoRows"); // else the last page only, an index's
    QTest::addColumn<QString>("maintenance");
    QTest::newRow("last page") << false << "repair";
    QTest::newRow("into the batch rows") << true << "repair";
    QTest::newRow("into the batch rows, compaction") << true << "compaction";
    QTest::newRow("into the batch rows, restore") << true << "restore";
}

// A file cut short (a full disk, a copy broken off) is repaired as one with unreadable pages is:
// every row on the pages it still holds comes back, the rows of the pages it lacks are named, and
// the file read stays byte for byte as it was (the original kept, the backup restored from).
void TestFileMaintenance::fileCutShortIsRepaired()
{
    QFETCH(bool, intoRows);
    QFETCH(QString, maintenance);
    const bool restore = maintenance == QLatin1String("restore");
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addBatches(dataFile);
    // Laid out as the program writes a file anew, the indexes' pages come last; as written row by
    // row, the batch rows' pages lie among them, all after the list of tables.
    if (!intoRows)
        QVERIFY(data::RepairDataFileInPlace(dataFile).ok);
    const qint64 pageSize = Database::DataPageSize;
    const test::PageCodec codec(dataFile, data::MainPassword(), Database::DataPageSize);
    const QList<qint64> leaves = codec.tableLeaves(rootPage(dataFile, QStringLiteral("FCKC")));
    const QList<qint64> listOfTables = codec.tableLeaves(1);
    QVERIFY(!intoRows || *std::max_element(listOfTables.begin(), listOfTables.end()) < leaves.at(leaves.size() / 2));
    const qint64 kept = intoRows ? leaves.at(leaves.size() / 2) : QFileInfo(dataFile).size() / pageSize - 1;
    // Rows were written in row id order: a leaf holds the rows after those of the leaves before.
    QSet<int> lostRowids;
    int before = 0;
    for (const qint64 leaf : leaves) {
        const int cells = codec.cellCount(leaf);
        if (leaf > kept)
            for (int r = before + 1; r <= before + cells; ++r)
                lostRowids.insert(r);
        before += cells;
    }
    QVERIFY(intoRows ? lostRowids.size() > 100 : lostRowids.isEmpty());
    QVERIFY(QFile::resize(dataFile, kept * pageSize));
    const QByteArray cut = digest(dataFile);
    const QString backup = home.filePath(QStringLiteral("qzBackUp.dat"));
    if (restore) {
        QVERIFY(QFile::rename(dataFile, backup));
        home.makeDataFile();
    }

    QString said;
    const data::MaintenanceResult r = maintain(maintenance, dataFile, backup, &said);
    QVERIFY2(r.ok == (restore || lostRowids.isEmpty()), qPrintable(r.message));
    QVERIFY2(said.contains(QStringLiteral("比它的开头所记的短")), qPrintable(said));
    QVERIFY2(data::CheckDataFile(dataFile).isEmpty(), qPrintable(r.message));
    QSet<int> back;
    openMain(dataFile)->forEachRow(QStringLiteral("SELECT rowid FROM \"FCKC\""), {}, [&](const QVariantList& row) {
        back.insert(row.value(0).toInt());
        return true;
    });
    QCOMPARE(back.size(), 3000 - int(lostRowids.size()));
    QVERIFY(!back.intersects(lostRowids));
    QVERIFY2(leftovers(home.path()).isEmpty(), qPrintable(leftovers(home.path()).join(QLatin1Char(' '))));
    if (lostRowids.isEmpty())
        return;
    QCOMPARE(digest(restore ? backup : r.keptOriginal), cut);
    // The indexes' pages past the cut are gone too: they name what they still hold of the lost
    // rows, and the message says more may be missing, its count the least that are.
    QVERIFY2(said.contains(QStringLiteral("（它的索引也有数据页不能读出，可能还少了其他行）")), qPrintable(said));
    static const QRegularExpression atLeast(QStringLiteral("表'FCKC'至少少了([0-9]+)行"));
    const QRegularExpressionMatch counted = atLeast.match(said);
    QVERIFY2(counted.hasMatch(), qPrintable(said));
    QVERIFY(counted.captured(1).toInt() > 0 && counted.captured(1).toInt() <= lostRowids.size());
    QFile list(restore ? home.filePath(restoreLists(home.path()).value(0)) : QString());
    const QString listed = restore ? (list.open(QIODevice::ReadOnly) ? QString::fromUtf8(list.readAll()) : QString())
                                   : lostRowsListOf(r);
    QVERIFY(!listed.isEmpty());
    for (int rowid = 1; rowid <= 3000; ++rowid)
        if (listed.contains(QStringLiteral("，批号=B%1，").arg(rowid - 1)))
            QVERIFY2(lostRowids.contains(rowid), qPrintable(QString::number(rowid)));
}

void TestFileMaintenance::amountBeyondTheMoneyRange_data()
{
    QTest::addColumn<QString>("maintenance");
    QTest::newRow("repair") << "repair";
    QTest::newRow("compaction") << "compaction";
    QTest::newRow("restore") << "restore";
}

// A lost header stands in from its kept lines: a line of another tool's making whose amounts lie
// beyond the money range gives it no totals, said among what the file no longer tells, and comes
// back itself as it was; nothing is thrown, nothing left behind but the original and the list.
void TestFileMaintenance::amountBeyondTheMoneyRange()
{
    QFETCH(QString, maintenance);
    const bool restore = maintenance == QLatin1String("restore");
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    const QString damaged = restore ? home.makeDataFile(QString(), QStringLiteral("qzBackUp.dat")) : dataFile;
    test::AddSaleBeyondTheMoneyRange(damaged);
    const QByteArray before = digest(damaged);

    QString said;
    const data::MaintenanceResult r = maintain(maintenance, dataFile, damaged, &said);
    if (restore) {
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(digest(damaged), before);
    } else {
        QVERIFY2(!r.ok && !r.keptOriginal.isEmpty(), qPrintable(r.message));
        QCOMPARE(digest(r.keptOriginal), before);
    }
    const QString standIn = said.section(QStringLiteral("表'药品销售'：单号=XS2603010，"), 1).section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(!standIn.isEmpty(), qPrintable(said));
    const QString untold = standIn.section(QStringLiteral("文件中已无记载："), 1);
    for (const QString& total : {QStringLiteral("进价合计"), QStringLiteral("售价合计"), QStringLiteral("差价合计")})
        QVERIFY2(untold.contains(total), qPrintable(standIn));
    QVERIFY2(standIn.contains(QStringLiteral("行数=1")), qPrintable(standIn));
    QVERIFY2(data::CheckDataFile(dataFile).isEmpty(), qPrintable(data::CheckDataFile(dataFile).join(QLatin1Char('\n'))));
    auto db = openMain(dataFile);
    QCOMPARE(db->scalar(QStringLiteral("SELECT \"进价合计\" FROM \"销售药品\"")).toDouble(), 1e300);
    QCOMPARE(db->scalar(QStringLiteral("SELECT \"售价合计\" FROM \"销售药品\"")).toDouble(), 1e300);
    QVERIFY(db->scalar(QStringLiteral("SELECT \"进价合计\" FROM \"药品销售\" WHERE \"单号\" = 'XS2603010'")).isNull());
    QVERIFY2(leftovers(home.path()).isEmpty(), qPrintable(leftovers(home.path()).join(QLatin1Char(' '))));
}

void TestFileMaintenance::whateverStopsAMaintenanceIsARefusal_data()
{
    QTest::addColumn<QString>("maintenance");
    QTest::addColumn<QString>("cause"); // what stops it
    QTest::addColumn<QString>("refusal");
    const QString written = QStringLiteral("，数据文件未改动：有数值超出本系统的范围（溢出）");
    const QString foreign = QStringLiteral("，数据文件未改动：程序出错（参数不合法）");
    const QString full = QStringLiteral("，数据文件未改动：在读取表'计量单位'（第");
    QTest::newRow("repair") << "repair" << "overflow" << QStringLiteral("修复数据失败") + written;
    QTest::newRow("compaction") << "compaction" << "overflow" << QStringLiteral("压缩数据失败") + written;
    QTest::newRow("restore") << "restore" << "overflow" << QStringLiteral("恢复数据失败") + written;
    QTest::newRow("repair, a throw of a library") << "repair" << "foreign" << QStringLiteral("修复数据失败") + foreign;
    QTest::newRow("restore, a throw of a library") << "restore" << "foreign" << QStringLiteral("恢复数据失败") + foreign;
    QTest::newRow("repair, the new file cannot grow") << "repair" << "full" << QStringLiteral("修复数据失败") + full;
    QTest::newRow("restore, the new file cannot grow") << "restore" << "full" << QStringLiteral("恢复数据失败") + full;
    // Said as memory short, and only as that: no page of the file is at fault.
    const QString memory = QStringLiteral("，数据文件未改动：在清点表'");
    QTest::newRow("repair, memory short") << "repair" << "memory" << QStringLiteral("修复数据失败") + memory;
    QTest::newRow("compaction, memory short") << "compaction" << "memory" << QStringLiteral("压缩数据失败") + memory;
    QTest::newRow("restore, memory short") << "restore" << "memory" << QStringLiteral("恢复数据失败") + memory;
}

// Whatever stops a maintenance ends it as a refusal naming the cause: the data file as it was, and
// no staging file beside it. After its new file is written, an overflow, or a throw of a library
// (its own words in brackets); while it writes the new file, a failure to write it, named where
// it stopped (the step, the table, the page read), never taken for damage of the file read.
void TestFileMaintenance::whateverStopsAMaintenanceIsARefusal()
{
    QFETCH(QString, maintenance);
    QFETCH(QString, cause);
    QFETCH(QString, refusal);
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addUnits(dataFile, 0, 300);
    const QString backup = home.makeDataFile(QString(), QStringLiteral("qzBackUp.dat"));
    addUnits(backup, 0, 300);
    const QByteArray before = digest(dataFile);
    bool stopped = false;
    rlimit unlimited = {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &unlimited) == 0);
    const auto restoreLimit = qScopeGuard([&] {
        ::setrlimit(RLIMIT_FSIZE, &unlimited);
        std::signal(SIGXFSZ, SIG_DFL);
    });
    // Setting the hard limit lowers the soft one too: both go back as they were.
    const sqlite3_int64 hardLimit = sqlite3_hard_heap_limit64(-1);
    const sqlite3_int64 softLimit = sqlite3_soft_heap_limit64(-1);
    const auto heapLimits = qScopeGuard([&] {
        sqlite3_hard_heap_limit64(hardLimit);
        sqlite3_soft_heap_limit64(softLimit);
    });
    data::SetMaintenanceProgressHook([&](const QString& doing) {
        if (cause == QLatin1String("memory") && doing.startsWith(QStringLiteral("正在清点表")) && !stopped) {
            // The engine gets no more memory than it holds now.
            stopped = true;
            sqlite3_hard_heap_limit64(sqlite3_memory_used());
        }
        if (cause == QLatin1String("full") && doing == QStringLiteral("正在复制数据") && !stopped) {
            // No file may grow past a few pages more than the new one holds now.
            stopped = true;
            const QString staging = QDir(home.path()).entryList({QStringLiteral("*.new")}, QDir::Files).value(0);
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit few = unlimited;
            few.rlim_cur = rlim_t(QFileInfo(home.filePath(staging)).size() + 2 * Database::DataPageSize);
            ::setrlimit(RLIMIT_FSIZE, &few);
        }
        if (doing != QStringLiteral("正在检查新的数据文件") || cause == QLatin1String("full") || cause == QLatin1String("memory"))
            return;
        stopped = true;
        if (cause == QLatin1String("overflow"))
            throw rt::OverflowError();
        throw std::invalid_argument("参数不合法");
    });
    const auto unhook = qScopeGuard([] { data::SetMaintenanceProgressHook({}); });

    QString said;
    const data::MaintenanceResult r = maintain(maintenance, dataFile, backup, &said);
    QVERIFY(stopped);
    QVERIFY(!r.ok);
    QVERIFY2(r.message.startsWith(refusal), qPrintable(r.message));
    if (cause == QLatin1String("full"))
        QVERIFY2(r.message.contains(QStringLiteral("页）时出错：读写数据文件出错")), qPrintable(r.message));
    if (cause == QLatin1String("memory"))
        QVERIFY2(r.message.endsWith(QStringLiteral("'时出错：内存不足。")), qPrintable(r.message));
    QVERIFY(r.keptOriginal.isEmpty());
    QCOMPARE(digest(dataFile), before);
    QCOMPARE(filesIn(home.path()), (QStringList{QStringLiteral("qzBackUp.dat"), QStringLiteral("qzData.dat")}));
}

void TestFileMaintenance::lostRowsHeadings_data()
{
    QTest::addColumn<qint64>("count");   // lost as the indexes count them
    QTest::addColumn<bool>("moreShort"); // the indexes lost pages too
    QTest::addColumn<int>("named");      // stand-ins for rows the indexes name
    QTest::addColumn<int>("unnamed");    // stand-ins for rows no index names
    QTest::addColumn<QString>("heading");
    const QString more = QStringLiteral("（它的索引也有数据页不能读出，可能还少了其他行）");
    QTest::newRow("all named") << qint64(3) << false << 3 << 0 << QStringLiteral("表'药品销售'少了3行，其中3行已补建为替代行");
    QTest::newRow("more may be short") << qint64(206) << true << 0 << 0 << QStringLiteral("表'药品销售'至少少了206行") + more;
    QTest::newRow("stand-ins no index named") << qint64(1) << true << 1 << 31
                                              << QStringLiteral("表'药品销售'至少少了32行，其中32行已补建为替代行") + more;
}

// The heading of a table's lost rows counts every stand-in written for it, named by an index or
// not, and says "at least" where more may be short than the indexes tell.
void TestFileMaintenance::lostRowsHeadings()
{
    QFETCH(qint64, count);
    QFETCH(bool, moreShort);
    QFETCH(int, named);
    QFETCH(int, unnamed);
    QFETCH(QString, heading);
    data::RebuildReport report;
    data::LostRows lost;
    lost.table = QStringLiteral("药品销售");
    lost.columns = {QStringLiteral("单号"), QStringLiteral("日期")};
    lost.count = count;
    if (moreShort)
        lost.why = QStringLiteral("它的索引也有数据页不能读出，可能还少了其他行");
    for (int i = 1; i <= count; ++i)
        lost.rows.append({i, {{QStringLiteral("单号"), QStringLiteral("XS%1").arg(i)}}});
    report.lost << lost;
    for (int i = 1; i <= named + unnamed; ++i) {
        data::StandIn s;
        s.table = lost.table;
        s.lostRowid = i <= named ? i : 0;
        s.values = {{QStringLiteral("单号"), QStringLiteral("XS%1").arg(i)}};
        report.standIns << s;
    }
    const QStringList lines = data::LostRowsLines(report, {});
    QVERIFY2(lines.value(0).startsWith(heading), qPrintable(lines.join(QLatin1Char('\n'))));
    test::TestHome home;
    const QString list = home.filePath(QStringLiteral("list.txt"));
    QVERIFY(data::WriteLostRowsList(list, report));
    QFile f(list);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY2(QString::fromUtf8(f.readLine()).startsWith(heading), qPrintable(list));
}

// A restore of a damaged backup lists what it could not read under a name of its own: a later
// restore of a backup of the same name leaves the earlier list as it was.
void TestFileMaintenance::eachRestoreKeepsItsOwnList()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    QDir(home.path()).mkdir(QStringLiteral("bak"));
    const QString backup = home.makeDataFile(QString(), QStringLiteral("bak/qzBackUp.dat"));
    addUnits(backup, 0, 300);
    const QList<qint64> leaves =
        test::PageCodec(backup, data::MainPassword(), Database::DataPageSize).tableLeaves(rootPage(backup, QStringLiteral("计量单位")));
    QVERIFY(leaves.size() > 1);
    damagePage(backup, leaves.first());
    for (int run = 1; run <= 2; ++run) {
        const data::MaintenanceResult r = data::RestoreDataFile(backup, dataFile, {}, [](const QString&) { return true; });
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(restoreLists(home.path()).size(), run);
    }
    for (const QString& name : restoreLists(home.path())) {
        QFile f(home.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(QString::fromUtf8(f.readAll()).contains(QStringLiteral("表'计量单位'")), qPrintable(name));
    }
}

void TestFileMaintenance::sourceIsReadOnly_data()
{
    QTest::addColumn<bool>("cutShort");
    QTest::newRow("whole") << false;
    QTest::newRow("cut short") << true;
}

// What a rebuild reads it never writes: the connections that read its source, a file cut short
// too, refuse any write into it (only the new file attached to them is written).
void TestFileMaintenance::sourceIsReadOnly()
{
    QFETCH(bool, cutShort);
    test::TestHome home;
    const QString path = home.makeDataFile();
    addUnits(path, 0, 300);
    if (cutShort) {
        QFile f(path);
        QVERIFY(f.resize(f.size() - Database::DataPageSize));
    }
    const QByteArray before = digest(path);
    {
        data::SourceFile source(path, data::MainPassword(), nullptr, cutShort ? int(Database::DataPageSize) : 0);
        QCOMPARE(source.db().scalar(QStringLiteral("SELECT count(*) FROM \"System\"")).toInt(), 1);
        QVERIFY_THROWS_EXCEPTION(dao::EngineError, source.db().execute(QStringLiteral("UPDATE \"System\" SET \"Ver\" = \"Ver\"")));
    }
    QCOMPARE(digest(path), before);
}

void TestFileMaintenance::lostVersionRowIsWrittenAnew_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("4.0") << QStringLiteral("4.0");
    QTest::newRow("4.3") << QStringLiteral("4.3");
    QTest::newRow("4.6") << QStringLiteral("4.6");
    QTest::newRow("4.7") << QStringLiteral("4.7");
}

// The one page of the version table unreadable: the version is the newest whose added columns
// the tables all hold, written anew with today's stamps, and said.
void TestFileMaintenance::lostVersionRowIsWrittenAnew()
{
    QFETCH(QString, version);
    test::TestHome home;
    const QString dataFile = home.makeDataFile(version, QStringLiteral("qzData.dat"), QString(), QDate(2024, 1, 2));
    addUnits(dataFile, 0, 300);
    damagePage(dataFile, rootPage(dataFile, QStringLiteral("System")));

    const data::MaintenanceResult r = data::RepairDataFileInPlace(dataFile);
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY2(r.notice.contains(QStringLiteral("已按各表现有的列写为版本%1").arg(version)), qPrintable(r.notice));
    QVERIFY(data::CheckDataFile(dataFile).isEmpty());
    QCOMPARE(unitCount(dataFile), 300);
    auto db = openMain(dataFile);
    QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM \"System\"")).toInt(), 1);
    QCOMPARE(db->scalar(QStringLiteral("SELECT \"Ver\" FROM \"System\"")).toString(), version);
    QCOMPARE(db->scalar(QStringLiteral("SELECT \"Month\" FROM \"System\"")).toString(),
             QDate::currentDate().toString(QStringLiteral("yyMM")));
    QCOMPARE(db->scalar(QStringLiteral("SELECT \"Date\" FROM \"System\"")).toDate(), QDate::currentDate());
}

// A page of the engine's own list of tables unreadable: nothing says which tables the file
// holds, so nothing can be rebuilt. The refusal names the page, and the file stays as it is.
void TestFileMaintenance::unreadableListOfTablesIsNamed()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addBatches(dataFile);
    const QList<qint64> schemaLeaves =
        test::PageCodec(dataFile, data::MainPassword(), Database::DataPageSize).tableLeaves(1);
    QVERIFY(schemaLeaves.size() > 2);
    const qint64 page = schemaLeaves.at(1);
    damagePage(dataFile, page);
    const QByteArray damaged = digest(dataFile);
    for (const auto maintain : {&data::RepairDataFileInPlace, &data::CompactDataFileInPlace}) {
        const data::MaintenanceResult r = maintain(dataFile, {}, {});
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(QStringLiteral("中记录各表的数据页（第%1页）已损坏，不能得知其中有哪些表，").arg(page)),
                 qPrintable(r.message));
        QVERIFY2(r.message.endsWith(maintain == &data::RepairDataFileInPlace ? QStringLiteral("无法修复，数据文件未改动")
                                                                             : QStringLiteral("无法压缩，数据文件未改动")),
                 qPrintable(r.message));
        QCOMPARE(digest(dataFile), damaged);
        QCOMPARE(filesIn(home.path()), QStringList{QStringLiteral("qzData.dat")});
    }
}

// The counters' one page unreadable: that table is named as possibly short, and only that one
// (the check of the next table without an index ran on a connection the damage had left failing);
// nothing names its rows, so no list of them is written or named.
void TestFileMaintenance::onlyTablesAtFaultAreNamed()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addUnits(dataFile, 0, 300);
    damagePage(dataFile, rootPage(dataFile, QStringLiteral("AutoNum")));

    const data::MaintenanceResult r = data::RepairDataFileInPlace(dataFile);
    QVERIFY2(!r.ok && !r.keptOriginal.isEmpty(), qPrintable(r.message));
    QVERIFY2(r.message.contains(QStringLiteral("表'AutoNum'可能缺少行")), qPrintable(r.message));
    QVERIFY2(!r.message.contains(QStringLiteral("Chain_Store")), qPrintable(r.message));
    QVERIFY2(!r.message.contains(QStringLiteral("丢失的行.txt")), qPrintable(r.message));
    QVERIFY(lostRowsListOf(r).isEmpty());
    QCOMPARE(unitCount(dataFile), 300);
    QVERIFY(data::CheckDataFile(dataFile).isEmpty());
}

void TestFileMaintenance::lostOperatorAdmin_data()
{
    QTest::addColumn<bool>("adminLost");
    QTest::newRow("admin's page lost") << true;
    QTest::newRow("another page lost") << false;
}

// A page of the operators lost: an "admin" row the damage took is written back as a new data file
// holds it (else nobody could log in), and the message names the others to add again; an "admin"
// row that reads is kept as it is.
void TestFileMaintenance::lostOperatorAdmin()
{
    QFETCH(bool, adminLost);
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    {
        auto db = openMain(dataFile);
        db->beginTrans();
        db->execute(QStringLiteral("UPDATE \"Users\" SET \"PWD\" = 'secret', \"月结数据\" = 0 WHERE \"姓名\" = 'admin'"));
        for (int i = 0; i < 200; ++i)
            db->execute(QStringLiteral("INSERT INTO \"Users\" (\"编号\", \"姓名\", \"职务\", \"备注\", \"PWD\", \"是操作员\") "
                                       "VALUES (?, ?, '仓管员', ?, '1', 1)"),
                        {QStringLiteral("%1").arg(i + 100), QStringLiteral("操作员%1").arg(i), QString(40, QLatin1Char('x'))});
        db->commitTrans();
    }
    const test::PageCodec codec(dataFile, data::MainPassword(), Database::DataPageSize);
    const QList<qint64> leaves = codec.tableLeaves(rootPage(dataFile, QStringLiteral("Users")));
    QVERIFY(leaves.size() >= 2);
    const qint64 page = adminLost ? leaves.first() : leaves.last();
    const int lost = codec.cellCount(page);
    damagePage(dataFile, page);

    const data::MaintenanceResult r = data::RepairDataFileInPlace(dataFile);
    QVERIFY2(!r.ok && !r.keptOriginal.isEmpty(), qPrintable(r.message));
    // The "admin" row written back is no longer among the rows to re-enter.
    QVERIFY2(r.message.contains(QStringLiteral("表'Users'少了%1行").arg(adminLost ? lost - 1 : lost)), qPrintable(r.message));
    QVERIFY2(!r.message.contains(QStringLiteral("姓名=admin")), qPrintable(r.message));
    QVERIFY(!lostRowsListOf(r).contains(QStringLiteral("姓名=admin")));
    QVERIFY(data::CheckDataFile(dataFile).isEmpty());
    auto db = openMain(dataFile);
    QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM \"Users\" WHERE \"姓名\" = 'admin'")).toInt(), 1);
    const QString pwd = db->scalar(QStringLiteral("SELECT \"PWD\" FROM \"Users\" WHERE \"姓名\" = 'admin'")).toString();
    const int monthly = db->scalar(QStringLiteral("SELECT \"月结数据\" FROM \"Users\" WHERE \"姓名\" = 'admin'")).toInt();
    if (!adminLost) {
        QVERIFY2(!r.message.contains(QStringLiteral("'admin'")), qPrintable(r.message));
        QCOMPARE(pwd, QStringLiteral("secret"));
        QCOMPARE(monthly, 0);
        return;
    }
    QCOMPARE(pwd, QString::fromLatin1(data::InitialAdminPassword));
    QCOMPARE(monthly, 1);
    QVERIFY2(r.message.contains(QStringLiteral("操作员'admin'已丢失，已按新数据文件重写：密码恢复为初始密码，拥有全部权限；"
                                               "以下人员已丢失，须重新添加：操作员0、")),
             qPrintable(r.message));
}

// While the clerk decides on a repair that lost rows, the file is not held: another seat may
// open the rebuilt file and save into it. Putting the original back then would drop that
// save: refused, and said so; the rebuilt file stays.
void TestFileMaintenance::putBackRefusedOnceTheRebuiltFileIsUsed()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    addBatches(dataFile);
    // The batch the other seat posts into, keyed as the earlier program keyed it.
    openMain(dataFile)->execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"批号\", \"数量\", \"进价\") "
                                               "VALUES ('011010001B12', '01', '1010001', 'B1', 100, 2)"));
    QVERIFY(test::PageCodec(dataFile, data::MainPassword(), Database::DataPageSize)
                .keepFirstCell(rootPage(dataFile, QStringLiteral("FCKC")), 20)
            > 5);
    const QByteArray damaged = digest(dataFile);
    const data::MaintenanceResult r = data::RepairDataFileInPlace(dataFile);
    QVERIFY(!r.keptOriginal.isEmpty());
    const auto stock = [&] {
        return openMain(dataFile)->scalar(QStringLiteral("SELECT sum(\"数量\") FROM \"FCKC\"")).toDouble();
    };
    const double repaired = stock();

    QProcess seat; // posts 1 into a batch of room 01, as a stock-in does
    seat.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_seat"),
               {dataFile, QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("post")});
    QVERIFY(seat.waitForReadyRead(30000));
    QCOMPARE(seat.readLine().trimmed(), QByteArray("ready"));
    seat.write("go\n");
    seat.closeWriteChannel();
    QVERIFY(seat.waitForFinished(30000));
    QVERIFY2(seat.exitCode() == 0, seat.readAllStandardError().constData());
    QCOMPARE(stock(), repaired + 1);
    const QByteArray used = digest(dataFile);

    const data::MaintenanceResult back = data::PutBackOriginal(dataFile, r);
    QVERIFY(!back.ok);
    QVERIFY2(back.message.contains(QStringLiteral("已被使用")), qPrintable(back.message));
    QVERIFY2(back.message.contains(r.keptOriginal), qPrintable(back.message));
    QCOMPARE(digest(dataFile), used);
    QCOMPARE(digest(r.keptOriginal), damaged);
}

// The seat's data file is a link to the file every seat shares: a repair and a restore through
// the link replace the file it names, the link stays, and the original kept is the damaged file.
void TestFileMaintenance::maintenanceThroughALinkKeepsTheLink()
{
    test::TestHome home;
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("real")));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("seat")));
    const QString real = home.makeDataFile(QString(), QStringLiteral("real/qzData.dat"));
    const QString link = home.filePath(QStringLiteral("seat/qzData.dat"));
    QVERIFY(QFile::link(real, link));
    addBatches(real);
    QVERIFY(test::PageCodec(real, data::MainPassword(), Database::DataPageSize)
                .keepFirstCell(rootPage(real, QStringLiteral("FCKC")), 20)
            > 5);
    const QByteArray damaged = digest(real);
    const auto linkStands = [&] {
        return QFileInfo(link).isSymLink() && QFileInfo(link).symLinkTarget() == QFileInfo(real).absoluteFilePath();
    };

    const data::MaintenanceResult r = data::RepairDataFileInPlace(link);
    QVERIFY2(!r.keptOriginal.isEmpty(), qPrintable(r.message));
    QVERIFY(linkStands());
    QCOMPARE(digest(r.keptOriginal), damaged);
    QCOMPARE(QFileInfo(r.keptOriginal).absolutePath(), QFileInfo(real).absolutePath());
    QVERIFY(data::CheckDataFile(real).isEmpty());
    QCOMPARE(filesIn(home.filePath(QStringLiteral("seat"))), QStringList{QStringLiteral("qzData.dat")});

    QVERIFY(data::PutBackOriginal(link, r).ok);
    QVERIFY(linkStands());
    QCOMPARE(digest(real), damaged);

    const QString backup = home.makeDataFile(QString(), QStringLiteral("qzBackUp.dat"));
    addUnits(backup, 0, 3);
    const data::MaintenanceResult restored = data::RestoreDataFile(backup, link);
    QVERIFY2(restored.ok, qPrintable(restored.message));
    QVERIFY(linkStands());
    QCOMPARE(unitCount(real), 3);
}

// The earlier program's backup of a file under the older key restores, into a file under the
// main key; such a file is never called damaged for being of the older key.
void TestFileMaintenance::olderKeyBackupRestores()
{
    test::TestHome home;
    const QString dataFile = home.makeDataFile();
    const QString backup = home.filePath(QStringLiteral("qzBackUp.dat"));
    QVERIFY(QFile::copy(QString::fromUtf8(QZ_EARLIER "/fallback.dat"), backup));
    QVERIFY(QFile::setPermissions(backup, QFile::ReadOwner | QFile::WriteOwner));
    const dao::EngineError wrongKey(dao::ErrorNumber::WrongPassword, QStringLiteral("不是有效的密码。"));
    QVERIFY2(!data::UnreadableFileText(backup, wrongKey, QStringLiteral("备份数据")).contains(QStringLiteral("'已损坏")),
             qPrintable(data::UnreadableFileText(backup, wrongKey, QStringLiteral("备份数据"))));
    const int units = unitCount(backup);

    const data::MaintenanceResult checked = data::CheckRestore(backup, dataFile);
    QVERIFY2(checked.ok, qPrintable(checked.message));
    const data::MaintenanceResult r = data::RestoreDataFile(backup, dataFile);
    QVERIFY2(r.ok, qPrintable(r.message));
    auto db = Database::open(dataFile, data::MainPassword());
    QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM \"计量单位\"")).toInt(), units);
    QVERIFY(db->integrityCheck().isEmpty());
}

void TestFileMaintenance::earlierProgramFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("hasDocuments");
    QTest::newRow("data file") << QStringLiteral("data.dat") << true;
    QTest::newRow("older key") << QStringLiteral("fallback.dat") << false;
    QTest::newRow("backup") << QStringLiteral("backup.dat") << true;
    QTest::newRow("branch file") << QStringLiteral("branch.dat") << true;
}

// Files the program wrote before its engine and page size changed (1 KiB pages): they open,
// take a save and a void, and whatever is written from them has 4 KiB pages.
void TestFileMaintenance::earlierProgramFiles()
{
    QFETCH(QString, file);
    QFETCH(bool, hasDocuments);
    test::TestHome home;
    const QString dataFile = home.dataFilePath();
    QVERIFY(QFile::copy(QString::fromUtf8(QZ_EARLIER "/") + file, dataFile));
    QVERIFY(QFile::setPermissions(dataFile, QFile::ReadOwner | QFile::WriteOwner));
    const int units = unitCount(dataFile) + 1;
    {
        auto db = data::OpenWithDataKey(dataFile);
        QCOMPARE(db->pageSize(), Database::OlderPageSize);
        QVERIFY(db->integrityCheck().isEmpty());
        addUnits(dataFile, 0, 1); // a plain write beside the documents
        if (hasDocuments) {
            const data::StoreOutcome voided = data::VoidDocument(*db, data::DocumentKind::Sale, QStringLiteral("XS2612130"),
                                                                   data::StoredDocumentVersion(*db, data::DocumentKind::Sale, QStringLiteral("XS2612130")));
            QVERIFY2(voided.stored, qPrintable(voided.message()));
            QCOMPARE(db->scalar(QStringLiteral("SELECT sum(\"数量\") FROM \"FCKC\"")).toDouble(), 100.0);
        }
    }
    const data::MaintenanceResult compacted = data::CompactDataFileInPlace(dataFile);
    QVERIFY2(compacted.ok, qPrintable(compacted.message));
    QCOMPARE(data::OpenWithDataKey(dataFile)->pageSize(), Database::DataPageSize);
    QCOMPARE(unitCount(dataFile), units);
    QVERIFY(data::CheckDataFile(dataFile).isEmpty());

    const QString backup = home.filePath(QStringLiteral("new-backup.dat"));
    QVERIFY(data::BackupDataFile(dataFile, backup).ok);
    QCOMPARE(openMain(backup)->pageSize(), Database::DataPageSize);

    // The earlier program's backup restores over it, into a file of 4 KiB pages.
    const QString earlierBackup = home.filePath(QStringLiteral("earlier-backup.dat"));
    QVERIFY(QFile::copy(QString::fromUtf8(QZ_EARLIER "/backup.dat"), earlierBackup));
    QVERIFY(QFile::setPermissions(earlierBackup, QFile::ReadOwner | QFile::WriteOwner));
    const data::MaintenanceResult restored = data::RestoreDataFile(earlierBackup, dataFile);
    QVERIFY2(restored.ok, qPrintable(restored.message));
    auto db = openMain(dataFile);
    QCOMPARE(db->pageSize(), Database::DataPageSize);
    QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM \"药品销售\" WHERE \"单号\" = 'XS2612130'")).toInt(), 1);

    const QString branch = home.filePath(QStringLiteral("branch.dat"));
    QVERIFY(data::WriteBranchDataFile(*db, dataFile, branch, QStringLiteral("分店乙"), QStringLiteral("总店"),
                                      QDate(2026, 3, 9))
                .ok);
    QCOMPARE(openMain(branch)->pageSize(), Database::DataPageSize);
}

void TestFileMaintenance::knownVersions_data()
{
    QTest::addColumn<QString>("ver");
    QTest::addColumn<bool>("known");
    QTest::newRow("4.7") << "4.7" << true;
    QTest::newRow("4.6") << "4.6" << true;
    QTest::newRow("4.3") << "4.3" << true;
    QTest::newRow("4.0") << "4.0" << true;
    QTest::newRow("3.9") << "3.9" << true;
    QTest::newRow("4") << "4" << true;
    QTest::newRow("4.5") << "4.5" << false;
    QTest::newRow("4.8") << "4.8" << false;
    QTest::newRow("5.0") << "5.0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("text") << "abc" << false;
}

void TestFileMaintenance::knownVersions()
{
    QFETCH(QString, ver);
    QFETCH(bool, known);
    QCOMPARE(data::IsKnownDataVersion(ver), known);
}

void TestFileMaintenance::garbledLeafIsFound_data()
{
    QTest::addColumn<QList<qint64>>("pages");
    const QString file = documentsFile();
    QList<qint64> leaves;
    const test::PageCodec codec(file, data::MainPassword(), Database::DataPageSize);
    for (const QString& t : openMain(file)->tableNames())
        for (const qint64 page : codec.tableLeaves(rootPage(file, t)))
            if (codec.cellCount(page) > 0)
                leaves << page;
    std::sort(leaves.begin(), leaves.end());
    QVERIFY(leaves.size() >= 40);
    // Forty leaves spread over the file, five at a time, each five far apart.
    for (int group = 0; group < 8; ++group) {
        QList<qint64> pages;
        for (int i = group; i < 40; i += 8)
            pages << leaves.at(i * leaves.size() / 40);
        QTest::addRow("leaves %d of 40", group + 1) << pages;
    }
}

// Leaves whose first cell pointer was moved 256 bytes on before the page was encrypted (the
// checksum holds): the engine reads what it then points at as a row, mostly a row of NULLs at row
// id 0 in the place of the row that was there. Forty leaves spread over every table of a file of
// documents, through repair, compaction and restore: nothing refused, nothing called done or a
// success, no row the engine made up comes back, and every row that does not come back as it was
// is counted among the rows its table lost (or stood in for), or the table is named as possibly
// short where no index can count it.
void TestFileMaintenance::garbledLeafIsFound()
{
    QFETCH(QList<qint64>, pages);
    const QString fixture = documentsFile();
    if (fixture.isEmpty())
        return;
    const auto before = everyRow(fixture);
    for (const QString& maintenance : {QStringLiteral("repair"), QStringLiteral("compaction"), QStringLiteral("restore")}) {
        test::TestHome home;
        const QString dataFile = home.dataFilePath();
        const QString damaged = copyToMaintain(fixture, home, maintenance);
        QVERIFY(!damaged.isEmpty());
        const test::PageCodec codec(damaged, data::MainPassword(), Database::DataPageSize);
        for (const qint64 page : pages)
            QVERIFY(codec.moveFirstCellPointer(page, 256));

        QString said; // what the clerk is told of the loss
        const data::MaintenanceResult r = maintain(maintenance, dataFile, damaged, &said);
        if (maintenance == QLatin1String("restore")) {
            QVERIFY2(r.ok, qPrintable(r.message));
            QVERIFY2(!said.isEmpty(), qPrintable(maintenance + QLatin1Char(':') + r.notice));
        } else {
            QVERIFY2(!r.ok && !r.keptOriginal.isEmpty(), qPrintable(maintenance + QLatin1Char(':') + r.message));
        }
        QVERIFY2(!said.contains(QStringLiteral("完毕")) && !said.contains(QStringLiteral("成功")), qPrintable(said));
        QVERIFY2(data::CheckDataFile(dataFile).isEmpty(), qPrintable(maintenance));

        const auto after = everyRow(dataFile);
        int missing = 0;
        for (auto t = before.begin(); t != before.end(); ++t) {
            if (t.key() == QLatin1String("NetUser") || t.key() == QLatin1String("System"))
                continue; // a restored file starts with nobody logged in; a lost version row is written anew
            int short_ = 0;
            for (auto row = t->begin(); row != t->end(); ++row)
                short_ += after.value(t.key()).value(row.key()) != row.value();
            for (const qint64 rowid : after.value(t.key()).keys())
                QVERIFY2(t->contains(rowid), qPrintable(QStringLiteral("%1: %2 row %3").arg(maintenance, t.key()).arg(rowid)));
            missing += short_;
            if (short_ > 0)
                QVERIFY2(said.contains(QStringLiteral("表'%1'少了%2行").arg(t.key()).arg(short_))
                             || said.contains(QStringLiteral("表'%1'可能缺少行").arg(t.key())),
                         qPrintable(QStringLiteral("%1: %2 short by %3:\n").arg(maintenance, t.key()).arg(short_) + said));
        }
        // A changed pointer takes its own cell and at most the one it now lies over: the rest of
        // each leaf reads and comes back.
        QVERIFY2(missing <= 2 * pages.size(), qPrintable(QStringLiteral("%1: %2 rows not back").arg(maintenance).arg(missing)));
    }
}

void TestFileMaintenance::flippedBitIsFound_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 draw = 1; draw <= 12; ++draw)
        QTest::addRow("draw %u", draw) << draw;
}

// One bit flipped at a random place among the cells of every leaf of every table, behind a valid
// checksum. A change the indexes cannot witness (a value no index holds, a row id in a table
// without an index) comes back as it reads; every other is found: the repair is never refused,
// its new file passes its checks, every row of an indexed table that does not come back is
// named among its table's losses, and every row that comes back otherwise than its indexes held
// it is named with them.
void TestFileMaintenance::flippedBitIsFound()
{
    QFETCH(quint32, seed);
    const QString fixture = documentsFile();
    if (fixture.isEmpty())
        return;
    const auto before = everyRow(fixture);
    QSet<QString> witnessed; // tables with an index
    {
        auto db = openMain(fixture);
        for (const QString& t : db->tableNames())
            if (!data::IndexesOf(*db, t).isEmpty())
                witnessed.insert(t);
    }
    test::TestHome home;
    const QString dataFile = home.filePath(QStringLiteral("qzData.dat"));
    QVERIFY(QFile::copy(fixture, dataFile));
    QVERIFY(QFile::setPermissions(dataFile, QFile::ReadOwner | QFile::WriteOwner));
    const test::PageCodec codec(dataFile, data::MainPassword(), Database::DataPageSize);
    QRandomGenerator draw(seed);
    for (const QString& t : before.keys())
        for (const qint64 page : codec.tableLeaves(rootPage(dataFile, t))) {
            QByteArray p = codec.read(page);
            const int h = page == 1 ? 100 : 0;
            const int cells = (quint8(p.at(h + 5)) << 8) | quint8(p.at(h + 6)); // where the cells begin
            const int end = Database::DataPageSize - 80;                        // short of the reserved tail
            if (cells <= 0 || cells >= end)
                continue;
            const int at = cells + int(draw.bounded(end - cells));
            p[at] = char(quint8(p.at(at)) ^ (1u << draw.bounded(8)));
            codec.write(page, p);
        }

    const data::MaintenanceResult r = data::RepairDataFileInPlace(dataFile);
    QVERIFY2(r.ok || !r.keptOriginal.isEmpty(), qPrintable(r.message));
    QVERIFY(data::CheckDataFile(dataFile).isEmpty());
    const auto after = everyRow(dataFile);
    for (const QString& t : witnessed) {
        int gone = 0;
        for (const qint64 rowid : before.value(t).keys())
            gone += !after.value(t).contains(rowid);
        if (gone > 0)
            QVERIFY2(r.message.contains(QStringLiteral("表'%1'").arg(t)),
                     qPrintable(QStringLiteral("%1: %2 rows gone:\n").arg(t).arg(gone) + r.message));
    }
    // Every row that comes back holds what it held in every column an index holds, or is named,
    // in the list beside the original kept, as a row the indexes hold otherwise.
    const auto indexedBefore = indexedValues(fixture);
    const auto indexedAfter = indexedValues(dataFile);
    const QString listed = lostRowsListOf(r);
    for (auto t = indexedBefore.begin(); t != indexedBefore.end(); ++t)
        for (auto row = t->begin(); row != t->end(); ++row) {
            const auto back = indexedAfter.value(t.key()).constFind(row.key());
            if (back == indexedAfter.value(t.key()).constEnd() || *back == row.value())
                continue;
            QVERIFY2(!r.ok && listed.contains(QStringLiteral("表'%1'").arg(t.key()))
                         && listed.contains(QStringLiteral("（第%1行）：").arg(row.key())),
                     qPrintable(QStringLiteral("%1 row %2 back as %3, was %4\n").arg(t.key()).arg(row.key()).arg(*back, row.value())
                                + r.message));
        }
}

void TestFileMaintenance::garbledCellIsFound_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("field"); // the value damaged, in the order the table's rows hold them
    QTest::addColumn<bool>("compact"); // else repair
    // 无批号 holds 0: its type written as NULL, which the table does not take. The compaction's
    // copy as it stands fails its check, and it is rebuilt.
    QTest::newRow("NULL in a column that takes none") << "null" << QStringLiteral("药品名录") << 20 << false;
    QTest::newRow("NULL in a column that takes none, compaction") << "null" << QStringLiteral("药品名录") << 20 << true;
    // The first cell's pointer onto the third cell: one row twice, the first row gone.
    QTest::newRow("one cell read twice") << "twice" << QStringLiteral("FCKC") << 0 << false;
    // A bit of the drug code of a batch: every index with the code holds it otherwise.
    QTest::newRow("a bit of an indexed text") << "bit" << QStringLiteral("FCKC") << 2 << false;
}

// One cell of a leaf changed behind a valid checksum in ways the engine reads without a word: the
// row it gives is left out and named as the indexes hold it, referred-to rows stood in for, what
// the page holds listed as found; the rest comes back and nothing is refused whole.
void TestFileMaintenance::garbledCellIsFound()
{
    QFETCH(QString, damage);
    QFETCH(QString, table);
    QFETCH(int, field);
    QFETCH(bool, compact);
    const QString fixture = documentsFile();
    if (fixture.isEmpty())
        return;
    test::TestHome home;
    const QString dataFile = home.filePath(QStringLiteral("qzData.dat"));
    QVERIFY(QFile::copy(fixture, dataFile));
    QVERIFY(QFile::setPermissions(dataFile, QFile::ReadOwner | QFile::WriteOwner));
    const auto before = everyRow(dataFile);
    const test::PageCodec codec(dataFile, data::MainPassword(), Database::DataPageSize);
    const qint64 leaf = codec.tableLeaves(rootPage(dataFile, table)).value(1);
    const qint64 rowid = codec.rowidOf(leaf, 0);
    QVERIFY(rowid > 0);
    if (damage == QLatin1String("null"))
        QVERIFY(codec.nullValue(leaf, 0, field));
    else if (damage == QLatin1String("twice"))
        QVERIFY(codec.pointCellAt(leaf, 0, 2));
    else
        QVERIFY(codec.flipTextBit(leaf, 0, field));

    const data::MaintenanceResult r = compact ? data::CompactDataFileInPlace(dataFile) : data::RepairDataFileInPlace(dataFile);
    QVERIFY2(!r.ok && !r.keptOriginal.isEmpty(), qPrintable(r.message));
    QVERIFY2(r.message.contains(QStringLiteral("表'%1'少了1行").arg(table)), qPrintable(r.message));
    QVERIFY(data::CheckDataFile(dataFile).isEmpty());
    const auto after = everyRow(dataFile);
    for (auto t = before.begin(); t != before.end(); ++t)
        for (auto row = t->begin(); row != t->end(); ++row)
            if (t.key() != table || row.key() != rowid)
                QCOMPARE(after.value(t.key()).value(row.key()), row.value());
    const bool referred = table == QStringLiteral("药品名录");
    QCOMPARE(after.value(table).size(), before.value(table).size() - (referred ? 0 : 1));
    if (referred) {
        // Its batches and lines name it: it stands in, told as far as the file tells it.
        QVERIFY2(r.message.contains(QStringLiteral("已补建为替代行")), qPrintable(r.message));
        QVERIFY(after.value(table).contains(rowid));
    }
    // What the changed page holds is listed as found, never written by guess; a copy of a row
    // the file holds whole is no finding.
    QCOMPARE(r.message.contains(QStringLiteral("表'%1'第%2行：").arg(table).arg(rowid)), damage == QLatin1String("bit"));
}

void TestFileMaintenance::changedBehindTheChecksum_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column"); // the value changed, where one is
    QTest::addColumn<QString>("change"); // bit n, text, too long, another table's leaf, a sibling (left, right)
    QTest::addColumn<bool>("whole");     // every row comes back as it was
    // Values an index holds, a bit of each flipped: 15 → 11, 3 → 19, 2028 → 3028, a name.
    QTest::newRow("a sale line's 售价合计") << QStringLiteral("销售药品") << QStringLiteral("售价合计") << "bit 2" << false;
    QTest::newRow("a batch's 售价") << QStringLiteral("FCKC") << QStringLiteral("售价") << "bit 4" << false;
    QTest::newRow("a batch's 效期") << QStringLiteral("FCKC") << QStringLiteral("效期") << "text" << false;
    QTest::newRow("a customer's 名称") << QStringLiteral("分销客户") << QStringLiteral("名称") << "text" << false;
    // A cell pointer onto a row whose indexed value is longer than the engine gives any.
    QTest::newRow("a cell pointer") << QStringLiteral("销售药品") << QStringLiteral("单号") << "too long" << false;
    // The first page of a table pointing away from one of its children: the child is found.
    QTest::newRow("a child pointer onto another table's leaf") << QStringLiteral("入库药品") << QString()
                                                               << "another table's leaf" << true;
    QTest::newRow("a child pointer onto its left-hand sibling") << QStringLiteral("入库药品") << QString() << "left" << true;
    // The sibling is met first where it is no child, then at its own pointer, where it reads. The
    // leaf left aside reads whole and no tree reaches it, and no page of the table fails to read:
    // the table's whole indexes name its rows, which the copy lacks, and it is found by them.
    for (const char* table : {"FCKC", "药品名录"})
        QTest::addRow("a child pointer of %s onto its right-hand sibling", table)
            << QString::fromUtf8(table) << QString() << "right" << true;
}

// A page changed behind its valid checksum, through repair, compaction and restore: nothing is
// refused whole; every row that comes back holds, in every column an index holds, what it held
// before, unless it is named as a row the indexes hold otherwise (with both values); every row
// that does not come back is counted among its table's losses; and nothing of it is called done,
// a success, or all read. An inner page that points away from a child loses no row: the child is
// found and placed, and the repair is done.
void TestFileMaintenance::changedBehindTheChecksum()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, change);
    QFETCH(bool, whole);
    const QString fixture = documentsFile();
    if (fixture.isEmpty())
        return;
    const auto before = indexedValues(fixture);
    const auto rowsBefore = everyRow(fixture);
    int field = -1;
    {
        auto db = openMain(fixture);
        const QList<dao::FieldInfo> columns = db->columns(table);
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i).name == column)
                field = i;
    }
    for (const QString& maintenance : {QStringLiteral("repair"), QStringLiteral("compaction"), QStringLiteral("restore")}) {
        test::TestHome home;
        const QString dataFile = home.dataFilePath();
        const QString damaged = copyToMaintain(fixture, home, maintenance);
        QVERIFY(!damaged.isEmpty());
        const test::PageCodec codec(damaged, data::MainPassword(), Database::DataPageSize);
        const qint64 root = rootPage(damaged, table);
        const QList<qint64> leaves = codec.tableLeaves(root);
        qint64 changed = 0; // the row changed, where one is
        if (change.startsWith(QLatin1String("bit")) || change == QLatin1String("text")) {
            changed = codec.rowidOf(leaves.first(), 0);
            QVERIFY(change == QLatin1String("text") ? codec.flipTextBit(leaves.first(), 0, field)
                                                    : codec.flipNumberBit(leaves.first(), 0, field, change.mid(4).toInt()));
        } else if (change == QLatin1String("too long")) {
            // A leaf with room for the cell written for it.
            bool done = false;
            for (int i = int(leaves.size()) - 1; i >= 0 && !done; --i) {
                changed = codec.rowidOf(leaves.at(i), 0);
                done = codec.pointAtOverlongValue(leaves.at(i), 0, field);
            }
            QVERIFY(done);
        } else {
            const QList<qint64> children = codec.children(root);
            QVERIFY(children.size() >= 4);
            const qint64 to = change == QLatin1String("left")    ? children.at(1)
                              : change == QLatin1String("right") ? children.at(3)
                                                                 : codec.tableLeaves(rootPage(damaged, QStringLiteral("药品名录"))).value(1);
            QVERIFY(to > 0 && codec.setChild(root, 2, to));
        }

        QString said;
        const data::MaintenanceResult r = maintain(maintenance, dataFile, damaged, &said);
        const bool asked = maintenance == QLatin1String("restore") && !said.isEmpty(); // the restore's question
        if (maintenance == QLatin1String("restore")) {
            QVERIFY2(r.ok, qPrintable(r.message));
            if (!asked)
                said = r.notice;
        } else {
            QVERIFY2(r.ok || !r.keptOriginal.isEmpty(), qPrintable(maintenance + QLatin1Char(':') + r.message));
        }
        const QString what = maintenance + QLatin1Char(':') + said;
        QVERIFY2(data::CheckDataFile(dataFile).isEmpty(), qPrintable(what));

        const auto after = indexedValues(dataFile);
        int notAsItWas = 0;
        for (auto t = before.begin(); t != before.end(); ++t) {
            if (t.key() == QLatin1String("NetUser") || t.key() == QLatin1String("System"))
                continue; // a restored file starts with nobody logged in
            int missing = 0;
            for (auto row = t->begin(); row != t->end(); ++row) {
                if (!after.value(t.key()).contains(row.key())) {
                    ++missing;
                    continue;
                }
                if (after.value(t.key()).value(row.key()) == row.value())
                    continue;
                // Kept as its page holds it: named by its row, with what the index holds.
                ++notAsItWas;
                QVERIFY2(said.contains(QStringLiteral("表'%1'中").arg(t.key()))
                             && said.contains(QStringLiteral("的一行（第%1行）：").arg(row.key())),
                         qPrintable(QStringLiteral("%1 row %2 changed, not named\n").arg(t.key()).arg(row.key()) + what));
            }
            for (const qint64 rowid : after.value(t.key()).keys())
                QVERIFY2(t->contains(rowid), qPrintable(QStringLiteral("%1 row %2 made up\n").arg(t.key()).arg(rowid) + what));
            notAsItWas += missing;
            if (missing > 0)
                QVERIFY2(said.contains(QStringLiteral("表'%1'少了%2行").arg(t.key()).arg(missing)),
                         qPrintable(QStringLiteral("%1 short by %2\n").arg(t.key()).arg(missing) + what));
        }
        if (whole) {
            const auto rows = everyRow(dataFile).value(table);
            const auto was = rowsBefore.value(table);
            for (auto row = was.begin(); row != was.end(); ++row)
                QVERIFY2(rows.value(row.key()) == row.value(),
                         qPrintable(QStringLiteral("row %1: %2\n").arg(row.key()).arg(rows.value(row.key())) + what));
            QCOMPARE(rows.size(), rowsBefore.value(table).size());
            QVERIFY2(r.ok && !asked, qPrintable(what));
            continue;
        }
        // The row changed comes back as it was, is named, or is counted lost.
        QVERIFY2(notAsItWas > 0 || after.value(table).value(changed) == before.value(table).value(changed), qPrintable(what));
        QVERIFY2(notAsItWas > 0, qPrintable(what));
        QVERIFY2(!said.contains(QStringLiteral("完毕")) && !said.contains(QStringLiteral("成功"))
                     && !said.contains(QStringLiteral("都已读出")),
                 qPrintable(what));
        if (maintenance == QLatin1String("restore"))
            QVERIFY2(asked && !r.notice.contains(QStringLiteral("都已读出")), qPrintable(what + QLatin1Char('\n') + r.notice));
        else
            QVERIFY2(!r.ok && !r.keptOriginal.isEmpty(), qPrintable(what));
    }
}

void TestFileMaintenance::indexEntryTheEngineCannotReadIsRebuilt_data()
{
    QTest::addColumn<QString>("maintenance");
    for (const char* maintenance : {"repair", "compaction", "restore"})
        QTest::newRow(maintenance) << QString::fromLatin1(maintenance);
}

// A cell pointer of a leaf of the covering index of one room's stock, which ends in the drug's
// name, moved into the middle of the next entry behind a valid checksum: the engine, reading that
// index, answers that memory is short, every time, and one room's stock table fails on it; the
// table and its other indexes read. The index is no witness of the rows: repair, compaction and
// restore rebuild it from the table, every row as it was, nothing refused, asked or said lost,
// and one room's stock table reads as before.
void TestFileMaintenance::indexEntryTheEngineCannotReadIsRebuilt()
{
    QFETCH(QString, maintenance);
    const QString fixture = documentsFile();
    if (fixture.isEmpty())
        return;
    const QString index = QStringLiteral("ixStockRoom_FCKC");
    static const MovedPointer moved = memoryShortEntry(fixture, index);
    QVERIFY2(moved.page > 0, "no entry of the index the engine answers as memory short");
    test::TestHome home;
    const QString dataFile = home.dataFilePath();
    const QString damaged = copyToMaintain(fixture, home, maintenance);
    QVERIFY(!damaged.isEmpty());
    QVERIFY(test::PageCodec(damaged, data::MainPassword(), Database::DataPageSize).pointIntoCell(moved.page, 0, 1, moved.by));

    reports::StockFilter oneRoom;
    oneRoom.room = QStringLiteral("01");
    oneRoom.start = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    oneRoom.end = QDateTime(QDate(2099, 12, 31), QTime(23, 59));
    const auto stockTable = [&](const QString& path) {
        auto db = openMain(path);
        reports::StockTableRows rows(*db, oneRoom);
        return rows.cells(0, rows.rowCount());
    };
    const QStringList stock = stockTable(fixture);
    QVERIFY(stock.size() >= 300);
    QVERIFY_THROWS_EXCEPTION(dao::EngineError, stockTable(damaged));

    QString said;
    const data::MaintenanceResult r = maintain(maintenance, dataFile, damaged, &said);
    QVERIFY2(r.ok && r.keptOriginal.isEmpty(), qPrintable(r.message));
    if (maintenance == QLatin1String("restore")) {
        QVERIFY2(said.isEmpty(), qPrintable(said)); // nothing asked
        QVERIFY2(r.notice.contains(QStringLiteral("其中的数据都已读出，索引已按数据重建")), qPrintable(r.notice));
    }
    QVERIFY(data::CheckDataFile(dataFile).isEmpty());
    auto before = everyRow(fixture);
    auto after = everyRow(dataFile);
    before.remove(QStringLiteral("NetUser")); // a restored file starts with nobody logged in
    after.remove(QStringLiteral("NetUser"));
    QVERIFY(after == before);
    QCOMPARE(openMain(dataFile)->scalar(data::IndexEntriesStatement(QStringLiteral("FCKC"), index)).toInt(), 300);
    QCOMPARE(stockTable(dataFile), stock);
}

void TestFileMaintenance::checkTellsIndexDamageFromLostRows_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("named");
    QTest::newRow("an index short of entries") << QStringLiteral("short") << QStringLiteral("ixStockQty_FCKC");
    QTest::newRow("an index entry the engine cannot read") << QStringLiteral("moved") << QStringLiteral("ixStockRoom_FCKC");
    QTest::newRow("a page of the batch rows that does not read") << QStringLiteral("table") << QString();
}

// The check of the data file tells the owner what to do by what it found: damage in indexes
// alone, every page whole (an index short of entries; an entry moved behind a valid checksum,
// which stops the engine's own check), is what a repair mends from the rows, and no older copy
// is wanted; a page that does not read may have taken rows, so the words hold either way. The
// repair then gives every row back in the first two.
void TestFileMaintenance::checkTellsIndexDamageFromLostRows()
{
    QFETCH(QString, damage);
    QFETCH(QString, named);
    const QString rebuildIndexes = QStringLiteral("以上只是索引的损坏，各表的数据页都能读出：'修复'会按数据重新建立索引，不必另取一份副本。");
    const QString repairFirst = QStringLiteral("请先用'修复'重建数据文件，修复会说明是否找回了全部数据；不能全部找回时，再另取一份副本。");
    test::TestHome home;
    const QString dataFile = home.dataFilePath();
    if (damage == QLatin1String("moved")) {
        const QString fixture = documentsFile();
        QVERIFY(!fixture.isEmpty());
        static const MovedPointer moved = memoryShortEntry(fixture, named);
        QVERIFY2(moved.page > 0, "no entry of the index the engine answers as memory short");
        QVERIFY(QFile::copy(fixture, dataFile));
        QVERIFY(QFile::setPermissions(dataFile, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(test::PageCodec(dataFile, data::MainPassword(), Database::DataPageSize).pointIntoCell(moved.page, 0, 1, moved.by));
    } else {
        home.makeDataFile();
        addBatches(dataFile);
        const test::PageCodec codec(dataFile, data::MainPassword(), Database::DataPageSize);
        if (damage == QLatin1String("short"))
            QVERIFY(codec.keepFirstCell(rootPage(dataFile, named), 2) > 5);
        else
            damagePage(dataFile, codec.tableLeaves(rootPage(dataFile, QStringLiteral("FCKC"))).value(3));
    }
    const QStringList said = data::CheckDataFile(dataFile);
    QVERIFY(!said.isEmpty());
    const QString all = said.join(QLatin1Char('\n'));
    if (named.isEmpty()) {
        QCOMPARE(said.last(), repairFirst);
        QVERIFY2(!all.contains(rebuildIndexes), qPrintable(all));
        return;
    }
    QCOMPARE(said.last(), rebuildIndexes);
    QVERIFY2(all.contains(named), qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("请另取一份副本")), qPrintable(all));
    const int rows = openMain(dataFile)->scalar(QStringLiteral("SELECT count(*) FROM \"FCKC\" NOT INDEXED")).toInt();
    const data::MaintenanceResult r = data::RepairDataFileInPlace(dataFile);
    QVERIFY2(r.ok && r.keptOriginal.isEmpty(), qPrintable(r.message));
    QVERIFY(data::CheckDataFile(dataFile).isEmpty());
    QCOMPARE(openMain(dataFile)->scalar(data::IndexEntriesStatement(QStringLiteral("FCKC"), named)).toInt(), rows);
}

QTEST_GUILESS_MAIN(TestFileMaintenance)
#include "tst_filemaintenance.moc"

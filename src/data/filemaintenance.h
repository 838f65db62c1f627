// The one place that writes backups of the data file and replaces the live data file
// (compaction in place, repair, restore). Use it from every window that backs up, compacts,
// repairs or restores; none of them copies or deletes the data file itself.
//
// Rules every function here keeps:
// 1. A file is written beside its destination by the engine (an export from the source, read
//    in one consistent view) and renamed over the destination only once it is complete and
//    opens with the main key. The old file is never deleted first; a failure leaves no
//    staging file behind.
// 2. The live data file is replaced only while no seat of another computer is logged in
//    (`NetUser`) and this program holds it alone (dao::HoldAlone) and exclusively
//    through the engine (a file cut short, which no seat can open, only alone), from the check
//    until the new file is in place: a program that opens the file meanwhile waits for the new
//    one, or is told the file is being maintained. The new file must also pass the engine's
//    integrity and reference checks before the rename.
// 3. A refusal or failure leaves the destination as it was and says why in `message`, whatever
//    stopped it: a compaction, repair, restore or put-back throws nothing.
// 4. What takes the place of the data file after a repair or restore is written by the program:
//    the tables and indexes of its own statements for the file's version (OwnSchemaFor), the
//    rows copied column by column, each table read without its indexes, every index built from
//    its table; whatever the file's own definitions say. Only a compaction of a sound file that
//    holds exactly the program's statements is the engine's export, which copies indexes as
//    they stand; an export that fails its check is rebuilt. Objects the program does not make
//    are refused, or left out only when the user agreed to each by name; rows the program's
//    unique keys refuse (two rows of one key) refuse the whole, naming table, index and keys.
//    Definitions replaced and tables or indexes added are said in `notice`.
// 5. A rebuild counts each table's rows through the table and through every entry of each of
//    its indexes, and reads round pages it cannot read, however many and wherever they lie:
//    every row on a page that reads comes back (the file's pages, read by the program itself,
//    tell which do), also on a leaf an inner page that does not read, or a pointer changed behind
//    its checksum, kept from the engine: such a leaf is placed only whole and only where it is
//    proven to belong (PlaceLooseLeaves), never where the table's own leaf fails (a freed copy of
//    it is older), else its rows are listed as found; a file cut short is read as far as it goes.
//    An engine error on what the file read holds (a value longer than any it gives) is damage of
//    the table read: that row does not read, the rest comes back; any error reading one index's
//    entries that comes back while the table's rows and its other indexes read is damage of that
//    index, which is rebuilt (SourceFile::indexAtFault); an error of the program's own
//    statements or on the new file refuses the whole, naming the step, table and page. When the new file
//    holds fewer rows than an index, the rows found only in the indexes are named (never written
//    back: an index holds part of a row); a table without an index that the engine's check finds at
//    fault is named as possibly short. A page changed behind a valid checksum reads as if whole:
//    where a table's rows and the entries of one of its indexes disagree (each side summed by a
//    digest of the index's columns and the row id), or a table without an index is at fault, the
//    rows copied are checked against the indexes and the page reader before the indexes are
//    built (rowcheck.h); a row they do not name, or name otherwise, is not written but listed as
//    found, and the row the indexes name in its place is named as lost; where one index alone
//    holds against a row and nothing else does, the row is written as its page holds it and named
//    with what each side holds (RebuildReport::doubted), never under "done". A row a table refuses by
//    itself (a NULL where it takes none, a row id another row has) is left out and named the same
//    way, never a refusal of the whole. A lost row that kept rows refer to comes back as a
//    stand-in built only from what the file still tells, named with every column it did not
//    tell; a lost version row and a lost operator "admin" are written anew, and said. Then the
//    damaged original is kept beside the new data file and the outcome is not a success: the
//    user keeps the new file or puts the original back (PutBackOriginal), which refuses once a
//    seat has used the new one. A restore asks before it puts such a backup in place, rows named
//    as doubted too. The new file is written through one connection, opened once per rebuild.
// 6. Once a maintenance holds the data file alone it removes the staging files earlier runs
//    that were cut off left beside it (made from this data file's name only).
// 7. A data file reached through a symbolic link is maintained where the link leads, and the
//    link stays: every seat keeps sharing the one file.
//
// The file being replaced keeps living for any connection still open on it (Linux keeps the
// old file for open descriptors): callers release their own shared data objects before a
// replacement, or stop the program after it.
#pragma once

#include "data/passwords.h"
#include "platform/dao/engineerror.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace qz::dao { class Database; }

namespace qz::data {

// What tells a file a seat has written to since from the file as it was: its size, its time of
// change and its first page, which holds the engine's change counter and is written anew (and
// encrypted anew) by every transaction that writes.
struct FileIdentity {
    qint64 size = -1; // -1: no file
    qint64 modified = 0; // nanoseconds
    QByteArray firstPage;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at path, its first page read as dao::ReadFileStart reads it.
FileIdentity IdentityOf(const QString& path);

struct MaintenanceResult {
    bool ok = false;
    QString message;           // why it was refused or failed, or what a repair lost, in Chinese; empty on success
    bool sourceFailed = false; // the source could not be read at all (a backup's copy step); nothing was written
    QString notice;            // on success, what the user should know of the result; else empty
    // On success: rows the damage took that the file cannot do without were written anew (the
    // version row, the operator "admin" with the initial password), as notice says. No "done" is
    // said beside them, and they are told in a message that stays until the user has read it.
    bool writtenAnew = false;
    // A repair that lost rows: the new file is the data file, the damaged original lies here;
    // message names the rows lost. Empty otherwise.
    QString keptOriginal;
    // The new data file as it was put in place, for PutBackOriginal.
    FileIdentity installed;
    // Refused for objects the program does not make (and definitions not its own): each, for
    // a question whether to rebuild the file without them.
    QStringList objects;
};

// Told what a compaction, repair or restore is at as it goes (the table it reads, the indexes
// it builds), in the system's words: lets the window that waits on it show that and repaint.
// Empty: nothing.
void SetMaintenanceProgressHook(std::function<void(const QString& doing)> hook);

// Run once a compaction, repair or restore holds the live file alone, before its work: lets
// a test meet a maintenance at work from another program. Empty: nothing.
void SetMaintenanceHeldHook(std::function<void()> hook);

// What open(key) opens with the main key, or with the key of older files when the file refuses
// the main one as wrong; any other error of the engine reaches the caller.
template <class Open>
auto OpenWithEitherKey(Open open) -> decltype(open(QString()))
{
    try {
        return open(MainPassword());
    } catch (const dao::EngineError& e) {
        if (e.number() != dao::ErrorNumber::WrongPassword)
            throw;
    }
    return open(FallbackPassword());
}

// Opens a data file, or a copy of one, with the main key, or with the key of older files when
// the main one is refused. Errors of the engine reach the caller.
std::unique_ptr<dao::Database> OpenWithDataKey(const QString& path, bool readOnly = false);

// The same for a file from elsewhere (a backup to restore, a file to repair, an import source),
// opened as untrusted (dao::Database::openUntrusted).
std::unique_ptr<dao::Database> OpenUntrustedWithDataKey(const QString& path, bool readOnly = true);

// Why a file from elsewhere, opened with OpenUntrustedWithDataKey, may not be read: the engine's
// quick check finds it damaged, or it holds an object the program does not make (a view, a
// trigger …) or a column the program's tables lack. The text names the file and ends in
// outcome ("不能恢复" …); empty when it may be read.
QString UntrustedFileRefusal(dao::Database& db, const QString& path, const QString& outcome);

// What the user is told of a file that would not open or be read (e, the engine's failure, goes
// to standard error): role ("数据文件", "备份数据" …) and path, then "damaged, take another copy"
// when the key of the program that opens its first page fails on a later one, else "not a file
// of this program, of another password, or damaged at its start".
QString UnreadableFileText(const QString& path, const dao::EngineError& e, const QString& role);

// What the user is told of a file the engine's checks found damaged; the engine's own findings
// go to standard error.
QString DamagedFileText(const QString& path, const QString& role, const QStringList& findings);

// The engine's findings of its integrity and relation checks in the system's words, one line
// each (the same page named once); the engine's own lines go to standard error.
QStringList ReadableFindings(const QStringList& findings);

// Whether two paths name one file: the same file reached through links or "..", or, when
// either does not exist yet, the same cleaned absolute path. Letter case counts, as on the
// file system.
bool IsSameFile(const QString& a, const QString& b);

// Writes a compacted, encrypted copy of dataFile (which may be open on other seats) to
// target, replacing an older backup there only once the new one is complete. Refused when
// target is the data file itself.
MaintenanceResult BackupDataFile(const QString& dataFile, const QString& target);

// Compacts the data file into a new file and puts that in its place: the engine's export for a
// sound file of the program's own statements, else the rebuild of a repair.
// clearSeats: other computers' seats the user agreed to clear (StaleSeatsOf, asked before),
// cleared under the lock when they are still all that is listed and still nobody has the file.
// dropObjects: objects the program does not make (as MaintenanceResult::objects names them) that
// the user agreed to leave out; any other such object refuses the compaction.
MaintenanceResult CompactDataFileInPlace(const QString& dataFile, const QStringList& clearSeats = {},
                                         const QStringList& dropObjects = {});

// Repairs the data file: always rebuilt by the program (rule 4), reading round what cannot be
// read, and put in its place; otherwise as CompactDataFileInPlace.
MaintenanceResult RepairDataFileInPlace(const QString& dataFile, const QStringList& clearSeats = {},
                                        const QStringList& dropObjects = {});

// After a repair that lost rows (repair, its result): puts the damaged original kept at
// repair.keptOriginal back in the place of dataFile, under the same conditions as a compaction
// (nobody else has the file), and only while the new file is as the repair put it in place:
// once a seat has used it, it stays, and the refusal says so. Put back, the list of the rows
// lost that the repair wrote beside the original goes with it. Nothing is written into the file
// put back.
MaintenanceResult PutBackOriginal(const QString& dataFile, const MaintenanceResult& repair);

// The statement that counts the entries of one index of a table, each entry read, so that an
// index that lost entries counts fewer than its table; also, when given, is a second aggregate
// over the same entries (of the index's columns and the row id alone).
QString IndexEntriesStatement(const QString& table, const QString& index, const QString& also = {});

// The objects of the data file at path that are not the program's own (CompareWithOwnSchema's
// findings, foreign objects first); empty when it does not open.
QStringList ObjectsNotOwn(const QString& path);

// The checks a restore makes before anything is touched: the backup opens with a key of the program,
// holds only the program's objects and a known `System`.`Ver` (damaged pages are read round by
// the restore); the data file is not in use by another seat.
// Windows ask this before they release their own data objects and sign off.
MaintenanceResult CheckRestore(const QString& backupFile, const QString& dataFile, const QStringList& clearSeats = {});

// Puts a copy of backupFile in the place of dataFile, after the checks of CheckRestore, rebuilt
// as a repair rebuilds (rows read round damaged pages, stand-ins for lost rows others refer to).
// When rows of the backup cannot be read, keepGoing is asked with what was lost (the list of it
// written beside the data file, under a name of this restore's own) while the data file is held;
// without a Yes nothing changes and the list goes again. The restored file starts with no seat
// logged in.
MaintenanceResult RestoreDataFile(const QString& backupFile, const QString& dataFile, const QStringList& clearSeats = {},
                                  const std::function<bool(const QString& loss)>& keepGoing = {});

// StaleSeats (seats.h) of the data file at dataFile; empty when it does not open. Ask the user
// with StaleSeatsQuestion before the maintenance, and pass a Yes on as its clearSeats.
QStringList StaleSeatsOf(const QString& dataFile);

// The engine's findings on dataFile (integrity and relations) in the system's words
// (ReadableFindings), then what the owner is to do; empty when sound. Where every finding names an
// index and every page reads, that is that a repair builds the indexes anew from the rows; where
// the check cannot tell (a page that does not read, a finding of a table), words that hold either
// way: repair first, another copy only when the repair cannot bring back every row. A check the
// engine cannot finish reads each table and index on its own to tell the same. A file that does
// not open gives the reason as its one finding.
QStringList CheckDataFile(const QString& dataFile);

// Whether a `System`.`Ver` is one this program opens: "4.0", "4.3", "4.6", "4.7", or a number
// of at most 4, which the upgrade takes from its first step.
bool IsKnownDataVersion(const QString& ver);

// Writes the data file of a chain's branch to target: a compacted, encrypted copy of live (the
// open data file at dataFile) whose `Chain_Store` holds only the branch's row (连锁店名
// branch, 上级店名 headOffice, 级别 1, 创建日期 day) and whose `NetUser` is empty, written
// beside target and renamed over it once complete; then the same row is added to live's
// `Chain_Store`, in a transaction that a failed rename rolls back. Refused when target is the
// data file, and for a name BranchNameRefusal (chainnames.h) refuses: one named like the head
// office would read as a head office's row. live must not be in a transaction.
MaintenanceResult WriteBranchDataFile(dao::Database& live, const QString& dataFile, const QString& target,
                                      const QString& branch, const QString& headOffice, const QDate& day);

} // namespace qz::data

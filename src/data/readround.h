// Reading a data file round the pages that cannot be read, into a new file of the program's own
// tables: what a repair, a compaction that cannot take the engine's export, and a restore share.
// The caller takes the file over (filemaintenance.cpp); this reads it and writes the new file.
#pragma once

#include "data/schema.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/filepages.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace qz::data {

// The file a rebuild reads. A page that fails its checksum leaves the connection that read it
// failing every later statement: the file is read through a connection of its own, opened again
// after such a page, while a data file is held for this program alone by another connection
// from the first check until the new file is in place.
class SourceFile {
public:
    // The file at path, opened with key; hold is the connection that keeps it for this program
    // alone (none for a backup), kept until the source goes. cutShortPageSize: the page size of a
    // file shorter than its header says, read as far as it goes (dao::Database::openCutShort); 0
    // for any other.
    SourceFile(QString path, QString key, std::unique_ptr<dao::Database> hold, int cutShortPageSize = 0);
    ~SourceFile();

    // The connection to read through: a new one after a failure left the last one failing.
    dao::Database& db();
    // Counts the connections db() has opened; 0 while none is open: a new one has nothing
    // attached, and one let go has nothing left to detach.
    int generation() const { return m_reader ? m_generation : 0; }
    // Lets go of the reading connection (the next db() opens another): for a new file at a path
    // the last one had attached.
    void restart();
    // After a statement of db() failed with e: true when it failed on what the file holds, so
    // that reading may go on round it (the next db() is a new connection where the last one no
    // longer reads): a page that fails its checksum, one the engine finds malformed, a value
    // longer than any the engine gives (that row then does not read, however often it is
    // asked for). False for what is no damage of the file read: a fault of the program's own
    // statement, a failure on the new file, a lock another connection keeps, memory short.
    bool failed(const dao::EngineError& e);
    // After read, a statement that reads the entries of one index, failed where failed() finds
    // no damage of the file: whether the fault is that index's own, whatever the engine answered
    // (memory short, a page malformed, a value too big or one that does not convert). It is when
    // read fails again while every statement of controls, each of which reads no page of that
    // index (the table's rows through no index, its other indexes), reads: the index is then
    // not whole, no witness of its table's rows, and is rebuilt from them. False where the
    // failure did not come back, or stops the controls too (memory really short): a refusal.
    bool indexAtFault(const QString& read, const QStringList& controls);
    // Lets go of a reading connection a statement left failing without failing itself (the
    // engine's check reports a page it cannot read as a finding): the next db() is a new one.
    void settle();
    // The file's pages as this program reads them itself, to learn where the damage lies before
    // the engine meets it; nullptr where they cannot be read so.
    const dao::FilePages* pages();

private:
    int m_generation = 0;
    QString m_path;
    QString m_key;
    std::unique_ptr<dao::Database> m_hold;
    std::unique_ptr<dao::Database> m_reader;
    int m_cutShortPageSize = 0;
    std::unique_ptr<dao::FilePages> m_pages;
    bool m_pagesRead = false;
};

// Tells the window that waits what the maintenance is at (SetMaintenanceProgressHook), in the
// system's words ("正在读取表'FCKC'"); it is also where a refusal says the rebuild stopped.
void MaintenanceStep(const QString& doing);
// The page of the file read that the step is at, where the program knows it (until the next step).
void MaintenanceAtPage(qint64 page);
// Where the last step of this maintenance was, as a refusal names it: "读取表'FCKC'（第12页）";
// empty before its first step.
QString MaintenancePlace();
// A new maintenance starts: no step of an earlier one is named.
void MaintenanceStarts();

// The indexes of a table of db, in the order they were made.
QStringList IndexesOf(dao::Database& db, const QString& table);

// The first page of the tree of the object of that type ("table", "index") and name; 0 when
// there is none.
qint64 RootOf(dao::Database& db, const QString& type, const QString& name);

// The entries of one index of the source: the index's columns and, for each entry on a page that
// reads, its row id and values (typed as the table's columns read them); whole is false when
// some page of the index could not be read.
struct IndexRows {
    QStringList columns;
    QList<QPair<qint64, QVariantList>> entries;
    bool whole = true;
};
// Only the entries of the rows wanted, when given.
IndexRows ReadIndexRound(SourceFile& source, const QString& table, const QString& index,
                         const std::function<bool(qint64 rowid)>& wanted = {});

// The digests (dao::EntryDigest) of the entries of one index of the source by row id, read round
// its damage as ReadIndexRound reads it; whole is false when some page of the index could not be
// read. No columns: the index holds more than columns (an expression), and tells nothing here.
struct IndexDigests {
    QStringList columns;
    QMultiHash<qint64, quint32> entries;
    bool whole = true;
};
IndexDigests ReadIndexDigests(SourceFile& source, const QString& table, const QString& index);

// What a record of the source's table can be, from the table's definition in the source (its
// columns in order, the kinds of value each can hold) and the program's versions (the fewest
// fields a row of it has): what tells its cells from those of another table, or from bytes that
// are no record at all.
dao::RecordShape RecordShapeOf(dao::Database& source, const QString& table);

// The statement that writes one row of table, its row id first, then the columns named, as a
// rebuild writes a row it read on its own.
QString RowInsertStatement(const QString& table, const QStringList& columns);

// Whether a write of a row into the new file failed for what the row holds (a NULL where the
// table takes none, a row id or key another row has, a value a check refuses): the row is left
// out, never the whole. The engine's other failures of a write (a full disk) stop the rebuild.
bool RefusesRow(const dao::EngineError& e);

// Rows the program's definitions refuse once rebuilt: what and where, in the system's words.
struct RowsRefused {
    QString what;
};

// A row read off the source that the program's table refused (a NULL where it takes none, a row
// id another row has): left out of the rebuilt file, with its values as read and why.
struct RefusedRow {
    QString table;
    qint64 rowid = 0;
    QVariantList values; // the columns copied, as stored
    QString why;
};

// What a rebuild wrote: the rows per table, the tables with pages it could not read, and the
// rows the tables refused.
struct Rebuilt {
    QHash<QString, qint64> copied;
    QStringList unreadPages;
    QList<RefusedRow> refused;
};

// Gives the rows of source the program's own schema in the new, empty file fresh (the one
// connection every step of a rebuild writes it through, its references unchecked while rows
// arrive table by table): the tables bare, their rows copied column by column (and row id) read
// without any index, so a damaged index is never read, and only then the indexes built from
// those rows. A page of the source that cannot be read is gone round where the source can be
// read again (a held data file): every table is then copied on its own, those with such a page
// round it. A row a table refuses is left out (Rebuilt::refused); the rest of its table is copied
// row by row. beforeIndexes, when given, is run once the rows are in and before any index is
// built. Throws RowsRefused for rows the program's unique indexes refuse. fresh holds no
// transaction when this returns.
Rebuilt RebuildOwn(SourceFile& source, dao::Database& fresh, const OwnSchema& own,
                   const std::function<void(Rebuilt&)>& beforeIndexes = {});

// The new file of a rebuild at staging, made empty (whatever an earlier run left there goes),
// and opened for the steps that write it: references unchecked while rows arrive table by table.
std::unique_ptr<dao::Database> CreateRebuiltFile(const QString& staging);

} // namespace qz::data

// What a rebuild of a damaged file could not bring back, as far as the file still tells it (its
// tables counted, its indexes read round their damage), and what it wrote in place of rows the
// file could not give: the words a repair, a compaction and a restore say of it, and the list
// of every such row written beside the file. filemaintenance.cpp runs it around the rebuild.
#pragma once

#include "data/readround.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qz::data {

// What a file's table holds, counted through the table itself (read without an index, as a
// rebuild reads it) and through each of its indexes. A table page that lost cells behind a valid
// checksum reads short; its indexes still count the rows.
struct TableCount {
    QString table;
    qint64 rows = 0;                       // -1: a page of the table could not be read
    QList<QPair<QString, qint64>> indexes; // the indexes that could be read, with their counts
    bool unreadableIndex = false;          // one could not be read (damaged): the rebuild mends it
    // Per index, the sum of the digests of its entries (dao::EntryDigest) as the table's rows give
    // them and as the index's own entries do; an index missing from either was not summed. A row
    // the index does not name, or names with other values, makes the two differ: a page of the
    // table (or the index) changed behind a valid checksum reads as if whole, and counts alike.
    QHash<QString, qint64> rowDigests;
    QHash<QString, qint64> entryDigests;
    // The engine gave every row of the table, if only at a second reading (rows may still be -1):
    // none of its pages fails its checksum, though one may hold what a page cannot.
    bool readThrough = false;

    // Each index holds what the table holds, and each could be read.
    bool agrees() const;
    // The table's rows and the entries of one of its indexes, each read whole, disagree.
    bool rowsDisagree() const;
};

// Counts the tables to be copied, and sums the digests of their rows and index entries. What
// cannot be read is counted as such (the rebuild reads round it); a connection a failure leaves
// failing is replaced.
QList<TableCount> CountRows(SourceFile& source, const QList<QPair<QString, QStringList>>& copies);

// The tables without an index whose pages the engine's quick check finds at fault. Nothing counts
// their rows a second time, so a page that lost cells behind a valid checksum cannot be told from
// a table that holds fewer rows.
QStringList UnindexedAtFault(SourceFile& source, const QList<TableCount>& counts);

// How many of the tables counted hold, in the file db, the rows they held in the source.
int RowsOf(dao::Database& db, const QList<TableCount>& counts);

// One row the rebuilt file lacks, as the indexes of the source hold it.
struct LostRow {
    qint64 rowid = 0;
    QHash<QString, QVariant> values;
};

// The rows of one table that the indexes of the source name and the rebuilt file lacks.
struct LostRows {
    QString table;
    QStringList columns; // the table's, in order
    qint64 count = 0;    // -1: some are short, how many nobody can tell
    QList<LostRow> rows; // in row id order
    // For a count nobody can tell, why not; for a count, why more may be short than those named.
    QString why;
};

// A row written in place of a lost row that rows of the rebuilt file refer to, from what the
// file still tells of it: its index entries and the rows that name it.
struct StandIn {
    QString table;
    qint64 lostRowid = 0; // the lost row it stands in for, as the indexes named it; 0 when none did
    QList<QPair<QString, QVariant>> values; // the columns the file told, in the table's order
    QStringList untold;                     // the columns it did not tell, in the table's order
    QString note;                           // what was written of its own accord, and why
};

// A row read off the file that was not put into the rebuilt file because nothing proves where it
// belongs: a leaf no readable tree reaches that fits more than one table, a row id two pages
// offer, a row no whole index of its table names. Listed with its values as found; never
// written into a table by guess.
struct UnplacedRow {
    QStringList tables;  // the tables it may belong to, in the order the file lists them
    QStringList columns; // with one table: its columns, naming values; else empty
    qint64 rowid = 0;
    QVariantList values; // as the page holds them
    QString why;         // why it was not placed, in the system's words
};

// A row written as its table's page holds it that an index of the table holds otherwise (names
// its row id with other values) or, read whole, does not name, where nothing else tells which of
// the two a change behind a valid checksum reached: named for the clerk to check, with what each
// side holds.
struct DoubtedRow {
    QString table;
    qint64 rowid = 0;
    QList<QPair<QString, QVariant>> key; // the columns that name the row, as the page holds them
    struct Difference {
        QString index;
        QString column;   // empty: the index does not name the row (named false), or differs in no value shown
        QVariant onPage;  // the column's value as the row holds it
        QVariant inIndex; // and as the index holds it
        bool named = true;
    };
    QList<Difference> differences;
};

// What a rebuild says beyond its rows copied.
struct RebuildReport {
    QList<LostRows> lost;
    QList<StandIn> standIns;
    QList<UnplacedRow> unplaced;
    QList<DoubtedRow> doubted;
    // What else is said of the rebuild, a sentence each: a file cut short, rows written anew.
    QStringList notes;
    // The version row or the operator "admin" was written anew (said among the notes).
    bool writtenAnew = false;

    // Some row of the file did not come back, or not as it was.
    bool lostAny() const { return !lost.isEmpty() || !standIns.isEmpty() || !unplaced.isEmpty(); }
    // That, or some row came back that nobody can vouch for.
    bool lossy() const { return lostAny() || !doubted.isEmpty(); }
};

// What the tables lost in the rebuild into fresh, as far as the indexes of the source tell: the
// rows an index holds and the new file does not, by their columns in the table's order; and the
// tables whose loss no index can tell: pages that could not be read (rebuilt.unreadPages), or
// without an index and at fault (suspects). Every index is read round its own damage.
QList<LostRows> LostRowsOf(SourceFile& source, dao::Database& fresh, const QList<TableCount>& counts,
                           const Rebuilt& rebuilt, const QStringList& suspects,
                           const QList<QPair<QString, QStringList>>& copies);

// "列=值，列=值" of a row in the order of columns, its empty columns left out.
QString RowText(const QStringList& columns, const QHash<QString, QVariant>& values);

// Writes the list of report's rows to path; false when it would hold no row (it is then not
// written) or cannot be written.
bool WriteLostRowsList(const QString& path, const RebuildReport& report);

// The lines that say what report holds, the rows shown as far as a message can, and where the
// list is when one was written (list empty otherwise).
QStringList LostRowsLines(const RebuildReport& report, const QString& list);

// Where the list of the rows a rebuild lost is written, beside file, named after it.
QString LostRowsListPath(const QString& file);

} // namespace qz::data

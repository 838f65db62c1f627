// The rows a rebuild copied, checked against the indexes of the file it read them from. A page
// changed behind a valid checksum (memory, a program's fault) reads as if whole: the engine gives
// whatever it finds there as a row, and the check of the file only says the table and its indexes
// disagree. The indexes are witnesses the change did not reach: a row none of them names, or names
// with other values, is what the page made up; a row they name that is not there is what it
// lost; where a table has no index, the page reader tells which rows lie on cells that read
// whole. filemaintenance.cpp runs this between the copy and the building of the indexes, for the
// tables whose rows and index entries disagree (TableCount::rowsDisagree) and those without an
// index that the engine's check finds at fault. Where one index alone holds against a row and
// nothing else does, nobody can tell whether the row or the index changed: the row stays as it
// reads and is named, never kept silently.
#pragma once

#include "data/lostrows.h"

namespace qz::data {

// What the check of the rows against the indexes found: the rows taken out, listed as found,
// and the rows kept that an index holds otherwise.
struct RowCheck {
    QList<UnplacedRow> unplaced;
    QList<DoubtedRow> doubted;
};

// In the new file fresh, for each of tables: takes out the rows no whole cell of the table's
// leaves holds (where the engine read the whole table and this program reads its pages), the rows
// the table's indexes disown (no whole index names them) and the rows they contradict (an index
// names the row id with other values), these two where the engine's check of the source names the
// page the row lies on, or two witnesses agree against it; lists them as found, not placed, with
// their values as read. A row one index alone holds against that stays is named as doubted, by
// its key (the columns of the table's first unique index, else of its first), with what the
// index holds. A row the copy refused (rebuilt.refused) that the indexes name as it is takes the
// place of one taken out; one that is the row placed at its row id, read twice, is no finding.
// rebuilt.copied follows. LostRowsOf then names what the indexes hold of the rows taken out.
RowCheck CheckRowsAgainstIndexes(SourceFile& source, dao::Database& fresh, const QStringList& tables,
                                 const QList<TableCount>& counts, Rebuilt& rebuilt, const OwnSchema& own);

// The rows the copy refused that no lost row names (LostRowsOf names the others, as the indexes
// hold them): listed as found, not placed.
QList<UnplacedRow> RefusedRowsUnplaced(const Rebuilt& rebuilt, const QList<LostRows>& lost,
                                       const QList<QPair<QString, QStringList>>& copies);

// Takes every row of table out of the new file fresh, listed as found, not placed, for why.
QList<UnplacedRow> TakeOutRows(dao::Database& fresh, const QString& table, const QString& why);

} // namespace qz::data

// The rows a rebuild writes in place of rows the damage took that the rebuilt file cannot do
// without: a stand-in for each lost row that kept rows still refer to (a drug their batches and
// lines name, the header of kept lines), the version row, the operator "admin". Each is built
// only from what the file still tells, or as a new data file holds it, and is said by name; none
// carries a mark of its own in the file.
#pragma once

#include "data/lostrows.h"

#include <QDate>
#include <QString>

namespace qz::data {

// Writes into the rebuilt file fresh, for every row its rows refer to and it lacks, a
// stand-in from what the file tells of it: the values the indexes held of the lost row (lost),
// and what the rows that name it hold. A drug gets its batches' loose unit, and as its whole unit
// the one other unit its kept lines name with an empty pack ratio (nothing kept tells it), else
// the loose unit alone at ratio 1; a document names no partner the file does not tell.
QList<StandIn> WriteStandIns(dao::Database& fresh, const QList<LostRows>& lost);

// Writes the version row of a file whose `System` row could not be read: version, with today's
// stamps as every opening writes them. Returns what is said of it.
QString WriteVersionRow(dao::Database& fresh, const QString& version, const QDate& today);

// Writes the operator "admin" into the rebuilt file fresh as a new data file holds it, when
// the row was lost (`Users` lost rows and the file has no "admin"); a row that was read is never
// touched. The row written is taken out of lost (and out of its count). Returns what is said of
// it, naming the other operators the indexes tell were lost; empty when nothing was written.
QString WriteAdminIfLost(dao::Database& fresh, QList<LostRows>& lost);

} // namespace qz::data

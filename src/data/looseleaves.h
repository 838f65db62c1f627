// The rows of a damaged file that lie on table leaves no readable tree reaches any more (below an
// inner page of their table that does not read, or left aside by a pointer changed behind its
// checksum): what a rebuild gives back of them, and what it only lists. The engine cannot read a
// page no tree reaches; the program's own page reader does (dao::TreePages::looseLeaves).
// filemaintenance.cpp runs it between the rebuild and the naming of the rows lost.
#pragma once

#include "data/lostrows.h"

namespace qz::data {

// After RebuildOwn wrote fresh from source: finds the table leaves of source no readable tree
// reaches, for the tables with pages that did not read (rebuilt.unreadPages) and those of uneven
// (tables whose rows and indexes disagree) whose whole indexes name rows fresh lacks, and writes into
// fresh each row of a leaf that fits one of them alone where its tree left rows unreached (never
// where the table's own leaf fails: a freed copy of it is older), that no other such page offers
// as well, that every entry of the table's indexes agrees with and that a whole index names,
// written as the rebuild writes a row it read on its own (its row id kept, its values as the page
// stores them); rebuilt.copied counts them. A leaf's rows are proven by what the file holds,
// never by a guess: the rows read and not written are returned, each with why.
QList<UnplacedRow> PlaceLooseLeaves(SourceFile& source, dao::Database& fresh, const QStringList& uneven,
                                    const QList<QPair<QString, QStringList>>& copies, Rebuilt& rebuilt);

} // namespace qz::data

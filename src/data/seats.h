// The list of seats signed on to a data file (`NetUser`): one row per operator at a computer,
// written at login and deleted at sign-off; a change of operator leaves it as the login wrote it. Every
// seat's row is found by operator AND computer, so the same operator signed on at another
// computer stays listed. The computer is this one unless told otherwise.
#pragma once

#include "platform/os/computername.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qz::dao { class Database; }

namespace qz::data {

// Writes this seat's row: the row of this operator AND this computer is refreshed (its Time),
// or added when there is none. True when the row already existed (the previous run did not
// sign off, or the operator is logged in twice on this computer). Throws the engine's error.
bool RegisterSeat(dao::Database& db, const QString& userName, const QDateTime& now,
                  const QString& computer = os::ComputerName());

// Deletes this seat's row. Returns the rows deleted. Throws the engine's error.
int SignOffSeat(dao::Database& db, const QString& userName, const QString& computer = os::ComputerName());

// The seats of OTHER computers than the given one, as "操作员（计算机）"; a row without a
// computer name counts as another computer. Throws the engine's error. A second program on
// this computer is no row here: Database::openElsewhere() sees it.
QStringList OtherSeatsOnline(dao::Database& db, const QString& computer = os::ComputerName());

// The rows of OTHER computers' seats (as OtherSeatsOnline names them) while no other program
// has the file open: seats left by a program that crashed. Empty while any other program has
// it open, and whenever the file's lock cannot tell (dao::PresenceReachesOthers), as a share
// whose locks stay on this computer answers "nobody" too. Ask before any lock is taken:
// the user's Yes makes those names `confirmed` for ClearStaleSeats. Throws the engine's error.
QStringList StaleSeats(dao::Database& db, const QString& computer = os::ComputerName());

// The question that names them.
QString StaleSeatsQuestion(const QStringList& seats);

// Under the caller's write lock: deletes the other computers' rows when every one of them is
// among `confirmed` and still no other program has the file open (checked again now); true
// then, or when there were none. False, deleting nothing, otherwise. Throws the engine's error.
bool ClearStaleSeats(dao::Database& db, const QStringList& confirmed, const QString& computer = os::ComputerName());

} // namespace qz::data

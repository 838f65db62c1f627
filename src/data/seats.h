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

} // namespace qz::data

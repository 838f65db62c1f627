// The rules of the login window that need no window: the store name for the caption, the
// password check and the seat's row in `NetUser`. The login window reads its controls, calls
// these and shows the result.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace qz::dao { class Database; }

namespace qz::shell {

// The store name the login caption shows after "登陆：": the only row of `Chain_Store`, or the
// last head store (a row whose 上级店名 equals its 连锁店名) when there are several; "" when
// there is none. A file without `Chain_Store` gives "" after the alert
// "此数据版本太低，需升级数据库！"; any other failure is reported through ShowError and gives "".
QString GetStoreName(dao::Database& db);

// Whether the typed password opens the operator whose stored `PWD` is given: exact and
// case-sensitive; a Null `PWD` never matches.
bool PasswordMatches(const QVariant& storedPwd, const QString& typed);

// Writes this seat's row of `NetUser`: the row of this operator AND this computer is refreshed
// (its Time), or added when there is none; rows of the same operator on other computers stay.
// True when this seat's row already existed (the previous run did not sign off, or the
// operator is logged in twice on this computer). Throws the engine's error.
bool RegisterSeat(dao::Database& db, const QString& userName, const QString& computer, const QDateTime& now);

} // namespace qz::shell

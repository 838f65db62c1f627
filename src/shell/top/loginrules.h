// The rules of the login window that need no window: the store name for the caption and the
// password check. The login window reads its controls, calls these and shows the result.
#pragma once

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

} // namespace qz::shell

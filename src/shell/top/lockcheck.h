// The unlock rule of the lock window: the logged-in operator types the password again.
#pragma once

#include <QString>

namespace qz::dao { class Recordset; }

namespace qz::shell {

enum class UnlockResult {
    Unlocked,        // the password is the operator's
    WrongPassword,   // another text (an operator without a password never unlocks)
    OperatorDeleted, // the operator's row has gone from `Users` since the login
};

// Finds the operator's row in `users` (the shared dynaset over `Users`; the found row becomes
// its current row) and compares the typed text with its `PWD`, exactly.
UnlockResult CheckUnlockPassword(dao::Recordset& users, const QString& operatorName, const QString& typed);

} // namespace qz::shell

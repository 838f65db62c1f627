/*
 * Checks the lock window's password by finding the operator's row and handing its stored value to
 * PasswordMatches.
 */
#include "shell/top/lockcheck.h"

#include "platform/dao/recordset.h"
#include "shell/top/loginrules.h"

namespace qz::shell {

UnlockResult CheckUnlockPassword(dao::Recordset& users, const QString& operatorName, const QString& typed)
{
    // The search has to succeed before PWD is read, since the field belongs to the current row.
    if (!users.findFirst({{QStringLiteral("姓名"), dao::CompareOp::Equal, operatorName}}))
        return UnlockResult::OperatorDeleted;
    return PasswordMatches(users.field(QStringLiteral("PWD")).value(), typed) ? UnlockResult::Unlocked
                                                                               : UnlockResult::WrongPassword;
}

} // namespace qz::shell

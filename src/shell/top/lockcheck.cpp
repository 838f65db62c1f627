#include "shell/top/lockcheck.h"

#include "platform/dao/recordset.h"

namespace qz::shell {

UnlockResult CheckUnlockPassword(dao::Recordset& users, const QString& operatorName, const QString& typed)
{
    if (!users.findFirst({{QStringLiteral("姓名"), dao::CompareOp::Equal, operatorName}}))
        return UnlockResult::OperatorDeleted;
    const QVariant pwd = users.field(QStringLiteral("PWD")).value();
    if (pwd.isNull())
        return UnlockResult::WrongPassword;
    return pwd.toString() == typed ? UnlockResult::Unlocked : UnlockResult::WrongPassword;
}

} // namespace qz::shell

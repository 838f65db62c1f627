#include "data/rights.h"

#include "data/reporter.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"


namespace qz::data {

bool HasRight(const QString& right)
{
    try {
        dao::Recordset* users = Shared().UsersRs.get();
        if (!users)
            return false;
        if (users->field(right).toBool())
            return true;
    } catch (const dao::EngineError& e) {
        // A data file older than the right: nobody can be refused what the file cannot record.
        return e.number() == dao::ErrorNumber::ItemNotFound;
    } catch (...) {
        // Any other read failure refuses the right, without a message of its own.
        return false;
    }
    Alert(QStringLiteral("对不起，您无") + right + QStringLiteral("权限!请通过admin为您设置此权限！"), 3000,
                         AlertSound::Stop);
    return false;
}

} // namespace qz::data

#include "data/shareddata.h"

#include "platform/dao/engineerror.h"

namespace qz::data {

void DataObjects::release()
{
    for (auto* rs : {&SystemRs, &PrintSetupRs, &UsersRs, &OperatorListRs, &AutoNumRs, &DrugCatalogRs, &StoreRoomRs,
                     &StockRs, &SupplierRs, &CustomerRs})
        rs->reset();
    MainDatabase = nullptr;
    MainWorkspace.reset();
}

DataObjects& Shared()
{
    static DataObjects objects;
    return objects;
}

namespace {
[[noreturn]] void throwNotOpen()
{
    throw dao::EngineError(dao::ErrorNumber::ObjectInvalid, QStringLiteral("对象无效或不再被设置。"));
}
} // namespace

dao::Database& SharedDatabase()
{
    DataObjects& objects = Shared();
    if (!objects.MainDatabase)
        throwNotOpen();
    return *objects.MainDatabase;
}

dao::Recordset& SharedRecordset(const std::unique_ptr<dao::Recordset>& rs)
{
    if (!rs)
        throwNotOpen();
    return *rs;
}

Session& session()
{
    static Session s;
    return s;
}

} // namespace qz::data

#include "data/shareddata.h"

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

Session& session()
{
    static Session s;
    return s;
}

} // namespace qz::data

/*
 * Holds the program's one DataObjects and one Session as function-local statics, built on first
 * use, and hands out references to them. SharedDatabase and SharedRecordset turn an unset pointer
 * into an EngineError, so a caller can catch it instead of dereferencing null.
 */
#include "data/shareddata.h"

#include "platform/dao/engineerror.h"

namespace qz::data {

void DataObjects::release()
{
    // Listed by hand: a recordset member added to DataObjects must be added here too, or it would
    // outlive its database.
    for (auto* rs : {&SystemRs, &PrintSetupRs, &UsersRs, &OperatorListRs, &AutoNumRs, &DrugCatalogRs, &StoreRoomRs,
                     &StockRs, &SupplierRs, &CustomerRs})
        rs->reset();
    // Cleared before the workspace that owns the database goes, so the pointer never dangles.
    MainDatabase = nullptr;
    MainWorkspace.reset();
}

void DataObjects::openLookupRecordsets(dao::Database& db)
{
    DrugCatalogRs = db.openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
    StoreRoomRs = db.openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
    StockRs = db.openRecordset(QStringLiteral("FCKC"), dao::RecordsetType::Table);
    SupplierRs = db.openRecordset(QStringLiteral("供货单位"), dao::RecordsetType::Table);
    CustomerRs = db.openRecordset(QStringLiteral("分销客户"), dao::RecordsetType::Table);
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

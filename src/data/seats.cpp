#include "data/seats.h"

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/transaction.h"

namespace qz::data {

bool RegisterSeat(dao::Database& db, const QString& userName, const QDateTime& now, const QString& computer)
{
    dao::Transaction tx(db);
    db.execute(QStringLiteral("UPDATE \"NetUser\" SET \"UserName\" = ?, \"Time\" = ?, \"Computer\" = ? "
                              "WHERE \"UserName\" = ? AND \"Computer\" = ?"),
               {userName, now, computer, userName, computer});
    const bool existed = db.recordsAffected() > 0;
    if (!existed)
        db.execute(QStringLiteral("INSERT INTO \"NetUser\" (\"UserName\", \"Time\", \"Computer\") VALUES (?, ?, ?)"),
                   {userName, now, computer});
    tx.commit();
    return existed;
}

int SignOffSeat(dao::Database& db, const QString& userName, const QString& computer)
{
    db.execute(QStringLiteral("DELETE FROM \"NetUser\" WHERE \"UserName\" = ? AND \"Computer\" = ?"),
               {userName, computer});
    return db.recordsAffected();
}

QStringList OtherSeatsOnline(dao::Database& db, const QString& computer)
{
    auto rs = db.openRecordset(QStringLiteral("SELECT \"UserName\", \"Computer\" FROM \"NetUser\" "
                                              "WHERE \"Computer\" IS NULL OR \"Computer\" <> ?"),
                               dao::RecordsetType::Snapshot, {computer});
    QStringList seats;
    for (; !rs->eof(); rs->moveNext())
        seats << rs->field(0).toString() + QStringLiteral("（") + rs->field(1).toString() + QStringLiteral("）");
    return seats;
}

} // namespace qz::data

/*
 * Maintains the NetUser rows that record which operator is signed on at which computer, and
 * removes rows that other computers left behind. The removal takes three steps: StaleSeats
 * collects display names, StaleSeatsQuestion words them for the user, and ClearStaleSeats reads
 * the table again and compares it with the confirmed names. Nothing is remembered between the
 * steps, so the display text built by OtherSeatsOnline is what ties a confirmation to a row.
 */
#include "data/seats.h"

#include "platform/dao/database.h"
#include "platform/dao/presence.h"
#include "platform/dao/recordset.h"
#include "platform/dao/transaction.h"

namespace qz::data {

bool RegisterSeat(dao::Database& db, const QString& userName, const QDateTime& now, const QString& computer)
{
    dao::Transaction tx(db);
    db.execute(QStringLiteral("UPDATE \"NetUser\" SET \"UserName\" = ?, \"Time\" = ?, \"Computer\" = ? "
                              "WHERE \"UserName\" = ? AND \"Computer\" = ?"),
               {userName, now, computer, userName, computer});
    // Read before the INSERT runs, because the count belongs to the latest statement.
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
    // In SQL a NULL Computer never satisfies <>, so without the IS NULL test such rows would drop
    // out of the list.
    auto rs = db.openRecordset(QStringLiteral("SELECT \"UserName\", \"Computer\" FROM \"NetUser\" "
                                              "WHERE \"Computer\" IS NULL OR \"Computer\" <> ?"),
                               dao::RecordsetType::Snapshot, {computer});
    QStringList seats;
    for (; !rs->eof(); rs->moveNext())
        seats << rs->field(0).toString() + QStringLiteral("（") + rs->field(1).toString() + QStringLiteral("）");
    return seats;
}

QStringList StaleSeats(dao::Database& db, const QString& computer)
{
    if (!dao::PresenceReachesOthers(db) || db.openElsewhere())
        return {};
    return OtherSeatsOnline(db, computer);
}

QString StaleSeatsQuestion(const QStringList& seats)
{
    return QStringLiteral("其他计算机上的操作员：") + seats.join(QStringLiteral("、"))
           + QStringLiteral("仍登记为在线，但现在没有其他程序打开数据文件（可能是那台计算机上的程序异常退出）。"
                            "是否清除这些登记并继续？");
}

bool ClearStaleSeats(dao::Database& db, const QStringList& confirmed, const QString& computer)
{
    // Read afresh: a seat registered after the question was asked is not in confirmed and stops
    // the delete.
    const QStringList seats = OtherSeatsOnline(db, computer);
    if (seats.isEmpty())
        return true;
    if (confirmed.isEmpty() || !dao::PresenceReachesOthers(db) || db.openElsewhere())
        return false;
    for (const QString& seat : seats)
        if (!confirmed.contains(seat))
            return false;
    // Must keep the same condition as OtherSeatsOnline, so that the rows deleted are the rows just
    // compared.
    db.execute(QStringLiteral("DELETE FROM \"NetUser\" WHERE \"Computer\" IS NULL OR \"Computer\" <> ?"), {computer});
    return true;
}

} // namespace qz::data

/*
 * Collects what is known of one slip line by a seek in the shared catalogue recordset and, on
 * request, one query on the batch stock.
 */
#include "printing/movement/slipfacts.h"

#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

namespace qz::printing {

SlipLineFacts LookUpSlipLine(const QString& code, const QString& batch, const QString& room, bool withBatch)
{
    SlipLineFacts f;
    // Without a code neither source is read, and the defaults mean nothing was found.
    if (code.isEmpty())
        return f;
    dao::Recordset& rs = data::SharedRecordset(data::Shared().DrugCatalogRs);
    // The seek runs on the current index, so it is chosen first; both steps change the shared
    // recordset.
    rs.setIndex(QStringLiteral("编号"));
    if (rs.seek(QStringLiteral("="), code) && !rs.noMatch()) {
        f.inCatalogue = true;
        f.form = rs.field(QStringLiteral("剂型")).value().toString();
        f.maker = rs.field(QStringLiteral("生产企业")).value().toString();
        f.approval = rs.field(QStringLiteral("批准文号")).value().toString();
    }
    if (!withBatch)
        return f;
    // The room is bound twice, for the flag in the third column and for the sort that puts its
    // batch first.
    data::SharedDatabase().forEachRow(
        QStringLiteral("SELECT \"剂型\", \"效期\", \"库房\" = ? FROM \"FCKC\" WHERE \"编号\" = ? AND \"批号\" = ? "
                       "ORDER BY \"库房\" = ? DESC, \"Index\" LIMIT 1"),
        {room, code, batch, room}, [&](const QVariantList& r) {
            f.hasBatchRow = true;
            f.batchForm = r.value(0).toString();
            f.expiry = r.value(1);
            f.batchInRoom = r.value(2).toInt() != 0;
            return false;
        });
    return f;
}

} // namespace qz::printing

#include "shell/core/dataclearing.h"

#include "data/documentkinds.h"
#include "data/schema.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/sqltext.h"
#include "platform/dao/transaction.h"

namespace qz::shell {

namespace {

const data::DocumentKindInfo* documentKind(const QString& header)
{
    const auto kind = data::KindOfHeaderTable(header);
    return kind ? &data::KindInfo(*kind) : nullptr;
}

int countRows(dao::Database& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + dao::quoteIdentifier(table)).toInt();
}

} // namespace

const QList<DocumentClearing>& DocumentClearingOrder()
{
    static const QList<DocumentClearing> order = {
        {"采购计划", "清除所有采购计划单？"}, {"入库资料", "清除所有入库进仓单？"},
        {"库存调拨", "清除所有库存调拨单？"}, {"库存损耗", "清除所有库存损耗单？"},
        {"药品销售", "清除所有药品销售单？"}, {"药品请领", "清除所有药品请领单？"},
        {"库存盘点", "清除所有库存盘点单？"}, {"库存退货", "清除所有库存退货单？"},
    };
    return order;
}

ClearingResult ClearDocumentsAndStock(dao::Database& db, const QStringList& headers, bool stock)
{
    // Table names come from the fixed list of document kinds only, never from the caller's text.
    QList<const data::DocumentKindInfo*> kinds;
    for (const QString& header : headers) {
        const data::DocumentKindInfo* kind = documentKind(header);
        if (!kind)
            throw dao::EngineError(dao::ErrorNumber::TableNotFound,
                                   QStringLiteral("找不到表 '%1'。").arg(header));
        kinds.append(kind);
    }

    ClearingResult result;
    dao::Transaction tx(db);
    for (const data::DocumentKindInfo* kind : kinds) {
        // The lines go first and by table, so lines of a file without the cascading relation
        // (or lines whose header is already gone) leave with their kind as well.
        db.execute(QStringLiteral("DELETE FROM ") + dao::quoteIdentifier(kind->lineTable));
        db.execute(QStringLiteral("DELETE FROM ") + dao::quoteIdentifier(kind->headerTable));
        result.deleted += db.recordsAffected();
    }
    if (stock) {
        db.execute(QStringLiteral("DELETE FROM \"FCKC\""));
        result.deleted += db.recordsAffected();
    }
    tx.commit();
    return result;
}

ClearingResult ClearDrugCatalog(dao::Database& db)
{
    // A drug stays while any batch row or document line names it: the same rows the relations
    // protect, asked for directly so that one statement removes all the others.
    QStringList named = {QStringLiteral("FCKC")};
    for (const data::DocumentKindInfo& kind : data::DocumentKinds())
        named << kind.lineTable;
    QStringList conditions;
    for (const QString& table : named)
        conditions << QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 AS r WHERE r.\"编号\" = \"药品名录\".\"编号\")")
                          .arg(dao::quoteIdentifier(table));

    ClearingResult result;
    dao::Transaction tx(db);
    db.execute(QStringLiteral("DELETE FROM \"药品名录\" WHERE ") + conditions.join(QStringLiteral(" AND ")));
    result.deleted = db.recordsAffected();
    result.kept = countRows(db, QStringLiteral("药品名录"));
    tx.commit();
    return result;
}

} // namespace qz::shell

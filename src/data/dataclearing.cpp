#include "data/dataclearing.h"

#include "data/documentkinds.h"
#include "data/readinmarks.h"
#include "data/seats.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/sqltext.h"
#include "platform/dao/transaction.h"

namespace qz::data {

namespace {

const DocumentKindInfo* documentKind(const QString& header)
{
    const auto kind = KindOfHeaderTable(header);
    return kind ? &KindInfo(*kind) : nullptr;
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
    QList<const DocumentKindInfo*> kinds;
    for (const QString& header : headers) {
        const DocumentKindInfo* kind = documentKind(header);
        if (!kind)
            throw dao::EngineError(dao::ErrorNumber::TableNotFound,
                                   QStringLiteral("找不到表 '%1'。").arg(header));
        kinds.append(kind);
    }

    ClearingResult result;
    dao::Transaction tx(db);
    for (const DocumentKindInfo* kind : kinds) {
        // The lines go first and by table, so lines of a file without the cascading relation
        // (or lines whose header is already gone) leave with their kind as well.
        db.execute(QStringLiteral("DELETE FROM ") + dao::quoteIdentifier(kind->lineTable));
        db.execute(QStringLiteral("DELETE FROM ") + dao::quoteIdentifier(kind->headerTable));
        result.deleted += db.recordsAffected();
    }
    // The marks of documents read in go with them; those of kinds kept stay.
    DropMarksOfGoneDocuments(db);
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
    for (const DocumentKindInfo& kind : DocumentKinds())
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

QString ClearingStatusText(const QString& headerTable)
{
    return QStringLiteral("正在清理") + headerTable + QStringLiteral("数据...");
}

OldDocumentsResult ClearDocumentsBefore(dao::Database& db, const QDate& day, const ClearingStep& step,
                                        const QString& computer, const QStringList& clearSeats)
{
    OldDocumentsResult result;
    if (!day.isValid()) {
        result.message = QStringLiteral("清除日期无效，数据文件未改动");
        return result;
    }

    // The lock comes first: a seat that signs on or saves after the check waits for the commit.
    dao::Transaction tx(db);
    const QStringList seats = OtherSeatsOnline(db, computer);
    if (!seats.isEmpty() && !ClearStaleSeats(db, clearSeats, computer)) {
        // The same words as the compaction's refusal: the operator meets one rule for both.
        result.message = QStringLiteral("其他计算机上的操作员正在使用系统：") + seats.join(QStringLiteral("、"))
                         + QStringLiteral("。请他们退出系统后再试，数据文件未改动");
        return result;
    }

    // The day is bound as a value (the dao layer writes it as "YYYY-MM-DD 00:00:00", the form
    // every date column holds), so the comparison is the stored text's own order.
    const QVariantList bound{day};
    for (const DocumentClearing& entry : DocumentClearingOrder()) {
        const DocumentKindInfo* kind = documentKind(QString::fromUtf8(entry.header));
        if (step)
            step(kind->headerTable);
        const QString header = dao::quoteIdentifier(kind->headerTable);
        // The lines go by their own statement, ahead of the headers: the cascading relation
        // would take them one document at a time, and a file whose relation is missing would
        // keep them.
        db.execute(QStringLiteral("DELETE FROM %1 WHERE \"单号\" IN (SELECT \"单号\" FROM %2 WHERE \"日期\" < ?)")
                       .arg(dao::quoteIdentifier(kind->lineTable), header),
                   bound);
        result.lines += db.recordsAffected();
        db.execute(QStringLiteral("DELETE FROM %1 WHERE \"日期\" < ?").arg(header), bound);
        result.documents += db.recordsAffected();
    }
    DropMarksOfGoneDocuments(db);
    // Every supplier's running amount starts again, whatever the day; customers keep theirs.
    db.execute(QStringLiteral("UPDATE \"供货单位\" SET \"发生金额\" = 0"));
    result.suppliersReset = db.recordsAffected();
    tx.commit();
    result.ok = true;
    return result;
}

} // namespace qz::data

#include "data/batchrename.h"

#include "data/reporter.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/transaction.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <iterator>

namespace qz::data {

namespace {

int setBatchRows(const QString& sql, const QVariantList& params, const QString& newBatch)
{
    auto rs = SharedDatabase().openRecordset(sql, dao::RecordsetType::Dynaset, params);
    const QString column = QStringLiteral("批号");
    while (!rs->eof()) {
        rs->edit();
        rs->field(column).setValue(newBatch);
        rs->update();
        rs->moveNext();
    }
    return rs->recordCount();
}

// The batch-carrying line tables with their headers, in the order the report lists them.
struct LineTable {
    const char* lines;
    const char* header;
};
constexpr LineTable RenamedTables[] = {
    {"入库药品", "入库资料"}, {"请领药品", "药品请领"}, {"退货药品", "库存退货"}, {"损耗药品", "库存损耗"},
    {"调拨药品", "库存调拨"}, {"盘点明细", "库存盘点"}, {"销售药品", "药品销售"},
};

} // namespace

float SetBatchInQuery(const QString& sql, const QVariantList& params, const QString& sNewBatch)
{
    try {
        return float(setBatchRows(sql, params, sNewBatch));
    } catch (...) {
        ShowError(0);
        return 0;
    }
}

namespace {

// The batch row's 进货日期 as the caller formatted it. A Null or unreadable day gives an
// invalid date: compared as text it would reach back to the first document ever stored.
QDate fromDay(const QString& text)
{
    const QString trimmed = text.trimmed();
    QDate day = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        day = QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd HH:mm:ss")).date();
    return day;
}

bool hasLineKey(dao::Database& db, const QString& table)
{
    for (const dao::FieldInfo& f : db.columns(table))
        if (f.name.compare(LineBatchKeyColumn, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString marks(qsizetype count)
{
    QStringList m;
    for (qsizetype i = 0; i < count; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

// The lines of one table that name one of rows follow it: its new key and batch, whatever their
// date or 批号. One statement, so that a new key equal to another row's old key is never
// followed twice. Returns the lines changed.
int followRows(dao::Database& db, const QString& table, const QStringList& drugCodes, const QString& batch,
               const QList<RowKeyChange>& rows)
{
    QVariantList params{batch};
    QString cases;
    QVariantList olds;
    for (const RowKeyChange& r : rows) {
        cases += QStringLiteral(" WHEN ? THEN ?");
        params << r.from << r.to;
        olds << r.from;
    }
    for (const QString& code : drugCodes)
        params << code;
    params += olds;
    // 编号 leads: the line tables are indexed on it, the key column is not.
    db.execute(QStringLiteral("UPDATE \"%1\" SET \"批号\" = ?, \"%2\" = CASE \"%2\"%3 END "
                              "WHERE \"编号\" IN (%4) AND \"%2\" IN (%5)")
                   .arg(table, LineBatchKeyColumn, cases, marks(drugCodes.size()), marks(olds.size())),
               params);
    return db.recordsAffected();
}

} // namespace

int ReKeyBatchLines(dao::Database& db, const QStringList& drugCodes, const QString& sBatch, const QString& sOldKey,
                    const QString& sNewKey)
{
    if (sOldKey == sNewKey || drugCodes.isEmpty())
        return 0;
    int changed = 0;
    for (const LineTable& t : RenamedTables) {
        const QString table = QString::fromUtf8(t.lines);
        if (hasLineKey(db, table))
            changed += followRows(db, table, drugCodes, sBatch, {{sOldKey, sNewKey}});
    }
    return changed;
}

QList<int> RenameBatchLines(dao::Database& db, const QString& sBianHao, const QString& sOldBatch,
                            const QString& sNewBatch, const QDate& fromDay, const QList<RowKeyChange>& rows)
{
    QList<int> counts;
    dao::Transaction tx(db);
    for (const LineTable& t : RenamedTables) {
        const QString table = QString::fromUtf8(t.lines);
        const bool keyed = hasLineKey(db, table);
        int changed = keyed && !rows.isEmpty() ? followRows(db, table, {sBianHao}, sNewBatch, rows) : 0;
        // A line that names no row cannot tell which delivery it moved: the batch's day decides.
        const QString unnamed = keyed ? QStringLiteral(" AND coalesce(\"%1\", '') = ''").arg(LineBatchKeyColumn) : QString();
        db.execute(QStringLiteral("UPDATE \"%1\" SET \"批号\" = ? WHERE \"批号\" = ? AND \"编号\" = ?%3 AND \"单号\" IN "
                                  "(SELECT \"单号\" FROM \"%2\" WHERE \"日期\" >= ?)")
                       .arg(table, QString::fromUtf8(t.header), unnamed),
                   {sNewBatch, sOldBatch, sBianHao, fromDay});
        changed += db.recordsAffected();
        counts << changed;
    }
    tx.commit();
    return counts;
}

QString BatchRenameReport(const QList<int>& counts)
{
    QStringList lines;
    for (qsizetype i = 0; i < qsizetype(std::size(RenamedTables)); ++i)
        lines << QString::fromUtf8(RenamedTables[i].lines) + QLatin1Char(':')
                     + QString::number(i < counts.size() ? counts[i] : 0);
    return QStringLiteral("由于更改此药品的批号，因此，为保证此批号药品单据的一致，包含此药品单据的批号已被同步更新！")
        + QLatin1Char('\r') + QStringLiteral("----------------") + QLatin1Char('\r') + lines.join(QLatin1Char('\r'));
}

bool RenameBatchInDocuments(const QString& sBianHao, const QString& sOldBatch, const QString& sNewBatch,
                            const QString& sFromDay)
{
    const QDate day = fromDay(sFromDay);
    if (!day.isValid()) {
        Alert(QStringLiteral("此批次的进货日期无效，单据中的批号未同步更新！"), 3000, AlertSound::Stop);
        return false;
    }
    QList<int> counts;
    try {
        counts = RenameBatchLines(SharedDatabase(), sBianHao, sOldBatch, sNewBatch, day);
    } catch (...) {
        ShowError(0);
        return false;
    }
    Alert(BatchRenameReport(counts), 3000, AlertSound::Warning);
    return true;
}

} // namespace qz::data

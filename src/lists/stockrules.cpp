#include "lists/stockrules.h"

#include "data/batchrename.h"
#include "data/columnvalue.h"
#include "data/druglookup.h"
#include "data/stockkey.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "platform/dao/rowedit.h"
#include "platform/dao/sqltext.h"
#include "platform/dao/transaction.h"
#include "platform/runtime/dates.h"

#include <QRegularExpression>
#include <QSet>

namespace qz::lists {

namespace {

QString q(const QString& name)
{
    return dao::quoteIdentifier(name);
}

QString likeAnywhere(const QString& text)
{
    return QLatin1Char('%') + dao::escapeLike(text) + QLatin1Char('%');
}

const QString Like = QStringLiteral(" LIKE ? ESCAPE '\\'");

// The row of room, drug and batch at price other than the rows in skip: the row keyed with that
// price, or any row of the batch (whatever style its key is written in) whose 进价 is the price.
// Prices are one when their key texts are, not when they round alike.
bool batchRowExists(dao::Database& db, const QString& room, const QString& drug, const QString& batch, double price,
                    const QSet<qint64>& skip)
{
    auto rs = db.openRecordset(QStringLiteral("SELECT _rowid_ AS rid, \"Index\", \"进价\" FROM \"FCKC\" "
                                              "WHERE \"库房\" = ? AND \"编号\" = ? AND \"批号\" = ?"),
                               dao::RecordsetType::Snapshot, {room, drug, batch});
    const QString key = data::StockBatchKey(room, drug, batch, price);
    for (; !rs->eof(); rs->moveNext()) {
        if (skip.contains(rs->field(0).toLongLong()))
            continue;
        if (rs->field(1).value().toString().compare(key, Qt::CaseInsensitive) == 0)
            return true;
        const QVariant rowPrice = rs->field(2).value();
        if (!rowPrice.isNull() && data::SameBatchPrice(rowPrice.toDouble(), price))
            return true;
    }
    return false;
}

// A row of another room or price that follows a renamed batch keeps the price text of its key,
// so that it stays apart from every other row as it was.
QString renamedKey(const QString& index, const QString& room, const QString& drug, const QString& oldBatch,
                   const QString& newBatch, double price)
{
    if (data::KeyIsOfBatch(index, room, drug, oldBatch)) {
        const QString priceText = index.mid(data::StockBatchKeyWithoutPrice(room, drug, oldBatch).size());
        if (!priceText.isEmpty())
            return data::StockBatchKeyWithoutPrice(room, drug, newBatch) + priceText;
    }
    return data::StockBatchKey(room, drug, newBatch, price);
}

} // namespace

BoundQuery StockLoadQuery(const QString& sSelYP, const QString& sKF, QString& sBy, bool hideZero)
{
    if (sBy != QStringLiteral("编号"))
        sBy = QStringLiteral("名称");
    BoundQuery query{QStringLiteral("SELECT * FROM \"FCKC\""), {}};
    QStringList where;
    if (!sSelYP.isEmpty()) {
        where << QLatin1Char('(') + q(sBy) + Like + QLatin1Char(')');
        query.values << likeAnywhere(sSelYP);
    }
    if (hideZero) {
        where << QStringLiteral("(\"数量\" <> 0)");
        if (!sSelYP.isEmpty()) {
            where << QStringLiteral("(\"库房\" = ?)");
            query.values << sKF;
        }
    }
    if (!where.isEmpty())
        query.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    query.sql += QStringLiteral(" ORDER BY \"进货日期\", \"数量\"");
    return query;
}

QDate ZeroStockDefaultDate(const QDate& today)
{
    if (today.month() == 2 && today.day() == 29)
        return QDate(today.year() - 1, 3, 1);
    return QDate(today.year() - 1, today.month(), today.day());
}

std::optional<QDate> ReadTypedDate(const QString& text)
{
    static const QRegularExpression separated(QStringLiteral("^\\s*\\d{4}([-/.])\\d{1,2}\\1\\d{1,2}\\s*$"));
    if (!separated.match(text).hasMatch())
        return std::nullopt;
    return rt::ParseExpiryText(text);
}

int CountZeroStock(dao::Database& db, const QDate& day)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"FCKC\" WHERE \"数量\" = 0 AND \"进货日期\" < ?"), {day})
        .toInt();
}

int PurgeZeroStock(dao::Database& db, const QDate& day)
{
    dao::Transaction tx(db);
    db.execute(QStringLiteral("DELETE FROM \"FCKC\" WHERE \"数量\" = 0 AND \"进货日期\" < ?"), {day});
    const int deleted = db.recordsAffected();
    tx.commit();
    return deleted;
}

QString DuplicateBatchText(const QString& drug, const QString& room, const QString& batch)
{
    return drug + QStringLiteral("在库房'") + room + QStringLiteral("'已有批号'") + batch + QStringLiteral("'!");
}

StockCorrectionResult SaveStockCorrection(dao::Database& db, const StockRowEdit& edit)
{
    StockCorrectionResult result;
    result.renamed = edit.batch != edit.batchAtEdit;

    dao::Transaction tx(db);
    const bool checked = !edit.atEdit.table.isEmpty();
    const QVariant rid = checked
        ? db.scalar(QStringLiteral("SELECT _rowid_ FROM \"FCKC\" WHERE _rowid_ = ?"), {edit.atEdit.rowid})
        : db.scalar(QStringLiteral("SELECT _rowid_ FROM \"FCKC\" WHERE \"Index\" = ?"), {edit.index});
    if (rid.isNull()) {
        result.outcome = StockCorrectionResult::Missing;
        return result;
    }
    const qint64 rowId = rid.toLongLong();

    // The other rows of the drug under the old batch follow it, each keeping its room and price.
    struct Other {
        qint64 rowId;
        QString room;
        double price;
        QString index;
    };
    QList<Other> others;
    QSet<qint64> moving{rowId};
    QDate fromDay;
    if (result.renamed) {
        // The day as typed, or as stored when the edit left it alone.
        const QVariant day = edit.columns.contains(QStringLiteral("进货日期"))
            ? edit.columns.value(QStringLiteral("进货日期"))
            : db.scalar(QStringLiteral("SELECT \"进货日期\" FROM \"FCKC\" WHERE _rowid_ = ?"), {rowId});
        fromDay = day.typeId() == QMetaType::QDateTime ? day.toDateTime().date() : day.toDate();
        if (!fromDay.isValid()) {
            result.outcome = StockCorrectionResult::NoDay;
            return result;
        }
        auto rs = db.openRecordset(QStringLiteral("SELECT _rowid_ AS rid, \"库房\", \"进价\", \"Index\" FROM \"FCKC\" "
                                                  "WHERE \"编号\" = ? AND \"批号\" = ? AND _rowid_ <> ?"),
                                   dao::RecordsetType::Snapshot, {edit.drug, edit.batchAtEdit, rowId});
        for (; !rs->eof(); rs->moveNext()) {
            const QVariant price = rs->field(2).value();
            others.append({rs->field(0).toLongLong(), rs->field(1).value().toString(), price.isNull() ? 0.0 : price.toDouble(),
                           rs->field(3).value().toString()});
            moving.insert(others.last().rowId);
        }
    }

    auto refuse = [&](const QString& room) {
        result.outcome = StockCorrectionResult::Duplicate;
        result.duplicateRoom = room;
        result.duplicateBatch = edit.batch;
        result.lineCounts.clear();
        result.otherRows = 0;
        return result;
    };

    if (batchRowExists(db, edit.room, edit.drug, edit.batch, edit.price, moving))
        return refuse(edit.room);
    for (const Other& o : others)
        if (batchRowExists(db, o.room, edit.drug, edit.batch, o.price, moving))
            return refuse(o.room);

    try {
        QHash<QString, QVariant> columns;
        for (auto it = edit.columns.cbegin(); it != edit.columns.cend(); ++it) {
            if (it.key() == QLatin1String("Index") || it.key() == QStringLiteral("批号") || it.key() == QStringLiteral("进价")
                || it.key() == QStringLiteral("库房") || it.key() == QStringLiteral("编号"))
                continue; // the key's parts are the edit's own
            columns.insert(it.key(), it.value());
        }
        const QString oldIndex =
            db.scalar(QStringLiteral("SELECT \"Index\" FROM \"FCKC\" WHERE _rowid_ = ?"), {rowId}).toString();
        const QString newIndex = data::StockBatchKey(edit.room, edit.drug, edit.batch, edit.price);
        bool reKeyed = false;
        const QHash<QString, QVariant> key{
            {QStringLiteral("Index"), newIndex},
            {QStringLiteral("批号"), edit.batch},
            {QStringLiteral("进价"), edit.price}};
        if (checked) {
            QHash<QString, QVariant> changed = dao::ChangedColumns(db, edit.atEdit, columns);
            // A key is rebuilt from all its parts: each must still be what the edit began on.
            if (!dao::ChangedColumns(db, edit.atEdit, {{QStringLiteral("批号"), edit.batch}, {QStringLiteral("进价"), edit.price}})
                     .isEmpty()) {
                changed.insert(key);
                reKeyed = true;
            }
            dao::WriteChangedColumns(db, edit.atEdit, changed);
        } else {
            QStringList sets;
            QVariantList values;
            columns.insert(key);
            reKeyed = true;
            for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
                sets << q(it.key()) + QStringLiteral(" = ?");
                values << it.value();
            }
            values << rowId;
            db.execute(QStringLiteral("UPDATE \"FCKC\" SET ") + sets.join(QStringLiteral(", "))
                           + QStringLiteral(" WHERE _rowid_ = ?"),
                       values);
        }

        QList<data::RowKeyChange> keys;
        if (reKeyed)
            keys.append({oldIndex, newIndex});
        for (const Other& o : others) {
            const QString index = renamedKey(o.index, o.room, edit.drug, edit.batchAtEdit, edit.batch, o.price);
            db.execute(QStringLiteral("UPDATE \"FCKC\" SET \"Index\" = ?, \"批号\" = ? WHERE _rowid_ = ?"),
                       {index, edit.batch, o.rowId});
            keys.append({o.index, index});
            ++result.otherRows;
        }
        // The lines that posted to a renamed or re-keyed row follow it, whatever their date, so
        // that their edit or void finds it; lines of another row stay.
        if (result.renamed)
            result.lineCounts = data::RenameBatchLines(db, edit.drug, edit.batchAtEdit, edit.batch, fromDay, keys);
        else
            for (const data::RowKeyChange& k : keys)
                data::ReKeyBatchLines(db, {edit.drug}, edit.batch, k.from, k.to);
    } catch (const dao::EngineError& e) {
        if (e.number() != dao::ErrorNumber::DuplicateKey)
            throw;
        // Two keys that read alike (the batch and price texts run together): the engine is
        // the last judge of the key.
        return refuse(edit.room);
    }
    tx.commit();
    return result;
}

BoundQuery ExpiredStockQuery(const QDate& today)
{
    return {QStringLiteral("SELECT \"库房\", \"编号\", \"名称\", \"规格\", \"单位\", \"数量\", \"进价\", \"售价\", \"售价2\", "
                           "\"零售价\", \"批号\", \"效期\", \"批准文号\", \"产地\", \"生产企业\", \"剂型\", \"包装规格\", "
                           "\"进货日期\", \"备注\" FROM \"FCKC\" WHERE (\"效期\" < ?)"),
            {today}};
}

BoundQuery StockRecordQuery(bool purchases, const QString& drug, const QString& batch)
{
    // An inner join: a line belongs to its document, and a header without lines lists nothing.
    if (purchases)
        return {QStringLiteral("SELECT h.\"单号\", h.\"供货商\", h.\"日期\", l.\"编号\", l.\"名称\", l.\"规格\", l.\"单位\", "
                               "l.\"数量\", l.\"进价\", l.\"售价\", l.\"售价2\", l.\"零售价\", l.\"批号\", l.\"效期\", "
                               "l.\"批准文号\", l.\"产地\", l.\"生产企业\", l.\"剂型\", l.\"包装规格\" "
                               "FROM \"入库药品\" AS l JOIN \"入库资料\" AS h ON l.\"单号\" = h.\"单号\" "
                               "WHERE (l.\"批号\" = ?) AND (l.\"编号\" = ?)"),
                {batch, drug}};
    return {QStringLiteral("SELECT h.\"单号\", h.\"客户\", h.\"日期\", l.\"编号\", l.\"名称\", l.\"规格\", l.\"单位\", "
                           "l.\"数量\", l.\"单价\", l.\"金额\", l.\"零售价\", l.\"批号\", l.\"效期\", l.\"批准文号\", "
                           "l.\"产地\", l.\"生产企业\", l.\"剂型\", l.\"包装规格\" "
                           "FROM \"销售药品\" AS l JOIN \"药品销售\" AS h ON l.\"单号\" = h.\"单号\" "
                           "WHERE (l.\"批号\" = ?) AND (l.\"编号\" = ?)"),
            {batch, drug}};
}

namespace {

// The part after "SELECT *" of a source that reads one table straight (SELECT * FROM <table>
// [WHERE …] [ORDER BY …]), or empty; *table receives the table's name as written. Its columns
// can then be chosen in place, so that the list pages by the order's key; wrapped in a subquery
// every page counted its offset again.
QString straightFromOneTable(const QString& sql, QString* table)
{
    const QList<dao::SqlToken> t = dao::topLevelTokens(sql);
    if (t.size() < 4 || !t[0].isWord(sql, QLatin1String("SELECT")) || !t[1].isSymbol(sql, QLatin1Char('*'))
        || !t[2].isWord(sql, QLatin1String("FROM")) || (t[3].kind != dao::SqlToken::Word && t[3].kind != dao::SqlToken::Quoted))
        return {};
    if (t.size() > 4 && !t[4].isWord(sql, QLatin1String("WHERE")) && !t[4].isWord(sql, QLatin1String("ORDER")))
        return {};
    for (const dao::SqlToken& token : t)
        for (const char* kw : {"UNION", "INTERSECT", "EXCEPT", "JOIN", "GROUP", "HAVING", "LIMIT", "WINDOW"})
            if (token.isWord(sql, QLatin1String(kw)))
                return {};
    *table = t[3].text(sql);
    return sql.mid(t[1].end);
}

} // namespace

BoundQuery StockValueListQuery(const BoundQuery& source)
{
    // The rows are named, so that the unit shown can look up the drug of each.
    QString rows = QStringLiteral("\"qz$stock\"");
    const QString straight = source.isTable() ? QString() : straightFromOneTable(source.sql, &rows);
    if (source.isTable())
        rows = q(source.sql);
    const QString from = source.isTable() ? QStringLiteral(" FROM ") + rows
                         : !straight.isEmpty() ? straight
                                               : QStringLiteral(" FROM (") + source.sql + QStringLiteral(") AS ") + rows;
    return {QStringLiteral("SELECT \"库房\", \"编号\", \"名称\", \"规格\", %1 AS \"单位\", \"产地\", \"进货日期\", \"批号\", \"进价\", "
                           "\"售价\", \"售价2\", \"零售价\", \"数量\", \"进价\" * \"数量\" AS \"进价合计\", "
                           "\"售价\" * \"数量\" AS \"售价合计\", \"生产企业\", \"批准文号\", \"备注\"")
                    .arg(data::ShownStockUnitSql(rows))
                + from,
            source.values};
}

QString LocateStockRow(dao::Database& db, const BoundQuery& source, const QString& sFind)
{
    if (sFind.isEmpty())
        return {};
    // The source's order is applied to the matches alone, not to every row before matching,
    // and each question is its own statement: a key or a code is then found through its index,
    // and only a name fragment reads the rows, once.
    QString inner = source.sql;
    QString order;
    const qsizetype at = inner.lastIndexOf(QStringLiteral(" ORDER BY "), -1, Qt::CaseInsensitive);
    if (!source.isTable() && inner.startsWith(QStringLiteral("SELECT * FROM"), Qt::CaseInsensitive) && at > 0
        && !inner.mid(at).contains(QLatin1Char(')'))) {
        order = inner.mid(at);
        inner.truncate(at);
        // The row id (the designer's order for a filter without a sort) does not pass through a
        // sub-select: the inner statement hands it on under a name of its own.
        static const QRegularExpression rowid(QStringLiteral("\\b_rowid_\\b"), QRegularExpression::CaseInsensitiveOption);
        if (order.contains(rowid)) {
            const QString name = QStringLiteral("\"qz$order\"");
            order.replace(rowid, name);
            inner = QStringLiteral("SELECT *, _rowid_ AS ") + name + inner.mid(8);
        }
    }
    const QString from = source.isTable() ? q(source.sql) : QLatin1Char('(') + inner + QLatin1Char(')');
    // The batch table itself: a name fragment is tested on its narrow name index.
    const bool batches = source.isTable() ? source.sql.compare(QStringLiteral("FCKC"), Qt::CaseInsensitive) == 0
                                          : source.sql.startsWith(QStringLiteral("SELECT * FROM \"FCKC\""), Qt::CaseInsensitive);
    const auto first = [&](const QString& condition, const QVariant& value, bool scan) {
        QVariantList values = source.values;
        values << value;
        QString sql = QStringLiteral("SELECT * FROM ") + from + QStringLiteral(" WHERE ") + condition;
        // A scan reads the table in its own order and sorts the few matches; without the
        // LIMIT the engine would walk the order's index and read each row out of place.
        if (scan)
            sql = QLatin1Char('(') + sql + QStringLiteral(" LIMIT -1)");
        else
            sql = QLatin1Char('(') + sql + QLatin1Char(')');
        const QVariant index =
            db.scalar(QStringLiteral("SELECT \"Index\" FROM ") + sql + order + QStringLiteral(" LIMIT 1"), values);
        return index.isNull() ? QString() : index.toString();
    };
    QString index = first(QStringLiteral("\"Index\" = ?"), sFind, false);
    if (index.isEmpty())
        data::LookUpTyped(db, QStringLiteral("FCKC"), QStringLiteral("编号"), sFind, [&](const QString& code) {
            index = first(QStringLiteral("\"编号\" = ?"), code, false);
            return !index.isEmpty();
        });
    if (index.isEmpty() && batches)
        index = first(QStringLiteral("\"Index\" IN (SELECT \"Index\" FROM \"FCKC\" WHERE \"名称\"") + Like
                          + QLatin1Char(')'),
                      likeAnywhere(sFind), false);
    else if (index.isEmpty())
        index = first(QStringLiteral("\"名称\"") + Like, likeAnywhere(sFind), true);
    return index;
}

} // namespace qz::lists

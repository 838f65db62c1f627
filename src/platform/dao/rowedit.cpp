#include "rowedit.h"

#include "connection_p.h"
#include "engineerror.h"
#include "sqltext.h"

#include <QStringList>

namespace qz::dao {

using namespace detail;

QString ChangedByOtherUserText()
{
    return QStringLiteral("其他用户已修改了此记录，您的修改没有保存。请取消后重新打开此记录再修改。");
}

QStringList RowKeyColumns(Database &db, const QString &table)
{
    QStringList keys;
    for (const IndexInfo &index : db.indexes(table)) {
        if (!index.unique)
            continue;
        for (const QString &column : index.columns)
            if (!column.isEmpty() && !keys.contains(column, Qt::CaseInsensitive))
                keys << column;
    }
    return keys;
}

namespace {

// The conditions that the row still is the record row was read from: each key column (but
// those in skipped) holds its value then; values receives what they bind.
QStringList sameRecordChecks(Database &db, const RowAtEdit &row, const QHash<QString, QVariant> &skipped,
                             QVariantList &values)
{
    QStringList checks;
    for (const QString &key : RowKeyColumns(db, row.table)) {
        if (skipped.contains(key) || !row.stored.contains(key))
            continue;
        checks << quoteIdentifier(key) + QStringLiteral(" IS ? COLLATE BINARY");
        values << row.stored.value(key);
    }
    return checks;
}

} // namespace

bool RecordStillThere(Database &db, const RowAtEdit &row)
{
    // One key column still holding its value keeps it the record (renamed, say); a row whose
    // every key changed is another record the engine put under the rowid of one deleted.
    QVariantList values;
    const QStringList keys = sameRecordChecks(db, row, {}, values);
    values.prepend(row.rowid);
    return !db.scalar(QStringLiteral("SELECT 1 FROM ") + quoteIdentifier(row.table) + QStringLiteral(" WHERE _rowid_ = ?")
                          + (keys.isEmpty() ? QString()
                                            : QStringLiteral(" AND (") + keys.join(QStringLiteral(" OR ")) + QLatin1Char(')')),
                      values)
                .isNull();
}

QHash<QString, QVariant> ChangedColumns(Database &db, const RowAtEdit &row, const QHash<QString, QVariant> &values)
{
    QHash<QString, QVariant> changed;
    const QList<FieldInfo> columns = db.columns(row.table);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const FieldInfo *info = nullptr;
        for (const FieldInfo &c : columns)
            if (c.name.compare(it.key(), Qt::CaseInsensitive) == 0)
                info = &c;
        if (!info)
            continue;
        const QVariant value = normalizeForField(it.value(), *info);
        Cell now, then;
        variantToCell(value, now);
        variantToCell(row.stored.value(info->name), then);
        if (!sameCell(now, then))
            changed.insert(info->name, value);
    }
    return changed;
}

void WriteChangedColumns(Database &db, const RowAtEdit &row, const QHash<QString, QVariant> &changed,
                         const QHash<QString, QVariant> &unchecked)
{
    if (changed.isEmpty() && unchecked.isEmpty())
        return;
    QStringList sets, checks;
    QVariantList values, before;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        sets << quoteIdentifier(it.key()) + QStringLiteral(" = ?");
        values << it.value();
        checks << quoteIdentifier(it.key()) + QStringLiteral(" IS ? COLLATE BINARY");
        before << row.stored.value(it.key());
    }
    for (auto it = unchecked.cbegin(); it != unchecked.cend(); ++it) {
        if (changed.contains(it.key()))
            continue;
        sets << quoteIdentifier(it.key()) + QStringLiteral(" = ?");
        values << it.value();
    }
    // Still the record the edit began on: a key another seat changed, or a new row under the
    // rowid of one deleted, takes nothing of this edit.
    checks << sameRecordChecks(db, row, changed, before);
    values << row.rowid;
    values << before;
    const QString table = quoteIdentifier(row.table);
    db.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QLatin1Char(','))
                   + QStringLiteral(" WHERE _rowid_ = ?") + (checks.isEmpty() ? QString() : QStringLiteral(" AND "))
                   + checks.join(QStringLiteral(" AND ")),
               values);
    if (db.recordsAffected() > 0)
        return;
    if (db.scalar(QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE _rowid_ = ?"), {row.rowid}).isNull())
        throw EngineError(ErrorNumber::NoCurrentRecord, QStringLiteral("无当前记录。"));
    throw EngineError(ErrorNumber::ChangedByOtherUser, ChangedByOtherUserText());
}

} // namespace qz::dao

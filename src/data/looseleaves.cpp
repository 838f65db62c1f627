#include "data/looseleaves.h"

#include "platform/dao/sqltext.h"

#include <QHash>
#include <QSet>

namespace qz::data {

namespace {

using dao::Database;
using dao::EngineError;

// A table leaves may belong to: its columns in the file's order, typed as the file declares them.
struct Asked {
    QString table;
    QStringList columns;
    QList<dao::FieldType> types;
    int rowidColumn = -1;
};

UnplacedRow unplaced(const QStringList& tables, const QStringList& columns, const dao::LooseRow& row, const QString& why)
{
    UnplacedRow u;
    u.tables = tables;
    u.columns = columns.mid(0, row.values.size());
    u.rowid = row.rowid;
    u.values = row.values;
    u.why = why;
    return u;
}

// Why the table's indexes refuse the rows (by row id) read off leaves no tree reaches: a whole
// index that does not name a row (a row deleted, on a page freed and never cleared), an entry
// that holds other values than the row (an older version of it). The rows not named here agree
// with every entry the indexes hold of them.
QHash<qint64, QString> refusedByIndexes(SourceFile& source, const Asked& asked, const QList<const dao::LooseRow*>& rows)
{
    QSet<qint64> wanted;
    for (const dao::LooseRow* r : rows)
        wanted.insert(r->rowid);
    QHash<qint64, QString> refused;
    for (const QString& index : IndexesOf(source.db(), asked.table)) {
        source.settle();
        const IndexRows read =
            ReadIndexRound(source, asked.table, index, [&](qint64 rowid) { return wanted.contains(rowid); });
        QHash<qint64, QVariantList> entries;
        for (const auto& [rowid, values] : read.entries)
            entries.insert(rowid, values);
        QList<int> at; // the index's columns among the table's
        for (const QString& c : read.columns)
            at << int(std::find_if(asked.columns.begin(), asked.columns.end(),
                                   [&](const QString& name) { return name.compare(c, Qt::CaseInsensitive) == 0; })
                      - asked.columns.begin());
        for (const dao::LooseRow* r : rows) {
            if (refused.contains(r->rowid))
                continue;
            const auto entry = entries.constFind(r->rowid);
            if (entry == entries.constEnd()) {
                if (read.whole)
                    refused.insert(r->rowid, QStringLiteral("索引'%1'中没有这一行，可能是已删除的行").arg(index));
                continue;
            }
            for (int c = 0; c < at.size(); ++c) {
                // A field the row was written without has its column's default, as the entry has.
                if (at.at(c) >= r->values.size() || at.at(c) >= asked.types.size())
                    continue;
                if (dao::StoredAsColumn(r->values.at(at.at(c)), asked.types.at(at.at(c))) != entry->value(c)) {
                    refused.insert(r->rowid, QStringLiteral("与索引'%1'所记不同，可能是改动前的旧行").arg(index));
                    break;
                }
            }
        }
    }
    source.settle();
    return refused;
}

// Whether a whole index of the table in source names a row that fresh lacks: a table whose rows
// and indexes disagree may have a leaf no tree reaches.
bool namesRowsLacked(SourceFile& source, Database& fresh, const QString& table)
{
    QSet<qint64> present;
    fresh.forEachRow(QStringLiteral("SELECT rowid FROM main.%1").arg(dao::quoteIdentifier(table)), {},
                     [&](const QVariantList& r) {
                         present.insert(r.value(0).toLongLong());
                         return true;
                     });
    source.settle();
    for (const QString& index : IndexesOf(source.db(), table)) {
        source.settle();
        const IndexRows read = ReadIndexRound(source, table, index, [&](qint64 rowid) { return !present.contains(rowid); });
        if (read.whole && !read.entries.isEmpty()) {
            source.settle();
            return true;
        }
    }
    source.settle();
    return false;
}

} // namespace

QList<UnplacedRow> PlaceLooseLeaves(SourceFile& source, Database& fresh, const QStringList& uneven,
                                    const QList<QPair<QString, QStringList>>& copies, Rebuilt& rebuilt)
{
    QList<UnplacedRow> out;
    QStringList wanted = rebuilt.unreadPages;
    for (const QString& table : uneven)
        if (!wanted.contains(table) && namesRowsLacked(source, fresh, table))
            wanted << table;
    if (wanted.isEmpty())
        return out;
    const dao::FilePages* pages = source.pages();
    if (!pages)
        return out;
    MaintenanceStep(QStringLiteral("正在查找不再相连的数据页"));
    source.settle();
    Database& db = source.db();
    // Every tree of the file, and the tables in the order the file lists them.
    QList<qint64> trees{1};
    QList<QPair<QString, qint64>> tables;
    db.forEachRow(QStringLiteral("SELECT type, name, rootpage FROM main.sqlite_master WHERE rootpage > 0 ORDER BY rowid"), {},
                  [&](const QVariantList& r) {
                      trees << r.value(2).toLongLong();
                      if (r.value(0).toString() == QLatin1String("table"))
                          tables.append({r.value(1).toString(), r.value(2).toLongLong()});
                      return true;
                  });
    QList<dao::LooseTable> looseTables;
    QList<Asked> asked;
    for (const auto& [table, root] : tables) {
        const bool copied = std::any_of(copies.begin(), copies.end(), [&](const auto& c) { return c.first == table; });
        if (!copied || !wanted.contains(table))
            continue;
        Asked a;
        a.table = table;
        for (const dao::FieldInfo& f : db.columns(table)) {
            a.columns << f.name;
            a.types << f.type;
        }
        const dao::RecordShape shape = RecordShapeOf(db, table);
        a.rowidColumn = shape.rowidColumn;
        looseTables.append({root, shape});
        asked << a;
    }
    if (asked.isEmpty())
        return out;
    const QList<dao::LooseLeaf> leaves = pages->looseLeaves(trees, looseTables);

    // A leaf that fits more than one table, and a row id two pages offer, are placed from neither.
    QList<QList<const dao::LooseRow*>> placing(asked.size());
    for (const dao::LooseLeaf& leaf : leaves) {
        if (leaf.fits.size() > 1) {
            QStringList names;
            for (const int i : leaf.fits)
                names << asked.at(i).table;
            for (const dao::LooseRow& row : leaf.rows)
                out << unplaced(names, {}, row, QStringLiteral("这一页的行与几个表都相符"));
            continue;
        }
        const Asked& a = asked.at(leaf.fits.first());
        for (const dao::LooseRow& row : leaf.rows) {
            if (row.contested)
                out << unplaced({a.table}, a.columns, row, QStringLiteral("另有一页也记有这一行"));
            else
                placing[leaf.fits.first()] << &row;
        }
    }

    for (int t = 0; t < asked.size(); ++t) {
        if (placing.at(t).isEmpty())
            continue;
        const Asked& a = asked.at(t);
        MaintenanceStep(QStringLiteral("正在核对表'%1'的索引").arg(a.table));
        const QHash<qint64, QString> refused = refusedByIndexes(source, a, placing.at(t));
        qint64 placed = 0;
        fresh.beginTrans();
        for (const dao::LooseRow* row : placing.at(t)) {
            if (const auto why = refused.constFind(row->rowid); why != refused.constEnd()) {
                out << unplaced({a.table}, a.columns, *row, *why);
                continue;
            }
            // As the page stores them: a row written before later columns were added has fewer
            // fields, and those columns take their defaults, as the engine reads them.
            QStringList columns;
            QVariantList values{row->rowid};
            for (int i = 0; i < row->values.size() && i < a.columns.size(); ++i) {
                if (i == a.rowidColumn)
                    continue;
                columns << a.columns.at(i);
                values << row->values.at(i);
            }
            try {
                fresh.execute(RowInsertStatement(a.table, columns), values);
                ++placed;
            } catch (const EngineError& e) {
                if (!RefusesRow(e))
                    throw;
                out << unplaced({a.table}, a.columns, *row, QStringLiteral("新数据文件不接受这一行（%1）").arg(e.text()));
            }
        }
        fresh.commitTrans();
        rebuilt.copied[a.table] += placed;
    }
    return out;
}

} // namespace qz::data

#include "data/rowcheck.h"

#include "platform/dao/entrydigest.h"
#include "platform/dao/sqltext.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace qz::data {

namespace {

using dao::Database;
using dao::EngineError;

const QString NotNamed = QStringLiteral("索引中没有这一行");
const QString NotOnPage = QStringLiteral("数据页上没有完整的这一行");
const QString Contradicted = QStringLiteral("与索引所记的不符");

// One index of a table as a witness of its rows: its columns and the digest of each entry.
struct Witness {
    QString index;
    QStringList columns;
    QMultiHash<qint64, quint32> entries;
    bool whole = false; // every page read, and as many entries as the table has rows
};

// The pages of the table's tree that the engine's check of the table names; *table is set when
// the check names some page of the table's own tree (not of its indexes) or could not be made.
QSet<qint64> pagesNamed(SourceFile& source, const QString& table, qint64 root, bool* tree)
{
    static const QRegularExpression named(QStringLiteral("(?:Tree ([0-9]+) )?[Pp]age ([0-9]+)"));
    QSet<qint64> pages;
    source.settle();
    try {
        source.db().forEachRow(QStringLiteral("PRAGMA main.quick_check(%1)").arg(dao::quoteIdentifier(table)), {},
                               [&](const QVariantList& r) {
                                   const QRegularExpressionMatch m = named.match(r.value(0).toString());
                                   if (!m.hasMatch())
                                       return true;
                                   pages.insert(m.captured(2).toLongLong());
                                   if (!m.captured(1).isEmpty() && m.captured(1).toLongLong() == root)
                                       *tree = true;
                                   return true;
                               });
    } catch (const EngineError& e) {
        if (!source.failed(e))
            throw;
        *tree = true; // a page of the table does not read: where the rest lies nobody can tell
    }
    source.settle();
    return pages;
}

// The digest a witness would hold of a row of the table, from its values in the order of columns.
quint32 digestOf(const Witness& w, const QStringList& columns, qint64 rowid, const QVariantList& values)
{
    QVariantList key;
    for (const QString& c : w.columns) {
        const qsizetype at = columns.indexOf(c);
        key << (at < 0 ? QVariant() : values.value(at));
    }
    return dao::EntryDigest(key << rowid);
}

QString columnList(const QStringList& columns, const QString& prefix)
{
    QStringList quoted;
    for (const QString& c : columns)
        quoted << prefix + dao::quoteIdentifier(c);
    return quoted.join(QStringLiteral(", "));
}

// Of rows one index contradicts where nothing names their page, those a second witness holds
// against too, so that the row is what changed (a bit of its key): kept rows that refer to the
// table by a key the index holds for the row and no row of the table holds (left in, the row
// would strand them), or, for a unique index, another row of the table that holds the row's key
// (left in, the two could not both be kept).
QList<qint64> heldAgainstTwice(SourceFile& source, Database& fresh, const QString& table, const QString& index,
                               const QStringList& columns, const QList<qint64>& rows)
{
    const QString t = dao::quoteIdentifier(table);
    QList<qint64> out;
    // The new file has no index yet: the source tells which is unique.
    bool unique = false;
    source.settle();
    source.db().forEachRow(QStringLiteral("PRAGMA main.index_list(%1)").arg(t), {}, [&](const QVariantList& r) {
        if (r.value(1).toString() == index)
            unique = r.value(2).toLongLong() != 0;
        return true;
    });
    if (unique) {
        QStringList same;
        for (const QString& c : columns)
            same << QStringLiteral("b.%1 = a.%1").arg(dao::quoteIdentifier(c));
        if (!same.isEmpty()) {
            const QString twice = QStringLiteral("SELECT 1 FROM main.%1 AS a JOIN main.%1 AS b ON %2 AND b.rowid <> a.rowid "
                                                 "WHERE a.rowid = ? LIMIT 1")
                                      .arg(t, same.join(QStringLiteral(" AND ")));
            for (const qint64 rowid : rows)
                fresh.forEachRow(twice, {rowid}, [&](const QVariantList&) {
                    out << rowid;
                    return false;
                });
        }
    }

    // The columns of the table that a single-column reference of another table names.
    QList<QPair<QString, QPair<QString, QString>>> refs; // parent column, (child table, child column)
    for (const QString& child : fresh.tableNames()) {
        QHash<qint64, int> parts;
        QList<QVariantList> found;
        fresh.forEachRow(QStringLiteral("PRAGMA main.foreign_key_list(%1)").arg(dao::quoteIdentifier(child)), {},
                         [&](const QVariantList& r) {
                             if (r.value(2).toString() == table) {
                                 ++parts[r.value(0).toLongLong()];
                                 found << r;
                             }
                             return true;
                         });
        for (const QVariantList& r : found)
            if (parts.value(r.value(0).toLongLong()) == 1 && !r.value(4).isNull())
                refs.append({r.value(4).toString(), {child, r.value(3).toString()}});
    }
    if (refs.isEmpty())
        return out;
    const QSet<qint64> wanted(rows.begin(), rows.end());
    const IndexRows entries = ReadIndexRound(source, table, index, [&](qint64 rowid) { return wanted.contains(rowid); });
    for (const auto& [rowid, values] : entries.entries) {
        const bool against = std::any_of(refs.begin(), refs.end(), [&](const auto& ref) {
            const qsizetype at = entries.columns.indexOf(ref.first);
            if (at < 0 || values.value(at).isNull())
                return false;
            const QVariant key = values.value(at);
            const QString holds = QStringLiteral("SELECT 1 FROM main.%1 WHERE %2 = ? LIMIT 1");
            return fresh.scalar(holds.arg(t, dao::quoteIdentifier(ref.first)), {key}).isNull()
                   && !fresh.scalar(holds.arg(dao::quoteIdentifier(ref.second.first), dao::quoteIdentifier(ref.second.second)),
                                    {key})
                           .isNull();
        });
        if (against && !out.contains(rowid))
            out << rowid;
    }
    return out;
}

// The columns that name a row of table to the clerk: those of its first unique index, else of its
// first index; those of the first witness where the program makes no index of it (a key its
// table's own statement declares).
QStringList keyOf(const OwnSchema& own, const QString& table, const QList<Witness>& witnesses)
{
    const OwnIndex* first = nullptr;
    for (const OwnIndex& index : own.indexDefinitions) {
        if (index.table != table)
            continue;
        if (index.unique)
            return index.columns;
        if (!first)
            first = &index;
    }
    if (first)
        return first->columns;
    return witnesses.isEmpty() ? QStringList() : witnesses.first().columns;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

// The rows kept that witnesses hold against (against: row id, the witnesses), with the row's key
// and what it and each witness hold, typed as the table's columns read them.
QList<DoubtedRow> doubtedRows(SourceFile& source, Database& fresh, const QString& table, const QStringList& key,
                              const QList<Witness>& witnesses, const QMap<qint64, QList<int>>& against)
{
    if (against.isEmpty())
        return {};
    // What each witness that contradicts a row holds of it.
    QHash<int, IndexRows> held;
    for (auto it = against.constBegin(); it != against.constEnd(); ++it)
        for (const int i : it.value())
            if (!held.contains(i) && witnesses.at(i).entries.contains(it.key())) {
                source.settle();
                held.insert(i, ReadIndexRound(source, table, witnesses.at(i).index,
                                              [&](qint64 rowid) { return against.contains(rowid); }));
            }
    source.settle();
    QStringList wanted = key;
    for (auto h = held.constBegin(); h != held.constEnd(); ++h)
        for (const QString& c : h->columns)
            if (!wanted.contains(c))
                wanted << c;
    QStringList quoted;
    for (const QString& c : wanted)
        quoted << dao::quoteIdentifier(c);
    const QString read = QStringLiteral("SELECT %1 FROM main.%2 WHERE rowid = ?")
                             .arg(quoted.isEmpty() ? QStringLiteral("rowid") : quoted.join(QStringLiteral(", ")),
                                  dao::quoteIdentifier(table));
    QList<DoubtedRow> out;
    for (auto it = against.constBegin(); it != against.constEnd(); ++it) {
        QHash<QString, QVariant> row;
        fresh.forEachRow(read, {it.key()}, [&](const QVariantList& r) {
            for (int c = 0; c < wanted.size(); ++c)
                row.insert(wanted.at(c), r.value(c));
            return false;
        });
        DoubtedRow d;
        d.table = table;
        d.rowid = it.key();
        for (const QString& c : key)
            d.key.append({c, row.value(c)});
        for (const int i : it.value()) {
            const Witness& w = witnesses.at(i);
            const auto entries = held.constFind(i);
            const QVariantList* entry = nullptr;
            if (entries != held.constEnd())
                for (const auto& [rowid, values] : entries->entries)
                    if (rowid == it.key()) {
                        entry = &values;
                        break;
                    }
            if (!entry) {
                d.differences.append({w.index, {}, {}, {}, false});
                continue;
            }
            bool differs = false;
            for (int c = 0; c < entries->columns.size(); ++c) {
                const QString& column = entries->columns.at(c);
                if (sameValue(row.value(column), entry->value(c)))
                    continue;
                d.differences.append({w.index, column, row.value(column), entry->value(c), true});
                differs = true;
            }
            if (!differs) // as the digests tell, in what no value shown here does
                d.differences.append({w.index, {}, {}, {}, true});
        }
        out << d;
    }
    return out;
}

} // namespace

RowCheck CheckRowsAgainstIndexes(SourceFile& source, Database& fresh, const QStringList& tables,
                                 const QList<TableCount>& counts, Rebuilt& rebuilt, const OwnSchema& own)
{
    RowCheck out;
    for (const QString& table : tables) {
        QStringList columns;
        for (const auto& copy : own.copies)
            if (copy.first == table)
                columns = copy.second;
        const auto count = std::find_if(counts.begin(), counts.end(), [&](const TableCount& c) { return c.table == table; });
        if (columns.isEmpty() || count == counts.end())
            continue;
        MaintenanceStep(QStringLiteral("正在核对表'%1'的索引").arg(table));
        const qint64 written = rebuilt.copied.value(table, 0);
        QList<Witness> witnesses;
        source.settle();
        for (const QString& index : IndexesOf(source.db(), table)) {
            source.settle();
            IndexDigests read = ReadIndexDigests(source, table, index);
            if (read.columns.isEmpty())
                continue;
            // An index that lost entries names too few rows to disown any.
            const bool whole = read.whole && read.entries.size() >= std::max(count->rows, written);
            witnesses.append({index, read.columns, std::move(read.entries), whole});
        }
        const int wholeWitnesses = int(std::count_if(witnesses.begin(), witnesses.end(), [](const Witness& w) { return w.whole; }));

        // Where the rows lie in the source, and which of those pages its check names.
        source.settle();
        const qint64 root = RootOf(source.db(), QStringLiteral("table"), table);
        bool treeNamed = false;
        const QSet<qint64> named = pagesNamed(source, table, root, &treeNamed);
        QHash<qint64, QList<qint64>> pagesOf;
        QSet<qint64> onWholeCell;
        // Where the engine read the whole table, every row it gave lies on a leaf that reads: one
        // no whole cell of those leaves holds, it made up of what a cell points at.
        bool cellsTell = false;
        if (const dao::FilePages* pages = source.pages(); pages && root > 0) {
            cellsTell = count->readThrough;
            // A cell that is no record of the table holds no row of it, whatever the engine makes of it.
            const dao::RecordShape shape = RecordShapeOf(source.db(), table);
            for (const dao::TableLeaf& leaf : pages->tableLeaves(root, &shape)) {
                cellsTell = cellsTell && leaf.reads;
                for (const auto& [rowid, whole] : leaf.rows) {
                    pagesOf[rowid] << leaf.page;
                    if (whole)
                        onWholeCell.insert(rowid);
                }
                treeNamed = treeNamed || named.contains(leaf.page);
            }
        }
        if (witnesses.isEmpty() && !cellsTell)
            continue;
        // A row the page reader does not find where the engine did lies on a page nobody can name.
        const auto onNamedPage = [&](qint64 rowid) {
            const auto at = pagesOf.constFind(rowid);
            if (at == pagesOf.constEnd())
                return treeNamed;
            return std::any_of(at->begin(), at->end(), [&](qint64 page) { return named.contains(page); });
        };

        // Rows come out one by one: nothing that refers to them goes with them (the new file's
        // references are not checked while it is rebuilt).
        const QString t = dao::quoteIdentifier(table);
        QStringList digests{QStringLiteral("rowid")};
        for (const Witness& w : witnesses)
            digests << QStringLiteral("qz_entry(%1, rowid)").arg(columnList(w.columns, QString()));
        QList<QPair<qint64, QString>> takeOut; // row id, why
        // The rows one witness alone holds against (a whole index that contradicts them, or the
        // only whole one, which does not name them) where nothing names their page, by witness;
        // and for each of them, every witness that holds against it.
        QHash<int, QList<qint64>> doubtful;
        QMap<qint64, QList<int>> against;
        fresh.forEachRow(QStringLiteral("SELECT %1 FROM main.%2").arg(digests.join(QStringLiteral(", ")), t), {},
                          [&](const QVariantList& r) {
                              const qint64 rowid = r.value(0).toLongLong();
                              bool namedWhole = false;
                              int disagree = 0;
                              for (int i = 0; i < witnesses.size(); ++i) {
                                  const QList<quint32> held = witnesses.at(i).entries.values(rowid);
                                  if (held.isEmpty())
                                      continue;
                                  namedWhole = namedWhole || witnesses.at(i).whole;
                                  if (!held.contains(quint32(r.value(i + 1).toLongLong())))
                                      ++disagree;
                              }
                              // A row the indexes name as it is stays wherever the page reader
                              // finds it. One witness against a row may be what changed (an
                              // index's own page): it counts where the row's own page is at
                              // fault; two witnesses are not both what changed.
                              const bool atFault = (cellsTell && !onWholeCell.contains(rowid)) || onNamedPage(rowid);
                              if (cellsTell && !onWholeCell.contains(rowid) && !namedWhole)
                                  takeOut.append({rowid, NotOnPage});
                              else if (wholeWitnesses > 0 && !namedWhole && (wholeWitnesses >= 2 || atFault))
                                  takeOut.append({rowid, NotNamed});
                              else if (disagree >= 2 || (disagree == 1 && atFault))
                                  takeOut.append({rowid, Contradicted});
                              else if ((wholeWitnesses > 0 && !namedWhole) || disagree == 1) {
                                  QList<int>& by = against[rowid];
                                  for (int i = 0; i < witnesses.size(); ++i) {
                                      const QList<quint32> held = witnesses.at(i).entries.values(rowid);
                                      if (held.isEmpty() ? witnesses.at(i).whole
                                                         : !held.contains(quint32(r.value(i + 1).toLongLong()))) {
                                          doubtful[i] << rowid;
                                          by << i;
                                      }
                                  }
                              }
                              return true;
                          });

        for (auto d = doubtful.constBegin(); d != doubtful.constEnd(); ++d)
            for (const qint64 rowid : heldAgainstTwice(source, fresh, table, witnesses.at(d.key()).index,
                                                      witnesses.at(d.key()).columns, d.value())) {
                if (against.remove(rowid) > 0)
                    takeOut.append({rowid, Contradicted});
            }
        // What stays of them stays as its page holds it: named, with what each side holds.
        out.doubted << doubtedRows(source, fresh, table, keyOf(own, table, witnesses), witnesses, against);

        fresh.beginTrans();
        const QString read = QStringLiteral("SELECT %1 FROM main.%2 WHERE rowid = ?").arg(columnList(columns, QStringLiteral("+")), t);
        const QString remove = QStringLiteral("DELETE FROM main.%1 WHERE rowid = ?").arg(t);
        for (const auto& [rowid, why] : takeOut) {
            UnplacedRow row{{table}, columns, rowid, {}, why};
            fresh.forEachRow(read, {rowid}, [&](const QVariantList& r) {
                row.values = r;
                return false;
            });
            fresh.execute(remove, {rowid});
            out.unplaced << row;
        }
        qint64 placed = -qint64(takeOut.size());
        // A row the copy refused for a row id another row held takes its place where every index
        // that names the row id names it as it is.
        const QString insert = RowInsertStatement(table, columns);
        for (auto it = rebuilt.refused.begin(); it != rebuilt.refused.end();) {
            if (it->table != table) {
                ++it;
                continue;
            }
            // The very row the file holds at that row id, read a second time off a cell that
            // points where another does: nothing is missing of it.
            QVariantList held;
            fresh.forEachRow(read, {it->rowid}, [&](const QVariantList& r) {
                held = r;
                return false;
            });
            if (held == it->values) {
                it = rebuilt.refused.erase(it);
                continue;
            }
            bool agrees = true;
            bool namedWhole = false;
            for (int i = 0; agrees && i < witnesses.size(); ++i) {
                const QList<quint32> held = witnesses.at(i).entries.values(it->rowid);
                if (held.isEmpty())
                    continue;
                namedWhole = namedWhole || witnesses.at(i).whole;
                agrees = held.contains(digestOf(witnesses.at(i), columns, it->rowid, it->values));
            }
            if (!agrees || !namedWhole
                || fresh.scalar(QStringLiteral("SELECT count(*) FROM main.%1 WHERE rowid = ?").arg(t), {it->rowid}).toInt() > 0) {
                ++it;
                continue;
            }
            try {
                fresh.execute(insert, QVariantList{it->rowid} + it->values);
            } catch (const EngineError&) {
                // Refused again as it was the first time: it stays among the rows refused.
                ++it;
                continue;
            }
            ++placed;
            it = rebuilt.refused.erase(it);
        }
        fresh.commitTrans();
        rebuilt.copied[table] = written + placed;
    }
    source.settle();
    return out;
}

QList<UnplacedRow> RefusedRowsUnplaced(const Rebuilt& rebuilt, const QList<LostRows>& lost,
                                       const QList<QPair<QString, QStringList>>& copies)
{
    QList<UnplacedRow> out;
    for (const RefusedRow& r : rebuilt.refused) {
        const bool named = std::any_of(lost.begin(), lost.end(), [&](const LostRows& l) {
            return l.table == r.table
                   && std::any_of(l.rows.begin(), l.rows.end(), [&](const LostRow& row) { return row.rowid == r.rowid; });
        });
        if (named)
            continue;
        QStringList columns;
        for (const auto& copy : copies)
            if (copy.first == r.table)
                columns = copy.second;
        out << UnplacedRow{{r.table}, columns, r.rowid, r.values, QStringLiteral("本系统的表不接受这一行：") + r.why};
    }
    return out;
}

QList<UnplacedRow> TakeOutRows(Database& fresh, const QString& table, const QString& why)
{
    QStringList columns;
    for (const dao::FieldInfo& f : fresh.columns(table))
        columns << f.name;
    QList<UnplacedRow> out;
    const QString t = dao::quoteIdentifier(table);
    fresh.forEachRow(QStringLiteral("SELECT rowid, %1 FROM main.%2").arg(columnList(columns, QStringLiteral("+")), t), {},
                   [&](const QVariantList& r) {
                       out << UnplacedRow{{table}, columns, r.value(0).toLongLong(), r.mid(1), why};
                       return true;
                   });
    fresh.execute(QStringLiteral("DELETE FROM main.%1").arg(t));
    return out;
}

} // namespace qz::data

#include "data/readround.h"

#include "data/filemaintenance.h"
#include "data/passwords.h"
#include "platform/dao/entrydigest.h"
#include "platform/dao/sqltext.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace qz::data {

namespace {

using dao::Database;
using dao::EngineError;
namespace Err = dao::ErrorNumber;

// Whether a connection still reads: a page that failed its checksum leaves the connection that
// read it failing every later statement.
bool stillReads(Database& db)
{
    try {
        db.scalar(QStringLiteral("PRAGMA user_version"));
        return true;
    } catch (const EngineError&) {
        return false;
    }
}

std::function<void(const QString&)>& progressHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// Where the maintenance at work in this thread is: its last step, and the page of it.
struct Place {
    QString doing;
    qint64 page = 0;
};

Place& place()
{
    thread_local Place here;
    return here;
}

} // namespace

void SetMaintenanceProgressHook(std::function<void(const QString& doing)> hook)
{
    progressHook() = std::move(hook);
}

void MaintenanceStep(const QString& doing)
{
    place() = {doing, 0};
    if (const std::function<void(const QString&)> hook = progressHook())
        hook(doing);
}

void MaintenanceAtPage(qint64 page)
{
    place().page = page;
}

QString MaintenancePlace()
{
    const Place& here = place();
    QString doing = here.doing;
    if (doing.startsWith(QStringLiteral("正在")))
        doing = doing.mid(2);
    if (doing.isEmpty())
        return {};
    return here.page > 0 ? doing + QStringLiteral("（第%1页）").arg(here.page) : doing;
}

void MaintenanceStarts()
{
    place() = {};
}

SourceFile::SourceFile(QString path, QString key, std::unique_ptr<Database> hold, int cutShortPageSize)
    : m_path(std::move(path))
    , m_key(std::move(key))
    , m_hold(std::move(hold))
    , m_cutShortPageSize(cutShortPageSize)
{
}

SourceFile::~SourceFile() = default;

Database& SourceFile::db()
{
    if (!m_reader) {
        // Only the new file attached to it is written; the file read is opened read-only.
        m_reader = Database::openSource(m_path, m_key, m_cutShortPageSize);
        ++m_generation;
    }
    return *m_reader;
}

void SourceFile::settle()
{
    if (m_reader && !stillReads(*m_reader))
        m_reader.reset();
}

const dao::FilePages* SourceFile::pages()
{
    if (!m_pagesRead) {
        m_pagesRead = true;
        m_pages = dao::FilePages::open(m_path, m_key);
    }
    return m_pages.get();
}

void SourceFile::restart()
{
    m_reader.reset();
}

bool SourceFile::failed(const EngineError& e)
{
    const bool reads = m_reader && stillReads(*m_reader);
    if (m_reader && !reads)
        m_reader.reset();
    // A page that fails its checksum comes back as a plain failure (or as memory short) and
    // leaves the connection failing every later statement; a connection that still reads after
    // such a failure failed on the statement, or on the new file attached to it. A disk that
    // refused is read round as well: where it was the new file's, writing it fails again, apart.
    return e.onContent() || e.onDisk() || (e.number() == Err::GenericEngine && !reads);
}

bool SourceFile::indexAtFault(const QString& read, const QStringList& controls)
{
    const auto reads = [&](const QString& sql) {
        try {
            db().forEachRow(sql, {}, [](const QVariantList&) { return true; });
            return true;
        } catch (const EngineError& e) {
            // A connection the failure left failing is let go of; the next statement opens another.
            failed(e);
            return false;
        }
    };
    if (reads(read))
        return false;
    return std::all_of(controls.begin(), controls.end(), reads);
}

QStringList IndexesOf(Database& db, const QString& table)
{
    QStringList names;
    db.forEachRow(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? ORDER BY rowid"),
                  {table}, [&](const QVariantList& r) {
                      names << r.value(0).toString();
                      return true;
                  });
    return names;
}

qint64 RootOf(Database& db, const QString& type, const QString& name)
{
    return db.scalar(QStringLiteral("SELECT rootpage FROM main.sqlite_master WHERE type = ? AND name = ?"), {type, name})
        .toLongLong();
}

namespace {

QStringList indexColumns(SourceFile& source, const QString& index)
{
    QStringList columns;
    source.db().forEachRow(QStringLiteral("PRAGMA main.index_info(%1)").arg(dao::quoteIdentifier(index)), {},
                           [&](const QVariantList& r) {
                               columns << r.value(2).toString();
                               return true;
                           });
    return columns;
}

// Walks the entries of one index of the source (those of the rows wanted, when given), read
// round its damage: as its pages hold them where this program reads them itself (take's stored:
// the values of the index's columns), else through the engine (sql, given the table and
// "INDEXED BY" the index, or "NOT INDEXED": the row id, then what it reads of each entry) until
// a page stops it, or an error that is the index's own. *whole is false when some page or entry
// of the index could not be read.
void forEachEntry(SourceFile& source, const QString& table, const QString& index, int columns, const QString& sql,
                  const std::function<bool(qint64 rowid)>& wanted,
                  const std::function<void(qint64 rowid, const QVariantList& values, bool stored)>& take, bool* whole)
{
    *whole = true;
    if (const dao::FilePages* pages = source.pages()) {
        if (const qint64 root = RootOf(source.db(), QStringLiteral("index"), index); root > 0) {
            for (const dao::IndexEntry& e : pages->indexEntries(root, whole, wanted))
                if (e.values.size() == columns)
                    take(e.rowid, e.values, true);
            return;
        }
    }
    // Read from the index alone: the table's pages may no longer lead to the rows.
    const QString read = sql.arg(dao::quoteIdentifier(table), QStringLiteral("INDEXED BY ") + dao::quoteIdentifier(index));
    try {
        source.db().forEachRow(read, {},
                               [&](const QVariantList& r) {
                                   const qint64 rowid = r.value(0).toLongLong();
                                   if (!wanted || wanted(rowid))
                                       take(rowid, r.mid(1), false);
                                   return true;
                               });
    } catch (const EngineError& e) {
        // The same values read off the table's rows: what reads no page of the index.
        if (!source.failed(e) && !source.indexAtFault(read, {sql.arg(dao::quoteIdentifier(table), QStringLiteral("NOT INDEXED"))}))
            throw;
        *whole = false;
    }
}

} // namespace

IndexRows ReadIndexRound(SourceFile& source, const QString& table, const QString& index,
                         const std::function<bool(qint64 rowid)>& wanted)
{
    IndexRows out;
    out.columns = indexColumns(source, index);
    QStringList quoted{QStringLiteral("rowid")};
    for (const QString& col : out.columns)
        quoted << dao::quoteIdentifier(col);
    QHash<QString, dao::FieldType> types;
    for (const dao::FieldInfo& f : source.db().columns(table))
        types.insert(f.name, f.type);
    forEachEntry(source, table, index, int(out.columns.size()),
                 QStringLiteral("SELECT %1 FROM main.%2 %3").arg(quoted.join(QStringLiteral(", "))), wanted,
                 [&](qint64 rowid, const QVariantList& values, bool stored) {
                     if (!stored) {
                         out.entries.append({rowid, values});
                         return;
                     }
                     // Typed as the table's columns read them.
                     QVariantList typed;
                     for (int i = 0; i < values.size(); ++i)
                         typed << dao::StoredAsColumn(values.at(i), types.value(out.columns.at(i), dao::FieldType::Text));
                     out.entries.append({rowid, typed});
                 },
                 &out.whole);
    return out;
}

IndexDigests ReadIndexDigests(SourceFile& source, const QString& table, const QString& index)
{
    IndexDigests out;
    out.columns = indexColumns(source, index);
    if (out.columns.contains(QString()))
        return {};
    QStringList quoted;
    for (const QString& col : out.columns)
        quoted << dao::quoteIdentifier(col);
    quoted << QStringLiteral("rowid");
    forEachEntry(source, table, index, int(out.columns.size()),
                 QStringLiteral("SELECT rowid, qz_entry(%1) FROM main.%2 %3").arg(quoted.join(QStringLiteral(", "))),
                 {},
                 [&](qint64 rowid, const QVariantList& values, bool stored) {
                     out.entries.insert(rowid, stored ? dao::EntryDigest(QVariantList(values) << rowid)
                                                      : quint32(values.value(0).toLongLong()));
                 },
                 &out.whole);
    return out;
}

dao::RecordShape RecordShapeOf(Database& source, const QString& table)
{
    dao::RecordShape shape;
    QList<int> keys;
    QStringList keyTypes;
    source.forEachRow(QStringLiteral("PRAGMA main.table_info(%1)").arg(dao::quoteIdentifier(table)), {},
                      [&](const QVariantList& r) {
                          // The kinds the declared type's affinity lets a column hold: a text
                          // column turns numbers into texts, every other keeps any kind.
                          const QString type = r.value(2).toString().toUpper();
                          const bool text = !type.contains(QLatin1String("INT"))
                                            && (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB"))
                                                || type.contains(QLatin1String("TEXT")));
                          quint8 holds = text ? quint8(dao::StoredText | dao::StoredBlob)
                                              : quint8(dao::StoredInteger | dao::StoredReal | dao::StoredText | dao::StoredBlob);
                          if (r.value(3).toLongLong() == 0)
                              holds |= dao::StoredNull;
                          shape.holds << holds;
                          if (r.value(5).toLongLong() > 0) {
                              keys << r.value(0).toInt();
                              keyTypes << type;
                          }
                          return true;
                      });
    shape.most = int(shape.holds.size());
    // A key of one column declared INTEGER is the row id itself, which the record leaves NULL.
    if (keyTypes == QStringList{QStringLiteral("INTEGER")})
        shape.rowidColumn = keys.first();
    const int everyVersion = ColumnsInEveryVersion(table);
    shape.fewest = everyVersion < 0 ? shape.most : std::min(everyVersion, shape.most);
    return shape;
}

namespace {

// A statement of the source failed while its rows were being written: the write's failure,
// kept apart from the source's so that it is never taken for a page that cannot be read.
struct WriteFailed {
    EngineError error;
};

// The program's tables, bare, in the new file.
void createTables(Database& fresh, const OwnSchema& own)
{
    fresh.beginTrans();
    for (const QString& s : own.tables)
        fresh.execute(s);
    fresh.commitTrans();
}

QString copyList(const QStringList& columns, const QString& prefix = QString())
{
    QStringList quoted{QStringLiteral("rowid")};
    for (const QString& c : columns)
        quoted << prefix + dao::quoteIdentifier(c);
    return quoted.join(QStringLiteral(", "));
}

} // namespace

bool RefusesRow(const EngineError& e)
{
    return e.number() == Err::DuplicateKey || e.number() == Err::FieldRequired || e.number() == Err::ConversionError;
}

QString RowInsertStatement(const QString& table, const QStringList& columns)
{
    const QStringList marks(columns.size() + 1, QStringLiteral("?"));
    return QStringLiteral("INSERT INTO main.%1 (%2) VALUES (%3)")
        .arg(dao::quoteIdentifier(table), copyList(columns), marks.join(QStringLiteral(", ")));
}

namespace {

// Copies tables by column (and row id) through source, read without any index so that a
// damaged index is never read, into the bare tables of the file attached as qz_rebuild, in one
// transaction.
void copyQuickly(Database& source, const QList<QPair<QString, QStringList>>& tables, QHash<QString, qint64>& copied)
{
    try {
        source.execute(QStringLiteral("BEGIN"));
        for (const auto& [table, columns] : tables) {
            const QString list = copyList(columns);
            source.execute(QStringLiteral("INSERT INTO qz_rebuild.%1 (%2) SELECT %2 FROM main.%1 NOT INDEXED")
                               .arg(dao::quoteIdentifier(table), list));
            copied.insert(table, source.recordsAffected());
        }
        source.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            source.execute(QStringLiteral("ROLLBACK"));
        } catch (const EngineError&) {
            // The engine may have ended the transaction itself; the copy's own error goes on up.
        }
        throw;
    }
}

// The new file attached to source's connection as qz_rebuild, so that the engine copies a table
// in one statement (an attachment costs a key derivation: it stays while the connection does),
// detached at the end. The new file's own connection holds no transaction while it writes.
class Attachment {
public:
    Attachment(SourceFile& source, QString staging)
        : m_source(source)
        , m_staging(std::move(staging))
    {
    }
    ~Attachment()
    {
        if (m_on != m_source.generation())
            return;
        try {
            m_source.db().execute(QStringLiteral("DETACH DATABASE qz_rebuild"));
        } catch (const EngineError&) {
            // Closing the connection detaches it anyway.
        }
    }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    Database& db()
    {
        Database& db = m_source.db();
        if (m_on != m_source.generation()) {
            db.execute(QStringLiteral("ATTACH DATABASE ? AS qz_rebuild KEY ?"), {m_staging, MainPassword()});
            db.execute(QStringLiteral("PRAGMA foreign_keys = OFF")); // rows arrive table by table
            m_on = m_source.generation();
        }
        return db;
    }

private:
    SourceFile& m_source;
    QString m_staging;
    int m_on = -1;
};

constexpr qint64 FirstRowid = std::numeric_limits<qint64>::min();
constexpr qint64 LastRowid = std::numeric_limits<qint64>::max();

// The rows of one table to read, in row id order: runs of rows that lie on pages that read, one
// after the other without a page or row between them that does not.
using Run = std::vector<qint64>;

// The runs of a table's rows its pages tell (FilePages); *unread is set when some page or row of
// the table does not read.
std::vector<Run> runsOf(const QList<dao::TableLeaf>& leaves, bool* unread)
{
    std::vector<Run> runs(1);
    for (const dao::TableLeaf& leaf : leaves) {
        if (!leaf.reads) {
            *unread = true;
            runs.emplace_back();
            continue;
        }
        for (const auto& [rowid, whole] : leaf.rows) {
            if (whole) {
                runs.back().push_back(rowid);
            } else {
                *unread = true;
                runs.emplace_back();
            }
        }
    }
    std::erase_if(runs, [](const Run& r) { return r.empty(); });
    // A cell changed behind a valid checksum can give a row id out of its leaf's order, or one
    // another cell has: each run is read by its bounds, in row id order.
    for (Run& r : runs) {
        std::sort(r.begin(), r.end());
        r.erase(std::unique(r.begin(), r.end()), r.end());
    }
    return runs;
}

// Copies what can be read of one table into its bare table of the new file, going round the pages
// that cannot. Where the file's pages can be read here (SourceFile::pages), they tell which rows
// lie on pages that read: each run of them is copied by the engine in one statement; a run the
// engine still fails on (a row it finds malformed) is read row by row, past each row that fails.
// Where they cannot, the table is read forward until a page fails and backward from its end
// until one fails. Rows are read as stored (no declared type reads them, so nothing is
// converted); those read row by row are written through sink, the new file's connection.
// Returns the rows written; *unread is set when some could not be read.
qint64 copyRound(SourceFile& source, Attachment& attached, Database& sink, const QString& table,
                 const QStringList& columns, bool* unread, QList<RefusedRow>* refused)
{
    const QString t = dao::quoteIdentifier(table);
    qint64 written = 0;

    std::vector<Run> runs;
    bool told = false;
    // The last row id each leaf may hold, with its page, in row id order: where a row lies, for
    // a refusal to name.
    std::vector<std::pair<qint64, qint64>> leafEnds;
    if (const dao::FilePages* pages = source.pages()) {
        const qint64 root = RootOf(source.db(), QStringLiteral("table"), table);
        if (root > 0) {
            // A cell that is no record of the table is a row that does not read: the engine
            // would take it for a row of NULLs, or of whatever its bytes say.
            const dao::RecordShape shape = RecordShapeOf(source.db(), table);
            const QList<dao::TableLeaf> leaves = pages->tableLeaves(root, &shape);
            for (const dao::TableLeaf& leaf : leaves)
                if (leafEnds.empty() || leaf.last > leafEnds.back().first)
                    leafEnds.emplace_back(leaf.last, leaf.page);
            runs = runsOf(leaves, unread);
            told = true;
        }
    }
    const auto at = [&](qint64 rowid) {
        const auto leaf = std::lower_bound(leafEnds.begin(), leafEnds.end(), std::make_pair(rowid, qint64(0)));
        MaintenanceAtPage(leaf == leafEnds.end() ? 0 : leaf->second);
    };

    // Limited to the run's rows: past its last row the engine would step on to the next, which
    // may lie on the page that does not read, and fail the whole run.
    const QString together = QStringLiteral("INSERT INTO qz_rebuild.%1 (%2) SELECT %2 FROM main.%1 NOT INDEXED "
                                            "WHERE rowid BETWEEN ? AND ? ORDER BY rowid LIMIT ?")
                                 .arg(t, copyList(columns));
    if (told) {
        std::vector<Run> left;
        for (Run& run : runs) {
            MaintenanceStep(QStringLiteral("正在读取表'%1'").arg(table));
            at(run.front());
            try {
                attached.db().execute(together, {run.front(), run.back(), qint64(run.size())});
                const qint64 copied = attached.db().recordsAffected();
                written += copied;
                // Fewer than the run holds: the engine did not find some row of it; the rows
                // after the last it copied are read row by row.
                if (copied < qint64(run.size())) {
                    const QVariant last = attached.db().scalar(
                        QStringLiteral("SELECT max(rowid) FROM qz_rebuild.%1 WHERE rowid BETWEEN ? AND ?").arg(t),
                        {run.front(), run.back()});
                    const auto rest = last.isNull() ? run.begin() : std::upper_bound(run.begin(), run.end(), last.toLongLong());
                    if (rest != run.end())
                        left.push_back(Run(rest, run.end()));
                }
            } catch (const EngineError& e) {
                // A row the table refuses fails its whole run too: the run is read row by row.
                if (!RefusesRow(e) && !source.failed(e))
                    throw WriteFailed{e};
                left.push_back(std::move(run));
            }
        }
        runs = std::move(left);
        if (runs.empty())
            return written;
    }

    // Row by row, read through one connection and written through another of the new file.
    const QString insert = RowInsertStatement(table, columns);
    const QString scan = QStringLiteral("SELECT %1 FROM main.%2 NOT INDEXED WHERE rowid BETWEEN ? AND ? ORDER BY rowid %3 "
                                        "LIMIT ?")
                             .arg(copyList(columns, QStringLiteral("+")), t);
    sink.beginTrans();
    auto unfinished = qScopeGuard([&] {
        try {
            sink.rollback();
        } catch (const EngineError&) {
            // Whatever stopped the rebuild goes on up; the new file is removed with it.
        }
    });
    // Reads at most limit rows of [lo, hi] one way until done (true) or a row fails (false);
    // *edge is the last row id read, when any was.
    const auto read = [&](qint64 lo, qint64 hi, qint64 limit, bool down, std::optional<qint64>* edge) {
        try {
            source.db().forEachRow(scan.arg(down ? QStringLiteral("DESC") : QString()), {lo, hi, limit},
                                   [&](const QVariantList& row) {
                                       *edge = row.value(0).toLongLong();
                                       at(**edge);
                                       try {
                                           sink.execute(insert, row);
                                       } catch (const EngineError& e) {
                                           if (!RefusesRow(e))
                                               throw WriteFailed{e};
                                           refused->append({table, row.value(0).toLongLong(), row.mid(1), e.text()});
                                           return true;
                                       }
                                       ++written;
                                       return true;
                                   });
            return true;
        } catch (const EngineError& e) {
            if (!source.failed(e))
                throw;
            *unread = true;
            return false;
        }
    };
    if (told) {
        // Every row of a run is read, or fails on its own: the one after the last read is the
        // one that failed. A read can also end short of its run without failing (the engine,
        // seeking into a page it cannot make sense of, finds nothing there): the row after the
        // last read was not given. Either row is asked for once more (the engine may fail a page
        // the first time it meets it and read it the next), then the read goes on past it.
        for (const Run& run : runs) {
            auto next = run.begin();
            auto retried = run.end();
            while (next != run.end()) {
                std::optional<qint64> edge;
                at(*next);
                const bool failed = !read(*next, run.back(), run.end() - next, false, &edge);
                next = edge ? std::upper_bound(next, run.end(), *edge) : next;
                if (next == run.end())
                    break;
                if (next != retried) {
                    retried = next;
                    continue;
                }
                if (!failed)
                    *unread = true;
                ++next; // past the row that failed or was not given
            }
        }
    } else {
        std::optional<qint64> edge;
        if (!read(FirstRowid, LastRowid, -1, false, &edge)) {
            const qint64 from = edge ? *edge + 1 : FirstRowid;
            edge.reset();
            read(from, LastRowid, -1, true, &edge);
        }
    }
    unfinished.dismiss();
    sink.commitTrans();
    return written;
}

// Makes the indexes of own in the rebuilt file. Two rows that one of them keys alike
// (keys equal but for case where the source compared them by case, a key the source had no
// unique index for) are refused, naming the table, the index and the keys.
void buildIndexes(Database& fresh, const OwnSchema& own, qint64 version)
{
    fresh.beginTrans();
    for (int i = 0; i < own.indexes.size(); ++i) {
        try {
            fresh.execute(own.indexes.at(i));
        } catch (const EngineError& e) {
            if (e.number() != Err::DuplicateKey || i >= own.indexDefinitions.size())
                throw;
            fresh.rollback();
            const OwnIndex& index = own.indexDefinitions.at(i);
            QStringList key, present;
            for (const QString& c : index.columns) {
                key << QStringLiteral("ifnull(quote(%1), 'NULL')").arg(dao::quoteIdentifier(c));
                present << dao::quoteIdentifier(c) + QStringLiteral(" IS NOT NULL");
            }
            QStringList grouped;
            for (const QString& c : index.columns)
                grouped << dao::quoteIdentifier(c);
            QStringList clashes;
            // Grouped under the new file's own collations: the keys the index refused as equal.
            fresh.forEachRow(QStringLiteral("SELECT group_concat(%1, '、') FROM main.%2 WHERE %3 GROUP BY %4 "
                                             "HAVING count(*) > 1 LIMIT 5")
                                  .arg(key.join(QStringLiteral(" || '+' || ")), dao::quoteIdentifier(index.table),
                                       present.join(QStringLiteral(" AND ")), grouped.join(QStringLiteral(", "))),
                              {}, [&](const QVariantList& r) {
                                  clashes << r.value(0).toString();
                                  return true;
                              });
            throw RowsRefused{QStringLiteral("中表'%1'有按本系统的唯一索引'%2'相同的行（%3）")
                                  .arg(index.table, index.name, clashes.join(QStringLiteral("；")))};
        }
    }
    fresh.execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
    fresh.commitTrans();
}

} // namespace

std::unique_ptr<Database> CreateRebuiltFile(const QString& staging)
{
    QFile::remove(staging);
    QFile::remove(staging + QStringLiteral("-journal"));
    auto fresh = Database::create(staging, MainPassword());
    fresh->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    return fresh;
}

Rebuilt RebuildOwn(SourceFile& source, Database& fresh, const OwnSchema& own,
                   const std::function<void(Rebuilt&)>& beforeIndexes)
{
    const qint64 version = source.db().scalar(QStringLiteral("PRAGMA main.user_version")).toLongLong();
    Rebuilt out;
    createTables(fresh, own);
    try {
        MaintenanceStep(QStringLiteral("正在复制数据"));
        Attachment attached(source, fresh.name());
        copyQuickly(attached.db(), own.copies, out.copied);
    } catch (const EngineError& e) {
        if (!RefusesRow(e) && !source.failed(e))
            throw;
        out.copied.clear();
        // The copy was one transaction: a connection let go of rolls back what it wrote, and
        // nothing of it is left to empty.
        source.restart();
        Attachment attached(source, fresh.name());
        for (const auto& copy : own.copies) {
            MaintenanceStep(QStringLiteral("正在读取表'%1'").arg(copy.first));
            try {
                copyQuickly(attached.db(), {copy}, out.copied);
            } catch (const EngineError& e) {
                if (!RefusesRow(e) && !source.failed(e))
                    throw;
                // What the failed copy wrote was rolled back with it.
                bool unread = false;
                try {
                    out.copied.insert(copy.first, copyRound(source, attached, fresh, copy.first, copy.second,
                                                            &unread, &out.refused));
                } catch (const WriteFailed& w) {
                    throw w.error;
                }
                if (unread)
                    out.unreadPages << copy.first;
            }
        }
    }
    if (beforeIndexes)
        beforeIndexes(out);
    MaintenanceStep(QStringLiteral("正在建立索引"));
    buildIndexes(fresh, own, version);
    return out;
}

} // namespace qz::data

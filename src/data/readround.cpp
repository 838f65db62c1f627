#include "data/readround.h"

#include "data/passwords.h"
#include "platform/dao/sqltext.h"

#include <QFile>

#include <algorithm>
#include <deque>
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

} // namespace

SourceFile::SourceFile(QString path, QString key, std::unique_ptr<Database> hold)
    : m_path(std::move(path))
    , m_key(std::move(key))
    , m_hold(std::move(hold))
{
}

SourceFile::SourceFile(Database& checked)
    : m_fixed(&checked)
{
}

SourceFile::~SourceFile() = default;

Database& SourceFile::db()
{
    if (m_fixed)
        return *m_fixed;
    if (!m_reader) {
        m_reader = Database::openUntrusted(m_path, m_key, false);
        ++m_generation;
    }
    return *m_reader;
}

void SourceFile::restart()
{
    if (!m_fixed)
        m_reader.reset();
}

bool SourceFile::failed(const EngineError& e)
{
    // What a page that fails its checksum, or a malformed one, or the disk under it gives.
    const bool damage = e.number() == Err::UnrecognizedFormat || e.number() == Err::WrongPassword
                        || e.number() == Err::GenericEngine;
    if (m_fixed || !damage)
        return false;
    if (m_reader && !stillReads(*m_reader))
        m_reader.reset();
    return true;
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

namespace {

// A statement of the source failed while its rows were being written: the write's failure,
// kept apart from the source's so that it is never taken for a page that cannot be read.
struct WriteFailed {
    EngineError error;
};

// A new file at staging with the program's tables, bare.
void createTables(const QString& staging, const OwnSchema& own)
{
    QFile::remove(staging);
    QFile::remove(staging + QStringLiteral("-journal"));
    auto fresh = Database::create(staging, MainPassword());
    fresh->beginTrans();
    for (const QString& s : own.tables)
        fresh->execute(s);
    fresh->commitTrans();
}

QString copyList(const QStringList& columns, const QString& prefix = QString())
{
    QStringList quoted{QStringLiteral("rowid")};
    for (const QString& c : columns)
        quoted << prefix + dao::quoteIdentifier(c);
    return quoted.join(QStringLiteral(", "));
}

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

// The new file at staging attached to source's connection as qz_rebuild (an attachment costs a
// key derivation: it stays while the connection does), detached at the end.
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
// Looks for readable pages inside a stretch of row ids that could not be read, at most this
// many failing looks a table: each costs a new connection.
constexpr int FailedLooksPerTable = 16;

// The row ids a table's first readable index holds, in order; empty when none reads whole.
std::vector<qint64> rowidsFromIndexes(SourceFile& source, const QString& table)
{
    for (const QString& index : IndexesOf(source.db(), table)) {
        std::vector<qint64> ids;
        try {
            source.db().forEachRow(QStringLiteral("SELECT rowid FROM main.%1 INDEXED BY %2 ORDER BY rowid")
                                       .arg(dao::quoteIdentifier(table), dao::quoteIdentifier(index)),
                                   {}, [&](const QVariantList& r) {
                                       ids.push_back(r.value(0).toLongLong());
                                       return true;
                                   });
            return ids;
        } catch (const EngineError& e) {
            if (!source.failed(e))
                throw;
        }
    }
    return {};
}

// Copies what can be read of one table into the bare table at staging, going round the pages
// that cannot: read forward until a page fails, backward from the end until one fails, then
// look inside the stretch between for pages that read (by halves, at the row ids an index
// names where one reads, else at the middle of the stretch). Rows are read as stored (no
// declared type reads them, so nothing is converted) and written through a connection of the
// new file's own. Returns the rows written; *unread is set when some could not be read.
qint64 copyRound(SourceFile& source, const QString& staging, const QString& table, const QStringList& columns,
                 bool* unread)
{
    const QString t = dao::quoteIdentifier(table);
    QStringList marks(columns.size() + 1, QStringLiteral("?"));
    const QString insert =
        QStringLiteral("INSERT INTO main.%1 (%2) VALUES (%3)").arg(t, copyList(columns), marks.join(QStringLiteral(", ")));
    const QString scan = QStringLiteral("SELECT %1 FROM main.%2 NOT INDEXED WHERE rowid BETWEEN ? AND ? ORDER BY rowid %3")
                             .arg(copyList(columns, QStringLiteral("+")), t);
    const QString look =
        QStringLiteral("SELECT rowid FROM main.%1 NOT INDEXED WHERE rowid BETWEEN ? AND ? ORDER BY rowid LIMIT 1").arg(t);

    auto sink = Database::open(staging, MainPassword());
    sink->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    sink->beginTrans();
    qint64 written = 0;
    int failedLooks = 0;
    std::vector<qint64> known; // read once the first page fails
    bool knownRead = false;

    // Reads [lo, hi] one way until done (true) or a page fails (false); *edge is the last row id
    // read, when any was.
    const auto read = [&](qint64 lo, qint64 hi, bool down, std::optional<qint64>* edge) {
        try {
            source.db().forEachRow(scan.arg(down ? QStringLiteral("DESC") : QString()), {lo, hi},
                                   [&](const QVariantList& row) {
                                       try {
                                           sink->execute(insert, row);
                                       } catch (const EngineError& e) {
                                           throw WriteFailed{e};
                                       }
                                       ++written;
                                       *edge = row.value(0).toLongLong();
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

    // Stretches of row ids still to read: scanned first, or only looked into.
    struct Stretch {
        qint64 lo, hi;
        bool scan;
        bool rowAtStart = false; // a look found a row at lo: its page reads, the row may not
    };
    std::deque<Stretch> todo{{FirstRowid, LastRowid, true}};
    while (!todo.empty()) {
        Stretch s = todo.front();
        todo.pop_front();
        if (s.lo > s.hi)
            continue;
        if (s.scan) {
            std::optional<qint64> edge;
            if (read(s.lo, s.hi, false, &edge))
                continue;
            if (!edge && s.rowAtStart) {
                // The row itself does not read (a page of its own long content): past it.
                if (++failedLooks < FailedLooksPerTable && s.lo < s.hi)
                    todo.push_back({s.lo + 1, s.hi, true});
                continue;
            }
            if (edge) {
                if (*edge == s.hi)
                    continue;
                s.lo = *edge + 1;
            }
            edge.reset();
            if (read(s.lo, s.hi, true, &edge))
                continue;
            if (edge) {
                if (*edge == s.lo)
                    continue;
                s.hi = *edge - 1;
            }
        }
        // s: rows that could not be read at its ends; inside it, pages that read may remain.
        if (failedLooks >= FailedLooksPerTable)
            continue;
        if (!knownRead) {
            knownRead = true;
            known = rowidsFromIndexes(source, table);
        }
        qint64 middle = s.lo + (s.hi - s.lo) / 2;
        if (!known.empty()) {
            const auto first = std::lower_bound(known.begin(), known.end(), s.lo);
            const auto last = std::upper_bound(first, known.end(), s.hi);
            if (first == last)
                continue; // the indexes know of no row here
            middle = *(first + (last - first) / 2);
        }
        std::optional<qint64> found;
        bool looked = false;
        try {
            const QVariant v = source.db().scalar(look, {middle, s.hi});
            looked = true;
            if (!v.isNull())
                found = v.toLongLong();
        } catch (const EngineError& e) {
            if (!source.failed(e))
                throw;
            ++failedLooks;
        }
        if (!looked) {
            if (middle > s.lo)
                todo.push_back({s.lo, middle - 1, false});
            if (middle < s.hi)
                todo.push_back({middle + 1, s.hi, false});
            continue;
        }
        if (middle > s.lo)
            todo.push_back({s.lo, middle - 1, false});
        if (found)
            todo.push_back({*found, s.hi, true, true});
    }
    sink->commitTrans();
    return written;
}

// Makes the indexes of own in the rebuilt file at staging. Two rows that one of them keys alike
// (keys equal but for case where the source compared them by case, a key the source had no
// unique index for) are refused, naming the table, the index and the keys.
void buildIndexes(const QString& staging, const OwnSchema& own, qint64 version)
{
    auto fresh = Database::open(staging, MainPassword());
    fresh->beginTrans();
    for (int i = 0; i < own.indexes.size(); ++i) {
        try {
            fresh->execute(own.indexes.at(i));
        } catch (const EngineError& e) {
            if (e.number() != Err::DuplicateKey || i >= own.indexDefinitions.size())
                throw;
            fresh->rollback();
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
            fresh->forEachRow(QStringLiteral("SELECT group_concat(%1, '、') FROM main.%2 WHERE %3 GROUP BY %4 "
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
    fresh->execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
    fresh->commitTrans();
}

} // namespace

Rebuilt RebuildOwn(SourceFile& source, const QString& staging, const OwnSchema& own)
{
    const qint64 version = source.db().scalar(QStringLiteral("PRAGMA main.user_version")).toLongLong();
    Rebuilt out;
    createTables(staging, own);
    try {
        Attachment attached(source, staging);
        copyQuickly(attached.db(), own.copies, out.copied);
    } catch (const EngineError& e) {
        if (!source.failed(e))
            throw;
        out.copied.clear();
        source.restart();
        createTables(staging, own);
        Attachment attached(source, staging);
        for (const auto& copy : own.copies) {
            try {
                copyQuickly(attached.db(), {copy}, out.copied);
            } catch (const EngineError& e) {
                if (!source.failed(e))
                    throw;
                // What the failed copy wrote was rolled back with it.
                bool unread = false;
                try {
                    out.copied.insert(copy.first, copyRound(source, staging, copy.first, copy.second, &unread));
                } catch (const WriteFailed& w) {
                    throw w.error;
                }
                if (unread)
                    out.unreadPages << copy.first;
            }
        }
    }
    buildIndexes(staging, own, version);
    return out;
}

} // namespace qz::data

#pragma once

// Internals shared by Database and Recordset: the engine handle, the statement cache,
// one fetched value (Cell), binding and the mapping of engine failures to error numbers.

#include "engineerror.h"
#include "fieldinfo.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>
#include <QVariant>
#include <chrono>
#include <list>
#include <memory>
#include <optional>
#include <vector>

namespace qz::dao::detail {

// One value of a fetched row, kept in the engine's form so that rows can be copied out
// of a statement without converting every column; buffers are reused between rows.
struct Cell
{
    int type = SQLITE_NULL;
    qint64 i = 0;
    double d = 0;
    QByteArray bytes; // text (UTF-8) or blob

    void assign(sqlite3_stmt *st, int col);
    void assign(const Cell &other);
    bool isNull() const { return type == SQLITE_NULL; }
};

using Row = std::vector<Cell>;

// Prepared statements of one connection, least recently used dropped first. A statement
// is checked out while in use; a second user of the same text gets its own statement.
class StatementCache
{
public:
    struct Entry
    {
        QString sql;
        sqlite3_stmt *stmt = nullptr;
        bool inUse = false;
        bool hasTail = false; // more statements follow the first in the text
    };

    StatementCache(sqlite3 *db, int capacity);
    ~StatementCache();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // Returns an entry (cached) or nullptr with *uncached set (prepared for this use only).
    // fresh: prepare the text anew even when it is cached. A kept statement is prepared again
    // only when it is stepped after a schema change, so what it says of its result columns
    // before its first step may describe the tables as they were.
    Entry *take(const QString &sql, sqlite3_stmt **uncached, bool *hasTail = nullptr, bool fresh = false);
    void give(Entry *entry);
    void clear();

private:
    sqlite3 *m_db;
    int m_capacity;
    std::list<Entry> m_lru; // front: most recently used
    QHash<QString, std::list<Entry>::iterator> m_index;
};

// The rounds of the key derivation the engine applies to a passphrase by default (the
// earlier format's, PBKDF2 with HMAC-SHA1); 0 when it derives keys some other way.
int DefaultKdfRounds();

struct Connection
{
    sqlite3 *db = nullptr;
    int level = 0; // transaction levels the Database has begun
    std::unique_ptr<StatementCache> cache;
    QString path;
    bool readOnly = false;
    // Raised by every statement that may change rows (and by rollbacks): recordsets compare
    // it with the value at which they read their rows, without a call into the engine.
    quint64 writes = 0;
    // When the engine first found the file locked by another seat in the current wait.
    std::chrono::steady_clock::time_point busySince;
    // The file's device and inode in the process's presence locks, when it has one.
    std::optional<QPair<quint64, quint64>> presence;
    // Where a dynaset's keys are read before they are copied out at their count. A keyset grown
    // row by row in a fresh array maps new memory at each doubling and faults its pages in
    // again on every open (two thirds of loading 200,000 keys); this one keeps its pages.
    std::vector<qint64> keyBuffer;
    // The columns of the tables read so far, as of the schema version they were read at: a save
    // asks for its tables' columns several times, and reading them is dearer than the version.
    QHash<QString, QList<FieldInfo>> columns;
    qint64 columnsSchema = -1;
};

// Waits for another seat's lock by polling at short random intervals for the whole wait (up to
// the statement's wait limit, waithook.h), so that the seat that asks again first after a short
// transaction gets the lock, whoever waited longest; the engine's own timeout soon polls only
// every 100 ms.
int waitForOtherSeat(void *connection, int count);

// The texts of the layer's own errors that more than one place raises.
inline const QString ClosedText = QStringLiteral("对象无效或不再被设置。");
inline const QString ReadOnlyText = QStringLiteral("不能更新。数据库或对象为只读。");
inline const QString EngineRolledBackText = QStringLiteral("事务已被数据库引擎回滚");

// Builds the error for the engine's last failure on db; sql (may be null) tells a foreign
// key failure of a delete from one of an insert.
EngineError engineError(sqlite3 *db, int rc, const char *sql);

[[noreturn]] void throwError(int number, const QString &text);
[[noreturn]] void throwEngine(sqlite3 *db, int rc, const char *sql);

// A statement checked out of the cache for one use: bound, stepped, reset when done.
class Stmt
{
public:
    enum Preparation { Cached, Fresh };
    // Fresh: for reading the result columns before the first step (see StatementCache::take).
    Stmt(Connection &conn, const QString &sql, Preparation preparation = Cached);
    ~Stmt();
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    sqlite3_stmt *get() const { return m_stmt; }
    void bind(int index, const QVariant &value);
    void bind(int index, const Cell &value);
    void bindInt(int index, qint64 value) { sqlite3_bind_int64(m_stmt, index, value); }
    void bindAll(const QVariantList &params);
    bool step(); // true: a row; false: done; throws on failure
    void reset() { sqlite3_reset(m_stmt); }
    int columnCount() const { return sqlite3_column_count(m_stmt); }
    bool hasTail() const { return m_hasTail; }

private:
    Connection &m_conn;
    StatementCache::Entry *m_entry = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_uncached = false;
    bool m_hasTail = false;
    bool m_writes = false;
};

// The one conversion of a text into the engine's UTF-8, for every text bound or kept as a
// cell: a text and a key made of it must store alike. Each text on its own; an unpaired
// surrogate becomes U+FFFD wherever it is written.
QByteArray engineText(QStringView text);
// The same into a buffer with room for three bytes a UTF-16 unit; returns the end.
char *appendEngineText(char *out, QStringView text);

void bindValue(sqlite3_stmt *st, int index, const QVariant &value);

// The engine form of a value as a bound parameter would have it (dates as text, bool 1/0).
void variantToCell(const QVariant &value, Cell &cell);

// Whether two stored values are the same value as the engine would store them: numbers by
// value (a whole number in a REAL column reads back as a float), texts byte for byte.
bool sameCell(const Cell &a, const Cell &b);
// A cell as the engine stores it (whole number, float, text, blob or Null), untyped, so that
// binding it again gives the very same value.
QVariant storedValue(const Cell &c);

// The value of a cell for a field of the given type: dates as QDateTime, yes/no as bool,
// whole numbers as int (qlonglong beyond 32 bits), Null as a null QVariant.
QVariant cellToVariant(const Cell &cell, FieldType type, bool typed);

// The value of a column of a stepped statement, typed by its declared type.
QVariant columnValue(sqlite3_stmt *st, int col);

// How a column's values are typed: fixed for a prepared statement, so a loop over its rows
// reads it once instead of parsing the declared type again for every cell.
struct ColumnTyping
{
    bool typed = false;
    FieldType type = FieldType::Text;
};
ColumnTyping columnTyping(sqlite3_stmt *st, int col);
QVariant columnValue(sqlite3_stmt *st, int col, const ColumnTyping &typing);

// Checks and converts a value for a field; throws 3421 when the field refuses it.
QVariant normalizeForField(const QVariant &value, const FieldInfo &field);

void registerZhCollation(sqlite3 *db);
// qz_cur and qz_cursum (currencyfunctions.cpp): money summed as the windows sum it.
void registerCurrencyFunctions(sqlite3 *db);
// qz_entry (entrydigest.cpp): the digest of an index entry, read off a table's row.
void registerEntryDigest(sqlite3 *db);

// The utf-8 text of a cell compared as the engine's NOCASE does.
int compareNoCase(const QByteArray &a, const QByteArray &b);

} // namespace qz::dao::detail

/*
 * Runs SQL on an SQLite connection, carries values between Qt variants and the engine's cells, and
 * turns SQLite failures into numbered errors with Chinese text. A Stmt borrows a prepared
 * statement from the connection's StatementCache, or owns a separate one while the cached one is
 * busy, has values bound and is stepped; its destructor gives the statement back, so the cache
 * must outlive it. Values go in through bindValue or variantToCell, and rows come out through
 * Cell::assign and cellToVariant, guided by the column's declared type. Failures pass through
 * engineError, which has to run before another call on the connection replaces the error it reads.
 * The wait for a busy file and the ZH sort order plug into SQLite as callbacks.
 */
#include "connection_p.h"
#include "waithook.h"

#include "sqltext.h"

#include "platform/runtime/currency.h"
#include "platform/runtime/overflowerror.h"

#include <unicode/ucol.h>

#include <QDate>
#include <QDateTime>
#include <QStringEncoder>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

namespace qz::dao::detail {

// ---------------------------------------------------------------------------------------
// Cell

void Cell::assign(sqlite3_stmt *st, int col)
{
    // One call into the statement per column; the value functions need no lock.
    sqlite3_value *v = sqlite3_column_value(st, col);
    // The type is asked before the value is read, because reading a value as another type may
    // convert it in place and make a later answer about its type meaningless.
    type = sqlite3_value_type(v);
    switch (type) {
    case SQLITE_INTEGER:
        i = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        d = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        // The pointer is fetched before the length: reading text may convert its encoding, and
        // sqlite3_value_bytes then counts the converted form. The memory belongs to the statement
        // and is gone after the next step or reset, hence the copy.
        const void *p = type == SQLITE_TEXT ? static_cast<const void *>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
        const int n = sqlite3_value_bytes(v);
        // A cell reused for row after row can keep its buffer here, so a long read need not
        // allocate per value.
        bytes.resize(n);
        // An empty blob comes back as a null pointer, which must not reach memcpy even with length
        // 0.
        if (n)
            std::memcpy(bytes.data(), p, size_t(n));
        break;
    }
    // NULL sets the type alone. The other members keep what the previous row left there, so a
    // reader has to look at type before i, d or bytes.
    default:
        break;
    }
}

void Cell::assign(const Cell &other)
{
    // Numbers are copied whatever the type is, since that costs less than a branch; bytes follow
    // only when the type says they hold something.
    type = other.type;
    i = other.i;
    d = other.d;
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        // Copies the content rather than assigning the QByteArray: assigning would share the
        // buffer, and the next write to either cell would have to detach and allocate.
        bytes.resize(other.bytes.size());
        if (!other.bytes.isEmpty())
            std::memcpy(bytes.data(), other.bytes.constData(), size_t(other.bytes.size()));
    }
}

// ---------------------------------------------------------------------------------------
// Waiting for another seat

int waitForOtherSeat(void *connection, int count)
{
    // Works as an SQLite busy handler: count says how often this same wait has called it before, a
    // nonzero result makes SQLite try the lock again, and 0 makes the call fail with SQLITE_BUSY,
    // which engineError turns into ErrorNumber::Locked.
    auto *conn = static_cast<Connection *>(connection);
    const auto now = std::chrono::steady_clock::now();
    // Count 0 begins a new wait and restarts the clock, so the limit is first checked on the
    // second call. The limit can be overrun by about one sleep, because time is looked at between
    // sleeps.
    if (count == 0)
        conn->busySince = now;
    else if (now - conn->busySince >= CurrentWaitLimits().statement)
        return 0; // 3218 for the caller
    NotifyWaiting(std::chrono::duration_cast<std::chrono::milliseconds>(now - conn->busySince));
    // Another seat's write lasts milliseconds: polling within them finds it gone soon after,
    // and the random part keeps waiting seats from asking in step.
    thread_local std::minstd_rand random(std::random_device{}());
    // Sleeps between 0.5 and 5 ms. The generator is per thread and seeded separately, so
    // connections waiting on different threads need no lock for it.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(500, 5000)(random)));
    return 1;
}

// ---------------------------------------------------------------------------------------
// Errors

void throwError(int number, const QString &text)
{
    throw EngineError(number, text);
}

namespace {

// Reads one identifier (quoted or bare) at pos of a statement's text.
QString readIdentifier(const QString &s, int &pos)
{
    // Leaves pos just behind a quoted name, or on the character that ended a bare one. It returns
    // an empty string at the end of the text and also when it stands on a separator such as a
    // comma, where pos does not move; a caller that loops must step over that itself.
    while (pos < s.size() && s.at(pos).isSpace())
        ++pos;
    if (pos >= s.size())
        return {};
    const QChar open = s.at(pos);
    QChar close;
    if (open == QLatin1Char('"'))
        close = QLatin1Char('"');
    else if (open == QLatin1Char('['))
        close = QLatin1Char(']');
    else if (open == QLatin1Char('`'))
        close = QLatin1Char('`');
    QString out;
    if (!close.isNull()) {
        ++pos;
        while (pos < s.size()) {
            if (s.at(pos) == close) {
                // A doubled quote stands for one quote within the name: "a""b" is read as a"b.
                // Square brackets have no such escape, so the first ] ends the name.
                if (close != QLatin1Char(']') && pos + 1 < s.size() && s.at(pos + 1) == close) {
                    out += close;
                    pos += 2;
                    continue;
                }
                ++pos;
                break;
            }
            out += s.at(pos++);
        }
        return out;
    }
    // A dot ends a bare name too, so t.c takes two calls with a step over the dot between them.
    while (pos < s.size()) {
        const QChar c = s.at(pos);
        if (c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char(',') || c == QLatin1Char(';')
            || c == QLatin1Char('.'))
            break;
        out += c;
        ++pos;
    }
    return out;
}

// The number of a foreign-key failure: deleting (or re-keying) a row others still name is
// 3200; writing a row whose parent does not exist is 3201.
int foreignKeyNumber(sqlite3 *db, const char *sql)
{
    // Without the statement's text the two cases cannot be told apart, and the missing parent is
    // assumed.
    if (!sql)
        return ErrorNumber::NoRelatedRecord;
    const QString s = QString::fromUtf8(sql);
    int pos = 0;
    const QString verb = readIdentifier(s, pos).toUpper();
    if (verb == QLatin1String("DELETE"))
        return ErrorNumber::RelatedRecords;
    // What is left besides DELETE and UPDATE, such as INSERT, adds rows and so fails for want of a
    // parent.
    if (verb != QLatin1String("UPDATE"))
        return ErrorNumber::NoRelatedRecord;
    QString table = readIdentifier(s, pos);
    // In UPDATE OR IGNORE t the first name read is OR; the conflict word after it is skipped and
    // the next name is the table.
    if (table.compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0) {
        readIdentifier(s, pos);
        table = readIdentifier(s, pos);
    }
    // An update of a table that names no parent can only fail as the parent.
    sqlite3_stmt *st = nullptr;
    const QByteArray q = (QStringLiteral("PRAGMA foreign_key_list(") + quoteIdentifier(table) + QLatin1Char(')')).toUtf8();
    bool child = true;
    if (sqlite3_prepare_v2(db, q.constData(), int(q.size()), &st, nullptr) == SQLITE_OK)
        child = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return child ? ErrorNumber::NoRelatedRecord : ErrorNumber::RelatedRecords;
}

} // namespace

namespace {

// What follows the engine's "prefix: " in its text (the table, column or index it names).
QString namedObject(const QString &text, QLatin1String prefix)
{
    // For example, "UNIQUE constraint failed: t.c" with the prefix "failed:" gives "t.c". A text
    // without the prefix gives an empty string, which callers take as no name known.
    const int at = int(text.indexOf(prefix));
    return at < 0 ? QString() : text.mid(at + prefix.size()).trimmed();
}

// The clerk reads the description; the engine's own words name the object only.
QString describe(int number, int ext, const QString &text)
{
    // Two stages: the program's error number picks the text first, and a number without a text of
    // its own falls through to the SQLite code below.
    switch (number) {
    case ErrorNumber::DuplicateKey: {
        const QString where = namedObject(text, QLatin1String("failed:"));
        return where.isEmpty() ? QStringLiteral("重复的值：已有一条记录使用相同的编号或名称。")
                               : QStringLiteral("重复的值：%1 已有相同的记录。").arg(where);
    }
    case ErrorNumber::NoRelatedRecord:
        return QStringLiteral("所引用的记录不存在（如药品编号、单号），不能保存。");
    case ErrorNumber::RelatedRecords:
        return QStringLiteral("此记录仍被其他资料引用，不能删除或更改其编号。");
    case ErrorNumber::FieldRequired: {
        const QString where = namedObject(text, QLatin1String("failed:"));
        return where.isEmpty() ? QStringLiteral("必填的字段没有值。") : QStringLiteral("字段 %1 不能为空。").arg(where);
    }
    case ErrorNumber::ConversionError:
        return QStringLiteral("由于数据类型不同或转换错误，导致更新数据失败!");
    case ErrorNumber::WrongPassword:
        return QStringLiteral("不是有效的密码。");
    case ErrorNumber::UnrecognizedFormat:
        return QStringLiteral("无法识别的数据库格式，数据文件可能已损坏。");
    case ErrorNumber::Locked:
        return QStringLiteral("数据文件正被其他用户使用，请稍后再试。");
    case ErrorNumber::ReadOnly:
        return QStringLiteral("数据文件是只读的或已被其他程序替换，不能写入。请关闭本程序后重新打开。");
    case ErrorNumber::FileNotFound:
        return QStringLiteral("找不到或不能打开数据文件。");
    case ErrorNumber::TableNotFound:
        return QStringLiteral("找不到表 '%1'。").arg(namedObject(text, QLatin1String("no such table:")));
    case ErrorNumber::ItemNotFound:
        break; // named by engineError, which knows the statement and the file
    case ErrorNumber::SyntaxError:
        return QStringLiteral("查询语句有语法错误。");
    default:
        break;
    }
    // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff is 10, SQLITE_IOERR. So the variants of one fault share one text, while the default
    // text still shows the full extended code.
    switch (ext & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满，数据没有保存。");
    case SQLITE_IOERR:
        return QStringLiteral("读写数据文件出错（磁盘或网络故障），数据没有保存。");
    case SQLITE_NOMEM:
        // What the engine also answers when a page of the file fails its checksum.
        return QStringLiteral("数据文件中有数据页不能读出（已损坏），或内存不足。");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有访问数据文件的权限。");
    case SQLITE_INTERRUPT:
    case SQLITE_ABORT:
        return QStringLiteral("操作被中断，数据没有保存。");
    case SQLITE_CONSTRAINT:
        if (ext == SQLITE_CONSTRAINT_TRIGGER)
            return text; // the words a trigger of the data file gives its refusal
        return QStringLiteral("数据不符合数据文件的约束，没有保存。");
    case SQLITE_SCHEMA:
        return QStringLiteral("数据文件的结构已被更改，请重新打开。");
    case SQLITE_RANGE:
        return QStringLiteral("参数个数不符。");
    case SQLITE_PROTOCOL:
    case SQLITE_NOLFS:
        return QStringLiteral("数据文件所在的磁盘不支持所需的文件锁定。");
    default:
        return QStringLiteral("数据库引擎出错（%1）。").arg(ext);
    }
}

// The table a statement works on: the first name after FROM, INTO or UPDATE.
QString statementTable(const char *sql)
{
    if (!sql)
        return {};
    const QString s = QString::fromUtf8(sql);
    int pos = 0;
    while (pos < s.size()) {
        const QString word = readIdentifier(s, pos).toUpper();
        // An empty word means a separator stopped readIdentifier without moving pos; the step
        // forward keeps the loop from hanging. In "SELECT a, b FROM t" this happens at the comma,
        // and the scan goes on to FROM and returns t.
        if (word.isEmpty()) {
            ++pos;
            continue;
        }
        if (word == QLatin1String("FROM") || word == QLatin1String("INTO") || word == QLatin1String("UPDATE"))
            return readIdentifier(s, pos);
    }
    return {};
}

// Error 3265 with what was not found, in which table and file.
QString itemNotFound(sqlite3 *db, const QString &text, const char *sql)
{
    // SQLite words a missing item in three ways, tried in turn: "no such column: t.c", "no such
    // index: x" and "table t has no column named c". The last names the table itself, before the
    // phrase.
    QString item = namedObject(text, QLatin1String("no such column:"));
    QString table;
    if (item.isEmpty())
        item = namedObject(text, QLatin1String("no such index:"));
    if (item.isEmpty() && text.contains(QLatin1String("has no column named"))) {
        item = namedObject(text, QLatin1String("has no column named"));
        table = namedObject(text.left(text.indexOf(QLatin1String(" has no column named"))), QLatin1String("table"));
    }
    // Splits a qualified name at its first dot: t.c becomes table t and item c.
    if (table.isEmpty() && item.contains(QLatin1Char('.'))) {
        table = item.section(QLatin1Char('.'), 0, 0);
        item = item.section(QLatin1Char('.'), 1);
    }
    // The message named no table, so the first one in the statement is taken; in a join that may
    // not be the one meant.
    if (table.isEmpty())
        table = statementTable(sql);
    const char *file = db ? sqlite3_db_filename(db, "main") : nullptr;
    return ItemNotFoundText(item, table, file ? QString::fromUtf8(file) : QString());
}

} // namespace

// Builds the error for the latest failure on db. With a connection the code and message are read
// from it and rc is ignored, so no other SQLite call may come between the failure and this one;
// without a connection rc alone has to do. The sql may be null, at the cost of less precise
// numbers and names.
EngineError engineError(sqlite3 *db, int rc, const char *sql)
{
    // Code and message are both copied before the switch, because foreignKeyNumber prepares a
    // statement of its own on the same connection and thereby overwrites them.
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    int number = ErrorNumber::GenericEngine;
    switch (ext & 0xff) {
    case SQLITE_CONSTRAINT:
        switch (ext) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_ROWID: // a row id another row has
            number = ErrorNumber::DuplicateKey;
            break;
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            number = foreignKeyNumber(db, sql);
            break;
        case SQLITE_CONSTRAINT_NOTNULL:
            number = ErrorNumber::FieldRequired;
            break;
        case SQLITE_CONSTRAINT_CHECK:
            number = ErrorNumber::ConversionError;
            break;
        // Other constraints, a trigger's refusal among them, keep the generic number; describe
        // tells them apart by the extended code.
        default:
            break;
        }
        break;
    // Pages decrypted with a wrong key do not show a database header, so a wrong password surfaces
    // as "not a database". A file of some other kind gives the same code.
    case SQLITE_NOTADB:
        number = ErrorNumber::WrongPassword;
        break;
    case SQLITE_CORRUPT:
        number = ErrorNumber::UnrecognizedFormat;
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        number = ErrorNumber::Locked;
        break;
    case SQLITE_READONLY:
        number = ErrorNumber::ReadOnly;
        break;
    case SQLITE_CANTOPEN:
        number = ErrorNumber::FileNotFound;
        break;
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
        number = ErrorNumber::ConversionError;
        break;
    case SQLITE_ERROR:
        // SQLITE_ERROR covers many faults under one code, so the English message has to decide.
        // These phrases must match SQLite's wording, or the fault ends up with the generic number.
        if (text.startsWith(QLatin1String("no such table")))
            number = ErrorNumber::TableNotFound;
        else if (text.startsWith(QLatin1String("no such column")) || text.contains(QLatin1String("has no column named"))
                 || text.startsWith(QLatin1String("no such index")))
            number = ErrorNumber::ItemNotFound; // an older file lacks a column the program names
        else if (text.contains(QLatin1String("syntax error")))
            number = ErrorNumber::SyntaxError;
        else if (!text.isEmpty() && text.at(0).unicode() > 0x7f)
            return EngineError(number, QStringLiteral("数据库引擎出错：") + text, ext); // the words of the program's own functions
        else {
            // A fault of the program's own statement, or a file the engine cannot go on with:
            // its words are for whoever looks into it, not for the clerk.
            std::fprintf(stderr, "qzgsp: engine: %s%s%s\n", text.toUtf8().constData(), sql ? " in: " : "", sql ? sql : "");
            return EngineError(number, QStringLiteral("数据库引擎不能执行此操作（%1）。").arg(ext), ext);
        }
        break;
    default:
        break;
    }
    if (number == ErrorNumber::ItemNotFound)
        return EngineError(number, itemNotFound(db, text, sql), ext);
    return EngineError(number, describe(number, ext, text), ext);
}

// Throws what engineError builds, so its rule holds here too: call it directly after the failure.
void throwEngine(sqlite3 *db, int rc, const char *sql)
{
    throw engineError(db, rc, sql);
}

// ---------------------------------------------------------------------------------------
// Statement cache

StatementCache::StatementCache(sqlite3 *db, int capacity)
    : m_db(db)
    , m_capacity(capacity)
{
}

StatementCache::~StatementCache()
{
    clear();
}

// Finalizes entries in use as well, so no Stmt may still hold one: its destructor would give back
// an entry that no longer exists. It has to run while the connection is open, as SQLite will not
// fully close one with live statements.
void StatementCache::clear()
{
    for (Entry &e : m_lru)
        sqlite3_finalize(e.stmt);
    m_lru.clear();
    m_index.clear();
}

// Hands out a statement in one of two ways. A returned entry is marked in use and must come back
// through give; a null return means *uncached holds a statement the caller owns and must finalize.
// On failure it throws and leaves nothing to release. With fresh set, an idle cached statement is
// dropped and prepared again.
StatementCache::Entry *StatementCache::take(const QString &sql, sqlite3_stmt **uncached, bool *hasTail, bool fresh)
{
    *uncached = nullptr;
    // The statement used last, asked for again by the very same text (a loop over rows, a
    // literal): taken without hashing the text.
    if (!fresh && !m_lru.empty()) {
        Entry &last = m_lru.front();
        // Equal address and size prove equal text, because the entry shares the QString's buffer
        // and so keeps it alive and unchanged. Equal text in another buffer is found by the hash
        // lookup below.
        if (!last.inUse && last.sql.constData() == sql.constData() && last.sql.size() == sql.size()) {
            last.inUse = true;
            if (hasTail)
                *hasTail = last.hasTail;
            return &last;
        }
    }
    auto it = m_index.constFind(sql);
    // Only an idle statement can be replaced. One in use stays cached, and the caller gets a newly
    // prepared one outside the cache.
    if (it != m_index.constEnd() && fresh && !it.value()->inUse) {
        sqlite3_finalize(it.value()->stmt);
        m_lru.erase(it.value());
        m_index.remove(sql);
        it = m_index.constEnd();
    }
    if (it != m_index.constEnd()) {
        auto node = it.value();
        if (!node->inUse) {
            node->inUse = true;
            // Moving the node to the front marks it as used last. splice keeps list iterators
            // valid, which matters because m_index stores them.
            m_lru.splice(m_lru.begin(), m_lru, node);
            if (hasTail)
                *hasTail = node->hasTail;
            return &*node;
        }
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    const char *tail = nullptr;
    // The length includes the closing zero byte, which spares SQLite a copy of the text.
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()) + 1, &st, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        throwEngine(m_db, rc, utf8.constData()); // names the table of a column it lacks
    }
    if (!st) // only blanks or comments
        throwError(ErrorNumber::SyntaxError, QStringLiteral("查询语句是空的。"));
    bool more = false;
    // Looks for anything but blanks and semicolons behind the first statement: "SELECT 1; " has no
    // tail, "SELECT 1; SELECT 2" has one. A comment after the semicolon counts as a tail too.
    for (const char *p = tail; p && *p; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != ';') {
            more = true;
            break;
        }
    }
    if (hasTail)
        *hasTail = more;
    if (it != m_index.constEnd()) {
        *uncached = st; // the cached one is busy: this use gets its own
        return nullptr;
    }
    // The entry goes in already marked in use, so the eviction below cannot pick the statement
    // about to be returned.
    m_lru.push_front(Entry{sql, st, true, more});
    m_index.insert(sql, m_lru.begin());
    // Drop the least recently used statements that nobody holds.
    auto victim = m_lru.end();
    // Walks from the oldest entry towards the front. erase returns the node behind the erased one,
    // so the next decrement lands on the one before it. If too many statements are in use the
    // cache stays above capacity until a later take trims it.
    while (int(m_lru.size()) > m_capacity && victim != m_lru.begin()) {
        --victim;
        if (victim->inUse)
            continue;
        sqlite3_finalize(victim->stmt);
        m_index.remove(victim->sql);
        victim = m_lru.erase(victim);
    }
    return &m_lru.front();
}

void StatementCache::give(Entry *entry)
{
    // The reset ends the run, so an unfinished SELECT no longer holds its read lock. Clearing the
    // bindings keeps a parameter the next user leaves unbound from taking this user's value; it
    // reads as NULL.
    sqlite3_reset(entry->stmt);
    sqlite3_clear_bindings(entry->stmt);
    entry->inUse = false;
}

// ---------------------------------------------------------------------------------------
// Stmt

Stmt::Stmt(Connection &conn, const QString &sql, Preparation preparation)
    : m_conn(conn)
{
    // Checked first, since a closed connection has nothing to prepare on.
    if (!conn.db)
        throwError(ErrorNumber::ObjectInvalid, ClosedText);
    sqlite3_stmt *own = nullptr;
    m_entry = conn.cache->take(sql, &own, &m_hasTail, preparation == Fresh);
    if (m_entry) {
        m_stmt = m_entry->stmt;
    } else {
        m_stmt = own;
        m_uncached = true;
    }
    // Remembered once, because step asks it for each row.
    m_writes = !sqlite3_stmt_readonly(m_stmt);
}

Stmt::~Stmt()
{
    // A statement of its own dies here, while a cached one goes back for reuse. If the constructor
    // threw, this does not run, and take has already cleaned up.
    if (m_uncached)
        sqlite3_finalize(m_stmt);
    else if (m_entry)
        m_conn.cache->give(m_entry);
}

void Stmt::bind(int index, const QVariant &value)
{
    bindValue(m_stmt, index, value);
}

// Binds a cell in the storage class it was read with, so a value copied from one row to another
// skips the detour through QVariant and its conversions. Parameters count from 1.
void Stmt::bind(int index, const Cell &c)
{
    switch (c.type) {
    case SQLITE_INTEGER:
        sqlite3_bind_int64(m_stmt, index, c.i);
        break;
    case SQLITE_FLOAT:
        sqlite3_bind_double(m_stmt, index, c.d);
        break;
    case SQLITE_TEXT:
        // SQLITE_TRANSIENT makes SQLite take a copy, so the cell may change or go before the
        // statement runs. constData is not null even for an empty array, so empty text is bound as
        // empty text and not as NULL.
        sqlite3_bind_text(m_stmt, index, c.bytes.constData(), int(c.bytes.size()), SQLITE_TRANSIENT);
        break;
    case SQLITE_BLOB:
        sqlite3_bind_blob(m_stmt, index, c.bytes.constData(), int(c.bytes.size()), SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_bind_null(m_stmt, index);
        break;
    }
}

void Stmt::bindAll(const QVariantList &params)
{
    // SQLite reports the highest parameter number, not the number of places: "a = ?1 OR b = ?1"
    // expects one value. A mismatch is refused, because a missing value would silently run as
    // NULL.
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    if (params.size() != expected)
        throwError(ErrorNumber::GenericEngine,
                   QStringLiteral("参数个数不符：需要 %1 个，给出 %2 个").arg(expected).arg(params.size()));
    for (int i = 0; i < params.size(); ++i)
        bindValue(m_stmt, i + 1, params.at(i));
}

bool Stmt::step()
{
    // Counted per step and before the run, so a write that fails is counted as well.
    if (m_writes)
        ++m_conn.writes;
    // Some failures (a ROLLBACK conflict clause, a full disk, I/O) end the whole transaction
    // inside the engine. A statement run now would be stored on its own, outside the
    // transaction the caller still believes open: refuse it until the caller rolls back.
    if (m_conn.level > 0 && sqlite3_get_autocommit(m_conn.db))
        throwError(ErrorNumber::GenericEngine, EngineRolledBackText);
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The error is built while the connection still holds this failure's message; the reset then
    // ends the failed run, so the statement holds no lock while the exception travels.
    EngineError e = engineError(m_conn.db, rc, sqlite3_sql(m_stmt));
    sqlite3_reset(m_stmt);
    throw e;
}

// ---------------------------------------------------------------------------------------
// Values

namespace {

// A date that is not set is Null: its text would be a time without a day (" 00:00:00") or
// nothing, which compares with no date. (QVariant::isNull() no longer looks inside.)
bool isNullValue(const QVariant &value, int type)
{
    if (value.isNull())
        return true;
    if (type == QMetaType::QDate)
        return !value.toDate().isValid();
    if (type == QMetaType::QDateTime)
        return !value.toDateTime().isValid();
    return false;
}

bool isNullValue(const QVariant &value)
{
    return isNullValue(value, value.typeId());
}

} // namespace

// Picks SQLite's storage class from the variant's type: whole numbers and Bool as integers, dates
// and times as text, QByteArray as blob. Types not listed are bound as the text QVariant makes of
// them.
void bindValue(sqlite3_stmt *st, int index, const QVariant &value)
{
    // The type asked once: every row of a save binds a dozen values.
    const int type = value.typeId();
    if (isNullValue(value, type)) {
        sqlite3_bind_null(st, index);
        return;
    }
    switch (type) {
    case QMetaType::Bool:
        sqlite3_bind_int(st, index, value.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        sqlite3_bind_int64(st, index, value.toLongLong());
        return;
    case QMetaType::ULongLong:
        sqlite3_bind_int64(st, index, qint64(value.toULongLong()));
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, index, value.toDouble());
        return;
    case QMetaType::QDate: {
        const QByteArray t = dateText(value.toDate()).toLatin1();
        sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDateTime: {
        const QByteArray t = dateTimeText(value.toDateTime()).toLatin1();
        sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QTime: {
        // A time without a day sits on the zero day of the old date serials.
        const QByteArray t = (QStringLiteral("1899-12-30 ") + value.toTime().toString(QStringLiteral("HH:mm:ss"))).toLatin1();
        // 08:05:09 is bound as "1899-12-30 08:05:09"; fractions of a second are dropped.
        sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QString: {
        // Reads the QString inside the variant without copying it. The cast is valid because the
        // switch has established that exact type.
        const QByteArray t = engineText(*static_cast<const QString *>(value.constData()));
        sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray t = engineText(value.toString());
        sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

// The stateless encoder holds nothing back for a following call, so half a surrogate pair at the
// end is dealt with here rather than waiting for its partner.
QByteArray engineText(QStringView text)
{
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    return utf8.encode(text);
}

// Writes into the caller's buffer and returns the position after the last byte, without a closing
// zero. The caller must provide room for up to 3 bytes per UTF-16 unit: 10 units need 30.
char *appendEngineText(char *out, QStringView text)
{
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    return utf8.appendToBuffer(out, text);
}

// Fills a cell from a variant without a statement. As in Cell::assign, only the member that
// belongs to the new type is set and the others keep their old content.
void variantToCell(const QVariant &value, Cell &cell)
{
    if (isNullValue(value)) {
        cell.type = SQLITE_NULL;
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        cell.type = SQLITE_INTEGER;
        cell.i = value.toBool() ? 1 : 0;
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        cell.type = SQLITE_INTEGER;
        cell.i = value.toLongLong();
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        cell.type = SQLITE_FLOAT;
        cell.d = value.toDouble();
        return;
    case QMetaType::QDate:
        cell.type = SQLITE_TEXT;
        cell.bytes = dateText(value.toDate()).toUtf8();
        return;
    case QMetaType::QDateTime:
        cell.type = SQLITE_TEXT;
        cell.bytes = dateTimeText(value.toDateTime()).toUtf8();
        return;
    case QMetaType::QByteArray:
        cell.type = SQLITE_BLOB;
        cell.bytes = value.toByteArray();
        return;
    default:
        cell.type = SQLITE_TEXT;
        cell.bytes = engineText(value.toString());
        return;
    }
}

namespace {

// Gives an int where the value fits and a qlonglong otherwise: 2147483647 comes back as int,
// 2147483648 as qlonglong.
QVariant wholeNumber(qint64 v)
{
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        return QVariant(int(v));
    return QVariant(qlonglong(v));
}

QVariant untypedValue(const Cell &c)
{
    switch (c.type) {
    case SQLITE_INTEGER: return wholeNumber(c.i);
    case SQLITE_FLOAT: return QVariant(c.d);
    case SQLITE_TEXT: return QVariant(QString::fromUtf8(c.bytes));
    case SQLITE_BLOB: return QVariant(c.bytes);
    default: return {};
    }
}

} // namespace

// Compares by value and not by storage class for numbers: integer 2 equals float 2.0. Text and
// blob differ even with the same bytes, text is compared byte by byte without a collation, and two
// NULLs are equal, unlike in SQL.
bool sameCell(const Cell &a, const Cell &b)
{
    const bool numA = a.type == SQLITE_INTEGER || a.type == SQLITE_FLOAT;
    const bool numB = b.type == SQLITE_INTEGER || b.type == SQLITE_FLOAT;
    if (numA && numB) {
        // Two integers are compared as such, because doubles would merge neighbours above 2^53,
        // such as 9007199254740992 and 9007199254740993.
        if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER)
            return a.i == b.i;
        return (a.type == SQLITE_INTEGER ? double(a.i) : a.d) == (b.type == SQLITE_INTEGER ? double(b.i) : b.d);
    }
    if (a.type != b.type)
        return false;
    return a.type == SQLITE_NULL || a.bytes == b.bytes;
}

// Gives the value as stored, regardless of the column's declaration; unlike untypedValue it
// returns qlonglong even for small integers.
QVariant storedValue(const Cell &c)
{
    switch (c.type) {
    case SQLITE_INTEGER: return QVariant(qlonglong(c.i));
    case SQLITE_FLOAT: return QVariant(c.d);
    case SQLITE_TEXT: return QVariant(QString::fromUtf8(c.bytes));
    case SQLITE_BLOB: return QVariant(c.bytes);
    default: return {};
    }
}

// SQLite lets a column hold a value of another class than it declares, so the declared type
// decides what variant the program sees. A value that does not suit the type is mostly handed on
// as stored instead of raising an error.
QVariant cellToVariant(const Cell &c, FieldType type, bool typed)
{
    if (c.type == SQLITE_NULL)
        return {};
    if (!typed)
        return untypedValue(c);
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo:
        switch (c.type) {
        case SQLITE_INTEGER: return QVariant(QString::number(c.i));
        // Fifteen digits hide the rounding of binary fractions: 0.1 + 0.2 reads as 0.3, not
        // 0.30000000000000004.
        case SQLITE_FLOAT: return QVariant(QString::number(c.d, 'g', 15));
        default: return QVariant(QString::fromUtf8(c.bytes));
        }
    case FieldType::Long:
    case FieldType::Integer:
    case FieldType::Byte:
        return untypedValue(c);
    case FieldType::BigInt:
        return c.type == SQLITE_INTEGER ? QVariant(qlonglong(c.i)) : untypedValue(c);
    case FieldType::Double:
    case FieldType::Single:
    case FieldType::Currency:
        // A whole amount may be stored as an integer; it is widened so that 3 arrives as the
        // double 3.0 and callers meet one type.
        return c.type == SQLITE_INTEGER ? QVariant(double(c.i)) : untypedValue(c);
    case FieldType::Date:
        if (c.type == SQLITE_TEXT) {
            const QDateTime dt = parseDateTimeText(c.bytes.constData(), int(c.bytes.size()));
            if (dt.isValid())
                return QVariant(dt);
        }
        // Text that is no date is returned as text, so what the file holds stays visible.
        return untypedValue(c);
    case FieldType::Boolean:
        if (c.type == SQLITE_INTEGER)
            return QVariant(c.i != 0);
        if (c.type == SQLITE_FLOAT)
            return QVariant(c.d != 0);
        return untypedValue(c);
    case FieldType::Binary:
    case FieldType::LongBinary:
        return QVariant(c.bytes);
    }
    return untypedValue(c);
}

// A computed column, such as count(*), declares no type and gets the default typing. The answer is
// the same for the whole result, so a loop can ask once and pass it to columnValue for each row.
ColumnTyping columnTyping(sqlite3_stmt *st, int col)
{
    const char *decl = sqlite3_column_decltype(st, col);
    if (!decl)
        return {};
    return {true, fieldInfoFromDeclaredType(QString::fromUtf8(decl)).type};
}

QVariant columnValue(sqlite3_stmt *st, int col, const ColumnTyping &typing)
{
    Cell c;
    c.assign(st, col);
    return cellToVariant(c, typing.type, typing.typed);
}

// Looks up the declaration on each call, which suits single values better than long results.
QVariant columnValue(sqlite3_stmt *st, int col)
{
    return columnValue(st, col, columnTyping(st, col));
}

namespace {

// Marked noreturn so that callers may end on it without returning a value.
[[noreturn]] void refuse(const FieldInfo &field, const QVariant &value)
{
    throwError(ErrorNumber::ConversionError,
               QStringLiteral("数据类型转换错误：字段 %1 不接受值 '%2'").arg(field.name, value.toString()));
}

// Bool is left out on purpose: toNumber turns it into 1 or 0 before asking here.
bool isNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

double toNumber(const QVariant &value, const FieldInfo &field)
{
    const int type = value.typeId();
    if (type == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (isNumberType(type))
        return value.toDouble();
    if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        bool ok = false;
        // Blanks around the number are allowed and the decimal sign is a point whatever the
        // system's locale: " 12.5 " gives 12.5, while "1,5", "12a", an empty text and "inf" are
        // refused.
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    refuse(field, value);
}

} // namespace

// Turns a value into the form the field stores, or throws ConversionError naming the field. Null
// passes for every type; whether the field requires a value is not checked here.
QVariant normalizeForField(const QVariant &value, const FieldInfo &field)
{
    // The value's type asked once: a save normalizes every value of every line.
    const int type = value.typeId();
    if (isNullValue(value, type))
        return {};
    switch (field.type) {
    case FieldType::Text:
    case FieldType::Memo: {
        // The length counts UTF-16 units, so a rare character outside the basic plane takes two. A
        // size of 0 means no limit, and Memo is not limited.
        const auto checkLength = [&](const QString &s) {
            if (field.type == FieldType::Text && field.size > 0 && s.size() > field.size)
                throwError(ErrorNumber::ConversionError,
                           QStringLiteral("数据类型转换错误：字段 %1 最多 %2 个字符").arg(field.name).arg(field.size));
        };
        // A text for a text field, the common case, is kept as it came: no copy made.
        if (type == QMetaType::QString) {
            checkLength(*static_cast<const QString *>(value.constData()));
            return value;
        }
        QString s;
        // Dates take the form bindValue writes, and doubles the 15 digits cellToVariant uses, so a
        // value reads the same whichever way it became text.
        if (type == QMetaType::QDate)
            s = dateText(value.toDate());
        else if (type == QMetaType::QDateTime)
            s = dateTimeText(value.toDateTime());
        else if (type == QMetaType::Double || type == QMetaType::Float)
            s = QString::number(value.toDouble(), 'g', 15);
        else
            s = value.toString();
        checkLength(s);
        return QVariant(s);
    }
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
    case FieldType::BigInt: {
        qint64 v;
        // Whole numbers skip the detour through double, which would lose digits above 2^53.
        if (type == QMetaType::LongLong || type == QMetaType::Int
            || type == QMetaType::ULongLong || type == QMetaType::UInt) {
            v = value.toLongLong();
        } else {
            // nearbyint rounds halves to the even neighbour in the default rounding mode: 2.5
            // becomes 2 and 3.5 becomes 4.
            const double d = std::nearbyint(toNumber(value, field));
            // Casting a double outside the range of qint64 is undefined, so the bound sits just
            // below 2^63, about 9.223e18.
            if (d < -9.2e18 || d > 9.2e18)
                refuse(field, value);
            v = qint64(d);
        }
        // Checked after rounding: for a Byte, 255.4 becomes 255 and is taken, while 255.5 becomes
        // 256 and is refused.
        const bool fits = field.type == FieldType::Byte      ? (v >= 0 && v <= 255)
                          : field.type == FieldType::Integer ? (v >= -32768 && v <= 32767)
                          : field.type == FieldType::Long    ? (v >= std::numeric_limits<qint32>::min()
                                                             && v <= std::numeric_limits<qint32>::max())
                                                             : true;
        if (!fits)
            refuse(field, value);
        // The same variant types cellToVariant yields for integers in these fields, so a value
        // just set and one read back do not differ in type.
        return field.type == FieldType::BigInt ? QVariant(qlonglong(v)) : QVariant(int(v));
    }
    case FieldType::Double:
    case FieldType::Single:
        return QVariant(toNumber(value, field));
    case FieldType::Currency:
        // Stored as the very amount a document total adds, so the column and the
        // total never differ in the fourth place.
        try {
            return QVariant(rt::Currency(toNumber(value, field)).toDouble());
        } catch (const rt::OverflowError &) {
            // An amount outside Currency's range is reported like any other unsuitable value, with
            // the field's name.
            refuse(field, value);
        }
    case FieldType::Date: {
        if (type == QMetaType::QDate)
            return QVariant(QDateTime(value.toDate(), QTime(0, 0)));
        if (type == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            if (!dt.isValid())
                refuse(field, value);
            // Cuts to whole seconds without rounding: 10:20:30.999 becomes 10:20:30. The result is
            // rebuilt from the date and the clock time, so a time zone in the value is dropped.
            return QVariant(QDateTime(dt.date(), QTime(dt.time().hour(), dt.time().minute(), dt.time().second())));
        }
        if (type == QMetaType::QString) {
            const QDateTime dt = parseDateTimeText(value.toString());
            if (dt.isValid())
                return QVariant(dt);
        }
        // Unreadable text ends here, and so do plain numbers: they are not taken as date serials.
        refuse(field, value);
    }
    case FieldType::Boolean:
        if (type == QMetaType::Bool)
            return value;
        if (type == QMetaType::QString) {
            const QString s = value.toString().trimmed();
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return QVariant(true);
            if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return QVariant(false);
        }
        // Other values count as numbers, where nonzero is true: "-1" gives true, "0" gives false,
        // and a text that is no number is refused.
        return QVariant(toNumber(value, field) != 0);
    case FieldType::Binary:
    case FieldType::LongBinary:
        return QVariant(value.toByteArray());
    }
    return value;
}

// ---------------------------------------------------------------------------------------
// Collations

namespace {

// SQLite's collation callback. Lengths are in bytes and the texts have no closing zero. ICU's
// results -1, 0 and 1 already have the sign SQLite expects.
int zhCompare(void *arg, int n1, const void *s1, int n2, const void *s2)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(static_cast<UCollator *>(arg), static_cast<const char *>(s1), n1,
                                                static_cast<const char *>(s2), n2, &status);
    if (U_FAILURE(status)) {
        // If ICU fails, the bytes decide, and a text that begins with the other sorts after it:
        // "ab" against "abc" gives 2 - 3 = -1.
        const int c = std::memcmp(s1, s2, size_t(std::min(n1, n2)));
        return c ? c : n1 - n2;
    }
    return int(r);
}

// SQLite calls this when the connection closes or the collation is replaced, which ends the
// collator's life.
void zhDestroy(void *arg)
{
    ucol_close(static_cast<UCollator *>(arg));
}

} // namespace

// Has to run on each connection before it uses SQL that names the ZH collation, because SQLite
// keeps collations per connection and does not store them in the file.
void registerZhCollation(sqlite3 *db)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator *coll = ucol_open("zh@collation=pinyin", &status);
    if (U_FAILURE(status)) {
        // ICU functions return at once when handed a failed status, so it must be cleared before
        // the second attempt.
        status = U_ZERO_ERROR;
        coll = ucol_open("zh", &status);
    }
    if (U_FAILURE(status) || !coll)
        throwError(ErrorNumber::GenericEngine, QStringLiteral("缺少中文排序规则（ICU zh），不能打开数据文件。"));
    const int rc = sqlite3_create_collation_v2(db, "ZH", SQLITE_UTF8, coll, zhCompare, zhDestroy);
    if (rc != SQLITE_OK) {
        // When registration fails SQLite does not call the destroy callback, so the collator is
        // still ours to close; after success it belongs to SQLite.
        ucol_close(coll);
        throwEngine(db, rc, nullptr);
    }
}

// Orders bytes with A to Z folded to lower case, as SQLite's NOCASE does: "ABC" comes before
// "abd". Bytes of non-ASCII characters are compared unchanged and unsigned, and if one text begins
// with the other, the shorter comes first.
int compareNoCase(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype k = 0; k < n; ++k) {
        unsigned char x = uchar(a.at(k)), y = uchar(b.at(k));
        if (x >= 'A' && x <= 'Z')
            x = uchar(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = uchar(y + 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace qz::dao::detail

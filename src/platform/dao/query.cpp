/*
 * Keeps one SQLite statement prepared and runs it repeatedly. Binding values and calling next()
 * drives a run, and the column readers then look at the row the statement stands on. A running
 * flag shared by bind(), next() and reset() decides when the statement must be rewound before new
 * values go in.
 */
#include "query.h"

#include "connection_p.h"
#include "database.h"

#include <optional>
#include <vector>

namespace qz::dao {

using namespace detail;

struct Query::State
{
    State(Connection &conn, const QString &sql)
        : stmt(conn, sql)
    {
    }
    Stmt stmt;
    std::vector<std::optional<ColumnTyping>> typing; // each column's, once asked for
    bool running = false;
};

Query::Query(Database &db, const QString &sql)
    : m_db(db)
    , d(std::make_unique<State>(db.connection(), sql))
{
    if (d->stmt.hasTail())
        throwError(ErrorNumber::GenericEngine, QStringLiteral("带参数时只能执行一条语句"));
}

Query::~Query() = default;

// SQLite refuses a bind on a statement that has been stepped and not reset. Only the first bind
// after next() resets, so parameters 1 and 2 bound in turn belong to the same run.
void Query::startRun()
{
    if (d->running) {
        d->stmt.reset();
        d->running = false;
    }
}

void Query::bind(int index, const QVariant &value)
{
    startRun();
    d->stmt.bind(index, value);
}

void Query::bind(int index, const QString &text)
{
    startRun();
    // As Database binds a text: a null QString is an empty text, not Null.
    const QByteArray utf8 = engineText(text);
    sqlite3_bind_text(d->stmt.get(), index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

bool Query::next()
{
    // Set before the step, so that a step that throws is still rewound by the next bind.
    d->running = true;
    return d->stmt.step();
}

void Query::reset()
{
    d->stmt.reset();
    d->running = false;
}

int Query::columnCount() const
{
    return d->stmt.columnCount();
}

QString Query::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(d->stmt.get(), column));
}

QVariant Query::value(int column) const
{
    // Each column's declared type is read once, when a value of it is first asked for.
    if (d->typing.empty())
        d->typing.resize(size_t(d->stmt.columnCount()));
    auto &typing = d->typing.at(size_t(column));
    if (!typing)
        typing = columnTyping(d->stmt.get(), column);
    return columnValue(d->stmt.get(), column, *typing);
}

QString Query::text(int column) const
{
    sqlite3_stmt *st = d->stmt.get();
    if (sqlite3_column_type(st, column) == SQLITE_NULL)
        return {};
    // The text is fetched before its length because this call may convert the value: an integer
    // 120 becomes "120", 3 bytes.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(st, column));
}

double Query::number(int column) const
{
    return sqlite3_column_double(d->stmt.get(), column);
}

bool Query::isNull(int column) const
{
    return sqlite3_column_type(d->stmt.get(), column) == SQLITE_NULL;
}

int Query::changes() const
{
    // The count belongs to the connection, so read it before another statement there writes.
    return sqlite3_changes(m_db.connection().db);
}

} // namespace qz::dao

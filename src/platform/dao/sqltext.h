#pragma once

// Small helpers for the SQL text our own code writes: quoted identifiers, LIKE patterns
// that match the user's text literally, and the one stored form of dates.
// User text never goes into SQL text: bind it. sqlLiteral() exists only for DDL (a column
// default), where the engine takes no parameters.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace qz::dao {

// "name" with inner double quotes doubled: safe for any table, column or index name.
QString quoteIdentifier(const QString &name);

// The escape character used with escapeLike(); write `LIKE ? ESCAPE '\'`.
inline constexpr QChar LikeEscape = QLatin1Char('\\');

// The text with %, _ and the escape character escaped, to be bound as (part of) a LIKE
// pattern: escapeLike(s) + "%" matches texts that begin with s.
QString escapeLike(const QString &text);

// A literal for DDL: numbers as numbers, text between single quotes with quotes doubled,
// dates in the stored form, bool as 1/0, Null as NULL.
QString sqlLiteral(const QVariant &value);

// The stored form of a date: "YYYY-MM-DD HH:MM:SS", "00:00:00" for a date without time.
QString dateTimeText(const QDateTime &value);
QString dateText(const QDate &value);

// Reads the stored form (also "YYYY-MM-DD" and "YYYY-MM-DDTHH:MM:SS"); invalid when the
// text is not a date in that form.
QDateTime parseDateTimeText(const char *utf8, int length);
QDateTime parseDateTimeText(const QString &text);

// A token of a statement at its outermost level: what our own code needs to find the clauses of
// a SELECT it was handed (to read its keys alone, or to page it by key) without mistaking a
// word inside a string, a quoted name, a comment or parentheses for a clause.
struct SqlToken {
    enum Kind {
        Word,   // a bare keyword, name or number
        Quoted, // a quoted name ("…", `…` or […])
        String, // a '…' literal
        Group,  // (…) with everything inside it
        Symbol, // any other character
    };
    Kind kind;
    qsizetype begin;
    qsizetype end; // one past the last character
    QString text(const QString &sql) const { return sql.mid(begin, end - begin); }
    bool isWord(const QString &sql, QLatin1String word) const
    {
        return kind == Word && QStringView(sql).mid(begin, end - begin).compare(word, Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const QString &sql, QChar c) const { return kind == Symbol && sql.at(begin) == c; }
};

// The outermost tokens of sql, comments left out; empty when a quote, comment or parenthesis
// is left open.
QList<SqlToken> topLevelTokens(const QString &sql);

// The statement without its last ORDER BY, where nothing (no LIMIT or OFFSET, no bound value in
// the order) depends on it; otherwise sql unchanged. For passes over all rows whose result no
// order changes (a count, sums): left inside, the engine sorts every row, or reads them in the
// order's index, one lookup a row.
QString withoutOrderBy(const QString &sql);

} // namespace qz::dao

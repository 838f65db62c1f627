#pragma once

// Small helpers for the SQL text our own code writes: quoted identifiers, LIKE patterns
// that match the user's text literally, and the one stored form of dates.
// User text never goes into SQL text: bind it. sqlLiteral() exists only for DDL (a column
// default), where the engine takes no parameters.

#include <QDateTime>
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

} // namespace qz::dao

/*
 * Writes names, values and dates as SQL text, reads stored dates back, and splits a statement into
 * its outermost tokens. Dates reach a literal through dateText or dateTimeText, whose text
 * sqlLiteral then quotes by calling itself. topLevelTokens relies on quotedEnd and commentEnd to
 * step over text that must not be read as SQL; -1 from either makes the whole token list empty.
 * withoutOrderBy works on those tokens but cuts the original string at their offsets, so tokens
 * are valid only with the string they came from.
 */
#include "sqltext.h"

#include <QDate>
#include <QTime>
#include <cmath>

namespace qz::dao {

QString quoteIdentifier(const QString &name)
{
    QString out;
    out.reserve(name.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : name) {
        // A quote inside the name is doubled so that it can't end the identifier: a"b becomes
        // "a""b".
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString escapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (QChar c : text) {
        // The escape character is escaped too; left single, a backslash ending the text would take
        // the force from a % appended after it.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == LikeEscape)
            out += LikeEscape;
        out += c;
    }
    return out;
}

QString dateText(const QDate &value)
{
    int y = 0, m = 0, d = 0;
    value.getDate(&y, &m, &d);
    // The template below has four places for the year, so other years go through Qt's formatter.
    if (y < 1 || y > 9999)
        return value.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    // Written by hand: a save binds a date for every line, and the pattern is parsed per call.
    char16_t text[] = u"0000-00-00 00:00:00";
    // Fills from the right, so short numbers keep their leading zeros: put(5, 7, 2) writes 7 at 6,
    // then 0 at 5.
    const auto put = [&](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            text[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, y, 4);
    put(5, m, 2);
    put(8, d, 2);
    return QString::fromUtf16(text, 19);
}

QString dateTimeText(const QDateTime &value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString sqlLiteral(const QVariant &value)
{
    // Tested before the type, since a variant can have a type and no value, which the conversions
    // below would turn into 0 or empty text.
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // 17 significant digits bring any double back exactly; infinity and NaN have no numeric
        // literal and become NULL.
        return std::isfinite(d) ? QString::number(d, 'g', 17) : QStringLiteral("NULL");
    }
    case QMetaType::QDate:
        return value.toDate().isValid() ? sqlLiteral(dateText(value.toDate())) : QStringLiteral("NULL");
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? sqlLiteral(dateTimeText(value.toDateTime())) : QStringLiteral("NULL");
    default:
        break;
    }
    QString text = value.toString();
    // Types without a case above end here as text: O'Brien becomes 'O''Brien'.
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

namespace {

// The caller must make sure that n bytes can be read. Signs and spaces are refused, and out is
// written only on success.
bool digits(const char *p, int n, int &out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        v = v * 10 + (p[i] - '0');
    }
    out = v;
    return true;
}

} // namespace

QDateTime parseDateTimeText(const char *s, int n)
{
    int y, mo, d, h = 0, mi = 0, sec = 0;
    // The length test must stay first: it keeps the fixed positions after it within the text.
    if (n < 10 || s[4] != '-' || s[7] != '-' || !digits(s, 4, y) || !digits(s + 5, 2, mo)
        || !digits(s + 8, 2, d))
        return {};
    // A time must be complete, so lengths 11 to 18 are refused; a bare date keeps 00:00:00.
    if (n > 10) {
        if (n < 19 || (s[10] != ' ' && s[10] != 'T') || s[13] != ':' || s[16] != ':'
            || !digits(s + 11, 2, h) || !digits(s + 14, 2, mi) || !digits(s + 17, 2, sec))
            return {};
        // Fractions of a second are not part of the stored form but may come from elsewhere.
        for (int i = 19; i < n; ++i)
            if (s[i] != '.' && (s[i] < '0' || s[i] > '9'))
                return {};
    }
    // The digits may still name no real day or time: 2023-02-29 passes the checks above and is
    // refused here.
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QDateTime parseDateTimeText(const QString &text)
{
    const QByteArray utf8 = text.trimmed().toUtf8();
    return parseDateTimeText(utf8.constData(), int(utf8.size()));
}

namespace {

bool wordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() >= 0x80;
}

// The end of the quoted run that opens at i (closing quote included), -1 when it stays open.
qsizetype quotedEnd(const QString &sql, qsizetype i)
{
    const QChar open = sql.at(i);
    const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
    for (qsizetype j = i + 1; j < sql.size(); ++j) {
        if (sql.at(j) != close)
            continue;
        // Brackets have no doubled form, so the first ] closes them.
        if (close != QLatin1Char(']') && j + 1 < sql.size() && sql.at(j + 1) == close) {
            ++j; // a doubled quote stands for itself
            continue;
        }
        return j + 1;
    }
    return -1;
}

// The end of a comment opening at i, i when none opens there, -1 when it stays open.
qsizetype commentEnd(const QString &sql, qsizetype i)
{
    if (sql.mid(i, 2) == QLatin1String("--")) {
        const qsizetype eol = sql.indexOf(QLatin1Char('\n'), i);
        // A line comment may end with the statement, so a missing newline doesn't count as left
        // open.
        return eol < 0 ? sql.size() : eol + 1;
    }
    if (sql.mid(i, 2) == QLatin1String("/*")) {
        const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
        return close < 0 ? -1 : close + 2;
    }
    return i;
}

} // namespace

QList<SqlToken> topLevelTokens(const QString &sql)
{
    QList<SqlToken> tokens;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const qsizetype comment = commentEnd(sql, i);
        if (comment < 0)
            return {};
        if (comment > i) {
            i = comment;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const qsizetype end = quotedEnd(sql, i);
            if (end < 0)
                return {};
            tokens.append({c == QLatin1Char('\'') ? SqlToken::String : SqlToken::Quoted, i, end});
            i = end;
        } else if (c == QLatin1Char('(')) {
            int depth = 0;
            qsizetype j = i;
            for (; j < n; ++j) {
                const QChar d = sql.at(j);
                if (d == QLatin1Char('\'') || d == QLatin1Char('"') || d == QLatin1Char('`') || d == QLatin1Char('[')) {
                    const qsizetype end = quotedEnd(sql, j);
                    if (end < 0)
                        return {};
                    // One short of the end, because the loop's own ++j moves past it.
                    j = end - 1;
                    continue;
                }
                const qsizetype skip = commentEnd(sql, j);
                if (skip < 0)
                    return {};
                if (skip > j) {
                    j = skip - 1;
                    continue;
                }
                // The parenthesis at i raises depth to 1, so the break comes at its partner: in
                // (a(b)c) the first ) only brings depth from 2 to 1.
                if (d == QLatin1Char('('))
                    ++depth;
                else if (d == QLatin1Char(')') && --depth == 0)
                    break;
            }
            if (j >= n)
                return {};
            tokens.append({SqlToken::Group, i, j + 1});
            i = j + 1;
        } else if (wordChar(c)) {
            qsizetype j = i + 1;
            while (j < n && wordChar(sql.at(j)))
                ++j;
            tokens.append({SqlToken::Word, i, j});
            i = j;
        } else {
            tokens.append({SqlToken::Symbol, i, i + 1});
            ++i;
        }
    }
    return tokens;
}

QString withoutOrderBy(const QString &sql)
{
    const QList<SqlToken> tokens = topLevelTokens(sql);
    // Runs backwards to meet the last ORDER BY first. One inside parentheses is hidden in a Group
    // token, so a subquery's order stays. With fewer than two tokens, as for a statement left
    // open, the loop doesn't run and sql comes back unchanged.
    for (qsizetype i = tokens.size() - 2; i >= 0; --i) {
        if (tokens[i].isWord(sql, QLatin1String("ORDER")) && tokens[i + 1].isWord(sql, QLatin1String("BY"))) {
            // A bound value in the order would leave the values out of step: kept then.
            if (sql.mid(tokens[i].begin).contains(QLatin1Char('?')))
                return sql;
            for (qsizetype j = i + 2; j < tokens.size(); ++j)
                if (tokens[j].isWord(sql, QLatin1String("LIMIT")) || tokens[j].isWord(sql, QLatin1String("OFFSET")))
                    return sql;
            return sql.left(tokens[i].begin).trimmed();
        }
    }
    return sql;
}

} // namespace qz::dao

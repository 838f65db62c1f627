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
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == LikeEscape)
            out += LikeEscape;
        out += c;
    }
    return out;
}

QString dateText(const QDate &value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

QString dateTimeText(const QDateTime &value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString sqlLiteral(const QVariant &value)
{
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
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

namespace {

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
    if (n < 10 || s[4] != '-' || s[7] != '-' || !digits(s, 4, y) || !digits(s + 5, 2, mo)
        || !digits(s + 8, 2, d))
        return {};
    if (n > 10) {
        if (n < 19 || (s[10] != ' ' && s[10] != 'T') || s[13] != ':' || s[16] != ':'
            || !digits(s + 11, 2, h) || !digits(s + 14, 2, mi) || !digits(s + 17, 2, sec))
            return {};
        // Fractions of a second are not part of the stored form but may come from elsewhere.
        for (int i = 19; i < n; ++i)
            if (s[i] != '.' && (s[i] < '0' || s[i] > '9'))
                return {};
    }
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

} // namespace qz::dao

/*
 * Supplies the current day and moment, and turns typed dates and months into QDate values. Today()
 * and Now() read the system clock unless a test value is set; those values live in two
 * function-local statics and last until reset. The parsers trim the text, match it whole and
 * return nullopt when no pattern fits or the calendar has no such date. ParseExpiryText and
 * ParseDayText share parseDate, differing only in the century given to a two-digit year.
 */
#include "dates.h"

#include "format.h"

#include <QRegularExpression>

namespace qz::rt {

namespace {

std::optional<QDate> &TestToday()
{
    static std::optional<QDate> day;
    return day;
}

std::optional<QDateTime> &TestNow()
{
    static std::optional<QDateTime> moment;
    return moment;
}

} // namespace

QDate Today()
{
    // A fixed day wins over a fixed moment here, while Now() looks at the moment first.
    if (const auto &day = TestToday())
        return *day;
    if (const auto &moment = TestNow())
        return moment->date();
    return QDate::currentDate();
}

QDateTime Now()
{
    if (const auto &moment = TestNow())
        return *moment;
    // One reading serves both date and time, so midnight cannot fall between them.
    const QDateTime now = QDateTime::currentDateTime();
    const QTime time(now.time().hour(), now.time().minute(), now.time().second());
    if (const auto &day = TestToday())
        return QDateTime(*day, time);
    return QDateTime(now.date(), time);
}

void SetNowForTesting(const QDateTime &moment)
{
    // Rebuilding from date and clock time drops the milliseconds, as Now() does, and makes the
    // result local time whatever zone the moment had.
    const QTime t = moment.time();
    TestNow() = QDateTime(moment.date(), QTime(t.hour(), t.minute(), t.second()));
}

void ResetNow()
{
    TestNow().reset();
}

void SetTodayForTesting(const QDate &day)
{
    TestToday() = day;
}

void ResetToday()
{
    TestToday().reset();
}

QString ShortDateText(const QDate &date)
{
    return Format(date, ShortDateFormat);
}

namespace {

// A typed whole date in any of the forms ParseExpiryText names; a two-digit year goes through
// fullYear.
std::optional<QDate> parseDate(const QString &text, int (*fullYear)(int twoDigits))
{
    // [0-9], not \d: \d would also take full-width and other scripts' digits.
    static const QRegularExpression separated(
        QStringLiteral("^([0-9]{4}|[0-9]{2})([-/.])([0-9]{1,2})\\2([0-9]{1,2})$"));
    static const QRegularExpression compact(QStringLiteral("^([0-9]{4})([0-9]{2})([0-9]{2})$"));
    static const QRegularExpression chinese(
        QStringLiteral("^([0-9]{4}|[0-9]{2})年([0-9]{1,2})月([0-9]{1,2})日$"));

    const QString s = text.trimmed();
    QString year;
    QString month;
    QString day;
    if (const auto m = separated.match(s); m.hasMatch()) {
        year = m.captured(1);
        month = m.captured(3);
        day = m.captured(4);
    } else if (const auto m = compact.match(s); m.hasMatch()) {
        year = m.captured(1);
        month = m.captured(2);
        day = m.captured(3);
    } else if (const auto m = chinese.match(s); m.hasMatch()) {
        year = m.captured(1);
        month = m.captured(2);
        day = m.captured(3);
    } else {
        return std::nullopt;
    }

    int y = year.toInt();
    // Decided by digits typed, not by value: "0025" stays year 25.
    if (year.size() == 2)
        y = fullYear(y);
    const QDate date(y, month.toInt(), day.toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

int yearAhead(int twoDigits)
{
    return 2000 + twoDigits;
}

int yearNearToday(int twoDigits)
{
    // The hundred years from fifty before this year to forty-nine after it.
    const int first = Today().year() - 50;
    // In C++ the remainder of a negative number is not positive, hence the added 100. With this
    // year 2025, first is 1975: 30 gives -45, then 55, so 2030; 80 gives -95, then 5, so 1980.
    return first + ((twoDigits - first) % 100 + 100) % 100;
}

} // namespace

std::optional<QDate> ParseExpiryText(const QString &text)
{
    return parseDate(text, yearAhead);
}

std::optional<QDate> ParseDayText(const QString &text)
{
    return parseDate(text, yearNearToday);
}

std::optional<QDate> ParseMonthText(const QString &text)
{
    static const QRegularExpression separated(QStringLiteral("^([0-9]{4}|[0-9]{2})[-/.]([0-9]{1,2})$"));
    static const QRegularExpression compact(QStringLiteral("^([0-9]{4})([0-9]{2})$"));
    static const QRegularExpression chinese(QStringLiteral("^([0-9]{4}|[0-9]{2})年([0-9]{1,2})月$"));

    const QString s = text.trimmed();
    QRegularExpressionMatch m = separated.match(s);
    if (!m.hasMatch())
        m = compact.match(s);
    if (!m.hasMatch())
        m = chinese.match(s);
    if (!m.hasMatch()) {
        // A whole date is accepted too and moved to the first of its month, but its day must
        // exist: "2025-03-31" gives 1 March, "2025-02-30" gives nullopt.
        const std::optional<QDate> day = ParseExpiryText(s);
        if (!day)
            return std::nullopt;
        return QDate(day->year(), day->month(), 1);
    }
    int y = m.captured(1).toInt();
    if (m.captured(1).size() == 2)
        y += 2000;
    const QDate month(y, m.captured(2).toInt(), 1);
    if (!month.isValid())
        return std::nullopt;
    return month;
}

} // namespace qz::rt

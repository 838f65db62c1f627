#pragma once

// Today's date, the date that stands for "no expiry", the system's short date
// form and the reading of an expiry date typed into a grid or box.
//
// Today() is the one clock every rule asks for the day, so a test can move the
// day (back, or over midnight) with SetTodayForTesting and put the real clock
// back with ResetToday. Now() is the same clock to the second: SetNowForTesting
// moves both the time and the day (unless a test day is set, which wins for
// Today()); ResetNow puts the real time back.

#include <QDate>
#include <QDateTime>
#include <QLatin1String>
#include <QString>

#include <optional>

namespace qz::rt {

// The local calendar day, or the day set for a test.
QDate Today();
void SetTodayForTesting(const QDate &day);
void ResetToday();

// The local date and time to the second, or the moment set for a test. With only
// a test day set, that day at the real time of day.
QDateTime Now();
void SetNowForTesting(const QDateTime &moment);
void ResetNow();

// 2050-01-01: the expiry stored for a drug kept without an expiry date.
inline QDate NoExpiryDate()
{
    return QDate(2050, 1, 1);
}

// The system's short date form, as a Format pattern ("2026-03-09").
inline constexpr QLatin1String ShortDateFormat{"yyyy-MM-dd"};

// A date as text in the short date form; a null date gives "".
QString ShortDateText(const QDate &date);

// A typed expiry date, blanks around it allowed. Accepted forms:
//   "2026-12-31", "2026/12/31", "2026.12.31" (one separator used twice;
//   month and day with one or two digits: "2026-1-5"),
//   "20261231" (eight digits), "2026年12月31日" (also "2026年1月5日"),
//   and a two-digit year in the separated and 年月日 forms ("26-12-31").
// A two-digit year always means 20yy: an expiry lies ahead, and reading
// "30-06-30" as 1930 would turn a good drug into one long expired.
// A day that does not exist (2026-02-30) and every other text give nothing;
// only ASCII digits count.
// Example: ParseExpiryText("2026/1/5") == QDate(2026, 1, 5).
std::optional<QDate> ParseExpiryText(const QString &text);

// A typed day on which something happened or happens (a document's day, a batch's day of
// receipt), in the forms ParseExpiryText reads; a two-digit year is the year of that ending
// within fifty years of Today(): in 2026, "99-12-31" is 1999-12-31 and "30-06-30" 2030-06-30.
// Example: ParseDayText("99-12-31") == QDate(1999, 12, 31) in 2026.
std::optional<QDate> ParseDayText(const QString &text);

// A typed month: "2027-09", "2027/9", "2027.09", "202709" (six digits), "2027年9月", and a
// two-digit year in the separated and 年月 forms ("27-09", 20yy as above). A whole date that
// ParseExpiryText reads also names its month. The result is the first of the month; a month
// that does not exist (2027-13) and every other text give nothing.
// Example: ParseMonthText("202709") == QDate(2027, 9, 1).
std::optional<QDate> ParseMonthText(const QString &text);

} // namespace qz::rt

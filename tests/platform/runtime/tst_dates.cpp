/*
 * Checks the readers of typed dates, the replaceable Today() and the short date text. The readers
 * treat a two-digit year differently: ParseExpiryText puts 99 in 2099, while ParseDayText places
 * it by the current day. They return an optional, and the tables write a missing result as a null
 * QDate. The date set with SetTodayForTesting is shared state that outlives the slot that set it,
 * so cleanup() clears it.
 */
#include "platform/runtime/dates.h"

#include <QTest>

using namespace qz::rt;

class tst_Dates : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void expiryText_data();
    void expiryText();
    void monthText_data();
    void monthText();
    void dayText_data();
    void dayText();
    void todayCanBeSetAndReset();
    void shortDate();
};

void tst_Dates::cleanup()
{
    // Qt Test calls cleanup() after each test function and after each data row, also when one has
    // failed, so a date set by dayText does not reach the next row.
    ResetToday();
}

void tst_Dates::expiryText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected"); // null: not a date

    QTest::newRow("dashes") << "2026-12-31" << QDate(2026, 12, 31);
    QTest::newRow("slashes") << "2026/12/31" << QDate(2026, 12, 31);
    QTest::newRow("points") << "2026.12.31" << QDate(2026, 12, 31);
    QTest::newRow("eight digits") << "20261231" << QDate(2026, 12, 31);
    QTest::newRow("single-digit month and day") << "2026-1-5" << QDate(2026, 1, 5);
    QTest::newRow("slashes single digits") << "2026/1/5" << QDate(2026, 1, 5);
    QTest::newRow("Chinese") << QStringLiteral("2026年12月31日") << QDate(2026, 12, 31);
    QTest::newRow("Chinese single digits") << QStringLiteral("2026年1月5日") << QDate(2026, 1, 5);
    QTest::newRow("blanks around") << " 2026-12-31 " << QDate(2026, 12, 31);
    QTest::newRow("leap day") << "2024-02-29" << QDate(2024, 2, 29);

    // Two-digit years lie in this century: an expiry is ahead, never in the 1900s
    QTest::newRow("two-digit year") << "26-12-31" << QDate(2026, 12, 31);
    QTest::newRow("two-digit year 30") << "30/06/30" << QDate(2030, 6, 30);
    QTest::newRow("two-digit year 99") << "99-1-1" << QDate(2099, 1, 1);
    QTest::newRow("two-digit year Chinese") << QStringLiteral("26年1月5日") << QDate(2026, 1, 5);

    // Not dates
    QTest::newRow("February 30") << "2026-02-30" << QDate();
    QTest::newRow("no leap day") << "2025-02-29" << QDate();
    QTest::newRow("month 13") << "2026-13-01" << QDate();
    QTest::newRow("eight digits, month 13") << "20261301" << QDate();
    QTest::newRow("day 0") << "2026-12-0" << QDate();
    QTest::newRow("mixed separators") << "2026-12/31" << QDate();
    QTest::newRow("year and month only") << "2026-12" << QDate();
    // Six digits are no date here, while ParseMonthText takes 202709 as a year and month.
    QTest::newRow("six digits") << "261231" << QDate();
    QTest::newRow("three-digit year") << "226-12-31" << QDate();
    // QChar::isDigit() is true for full-width digits as well, so a parser relying on it alone
    // could let this row through.
    QTest::newRow("full-width digits") << QStringLiteral("２０２６-12-31") << QDate();
    QTest::newRow("trailing text") << "2026-12-31 abc" << QDate();
    QTest::newRow("empty") << "" << QDate();
    QTest::newRow("words") << QStringLiteral("长期") << QDate();
    QTest::newRow("one blank") << " " << QDate();
}

void tst_Dates::expiryText()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    const auto got = ParseExpiryText(text);
    QCOMPARE(got.has_value(), expected.isValid());
    // Rows without a date have nothing more to compare, and reading an empty optional is undefined
    // behaviour.
    if (got)
        QCOMPARE(*got, expected);
}

void tst_Dates::monthText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected"); // null: not a month

    QTest::newRow("dash") << "2027-09" << QDate(2027, 9, 1);
    QTest::newRow("six digits") << "202709" << QDate(2027, 9, 1);
    QTest::newRow("one-digit month") << "2027/9" << QDate(2027, 9, 1);
    QTest::newRow("dot, blanks") << " 2027.09 " << QDate(2027, 9, 1);
    QTest::newRow("年月") << QStringLiteral("2027年9月") << QDate(2027, 9, 1);
    QTest::newRow("two-digit year") << "27-09" << QDate(2027, 9, 1);
    // The day is dropped: a month is returned as its first day, so 2027-09-30 gives 2027-09-01.
    QTest::newRow("a whole date") << "2027-09-30" << QDate(2027, 9, 1);
    QTest::newRow("month 13") << "2027-13" << QDate();
    QTest::newRow("month 0") << "202700" << QDate();
    QTest::newRow("half a month") << "2027-0" << QDate(); // month 0: nothing is taken
    // Without a separator the month needs two digits: 202709 is read, 20279 is not.
    QTest::newRow("five digits") << "20279" << QDate();
    QTest::newRow("year alone") << "2027" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void tst_Dates::monthText()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    const auto got = ParseMonthText(text);
    QCOMPARE(got.has_value(), expected.isValid());
    if (got)
        QCOMPARE(*got, expected);
}

// A day typed with a two-digit year is the one within fifty years of today, whichever century.
void tst_Dates::dayText_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected"); // null: not a date

    const QDate y2026(2026, 3, 9);
    QTest::newRow("99 in 2026") << y2026 << "99-12-31" << QDate(1999, 12, 31);
    QTest::newRow("30 in 2026") << y2026 << "30-06-30" << QDate(2030, 6, 30);
    QTest::newRow("26 in 2026") << y2026 << QStringLiteral("26年3月9日") << QDate(2026, 3, 9);
    QTest::newRow("75: 49 years ahead") << y2026 << "75/1/1" << QDate(2075, 1, 1);
    // 2076 would be 50 years ahead and 1976 is 50 years back. The tie goes to the past, so in 2026
    // the two-digit years run from 1976 to 2075.
    QTest::newRow("76: 50 years back") << y2026 << "76.1.1" << QDate(1976, 1, 1);
    QTest::newRow("00 in 2026") << y2026 << "00-01-01" << QDate(2000, 1, 1);
    // The window moves with today: from 2060, 2099 is 39 years ahead and 1999 is 61 years back.
    QTest::newRow("99 in 2060") << QDate(2060, 1, 1) << "99-12-31" << QDate(2099, 12, 31);
    QTest::newRow("four digits stay") << y2026 << "2099-12-31" << QDate(2099, 12, 31);
    QTest::newRow("no such day") << y2026 << "26-02-30" << QDate();
}

void tst_Dates::dayText()
{
    QFETCH(QDate, today);
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    // Must come before ParseDayText, which depends on the current day to choose the century.
    SetTodayForTesting(today);
    const auto got = ParseDayText(text);
    QCOMPARE(got.has_value(), expected.isValid());
    if (got)
        QCOMPARE(*got, expected);
}

void tst_Dates::todayCanBeSetAndReset()
{
    SetTodayForTesting(QDate(2026, 3, 9));
    QCOMPARE(Today(), QDate(2026, 3, 9));

    // A clock set back, then a day change over midnight.
    SetTodayForTesting(QDate(2026, 3, 8));
    QCOMPARE(Today(), QDate(2026, 3, 8));
    // Today() is evaluated before the new date is set, so this moves on one day from the 8th.
    SetTodayForTesting(Today().addDays(1));
    QCOMPARE(Today(), QDate(2026, 3, 9));

    ResetToday();
    const QDate before = QDate::currentDate();
    const QDate today = Today();
    const QDate after = QDate::currentDate();
    // Midnight may pass between the three calls, so a match with either reading of the clock is
    // accepted.
    QVERIFY(today == before || today == after);
}

void tst_Dates::shortDate()
{
    QCOMPARE(NoExpiryDate(), QDate(2050, 1, 1));
    QCOMPARE(QString(ShortDateFormat), QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(ShortDateText(QDate(2026, 3, 9)), QStringLiteral("2026-03-09"));
    // A null date gives empty text, which ParseExpiryText reads as no date, so a missing date
    // survives the round trip too.
    QCOMPARE(ShortDateText(QDate()), QString());
    // What the grid shows reads back as the same date.
    QCOMPARE(ParseExpiryText(ShortDateText(NoExpiryDate())), std::optional(NoExpiryDate()));
}

QTEST_APPLESS_MAIN(tst_Dates)
#include "tst_dates.moc"

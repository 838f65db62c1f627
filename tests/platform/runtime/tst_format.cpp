/*
 * Checks how numbers, dates and text are turned into display text. Format goes by the type of the
 * value: a double takes patterns of 0, # and a point, a QDate takes year, month and day patterns,
 * and a QString is read as the kind its pattern calls for and comes back unchanged if it cannot be
 * read. Numbers are first brought to 15 significant digits and then rounded with halves away from
 * zero, unlike Currency, which rounds halves to even. NumberText needs no pattern and writes up to
 * 15 digits. Unknown patterns and values that are not finite raise exceptions.
 */
#include "platform/runtime/format.h"
#include "platform/runtime/overflowerror.h"

#include <QTest>

#include <limits>
#include <stdexcept>

using namespace qz::rt;

class tst_Format : public QObject
{
    Q_OBJECT

private slots:
    void number_data();
    void number();
    void date_data();
    void date();
    void text_data();
    void text();
    void numberText_data();
    void numberText();
    void errors();
};

void tst_Format::number_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    // Halves away from zero, on the decimal value (the doubles lie just below)
    QTest::newRow("2.675") << 2.675 << "0.00" << "2.68";
    // 0.125 is exact in binary, so this is a true tie: rounding halves to even would give 0.12.
    QTest::newRow("0.125") << 0.125 << "0.00" << "0.13";
    QTest::newRow("1.005") << 1.005 << "0.00" << "1.01";
    QTest::newRow("-2.675") << -2.675 << "0.00" << "-2.68";
    QTest::newRow("8.0005 three places") << 8.0005 << "0.000" << "8.001";
    QTest::newRow("2.5 whole") << 2.5 << "0" << "3";
    // Away from zero, so the negative half goes down to -3; adding 0.5 and taking the floor would
    // give -2.
    QTest::newRow("-2.5 whole") << -2.5 << "0" << "-3";
    QTest::newRow("carry into whole part") << 999.995 << "0.00" << "1000.00";
    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << "0.00" << "0.30";
    QTest::newRow("below half") << 0.044 << "0.0" << "0.0";
    QTest::newRow("half of first place") << 0.05 << "0.0" << "0.1";

    // Computed values round as the 15 digits the user sees, not the binary
    // noise past them: 3 * 0.145 is 0.43499999999999994 in binary, 0.435 on screen.
    QTest::newRow("3*0.145") << 3 * 0.145 << "0.00" << "0.44";
    QTest::newRow("-3*0.145") << -3 * 0.145 << "0.00" << "-0.44";
    // The product is 3.4499999999999997 in binary. At 15 digits it is 3.45, which goes up to 3.5;
    // rounding the binary value would give 3.4.
    QTest::newRow("1.15*3") << 1.15 * 3 << "0.0" << "3.5";
    QTest::newRow("-1.15*3") << 1.15 * -3 << "0.0" << "-3.5";
    QTest::newRow("0.15*3") << 0.15 * 3 << "0.0" << "0.5";
    QTest::newRow("0.1*3 noise above stays") << 0.1 * 3 << "0.00" << "0.30";
    QTest::newRow("0.1*3 optional places") << 0.1 * 3 << "0.####" << "0.3";
    QTest::newRow("2.675*3") << 2.675 * 3 << "0.00" << "8.03";
    QTest::newRow("2.675 computed below") << 2.675 * 3 / 3 << "0.00" << "2.68";
    QTest::newRow("2.675 computed above") << 0.535 * 5 << "0.00" << "2.68";
    QTest::newRow("-2.675 computed") << -(2.675 * 3 / 3) << "0.00" << "-2.68";
    QTest::newRow("price 2.675*0.3") << 2.675 * 0.3 << "0.###" << "0.803";
    QTest::newRow("price 2.675*1.7") << 2.675 * 1.7 << "0.###" << "4.548";
    QTest::newRow("1.15*0.7") << 1.15 * 0.7 << "0.00" << "0.81";
    QTest::newRow("price 0.35*3.3 three places") << 0.35 * 3.3 << "0.###" << "1.155";
    // 0.35 * 3.3 is 1.155 at 15 digits: three places show it whole, two places meet a half and go
    // up.
    QTest::newRow("price 0.35*3.3 two places") << 0.35 * 3.3 << "0.00" << "1.16";
    // Only 15 digits count: a 16th that keeps a typed value below the half is dropped first.
    QTest::newRow("typed below half at 16 digits") << 0.4349999999999999 << "0.00" << "0.44";
    // Exactly 15 significant digits, so nothing is dropped and the value stays under 0.435; the
    // 16-digit value above becomes 0.435 first.
    QTest::newRow("below half within 15 digits") << 0.434999999999999 << "0.00" << "0.43";
    QTest::newRow("digits past the 15th are zeros") << 123456789012345678.0 << "0" << "123456789012346000";

    // Negative zero has no minus
    QTest::newRow("-0.001") << -0.001 << "0.00" << "0.00";
    // The sign depends on the rounded result: -0.001 leaves only zeros and loses it, -0.005 leaves
    // 0.01 and keeps it.
    QTest::newRow("-0.005 is not zero") << -0.005 << "0.00" << "-0.01";
    QTest::newRow("-0.0") << -0.0 << "0.000" << "0.000";
    QTest::newRow("-0.4 whole") << -0.4 << "0" << "0";

    // Fixed places
    QTest::newRow("0.00 whole") << 12.0 << "0.00" << "12.00";
    QTest::newRow("0.000") << 3.14159 << "0.000" << "3.142";
    QTest::newRow("0.0") << 12.0 << "0.0" << "12.0";
    QTest::newRow("no separators") << 1234567.5 << "0.00" << "1234567.50";
    // 1e20 is beyond a qint64, so the digits cannot be made by scaling into an integer of that
    // size.
    QTest::newRow("large") << 1e20 << "0.00" << "100000000000000000000.00";
    QTest::newRow("tiny") << 1e-20 << "0.00" << "0.00";

    // Optional places; a point always stays
    QTest::newRow("5 0.###") << 5.0 << "0.###" << "5.";
    QTest::newRow("12 0.###") << 12.0 << "0.###" << "12.";
    QTest::newRow("0 0.###") << 0.0 << "0.###" << "0.";
    QTest::newRow("2.5 0.###") << 2.5 << "0.###" << "2.5";
    QTest::newRow("0.1256 0.###") << 0.1256 << "0.###" << "0.126";
    // 1.9995 rounds to 2.000 first and the optional zeros are dropped afterwards, which leaves the
    // bare point.
    QTest::newRow("rounds to whole 0.###") << 1.9995 << "0.###" << "2.";
    QTest::newRow("rounds to zero 0.###") << 0.0004 << "0.###" << "0.";
    QTest::newRow("0.5 0.####") << 0.5 << "0.####" << "0.5";
    QTest::newRow("1/3 0.####") << 1.0 / 3 << "0.####" << "0.3333";
    QTest::newRow("-2 0.####") << -2.0 << "0.####" << "-2.";
    // The two zeros are shown in any case, the two # only as far as the last digit that is not
    // zero: 5 gives 5.00, 1.234 gives 1.234.
    QTest::newRow("5 0.00##") << 5.0 << "0.00##" << "5.00";
    QTest::newRow("1.2 0.00##") << 1.2 << "0.00##" << "1.20";
    QTest::newRow("1.234 0.00##") << 1.234 << "0.00##" << "1.234";
    QTest::newRow("1.23456 0.00##") << 1.23456 << "0.00##" << "1.2346";
    QTest::newRow("1 0.0###") << 1.0 << "0.0###" << "1.0";
    QTest::newRow("0.95 0.0###") << 0.95 << "0.0###" << "0.95";

    // Zero-padded whole numbers
    QTest::newRow("1234567") << 1234567.0 << "0000000" << "1234567";
    QTest::newRow("12") << 12.0 << "0000000" << "0000012";
    // The zeros set a minimum width: a longer number keeps all its digits.
    QTest::newRow("wider than pattern") << 12345678.0 << "0000000" << "12345678";
    QTest::newRow("padded half") << 12.5 << "0000000" << "0000013";
    // The minus does not count towards the width; seven digits follow it.
    QTest::newRow("padded negative") << -12.0 << "0000000" << "-0000012";
}

void tst_Format::number()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(Format(value, pattern), expected);
}

void tst_Format::date_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    const QDate d(2026, 3, 9);
    QTest::newRow("yymmdd") << d << "yymmdd" << "260309";
    // Case makes no difference here, and mm is the month. In QDate::toString() only MM is, so
    // these patterns cannot be passed on to it as they stand.
    QTest::newRow("YYMM") << d << "YYMM" << "2603";
    QTest::newRow("yyyy-MM-dd") << d << "yyyy-MM-dd" << "2026-03-09";
    QTest::newRow("yyyy-MM") << d << "yyyy-MM" << "2026-03";
    QTest::newRow("YYYY年MM月DD日") << d << QStringLiteral("YYYY年MM月DD日") << QStringLiteral("2026年03月09日");
    QTest::newRow("yyyy年MM月dd日") << d << QStringLiteral("yyyy年MM月dd日") << QStringLiteral("2026年03月09日");
    QTest::newRow("year 2000") << QDate(2000, 1, 1) << "yymmdd" << "000101";
    QTest::newRow("year 2105") << QDate(2105, 12, 31) << "yymmdd" << "051231";
    QTest::newRow("null date") << QDate() << "yyyy-MM-dd" << "";
}

void tst_Format::date()
{
    QFETCH(QDate, date);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(Format(date, pattern), expected);
}

void tst_Format::text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    QTest::newRow("number text") << "12.5" << "0.000" << "12.500";
    QTest::newRow("blanks around") << " 3 " << "0.###" << "3.";
    QTest::newRow("halves on the typed digits") << "2.675" << "0.00" << "2.68";
    QTest::newRow("empty stays empty") << "" << "0.000" << "";
    QTest::newRow("words stay") << "abc" << "0.00" << "abc";
    // Text counts as a number only as a whole, where LeadingNumber would read 12 from the same
    // text.
    QTest::newRow("number with tail stays") << "12abc" << "0.00" << "12abc";
    QTest::newRow("date text") << "2026-1-5" << "yyyy-MM-dd" << "2026-01-05";
    QTest::newRow("date text to month") << "2026-12-31" << "yyyy-MM" << "2026-12";
    QTest::newRow("empty date stays") << "" << "yyyy-MM" << "";
    QTest::newRow("not a date stays") << QStringLiteral("长期") << "yyyy-MM" << QStringLiteral("长期");
}

void tst_Format::text()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(Format(text, pattern), expected);
}

void tst_Format::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << "0.3";
    QTest::newRow("1.1*3") << 1.1 * 3 << "3.3";
    QTest::newRow("1/3") << 1.0 / 3 << "0.333333333333333";
    QTest::newRow("2/3 rounds last digit") << 2.0 / 3 << "0.666666666666667";
    QTest::newRow("whole") << 12.0 << "12";
    QTest::newRow("hundred") << 100.0 << "100";
    QTest::newRow("negative") << -12.5 << "-12.5";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("15 digits whole") << 123456789012345.0 << "123456789012345";
    // Exponent form starts at 1E+15; the 15-digit whole number above is still written out.
    QTest::newRow("1E+15") << 1e15 << "1E+15";
    QTest::newRow("16 digits") << 1234567890123456.0 << "1.23456789012346E+15";
    QTest::newRow("1E+20") << 1e20 << "1E+20";
    QTest::newRow("0.0001") << 0.0001 << "0.0001";
    // 0.0001 is the smallest power of ten written out; below it the exponent form takes over, with
    // at least two exponent digits.
    QTest::newRow("1E-05") << 0.00001 << "1E-05";
    QTest::newRow("1.5E-05") << 0.000015 << "1.5E-05";
    QTest::newRow("-1E-100") << -1e-100 << "-1E-100";
}

void tst_Format::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(NumberText(value), expected);
}

void tst_Format::errors()
{
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Format(1.0, "#,##0.00"));
    // The type of the value fixes which patterns are valid, so a date pattern is refused for a
    // double instead of turning the number into a date.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Format(1.0, "yyyy-MM-dd"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Format(QDate(2026, 1, 1), "0.00"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Format(QDate(2026, 1, 1), "yyy-m-d"));
    // Text that cannot be read is returned as it is, but an unknown pattern is an error even for
    // text that is a number.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Format(QStringLiteral("1"), "bogus"));
    // Infinity and NaN have no digits to show and raise OverflowError, not the invalid_argument of
    // a bad pattern.
    QVERIFY_THROWS_EXCEPTION(OverflowError, Format(std::numeric_limits<double>::infinity(), "0.00"));
    QVERIFY_THROWS_EXCEPTION(OverflowError, Format(std::numeric_limits<double>::quiet_NaN(), "0"));
    QVERIFY_THROWS_EXCEPTION(OverflowError, NumberText(-std::numeric_limits<double>::infinity()));
}

QTEST_APPLESS_MAIN(tst_Format)
#include "tst_format.moc"

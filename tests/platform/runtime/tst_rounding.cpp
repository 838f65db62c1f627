/*
 * Pins down how doubles become 16-bit and 32-bit integers: exact halves go to the even neighbour,
 * and a result that does not fit raises OverflowError. The limit applies to the rounded value, not
 * to the input, so the tables probe both ends of the range with fractions. The last pair of slots
 * puts LeadingNumber in front of RoundToInt16 to check the whole path from stored text to a row
 * count.
 */
#include "platform/runtime/leadingnumber.h"
#include "platform/runtime/overflowerror.h"
#include "platform/runtime/rounding.h"

#include <QTest>

#include <limits>

using namespace qz::rt;

class tst_Rounding : public QObject
{
    Q_OBJECT

private slots:
    void toInt16_data();
    void toInt16();
    void toInt16Overflow_data();
    void toInt16Overflow();
    void toInt32();
    void gridRowsSetting_data();
    void gridRowsSetting();
};

void tst_Rounding::toInt16_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");

    // 2.5 lies midway between 2 and 3 and goes to the even 2; 3.5 goes up to 4 for the same
    // reason.
    QTest::newRow("2.5") << 2.5 << 2;
    QTest::newRow("3.5") << 3.5 << 4;
    QTest::newRow("-2.5") << -2.5 << -2;
    QTest::newRow("-3.5") << -3.5 << -4;
    QTest::newRow("12.5") << 12.5 << 12;
    QTest::newRow("13.5") << 13.5 << 14;
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("-0.5") << -0.5 << 0;
    QTest::newRow("just below half") << 2.4999999 << 2;
    QTest::newRow("just above half") << 2.5000001 << 3;
    QTest::newRow("top") << 32767.0 << 32767;
    QTest::newRow("rounds down to top") << 32767.4 << 32767;
    QTest::newRow("bottom") << -32768.0 << -32768;
    // Midway between -32769 and -32768; the even one is -32768, which still fits.
    QTest::newRow("half to even bottom") << -32768.5 << -32768;
}

void tst_Rounding::toInt16()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(int(RoundToInt16(value)), expected);
}

void tst_Rounding::toInt16Overflow_data()
{
    QTest::addColumn<double>("value");
    // Midway between 32767 and 32768; the even one is 32768, one above the largest 16-bit value.
    QTest::newRow("half rounds above top") << 32767.5;
    QTest::newRow("32768") << 32768.0;
    QTest::newRow("-32769") << -32769.0;
    QTest::newRow("below bottom after rounding") << -32768.6;
    QTest::newRow("1e10") << 1e10;
    // NaN compares false with every number, so a check that only asks whether the value is too
    // small or too large would let it through.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
}

void tst_Rounding::toInt16Overflow()
{
    QFETCH(double, value);
    QVERIFY_THROWS_EXCEPTION(OverflowError, RoundToInt16(value));
}

void tst_Rounding::toInt32()
{
    QCOMPARE(RoundToInt32(2.5), 2);
    QCOMPARE(RoundToInt32(-3.5), -4);
    QCOMPARE(RoundToInt32(40000.5), 40000);
    QCOMPARE(RoundToInt32(2147483647.4), 2147483647);
    QCOMPARE(RoundToInt32(-2147483648.5), std::numeric_limits<qint32>::min());
    // The halfway rule picks the even 2147483648, one too many, while 2147483647.4 above rounds
    // down and fits.
    QVERIFY_THROWS_EXCEPTION(OverflowError, RoundToInt32(2147483647.5));
    QVERIFY_THROWS_EXCEPTION(OverflowError, RoundToInt32(-2147483649.0));
    QVERIFY_THROWS_EXCEPTION(OverflowError, RoundToInt32(3e9));
}

// The way a count stored as text becomes a 16-bit value: leading number, then
// halves to even.
void tst_Rounding::gridRowsSetting_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("rows");
    QTest::newRow("default") << "11" << 11;
    QTest::newRow("12.5") << "12.5" << 12;
    QTest::newRow("13.5") << "13.5" << 14;
    // Text without a leading number counts as 0 and raises no error.
    QTest::newRow("no leading number") << "abc" << 0;
}

void tst_Rounding::gridRowsSetting()
{
    QFETCH(QString, stored);
    QFETCH(int, rows);
    QCOMPARE(int(RoundToInt16(LeadingNumber(stored))), rows);
}

QTEST_APPLESS_MAIN(tst_Rounding)
#include "tst_rounding.moc"

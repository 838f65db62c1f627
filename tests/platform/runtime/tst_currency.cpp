/*
 * Checks Currency, an amount counted in whole ten-thousandths in a qint64: how a double is rounded
 * into it, its arithmetic, its overflow errors and its text. Slots ending in _data fill a table,
 * and Qt Test then runs the slot of the same name without the suffix once per row, which fetches
 * the columns by name. Rounding results are compared as raw counts, so that no second conversion
 * to double can hide an error. linesAgreeWithTotal joins Currency to Format, where single amounts
 * and their sum have to read alike.
 */
#include "platform/runtime/currency.h"
#include "platform/runtime/format.h"
#include "platform/runtime/overflowerror.h"

#include <QTest>

#include <limits>

using namespace qz::rt;

namespace {
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
}

class tst_Currency : public QObject
{
    Q_OBJECT

private slots:
    void fromDouble_data();
    void fromDouble();
    void fromDoubleOverflow_data();
    void fromDoubleOverflow();
    void arithmetic();
    void arithmeticOverflow();
    void linesAgreeWithTotal();
    void text_data();
    void text();
};

void tst_Currency::fromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("tenThousandths");

    // Halves to even at the fourth place
    QTest::newRow("0.00005 to 0") << 0.00005 << qint64(0);
    QTest::newRow("0.00015 up") << 0.00015 << qint64(2);
    // 2.5 ten-thousandths lies between 2 and 3 and goes to the even 2. The 1.5 in the row above
    // also goes to 2, so rounding halves up would pass there and fail here.
    QTest::newRow("0.00025 down") << 0.00025 << qint64(2);
    QTest::newRow("0.00035 up") << 0.00035 << qint64(4);
    QTest::newRow("-0.00025") << -0.00025 << qint64(-2);
    QTest::newRow("-0.00015") << -0.00015 << qint64(-2);
    QTest::newRow("more than half") << 0.000051 << qint64(1);
    QTest::newRow("below half") << 0.000049 << qint64(0);
    // 9.99995 is 99999.5 ten-thousandths; the even neighbour is 100000, so the carry runs through
    // all the nines into the whole part and gives 10.
    QTest::newRow("even neighbour with carry") << 9.99995 << qint64(100000);

    // On the decimal value, not the binary one
    QTest::newRow("2.675") << 2.675 << qint64(26750);
    QTest::newRow("1.23456") << 1.23456 << qint64(12346);
    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << qint64(3000);
    QTest::newRow("negative zero") << -0.0 << qint64(0);

    // Computed amounts: halves of the 15-digit value, whichever side of it the
    // binary product fell (1.007 * 1.25 is 1.2587499999999998, 1.105 * 1.37 is
    // 1.5138500000000001).
    QTest::newRow("1.007*1.25 up to even") << 1.007 * 1.25 << qint64(12588);
    QTest::newRow("-1.007*1.25") << -(1.007 * 1.25) << qint64(-12588);
    // The product is 15138.5 ten-thousandths at 15 digits. Rounding the binary value, which lies
    // just above the half, would give 15139.
    QTest::newRow("1.105*1.37 down to even") << 1.105 * 1.37 << qint64(15138);
    QTest::newRow("0.00007*5") << 0.00007 * 5 << qint64(4);
    QTest::newRow("0.0005*0.9") << 0.0005 * 0.9 << qint64(4);
    QTest::newRow("3*0.145") << 3 * 0.145 << qint64(4350);

    // Near the ends of the range
    QTest::newRow("large whole") << 922337203685477.0 << qint64(9223372036854770000);
    // The whole part already takes up 15 digits, so the .4 is dropped before scaling and the count
    // ends in 0000 rather than 4000.
    QTest::newRow("largest 15 digits") << 922337203685477.4 << qint64(9223372036854770000);
    QTest::newRow("lowest 15 digits") << -922337203685477.4 << qint64(-9223372036854770000);
}

void tst_Currency::fromDouble()
{
    QFETCH(double, value);
    QFETCH(qint64, tenThousandths);
    QCOMPARE(Currency(value).tenThousandths(), tenThousandths);
}

void tst_Currency::fromDoubleOverflow_data()
{
    QTest::addColumn<double>("value");
    // 15 digits of …477.5 read …478, past …477.5807.
    QTest::newRow("largest half") << 922337203685477.5;
    QTest::newRow("lowest half") << -922337203685477.5;
    QTest::newRow("just above") << 922337203685477.625;
    QTest::newRow("just below") << -922337203685477.625;
    QTest::newRow("whole above") << 922337203685478.0;
    QTest::newRow("1e16") << 1e16;
    QTest::newRow("-1e300") << -1e300;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
}

void tst_Currency::fromDoubleOverflow()
{
    QFETCH(double, value);
    try {
        Currency c(value);
        QFAIL(qPrintable("no overflow, got " + c.toString()));
    } catch (const OverflowError &e) {
        QCOMPARE(e.number(), 6);
    }
}

void tst_Currency::arithmetic()
{
    // Line totals summed as currency do not drift the way doubles do.
    Currency sum;
    // Each step adds exactly 1000 ten-thousandths, so ten of them make 10000. Ten additions of the
    // double 0.1 end at 0.9999999999999999.
    for (int i = 0; i < 10; ++i)
        sum += Currency(0.1);
    QCOMPARE(sum, Currency(1.0));
    QCOMPARE(sum.toDouble(), 1.0);

    QCOMPARE(Currency(0.1) + Currency(0.2), Currency(0.3));
    QCOMPARE((Currency(0.1) + Currency(0.2)).toDouble(), 0.3);
    QCOMPARE(Currency(5) - Currency(7.25), Currency(-2.25));
    QCOMPARE(Currency(1.5) * 3, Currency(4.5));
    QCOMPARE(-2 * Currency(1.5), Currency(-3));
    QCOMPARE(Currency(2.675).toDouble(), 2.675);

    // 1 and 1.0001 are the counts 10000 and 10001, direct neighbours, so a comparison with a
    // tolerance would fail here.
    QVERIFY(Currency(1) < Currency(1.0001));
    QVERIFY(Currency(-1) < Currency(0));
    QVERIFY(Currency(2) >= Currency(2));
    QVERIFY(Currency(2) != Currency(2.0001));
    QCOMPARE(Currency(), Currency(0));
}

void tst_Currency::arithmeticOverflow()
{
    const Currency top = Currency::fromTenThousandths(kMax);
    const Currency bottom = Currency::fromTenThousandths(kMin);
    const Currency unit = Currency::fromTenThousandths(1);

    QVERIFY_THROWS_EXCEPTION(OverflowError, top + unit);
    QVERIFY_THROWS_EXCEPTION(OverflowError, bottom - unit);
    QVERIFY_THROWS_EXCEPTION(OverflowError, top * 2);
    // The negative side holds one value more than the positive, so the negation of kMin,
    // 9223372036854775808, is one past kMax.
    QVERIFY_THROWS_EXCEPTION(OverflowError, bottom * -1);

    // A failed sum leaves the running total as it was.
    Currency total = top;
    QVERIFY_THROWS_EXCEPTION(OverflowError, total += unit);
    QCOMPARE(total, top);

    // Up to the ends it still works.
    QCOMPARE((top - unit + unit).tenThousandths(), kMax);
    // The inward step comes first so that the intermediate amount stays in range; bottom - unit +
    // unit would throw at its first step.
    QCOMPARE((bottom + unit - unit).tenThousandths(), kMin);
}

// A document line shows its amount with "0.00" and the total sums the amounts as
// Currency, then shows that with "0.00": a one-line total must read as its line,
// and a longer one as the sum of the four-place amounts.
void tst_Currency::linesAgreeWithTotal()
{
    struct Line
    {
        double quantity;
        double price;
        const char *shown;
    };
    const Line lines[] = {
        {3, 0.145, "0.44"},     // 0.43499999999999994
        {3, 1.15, "3.45"},      // 3.4499999999999997
        {3, 2.675, "8.03"},     // 8.024999999999999
        {1.25, 1.007, "1.26"},  // 1.2587499999999998
        {-3, 0.145, "-0.44"},   // a returned line
        {0.7, 1.15, "0.81"},    // 0.8049999999999999
    };
    Currency total;
    for (const Line &l : lines) {
        const double amount = l.quantity * l.price;
        const Currency asCurrency(amount);
        // The amount formatted directly and the amount taken through Currency must read the same.
        // For 1.25 * 1.007 the double goes from 1.25875 to 1.26, and Currency holds 1.2588, which
        // also shows as 1.26.
        QCOMPARE(Format(amount, QStringLiteral("0.00")), Format(asCurrency.toDouble(), QStringLiteral("0.00")));
        QCOMPARE(Format(amount, QStringLiteral("0.00")), QString::fromLatin1(l.shown));
        total += asCurrency;
    }
    // 0.435 + 3.45 + 8.025 + 1.2588 - 0.435 + 0.805
    QCOMPARE(total.toString(), QStringLiteral("13.5388"));
    QCOMPARE(Format(total.toDouble(), QStringLiteral("0.00")), QStringLiteral("13.54"));
}

void tst_Currency::text_data()
{
    QTest::addColumn<qint64>("tenThousandths");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fraction") << qint64(125000) << "12.5";
    QTest::newRow("whole") << qint64(30000) << "3";
    QTest::newRow("zero") << qint64(0) << "0";
    // The whole part is 0 and has no sign of its own, so the minus must come from the full count.
    QTest::newRow("smallest negative") << qint64(-1) << "-0.0001";
    QTest::newRow("negative below one") << qint64(-5000) << "-0.5";
    QTest::newRow("top") << kMax << "922337203685477.5807";
    // The magnitude of kMin does not fit a qint64, so a text built by negating the count first
    // would overflow.
    QTest::newRow("bottom") << kMin << "-922337203685477.5808";
}

void tst_Currency::text()
{
    QFETCH(qint64, tenThousandths);
    QFETCH(QString, expected);
    QCOMPARE(Currency::fromTenThousandths(tenThousandths).toString(), expected);
}

QTEST_APPLESS_MAIN(tst_Currency)
#include "tst_currency.moc"

#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/runtime/overflowerror.h"

#include <QTest>

using namespace qz::rt;

class tst_MoneyText : public QObject
{
    Q_OBJECT

private slots:
    void cents_data();
    void cents();
    void linesAddUpToTheirTotal();
    void priceText_data();
    void priceText();
};

void tst_MoneyText::cents_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("tenThousandths");
    // Once, on the decimal figure: 0.99495 is below the half cent, however a four-place
    // rounding (0.9950) would read it.
    QTest::newRow("0.15*6.633") << 0.15 * 6.633 << qint64(9900);
    QTest::newRow("1.005 up") << 1.005 << qint64(10100);
    QTest::newRow("-1.005 away from zero") << -1.005 << qint64(-10100);
    QTest::newRow("3*0.145") << 3 * 0.145 << qint64(4400);
    QTest::newRow("1.875") << 1.875 << qint64(18800);
    QTest::newRow("3*1.2346") << 3 * 1.2346 << qint64(37000);
    QTest::newRow("below half a cent") << -0.004 << qint64(0);
    QTest::newRow("largest") << 922337203685477.0 << qint64(9223372036854770000);
}

void tst_MoneyText::cents()
{
    QFETCH(double, value);
    QFETCH(qint64, tenThousandths);
    QCOMPARE(CentsOf(value).tenThousandths(), tenThousandths);
    QCOMPARE(Format(CentsOf(value).toDouble(), QStringLiteral("0.00")), Format(value, QStringLiteral("0.00")));
    QVERIFY_THROWS_EXCEPTION(OverflowError, CentsOf(1e308));
    QVERIFY_THROWS_EXCEPTION(OverflowError, CentsOf(qQNaN()));
}

// The lines as shown add up to the total as shown, where a sum of four-place amounts
// (0.435 + 3.45 + 8.025 + 1.2588 - 0.435 + 0.805 = 13.5388) would show 13.54.
void tst_MoneyText::linesAddUpToTheirTotal()
{
    const double lines[][2] = {{3, 0.145}, {3, 1.15}, {3, 2.675}, {1.25, 1.007}, {-3, 0.145}, {0.7, 1.15}};
    Currency total, fourPlaces;
    for (const auto &l : lines) {
        total += CentsOf(l[0] * l[1]);
        fourPlaces += Currency(l[0] * l[1]);
    }
    QCOMPARE(total.toString(), QStringLiteral("13.55")); // 0.44 + 3.45 + 8.03 + 1.26 - 0.44 + 0.81
    QCOMPARE(Format(fourPlaces.toDouble(), QStringLiteral("0.00")), QStringLiteral("13.54"));
}

void tst_MoneyText::priceText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("minDecimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("loose price of five decimals") << 0.38575 << 2 << "0.38575";
    QTest::newRow("three decimals") << 0.455 << 2 << "0.455";
    QTest::newRow("two kept") << 1.2 << 2 << "1.20";
    QTest::newRow("whole") << 5.0 << 2 << "5.00";
    QTest::newRow("three kept where the column had them") << 1.2 << 3 << "1.200";
    QTest::newRow("ratio 1000") << 1.2346 / 1000 << 2 << "0.0012346";
    QTest::newRow("a long quotient") << 12.32 / 24 << 2 << "0.51333333";
    QTest::newRow("negative") << -0.38575 << 2 << "-0.38575";
}

void tst_MoneyText::priceText()
{
    QFETCH(double, value);
    QFETCH(int, minDecimals);
    QFETCH(QString, expected);
    QCOMPARE(PriceText(value, minDecimals), expected);
}

QTEST_APPLESS_MAIN(tst_MoneyText)
#include "tst_moneytext.moc"

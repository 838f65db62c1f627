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
    void priceWords_data();
    void priceWords();
    void sharedPrice_data();
    void sharedPrice();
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

// A price as a question or a refusal names it: no trailing zeros, no point after a whole price,
// at most eight decimals, never in exponent form.
void tst_MoneyText::priceWords_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 3.0 << "3";
    QTest::newRow("one decimal") << 0.5 << "0.5";
    QTest::newRow("trailing zero") << 11.20 << "11.2";
    QTest::newRow("a long quotient") << 12.32 / 24 << "0.51333333";
    QTest::newRow("small, no exponent") << 0.0000123 << "0.0000123";
    QTest::newRow("negative") << -1.4 << "-1.4";
    QTest::newRow("below eight decimals") << -0.000000001 << "0";
}

void tst_MoneyText::priceWords()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(PriceWords(value), expected);
}

// A whole unit's price shared out by its pack ratio, then at a discount factor: exact results
// stay as they are, others keep fifteen significant digits with the last one up, so that ratio
// of them are never short of the whole; all of its digits show.
void tst_MoneyText::sharedPrice_data()
{
    QTest::addColumn<double>("whole");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("shown");
    QTest::newRow("exact") << 12345.675 << 1000.0 << 1.0 << "12.345675";
    QTest::newRow("exact at a factor") << 10.125 << 24.0 << 0.95 << "0.40078125";
    QTest::newRow("a seventh, up") << 10.125 << 7.0 << 1.0 << "1.44642857142858";
    QTest::newRow("nearest would fall short") << 0.335 << 24.0 << 1.0 << "0.0139583333333334";
    QTest::newRow("at a factor, up again") << 0.335 << 24.0 << 0.95 << "0.0132604166666668";
    QTest::newRow("binary noise is no digit") << 0.3 << 3.0 << 1.0 << "0.10";
    QTest::newRow("away from zero") << -10.125 << 7.0 << 1.0 << "-1.44642857142858";
    QTest::newRow("no ratio") << 2.5 << 0.0 << 1.0 << "2.50";
}

void tst_MoneyText::sharedPrice()
{
    QFETCH(double, whole);
    QFETCH(double, ratio);
    QFETCH(double, factor);
    QFETCH(QString, shown);
    const double price = PriceTimes(PriceShare(whole, ratio), factor);
    QCOMPARE(FullPriceText(price), shown);
    if (ratio != 0)
        for (int boxes : {1, 3, 10})
            QCOMPARE(CentsOf(boxes * ratio * price).toDouble(), CentsOf(boxes * whole * factor).toDouble());
}

QTEST_APPLESS_MAIN(tst_MoneyText)
#include "tst_moneytext.moc"

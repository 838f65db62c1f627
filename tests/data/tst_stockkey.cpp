// The price text of a batch key: every price its own text at any pack ratio, the same price the
// same text however its division fell, and never the text of an older key.
#include "data/stockkey.h"

#include <QtTest>

using namespace qz;

class tst_StockKey : public QObject {
    Q_OBJECT

private slots:
    void priceText_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << "12.0000";
        QTest::newRow("zero") << 0.0 << "0.0000";
        QTest::newRow("three decimals get a fourth") << 0.513 << "0.5130";
        QTest::newRow("12.32 a 盒 of 24") << 12.32 / 24 << "0.513333333333333";
        QTest::newRow("1.2346 a 盒 of 1000") << 1.2346 / 1000 << "0.0012346";
        QTest::newRow("division noise is no price") << 1.2346 / 10 << "0.12346";
        QTest::newRow("large") << 123456.789 << "123456.7890";
        QTest::newRow("negative") << -2.5 << "-2.5000";
    }
    void priceText()
    {
        QFETCH(double, price);
        QFETCH(QString, text);
        QCOMPARE(data::BatchPriceText(price), text);
        QVERIFY(!data::IsOlderKeyPriceText(text));
    }

    // Two prices a clerk types a box apart by a cent (or by the fourth decimal) keep two keys at
    // every pack ratio; an older key of either never equals a key of today.
    void pricesApartStayApart_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::newRow("a cent apart") << 12.30 << 12.31;
        QTest::newRow("four decimals") << 1.2346 << 1.24;
        QTest::newRow("a tenth of a cent") << 1.2345 << 1.2346;
    }
    void pricesApartStayApart()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        for (double ratio : {1.0, 3.0, 7.0, 10.0, 24.0, 100.0, 1000.0, 10000.0}) {
            const QString ka = data::StockBatchKey(QStringLiteral("01"), QStringLiteral("2030011"), QStringLiteral("Z"), a / ratio);
            const QString kb = data::StockBatchKey(QStringLiteral("01"), QStringLiteral("2030011"), QStringLiteral("Z"), b / ratio);
            QVERIFY2(ka != kb, qPrintable(ka));
            const data::OlderKeys older =
                data::OlderStockBatchKeys(QStringLiteral("01"), QStringLiteral("2030011"), QStringLiteral("Z"), a / ratio);
            for (const QString& o : {older.posting, older.bare, older.formatted})
                QVERIFY2(o != ka && o != kb, qPrintable(o));
        }
    }

    void olderForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("older");
        QTest::newRow("no price") << "" << true;
        QTest::newRow("posting whole") << "12" << true;
        QTest::newRow("formatted whole") << "12." << true;
        QTest::newRow("three decimals") << "0.513" << true;
        QTest::newRow("today") << "0.5130" << false;
    }
    void olderForms()
    {
        QFETCH(QString, text);
        QFETCH(bool, older);
        QCOMPARE(data::IsOlderKeyPriceText(text), older);
    }

    // The batch number read back from a key, as a repair names a row only its indexes still hold.
    void batchOfKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("batch"); // "-": not a key of the room and drug
        QTest::newRow("today") << "022030011K050812.0000" << 12.0 << "K0508";
        QTest::newRow("today, a price of many digits") << "022030011K05080.513333333333333" << 12.32 / 24 << "K0508";
        QTest::newRow("posting style") << "022030011K05080.126" << 0.1256 << "K0508";
        QTest::newRow("formatted style") << "022030011K050812." << 12.0 << "K0508";
        QTest::newRow("no price text") << "022030011K0508" << 12.0 << "K0508";
        QTest::newRow("batch ending in digits") << "022030011B2012.0000" << 12.0 << "B20";
        QTest::newRow("key of another case") << "022030011k050812.0000" << 12.0 << "k0508";
        QTest::newRow("another room") << "032030011K050812.0000" << 12.0 << "-";
    }
    void batchOfKey()
    {
        QFETCH(QString, key);
        QFETCH(double, price);
        QFETCH(QString, batch);
        const std::optional<QString> b = data::BatchOfStockKey(key, QStringLiteral("02"), QStringLiteral("2030011"), price);
        QCOMPARE(b.value_or(QStringLiteral("-")), batch);
    }
};

QTEST_GUILESS_MAIN(tst_StockKey)
#include "tst_stockkey.moc"

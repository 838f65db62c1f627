// A price in a box, on a label or a button: shown at eight decimals at most, rounded, with the
// exact price behind it until the clerk types or another text is set; a text that is no price
// shows as it is.
#include "platform/ui/shownprice.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qz;

class tst_ShownPrice : public QObject {
    Q_OBJECT

private slots:
    void shownText_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<int>("minDecimals");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a loose price rounded, not cut") << "0.0139583333333334" << 3 << "0.01395833";
        QTest::newRow("a half rounded away from zero") << "2.142857145" << 3 << "2.14285715";
        QTest::newRow("negative") << "-1.444444445" << 3 << "-1.44444445";
        QTest::newRow("zeros dropped down to three") << "15" << 3 << "15.000";
        QTest::newRow("down to two") << "11.0000000001" << 2 << "11.00";
        QTest::newRow("eight decimals that round to fewer") << "0.3349999999999" << 3 << "0.335";
        QTest::newRow("no number") << "abc" << 3 << "abc";
        QTest::newRow("empty") << "" << 3 << "";
    }
    void shownText()
    {
        QFETCH(QString, price);
        QFETCH(int, minDecimals);
        QFETCH(QString, shown);
        QCOMPARE(ui::ShownPriceText(price, minDecimals), shown);
    }

    // The price behind a box until the clerk types, even the very digits shown; behind a label
    // or a button until another text is set; copied along with what a control shows.
    void exactBehind()
    {
        const QString exact = QStringLiteral("0.0139583333333334");
        QLineEdit box;
        box.show();
        ui::ShowPrice(&box, exact, 3);
        QCOMPARE(box.text(), QStringLiteral("0.01395833"));
        QCOMPARE(ui::PriceTextOf(&box), exact);
        box.selectAll();
        QTest::keyClicks(&box, QStringLiteral("0.01395833"));
        QCOMPARE(ui::PriceTextOf(&box), QStringLiteral("0.01395833"));

        QLabel label;
        label.setWordWrap(true);
        ui::ShowPrice(&label, exact, 3);
        QVERIFY(!label.wordWrap()); // a price stays on one line
        QCOMPARE(ui::PriceTextOf(&label), exact);
        QPushButton button;
        ui::CopyPrice(&button, &label);
        QCOMPARE(button.text(), QStringLiteral("0.01395833"));
        QCOMPARE(ui::PriceTextOf(&button), exact);
        label.setText(QStringLiteral("0.5"));
        QCOMPARE(ui::PriceTextOf(&label), QStringLiteral("0.5"));
        // A short price shows the decimals the control always shows, the price as given behind it.
        ui::ShowPrice(&label, QStringLiteral("2.5"), 3);
        QCOMPARE(label.text(), QStringLiteral("2.500"));
        QCOMPARE(ui::PriceTextOf(&label), QStringLiteral("2.5"));
    }
};

QTEST_MAIN(tst_ShownPrice)
#include "tst_shownprice.moc"

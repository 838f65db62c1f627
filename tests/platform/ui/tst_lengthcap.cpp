// A capped box: whatever comes in past the limit is dropped from what came in (typed at the
// end or pasted into the middle), never from what the box held, and the box says it cut.
#include "platform/ui/lengthcap.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QtTest>

using namespace qz;

class tst_LengthCap : public QObject {
    Q_OBJECT

private slots:
    void cuts_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("typed"); // typed key by key
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("cuts");
        QTest::newRow("fits") << "" << 0 << "abcde" << "" << "abcde" << 0;
        QTest::newRow("typed past the end") << "" << 0 << "abcdefg" << "" << "abcde" << 2;
        QTest::newRow("pasted into the middle") << "abc" << 1 << "" << "XYZ" << "aXYbc" << 1;
        QTest::newRow("typed into a full box") << "abcde" << 2 << "Q" << "" << "abcde" << 1;
    }
    void cuts()
    {
        QFETCH(QString, held);
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QFETCH(int, cuts);
        QLineEdit box;
        int told = 0;
        ui::CapLength(&box, 5, [&] { ++told; });
        box.setText(held);
        box.setCursorPosition(cursor);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        if (!typed.isEmpty())
            QTest::keyClicks(&box, typed);
        if (!pasted.isEmpty()) {
            QApplication::clipboard()->setText(pasted);
            box.paste();
        }
        QCOMPARE(box.text(), kept);
        QCOMPARE(told, cuts);
    }
};

QTEST_MAIN(tst_LengthCap)
#include "tst_lengthcap.moc"

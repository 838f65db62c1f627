// The guard around a save, edit or void: the hourglass shows for as long as it lives, and a
// click or key on its window starts nothing, while other windows still answer.
#include "platform/ui/busyguard.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace qz;

class tst_BusyGuard : public QObject {
    Q_OBJECT

private slots:
    void holdsTheWindowAndShowsTheHourglass();
};

void tst_BusyGuard::holdsTheWindowAndShowsTheHourglass()
{
    QWidget window, other;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("确定"), &window);
    auto* box = new QLineEdit(&window);
    layout->addWidget(button);
    layout->addWidget(box);
    auto* otherButton = new QPushButton(QStringLiteral("取消"), &other);
    int clicks = 0, otherClicks = 0;
    connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
    connect(otherButton, &QPushButton::clicked, this, [&] { ++otherClicks; });
    other.show();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    QCOMPARE(QApplication::focusWidget(), box);

    {
        ui::BusyGuard busy(&window);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
        QTest::mouseClick(otherButton, Qt::LeftButton);
        QCOMPARE(clicks, 0);
        QCOMPARE(box->text(), QString());
        QCOMPARE(otherClicks, 1);
    }
    QVERIFY(!QApplication::overrideCursor());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
}

QTEST_MAIN(tst_BusyGuard)
#include "tst_busyguard.moc"

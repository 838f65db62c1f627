// A modal dialog that draws no minimise button comes back when a window manager minimises it
// all the same; a dialog with the button, or one that does not wait for an answer, stays down.
#include "platform/ui/windowbuttons.h"

#include <QApplication>
#include <QDialog>
#include <QtTest>

class tst_WindowButtons : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qz::ui::KeepModalDialogsUp(*QCoreApplication::instance()); }

    void minimised_data()
    {
        QTest::addColumn<Qt::WindowFlags>("flags");
        QTest::addColumn<bool>("modal");
        QTest::addColumn<bool>("comesBack");
        const Qt::WindowFlags fixed = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        QTest::newRow("lock: title only, modal") << (Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) << true << true;
        QTest::newRow("login: close only, modal") << fixed << true << true;
        QTest::newRow("plain modal dialog") << Qt::WindowFlags(Qt::Dialog) << true << true;
        QTest::newRow("modal with a minimise button") << (fixed | Qt::WindowMinimizeButtonHint) << true << false;
        QTest::newRow("modeless picker") << fixed << false << false;
    }

    void minimised()
    {
        QFETCH(Qt::WindowFlags, flags);
        QFETCH(bool, modal);
        QFETCH(bool, comesBack);
        QDialog dialog(nullptr, flags);
        dialog.setModal(modal);
        dialog.resize(200, 80);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.showMinimized(); // what the window manager's button does
        QVERIFY(dialog.isMinimized() || comesBack);
        if (comesBack)
            QTRY_VERIFY(!dialog.isMinimized());
        else {
            QTest::qWait(20);
            QVERIFY(dialog.isMinimized());
        }
    }
};

QTEST_MAIN(tst_WindowButtons)
#include "tst_windowbuttons.moc"

// A modal dialog that draws no minimise button comes back when a window manager minimises it
// all the same; a dialog with the button, or one that does not wait for an answer, stays down.
// A window without a maximise button gets its size back when the window manager maximises it,
// and stays maximised when the program maximises it itself.
#include "platform/ui/windowbuttons.h"

#include <QApplication>
#include <QDialog>
#include <QWindow>
#include <QtTest>

// Counts the maximisations the platform reports to a window.
class StateReports : public QObject {
public:
    int maximised = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && event->spontaneous()
            && static_cast<QWidget*>(watched)->isMaximized())
            ++maximised;
        return false;
    }
};

class tst_WindowButtons : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qz::ui::KeepWindowsAsDrawn(*QCoreApplication::instance()); }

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

    void maximised_data()
    {
        QTest::addColumn<Qt::WindowFlags>("flags");
        QTest::addColumn<bool>("byProgram");
        QTest::addColumn<bool>("staysMaximised");
        const Qt::WindowFlags noMax = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                      | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
        QTest::newRow("statistics window, by the window manager") << noMax << false << false;
        QTest::newRow("dialog, by the window manager") << Qt::WindowFlags(Qt::Dialog) << false << false;
        QTest::newRow("with a maximise button") << (noMax | Qt::WindowMaximizeButtonHint) << false << true;
        QTest::newRow("print preview, by the program") << noMax << true << true;
    }

    void maximised()
    {
        QFETCH(Qt::WindowFlags, flags);
        QFETCH(bool, byProgram);
        QFETCH(bool, staysMaximised);
        QWidget window(nullptr, flags);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (byProgram) {
            window.setWindowState(Qt::WindowMaximized);
            QCoreApplication::processEvents();
            QVERIFY(window.isMaximized());
            return;
        }
        // As the window manager does it: the platform reports the change to the window later.
        StateReports reports;
        window.installEventFilter(&reports);
        window.windowHandle()->setWindowState(Qt::WindowMaximized);
        QTRY_VERIFY(reports.maximised > 0);
        if (staysMaximised) {
            QCoreApplication::processEvents();
            QVERIFY(window.isMaximized());
        } else {
            QTRY_VERIFY(!window.isMaximized());
        }
    }
};

QTEST_MAIN(tst_WindowButtons)
#include "tst_windowbuttons.moc"

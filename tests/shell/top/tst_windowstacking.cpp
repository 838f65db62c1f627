// The windows the program opens beside the main window stay above it under a window manager:
// a clerk who goes back to the main window (its menu, its navigation view) never loses one
// behind it, to be told later by 更换操作员 that windows are still open. Runs on X11 with a
// window manager (tests/support/underwm.sh), which alone decides the stacking; the order is
// read from it (_NET_CLIENT_LIST_STACKING, bottom first).
#include "data/opendatafile.h"
#include "data/shareddata.h"
#include "platform/os/programfolder.h"
#include "shell/core/settingkeys.h"
#include "shell/top/fDaohang.h"
#include "shell/top/fMain.h"
#include "support/testhelpers.h"
#include "support/testhome.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QWindow>
#include <QtTest>

using namespace qz;

namespace {

class TestMain : public shell::fMain {
public:
    using fMain::showNavigationView;

protected:
    void runLogin() override
    {
        data::session().CurrentOperator = QStringLiteral("admin");
        setOperatorPanel(QStringLiteral("admin"));
        setEnter(true);
    }
};

QList<WId> rootWindows(const char* property)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QString::fromLatin1(property)});
    if (!xprop.waitForFinished(30000))
        return {};
    QList<WId> ids;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (const auto& m : hex.globalMatch(QString::fromLatin1(xprop.readAllStandardOutput())))
        ids << WId(m.captured().toULongLong(nullptr, 16));
    return ids;
}

// A real click of the first mouse button at a point of the screen, as the clerk's hand makes it.
bool click(const QPoint& at)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")})
           == 0;
}

// The program's windows the clerk can see, without the alert balloons (tool windows that float
// over everything by themselves).
QSet<QWidget*> shownWindows()
{
    QSet<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() != Qt::Tool && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
            shown << w;
    return shown;
}

} // namespace

class tst_WindowStacking : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestHome> m_home;
    std::unique_ptr<TestMain> m_main;

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("the stacking is the window manager's: run under tests/support/underwm.sh");
        QVERIFY2(!rootWindows("_NET_SUPPORTING_WM_CHECK").isEmpty(), "no window manager on this display");
    }

    void init()
    {
        m_home = std::make_unique<test::TestHome>();
        os::SetProgramFolder(m_home->path());
        test::resetSession();
        data::session().SettingsAppName = shell::MakeSettingsAppName(m_home->path());
        data::session().DataFilePath = m_home->makeDataFile();
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
        test::logIn(QStringLiteral("admin"));
        m_main = std::make_unique<TestMain>();
        m_main->resize(1024, 700);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    }

    void cleanup()
    {
        m_main.reset();
        data::Shared().release();
        data::session().OpenWindowCount = 0;
        os::SetProgramFolder(QString());
        m_home.reset();
    }

    // A window of each kind the menus and the navigation view open beside the main window.
    void staysAboveMain_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("record window") << "mnuZLRenShu";
        QTest::newRow("statistics window") << "mnuTongJiRuKu";
        QTest::newRow("stock window") << "mnuCHkc";
        QTest::newRow("stock report") << "mnuRptKuCun";
        QTest::newRow("record query") << "mnuZLJiLu";
        QTest::newRow("backup") << "mnuSysBeiFen";
        QTest::newRow("restore from the navigation view") << "navigation"; // its link 19, 数据恢复
    }
    void staysAboveMain()
    {
        QFETCH(QString, command);
        m_main->showNavigationView();
        const QSet<QWidget*> before = shownWindows();
        if (command == QLatin1String("navigation")) {
            m_main->navigationView()->lblFont_Click(19);
        } else
            m_main->menuAction(command)->trigger();
        QSet<QWidget*> opened = shownWindows() - before;
        QCOMPARE(opened.size(), 1);
        QWidget* window = *opened.begin();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY_WITH_TIMEOUT(rootWindows("_NET_CLIENT_LIST_STACKING").contains(window->winId()), 30000);

        // The clerk clicks the main window beside the opened one: a real click, which the window
        // manager answers by activating and raising the main window.
        QPoint spot = m_main->geometry().bottomRight() - QPoint(8, 40);
        QVERIFY2(!window->frameGeometry().contains(spot), "the click would land on the opened window");
        QVERIFY(click(spot));
        QTRY_COMPARE_WITH_TIMEOUT(rootWindows("_NET_ACTIVE_WINDOW").value(0), m_main->winId(), 30000);
        const QList<WId> order = rootWindows("_NET_CLIENT_LIST_STACKING");
        QVERIFY2(order.indexOf(window->winId()) > order.indexOf(m_main->winId()),
                 qPrintable(window->windowTitle() + QStringLiteral(" went behind the main window")));
        window->close();
    }
};

QTEST_MAIN(tst_WindowStacking)
#include "tst_windowstacking.moc"

// The guard around a save, edit or void: the hourglass shows for as long as it lives, and a
// click or key on its window starts nothing, while other windows still answer.
#include "platform/ui/busyguard.h"

#include "platform/dao/database.h"
#include "platform/dao/waithook.h"
#include "platform/ui/waitnotice.h"
#include "support/otherseatwait.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtTest>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

using namespace qz;

class tst_BusyGuard : public QObject {
    Q_OBJECT

private slots:
    void holdsTheWindowAndShowsTheHourglass();
    void inputQueuedDuringAWaitIsDropped();
    void realInputDuringAWaitIsDropped();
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

// A save waits for another connection's write lock. The clerk clicks 确定 and presses Enter
// meanwhile (the hook posts them, as the program reads no input while it waits): neither is
// handled after the save, in this window or another; the status line says what is waited for
// while the wait lasts and goes once the event loop runs again.
void tst_BusyGuard::inputQueuedDuringAWaitIsDropped()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wait.dat"));
    auto mine = dao::Database::create(path, QString());
    mine->execute(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    auto other = dao::Database::open(path, QString());
    other->beginTrans();
    other->execute(QStringLiteral("INSERT INTO t VALUES (1)"));

    QWidget window, otherWindow;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("确定"), &window);
    auto* box = new QLineEdit(&window);
    layout->addWidget(button);
    layout->addWidget(box);
    auto* otherButton = new QPushButton(QStringLiteral("新增"), &otherWindow);
    int clicks = 0, otherClicks = 0;
    connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
    connect(otherButton, &QPushButton::clicked, this, [&] { ++otherClicks; });
    otherWindow.show();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();

    QStringList notices;
    ui::InstallWaitNotice([&](const QString& text) { notices << text; });
    const dao::WaitHook notice = dao::SetWaitHook({});
    bool posted = false;
    dao::SetWaitHook([&](std::chrono::milliseconds waited) {
        notice(waited + ui::WaitNoticeAfter); // as if the wait had lasted that long
        if (posted)
            return;
        posted = true;
        test::postClick(button);
        test::postClick(otherButton);
        test::postKey(box, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
        other->rollback(); // the other seat's write ends
    });
    {
        ui::BusyGuard busy(&window);
        mine->execute(QStringLiteral("INSERT INTO t VALUES (2)"));
    }
    dao::SetWaitHook({});
    QVERIFY(posted);
    test::afterTheWait();
    QCOMPARE(clicks, 0);
    QCOMPARE(otherClicks, 0);
    QCOMPARE(box->text(), QString());
    QCOMPARE(notices, (QStringList{ui::WaitingText(), QString()}));
    QCOMPARE(mine->scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
}

namespace {

// Sees the X server's events as the program reads them, before any of its filters: notes the
// change of a window's name (WM_NAME) that the test makes its sentinel.
class NameChangeSeen : public QAbstractNativeEventFilter {
public:
    explicit NameChangeSeen(WId window)
        : m_window(xcb_window_t(window))
    {
        qApp->installNativeEventFilter(this);
    }
    ~NameChangeSeen() override { qApp->removeNativeEventFilter(this); }
    bool seen() const { return m_seen; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
            const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
            m_seen = m_seen || (property->window == m_window && property->atom == XCB_ATOM_WM_NAME);
        }
        return false;
    }

private:
    xcb_window_t m_window;
    bool m_seen = false;
};

} // namespace

// The same with a person's input through a real window system: the clicks and the key reach
// the X server while the save waits, are read by the program after it, and start nothing. The
// event loop never runs inside the wait (the guard's own filter would eat the clicks there, and a
// broken drain would pass). The input is followed by a sentinel, a new name for another window of
// the program, given once the X server has handled the input and sent it on. After the guard the
// test waits for the sentinel, by which time every click and key before it has been read, and
// dropped or delivered.
void tst_BusyGuard::realInputDuringAWaitIsDropped()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("input through a window system: run under tests/support/underwm.sh");
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        QSKIP("xdotool is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wait.dat"));
    auto mine = dao::Database::create(path, QString());
    mine->execute(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    auto other = dao::Database::open(path, QString());
    other->beginTrans();
    other->execute(QStringLiteral("INSERT INTO t VALUES (1)"));

    QWidget sentinel;
    sentinel.setWindowTitle(QStringLiteral("sentinel"));
    sentinel.resize(120, 60);
    sentinel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sentinel));
    const QString sentinelId = QString::number(sentinel.winId());

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("确定"), &window);
    auto* box = new QLineEdit(&window);
    layout->addWidget(button);
    layout->addWidget(box);
    int clicks = 0;
    connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    const QPoint at = button->mapToGlobal(button->rect().center());
    const QStringList click{QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                            QStringLiteral("click"), QStringLiteral("1")};

    NameChangeSeen sentinelSeen(sentinel.winId());
    bool sent = false;
    const dao::WaitHook before = dao::SetWaitHook([&](std::chrono::milliseconds) {
        if (sent)
            return;
        sent = true;
        // Each xdotool ends with a round trip to the X server (it closes its display), so the
        // server has handled the clicks and the typing before it handles the sentinel.
        QProcess::execute(xdotool, click + QStringList{QStringLiteral("click"), QStringLiteral("1")});
        QProcess::execute(xdotool, {QStringLiteral("type"), QStringLiteral("12")});
        QProcess::execute(xdotool, {QStringLiteral("set_window"), QStringLiteral("--name"), QStringLiteral("sentinel seen"),
                                    sentinelId});
        other->rollback();
    });
    {
        ui::BusyGuard busy(&window);
        mine->execute(QStringLiteral("INSERT INTO t VALUES (2)"));
    }
    dao::SetWaitHook(before);
    QVERIFY(sent);
    QTRY_VERIFY_WITH_TIMEOUT(sentinelSeen.seen(), 30000);
    QCOMPARE(clicks, 0);
    QCOMPARE(box->text(), QString());

    // Input after the wait is the clerk's next step.
    QProcess::execute(xdotool, click);
    QTRY_COMPARE(clicks, 1);
}

QTEST_MAIN(tst_BusyGuard)
#include "tst_busyguard.moc"

/*
 * Runs the real program inside benchmark processes and times what its windows do. A ProgramSession
 * prepares a temporary folder, a screen, the large data file and the settings, then logs in; the
 * helpers after it click, press keys and wait for paints in that running program. RunInProcesses
 * starts the same executable again for each sequence, reads the tab-separated lines that Figure
 * and Note print there, and reports medians. Failures go through Fail, which ends the process at
 * once, so callers carry on without checking.
 */
#include "programsession.h"

#include "fastestrun.h"
#include "largedata.h"

#include "data/passwords.h"
#include "data/shareddata.h"
#include "lists/fPView.h"
#include "platform/os/programfolder.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/freedmemory.h"
#include "reports/recordquery.h"
#include "reports/statisticsrules.h"
#include "shell/core/programapplication.h"
#include "shell/core/settingkeys.h"
#include "shell/top/applicationsetup.h"
#include "shell/top/fEnter.h"
#include "shell/top/fMain.h"
#include "shell/top/fSplash.h"

#include <sqlite3.h>

#include <QAbstractEventDispatcher>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWindow>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace qz::bench {

namespace {

// Set before the session is built; it switches Figure and Note from readable text to the lines the
// parent parses.
bool g_child = false;
QTemporaryDir* g_home = nullptr; // the session's folder, removed however the process ends

// The screen the clerk's program had: Xvfb's default size, unless the caller chose a platform.
void chooseScreen(const QTemporaryDir& home)
{
    // A platform chosen by the caller wins, and no configuration is written.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    const QString size = qEnvironmentVariable("QZ_BENCH_SCREEN", QStringLiteral("1280x1024"));
    const QStringList wh = size.split(u'x');
    if (wh.size() != 2)
        Fail("QZ_BENCH_SCREEN: WIDTHxHEIGHT");
    const QString config = home.filePath(QStringLiteral("screen.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        Fail("cannot write the screen's configuration");
    f.write(QStringLiteral(R"({ "screens": [ { "name": "bench", "x": 0, "y": 0, "width": %1, "height": %2,)"
                           R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })")
                .arg(wh[0], wh[1])
                .toUtf8());
    f.close();
    // Qt reads this variable when the application object is constructed, so chooseScreen has to
    // run before that.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
}

// Answers the login window as the clerk does: admin chosen, the password typed, 确定 clicked.
void answerLogin()
{
    // Polls from a timer because the login is answered while fMain::Load is still running: the
    // constructor checks the result as soon as that call returns. So this must be started before
    // Load.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        auto* login = qobject_cast<shell::fEnter*>(QApplication::activeModalWidget());
        if (!login)
            return;
        // Stopped before anything is clicked, since the click may run events and a second tick
        // would answer again. The timer is deleted later because this is its own slot.
        timer->stop();
        timer->deleteLater();
        login->cboCZY->setCurrentIndex(login->cboCZY->findText(QStringLiteral("admin")));
        // setCurrentIndex does not emit the combo box's activated signal, so the handler for the
        // choice is called directly.
        login->cboCZY_Click();
        login->txtId->setText(QString::fromLatin1(data::InitialAdminPassword));
        QTest::mouseClick(login->cmdOk, Qt::LeftButton);
    });
    timer->start();
}

} // namespace

// The order matters: the folder exists before the screen's configuration is written into it, the
// screen is chosen before the application is created, and settings and data file are ready before
// the first window loads. The folder's name comes from argv[0], as there is no application object
// yet to ask.
ProgramSession::ProgramSession(int& argc, char** argv)
    : m_home(std::make_unique<QTemporaryDir>(QDir::temp().filePath(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()
                                                                   + QStringLiteral("-XXXXXX"))))
{
    // From here on Fail can remove the folder, which its _Exit would otherwise leave behind.
    g_home = m_home.get();
    chooseScreen(*m_home);
    m_app = std::make_unique<shell::ProgramApplication>(argc, argv);
    shell::SetUpApplication(*m_app);

    // The program folder holds the settings and the data file, as a clerk's installation does;
    // the data file is the one the login window opened last time.
    settings::SetSettingsFilePath(m_home->filePath(QStringLiteral("settings.ini")));
    os::SetProgramFolder(m_home->path());
    m_dataFile = m_home->filePath(QStringLiteral("qzData.dat"));
    MakeLargeDataFile(m_dataFile);
    // What making the file took (checking the cached copy read it) is no part of the program:
    // given back, and the process's peak counted from here.
    ui::GiveBackFreedMemory();
    QFile peak(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing 5 here resets the peak resident size to the current one. If the file
    // cannot be opened, the peak still includes the making of the data file.
    if (peak.open(QIODevice::WriteOnly))
        peak.write("5");
    const QString appName = shell::MakeSettingsAppName(m_home->path());
    settings::SaveSetting(appName, m_home->path(), QStringLiteral("DataPath"), m_dataFile);
    settings::SaveSetting(appName, QStringLiteral("System"), QStringLiteral("Title"), QStringLiteral("城东医药公司"));

    // The splash first, then the main window as the splash's first tick loads it, with the
    // login window over it.
    m_splash = std::make_unique<shell::fSplash>();
    if (!m_splash->Form_Load())
        Fail("the splash window did not load");
    answerLogin();
    shell::fMain::Load();
    shell::fMain* main = shell::fMain::loaded();
    // Load may return without a login, so the outcome is checked here; mainWindow() later
    // dereferences the window without asking again.
    if (!main || !main->bEnter || !data::Shared().MainDatabase)
        Fail("the login did not open the data file");
    // Lets the closed login and other leftovers finish and paints the main window, so the first
    // measurement does not pay for them.
    settle();
    Paint(main);
}

// Does not run for a session that finishes through end(), which closes the connection itself.
ProgramSession::~ProgramSession()
{
    if (m_plain)
        sqlite3_close(m_plain);
}

shell::fMain& ProgramSession::mainWindow() const
{
    return *shell::fMain::loaded();
}

void ProgramSession::chooseMenuItem(const char* name) const
{
    QAction* action = mainWindow().menuAction(QString::fromLatin1(name));
    if (!action)
        Fail(name);
    // trigger() calls the connected handlers directly, so they have run by the time this returns.
    action->trigger();
}

// Opened on the first call and kept for later ones. The session owns the connection, so callers
// must not close it.
sqlite3* ProgramSession::plainConnection() const
{
    if (!m_plain) {
        const QByteArray file = QFile::encodeName(m_dataFile);
        if (sqlite3_open_v2(file.constData(), &m_plain, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
            || KeyAsTheProgram(m_plain, m_dataFile) != SQLITE_OK
            || sqlite3_exec(m_plain, "PRAGMA cache_size=-32768; SELECT count(*) FROM sqlite_schema", nullptr, nullptr,
                            nullptr)
                   != SQLITE_OK)
            Fail("the plain connection did not open");
    }
    return m_plain;
}

reports::RecordQueryWindow* ProgramSession::openSalesRecords() const
{
    chooseMenuItem("mnuZLJiLuSale");
    reports::RecordQueryWindow* w = reports::fCHKCSaleJiLu();
    settle();
    // The whole of 2025, about half of the generated documents, which begin on 2024-01-01.
    w->dtpTimeStart->setDateTime(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    w->dtpEnd->setDateTime(QDateTime(QDate(2025, 12, 31), QTime(23, 59)));
    w->cboOrderBy->setCurrentIndex(w->cboOrderBy->findText(QStringLiteral("客户")));
    // findText gives -1 for a missing entry, so without this check the query would run in another
    // order unnoticed.
    if (w->cboOrderBy->currentText() != QStringLiteral("客户"))
        Fail("no order by 客户");
    return w;
}

const char* StatisticsMenuItem(reports::StatisticsKindId id)
{
    switch (id) {
    case reports::StatisticsKindId::RuKu:
        return "mnuTongJiRuKu";
    case reports::StatisticsKindId::Sale:
        return "mnuSaleShouKuan";
    case reports::StatisticsKindId::DiaoBo:
        return "mnuDiaoBoTongJi";
    }
    return "";
}

// Does not return, and callers rely on that when they use a pointer right after checking it. _Exit
// runs no destructors and flushes no streams, so both streams and the folder are dealt with by
// hand. In a child, status 2 makes the parent stop.
void Fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    if (g_home)
        g_home->remove();
    std::_Exit(2);
}

// Leaves without destroying the windows or the application, so their teardown is neither waited
// for nor able to change the exit status. What has to happen is done here: output flushed,
// connection closed, folder removed.
void ProgramSession::end(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    if (m_plain)
        sqlite3_close(m_plain);
    m_home->remove(); // an open file goes when the process does
    std::_Exit(code);
}

// Deferred deletions are sent explicitly because processEvents does not deliver all of them.
// Handlers may post further events, hence several rounds; the fixed number keeps a repeating timer
// from holding this forever.
void ProgramSession::settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// In a child the name must contain no tab or newline: the parent splits on both and ignores a line
// that does not have exactly three parts.
void Figure(const std::string& name, double ms)
{
    if (g_child)
        std::printf("figure\t%s\t%.3f\n", name.c_str(), ms);
    else
        std::printf("  %-60s %9.2f ms\n", name.c_str(), ms);
    std::fflush(stdout);
}

// The same holds for a note, which has to arrive as exactly two parts.
void Note(const std::string& text)
{
    std::printf(g_child ? "note\t%s\n" : "  %s\n", text.c_str());
    std::fflush(stdout);
}

void Paint(QWidget* w)
{
    // A hidden window gets no paint events, and the time taken would look like a very fast paint.
    if (!w->isVisible())
        Fail("the window is not shown");
    // The event loop's turn after the click, as the program gets it: the window system's expose
    // of a window just shown, and the update requests that paint what changed into the window's
    // backing store and put it on the screen. (grab() would paint the whole window once more,
    // and leave what changed still to be painted at the next turn.)
    QCoreApplication::processEvents();
    // Delivers update requests that were posted during the turn above, so their painting is
    // included.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

namespace {

// Tells when a widget it looks for was painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(const std::function<bool(QObject*)>& is) : m_is(is) {}
    bool painted = false;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The filter sees the event before the widget handles it. FirstPaint reads the flag after
        // event processing has returned, when that paint is done. Once it is set, the test is not
        // called again.
        if (e->type() == QEvent::Paint && !painted && m_is(o))
            painted = true;
        return false;
    }

private:
    std::function<bool(QObject*)> m_is;
};

} // namespace

// Takes no time itself; the caller reads its clock around the call. Events are handled in slices
// of about 5 ms until a matching widget paints, and after 30 s the process is ended.
void FirstPaint(const std::function<void()>& act, const std::function<bool(QObject*)>& is)
{
    PaintWatch watch(is);
    qApp->installEventFilter(&watch); // before act: a window may paint before act returns
    act();
    QElapsedTimer bound;
    bound.start();
    while (!watch.painted) {
        if (bound.elapsed() > 30000)
            Fail("no paint within 30 s");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
    qApp->removeEventFilter(&watch);
    // What the same turn of the event loop still puts on the screen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

std::string FirstPaintClock()
{
    // The parent process has no screen: the platform the children start on (programsession's
    // offscreen screen unless QT_QPA_PLATFORM says otherwise).
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return platform.startsWith("xcb")
               ? "CPU ms, all threads, to the first paint after the window system's expose (xcb)"
               : "CPU ms, all threads, to the first paint after show() (" + (platform.isEmpty() ? QByteArray("offscreen") : platform.split(':').first()).toStdString()
                     + ", no window system)";
}

// The time covers preparing, binding, stepping and finalizing. Each column of each row is read as
// text, so the cost of fetching the values counts, not just that of finding the rows.
double RunPlain(sqlite3* db, const QString& sql, const QVariantList& values)
{
    const QByteArray text = sql.toUtf8();
    const double start = cpuMs();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        Fail(sqlite3_errmsg(db));
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values.at(i);
        // Integers are bound as integers and everything else as text; a date with time becomes,
        // for example, 2025-01-01 00:00:00. Parameters count from 1, the list from 0.
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
            sqlite3_bind_int64(st, i + 1, v.toLongLong());
            continue;
        }
        const QByteArray t = v.typeId() == QMetaType::QDateTime
                                 ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8()
                                 : v.toString().toUtf8();
        // t is gone at the end of this pass, so SQLite has to make its own copy.
        sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sqlite3_column_text(st, c);
    sqlite3_finalize(st);
    return cpuMs() - start;
}

// mouseClick returns when the button's handlers have run, so the figure includes their work but
// not painting that is still queued.
double Click(QAbstractButton* button)
{
    const double start = cpuMs();
    QTest::mouseClick(button, Qt::LeftButton);
    return cpuMs() - start;
}

// The click stays inside the dialog's own event loop until the dialog closes. A timer firing in
// that loop paints the dialog, takes the time, calls shown outside the measured span and rejects
// the dialog, which lets the click return. Gives -1 when no dialog was seen.
double ClickToModal(QAbstractButton* button, const std::function<void(QDialog*)>& shown)
{
    double start = 0, painted = -1;
    auto* watch = new QTimer(qApp);
    watch->setInterval(0);
    QObject::connect(watch, &QTimer::timeout, watch, [&, watch] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Paint processes events, so a running timer would enter this handler again.
        watch->stop();
        Paint(dialog);
        painted = cpuMs() - start;
        if (shown)
            shown(dialog);
        dialog->reject();
    });
    watch->start();
    start = cpuMs();
    QTest::mouseClick(button, Qt::LeftButton);
    // The handler refers to local variables of this function, so the timer must not outlive it.
    delete watch;
    ProgramSession::settle();
    return painted;
}

namespace {

// Follows the modal window a key opens: when it is exposed (mapped) and when it has painted since.
class ModalWatch : public QObject {
public:
    QPointer<QDialog> dialog;
    bool exposed = false;
    bool painted = false;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The dialog is looked up on passing events until one is modal; before that there is
        // nothing to watch.
        if (!dialog) {
            dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return false;
        }
        // An expose event also comes when a window is hidden, hence the isExposed test. Paints
        // before the first exposure do not count, and after it a paint of any widget inside the
        // dialog does.
        if (e->type() == QEvent::Expose && o == dialog->windowHandle() && dialog->windowHandle()->isExposed())
            exposed = true;
        else if (e->type() == QEvent::Paint && exposed)
            if (auto* w = qobject_cast<QWidget*>(o); w && w->window() == dialog)
                painted = true;
        return false;
    }
};

} // namespace

// The key press returns only after the modal window has closed, so the measuring happens in
// signals raised meanwhile by the event dispatcher. The result is the moment the loop went to
// sleep, not when it woke. It stays -1 if that moment was never seen.
double KeyToModalIdle(int key, const std::function<void(QDialog*)>& shown)
{
    QWidget* at = QApplication::focusWidget();
    if (!at)
        Fail("no widget has the keyboard");
    ModalWatch watch;
    qApp->installEventFilter(&watch);
    QElapsedTimer clock;
    double ms = -1;
    // Idle: the event loop is about to wait with everything done, which the next wake tells
    // (it waited, rather than going straight on with what was still to do). A timer wakes it
    // while the clock runs.
    qint64 blockedAt = -1;
    QTimer wake;
    wake.setInterval(20);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const auto block = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
        blockedAt = ms < 0 && watch.painted ? clock.nsecsElapsed() : -1;
    });
    const auto awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] {
        if (blockedAt < 0 || ms >= 0)
            return;
        // Below 2 ms the loop hardly waited. Blocked at 48.3 ms and awake at 50.0 ms is discarded;
        // awake at 60.0 ms instead gives 48.3 as the result.
        if (clock.nsecsElapsed() - blockedAt < 2000000) {
            blockedAt = -1; // went straight on: something was still to do
            return;
        }
        ms = double(blockedAt) / 1e6;
        wake.stop();
        // Put off to a normal event so that shown does not run inside the dispatcher's signal.
        // With the dialog as context, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, watch.dialog, [&] {
            if (shown)
                shown(watch.dialog);
            watch.dialog->reject();
        });
    });
    wake.start();
    clock.start();
    QTest::keyClick(at, Qt::Key(key));
    // The dispatcher outlives this call, while both handlers refer to its local variables.
    QObject::disconnect(block);
    QObject::disconnect(awake);
    qApp->removeEventFilter(&watch);
    ProgramSession::settle();
    return ms;
}

std::string ModalIdleClock()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Wall time, since KeyToModalIdle uses an elapsed timer and not cpuMs. Only the platform's
    // name before the colon is printed, without its options.
    return platform.startsWith("xcb")
               ? "wall ms, from the key to the first idle after the window is mapped (xcb, the window manager's map) and painted"
               : "wall ms, from the key to the first idle after the window is shown and painted ("
                     + (platform.isEmpty() ? QByteArray("offscreen") : platform.split(':').first()).toStdString()
                     + ", no window system)";
}

// Keeps the first three fields: "0.52 0.58 0.59 1/467 12345" gives "0.52 0.58 0.59".
std::string LoadAverages()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() >= 3 ? (parts[0] + ' ' + parts[1] + ' ' + parts[2]).toStdString() : "?";
}

int RunInProcesses(int argc, char** argv, int processes, const std::function<void(ProgramSession&)>& sequence,
                   const std::vector<Line>& lines)
{
    return RunInProcesses(argc, argv, processes, std::vector<std::function<void(ProgramSession&)>>{sequence}, lines);
}

// Acts as parent or as child depending on the arguments. The parent runs one warm-up round and
// then the given number of rounds, each sequence in a fresh process, and returns 1 at the first
// child that fails. A missed target is printed but does not change the result 0.
int RunInProcesses(int argc, char** argv, int processes,
                   const std::vector<std::function<void(ProgramSession&)>>& sequences, const std::vector<Line>& lines)
{
    // Counts from 1, so that unset, read as 0, means off; QZ_BENCH_ALONE=2 runs the second
    // sequence in this process with readable output. The number after --child counts from 0.
    const int alone = qEnvironmentVariableIntValue("QZ_BENCH_ALONE");
    const bool child = argc >= 3 && QByteArray(argv[1]) == "--child";
    if (alone > 0 || child) {
        const int which = child ? QByteArray(argv[2]).toInt() : alone - 1;
        if (which < 0 || size_t(which) >= sequences.size())
            Fail("no such sequence");
        g_child = child;
        auto* session = new ProgramSession(argc, argv);
        sequences[size_t(which)](*session);
        // Ends the process, so the parent's part below is not reached and the session is never
        // deleted.
        session->end();
    }

    QCoreApplication app(argc, argv);
    if (const int n = qEnvironmentVariableIntValue("QZ_BENCH_PROCESSES"); n > 0)
        processes = n;
    // Remembers the order in which names first appeared, as the map sorts them by name.
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> figures;
    const std::string loadBefore = LoadAverages();
    // One child: its figures kept (but in the warm-up run), its notes printed. False when it failed.
    const auto runChild = [&](int run, size_t which) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QString::number(which)});
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return false;
        int count = 0;
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split('\t');
            if (parts.size() == 2 && parts[0] == "note") {
                std::printf("  %s\n", parts[1].constData());
                continue;
            }
            // Skips whatever else the program prints on its standard output.
            if (parts.size() != 3 || parts[0] != "figure")
                continue;
            ++count;
            if (run == 0)
                continue; // warms the disk cache
            const std::string name = parts[1].toStdString();
            if (!figures.count(name))
                order.push_back(name);
            // A child may report the same name several times; each value counts, so the ×runs
            // shown can exceed the number of processes.
            figures[name].push_back(parts[2].toDouble());
        }
        const std::string process = std::to_string(run) + (sequences.size() > 1 ? "." + std::to_string(which + 1) : "");
        std::printf("process %s: %d figures, load %s%s\n", process.c_str(), count, LoadAverages().c_str(),
                    run == 0 ? " (warm-up, not counted)" : "");
        std::fflush(stdout);
        return true;
    };
    for (int run = 0; run <= processes; ++run)
        for (size_t which = 0; which < sequences.size(); ++which)
            if (!runChild(run, which)) {
                std::fprintf(stderr, "process %d failed\n", run);
                return 1;
            }
    // Sorts a copy. For 10, 1, 3, 2 the middle values are 2 and 3, so the median is 2.5.
    const auto median = [&](const std::string& name) {
        std::vector<double> v = figures[name];
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    std::printf("\nmedian (slowest) ×runs over %d processes; load before %s, after %s (%d cores):\n", processes,
                loadBefore.c_str(), LoadAverages().c_str(), QThread::idealThreadCount());
    std::vector<std::string> clocks;
    for (const std::string& name : order) {
        const std::vector<double>& v = figures[name];
        const double m = median(name);
        std::printf("  %-64s %9.2f (%9.2f) ×%-3d", name.c_str(), m, *std::max_element(v.begin(), v.end()), int(v.size()));
        std::string clock = ProcessCpu;
        for (const Line& l : lines) {
            if (l.name != name)
                continue;
            clock = l.clock;
            // With a median of 12 beside one of 8 this prints 1.50x. The count test comes first
            // because median would add an empty entry for an unknown name.
            if (!l.beside.empty() && figures.count(l.beside) && median(l.beside) > 0)
                std::printf("  %5.2fx %s", m / median(l.beside), l.beside.c_str());
            if (l.target > 0)
                std::printf("  target %g: %s", l.target, m <= l.target ? "met" : "MISSED");
        }
        const auto known = std::find(clocks.begin(), clocks.end(), clock);
        // For a clock not listed yet this equals the size, the very place push_back then gives it.
        // It is computed first because push_back invalidates the iterator.
        const size_t index = size_t(known - clocks.begin());
        if (known == clocks.end())
            clocks.push_back(clock);
        std::printf("  [clock %zu]\n", index + 1);
    }
    std::printf("clocks:\n");
    for (size_t i = 0; i < clocks.size(); ++i)
        std::printf("  [clock %zu] %s\n", i + 1, clocks[i].c_str());
    return 0;
}

lists::fPView* LoadedViewer()
{
    lists::fPView* v = lists::fPView::loaded();
    if (!v)
        Fail("no list viewer");
    return v;
}

// Climbs from the viewer to the MDI frame around it, or gives the viewer itself when it has none.
QWidget* ViewerWindow()
{
    QWidget* w = LoadedViewer();
    for (QWidget* p = w; p; p = p->parentWidget())
        if (qobject_cast<QMdiSubWindow*>(p))
            return p;
    return w;
}

} // namespace qz::bench

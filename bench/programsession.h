// Benchmarks of windows as the clerk meets them: the program started as it starts (its own
// application object and set-up, an offscreen screen of 1280×1024 unless QT_QPA_PLATFORM says
// otherwise), the large data file in a folder of its own with the program's settings beside it,
// logged in as admin through the login window, the main window shown; then the clerk's sequence
// of windows, timed in processor time of the whole process (all its threads) from the click
// until the window has painted.
//
// A benchmark runs its sequence in a few fresh processes, one after another, after an untimed
// first one that warms the disk cache: the first open of a window in a process and its later
// opens are reported apart, each judged on the median of its runs with the slowest beside it
// (the fastest run says what the machine can do on a quiet moment, not what the clerk meets),
// beside the plain statement of what the window reads on a connection of its own (nothing but
// the window reads on the window's connection), with the clock of every line and the machine's
// load before and after.
#pragma once

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAbstractButton;
class QApplication;
class QDialog;
class QTemporaryDir;
class QWidget;
struct sqlite3;

namespace qz::lists {
class fPView;
}

namespace qz::reports {
class RecordQueryWindow;
enum class StatisticsKindId;
}

namespace qz::shell {
class fMain;
class fSplash;
}

namespace qz::bench {

class ProgramSession {
public:
    // Starts the program on a copy of the large data file and logs in as admin. argc and argv
    // must live as long as the session (QApplication keeps them).
    ProgramSession(int& argc, char** argv);
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    QString dataFile() const { return m_dataFile; }
    shell::fMain& mainWindow() const;

    // The main menu's item (by name, "mnuCHkc") chosen as the clerk's click chooses it.
    void chooseMenuItem(const char* name) const;

    // 药品销售记录查询 chosen from the menu and set as the benchmarks query it: 2025, by 客户; not
    // yet run.
    reports::RecordQueryWindow* openSalesRecords() const;

    // A read-only connection of its own on the data file, keyed and with the page cache the
    // program's connections have, for the plain statements.
    sqlite3* plainConnection() const;

    // Runs what is posted (deferred deletes included) until nothing is left.
    static void settle();

    // Ends the process where it stands (the program's windows as they are, nothing asked),
    // its folder and the copy of the data file removed.
    [[noreturn]] void end(int code = 0);

private:
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<shell::fSplash> m_splash;
    QString m_dataFile;
    mutable sqlite3* m_plain = nullptr;
};

// The main menu's item that opens a statistics window.
const char* StatisticsMenuItem(reports::StatisticsKindId id);

// The plain engine on db: the statement prepared, values bound (a date and time as the dao layer
// binds it, whole numbers as integers, the rest as text), every row stepped with every column
// read as text, finalized. The ms of processor time it took.
double RunPlain(sqlite3* db, const QString& sql, const QVariantList& values = {});

// Says what went wrong and ends the process (its session's folder removed).
[[noreturn]] void Fail(const std::string& what);

// One figure of this process's sequence (ms), handed to the parent process.
void Figure(const std::string& name, double ms);

// A line of text beside the figures (memory, what a window holds), handed to the parent process
// and printed as it comes.
void Note(const std::string& text);

// What changed in the window painted and on the screen, as the event loop does it after a
// click: the end of a timed step.
void Paint(QWidget* w);

// Runs act (a menu item chosen, a click) and then the event loop until a widget that is(widget)
// has had its first paint: after the window system's expose of a window just shown (on xcb with
// a window manager), or after show() where the screen is offscreen. Fails when no paint comes
// within 30 s.
void FirstPaint(const std::function<void()>& act, const std::function<bool(QObject*)>& is);

// What FirstPaint waits for on this platform ("the first paint after expose" or "... after
// show()"), for the benchmarks' output.
std::string FirstPaintClock();

// A click on button as the clerk's mouse gives it; the ms of processor time until what it does
// is done.
double Click(QAbstractButton* button);

// A click on button that opens a modal window (a preview): the ms of processor time from the
// click until that window has painted. While it is shown, shown() runs (untimed); then the
// window is closed. -1 when no modal window came.
double ClickToModal(QAbstractButton* button, const std::function<void(QDialog*)>& shown = {});

// The key (Qt::Key_…) as the clerk presses it where the keyboard is, when it opens a modal window
// (a preview): the ms of wall-clock time from the key until the program's first idle after that
// window is mapped (on xcb, by the window system and its window manager) and painted: the
// window's own work, the map and the repaints all counted, as the clerk waits for them. While it
// is shown, shown() runs (untimed); then the window is closed. -1 when no modal window came.
double KeyToModalIdle(int key, const std::function<void(QDialog*)>& shown = {});

// KeyToModalIdle's clock on this platform, for the benchmarks' output.
std::string ModalIdleClock();

// The clock of every figure unless a line says otherwise.
inline const char* const ProcessCpu = "CPU ms, all threads";

// How a figure is reported: its target (ms, 0 for none; judged on the median), the figure its
// ratio is taken to, and its clock (what was timed, from and to what).
struct Line {
    Line(std::string name, double target = 0, std::string beside = {}, std::string clock = ProcessCpu)
        : name(std::move(name)), target(target), beside(std::move(beside)), clock(std::move(clock))
    {
    }
    std::string name;
    double target;
    std::string beside;
    std::string clock;
};

// main() of a window benchmark. In a child process (argv[1] "--child", argv[2] the sequence's
// index) it starts the program and runs sequence once, which reports its figures with Figure(). In the parent it runs one
// untimed child and then `processes` timed ones (QZ_BENCH_PROCESSES overrides), one after
// another, and prints for every figure the median and the slowest of its runs, the target met
// or missed on the median and the ratio of the medians, the clock, with the load before and
// after and the load at the end of every process. QZ_BENCH_ALONE=1 runs the sequence once in
// this process, printing each figure as it comes (for a profiler).
int RunInProcesses(int argc, char** argv, int processes, const std::function<void(ProgramSession&)>& sequence,
                   const std::vector<Line>& lines);
// The same with several sequences, each in a process of its own (what a sequence opens first
// is then the first window after the login): every round runs each of them once, in their
// order. QZ_BENCH_ALONE=n runs the n-th alone.
int RunInProcesses(int argc, char** argv, int processes,
                   const std::vector<std::function<void(ProgramSession&)>>& sequences, const std::vector<Line>& lines);

// The machine's load averages as /proc/loadavg gives them ("1.02 0.88 0.71").
std::string LoadAverages();

// The list viewer the program has loaded (a record query's list); fails the benchmark when none is.
lists::fPView* LoadedViewer();
// That viewer's window in the work area (or the viewer, where it stands alone).
QWidget* ViewerWindow();

} // namespace qz::bench

// The program's resident memory through a session on the large data file, each window opened,
// looked at and closed again, as a clerk goes: the data file open and the main window shown
// (it stays, as in the program, so the first window after it does not count the pages of the
// libraries and fonts that painting the main window reads in), the stock window, a sales
// list, 药品库存表 of one room and of every room (page 1 of the preview painted), then the three
// statistics windows with every header of the file found. Prints the resident memory (VmRSS of
// /proc/self/status) before, while shown and after each close, and the peak (VmHWM) while each
// window was open. Targets: never above 150 MB; after each close within 10 MB of before it opened.

#include "largedata.h"

#include "data/opendatafile.h"
#include "data/shareddata.h"
#include "lists/fCHKc.h"
#include "lists/queryview.h"
#include "platform/ui/freedmemory.h"
#include "reports/fRptKuCun.h"
#include "reports/statisticswindow.h"
#include "platform/settings/settingsstore.h"
#include "shell/top/fMain.h"

#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

using namespace qz;

namespace {

// A line of /proc/self/status in MB (VmRSS now, VmHWM the peak since the last reset).
double statusMb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

double rss() { return statusMb("VmRSS"); }
// Of it: the process's own memory, and pages of mapped files (fonts, their caches, the program).
double rssAnon() { return statusMb("RssAnon"); }
double rssFile() { return statusMb("RssFile"); }
// What the engine holds (its page caches, up to the cache size of each connection).
double engineMb() { return double(sqlite3_memory_used()) / (1024.0 * 1024.0); }
double peak() { return statusMb("VmHWM"); }

// Resident kB per mapped file (and "[anon]" for the rest), from /proc/self/smaps.
std::map<QByteArray, double> residentByMapping()
{
    std::map<QByteArray, double> out;
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QByteArray name;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        if (!line.contains(':') || (line.at(0) >= '0' && line.at(0) <= '9') || (line.at(0) >= 'a' && line.at(0) <= 'f')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            name = parts.size() >= 6 ? parts.mid(5).join(' ') : QByteArray("[anon]");
        } else if (line.startsWith("Rss:")) {
            out[name] += line.mid(4).trimmed().split(' ').first().toDouble();
        }
    }
    return out;
}

// With QZ_MEMORY_DETAIL set: the mappings that grew by 256 kB or more over a step.
void printGrowth(const std::map<QByteArray, double>& before)
{
    for (const auto& [name, kb] : residentByMapping()) {
        const auto it = before.find(name);
        const double grew = kb - (it == before.end() ? 0 : it->second);
        if (grew >= 256)
            std::printf("      %+7.1f MB  %s\n", grew / 1024, name.constData());
    }
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

struct Step {
    const char* name;
    std::function<void()> open;  // leaves the window shown (a modal preview measures itself)
    std::function<void()> close;
};

double shownMb = 0; // resident memory with the window shown

// 药品库存表 of the room at item of the room box: page 1 painted, the preview closed.
void stockReport(int item)
{
    reports::fRptKuCun* w = reports::fRptKuCun::showWindow(nullptr);
    w->cbo->setCurrentIndex(item);
    settle();
    QTimer::singleShot(0, qApp, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->grab();
            shownMb = rss();
            dialog->reject();
        } else {
            std::printf("  no preview shown\n");
        }
    });
    w->cmdRptKuCun->click();
}

void statistics(reports::StatisticsKindId kind)
{
    reports::StatisticsWindow::ShowFromMenu(kind);
    reports::StatisticsWindow* w = reports::StatisticsWindow::instance(kind);
    w->dtpTimeStart->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    w->dtpEnd->setDateTime(QDateTime::currentDateTime().addDays(1));
    w->cmdFind->click();
    w->grab();
    std::printf("  %s: %lld headers\n", qPrintable(w->windowTitle()), qint64(w->result().rows.size()));
}

// The program's main window, signed on without the login dialog.
class MainWindow : public shell::fMain {
protected:
    void runLogin() override
    {
        data::session().CurrentOperator = QStringLiteral("admin");
        setOperatorPanel(QStringLiteral("admin"));
        setEnter(true);
    }
};
std::unique_ptr<MainWindow> mainWindow;

void closeAll()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != mainWindow.get())
            w->close();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::GiveBackMemoryOfClosedWindows(app); // as the program does
    QTemporaryDir dir;
    settings::SetSettingsFilePath(dir.filePath(QStringLiteral("settings.ini")));
    const QString path = dir.filePath(QStringLiteral("qzData.dat"));
    bench::MakeLargeDataFile(path);
    settle();
    ui::GiveBackFreedMemory(); // what making the file took is no part of the session
    std::printf("before the data file: %.1f MB\n", rss());

    const Step steps[] = {
        {"data file, main window",
         [&] {
             data::OpenDataFile(path);
             mainWindow = std::make_unique<MainWindow>();
             mainWindow->showMaximized();
             mainWindow->grab();
         },
         [] {}},
        {"stock window", [] { lists::fCHKc::ShowFromMenu(); }, closeAll},
        {"sales list", [] { lists::ShowQueryView(QStringLiteral("SELECT * FROM \"药品销售\""), QStringLiteral("药品销售")); },
         closeAll},
        {"药品库存表, one room", [] { stockReport(1); }, closeAll},
        {"药品库存表, every room", [] { stockReport(0); }, closeAll},
        {"入库统计", [] { statistics(reports::StatisticsKindId::RuKu); }, closeAll},
        {"销售统计", [] { statistics(reports::StatisticsKindId::Sale); }, closeAll},
        {"调拨统计", [] { statistics(reports::StatisticsKindId::DiaoBo); }, closeAll},
    };

    std::printf("\nresident memory (MB)      before    shown     peak    after   after-before  (the engine's share after)"
                "  [after-before: own, mapped files]\n");
    bool peakMet = true, givenBack = true;
    for (const Step& s : steps) {
        const bool detail = !qEnvironmentVariableIsEmpty("QZ_MEMORY_DETAIL");
        const std::map<QByteArray, double> mappings = detail ? residentByMapping() : std::map<QByteArray, double>();
        const double before = rss(), anonBefore = rssAnon(), fileBefore = rssFile();
        resetPeak();
        shownMb = 0;
        s.open();
        settle();
        const double shown = shownMb > 0 ? shownMb : rss();
        s.close();
        settle();
        const double after = rss();
        const double top = peak();
        const bool kept = std::fabs(after - before) <= 10 || std::string(s.name) == "data file, main window";
        peakMet = peakMet && top <= 150;
        givenBack = givenBack && kept;
        std::printf("  %-26s %7.1f  %7.1f  %7.1f  %7.1f  %+7.1f  (%5.1f)  [%+5.1f, %+5.1f]%s%s\n", s.name, before, shown, top,
                    after, after - before, engineMb(), rssAnon() - anonBefore, rssFile() - fileBefore,
                    top <= 150 ? "" : " PEAK OVER", kept ? "" : " KEPT");
        if (detail)
            printGrowth(mappings);
    }
    std::printf("\npeak <= 150 MB at every step: %s; each close within 10 MB of before it opened: %s\n",
                peakMet ? "met" : "MISSED", givenBack ? "met" : "MISSED");
    mainWindow.reset();
    return 0;
}

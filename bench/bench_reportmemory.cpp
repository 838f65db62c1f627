// The program's resident memory through a clerk's day on the large data file, in the program
// started as it starts (programsession.h): logged in through the login window with the main
// window shown, then the windows of the day opened, looked at and closed again, three times
// over: the stock window, the stock-in window, a sales list, 药品库存表 of one room and of every
// room (page 1 of the preview painted), the three statistics windows' 查询, 药品销售记录查询 of a
// year with a page deep in it. Prints the resident memory (VmRSS of /proc/self/status) before,
// while shown and after each step, what the engine holds, and the peak of the whole day so far
// (VmHWM). Target: the day's peak <= 150 MB. What a closed window leaves behind is not a
// target: the engine keeps the pages it read (up to 32 MB a connection) for the next window.

#include "programsession.h"

#include "lists/fCHKc.h"
#include "lists/fPView.h"
#include "lists/queryview.h"
#include "platform/ui/messagebox.h"
#include "reports/fRptKuCun.h"
#include "reports/recordquery.h"
#include "reports/statisticswindow.h"
#include "shell/top/fMain.h"

#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace qz;

namespace {

constexpr int Days = 3; // the day's windows, three times over

// A line of /proc/self/status in MB (VmRSS now, VmHWM the peak of the process).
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
double peak() { return statusMb("VmHWM"); }
// What the engine holds (its page caches, up to the cache size of each connection).
double engineMb() { return double(sqlite3_memory_used()) / (1024.0 * 1024.0); }

double shownMb = 0; // resident memory with the window shown

void closeWorkArea(bench::ProgramSession& s)
{
    s.mainWindow().mdiArea()->closeAllSubWindows();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != &s.mainWindow())
            w->close();
    bench::ProgramSession::settle();
}

// 药品库存表 of the room at item of the room box: page 1 painted, the preview closed.
void stockReport(bench::ProgramSession& s, int item)
{
    s.chooseMenuItem("mnuRptKuCun");
    reports::fRptKuCun* w = reports::fRptKuCun::loaded();
    w->cbo->setCurrentIndex(item);
    bench::ProgramSession::settle();
    if (bench::ClickToModal(w->cmdRptKuCun, [](QDialog*) { shownMb = rss(); }) < 0)
        std::printf("  no preview shown\n");
}

void statistics(bench::ProgramSession& s, const char* item, reports::StatisticsKindId kind)
{
    s.chooseMenuItem(item);
    reports::StatisticsWindow* w = reports::StatisticsWindow::instance(kind);
    bench::ProgramSession::settle();
    bench::Click(w->cmdFind);
    bench::Paint(w);
}

void salesRecords(bench::ProgramSession& s)
{
    reports::RecordQueryWindow* w = s.openSalesRecords();
    bench::Click(w->cmdFind);
    if (lists::fPView* v = lists::fPView::loaded()) {
        v->showPageAt(100000);
        bench::Paint(v);
    }
}

struct Step {
    const char* name;
    std::function<void(bench::ProgramSession&)> open; // leaves the window shown (a preview measures itself)
};

} // namespace

int main(int argc, char** argv)
{
    auto* session = new bench::ProgramSession(argc, argv);
    bench::ProgramSession& s = *session;
    std::printf("logged in, the main window shown: %.1f MB (the engine %.1f MB), load %s\n", rss(), engineMb(),
                bench::LoadAverages().c_str());

    const Step steps[] = {
        {"stock window", [](bench::ProgramSession& s) { s.chooseMenuItem("mnuCHkc"); bench::Paint(lists::fCHKc::instance()); }},
        {"stock-in window", [](bench::ProgramSession& s) { s.chooseMenuItem("mnuCHruKu"); }},
        {"sales list",
         [](bench::ProgramSession&) {
             lists::ShowQueryView(QStringLiteral("SELECT * FROM \"药品销售\""), QStringLiteral("药品销售"));
         }},
        {"药品库存表, one room", [](bench::ProgramSession& s) { stockReport(s, 1); }},
        {"药品库存表, every room", [](bench::ProgramSession& s) { stockReport(s, 0); }},
        {"入库统计单 查询", [](bench::ProgramSession& s) { statistics(s, "mnuTongJiRuKu", reports::StatisticsKindId::RuKu); }},
        {"销售统计单 查询", [](bench::ProgramSession& s) { statistics(s, "mnuSaleShouKuan", reports::StatisticsKindId::Sale); }},
        {"调拔统计单 查询",
         [](bench::ProgramSession& s) { statistics(s, "mnuDiaoBoTongJi", reports::StatisticsKindId::DiaoBo); }},
        {"药品销售记录查询, deep page", salesRecords},
    };

    std::printf("\nresident memory (MB)            before    shown    after  (the engine after)   the day's peak\n");
    double dayPeak = 0;
    for (int day = 1; day <= Days; ++day) {
        std::printf("round %d\n", day);
        for (const Step& step : steps) {
            const double before = rss();
            shownMb = 0;
            step.open(s);
            bench::ProgramSession::settle();
            const double shown = shownMb > 0 ? shownMb : rss();
            closeWorkArea(s);
            const double after = rss();
            dayPeak = peak();
            std::printf("  %-30s %7.1f  %7.1f  %7.1f  (%5.1f)  %15.1f%s\n", step.name, before, shown, after, engineMb(),
                        dayPeak, dayPeak <= 150 ? "" : "  PEAK OVER");
            std::fflush(stdout);
        }
    }
    std::printf("\nthe day's peak %.1f MB, target <= 150 MB: %s; load %s\n", dayPeak, dayPeak <= 150 ? "met" : "MISSED",
                bench::LoadAverages().c_str());
    s.end();
}

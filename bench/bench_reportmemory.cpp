// The stock report's preview and the program's memory on the large data file. One session as
// a clerk has it: the data file open, the stock window, a sales list, then 药品库存表 of one
// room previewed (page 1 shown), all closed, and the preview run a second time. Prints the
// time to page 1 (the whole click, and the part after the table is read, beside the table
// read alone), the resident memory after each step, the peak, and what closing gave back.
// Targets: preview up <= 0.5 s, page 1 <= 300 ms after the table, peak <= 150 MB, what the
// closed windows held given back.

#include "largedata.h"

#include "data/opendatafile.h"
#include "data/shareddata.h"
#include "lists/fCHKc.h"
#include "lists/queryview.h"
#include "platform/ui/freedmemory.h"
#include "reports/fRptKuCun.h"
#include "reports/stockreport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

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
double peak() { return statusMb("VmHWM"); }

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

struct PreviewRun {
    double wholeMs = 0;   // the click to page 1 drawn
    double tableMs = 0;   // the table read alone, the same filter
    double rssShown = 0;  // resident while page 1 shows
};

PreviewRun previewStockReport()
{
    PreviewRun run;
    reports::fRptKuCun* w = reports::fRptKuCun::showWindow(nullptr);
    w->cbo->setCurrentIndex(1); // the first store room
    settle();
    {
        // The table read alone, the engine's cache as warm as the click will find it.
        reports::StockFilter filter = w->filter();
        filter.room = bench::LargeDataRoomCode(0);
        reports::BuildStockTable(data::SharedDatabase(), filter);
        QElapsedTimer read;
        read.start();
        const reports::StockTable table = reports::BuildStockTable(data::SharedDatabase(), filter);
        run.tableMs = double(read.nsecsElapsed()) / 1e6;
        std::printf("  stock table of room %s: %d rows\n", qPrintable(filter.room), table.rowCount);
    }
    QElapsedTimer t;
    QTimer::singleShot(0, qApp, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            std::printf("  no preview shown\n");
            return;
        }
        if (QWidget* page = dialog->findChild<QWidget*>(QStringLiteral("previewPage")))
            page->grab();
        else
            dialog->grab();
        run.wholeMs = double(t.nsecsElapsed()) / 1e6;
        run.rssShown = rss();
        // QZ_BENCH_GRAB=file.png: a picture of the preview, to look at.
        if (const QString png = qEnvironmentVariable("QZ_BENCH_GRAB"); !png.isEmpty())
            dialog->grab().save(png);
        dialog->reject();
    });
    t.start();
    w->cmdRptKuCunClick();
    w->close();
    settle();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::GiveBackMemoryOfClosedWindows(app); // as the program does
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qzData.dat"));
    bench::MakeLargeDataFile(path);
    settle();
    resetPeak();
    const double start = rss();

    const data::OpenResult opened = data::OpenDataFile(path);
    Q_UNUSED(opened);
    settle();
    const double open = rss();

    lists::fCHKc::ShowFromMenu();
    settle();
    const double stock = rss();

    lists::ShowQueryView(QStringLiteral("SELECT * FROM \"药品销售\""), QStringLiteral("药品销售"));
    settle();
    const double sales = rss();

    const PreviewRun first = previewStockReport();
    const double afterFirst = rss();

    const PreviewRun second = previewStockReport();
    const double afterSecond = rss();

    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    settle();
    const double closed = rss();
    const double top = peak();

    std::printf("\nresident memory (MB)\n");
    std::printf("  before the data file         %7.1f\n", start);
    std::printf("  data file open               %7.1f\n", open);
    std::printf("  + stock window               %7.1f\n", stock);
    std::printf("  + sales list                 %7.1f\n", sales);
    std::printf("  stock report preview shown   %7.1f  (second run %.1f)\n", first.rssShown, second.rssShown);
    std::printf("  preview closed               %7.1f  (second run %.1f)\n", afterFirst, afterSecond);
    std::printf("  every window closed          %7.1f\n", closed);
    std::printf("  peak                         %7.1f  target <= 150  %s\n", top, top <= 150 ? "ok" : "OVER");
    std::printf("  kept by a closed preview     %+7.1f  (second run %+.1f)\n", afterFirst - sales, afterSecond - afterFirst);
    std::printf("\n药品库存表 of one room (ms)\n");
    for (const PreviewRun* r : {&first, &second}) {
        const double after = r->wholeMs - r->tableMs;
        std::printf("  click to page 1 %7.1f (target <= 500 %s); table read alone %6.1f; preview part %6.1f (target <= 300 %s)\n",
                    r->wholeMs, r->wholeMs <= 500 ? "ok" : "OVER", r->tableMs, after, after <= 300 ? "ok" : "OVER");
    }
    return 0;
}

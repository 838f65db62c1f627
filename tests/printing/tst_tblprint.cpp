// The slip print job: a mode without a layout sends no job, opens no preview and says so; a
// registered layout prints the job's header values and used lines (read back from the PDF); a
// job the printer refuses stops the run with its alert and the pages sent stay; a slip held or
// not come out is told until it prints, printing it again meanwhile is asked about, and a job
// the print system throws away is told.
#include "alerts/AlertRecord.h"
#include "alerts/alertreporter.h"
#include "alerts/fPopTip.h"
#include "documents/fCHyprk.h"
#include "printing/pagemodel.h"
#include "printing/printstate.h"
#include "printing/stockinslips.h"
#include "platform/print/slipsurface.h"
#include "printing/tblprint.h"
#include "platform/print/jobwatch.h"
#include "platform/print/printjob.h"
#include "platform/print/printscript.h"
#include "platform/print/sharedprinter.h"
#include "platform/print/spooler.h"
#include "platform/ui/commondialogscript.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageboxscript.h"
#include "support/shots.h"
#include "support/testhelpers.h"

#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz;

namespace {

// Two lines: a slip of two pages in mode 15 (one line a page).
void fillTwoLines(ui::FlexGrid& grid)
{
    grid.setCols(3);
    grid.setRows(4);
    for (int r = 1; r <= 2; ++r)
        grid.setTextMatrix(r, 1, QStringLiteral("C%1").arg(r));
}

// Mode 15 prints "第n页" on page n.
void registerNumberedPages()
{
    printing::RegisterSlipPageLayout(15, [](const printing::TblPrint&, const printing::PrintState& s, printing::SlipPage& page) {
        page.textLeft(10, 10, QStringLiteral("第%1页").arg(s.CurrentPage));
    });
}

QString pdfTextOf(const QByteArray& pdf)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("job.pdf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    file.close();
    return print::PrintScript::pdfText(file.fileName());
}

QStringList shownAlerts()
{
    QStringList shown;
    for (const alerts::AlertRecord& r : alerts::AlertRecord::entries())
        if (r.outcome == alerts::AlertRecord::Outcome::Shown)
            shown << r.text;
    return shown;
}

// The job watch on the test's own clock while it lives, with no job followed: no look runs on a
// timer, the test runs each one.
class WatchClock
{
public:
    WatchClock()
    {
        print::JobWatch::instance().clear();
        print::JobWatch::instance().setClock([this] { return m_now; });
    }
    ~WatchClock()
    {
        print::JobWatch::instance().clear();
        print::JobWatch::instance().setClock(nullptr);
    }
    void pass(qint64 ms) { m_now += ms; }

private:
    qint64 m_now = 0;
};

// The toasts up now that show text; shot: a picture of the first is left for a developer.
int visibleToasts(const QString& text, const QString& shot = {})
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* tip = qobject_cast<alerts::fPopTip*>(w); tip && tip->isVisible() && tip->lblAlert->text().trimmed() == text) {
            if (n++ == 0 && !shot.isEmpty())
                tip->grab().save(test::shotPath(shot));
        }
    return n;
}

} // namespace

class tst_TblPrint : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init() { test::clearAlerts(); }

    void noLayoutDrawsNothing_data()
    {
        QTest::addColumn<int>("mode");
        for (int mode : {0, 6, 21, 31, 101, 111, 121, 131, 143})
            QTest::newRow(qPrintable(QString::number(mode))) << mode;
    }
    void noLayoutDrawsNothing()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        int previews = 0;
        printing::TblPrint::RegisterPreview([&](printing::TblPrint&) { return ++previews > 0; });
        printing::TblPrint job;
        job.iPrintMode = mode;
        QVERIFY(!job.doPrint());
        QCOMPARE(job.lastResult(), printing::TblPrint::Result::NoLayout);
        test::clearAlerts(); // the same text twice in a row is dropped while it shows
        QVERIFY(!job.doSetup());
        QCOMPARE(previews, 0);
        QVERIFY(script.files().isEmpty());
        const auto alerts = alerts::AlertRecord::entries();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().text, QStringLiteral("该打印格式没有单据样式，请在系统选项中另选打印格式！"));
        QCOMPARE(alerts.first().duration, 3000);
        QCOMPARE(alerts.first().sound, 103);
        printing::TblPrint::RegisterPreview(nullptr);
    }

    // The printer refuses the second page's job: the run stops there with the printer's error
    // and the pages that went out, page 1 stays printed, page 3 is never drawn.
    void refusedJobStopsTheRun()
    {
        ui::FlexGrid grid;
        grid.setCols(3);
        grid.setRows(8);
        for (int r = 1; r <= 6; ++r)
            grid.setTextMatrix(r, 1, QStringLiteral("C%1").arg(r));
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("jobs"));
        const QString moved = dir.filePath(QStringLiteral("sent"));
        QList<int> drawn;
        printing::RegisterSlipPageLayout(15, [&](const printing::TblPrint&, const printing::PrintState& s, printing::SlipPage& page) {
            drawn << s.CurrentPage;
            page.textLeft(10, 10, QStringLiteral("第%1页").arg(s.CurrentPage));
            if (s.CurrentPage == 1)
                QDir().rename(folder, moved); // the next job finds no place to go
        });
        print::PrintScript script(folder);
        printing::TblPrint job;
        job.iPrintMode = 15;
        job.oGrd = &grid;
        QVERIFY(!job.doPrint());
        QCOMPARE(job.lastResult(), printing::TblPrint::Result::Failed);
        QCOMPARE(drawn, QList<int>{1});
        const auto alerts = alerts::AlertRecord::entries();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().text, QStringLiteral("无法写入文件“%1”：文件夹“%2”不存在；第1页已打印，第2–6页没有打印。")
                                          .arg(QDir(folder).filePath(QStringLiteral("job2.pdf")), folder));
        QCOMPARE(alerts.first().sound, 101);
        QCOMPARE(alerts.first().duration, 3000);
        QVERIFY(print::PrintScript::pdfText(QDir(moved).filePath(QStringLiteral("job1.pdf"))).contains(QStringLiteral("第1页")));

        // The preview's errors are reported the same way.
        test::clearAlerts();
        printing::TblPrint::RegisterPreview([](printing::TblPrint&) -> bool { throw std::runtime_error("no paper"); });
        QVERIFY(!job.doSetup());
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("no paper")});
        printing::TblPrint::RegisterPreview(nullptr);
        printing::RegisterSlipPageLayout(15, nullptr);
    }

    // A slip for a real printer: each page a PDF job of its own handed to the spooler; a queue
    // that refuses (or a spooler that is not running) is told, in Chinese, not lost in silence,
    // and a refusal part-way names the pages that went out.
    void spoolerDecidesTheSlip_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("fromJob");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<int>("jobs");
        QTest::newRow("taken") << 0 << 0 << QString() << 3;
        QTest::newRow("queue refuses") << 0x0506 << 0 << QStringLiteral("打印机错误：打印机暂不接受打印作业") << 0;
        QTest::newRow("spooler stopped") << 0x0502 << 0 << QStringLiteral("打印机错误：打印服务没有运行") << 0;
        QTest::newRow("refuses from the second page")
            << 0x0506 << 2 << QStringLiteral("打印机错误：打印机暂不接受打印作业；第1页已打印，第2–3页没有打印。") << 1;
        QTest::newRow("refuses the last page")
            << 0x0506 << 3 << QStringLiteral("打印机错误：打印机暂不接受打印作业；第1–2页已打印，第3页没有打印。") << 2;
    }

    void spoolerDecidesTheSlip()
    {
        QFETCH(int, status);
        QFETCH(int, fromJob);
        QFETCH(QString, alert);
        QFETCH(int, jobs);
        ui::FlexGrid grid;
        grid.setCols(3);
        grid.setRows(5);
        for (int r = 1; r <= 3; ++r)
            grid.setTextMatrix(r, 1, QStringLiteral("C%1").arg(r));
        printing::RegisterSlipPageLayout(15, [](const printing::TblPrint&, const printing::PrintState& s, printing::SlipPage& page) {
            page.textLeft(10, 10, QStringLiteral("第%1页").arg(s.CurrentPage));
        });
        print::SpoolerScript spooler({QStringLiteral("SLIPS")});
        spooler.refuse(status, QStringLiteral("Destination \"SLIPS\" is not accepting jobs."), fromJob);
        QVERIFY(print::UsePrinter(QStringLiteral("SLIPS")));
        printing::TblPrint job;
        job.iPrintMode = 15;
        job.oGrd = &grid;
        QCOMPARE(job.doPrint(), alert.isEmpty());
        QCOMPARE(test::alertTexts(), alert.isEmpty() ? QStringList() : QStringList{alert});
        QCOMPARE(int(spooler.jobs().size()), jobs);
        for (const auto& sent : spooler.jobs())
            QVERIFY(sent.data.startsWith("%PDF") && sent.printer == QStringLiteral("SLIPS"));
        for (int k = 0; k < jobs; ++k) // in order, each page once
            QVERIFY(pdfTextOf(spooler.jobs().at(k).data).contains(QStringLiteral("第%1页").arg(k + 1)));
        printing::RegisterSlipPageLayout(15, nullptr);
    }

    // A queue that holds the slip's pages (paused, or a printer that does not answer, which the
    // print system tells only once it has tried) prints them when it is back: the clerk is told
    // so, once, the print counts as done, and the notice goes once the pages have printed. The
    // watch's looks run on the test's clock, never on a timer of their own.
    void heldSlipIsToldUntilPrinted_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("notice");
        QTest::newRow("paused") << int(print::PrinterState::Paused)
                                << QStringLiteral("打印机“SLIPS”已暂停，这次打印将在打印机恢复后打出，请不要重复打印。");
        QTest::newRow("not answering") << int(print::PrinterState::Unreachable)
                                       << QStringLiteral("打印机“SLIPS”没有响应，这次打印将在打印机恢复后打出，请不要重复打印。");
    }

    void heldSlipIsToldUntilPrinted()
    {
        QFETCH(int, state);
        QFETCH(QString, notice);
        alerts::InstallAlertReporter();
        WatchClock clock;
        ui::FlexGrid grid;
        fillTwoLines(grid);
        registerNumberedPages();
        print::SpoolerScript spooler({QStringLiteral("SLIPS")});
        QVERIFY(print::UsePrinter(QStringLiteral("SLIPS")));
        spooler.setState(QStringLiteral("SLIPS"), print::PrinterState(state));
        ui::CommonDialogScript dialogs;
        printing::TblPrint job;
        job.iPrintMode = 15;
        job.oGrd = &grid;
        QVERIFY(job.doPrint());
        QCOMPARE(int(spooler.jobs().size()), 2);
        QVERIFY(dialogs.shown().isEmpty());
        // The look a moment after the hand-over, and one later while the printer still holds them.
        clock.pass(print::JobWatch::MomentMs);
        QVERIFY(print::JobWatch::instance().lookNow());
        clock.pass(print::JobWatch::AgainMs);
        QVERIFY(print::JobWatch::instance().lookNow());
        QCOMPARE(shownAlerts(), QStringList{notice});
        QCOMPARE(visibleToasts(notice), 1);

        spooler.setState(QStringLiteral("SLIPS"), print::PrinterState::Ready); // back, and prints them
        clock.pass(print::JobWatch::AgainMs);
        QVERIFY(print::JobWatch::instance().lookNow());
        QCOMPARE(visibleToasts(notice), 0);
        QVERIFY(!print::JobWatch::instance().lookNow()); // nothing more to follow
        QCOMPARE(shownAlerts(), QStringList{notice});
        printing::RegisterSlipPageLayout(15, nullptr);
    }

    // A slip to a printer whose device does not answer while the print system says nothing of
    // it but its message: until a working printer would have printed it nothing is told (15 s
    // for one or two pages, 5 s more for each page after the second); then the clerk is told it
    // has not come out, with the printer's words. Printing the document again while it has not
    // come out asks first (否 the default: nothing goes); when the printer answers, the
    // notice goes and the document prints again without a question.
    void slipNotOutIsTold_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("bound");
        QTest::newRow("one page") << 1 << 15000;
        QTest::newRow("two pages") << 2 << 15000;
        QTest::newRow("three pages") << 3 << 20000;
    }

    void slipNotOutIsTold()
    {
        QFETCH(int, lines);
        QFETCH(int, bound);
        alerts::InstallAlertReporter();
        WatchClock clock;
        ui::FlexGrid grid;
        grid.setCols(3);
        grid.setRows(lines + 2);
        for (int r = 1; r <= lines; ++r)
            grid.setTextMatrix(r, 1, QStringLiteral("C%1").arg(r));
        registerNumberedPages();
        const QString message = QStringLiteral("The printer may not exist or is unavailable at this time.");
        print::SpoolerScript spooler({QStringLiteral("SLIPS")});
        QVERIFY(print::UsePrinter(QStringLiteral("SLIPS")));
        spooler.setAnswering(QStringLiteral("SLIPS"), false, message);
        printing::TblPrint job;
        job.iPrintMode = 15;
        job.oGrd = &grid;
        job.header.insert(QStringLiteral("txtDanHao"), QStringLiteral("XS2612130007"));
        QVERIFY(job.doPrint());
        QCOMPARE(int(spooler.jobs().size()), lines);
        clock.pass(print::JobWatch::MomentMs);
        QVERIFY(print::JobWatch::instance().lookNow());
        QVERIFY(shownAlerts().isEmpty());
        clock.pass(bound - 1 - print::JobWatch::MomentMs);
        QVERIFY(print::JobWatch::instance().lookNow());
        QVERIFY(shownAlerts().isEmpty());
        clock.pass(1);
        QVERIFY(print::JobWatch::instance().lookNow());
        const QString late = QStringLiteral("打印机“SLIPS”还没有打出这次打印（可能没有开机或没有连接），打印机恢复后将打出，"
                                            "请不要重复打印。打印机报告：")
                             + message;
        QCOMPARE(shownAlerts(), QStringList{late});
        QCOMPARE(visibleToasts(late, QStringLiteral("slip-not-out.png")), 1);

        // Again while it has not come out: asked, and 否 (a bare Enter) prints nothing.
        {
            ui::MessageBoxScript boxes;
            boxes.acceptDefault();
            QVERIFY(!job.doPrint());
            QCOMPARE(job.lastResult(), printing::TblPrint::Result::Declined);
            QCOMPARE(boxes.shown().size(), 1);
            QCOMPARE(boxes.shown().first().text, QStringLiteral("上次打印的这张单据还没有打出，再打印一份吗？"));
            QCOMPARE(boxes.shown().first().buttons, ui::YesNo);
            QCOMPARE(boxes.shown().first().answer, ui::Answer::No);
            QCOMPARE(int(spooler.jobs().size()), lines);
            // Another document is not asked about.
            printing::TblPrint other = job;
            other.header.insert(QStringLiteral("txtDanHao"), QStringLiteral("XS2612130008"));
            QVERIFY(other.doPrint());
            QCOMPARE(boxes.shown().size(), 1);
            QCOMPARE(int(spooler.jobs().size()), 2 * lines);
        }

        spooler.setAnswering(QStringLiteral("SLIPS"), true); // switched on: it prints them
        clock.pass(print::JobWatch::AgainMs);
        QVERIFY(print::JobWatch::instance().lookNow());
        QCOMPARE(visibleToasts(late), 0);
        {
            ui::MessageBoxScript boxes;
            QVERIFY(job.doPrint());
            QVERIFY(boxes.shown().isEmpty());
        }
        printing::RegisterSlipPageLayout(15, nullptr);
    }

    // A slip the print system throws away after it took it is told, with the job's reason:
    // cancelled while the paused queue held it (its held notice goes: it will not come out),
    // or aborted at a printer that looked ready.
    void thrownAwayIsTold_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("fate");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("told");
        QTest::newRow("held, cancelled") << int(print::PrinterState::Paused) << int(print::JobFate::Cancelled)
                                         << QStringLiteral("由用户取消")
                                         << QStringLiteral("打印机“SLIPS”已暂停，这次打印将在打印机恢复后打出，请不要重复打印。")
                                         << QStringLiteral("打印机“SLIPS”上的这次打印已被取消（由用户取消），没有打印。");
        QTest::newRow("aborted") << int(print::PrinterState::Ready) << int(print::JobFate::Aborted)
                                 << QStringLiteral("The printer is not responding.") << QString()
                                 << QStringLiteral("打印机“SLIPS”上的这次打印出错中止（The printer is not responding.），没有打印。");
        QTest::newRow("cancelled, no reason") << int(print::PrinterState::Ready) << int(print::JobFate::Cancelled)
                                              << QString() << QString()
                                              << QStringLiteral("打印机“SLIPS”上的这次打印已被取消，没有打印。");
    }

    void thrownAwayIsTold()
    {
        QFETCH(int, state);
        QFETCH(int, fate);
        QFETCH(QString, reason);
        QFETCH(QString, held);
        QFETCH(QString, told);
        alerts::InstallAlertReporter();
        WatchClock clock;
        ui::FlexGrid grid;
        fillTwoLines(grid);
        registerNumberedPages();
        print::SpoolerScript spooler({QStringLiteral("SLIPS")});
        QVERIFY(print::UsePrinter(QStringLiteral("SLIPS")));
        spooler.setState(QStringLiteral("SLIPS"), print::PrinterState(state));
        if (state == int(print::PrinterState::Ready))
            spooler.setAnswering(QStringLiteral("SLIPS"), false); // still printing when it is thrown away
        printing::TblPrint job;
        job.iPrintMode = 15;
        job.oGrd = &grid;
        QVERIFY(job.doPrint());
        QCOMPARE(int(spooler.jobs().size()), 2);
        QCOMPARE(shownAlerts(), held.isEmpty() ? QStringList() : QStringList{held});
        for (int k = 1; k <= 2; ++k)
            spooler.setJobFate(k, print::JobFate(fate), reason);
        clock.pass(print::JobWatch::MomentMs);
        QVERIFY(print::JobWatch::instance().lookNow());
        QCOMPARE(shownAlerts(), held.isEmpty() ? QStringList{told} : (QStringList{held, told}));
        QCOMPARE(visibleToasts(told, QStringLiteral("slip-thrown-away.png")), 1);
        if (!held.isEmpty())
            QCOMPARE(visibleToasts(held), 0);
        QVERIFY(!print::JobWatch::instance().lookNow()); // nothing more to follow
        printing::RegisterSlipPageLayout(15, nullptr);
    }

    // With the print service stopped no printer can be used: the slip's message says so and
    // offers to print to a PDF file, in the save box 打印设置 offers; no file dialog comes
    // unasked (as if no printer were installed), and nothing is sent.
    void serviceDownOffersPdfFile_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("to a file") << true;
        QTest::newRow("declined") << false;
    }

    void serviceDownOffersPdfFile()
    {
        QFETCH(bool, accept);
        alerts::InstallAlertReporter();
        ui::FlexGrid grid;
        fillTwoLines(grid);
        registerNumberedPages();
        print::SpoolerScript spooler({QStringLiteral("SLIPS")});
        QVERIFY(print::UsePrinter(QStringLiteral("SLIPS")));
        spooler.setRunning(false);
        QTemporaryDir dir;
        const QString named = dir.filePath(QStringLiteral("零售单.pdf"));
        ui::MessageBoxScript boxes;
        boxes.answer(accept ? ui::Answer::Yes : ui::Answer::No);
        ui::CommonDialogScript dialogs;
        dialogs.choose(named);
        printing::TblPrint job;
        job.iPrintMode = 15;
        job.oGrd = &grid;
        QCOMPARE(job.doPrint(), accept);
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().text, QStringLiteral("打印机错误：打印服务没有运行\n\n不能使用打印机。要打印到PDF文件吗？"));
        QCOMPARE(boxes.shown().first().buttons, ui::YesNo);
        QCOMPARE(int(spooler.jobs().size()), 0);
        if (accept) {
            QCOMPARE(dialogs.shown().size(), 1);
            QCOMPARE(dialogs.shown().first().title, QStringLiteral("打印到PDF文件"));
            const QString text = print::PrintScript::pdfText(named);
            QCOMPARE(text.count(QLatin1Char('\f')), 2);
            QVERIFY2(text.contains(QStringLiteral("第2页")), qPrintable(text));
            QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("已打印到文件：") + named});
        } else {
            QVERIFY(dialogs.shown().isEmpty());
            QVERIFY(test::alertTexts().isEmpty());
            QVERIFY(!QFileInfo::exists(named));
        }
        printing::RegisterSlipPageLayout(15, nullptr);
    }

    // 打印设置 set to one PDF file, then a stock-in slip, a wholesale slip and a retail slip: no
    // print writes over the one before; each goes to the next free name beside the chosen one,
    // every page of a run in its one file, and the clerk is told where each went.
    void setUpFileKeepsEveryPrint()
    {
        alerts::InstallAlertReporter(); // tells the clerk where a print to a file went
        QTemporaryDir dir;
        const QString chosen = dir.filePath(QStringLiteral("单据.pdf"));
        const print::PrintChoice kept = print::CurrentChoice();
        print::PrintChoice toFile = kept;
        toFile.file = chosen;
        print::SetChoice(toFile);
        struct Slip {
            int mode;
            QString kind;
            int pages;
        };
        const QList<Slip> slips{{1, QStringLiteral("入库单"), 2}, {10, QStringLiteral("批发单"), 1},
                                {20, QStringLiteral("零售单"), 1}};
        for (const Slip& slip : slips) {
            printing::RegisterSlipPageLayout(slip.mode, [kind = slip.kind](const printing::TblPrint&,
                                                                          const printing::PrintState& s,
                                                                          printing::SlipPage& page) {
                page.textLeft(10, 10, QStringLiteral("%1第%2页").arg(kind).arg(s.CurrentPage));
            });
            printing::TblPrint job;
            job.iPrintMode = slip.mode;
            ui::FlexGrid grid;
            job.oGrd = &grid;
            const int rows = printing::ForJob(job).PageRows * (slip.pages - 1) + 1;
            grid.setCols(3);
            grid.setRows(rows + 2);
            for (int r = 1; r <= rows; ++r)
                grid.setTextMatrix(r, 1, QStringLiteral("C%1").arg(r));
            QVERIFY(job.doPrint());
            printing::RegisterSlipPageLayout(slip.mode, nullptr);
        }
        print::SetChoice(kept); // the set-up back to the printer
        const QStringList files{chosen, dir.filePath(QStringLiteral("单据-2.pdf")), dir.filePath(QStringLiteral("单据-3.pdf"))};
        QStringList told;
        for (int i = 0; i < slips.size(); ++i) {
            const QString text = print::PrintScript::pdfText(files.at(i));
            QCOMPARE(text.count(QLatin1Char('\f')), slips.at(i).pages);
            QVERIFY2(text.contains(slips.at(i).kind + QStringLiteral("第1页")), qPrintable(files.at(i) + text));
            told << QStringLiteral("已打印到文件：") + files.at(i);
        }
        QCOMPARE(test::alertTexts(), told);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    }

    // No printer installed and the set-up never used (as after a restart on a desk without a
    // printer): the slip goes to a PDF file the clerk names, asked once for the whole run; a
    // clerk who names none is told there is no printer, and nothing is written.
    void noPrinterPrintsToANamedFile()
    {
        alerts::InstallAlertReporter();
        const print::PrintChoice kept = print::CurrentChoice();
        print::PrintChoice never = kept;
        never.printer.clear();
        print::SetChoice(never);
        print::SpoolerScript none({});
        ui::FlexGrid grid;
        grid.setCols(3);
        grid.setRows(5);
        for (int r = 1; r <= 3; ++r)
            grid.setTextMatrix(r, 1, QStringLiteral("C%1").arg(r));
        printing::RegisterSlipPageLayout(15, [](const printing::TblPrint&, const printing::PrintState& s, printing::SlipPage& page) {
            page.textLeft(10, 10, QStringLiteral("第%1页").arg(s.CurrentPage));
        });
        QTemporaryDir dir;
        const QString named = dir.filePath(QStringLiteral("销售记录.pdf"));
        ui::CommonDialogScript dialogs;
        dialogs.choose(named).cancel();
        printing::TblPrint job;
        job.iPrintMode = 15;
        job.oGrd = &grid;
        QVERIFY(job.doPrint());
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown().first().kind, ui::ShownDialog::Save);
        const QString text = print::PrintScript::pdfText(named);
        QCOMPARE(text.count(QLatin1Char('\f')), 3);
        QVERIFY2(text.contains(QStringLiteral("第3页")), qPrintable(text));
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("已打印到文件：") + named});

        test::clearAlerts();
        QVERIFY(!job.doPrint());
        QCOMPARE(dialogs.shown().size(), 2);
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("打印机错误：没有安装打印机")});
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("销售记录.pdf")});
        printing::RegisterSlipPageLayout(15, nullptr);
        print::SetChoice(kept);
    }

    // One stock-in slip drawn on a recording: the whole page goes through the surface, in
    // twips, and ends once.
    void slipOnRecording()
    {
        ui::FlexGrid grid;
        grid.setCols(18);
        grid.setRows(4);
        grid.setTextMatrix(1, 1, QStringLiteral("2030011"));
        grid.setTextMatrix(1, 2, QStringLiteral("阿莫西林胶囊"));
        grid.setTextMatrix(1, 6, QStringLiteral("3"));
        grid.setTextMatrix(1, 7, QStringLiteral("0.3333"));
        printing::RegisterSlipLayouts();
        printing::TblPrint job;
        job.iPrintMode = 1;
        job.oGrd = &grid;
        job.columns = documents::ColumnsOf(documents::fCHyprk::Fields().lines); // as the stock-in window hands it
        job.header.insert(QStringLiteral("txtDanHao"), QStringLiteral("RK2603090"));
        printing::PrintState state = printing::ForJob(job);
        state.PrintScale = 1;
        print::RecordingSurface rec;
        QCOMPARE(printing::RunSlipPages(job, state, rec, false), 1);
        const QStringList& calls = rec.calls();
        QCOMPARE(calls.count(QStringLiteral("endDoc")), 1);
        QCOMPARE(calls.last(), QStringLiteral("endDoc"));
        bool number = false, name = false, frame = false;
        for (const QString& c : calls) {
            number = number || (c.startsWith(QStringLiteral("text ")) && c.endsWith(QStringLiteral(" RK2603090")));
            name = name || (c.startsWith(QStringLiteral("text ")) && c.contains(QStringLiteral("阿莫西林")));
            frame = frame || c.startsWith(QStringLiteral("box ")) || c.startsWith(QStringLiteral("line "));
        }
        QVERIFY2(number && name && frame, qPrintable(calls.join(QLatin1Char('\n'))));
        for (const printing::SlipMode& m : printing::SlipModes())
            printing::RegisterSlipPageLayout(m.mode, nullptr);
    }

    void layoutPrints()
    {
        ui::FlexGrid grid;
        grid.setFormatString(QStringLiteral("^|^ 编码 |^ 名称 ;序号|1|2|3"));
        grid.setTextMatrix(1, 1, QStringLiteral("2030011"));
        grid.setTextMatrix(1, 2, QStringLiteral("阿莫西林胶囊"));
        grid.setTextMatrix(3, 2, QStringLiteral("没有编码的行"));
        printing::TblPrint::RegisterLayout(1, [](const printing::TblPrint& job, print::PrintJob& out) {
            QPainter& p = out.painter();
            p.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 12));
            int y = 100;
            p.drawText(100, y, QStringLiteral("单号 ") + job.headerText(QStringLiteral("txtDanHao")));
            for (int r : job.usedRows())
                p.drawText(100, y += 300, job.oGrd->textMatrix(r, 2));
        });
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        printing::TblPrint job;
        job.iPrintMode = 1;
        job.oGrd = &grid;
        job.columns = documents::ColumnsOf(documents::fCHyprk::Fields().lines); // as the stock-in window hands it
        job.header.insert(QStringLiteral("txtDanHao"), QStringLiteral("RK2603090"));
        QCOMPARE(job.usedRows(), QList<int>{1});
        QVERIFY(job.doPrint());
        QCOMPARE(script.files().size(), 1);
        const QString text = print::PrintScript::pdfText(script.files().first());
        QVERIFY2(text.contains(QStringLiteral("RK2603090")) && text.contains(QStringLiteral("阿莫西林胶囊")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("没有编码的行")));
        printing::TblPrint::RegisterLayout(1, nullptr);
    }
};

QTEST_MAIN(tst_TblPrint)
#include "tst_tblprint.moc"

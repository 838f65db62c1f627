// The slip print job: a mode without a layout sends no job, opens no preview and says so; a
// registered layout prints the job's header values and used lines (read back from the PDF); a
// job the printer refuses stops the run with its alert and the pages sent stay.
#include "alerts/AlertRecord.h"
#include "printing/pagemodel.h"
#include "printing/printstate.h"
#include "printing/stockinslips.h"
#include "platform/print/slipsurface.h"
#include "printing/tblprint.h"
#include "platform/print/printjob.h"
#include "platform/print/printscript.h"
#include "platform/print/sharedprinter.h"
#include "platform/print/spooler.h"
#include "platform/ui/flexgrid.h"
#include "support/testhelpers.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz;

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

    // The printer refuses the second page's job: the run stops there with the printer's error,
    // page 1 stays printed, page 3 is never drawn.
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
        QCOMPARE(alerts.first().text, QStringLiteral("打印机错误"));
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
    // that refuses (or a spooler that is not running) is told, in Chinese, not lost in silence.
    void spoolerDecidesTheSlip_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<int>("jobs");
        QTest::newRow("taken") << 0 << QString() << 2;
        QTest::newRow("queue refuses") << 0x0506 << QStringLiteral("打印机错误：打印机暂不接受打印作业") << 0;
        QTest::newRow("spooler stopped") << 0x0502 << QStringLiteral("打印机错误：打印服务没有运行") << 0;
    }

    void spoolerDecidesTheSlip()
    {
        QFETCH(int, status);
        QFETCH(QString, alert);
        QFETCH(int, jobs);
        ui::FlexGrid grid;
        grid.setCols(3);
        grid.setRows(4);
        for (int r = 1; r <= 2; ++r)
            grid.setTextMatrix(r, 1, QStringLiteral("C%1").arg(r));
        printing::RegisterSlipPageLayout(15, [](const printing::TblPrint&, const printing::PrintState& s, printing::SlipPage& page) {
            page.textLeft(10, 10, QStringLiteral("第%1页").arg(s.CurrentPage));
        });
        print::SpoolerScript spooler({QStringLiteral("SLIPS")});
        spooler.refuse(status, QStringLiteral("Destination \"SLIPS\" is not accepting jobs."));
        QVERIFY(print::UsePrinter(QStringLiteral("SLIPS")));
        printing::TblPrint job;
        job.iPrintMode = 15;
        job.oGrd = &grid;
        QCOMPARE(job.doPrint(), alert.isEmpty());
        QCOMPARE(test::alertTexts(), alert.isEmpty() ? QStringList() : QStringList{alert});
        QCOMPARE(int(spooler.jobs().size()), jobs);
        for (const auto& sent : spooler.jobs())
            QVERIFY(sent.data.startsWith("%PDF") && sent.printer == QStringLiteral("SLIPS"));
        printing::RegisterSlipPageLayout(15, nullptr);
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

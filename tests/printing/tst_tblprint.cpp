// The slip print job: a mode without a layout draws nothing and says so; a registered layout
// prints the job's header values and used lines (read back from the PDF).
#include "printing/tblprint.h"
#include "platform/print/printjob.h"
#include "platform/print/printscript.h"
#include "platform/ui/flexgrid.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz;

class tst_TblPrint : public QObject {
    Q_OBJECT

private slots:
    void noLayoutDrawsNothing()
    {
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        printing::TblPrint job;
        job.iPrintMode = 6;
        QVERIFY(!job.doPrint());
        QCOMPARE(job.lastResult(), printing::TblPrint::Result::NoLayout);
        QVERIFY(!job.doSetup());
        QVERIFY(script.files().isEmpty());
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

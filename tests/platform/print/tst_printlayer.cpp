#include "platform/dao/engineerror.h"
#include "platform/print/printjob.h"
#include "platform/print/printpreview.h"
#include "platform/print/printscript.h"
#include "platform/print/sharedprinter.h"

#include <QApplication>
#include <QFileInfo>
#include <QPageSize>
#include <QTemporaryDir>
#include <QTest>

using namespace qz::print;

class tst_PrintLayer : public QObject
{
    Q_OBJECT

private slots:
    void sharedPrinterIsOneA4Printer()
    {
        QCOMPARE(&SharedPrinter(), &SharedPrinter());
        QCOMPARE(SharedPrinter().pageLayout().pageSize().id(), QPageSize::A4);
        QVERIFY(!UsePrinter(QStringLiteral("no such printer here")));
        QCOMPARE(SharedPrinter().pageLayout().pageSize().id(), QPageSize::A4);
    }

    // Each job under a script is its own PDF, all of its pages in it, and its Chinese reads back.
    void jobsBecomeNumberedPdfs()
    {
        QTemporaryDir dir;
        PrintScript script(dir.path());
        QCOMPARE(PrintScript::active(), &script);
        for (int run = 1; run <= 2; ++run) {
            auto job = PrintJob::begin(QStringLiteral("进货单"));
            const QRectF area = job->pageRect();
            QVERIFY2(area.width() > 150 && area.width() < 210, qPrintable(QString::number(area.width())));
            QVERIFY(area.height() > 240 && area.height() < 297);
            job->painter().drawText(QPointF(200, 400), QStringLiteral("第一页 药品名称 %1").arg(run));
            QVERIFY(job->newPage());
            job->painter().drawText(QPointF(200, 400), QStringLiteral("第二页"));
            job->end();
            job->end(); // a second end changes nothing
        }
        QCOMPARE(script.files(), QStringList({dir.filePath("job1.pdf"), dir.filePath("job2.pdf")}));
        QCOMPARE(script.jobTitles(), QStringList({"进货单", "进货单"}));
        const QString text = PrintScript::pdfText(dir.filePath("job2.pdf"));
        QVERIFY2(text.contains(QStringLiteral("第一页 药品名称 2")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("第二页")));
        QCOMPARE(text.count(QChar('\f')), 2); // two pages
    }

    void destructorFinishesAnUnendedJob()
    {
        QTemporaryDir dir;
        PrintScript script(dir.path());
        {
            auto job = PrintJob::begin(QStringLiteral("t"));
            job->painter().drawText(QPointF(100, 100), QStringLiteral("未结束"));
        }
        QVERIFY(PrintScript::pdfText(script.files().value(0)).contains(QStringLiteral("未结束")));
    }

    void pdfRunGoesToTheGivenFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("sub.pdf");
        {
            auto job = PrintJob::beginPdf(QStringLiteral("记录集"), path);
            QCOMPARE(job->pdfPath(), path);
            for (int p = 1; p <= 3; ++p) {
                if (p > 1)
                    QVERIFY(job->newPage());
                job->painter().drawText(QPointF(100, 100), QStringLiteral("第%1页").arg(p));
            }
        }
        const QString text = PrintScript::pdfText(path);
        QVERIFY(text.contains(QStringLiteral("第1页")) && text.contains(QStringLiteral("第3页")));
        QCOMPARE(text.count(QChar('\f')), 3);
    }

    void deviceThatCannotBeginIsError482()
    {
        try {
            PrintJob::beginPdf(QStringLiteral("x"), QStringLiteral("/nonexistent-folder/qz/x.pdf"));
            QFAIL("no error");
        } catch (const qz::dao::EngineError& e) {
            QCOMPARE(e.number(), 482);
            QCOMPARE(e.text(), QStringLiteral("打印机错误"));
        }
    }

    void previewUnderScriptIsRecordedAsPdf()
    {
        QTemporaryDir dir;
        PrintScript outer(dir.filePath("outer"));
        PrintScript script(dir.path());
        int calls = 0;
        ShowPreview(QStringLiteral("库存列表"), [&calls](QPrinter& printer) {
            ++calls;
            QPainter p(&printer);
            p.drawText(QPointF(100, 100), QStringLiteral("预览内容"));
        }, nullptr);
        QCOMPARE(calls, 1);
        QCOMPARE(script.previewTitles(), QStringList({"库存列表"}));
        QCOMPARE(script.files(), QStringList({dir.filePath("preview1.pdf")}));
        QVERIFY(outer.files().isEmpty()); // the innermost script answers
        QVERIFY(PrintScript::pdfText(script.files().first()).contains(QStringLiteral("预览内容")));
    }

    void pdfTextOfMissingFileIsEmpty()
    {
        QVERIFY(PrintScript::pdfText(QStringLiteral("/nonexistent/x.pdf")).isEmpty());
    }
};

QTEST_MAIN(tst_PrintLayer)
#include "tst_printlayer.moc"

// The printer set-up: it opens on the choice in force, 确定 untouched and 取消 change nothing,
// 确定 changes only what was changed, the chosen printer's state is shown, and a file that
// cannot be written is named and refused.
#include "platform/print/printsetup.h"
#include "platform/print/spooler.h"
#include "platform/ui/messageboxscript.h"
#include "support/shots.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz::print;

namespace {

// A5 landscape with margins no printer would give: whatever re-applies a default shows.
PrintChoice unusual()
{
    PrintChoice c;
    c.layout = QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(7, 9, 11, 13),
                           QPageLayout::Millimeter);
    return c;
}

bool same(const PrintChoice& a, const PrintChoice& b)
{
    return a.printer == b.printer && a.file == b.file && a.layout.isEquivalentTo(b.layout)
           && a.layout.orientation() == b.layout.orientation()
           && a.layout.margins(QPageLayout::Millimeter) == b.layout.margins(QPageLayout::Millimeter);
}

} // namespace

class tst_PrintSetup : public QObject
{
    Q_OBJECT

    PrintChoice m_kept;

private slots:
    void initTestCase() { m_kept = CurrentChoice(); }
    void cleanup() { SetChoice(m_kept); }

    // What is in force is what the dialog shows; closing it without a change changes nothing,
    // whether by 确定 or 取消, and 取消 undoes every box touched.
    void showsTheChoiceAndKeepsIt_data()
    {
        QTest::addColumn<bool>("toFile");
        QTest::addColumn<bool>("cancelAfterChanges");
        QTest::newRow("printer, 确定") << false << false;
        QTest::newRow("file, 确定") << true << false;
        QTest::newRow("printer, changed then 取消") << false << true;
        QTest::newRow("file, changed then 取消") << true << true;
    }

    void showsTheChoiceAndKeepsIt()
    {
        QFETCH(bool, toFile);
        QFETCH(bool, cancelAfterChanges);
        QTemporaryDir dir;
        SpoolerScript spooler({QStringLiteral("OFFICE"), QStringLiteral("SLIPS")});
        PrintChoice choice = unusual();
        if (toFile)
            choice.file = dir.filePath(QStringLiteral("单据.pdf"));
        else
            choice.printer = QStringLiteral("SLIPS");
        SetChoice(choice);

        PrintSetupDialog d;
        d.show();
        QCOMPARE(d.toFile(), toFile);
        QCOMPARE(d.cboPrinter->currentText(), toFile ? QStringLiteral("打印到PDF文件") : QStringLiteral("SLIPS"));
        QCOMPARE(d.txtFile->text(), toFile ? choice.file : QString());
        QCOMPARE(d.txtFile->isEnabled(), toFile);
        QCOMPARE(d.cboPaper->currentText(), QPageSize(QPageSize::A5).name());
        QVERIFY(d.optLandscape->isChecked());
        if (const QString grabs = qEnvironmentVariable("QZ_GRABS"); !grabs.isEmpty()) // to look at
            d.grab().save(QDir(grabs).filePath(QStringLiteral("printsetup.png")));
        if (cancelAfterChanges) {
            d.cboPrinter->setCurrentIndex(0);
            d.cboPaper->setCurrentIndex(d.cboPaper->findData(int(QPageSize::A4)));
            d.optPortrait->setChecked(true);
            d.cmdCancel->click();
        } else {
            d.cmdOK->click();
        }
        QVERIFY(!d.changed());
        QVERIFY(same(CurrentChoice(), choice));
    }

    // 确定 after a change takes that change alone: the paper changes, the printer, orientation
    // and margins stay; a printer picked ends a file choice.
    void okTakesOnlyWhatChanged()
    {
        SpoolerScript spooler({QStringLiteral("OFFICE"), QStringLiteral("SLIPS")});
        QTemporaryDir dir;
        PrintChoice choice = unusual();
        choice.printer = QStringLiteral("SLIPS");
        SetChoice(choice);
        {
            PrintSetupDialog d;
            d.cboPaper->setCurrentIndex(d.cboPaper->findData(int(QPageSize::A4)));
            d.cmdOK->click();
            QVERIFY(d.changed());
        }
        QCOMPARE(CurrentChoice().printer, QStringLiteral("SLIPS"));
        QCOMPARE(CurrentChoice().layout.pageSize().id(), QPageSize::A4);
        QCOMPARE(CurrentChoice().layout.orientation(), QPageLayout::Landscape);
        QCOMPARE(CurrentChoice().layout.margins(QPageLayout::Millimeter), QMarginsF(7, 9, 11, 13));

        // To a file: the one typed; then back to a printer.
        const QString file = dir.filePath(QStringLiteral("打印.pdf"));
        {
            PrintSetupDialog d;
            d.cboPrinter->setCurrentIndex(d.cboPrinter->count() - 1);
            QVERIFY(d.txtFile->isEnabled());
            QVERIFY(QFileInfo(QFileInfo(d.txtFile->text()).absolutePath()).isDir()); // proposed where it can go
            d.txtFile->setText(file);
            d.cmdOK->click();
        }
        QCOMPARE(CurrentChoice().file, file);
        QCOMPARE(CurrentChoice().layout.pageSize().id(), QPageSize::A4);
        {
            PrintSetupDialog d;
            d.cboPrinter->setCurrentIndex(d.cboPrinter->findText(QStringLiteral("OFFICE")));
            d.cmdOK->click();
        }
        QVERIFY(!CurrentChoice().toFile());
        QCOMPARE(CurrentChoice().printer, QStringLiteral("OFFICE"));
    }

    // The state of the printer chosen is shown when the dialog opens and when another is picked;
    // a print service that does not answer in time leaves only the PDF file to choose, and says so.
    void printerStateShown_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("service");
        QTest::addColumn<QStringList>("printers");
        QTest::addColumn<QString>("shown");
        const QStringList one{QStringLiteral("SLIPS")};
        const int running = int(ServiceState::Running);
        QTest::newRow("ready") << int(PrinterState::Ready) << running << one << QString();
        QTest::newRow("paused") << int(PrinterState::Paused) << running << one
                                << QStringLiteral("打印机已暂停：打印的内容要等打印机恢复后才打出。");
        QTest::newRow("refusing") << int(PrinterState::Refusing) << running << one << QStringLiteral("打印机暂不接受打印作业。");
        QTest::newRow("service not running") << int(PrinterState::Ready) << int(ServiceState::Down) << one
                                             << QStringLiteral("打印服务没有运行，不能使用打印机；可以打印到PDF文件。");
        QTest::newRow("service not answering")
            << int(PrinterState::Ready) << int(ServiceState::Silent) << one
            << QStringLiteral("打印服务没有响应，现在不能使用打印机；可以打印到PDF文件，或稍后再打开打印设置。");
        QTest::newRow("none installed") << int(PrinterState::Ready) << running << QStringList()
                                        << QStringLiteral("没有安装打印机：打印时询问PDF文件名。");
    }

    void printerStateShown()
    {
        QFETCH(int, state);
        QFETCH(int, service);
        QFETCH(QStringList, printers);
        QFETCH(QString, shown);
        SpoolerScript spooler(printers);
        spooler.setState(QStringLiteral("SLIPS"), PrinterState(state));
        spooler.setRunning(ServiceState(service) != ServiceState::Down);
        spooler.setSilent(ServiceState(service) == ServiceState::Silent);
        PrintSetupDialog d;
        QCOMPARE(d.lblState->text(), shown);
        QCOMPARE(d.cboPrinter->count(), ServiceState(service) == ServiceState::Running ? int(printers.size()) + 1 : 1);
        if (ServiceState(service) == ServiceState::Silent) {
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            d.grab().save(qz::test::shotPath(QStringLiteral("printsetup-service-silent.png")));
        }
        d.cmdOK->click();
        QVERIFY(!d.changed());
    }

    // A chosen printer that is gone is shown as chosen and as gone, never another printer in its
    // place, and 确定 keeps it; a raw queue is said to print no slips. Picking another printer
    // shows that one's state.
    void goneAndRawQueuesShown_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("shownPrinter");
        QTest::addColumn<QString>("shownState");
        QTest::newRow("chosen one gone") << QStringList{"HCPDF"} << "RAWQ" << "RAWQ（已不存在）"
                                         << "打印机“RAWQ”已不存在：单据、列表和报表都不会打印，请另选打印机。";
        QTest::newRow("raw queue chosen") << QStringList{"HCPDF", "RAWQ"} << "RAWQ" << "RAWQ"
                                          << "这是只接受原始数据的打印机（如开钱箱），单据、列表和报表不能在它上面打印。";
        QTest::newRow("page printer chosen") << QStringList{"HCPDF", "RAWQ"} << "HCPDF" << "HCPDF" << QString();
    }

    void goneAndRawQueuesShown()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, chosen);
        QFETCH(QString, shownPrinter);
        QFETCH(QString, shownState);
        SpoolerScript spooler(installed);
        spooler.setFormats(QStringLiteral("RAWQ"), {QByteArrayLiteral("application/vnd.cups-raw")});
        PrintChoice choice = unusual();
        choice.printer = chosen;
        SetChoice(choice);
        {
            PrintSetupDialog d;
            d.show();
            QCOMPARE(d.cboPrinter->currentText(), shownPrinter);
            QCOMPARE(d.lblState->text(), shownState);
            QCOMPARE(d.lblState->isVisible(), !shownState.isEmpty());
            if (const QString grabs = qEnvironmentVariable("QZ_GRABS"); !grabs.isEmpty()) // to look at
                d.grab().save(QDir(grabs).filePath(QStringLiteral("printsetup-%1.png").arg(QTest::currentDataTag())));
            d.cmdOK->click();
            QVERIFY(!d.changed());
        }
        QVERIFY(same(CurrentChoice(), choice));
        PrintSetupDialog d;
        d.cboPrinter->setCurrentIndex(d.cboPrinter->findText(QStringLiteral("HCPDF")));
        QVERIFY(d.lblState->text().isEmpty());
        d.cmdOK->click();
        QCOMPARE(CurrentChoice().printer, QStringLiteral("HCPDF"));
    }

    // The raw queue's line shows whole, on opening and when the queue is picked in an open
    // dialog (it had the height of the empty line before it: its second line was cut).
    void rawQueueLineWhole_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::newRow("opened on the raw queue") << "RAWQ";
        QTest::newRow("picked after opening") << "HCPDF";
    }
    void rawQueueLineWhole()
    {
        QFETCH(QString, opened);
        SpoolerScript spooler({"HCPDF", "RAWQ"});
        spooler.setFormats(QStringLiteral("RAWQ"), {QByteArrayLiteral("application/vnd.cups-raw")});
        PrintChoice choice = unusual();
        choice.printer = opened;
        SetChoice(choice);
        PrintSetupDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.cboPrinter->setCurrentIndex(d.cboPrinter->findText(QStringLiteral("RAWQ")));
        QLabel* l = d.lblState;
        QVERIFY(l->text().startsWith(QStringLiteral("这是只接受原始数据的打印机")));
        const QRect area = l->contentsRect();
        // Whole in the label, and the label clear of the row below it.
        QTRY_VERIFY2(l->fontMetrics().boundingRect(area, Qt::TextWordWrap, l->text()).height() <= area.height()
                         && l->geometry().bottom() < d.txtFile->geometry().top() && d.rect().contains(l->geometry()),
                     qPrintable(QStringLiteral("label %1x%2 needs %3")
                                    .arg(area.width())
                                    .arg(area.height())
                                    .arg(l->fontMetrics().boundingRect(area, Qt::TextWordWrap, l->text()).height())));
        if (const QString grabs = qEnvironmentVariable("QZ_GRABS"); !grabs.isEmpty()) // to look at
            d.grab().save(QDir(grabs).filePath(QStringLiteral("printsetup-raw-%1.png").arg(opened)));
    }

    // A file whose folder is not there is named, with why, and the choice stays as it was.
    void unwritableFileRefused()
    {
        SpoolerScript spooler({QStringLiteral("SLIPS")});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("没有/单据.pdf"));
        qz::ui::MessageBoxScript boxes;
        boxes.answer(qz::ui::Answer::Ok);
        PrintSetupDialog d;
        d.show();
        d.cboPrinter->setCurrentIndex(d.cboPrinter->count() - 1);
        d.txtFile->setText(file);
        d.cmdOK->click();
        QVERIFY(d.isVisible());
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().text,
                 QStringLiteral("无法写入文件“%1”：文件夹“%2”不存在").arg(file, dir.filePath(QStringLiteral("没有"))));
        QVERIFY(!CurrentChoice().toFile());
    }
};

QTEST_MAIN(tst_PrintSetup)
#include "tst_printsetup.moc"

// The cash drawer's raw job: what reaches the printer, which printer, and what F4 tells the
// cashier when it cannot.
#include "platform/print/jobwatch.h"
#include "platform/print/rawprint.h"
#include "platform/print/sharedprinter.h"
#include "platform/print/spooler.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz::print;

class tst_RawPrint : public QObject {
    Q_OBJECT

private slots:
    void drawerToCurrentPrinter();
    void unknownPrinter();
    void noSpooler();
    void spoolerRefuses_data();
    void spoolerRefuses();
    void printerStates_data();
    void printerStates();
    void waitingPulseNotSentAgain_data();
    void waitingPulseNotSentAgain();
};

static QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// F4 sends the five pulse bytes, untouched, as one job named after the program, to the printer
// the program prints on; each press is a job of its own.
void tst_RawPrint::drawerToCurrentPrinter()
{
    QTemporaryDir dir;
    RawPrintScript spooler(dir.path(), {QStringLiteral("Receipt"), ChosenPrinterName()});
    QCOMPARE(OpenCashDrawer(), QString());
    QCOMPARE(OpenCashDrawer(), QString());
    QCOMPARE(spooler.files().size(), 2);
    QCOMPARE(readFile(spooler.files().at(0)).toHex(' '), QByteArray("1b 70 00 3c ff"));
    QCOMPARE(readFile(spooler.files().at(1)).toHex(' '), QByteArray("1b 70 00 3c ff"));
    QCOMPARE(spooler.jobTitles().at(0), QStringLiteral("瑞禾远达医药进销存"));

    QCOMPARE(SendRawJob(QStringLiteral("Receipt"), QByteArray::fromHex("0002ff")), QString());
    QCOMPARE(spooler.jobPrinters().last(), QStringLiteral("Receipt"));
    QCOMPARE(readFile(spooler.files().last()), QByteArray::fromHex("0002ff")); // raw: a NUL survives
}

void tst_RawPrint::unknownPrinter()
{
    QTemporaryDir dir;
    RawPrintScript spooler(dir.path(), {QStringLiteral("Receipt")});
    QCOMPARE(SendRawJob(QStringLiteral("Gone"), CashDrawerPulse), QStringLiteral("打印机无效"));
    QVERIFY(spooler.files().isEmpty());

    RawPrintScript none(dir.path(), {});
    QCOMPARE(SendRawJob(QString(), CashDrawerPulse), QStringLiteral("打印机无效"));
}

// The real spooler with a printer nobody installed: refused before any job, nothing hangs; a
// machine without a running print service is told that instead.
void tst_RawPrint::noSpooler()
{
    const QString expected = CurrentSpooler().running() ? QStringLiteral("打印机无效")
                                                        : QStringLiteral("打印服务没有运行,打开端口出错。");
    QCOMPARE(SendRawJob(QStringLiteral("qz-no-such-printer-%1").arg(QCoreApplication::applicationPid()),
                        CashDrawerPulse),
             expected);
}

// Through the spooler itself: the bytes go raw, untouched; a queue that refuses, or a spooler
// that is not running, is told in the clerk's words (or as the port error alone), never in
// the spooler's English.
void tst_RawPrint::spoolerRefuses_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("english");
    QTest::addColumn<int>("fate");
    QTest::addColumn<QString>("shown");
    QTest::newRow("taken") << 0 << QString() << int(JobFate::Queued) << QString();
    QTest::newRow("not accepting") << 0x0506 << QStringLiteral("Destination \"RAWQ\" is not accepting jobs.")
                                   << int(JobFate::Queued) << QStringLiteral("打印机暂不接受打印作业,打开端口出错。");
    QTest::newRow("spooler stopped") << 0x0502 << QStringLiteral("Connection refused") << int(JobFate::Queued)
                                     << QStringLiteral("打印服务没有运行,打开端口出错。");
    QTest::newRow("no words for it") << 0x0500 << QStringLiteral("Internal Server Error") << int(JobFate::Queued)
                                     << QStringLiteral("打开端口出错。");
    QTest::newRow("cancelled once taken") << 0 << QString() << int(JobFate::Cancelled)
                                          << QStringLiteral("打印作业已被取消,打开端口出错。");
}

void tst_RawPrint::spoolerRefuses()
{
    QFETCH(int, status);
    QFETCH(QString, english);
    QFETCH(int, fate);
    QFETCH(QString, shown);
    SpoolerScript spooler({QStringLiteral("RAWQ")});
    spooler.refuse(status, english);
    spooler.setFate(JobFate(fate));
    QCOMPARE(SendRawJob(QStringLiteral("RAWQ"), CashDrawerPulse), shown);
    if (status == 0) {
        QCOMPARE(spooler.jobs().size(), 1);
        QCOMPARE(spooler.jobs().first().format, QByteArray("application/vnd.cups-raw"));
        QCOMPARE(spooler.jobs().first().data.toHex(' '), QByteArray("1b 70 00 3c ff"));
        QCOMPARE(spooler.jobs().first().title, RawJobTitle());
    }
    QCOMPARE(SendRawJob(QStringLiteral("Gone"), CashDrawerPulse), QStringLiteral("打印机无效"));
}

// F4 at a paused printer: the pulse waits in the queue and the cashier is told the drawer opens
// when the printer resumes; with the print service stopped, that is what is said, not that the
// printer is unknown.
void tst_RawPrint::printerStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("jobs");
    QTest::newRow("ready") << int(PrinterState::Ready) << true << QString() << 1;
    QTest::newRow("paused") << int(PrinterState::Paused) << true
                            << QStringLiteral("打印机“RAWQ”已暂停，钱箱将在打印机恢复后打开。") << 1;
    QTest::newRow("refusing") << int(PrinterState::Refusing) << true
                              << QStringLiteral("打印机暂不接受打印作业,打开端口出错。") << 0;
    QTest::newRow("service not running") << int(PrinterState::Ready) << false
                                         << QStringLiteral("打印服务没有运行,打开端口出错。") << 0;
}

void tst_RawPrint::printerStates()
{
    QFETCH(int, state);
    QFETCH(bool, running);
    QFETCH(QString, shown);
    QFETCH(int, jobs);
    SpoolerScript spooler({QStringLiteral("RAWQ")});
    QVERIFY(UsePrinter(QStringLiteral("RAWQ")));
    spooler.setState(QStringLiteral("RAWQ"), PrinterState(state));
    spooler.setRunning(running);
    QCOMPARE(OpenCashDrawer(), shown);
    QCOMPARE(int(spooler.jobs().size()), jobs);
}

// A pulse the printer holds (paused, or a printer that does not answer, which the print system
// tells only once it has tried) opens the drawer when the printer is back: the cashier is told
// so, and F4 again while it waits sends nothing, so the drawer opens once. Once it has opened,
// the notice goes and F4 sends again.
void tst_RawPrint::waitingPulseNotSentAgain_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("first");  // what F4 says at once
    QTest::addColumn<QString>("notice"); // what the look a moment later tells
    const QString paused = QStringLiteral("打印机“RAWQ”已暂停，钱箱将在打印机恢复后打开。");
    const QString silent = QStringLiteral("打印机“RAWQ”没有响应，钱箱将在打印机恢复后打开，请不要重复开钱箱。");
    QTest::newRow("paused") << int(PrinterState::Paused) << paused << QString();
    QTest::newRow("not answering") << int(PrinterState::Unreachable) << QString() << silent;
}

void tst_RawPrint::waitingPulseNotSentAgain()
{
    QFETCH(int, state);
    QFETCH(QString, first);
    QFETCH(QString, notice);
    JobWatch::instance().clear();
    QStringList told;
    SetPrinterNotice([&told](const QString& printer, const QString& text, NoticeKind) { told << printer + QLatin1Char('|') + text; });
    SpoolerScript spooler({QStringLiteral("RAWQ")});
    QVERIFY(UsePrinter(QStringLiteral("RAWQ")));
    spooler.setState(QStringLiteral("RAWQ"), PrinterState(state));
    QCOMPARE(OpenCashDrawer(), first);
    QVERIFY(JobWatch::instance().lookNow()); // the moment after the hand-over
    QCOMPARE(told, notice.isEmpty() ? QStringList() : QStringList{QStringLiteral("RAWQ|") + notice});
    const QString again = first.isEmpty() ? notice : first;
    QCOMPARE(OpenCashDrawer(), again);
    QCOMPARE(OpenCashDrawer(), again);
    QCOMPARE(spooler.jobs().size(), 1);

    told.clear();
    spooler.setState(QStringLiteral("RAWQ"), PrinterState::Ready); // back: the drawer opens, once
    QVERIFY(JobWatch::instance().lookNow());
    QCOMPARE(told, QStringList{QStringLiteral("RAWQ|")}); // the notice goes
    QCOMPARE(OpenCashDrawer(), QString());
    QCOMPARE(spooler.jobs().size(), 2);
    SetPrinterNotice(nullptr);
}

QTEST_MAIN(tst_RawPrint)
#include "tst_rawprint.moc"

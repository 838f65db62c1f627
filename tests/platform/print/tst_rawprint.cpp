// The cash drawer's raw job: what reaches the printer, which printer, and what F4 tells the
// cashier when it cannot.
#include "platform/print/rawprint.h"
#include "platform/print/sharedprinter.h"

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
    RawPrintScript spooler(dir.path(), {QStringLiteral("Receipt"), SharedPrinter().printerName()});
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

// The real spooler with a printer nobody installed: refused before any job, nothing hangs.
void tst_RawPrint::noSpooler()
{
    QCOMPARE(SendRawJob(QStringLiteral("qz-no-such-printer-%1").arg(QCoreApplication::applicationPid()),
                        CashDrawerPulse),
             QStringLiteral("打印机无效"));
}

QTEST_MAIN(tst_RawPrint)
#include "tst_rawprint.moc"

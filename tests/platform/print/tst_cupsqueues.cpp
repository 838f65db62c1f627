// The print layer through this machine's own print system, where one answers and lets the test
// add queues (skipped otherwise, as on CI): a raw queue is known to print no pages; a chosen
// queue that was deleted gets nothing, F4 included, and no other queue gets its job; a drawer
// pulse held by a paused queue, or by one whose device cannot be reached, is told, not queued
// twice, and its notice goes once the queue has printed it.
#include "platform/dao/engineerror.h"
#include "platform/print/jobwatch.h"
#include "platform/print/printjob.h"
#include "platform/print/rawprint.h"
#include "platform/print/sharedprinter.h"
#include "platform/print/spooler.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <cups/cups.h>

using namespace qz::print;

namespace {

int run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

// Every job the print system holds or has held, on every queue.
int jobsEverywhere()
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(count, jobs);
    return count;
}

// A retail slip to the printer in force: what the clerk is told, empty when it printed.
QString slipError()
{
    try {
        PrintJob::beginFormPages(QStringLiteral("单据打印"), QSizeF(100, 55))->end();
    } catch (const qz::dao::EngineError& e) {
        return e.text();
    }
    return {};
}

// The print system works on its own time: asked again, a round at a time, until it answers as
// wanted (at most 10 s).
bool comesTo(const std::function<bool()>& wanted)
{
    for (int round = 0; round < 100; ++round) {
        if (wanted())
            return true;
        QThread::msleep(100);
    }
    return wanted();
}

} // namespace

class tst_CupsQueues : public QObject
{
    Q_OBJECT

    QString m_prefix;
    QStringList m_made;
    PrintChoice m_kept;

    QString queue(const char* name) const { return m_prefix + QLatin1String(name); }

    bool make(const QString& name, const QStringList& args)
    {
        if (run(QStringLiteral("lpadmin"), QStringList{QStringLiteral("-p"), name, QStringLiteral("-E")} + args) != 0)
            return false;
        m_made << name;
        return true;
    }

private slots:
    void initTestCase()
    {
        if (!CurrentSpooler().running())
            QSKIP("no print scheduler answers on this machine");
        m_prefix = QStringLiteral("qzt%1").arg(QCoreApplication::applicationPid());
        if (!make(queue("raw"), {QStringLiteral("-v"), QStringLiteral("file:///dev/null")}))
            QSKIP("the print system does not let this test add a queue");
        m_kept = CurrentChoice();
    }

    void cleanupTestCase()
    {
        for (const QString& name : std::as_const(m_made))
            run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
        SetChoice(m_kept);
        SetPrinterNotice(nullptr);
    }

    // What the print system says a raw queue takes is everything it passes on; what it prints
    // is raw bytes only. A queue with a driver prints pages.
    void rawQueuePrintsNoPages()
    {
        Spooler& spooler = CurrentSpooler();
        QVERIFY(spooler.printers().contains(queue("raw")));
        QCOMPARE(spooler.documentFormats(queue("raw")), QList<QByteArray>{"application/vnd.cups-raw"});
        QVERIFY(!TakesPages(spooler, queue("raw")));
        if (!make(queue("pdf"), {QStringLiteral("-v"), QStringLiteral("file:///dev/null"), QStringLiteral("-m"),
                                 QStringLiteral("drv:///sample.drv/generic.ppd")}))
            QSKIP("no driver for a page printer here");
        QVERIFY(TakesPages(spooler, queue("pdf")));

        // Chosen for slips, the raw queue gets none, and is said why.
        QVERIFY(UsePrinter(queue("raw")));
        const int before = jobsEverywhere();
        QCOMPARE(slipError(), RawQueueText(queue("raw")));
        QCOMPARE(jobsEverywhere(), before);
    }

    // The chosen queue deleted: F4 says "打印机无效", a slip says the printer is gone, and no
    // queue gets a job, the system's default included.
    void deletedQueueGetsNothing()
    {
        QVERIFY(make(queue("gone"), {QStringLiteral("-v"), QStringLiteral("file:///dev/null")}));
        QVERIFY(UsePrinter(queue("gone")));
        QCOMPARE(run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue("gone")}), 0);
        m_made.removeAll(queue("gone"));
        const int before = jobsEverywhere();
        QCOMPARE(OpenCashDrawer(), QStringLiteral("打印机无效"));
        QCOMPARE(slipError(), PrinterGoneText(queue("gone")));
        QCOMPARE(jobsEverywhere(), before);
    }

    // A pulse the queue holds: told (at once when paused, a moment later when its device
    // cannot be reached), F4 again sends nothing, and when the queue has printed it the
    // notice goes.
    void heldPulseToldOnce_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::newRow("paused queue") << true;
        QTest::newRow("device out of reach") << false;
    }

    void heldPulseToldOnce()
    {
        QFETCH(bool, paused);
        // Nothing listens on the discard port here: the device cannot be reached.
        const QString name = queue(paused ? "paused" : "dead");
        QVERIFY(make(name, {QStringLiteral("-v"), paused ? QStringLiteral("file:///dev/null")
                                                         : QStringLiteral("socket://127.0.0.1:9")}));
        if (paused)
            QCOMPARE(run(QStringLiteral("cupsdisable"), {name}), 0);
        QVERIFY(UsePrinter(name));
        JobWatch::instance().clear();
        QStringList told;
        SetPrinterNotice([&told](const QString& printer, const QString& text) { told << printer + QLatin1Char('|') + text; });
        Spooler& spooler = CurrentSpooler();
        const QString held = JobWatch::HeldText(name, JobWatch::Kind::Drawer, paused);

        QCOMPARE(OpenCashDrawer(), paused ? held : QString());
        cups_job_t* jobs = nullptr;
        int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
        QCOMPARE(count, 1);
        const int pulse = jobs[0].id;
        cupsFreeJobs(count, jobs);
        if (!paused)
            QVERIFY(comesTo([&] { return spooler.fate(name, pulse) == JobFate::Printing; }));
        QVERIFY(JobWatch::instance().lookNow()); // the moment after the hand-over
        QCOMPARE(told, paused ? QStringList() : QStringList{name + QLatin1Char('|') + held});
        QCOMPARE(OpenCashDrawer(), held); // not queued again
        count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
        cupsFreeJobs(count, jobs);
        QCOMPARE(count, 1);

        told.clear();
        if (paused) {
            QCOMPARE(run(QStringLiteral("cupsenable"), {name}), 0);
            QVERIFY(comesTo([&] { return spooler.fate(name, pulse) == JobFate::Printed; }));
            QVERIFY(JobWatch::instance().lookNow());
            QCOMPARE(told, QStringList{name + QLatin1Char('|')}); // printed: the notice goes
        } else {
            // Still out of reach: still told as held, however often it is looked at.
            QVERIFY(JobWatch::instance().lookNow());
            QVERIFY(told.isEmpty());
            QCOMPARE(OpenCashDrawer(), held);
        }
        SetPrinterNotice(nullptr);
        run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
        m_made.removeAll(name);
        JobWatch::instance().clear();
    }
};

QTEST_MAIN(tst_CupsQueues)
#include "tst_cupsqueues.moc"

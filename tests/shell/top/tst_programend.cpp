// The program ends with its exit: the real program (exit_seat, the main window on a data file
// of its own) is closed by 退出系统吗 是 while a printer's notice stands. The notice, which waits
// on a printer and not on the clerk, closes with the exit and the print watch stops (a print
// cancelled later is announced to nobody); the exit's own alerts, the backup's whether it
// succeeded or failed, are read whole; and then the process ends, within seconds of the last
// alert, instead of running on without a window.
#include "support/testhome.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

using namespace qz;

namespace {

struct Event {
    QString what;
    qint64 ms = 0;
    QString text;
};

QList<Event> eventsOf(const QByteArray& out)
{
    QList<Event> events;
    for (const QByteArray& line : out.split('\n')) {
        const QString l = QString::fromUtf8(line);
        const QStringList parts = l.split(QLatin1Char(' '));
        if (parts.size() < 2)
            continue;
        events.append({parts.at(0), parts.at(1).toLongLong(), l.section(QLatin1Char(' '), 2)});
    }
    return events;
}

} // namespace

class tst_ProgramEnd : public QObject {
    Q_OBJECT

private slots:
    void endsWithTheExit_data();
    void endsWithTheExit();
};

void tst_ProgramEnd::endsWithTheExit_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("exitAlert"); // the exit's own alert, read whole; %1 the folder
    QTest::newRow("held print standing") << "held" << QString();
    QTest::newRow("lost print standing") << "lost" << QString();
    QTest::newRow("backup on exit") << "backup" << QStringLiteral("备份数据至：%1/qzBackUp.dat完成。按确定后您可以退出了。");
    QTest::newRow("backup on exit fails") << "backup fails" << QStringLiteral("取消备份操作到%1/无此目录/下一层/qzBackUp.dat");
}

void tst_ProgramEnd::endsWithTheExit()
{
    QFETCH(QString, which);
    QFETCH(QString, exitAlert);
    test::TestHome home;
    home.makeDataFile();

    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/exit_seat"), {home.path(), which});
    QVERIFY(program.waitForStarted());
    // Generous for a busy machine: the program ends within seconds of its last alert.
    const bool ended = program.waitForFinished(60000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    const QByteArray out = program.readAllStandardOutput();
    QVERIFY2(ended, qPrintable(QStringLiteral("still running a minute after the exit:\n") + QString::fromUtf8(out)));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    const QList<Event> events = eventsOf(out);
    QVERIFY2(!events.isEmpty() && events.last().what == QLatin1String("END"), out.constData());
    qint64 exitAt = -1;
    qint64 lastGone = 0;
    QStringList up;
    bool exitAlertWhole = exitAlert.isEmpty();
    QHash<QString, qint64> shownAt;
    for (const Event& e : events) {
        if (e.what == QLatin1String("EXIT"))
            exitAt = e.ms;
        QVERIFY2(e.what != QLatin1String("PRESSED"), qPrintable(QStringLiteral("a notice outlived the exit: ") + e.text));
        if (e.what == QLatin1String("SHOWN")) {
            // Nothing is announced once the exit is done.
            QVERIFY2(exitAt < 0, qPrintable(QStringLiteral("shown after the exit: ") + e.text));
            up.append(e.text);
            shownAt.insert(e.text, e.ms);
        } else if (e.what == QLatin1String("GONE")) {
            up.removeOne(e.text);
            lastGone = std::max(lastGone, e.ms);
            // The exit's alert stood its time (3 s), or until its 确定: here nobody presses it.
            if (!exitAlert.isEmpty() && e.text == exitAlert.arg(home.path()))
                exitAlertWhole = e.ms - shownAt.value(e.text) >= 2500;
        }
    }
    QVERIFY2(exitAt >= 0, out.constData());
    QVERIFY2(up.isEmpty(), qPrintable(up.join(QLatin1Char('|'))));
    QVERIFY2(exitAlertWhole, out.constData());
    // Within seconds of the last alert, on a busy machine too.
    QVERIFY2(events.last().ms - std::max(lastGone, exitAt) < 5000, out.constData());
}

QTEST_MAIN(tst_ProgramEnd)
#include "tst_programend.moc"

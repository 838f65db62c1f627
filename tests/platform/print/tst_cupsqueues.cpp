// The print layer through a real print scheduler of the test's own: its configuration, spool,
// logs and socket in a temporary folder, its printers' devices listeners of this test (a page
// printer with a generic PostScript driver, a raw queue) or a port nobody listens on; no print
// service of the machine is touched. A raw queue is known to print no pages; a chosen queue
// that was deleted gets nothing, F4 included; a drawer pulse or a run of pages of any length
// that a queue holds (paused, or a device that does not answer) is told, not sent twice, comes
// out once when the device is back, and its notice goes then; a printer busy with jobs ahead is
// not called switched off; a job the print system cancels or aborts is told, the pages a queue
// aborts on an error each by its number; a slip to a class of printers is followed as one to a
// printer; a job the scheduler loses to a crash, or forgets as it prints where it keeps no record
// of finished jobs, is told as far as the program can know it; a look asks for the program's own
// jobs only; with the scheduler stopped, the service words are said.
// Skipped, and counted so by ctest, only where no scheduler can be started here.
#include "alerts/alertreporter.h"
#include "alerts/fPopTip.h"
#include "lists/fRsDesen.h"
#include "lists/fRsPrv.h"
#include "lists/recordpages.h"
#include "platform/dao/engineerror.h"
#include "platform/print/jobwatch.h"
#include "platform/print/printjob.h"
#include "platform/print/printservice.h"
#include "platform/print/printsetup.h"
#include "platform/print/rawprint.h"
#include "platform/print/sharedprinter.h"
#include "platform/print/spooler.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/settingkeys.h"
#include "support/schedulerrelay.h"
#include "support/shots.h"
#include "support/testhelpers.h"
#include "support/testhome.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScopeGuard>
#include <QTimer>
#include <QFile>
#include <QHostAddress>
#include <QPainter>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cups/cups.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace qz;
using namespace qz::print;

namespace {

int run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitCode();
}

QString cupsConfig(const char* what, const QString& otherwise)
{
    QString out;
    if (run(QStringLiteral("cups-config"), {QString::fromLatin1(what)}, &out) == 0 && !out.trimmed().isEmpty())
        return out.trimmed();
    return otherwise;
}

// The print system works on its own time: the event loop runs (the devices below are this
// test's listeners) until it answers as wanted, at most `ms`.
bool comesTo(const std::function<bool()>& wanted, int ms = 60000)
{
    return QTest::qWaitFor(wanted, ms);
}

// Every process left of a session: a print scheduler's filter and its gs, a backend still
// trying a device, each in a process group of its own, outlive the scheduler otherwise.
QList<pid_t> sessionMembers(pid_t session)
{
    QList<pid_t> members;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        const QByteArray line = stat.readAll();
        // pid (name) state ppid pgrp session …: the name may hold anything but its last ')'.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // A process ended and not yet reaped (Z) is gone already.
        if (fields.size() > 3 && fields.at(0) != "Z" && pid_t(fields.at(3).toInt()) == session)
            members << pid;
    }
    return members;
}

// The session of the process whose /proc/<pid>/stat is `stat`, read with system calls alone;
// 0 where it has ended (or is ending: Z).
pid_t sessionOf(const char* stat, ssize_t size)
{
    const char* close = nullptr;
    for (const char* c = stat; c < stat + size; ++c)
        if (*c == ')')
            close = c;
    if (!close || close + 2 >= stat + size || close[2] == 'Z')
        return 0;
    // state ppid pgrp session: the fourth field after the name.
    const char* c = close + 2;
    for (int field = 0; field < 3; ++field) {
        while (c < stat + size && *c != ' ')
            ++c;
        ++c;
    }
    pid_t session = 0;
    for (; c < stat + size && *c >= '0' && *c <= '9'; ++c)
        session = session * 10 + (*c - '0');
    return session;
}

// Ends every other process of this one's session, round after round until none is left (what a
// dying filter starts is caught by the next round). System calls alone: it runs in a process
// forked from this threaded test, never given a program of its own.
void endOwnSession()
{
    const pid_t self = ::getpid();
    const pid_t session = ::getsid(0);
    struct Entry {
        quint64 inode;
        qint64 offset;
        unsigned short length;
        unsigned char type;
        char name[1];
    };
    for (int round = 0; round < 400; ++round) {
        bool any = false;
        const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (proc < 0)
            break;
        alignas(8) char entries[8192];
        for (long n; (n = ::syscall(SYS_getdents64, proc, entries, sizeof(entries))) > 0;) {
            for (long at = 0; at < n;) {
                const auto* e = reinterpret_cast<const Entry*>(entries + at);
                at += e->length;
                pid_t pid = 0;
                const char* name = e->name;
                for (; *name >= '0' && *name <= '9'; ++name)
                    pid = pid * 10 + (*name - '0');
                if (*name != 0 || pid <= 0 || pid == self)
                    continue;
                char path[64] = "/proc/";
                char digits[16];
                int k = 0;
                for (pid_t rest = pid; rest > 0; rest /= 10)
                    digits[k++] = char('0' + rest % 10);
                int p = 6;
                while (k > 0)
                    path[p++] = digits[--k];
                std::memcpy(path + p, "/stat", 6);
                const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
                if (fd < 0)
                    continue;
                char stat[1024];
                const ssize_t size = ::read(fd, stat, sizeof(stat));
                ::close(fd);
                if (size > 0 && sessionOf(stat, size) == session) {
                    ::kill(pid, SIGKILL);
                    any = true;
                }
            }
        }
        ::close(proc);
        if (!any)
            return;
        const timespec pause{0, 50 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

// The reaper of a scheduler's session: forked into the session before the scheduler starts, it
// waits on a pipe only this test process writes to. When the pipe closes, the test has ended,
// however it ended (its checks failed, it crashed, ctest's timeout killed it): every process of
// the session ends with it, the filters and backends of each job (in process groups of their
// own, which a signal at the scheduler's death alone would leave) as well.
[[noreturn]] void reapWhenClosed(int fromTest)
{
    // Nothing of the test's is held open here (the pipe that tells the test the scheduler was
    // started is one): only the pipe, as fd 3.
    if (fromTest != 3)
        ::dup2(fromTest, 3);
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd)
        ::dup2(null, fd);
    if (::syscall(SYS_close_range, 4U, ~0U, 0U) != 0)
        for (int fd = 4; fd < 4096; ++fd)
            ::close(fd);
    char c;
    for (;;) {
        const ssize_t n = ::read(3, &c, 1);
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
    }
    endOwnSession();
    ::_exit(0);
}

// A print scheduler of this test's own, on a socket in a temporary folder.
class PrivateScheduler
{
public:
    ~PrivateScheduler() { stop(); }

    // Empty when it answers; otherwise why it could not be started here. history: it keeps
    // its finished jobs on record (as a print service usually does); false: it forgets each
    // job as it finishes.
    QString start(bool history = true)
    {
        const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"),
                                                                                     QStringLiteral("/usr/local/sbin"),
                                                                                     QStringLiteral("/sbin")});
        if (cupsd.isEmpty())
            return QStringLiteral("no print scheduler (cupsd) installed here");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        // When it runs as root the scheduler runs its filters and backends as another user,
        // who must reach the spool.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther);
        const QString root = m_dir.path();
        for (const char* sub : {"spool/tmp", "cache", "state", "log"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        const QString serverBin = cupsConfig("--serverbin", QStringLiteral("/usr/lib/cups"));
        const QString dataDir = cupsConfig("--datadir", QStringLiteral("/usr/share/cups"));
        if (!QFileInfo::exists(serverBin + QStringLiteral("/backend/socket")))
            return QStringLiteral("the print scheduler's programs are not in %1").arg(serverBin);
        write(QStringLiteral("cupsd.conf"), QStringLiteral("Listen %1\n"
                                                          "LogLevel info\n"
                                                          "AccessLogLevel all\n"
                                                          "Browsing Off\n"
                                                          "DefaultAuthType None\n"
                                                          "WebInterface No\n"
                                                          "PreserveJobHistory %2\n"
                                                          // Jobs and printers are written to disk a
                                                          // while after they change (or as the
                                                          // scheduler stops), as a print service does.
                                                          "DirtyCleanInterval 300\n"
                                                          "<Policy default>\n"
                                                          "  <Limit All>\n"
                                                          "    Order allow,deny\n"
                                                          "    Allow all\n"
                                                          "  </Limit>\n"
                                                          "</Policy>\n"
                                                          "<Location />\n"
                                                          "  Order allow,deny\n"
                                                          "  Allow all\n"
                                                          "</Location>\n")
                                                .arg(socket(), history ? QStringLiteral("Yes") : QStringLiteral("No")));
        write(QStringLiteral("cups-files.conf"), QStringLiteral("ServerRoot %1\n"
                                                               "RequestRoot %1/spool\n"
                                                               "TempDir %1/spool/tmp\n"
                                                               "CacheDir %1/cache\n"
                                                               "StateDir %1/state\n"
                                                               "ErrorLog %1/log/error_log\n"
                                                               "AccessLog %1/log/access_log\n"
                                                               "PageLog %1/log/page_log\n"
                                                               "ServerBin %2\n"
                                                               "DataDir %3\n"
                                                               "FileDevice Yes\n")
                                                     .arg(root, serverBin, dataDir));
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        // A session of its own: its filters and backends (each job in a process group of its
        // own) are known by it, and end with it, as the scheduler is stopped or, where this
        // test ends first, by the session's reaper.
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return QStringLiteral("no pipe for the scheduler's reaper");
        m_toReaper = pipe[1];
        m_cupsd.setChildProcessModifier([fromTest = pipe[0], toReaper = pipe[1]] {
            ::setsid();
            if (::fork() == 0) {
                ::close(toReaper);
                reapWhenClosed(fromTest);
            }
        });
        m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), m_dir.filePath(QStringLiteral("cupsd.conf")),
                              QStringLiteral("-s"), m_dir.filePath(QStringLiteral("cups-files.conf"))});
        const bool started = m_cupsd.waitForStarted(10000);
        ::close(pipe[0]);
        if (!started) {
            endReaper();
            return QStringLiteral("the print scheduler did not start: %1").arg(m_cupsd.errorString());
        }
        m_session = pid_t(m_cupsd.processId());
        const QByteArray path = QFile::encodeName(socket());
        const bool answers = comesTo([&] {
            if (m_cupsd.state() != QProcess::Running)
                return true;
            http_t* http = httpConnect2(path.constData(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr);
            if (!http)
                return false;
            httpClose(http);
            return true;
        }, 20000);
        if (!answers || m_cupsd.state() != QProcess::Running) {
            const QString said = QString::fromLocal8Bit(m_cupsd.readAll()).trimmed();
            stop();
            return QStringLiteral("the print scheduler did not answer: %1").arg(said);
        }
        use();
        return {};
    }

    // This process and the programs it starts (lpadmin, cupsdisable) talk to it alone.
    void use()
    {
        const QByteArray path = QFile::encodeName(socket());
        qputenv("CUPS_SERVER", path);
        cupsSetServer(path.constData());
    }

    // Ends the scheduler at once, as a power cut would: what it had not written to disk yet
    // (a job handed over since it last wrote its state) is not there when it starts again.
    void crash()
    {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(20000);
        }
        endSession();
    }

    void stop()
    {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(20000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished(5000);
            }
        }
        endSession();
    }

    // Stops it as a hung scheduler is: it keeps its socket and takes connections, and answers
    // nothing until it goes on.
    void pause() { ::kill(pid_t(m_cupsd.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(m_cupsd.processId()), SIGCONT); }
    pid_t pid() const { return pid_t(m_cupsd.processId()); }
    pid_t session() const { return m_session; }

    QString socket() const { return m_dir.filePath(QStringLiteral("cups.sock")); }

    // How often the scheduler was asked to do `operation` (its access log, line by line).
    int asked(const QString& operation) const
    {
        QFile log(m_dir.filePath(QStringLiteral("log/access_log")));
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        int n = 0;
        const QByteArray op = ' ' + operation.toLatin1() + ' ';
        while (!log.atEnd())
            if (log.readLine().contains(op))
                ++n;
        return n;
    }

private:
    void write(const QString& name, const QString& text)
    {
        QFile file(m_dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }

    // The reaper ends what is left of the session, itself too.
    void endReaper()
    {
        if (m_toReaper >= 0)
            ::close(m_toReaper);
        m_toReaper = -1;
    }

    void endSession()
    {
        endReaper();
        if (m_session <= 0)
            return;
        const pid_t session = m_session;
        m_session = 0;
        // Every process group of the session, killed whole; what a dying filter starts is
        // caught by the next round.
        const bool ended = comesTo([session] {
            const QList<pid_t> members = sessionMembers(session);
            for (pid_t pid : members) {
                const pid_t group = ::getpgid(pid);
                if (group > 0 && group != ::getpgrp())
                    ::kill(-group, SIGKILL);
                ::kill(pid, SIGKILL);
            }
            return members.isEmpty();
        }, 20000);
        if (!ended)
            qWarning() << "processes of the print scheduler's session are left:" << sessionMembers(session);
    }

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    pid_t m_session = 0;
    int m_toReaper = -1; // the test's end of the reaper's pipe, while the scheduler runs
};

// A printer's device: keeps what it receives, a job a connection. A busy one holds each job
// (reads none of it, so the print system waits on it) until the test lets it be printed.
class Device
{
public:
    explicit Device(quint16 port = 0, bool busy = false)
    {
        m_server.listen(QHostAddress::LocalHost, port);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this, busy] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                m_jobs << QByteArray();
                const qsizetype k = m_jobs.size() - 1;
                if (busy) {
                    s->setReadBufferSize(1); // nothing more is read, the end of the job neither
                    m_held << qMakePair(s, k);
                }
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, k] {
                    if (std::none_of(m_held.cbegin(), m_held.cend(), [s](const auto& h) { return h.first == s; }))
                        m_jobs[k] += s->readAll();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, [this, s, k] {
                    if (s->isOpen()) // not where it is ended with the device
                        m_jobs[k] += s->readAll();
                    ++m_done;
                    s->deleteLater();
                });
            }
        });
    }
    bool listening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString uri() const { return QStringLiteral("socket://127.0.0.1:%1").arg(port()); }
    // What each finished connection brought, in order.
    QList<QByteArray> jobs() const { return m_jobs.mid(0, m_done); }
    // Jobs a busy device holds.
    int held() const { return int(m_held.size()); }
    // The job held longest is printed.
    void printOne()
    {
        const auto [s, k] = m_held.takeFirst();
        s->setReadBufferSize(0);
        m_jobs[k] += s->readAll();
    }

private:
    // What the connections write to outlives them: the server ends them as it goes, and each
    // says it ended.
    QList<QByteArray> m_jobs;
    QList<QPair<QTcpSocket*, qsizetype>> m_held;
    int m_done = 0;
    QTcpServer m_server;
};

// A port of this machine nobody listens on (none of `taken`).
quint16 deadPort(const QList<quint16>& taken = {})
{
    for (;;) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        if (!taken.contains(probe.serverPort()))
            return probe.serverPort();
    }
}

// The jobs a queue holds or has held.
QList<int> jobsOf(const QString& queue)
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    QList<int> ids;
    for (int i = 0; i < count; ++i)
        ids << jobs[i].id;
    cupsFreeJobs(count, jobs);
    std::sort(ids.begin(), ids.end());
    return ids;
}

int jobsEverywhere()
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(count, jobs);
    return count;
}

// A slip of `pages` pages (a job a page) to the printer in force, as the slips print: what
// the clerk is told, empty when it was handed over.
QString printSlip(int pages, const QString& document = {})
{
    try {
        auto job = PrintJob::beginFormPages(QStringLiteral("单据打印"), QSizeF(100, 55));
        job->setDocument(document);
        for (int p = 1; p <= pages; ++p) {
            if (p > 1)
                job->nextPage();
            QFont font(QStringLiteral("WenQuanYi Micro Hei"));
            font.setPixelSize(200);
            job->painter().setFont(font);
            job->painter().drawText(QPointF(300, 600), QStringLiteral("零售单 第%1页").arg(p));
        }
        job->end();
    } catch (const qz::dao::EngineError& e) {
        return e.text();
    }
    return {};
}

// How long the window's event loop goes without a turn, at the longest, while this lives; and
// whether the print service was ever taken for silent meanwhile.
class LoopBeat
{
public:
    LoopBeat()
    {
        m_ticker.setInterval(10);
        QObject::connect(&m_ticker, &QTimer::timeout, &m_ticker, [this] {
            m_longest = std::max(m_longest, m_beat.restart());
            m_silent = m_silent || PrintService::instance().silent();
        });
        m_beat.start();
        m_ticker.start();
    }
    qint64 longest() const { return std::max(m_longest, m_beat.elapsed()); }
    bool silentSeen() const { return m_silent; }

private:
    QTimer m_ticker;
    QElapsedTimer m_beat;
    qint64 m_longest = 0;
    bool m_silent = false;
};

// Runs `action` as an event of the window's loop, as a clerk's key is, and waits for its end.
[[nodiscard]] bool press(const std::function<void()>& action)
{
    bool done = false;
    QTimer::singleShot(0, [&] {
        action();
        done = true;
    });
    return QTest::qWaitFor([&] { return done; }, 120000);
}

// A list of `count` drugs and their amounts, for the list designer.
std::shared_ptr<qz::lists::ListPages> drugList(int count)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= count; ++i)
        rows << QVariantList{QStringLiteral("复方甘草片%1").arg(i), 1.5};
    return std::make_shared<qz::lists::ListPages>(
        QList<qz::lists::RecordColumn>{{QStringLiteral("名称"), qz::dao::FieldType::Text, 30},
                                       {QStringLiteral("金额"), qz::dao::FieldType::Currency, 8}},
        rows);
}

} // namespace

class tst_CupsQueues : public QObject
{
    Q_OBJECT

    PrivateScheduler m_scheduler;
    std::unique_ptr<Device> m_pages, m_raw;
    PrintChoice m_kept;
    qint64 m_now = 0;
    QStringList m_told;

    bool make(const QString& name, const QStringList& args)
    {
        QString said;
        const int rc = run(QStringLiteral("lpadmin"), QStringList{QStringLiteral("-p"), name, QStringLiteral("-E")} + args, &said);
        if (rc != 0)
            qWarning() << "lpadmin" << name << said;
        return rc == 0;
    }

    // A queue with the generic PostScript driver, on `uri`.
    bool makePages(const QString& name, const QString& uri, const QStringList& more = {})
    {
        return make(name, QStringList{QStringLiteral("-v"), uri, QStringLiteral("-m"),
                                      QStringLiteral("drv:///sample.drv/generic.ppd")}
                              + more);
    }

    // A working page printer `queue` on `device`, chosen, and the print service asked through
    // `relay`, which holds every answer back `delay` ms.
    bool slowPrinter(const QString& queue, Device& device, test::SchedulerRelay& relay, int delay)
    {
        if (!device.listening() || !makePages(queue, device.uri()) || !UsePrinter(queue) || !relay.listening())
            return false;
        relay.use();
        relay.setDelay(delay);
        return true;
    }

    void heard()
    {
        m_told.clear();
        SetPrinterNotice([this](const QString& printer, const QString& text, NoticeKind kind) {
            m_told << printer + (kind == NoticeKind::Lost ? QStringLiteral("!") : QStringLiteral("|")) + text;
        });
    }

private slots:
    void initTestCase()
    {
        if (const QString why = m_scheduler.start(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(CurrentSpooler().running());
        m_pages = std::make_unique<Device>();
        m_raw = std::make_unique<Device>();
        QVERIFY(m_pages->listening() && m_raw->listening());
        QVERIFY(makePages(QStringLiteral("pages"), m_pages->uri()));
        QVERIFY(make(QStringLiteral("raw"), {QStringLiteral("-v"), m_raw->uri()}));
        m_kept = CurrentChoice();
        JobWatch::instance().clear();
        JobWatch::instance().setClock([this] { return m_now; });
    }

    void init()
    {
        JobWatch::instance().clear();
        heard();
    }

    void cleanupTestCase()
    {
        m_scheduler.stop();
        SetChoice(m_kept);
        SetPrinterNotice(nullptr);
        JobWatch::instance().clear();
        JobWatch::instance().setClock(nullptr);
    }

    // A test that ends while a device holds a job (it failed before the job came out) ends the
    // device's connections with it, each telling the device it ended.
    void deviceEndsWithAJobHeld()
    {
        auto device = std::make_unique<Device>(0, true);
        QVERIFY(device->listening());
        QTcpSocket backend;
        backend.connectToHost(QHostAddress::LocalHost, device->port());
        QVERIFY(backend.waitForConnected(10000));
        backend.write("%!PS");
        QVERIFY(comesTo([&] { return device->held() == 1; }));
        device.reset();
        QVERIFY(comesTo([&] { return backend.state() == QAbstractSocket::UnconnectedState; }));
    }

    // The scheduler of a test that is killed (ctest's timeout) or crashes, with a job whose
    // backend is still trying its device, ends with it, the backend too: nothing of the
    // session is left.
    void schedulerEndsWithTheTest_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("killed") << int(SIGKILL);
        QTest::newRow("crashed") << int(SIGSEGV);
    }

    void schedulerEndsWithTheTest()
    {
        QFETCH(int, signal);
        QProcess test;
        test.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--scheduler-then-wait")});
        QVERIFY(test.waitForStarted(10000));
        QVERIFY2(comesTo([&] { return test.canReadLine() || test.state() != QProcess::Running; }),
                 "the test's scheduler was not started");
        const QByteArray said = test.readLine().trimmed();
        QVERIFY2(said.startsWith("session "), qPrintable(QString::number(test.exitCode())));
        const pid_t session = pid_t(said.mid(8).toInt());
        QVERIFY(sessionMembers(session).size() >= 2);
        ::kill(pid_t(test.processId()), signal);
        QVERIFY(test.waitForFinished(10000));
        const bool ended = comesTo([&] { return sessionMembers(session).isEmpty(); }, 20000);
        const QList<pid_t> left = sessionMembers(session);
        for (pid_t pid : left)
            ::kill(pid, SIGKILL); // not left behind by this test either
        QVERIFY2(ended, qPrintable(QStringLiteral("%1 processes of the session are left").arg(left.size())));
    }

    // What the print system says a raw queue takes is everything it passes on; what it prints
    // is raw bytes only. A queue with a driver prints pages. Chosen for slips, the raw queue
    // gets none, and is said why.
    void rawQueuePrintsNoPages()
    {
        Spooler& spooler = CurrentSpooler();
        QVERIFY(spooler.printers().contains(QStringLiteral("raw")));
        QCOMPARE(spooler.documentFormats(QStringLiteral("raw")), QList<QByteArray>{"application/vnd.cups-raw"});
        QVERIFY(!TakesPages(spooler, QStringLiteral("raw")));
        QVERIFY(TakesPages(spooler, QStringLiteral("pages")));
        QVERIFY(UsePrinter(QStringLiteral("raw")));
        const int before = jobsEverywhere();
        QCOMPARE(printSlip(1), RawQueueText(QStringLiteral("raw")));
        QCOMPARE(jobsEverywhere(), before);
    }

    // The chosen queue deleted: F4 says "打印机无效", a slip says the printer is gone, and no
    // queue gets a job, the system's default included.
    void deletedQueueGetsNothing()
    {
        QVERIFY(make(QStringLiteral("gone"), {QStringLiteral("-v"), m_raw->uri()}));
        QVERIFY(UsePrinter(QStringLiteral("gone")));
        QCOMPARE(run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("gone")}), 0);
        const int before = jobsEverywhere();
        QCOMPARE(OpenCashDrawer(), QStringLiteral("打印机无效"));
        QCOMPARE(printSlip(1), PrinterGoneText(QStringLiteral("gone")));
        QCOMPARE(jobsEverywhere(), before);
    }

    // A pulse the queue holds: told (at once when paused, at the look a moment later when its
    // device does not answer), F4 again sends nothing, and when the device takes it the drawer
    // opens once and the notice goes.
    void heldPulseToldOnce_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::newRow("paused queue") << true;
        QTest::newRow("device not answering") << false;
    }

    void heldPulseToldOnce()
    {
        QFETCH(bool, paused);
        const QString name = paused ? QStringLiteral("drawer") : QStringLiteral("nodrawer");
        const quint16 port = deadPort();
        std::unique_ptr<Device> device = paused ? std::make_unique<Device>() : nullptr;
        QVERIFY(make(name, {QStringLiteral("-v"), QStringLiteral("socket://127.0.0.1:%1").arg(paused ? device->port() : port)}));
        if (paused)
            QCOMPARE(run(QStringLiteral("cupsdisable"), {name}), 0);
        QVERIFY(UsePrinter(name));
        Spooler& spooler = CurrentSpooler();
        const QString held = JobWatch::HeldText(name, JobWatch::Kind::Drawer, paused);

        QCOMPARE(OpenCashDrawer(), paused ? held : QString());
        QCOMPARE(jobsOf(name).size(), 1);
        const int pulse = jobsOf(name).first();
        if (!paused)
            QVERIFY(comesTo([&] { return spooler.fate(name, pulse) == JobFate::Printing; }));
        QVERIFY(JobWatch::instance().lookNow()); // the moment after the hand-over
        QCOMPARE(m_told, paused ? QStringList() : QStringList{name + QLatin1Char('|') + held});
        QCOMPARE(OpenCashDrawer(), held); // not queued again
        QCOMPARE(jobsOf(name).size(), 1);
        m_told.clear();
        QVERIFY(JobWatch::instance().lookNow()); // still held: nothing new, however often looked at
        QVERIFY(m_told.isEmpty());

        // Back: the drawer opens, once, and the notice goes.
        if (paused)
            QCOMPARE(run(QStringLiteral("cupsenable"), {name}), 0);
        else
            device = std::make_unique<Device>(port);
        QVERIFY(device->listening());
        QVERIFY(comesTo([&] { return spooler.fate(name, pulse) == JobFate::Printed; }));
        QVERIFY(comesTo([&] { return device->jobs().size() == 1; }));
        QCOMPARE(device->jobs().first().toHex(' '), CashDrawerPulse.toHex(' '));
        QVERIFY(JobWatch::instance().lookNow());
        QCOMPARE(m_told, QStringList{name + QLatin1Char('|')});
        QVERIFY(!JobWatch::instance().lookNow()); // nothing more to follow
        QCOMPARE(device->jobs().size(), 1);
    }

    // A working page printer prints a slip of one page and one of two within the bound after
    // which a slip not out is told; nothing is told of them.
    void slipComesOutWithinTheBound()
    {
        QVERIFY(UsePrinter(QStringLiteral("pages")));
        Spooler& spooler = CurrentSpooler();
        for (int pages : {1, 2}) {
            const int before = int(m_pages->jobs().size());
            QElapsedTimer taken;
            taken.start();
            QCOMPARE(printSlip(pages, QStringLiteral("LS%1").arg(pages)), QString());
            const int last = PrintJob::lastSpoolerJob();
            QVERIFY(comesTo([&] { return spooler.fate(QStringLiteral("pages"), last) == JobFate::Printed; }));
            const qint64 ms = taken.elapsed();
            qInfo("a slip of %d page(s) came out %lld ms after it was handed over", pages, ms);
            QVERIFY2(ms < JobWatch::SlipBoundMs, qPrintable(QString::number(ms)));
            QCOMPARE(int(m_pages->jobs().size()), before + pages);
            QVERIFY(m_pages->jobs().last().startsWith("%!PS"));
            m_now += JobWatch::SlipBoundMs;
            JobWatch::instance().lookNow();
            QVERIFY(m_told.isEmpty());
            QVERIFY(!JobWatch::instance().documentWaiting(QStringLiteral("LS%1").arg(pages)));
        }
    }

    // A print service that answers every question slowly (each answer 0.2 s or 0.5 s late, a
    // print server across a slow network): a slip of five pages reaches a working printer whole,
    // each page once. The window waits for the run about a second, then tells the clerk which
    // pages are being handed over (never that they were not printed), and the run goes on;
    // printing the slip again meanwhile is asked about (否: nothing goes twice). The service is
    // never taken for silent, however long the run, and the event loop turns all the while.
    void slowServicePrintsEveryPage_data()
    {
        QTest::addColumn<int>("delay");
        QTest::newRow("answers 0.2 s late") << 200;
        QTest::newRow("answers 0.5 s late") << 500;
    }

    void slowServicePrintsEveryPage()
    {
        QFETCH(int, delay);
        const QString queue = QStringLiteral("slow%1").arg(delay);
        Device device;
        test::SchedulerRelay relay(m_scheduler.socket());
        QVERIFY(slowPrinter(queue, device, relay, delay));
        JobWatch::instance().setClock(nullptr); // the watch on its own timer, as in the program
        const auto restore = qScopeGuard([this] {
            m_scheduler.use();
            JobWatch::instance().clear();
            JobWatch::instance().setClock([this] { return m_now; });
        });
        const QString document = QStringLiteral("LS26121301%1").arg(delay);
        LoopBeat beat;
        QString said;
        QVERIFY(press([&] { said = printSlip(5, document); }));
        QCOMPARE(said, QString());
        bool askedAgain = false;
        {
            ui::MessageBoxScript boxes;
            boxes.acceptDefault(); // 否
            QVERIFY(press([&] {
                if (MayPrintAgain(document, QStringLiteral("零售单"), nullptr))
                    printSlip(5, document);
            }));
            askedAgain = boxes.shown().size() == 1;
        }
        const bool out = comesTo([&] { return device.jobs().size() >= 5; }, 180000);
        const qint64 longest = beat.longest(); // from here on the test asks the service itself
        const bool silentSeen = beat.silentSeen();
        Spooler& spooler = CurrentSpooler();
        const QList<int> jobs = jobsOf(queue);
        QVERIFY(comesTo([&] {
            return std::all_of(jobs.cbegin(), jobs.cend(), [&](int job) { return spooler.fate(queue, job) == JobFate::Printed; });
        }));
        qInfo("answers %d ms late: %lld pages printed, the event loop waited %lld ms at the longest", delay,
              qlonglong(device.jobs().size()), longest);
        QVERIFY2(out, qPrintable(m_told.join(QLatin1Char('\n'))));
        QVERIFY(askedAgain);
        QCOMPARE(jobs.size(), 5);
        QCOMPARE(device.jobs().size(), 5);
        QVERIFY(std::all_of(device.jobs().cbegin(), device.jobs().cend(), [](const QByteArray& j) { return j.startsWith("%!PS"); }));
        // Told which pages are being handed over, if any were left when the window stopped
        // waiting, and never that a page was not printed or that the service does not answer.
        for (const QString& told : std::as_const(m_told)) {
            QVERIFY2(!told.contains(QStringLiteral("没有打印")) && !told.contains(QStringLiteral("打印服务没有响应")), qPrintable(told));
            if (!told.endsWith(QLatin1Char('|')))
                QVERIFY2(told.startsWith(queue + QLatin1Char('|')) && told.contains(QStringLiteral("正在交给打印服务，请不要重复打印")),
                         qPrintable(told));
        }
        if (delay >= 500)
            QVERIFY2(m_told.contains(queue + QLatin1Char('|') + PagesHandingText(1, 5))
                         || m_told.contains(queue + QLatin1Char('|') + PagesHandingText(2, 5)),
                     qPrintable(m_told.join(QLatin1Char('\n'))));
        QVERIFY2(!silentSeen, "a run of slow answers was taken for a silent service");
        // About a second, with room for a machine busy with other builds.
        QVERIFY2(longest < 2500, qPrintable(QString::number(longest)));
        QVERIFY(comesTo([&] { return !RunsHandingOver(); }));
        QVERIFY(m_told.isEmpty() || m_told.last() == queue + QLatin1Char('|')); // the notice went
    }

    // A slow line: every answer comes in small pieces 0.3 s apart. Each is an answer, never a
    // service that is not running: the printer's state, the printers, and a slip of two pages,
    // each page once.
    void answerInPiecesIsAnAnswer()
    {
        const QString queue = QStringLiteral("slowline");
        Device device;
        test::SchedulerRelay relay(m_scheduler.socket());
        QVERIFY(slowPrinter(queue, device, relay, 0));
        relay.setPieces(128, 300);
        const auto restore = qScopeGuard([this] {
            m_scheduler.use();
            JobWatch::instance().clear();
        });
        PrinterState state = PrinterState::Silent;
        bool stateKnown = false;
        AskSpoolerLater(this, [&](Spooler& spooler) { state = spooler.printerState(queue); }, [&] { stateKnown = true; });
        QVERIFY(comesTo([&] { return stateKnown; }));
        QCOMPARE(int(state), int(PrinterState::Ready));
        PrintService::instance().forgetPrinters();
        bool listed = false;
        RefreshPrinters(this, [&] { listed = true; });
        QVERIFY(comesTo([&] { return listed; }));
        const PrinterList printers = InstalledPrinters();
        QCOMPARE(printers.known, PrinterList::Known::Answered);
        QVERIFY(printers.names.contains(queue));
        QString said;
        QVERIFY(press([&] { said = printSlip(2, QStringLiteral("LS2612130141")); }));
        QCOMPARE(said, QString());
        QVERIFY2(comesTo([&] { return device.jobs().size() >= 2; }, 120000), qPrintable(m_told.join(QLatin1Char('\n'))));
        QVERIFY(comesTo([&] { return !RunsHandingOver(); }));
        QCOMPARE(device.jobs().size(), 2);
        QCOMPARE(jobsOf(queue).size(), 2);
    }

    // A queue that stops taking jobs while a run is being handed over: the page it refuses ends
    // the run there; that page and those after it are told not printed by number, the pages
    // before it come out, and nothing is handed over twice.
    void refusalAfterTheWindowStoppedWaiting()
    {
        const QString queue = QStringLiteral("rejects");
        Device device;
        test::SchedulerRelay relay(m_scheduler.socket());
        QVERIFY(slowPrinter(queue, device, relay, 500));
        const auto direct = qScopeGuard([this] { m_scheduler.use(); });
        QString said;
        QVERIFY(press([&] { said = printSlip(5, QStringLiteral("LS2612130111")); }));
        QCOMPARE(said, QString());
        QVERIFY(RunsHandingOver());
        QCOMPARE(run(QStringLiteral("cupsreject"), {queue}), 0);
        QVERIFY(comesTo([&] { return !RunsHandingOver(); }, 120000));
        const QRegularExpression words(
            QStringLiteral("^%1!打印机错误：打印机暂不接受打印作业；(?:第1(?:–(\\d))?页已打印，)?第(\\d)(?:–5)?页没有打印。$").arg(queue));
        QStringList lost;
        for (const QString& told : std::as_const(m_told))
            if (told.startsWith(queue + QLatin1Char('!')))
                lost << told;
        QCOMPARE(lost.size(), 1);
        qInfo("told: %s", qPrintable(lost.first()));
        const QRegularExpressionMatch told = words.match(lost.first());
        QVERIFY2(told.hasMatch(), qPrintable(lost.first()));
        const int printed = told.captured(2).toInt() - 1;
        QVERIFY(comesTo([&] { return int(device.jobs().size()) == printed; }, 120000));
        QCOMPARE(int(jobsOf(queue).size()), printed);
        QCOMPARE(run(QStringLiteral("cupsaccept"), {queue}), 0);
    }

    // The program ends while a run is being handed over: it waits for the run as it waits for
    // its alerts, and ends once every page is handed over; at its bound it hands over nothing
    // more and names the pages that never will be: they never come out, the others come out once.
    void exitDuringARun_data()
    {
        QTest::addColumn<int>("boundMs");
        QTest::newRow("waits for the run") << 120000;
        QTest::newRow("names the pages it could not hand over") << 0;
    }

    void exitDuringARun()
    {
        QFETCH(int, boundMs);
        const QString queue = QStringLiteral("exit%1").arg(boundMs);
        Device device;
        test::SchedulerRelay relay(m_scheduler.socket());
        QVERIFY(slowPrinter(queue, device, relay, 500));
        const auto direct = qScopeGuard([this] { m_scheduler.use(); });
        QString said;
        QVERIFY(press([&] { said = printSlip(5, QStringLiteral("LS2612130121")); }));
        QCOMPARE(said, QString());
        QVERIFY(RunsHandingOver());
        bool ended = false;
        QStringList named;
        WhenRunsHandedOver(boundMs, [&](const QStringList& notHanded) {
            named = notHanded;
            ended = true;
        });
        QVERIFY(comesTo([&] { return ended; }, 180000));
        QVERIFY(!RunsHandingOver());
        int lost = 0;
        if (boundMs > 0) {
            QCOMPARE(named, QStringList());
        } else {
            QCOMPARE(named.size(), 1);
            const QRegularExpressionMatch pages =
                QRegularExpression(QStringLiteral("^程序退出时，打印机“%1”上这次打印的第(\\d)(?:–(\\d))?页还没有交给打印服务，没有打印。$").arg(queue))
                    .match(named.first());
            QVERIFY2(pages.hasMatch(), qPrintable(named.first()));
            lost = (pages.captured(2).isEmpty() ? pages.captured(1).toInt() : pages.captured(2).toInt()) - pages.captured(1).toInt() + 1;
        }
        Spooler& spooler = CurrentSpooler();
        QVERIFY(comesTo([&] { return int(device.jobs().size()) == 5 - lost; }, 180000));
        const QList<int> jobs = jobsOf(queue);
        QVERIFY(comesTo([&] {
            return std::all_of(jobs.cbegin(), jobs.cend(), [&](int job) {
                const JobFate fate = spooler.fate(queue, job);
                return fate == JobFate::Printed || fate == JobFate::Cancelled;
            });
        }));
        QCOMPARE(int(device.jobs().size()), 5 - lost);
    }

    // The program just started and signed on, the service answering half a second late: 0.5 s
    // later, before it has named its printers, 打印 P prints on the default printer without a
    // freeze (the default printer's page set-up is worked out off the window's thread), never
    // saying no printer is installed nor offering a file; 打印设置 then says it is asking, not
    // that there is none, and lists the printers once the service names them.
    void printsBeforeThePrintersAreKnown()
    {
        Device device;
        QVERIFY(device.listening());
        QVERIFY(makePages(QStringLiteral("firstday"), device.uri()));
        QCOMPARE(run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("firstday")}), 0);
        // The default printer's page set-up, as the program works it out.
        QPrinter ownPaper(QPrinter::HighResolution);
        ownPaper.setPrinterName(QStringLiteral("firstday"));
        ownPaper.setPageSize(QPageSize(QPageSize::A4));
        const QPageLayout defaultPaper = ownPaper.pageLayout();
        test::SchedulerRelay relay(m_scheduler.socket());
        QVERIFY(relay.listening());
        relay.use();
        relay.setDelay(500);
        const auto direct = qScopeGuard([this] { m_scheduler.use(); });
        PreparePrinting(true); // as the program has it after the login
        LoopBeat beat;
        bool pressed = false;
        PrinterList known;
        QString said;
        QString state;
        std::unique_ptr<PrintSetupDialog> setup;
        QTimer::singleShot(500, [&] {
            known = InstalledPrinters();
            said = printSlip(2, QStringLiteral("LS2612130131"));
            setup = std::make_unique<PrintSetupDialog>();
            setup->show();
            state = setup->lblState->text();
            pressed = true;
        });
        QVERIFY(comesTo([&] { return pressed; }));
        QCOMPARE(known.known, PrinterList::Known::NotYet);
        QCOMPARE(said, QString());
        QCOMPARE(state, QStringLiteral("正在询问打印服务有哪些打印机……"));
        setup->grab().save(test::shotPath(QStringLiteral("printsetup-asking.png")));
        QVERIFY(comesTo([&] { return setup->cboPrinter->findData(QStringLiteral("firstday")) >= 0; }));
        QCOMPARE(setup->cboPrinter->currentData().toString(), QStringLiteral("firstday"));
        QVERIFY(comesTo([&] { return !setup->lblState->isVisible(); })); // a printer that prints
        setup->grab().save(test::shotPath(QStringLiteral("printsetup-listed.png")));
        QVERIFY(comesTo([&] { return device.jobs().size() == 2; }, 120000));
        qInfo("the first print after the start, answers 500 ms late: the event loop waited %lld ms at the longest",
              beat.longest());
        QVERIFY2(beat.longest() < 2500, qPrintable(QString::number(beat.longest())));
        setup.reset();
        // The default printer's own page set-up comes in its time, and is the choice's then.
        QVERIFY(comesTo([&] {
            const QPageLayout chosen = CurrentChoice().layout;
            return chosen.isEquivalentTo(defaultPaper)
                   && chosen.margins(QPageLayout::Point) == defaultPaper.margins(QPageLayout::Point);
        }, 120000));
    }

    // All the questions of one press share one second: whether a slip of four jobs is still to
    // come out, asked job by job of a service that answers 0.7 s late, takes about a second in
    // all (the jobs it had no time for as the last look found them), not 0.7 s a job.
    void aPressWaitsOneBoundInAll()
    {
        QVERIFY(UsePrinter(QStringLiteral("pages")));
        Spooler& spooler = CurrentSpooler();
        QList<int> jobs;
        for (int k = 0; k < 4; ++k) {
            const SpoolAnswer answer = spooler.submit(QStringLiteral("pages"), QStringLiteral("单据打印"),
                                                      "application/vnd.cups-raw", "x", {});
            QVERIFY(answer.accepted());
            jobs << answer.job;
        }
        for (int job : std::as_const(jobs))
            JobWatch::instance().follow(QStringLiteral("pages"), job, JobWatch::Kind::Pages, false,
                                        QStringLiteral("LS2612130141"), jobs.first(), 1, int(jobs.indexOf(job)) + 1);
        QVERIFY(comesTo([&] { return spooler.fate(QStringLiteral("pages"), jobs.last()) == JobFate::Printed; }));
        test::SchedulerRelay relay(m_scheduler.socket());
        QVERIFY(relay.listening());
        relay.use();
        relay.setDelay(700);
        const auto direct = qScopeGuard([this] { m_scheduler.use(); });
        QElapsedTimer asked;
        asked.start();
        JobWatch::instance().documentWaiting(QStringLiteral("LS2612130141"));
        const qint64 ms = asked.elapsed();
        qInfo("four jobs asked of a service answering 700 ms late: %lld ms", ms);
        QVERIFY2(ms < 1500, qPrintable(QString::number(ms)));
    }

    // A slip to a page printer whose device does not answer: the print system says nothing but
    // a message. Past the bound the clerk is told, with that message; printing it again is
    // asked about; when the device answers the slip comes out once and the notice goes.
    void slipNotOutIsToldUntilPrinted()
    {
        const quint16 port = deadPort();
        QVERIFY(makePages(QStringLiteral("off"), QStringLiteral("socket://127.0.0.1:%1").arg(port)));
        QVERIFY(UsePrinter(QStringLiteral("off")));
        Spooler& spooler = CurrentSpooler();
        QCOMPARE(printSlip(1, QStringLiteral("LS2612130001")), QString());
        const int slip = PrintJob::lastSpoolerJob();
        QCOMPARE(spooler.printerState(QStringLiteral("off")), PrinterState::Ready); // it says nothing of it
        QVERIFY(comesTo([&] { return !spooler.stateMessage(QStringLiteral("off")).isEmpty(); }));
        m_now += JobWatch::MomentMs;
        QVERIFY(JobWatch::instance().lookNow());
        QVERIFY(m_told.isEmpty()); // a moment is not long enough to tell
        m_now += JobWatch::SlipBoundMs;
        // The printer's words are those of the moment: they change as the print system goes on
        // trying (on a busy machine even while it is looked at), so the look tells one of those
        // said just before or just after it.
        const QString before = spooler.stateMessage(QStringLiteral("off"));
        QVERIFY(JobWatch::instance().lookNow());
        const QString after = spooler.stateMessage(QStringLiteral("off"));
        QCOMPARE(m_told.size(), 1);
        const QStringList late{QStringLiteral("off|") + JobWatch::LateText(QStringLiteral("off"), before),
                               QStringLiteral("off|") + JobWatch::LateText(QStringLiteral("off"), after)};
        QVERIFY2(late.contains(m_told.first()),
                 qPrintable(m_told.first() + QStringLiteral("\n is not one of\n") + late.join(QLatin1Char('\n'))));
        const QString said = m_told.first() == late.first() ? before : after;
        QVERIFY2(!said.isEmpty() && m_told.first().contains(said), qPrintable(m_told.first()));
        QVERIFY(JobWatch::instance().documentWaiting(QStringLiteral("LS2612130001")));
        QVERIFY(!JobWatch::instance().documentWaiting(QStringLiteral("LS2612130002")));

        m_told.clear();
        Device device(port); // the printer is switched on
        QVERIFY(device.listening());
        QVERIFY(comesTo([&] { return spooler.fate(QStringLiteral("off"), slip) == JobFate::Printed; }, 120000));
        QVERIFY(JobWatch::instance().lookNow());
        QCOMPARE(m_told, QStringList{QStringLiteral("off|")});
        QVERIFY(!JobWatch::instance().documentWaiting(QStringLiteral("LS2612130001")));
        QCOMPARE(device.jobs().size(), 1);
        QVERIFY(device.jobs().first().startsWith("%!PS"));
    }

    // Runs of three and four pages to page printers whose devices do not answer are followed as
    // a slip is: the slip of three pages is told at 20 s, the list of four (记录打印, 3 records
    // at 1 a page, the 合计 on a page of its own) at 25 s. The designer stands on the list's
    // last page; 打印所有 again is asked about (否: nothing goes), as the slip's reprint is.
    // Switched on, the devices print every page once and the notices go; 打印所有 then prints
    // the page in sight, the last, alone.
    void longRunNotOutIsToldAndNotPrintedTwice()
    {
        test::TestHome home;
        heard(); // the home's alert reporter took the notices
        settings::SaveSetting(shell::ProductTitle(), QStringLiteral("RecordPrint"), QStringLiteral("vsRows"),
                              QStringLiteral("100")); // 每页行数 1
        const quint16 slipPort = deadPort(), listPort = deadPort({slipPort});
        QVERIFY(makePages(QStringLiteral("offslip"), QStringLiteral("socket://127.0.0.1:%1").arg(slipPort)));
        QVERIFY(makePages(QStringLiteral("offlist"), QStringLiteral("socket://127.0.0.1:%1").arg(listPort)));
        Spooler& spooler = CurrentSpooler();
        QVERIFY(UsePrinter(QStringLiteral("offslip")));
        QCOMPARE(printSlip(3, QStringLiteral("PF2612130003")), QString());
        QVERIFY(UsePrinter(QStringLiteral("offlist")));
        qz::lists::fRsPrv* prv = qz::lists::fRsPrv::PrintAll(drugList(3), QStringLiteral("效期清单"), nullptr, nullptr);
        QVERIFY(prv);
        qz::lists::fRsDesen* d = prv->designer();
        QCOMPARE(d->windowTitle(), QStringLiteral("打印记录集-设计  共4页;第1页"));
        d->cmdPrintAll->click();
        QCOMPARE(jobsOf(QStringLiteral("offlist")).size(), 4);
        QCOMPARE(d->windowTitle(), QStringLiteral("打印记录集-设计  共4页;第4页"));
        QVERIFY(comesTo([&] {
            return !spooler.stateMessage(QStringLiteral("offslip")).isEmpty()
                   && !spooler.stateMessage(QStringLiteral("offlist")).isEmpty();
        }));

        // The printers' words change as the print system goes on trying: told is what comes
        // before them.
        const auto toldLate = [this](const QString& printer) {
            return m_told.size() == 1
                   && m_told.first().startsWith(printer + QLatin1Char('|') + JobWatch::LateText(printer, {}));
        };
        m_now += JobWatch::MomentMs;
        QVERIFY(JobWatch::instance().lookNow());
        QVERIFY(m_told.isEmpty());
        m_now += 20000 - JobWatch::MomentMs;
        QVERIFY(JobWatch::instance().lookNow());
        QVERIFY2(toldLate(QStringLiteral("offslip")), qPrintable(m_told.join(QLatin1Char('\n'))));
        m_told.clear();
        m_now += 5000;
        QVERIFY(JobWatch::instance().lookNow());
        QVERIFY2(toldLate(QStringLiteral("offlist")), qPrintable(m_told.join(QLatin1Char('\n'))));

        QVERIFY(JobWatch::instance().documentWaiting(QStringLiteral("PF2612130003")));
        {
            ui::MessageBoxScript boxes;
            boxes.acceptDefault();
            d->cmdPrintAll->click();
            QCOMPARE(boxes.shown().size(), 1);
            QCOMPARE(boxes.shown().first().text, QStringLiteral("上次打印的“效期清单”还没有全部打出，再打印一次吗？"));
            QCOMPARE(boxes.shown().first().answer, ui::Answer::No);
        }
        QCOMPARE(jobsOf(QStringLiteral("offlist")).size(), 4);

        // Switched on: each page once.
        m_told.clear();
        Device slipDevice(slipPort), listDevice(listPort);
        QVERIFY(slipDevice.listening() && listDevice.listening());
        QVERIFY(comesTo([&] { return slipDevice.jobs().size() == 3 && listDevice.jobs().size() == 4; }, 180000));
        const auto printed = [&](const QString& queue) {
            const QList<int> jobs = jobsOf(queue);
            return std::all_of(jobs.cbegin(), jobs.cend(), [&](int job) { return spooler.fate(queue, job) == JobFate::Printed; });
        };
        QVERIFY(comesTo([&] { return printed(QStringLiteral("offslip")) && printed(QStringLiteral("offlist")); }));
        QVERIFY(JobWatch::instance().lookNow());
        m_told.sort();
        QCOMPARE(m_told, (QStringList{QStringLiteral("offlist|"), QStringLiteral("offslip|")}));
        QVERIFY(!JobWatch::instance().documentWaiting(QStringLiteral("PF2612130003")));
        QCOMPARE(slipDevice.jobs().size(), 3);
        QCOMPARE(listDevice.jobs().size(), 4);
        {
            ui::MessageBoxScript boxes;
            d->cmdPrintAll->click();
            QVERIFY(boxes.shown().isEmpty());
        }
        QCOMPARE(jobsOf(QStringLiteral("offlist")).size(), 5);
        QCOMPARE(d->PageNumber, qint64(4));
        prv->close();
    }

    // A printer working through jobs handed to it before a slip is not called switched off: at
    // the slip's bound, one of the two ahead having come out since, the clerk hears that one is
    // still ahead, and when it and the slip come out, the notice goes. Where the jobs ahead
    // never come out (the device does not answer), the slip is told as not come out.
    void busyPrinterIsNotCalledOff_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("jobs ahead come out one by one") << true;
        QTest::newRow("jobs ahead never come out") << false;
    }

    void busyPrinterIsNotCalledOff()
    {
        QFETCH(bool, answers);
        const QString queue = answers ? QStringLiteral("busy") : QStringLiteral("stalled");
        std::unique_ptr<Device> device = answers ? std::make_unique<Device>(0, true) : nullptr;
        QVERIFY(makePages(queue, answers ? device->uri() : QStringLiteral("socket://127.0.0.1:%1").arg(deadPort())));
        QVERIFY(UsePrinter(queue));
        Spooler& spooler = CurrentSpooler();
        QList<int> ahead;
        for (int k = 0; k < 2; ++k) {
            const SpoolAnswer other = spooler.submit(queue, QStringLiteral("别处的打印"), "application/vnd.cups-raw", "x", {});
            QVERIFY(other.accepted());
            ahead << other.job;
        }
        if (answers)
            QVERIFY(comesTo([&] { return device->held() == 1; })); // the printer is on the first
        QCOMPARE(printSlip(1, QStringLiteral("XS2612130009")), QString());
        const int slip = PrintJob::lastSpoolerJob();
        if (answers) {
            device->printOne();
            QVERIFY(comesTo([&] { return spooler.fate(queue, ahead.first()) == JobFate::Printed; }));
        } else {
            QVERIFY(comesTo([&] { return !spooler.stateMessage(queue).isEmpty(); }));
        }
        m_now += JobWatch::SlipBoundMs;
        QVERIFY(JobWatch::instance().lookNow());
        QCOMPARE(m_told.size(), 1);
        if (!answers) {
            QVERIFY2(m_told.first().startsWith(queue + QLatin1Char('|') + JobWatch::LateText(queue, {})),
                     qPrintable(m_told.first()));
            cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), CUPS_JOBID_ALL, 0);
            return;
        }
        QCOMPARE(m_told.first(),
                 QStringLiteral("busy|打印机“busy”前面还有1个打印任务，这次打印将在它们之后打出，请不要重复打印。"));
        m_told.clear();
        for (int k = 0; k < 2; ++k) {
            QVERIFY(comesTo([&] { return device->held() == 1; }));
            device->printOne();
        }
        QVERIFY(comesTo([&] { return spooler.fate(queue, slip) == JobFate::Printed; }));
        QVERIFY(JobWatch::instance().lookNow());
        QCOMPARE(m_told, QStringList{QStringLiteral("busy|")});
        QCOMPARE(device->jobs().size(), 3);
    }

    // A held slip cancelled in the print system (on a paused queue, and at a device that does
    // not answer, where the print system says who cancelled it), and a slip the print system
    // aborts when its device cannot be reached: each is told, with why where it says; the held
    // notice goes with it.
    void jobThrownAwayIsTold()
    {
        Spooler& spooler = CurrentSpooler();
        QVERIFY(UsePrinter(QStringLiteral("pages")));
        QCOMPARE(run(QStringLiteral("cupsdisable"), {QStringLiteral("pages")}), 0);
        QCOMPARE(printSlip(1), QString());
        const int paused = PrintJob::lastSpoolerJob();
        QCOMPARE(m_told, QStringList{QStringLiteral("pages|")
                                     + JobWatch::HeldText(QStringLiteral("pages"), JobWatch::Kind::Pages, true)});
        QVERIFY(cupsCancelJob2(CUPS_HTTP_DEFAULT, "pages", paused, 0) == IPP_STATUS_OK);
        m_told.clear();
        QVERIFY(JobWatch::instance().lookNow());
        const QString reason = spooler.jobStatus(QStringLiteral("pages"), paused).reason;
        QCOMPARE(m_told, (QStringList{QStringLiteral("pages|"),
                                      QStringLiteral("pages!")
                                          + JobWatch::LostText(QStringLiteral("pages"), JobWatch::Kind::Pages, true, reason)}));
        QVERIFY2(m_told.last().contains(QStringLiteral("已被取消")), qPrintable(m_told.last()));
        QCOMPARE(run(QStringLiteral("cupsenable"), {QStringLiteral("pages")}), 0);

        QVERIFY(makePages(QStringLiteral("unplugged"), QStringLiteral("socket://127.0.0.1:%1").arg(deadPort())));
        QVERIFY(UsePrinter(QStringLiteral("unplugged")));
        m_told.clear();
        QCOMPARE(printSlip(1), QString());
        const int late = PrintJob::lastSpoolerJob();
        QVERIFY(comesTo([&] { return !spooler.stateMessage(QStringLiteral("unplugged")).isEmpty(); }));
        m_now += JobWatch::SlipBoundMs;
        QVERIFY(JobWatch::instance().lookNow());
        QCOMPARE(m_told.size(), 1); // not out: told
        QVERIFY(cupsCancelJob2(CUPS_HTTP_DEFAULT, "unplugged", late, 0) == IPP_STATUS_OK);
        QVERIFY(comesTo([&] { return !spooler.jobStatus(QStringLiteral("unplugged"), late).reason.isEmpty(); }));
        m_told.clear();
        QVERIFY(JobWatch::instance().lookNow());
        QCOMPARE(m_told, (QStringList{QStringLiteral("unplugged|"),
                                      QStringLiteral("unplugged!打印机“unplugged”上的这次打印已被取消（由用户取消），没有打印。")}));

        const quint16 port = deadPort();
        QVERIFY(makePages(QStringLiteral("aborts"), QStringLiteral("socket://127.0.0.1:%1/?contimeout=1").arg(port),
                          {QStringLiteral("-o"), QStringLiteral("printer-error-policy=abort-job")}));
        QVERIFY(UsePrinter(QStringLiteral("aborts")));
        m_told.clear();
        QCOMPARE(printSlip(1), QString());
        const int aborted = PrintJob::lastSpoolerJob();
        QVERIFY(comesTo([&] { return spooler.fate(QStringLiteral("aborts"), aborted) == JobFate::Aborted; }));
        const JobStatus status = spooler.jobStatus(QStringLiteral("aborts"), aborted);
        QVERIFY(JobWatch::instance().lookNow());
        QCOMPARE(m_told, QStringList{QStringLiteral("aborts!")
                                     + JobWatch::LostText(QStringLiteral("aborts"), JobWatch::Kind::Pages, false, status.reason)});
        QVERIFY2(m_told.first().contains(QStringLiteral("出错中止（")), qPrintable(m_told.first()));
        QVERIFY(!JobWatch::instance().lookNow());
    }

    // A run of three pages to a printer whose device does not answer, its second page
    // cancelled in the print system while the others wait: told by that page, the others still
    // to come (printing the run again would give them twice), and the run still waited for.
    void pageOfARunCancelledIsNamed()
    {
        QVERIFY(makePages(QStringLiteral("offpages"), QStringLiteral("socket://127.0.0.1:%1").arg(deadPort())));
        QVERIFY(UsePrinter(QStringLiteral("offpages")));
        Spooler& spooler = CurrentSpooler();
        QCOMPARE(printSlip(3, QStringLiteral("PF2612130021")), QString());
        const QList<int> pages = jobsOf(QStringLiteral("offpages"));
        QCOMPARE(pages.size(), 3);
        QVERIFY(cupsCancelJob2(CUPS_HTTP_DEFAULT, "offpages", pages.at(1), 0) == IPP_STATUS_OK);
        QVERIFY(comesTo([&] { return spooler.fate(QStringLiteral("offpages"), pages.at(1)) == JobFate::Cancelled; }));
        m_now += JobWatch::MomentMs;
        QVERIFY(JobWatch::instance().lookNow());
        QStringList lost = m_told;
        lost.removeIf([](const QString& told) { return !told.startsWith(QStringLiteral("offpages!")); });
        QCOMPARE(lost, QStringList{QStringLiteral(
                           "offpages!打印机“offpages”上这次打印的第2页已被取消，没有打印，其余各页仍会打出。")});
        QVERIFY(JobWatch::instance().documentWaiting(QStringLiteral("PF2612130021")));
        cupsCancelJob2(CUPS_HTTP_DEFAULT, "offpages", CUPS_JOBID_ALL, 0);
    }

    // A run of two pages to a queue that aborts a job on an error, its device not there: each
    // page is aborted in turn. However the looks fall between them, no notice promises pages
    // after one aborted (the same error stops them too), and every page is named once by its
    // number with the printer's reason, the last one as well; the run is told as a whole only
    // where one look found both lost at once.
    void abortedPagesAreNamed()
    {
        QVERIFY(makePages(QStringLiteral("abortpages"),
                          QStringLiteral("socket://127.0.0.1:%1/?contimeout=1").arg(deadPort()),
                          {QStringLiteral("-o"), QStringLiteral("printer-error-policy=abort-job")}));
        QVERIFY(UsePrinter(QStringLiteral("abortpages")));
        Spooler& spooler = CurrentSpooler();
        QCOMPARE(printSlip(2, QStringLiteral("PF2612130041")), QString());
        const QList<int> jobs = jobsOf(QStringLiteral("abortpages"));
        QCOMPARE(jobs.size(), 2);
        const auto aborted = [&] {
            return int(std::count_if(jobs.cbegin(), jobs.cend(), [&](int job) {
                return spooler.fate(QStringLiteral("abortpages"), job) == JobFate::Aborted;
            }));
        };
        // A look as soon as each page is seen aborted, as the watch's own looks may fall.
        for (int seen = 0; seen < 2;) {
            QVERIFY(comesTo([&] { return aborted() > seen; }));
            seen = aborted();
            m_now += JobWatch::MomentMs;
            QVERIFY(JobWatch::instance().lookNow());
        }
        QStringList lost = m_told;
        lost.removeIf([](const QString& told) { return !told.startsWith(QStringLiteral("abortpages!")); });
        qInfo() << "told:" << lost;
        QVERIFY(!lost.isEmpty());
        if (lost.size() == 1 && lost.first().startsWith(QStringLiteral("abortpages!打印机“abortpages”上的这次打印出错中止（")))
            QSKIP("one look found both pages aborted: nothing to name by page here");
        static const QRegularExpression named(
            QStringLiteral("^abortpages!打印机“abortpages”上这次打印的第([0-9–、]+)页出错中止（[^）]+），没有打印。$"));
        QList<int> pages;
        for (const QString& told : std::as_const(lost)) {
            const QRegularExpressionMatch m = named.match(told);
            QVERIFY2(m.hasMatch(), qPrintable(told));
            for (const QString& part : m.captured(1).split(QStringLiteral("、"))) {
                const QStringList range = part.split(QStringLiteral("–"));
                for (int p = range.first().toInt(); p <= range.last().toInt(); ++p)
                    pages << p;
            }
        }
        std::sort(pages.begin(), pages.end());
        QCOMPARE(pages, (QList<int>{1, 2}));
        QVERIFY(!JobWatch::instance().documentWaiting(QStringLiteral("PF2612130041")));
    }

    // A slip sent to a class of printers is followed as one sent to a printer, the class
    // judged by its printers: a class whose one printer is paused holds the slip (told at the
    // hand-over, asked about before it is printed again, and the notice goes once the printer
    // is resumed and has printed it); a class whose printer does not answer is told at the
    // slip's bound with that printer's words, and asked about.
    void classIsFollowed_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::newRow("its printer paused") << true;
        QTest::newRow("its printer not answering") << false;
    }

    void classIsFollowed()
    {
        QFETCH(bool, paused);
        const QString desk = paused ? QStringLiteral("deskp") : QStringLiteral("deskoff");
        const QString member = desk + QStringLiteral("1");
        Device device;
        QVERIFY(device.listening());
        QVERIFY(makePages(member, paused ? device.uri() : QStringLiteral("socket://127.0.0.1:%1").arg(deadPort())));
        QCOMPARE(run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), member, QStringLiteral("-c"), desk}), 0);
        QCOMPARE(run(QStringLiteral("cupsenable"), {desk}), 0);
        QCOMPARE(run(QStringLiteral("cupsaccept"), {desk}), 0);
        if (paused)
            QCOMPARE(run(QStringLiteral("cupsdisable"), {member}), 0);
        QVERIFY(UsePrinter(desk));
        Spooler& spooler = CurrentSpooler();
        const QString document = QStringLiteral("LS26121300%1").arg(paused ? 51 : 52);
        QCOMPARE(printSlip(1, document), QString());
        const int slip = PrintJob::lastSpoolerJob();
        const QStringList held{desk + QLatin1Char('|') + JobWatch::HeldText(desk, JobWatch::Kind::Pages, true)};
        QCOMPARE(m_told, paused ? held : QStringList());
        m_now += JobWatch::MomentMs;
        QVERIFY(JobWatch::instance().lookNow());
        QCOMPARE(m_told, paused ? held : QStringList());
        if (!paused) {
            QVERIFY(comesTo([&] { return !spooler.stateMessage(desk).isEmpty(); }));
            m_now += JobWatch::SlipBoundMs;
            QVERIFY(JobWatch::instance().lookNow());
            QCOMPARE(m_told.size(), 1);
            QVERIFY2(m_told.first().startsWith(desk + QLatin1Char('|') + JobWatch::LateText(desk, {})
                                               + QStringLiteral("打印机报告：")),
                     qPrintable(m_told.first()));
        }
        QVERIFY(JobWatch::instance().documentWaiting(document));
        {
            ui::MessageBoxScript boxes;
            boxes.acceptDefault();
            QVERIFY(!MayPrintAgain(document, QStringLiteral("零售单"), nullptr));
            QCOMPARE(boxes.shown().size(), 1);
        }
        if (!paused) {
            cupsCancelJob2(CUPS_HTTP_DEFAULT, desk.toUtf8().constData(), CUPS_JOBID_ALL, 0);
            return;
        }
        m_told.clear();
        QCOMPARE(run(QStringLiteral("cupsenable"), {member}), 0);
        QVERIFY(comesTo([&] { return spooler.fate(desk, slip) == JobFate::Printed; }));
        QVERIFY(JobWatch::instance().lookNow());
        QCOMPARE(m_told, QStringList{desk + QLatin1Char('|')});
        QCOMPARE(device.jobs().size(), 1);
    }

    // A slip the print service then loses: it ends before it wrote the job down (a power cut)
    // and starts again without it. It keeps its finished jobs on record (one is listed, of the
    // queue or of another queue: a queue new to the service has finished nothing of its own):
    // the slip is told as no longer in the queue, whether the clerk was told it had not come
    // out or heard nothing of it yet, where it used to go without a word as if printed.
    void jobLostToARestartIsTold_data()
    {
        QTest::addColumn<bool>("toldBefore");
        QTest::addColumn<bool>("ownRecord"); // the finished job on record is the queue's own
        QTest::newRow("told as not out") << true << true;
        QTest::newRow("never told of") << false << true;
        QTest::newRow("never told of, on a queue new to the service") << false << false;
    }

    void jobLostToARestartIsTold()
    {
        QFETCH(bool, toldBefore);
        QFETCH(bool, ownRecord);
        const QString queue = QStringLiteral("restarts%1%2").arg(int(toldBefore)).arg(int(ownRecord));
        QVERIFY(makePages(queue, QStringLiteral("socket://127.0.0.1:%1").arg(deadPort())));
        const QString recorded = ownRecord ? queue : queue + QStringLiteral("other");
        if (!ownRecord)
            QVERIFY(makePages(recorded, QStringLiteral("socket://127.0.0.1:%1").arg(deadPort())));
        // A job finished, and the queues and the record written to disk, as a print service
        // that has been running a while has them.
        Spooler& spooler = CurrentSpooler();
        const SpoolAnswer earlier = spooler.submit(recorded, QStringLiteral("旧作业"), "application/vnd.cups-raw", "x", {});
        QVERIFY(earlier.accepted());
        QVERIFY(cupsCancelJob2(CUPS_HTTP_DEFAULT, recorded.toUtf8().constData(), earlier.job, 0) == IPP_STATUS_OK);
        m_scheduler.stop();
        QCOMPARE(m_scheduler.start(), QString());
        QCOMPARE(spooler.jobHistory(), JobHistory::Kept);
        QVERIFY(UsePrinter(queue));
        const QString document = QStringLiteral("LS26121300%1%2").arg(int(toldBefore)).arg(int(ownRecord));
        QCOMPARE(printSlip(1, document), QString());
        const int slip = PrintJob::lastSpoolerJob();
        if (toldBefore) {
            m_now += JobWatch::SlipBoundMs;
            QVERIFY(JobWatch::instance().lookNow());
            QCOMPARE(m_told.size(), 1);
            QVERIFY2(m_told.first().startsWith(queue + QLatin1Char('|') + JobWatch::LateText(queue, {})),
                     qPrintable(m_told.first()));
        }

        m_scheduler.crash();
        QCOMPARE(m_scheduler.start(), QString());
        QVERIFY(spooler.printers().contains(queue));
        QCOMPARE(spooler.fate(queue, slip), JobFate::Gone);
        m_told.clear();
        m_now += JobWatch::AgainMs;
        QVERIFY(JobWatch::instance().lookNow());
        const QString gone = queue + QStringLiteral("!打印机“") + queue
                             + QStringLiteral("”上的这次打印已不在打印队列中，不能确定是否已打出。请先查看打印机，确实没有打出再重新打印。");
        QCOMPARE(m_told, (toldBefore ? QStringList{queue + QLatin1Char('|'), gone} : QStringList{gone}));
        QVERIFY(!JobWatch::instance().documentWaiting(document));
    }

    // A print service that keeps no record of finished jobs forgets a slip the moment it has
    // printed it. A slip the clerk was told is held (a paused queue) that then prints is told
    // in words that hold whether it came out or not, never as one that surely did not; a slip
    // never told of that prints and is forgotten is taken as printed, nothing said.
    void serviceWithoutRecordForgetsWhatPrinted()
    {
        // A service of its own, new: the record the test's service kept is listed after it
        // stops keeping one. The test's service is asked again when this test ends.
        PrivateScheduler forgetting;
        if (const QString why = forgetting.start(false); !why.isEmpty())
            QFAIL(qPrintable(why));
        struct Restore {
            PrivateScheduler& scheduler;
            ~Restore() { scheduler.use(); }
        } restore{m_scheduler};
        Device device;
        QVERIFY(device.listening());
        QVERIFY(makePages(QStringLiteral("forgets"), device.uri()));
        Spooler& spooler = CurrentSpooler();
        QVERIFY(UsePrinter(QStringLiteral("forgets")));
        QCOMPARE(run(QStringLiteral("cupsdisable"), {QStringLiteral("forgets")}), 0);
        QCOMPARE(printSlip(1, QStringLiteral("LS2612130061")), QString());
        const int held = PrintJob::lastSpoolerJob();
        QCOMPARE(m_told, QStringList{QStringLiteral("forgets|")
                                     + JobWatch::HeldText(QStringLiteral("forgets"), JobWatch::Kind::Pages, true)});
        m_told.clear();
        QCOMPARE(run(QStringLiteral("cupsenable"), {QStringLiteral("forgets")}), 0);
        QVERIFY(comesTo([&] { return device.jobs().size() == 1; }));
        QVERIFY(comesTo([&] { return spooler.fate(QStringLiteral("forgets"), held) == JobFate::Gone; }));
        QCOMPARE(spooler.jobHistory(), JobHistory::None);
        m_now += JobWatch::MomentMs;
        QVERIFY(JobWatch::instance().lookNow());
        QCOMPARE(m_told, (QStringList{QStringLiteral("forgets|"),
                                      QStringLiteral("forgets!打印机“forgets”上的这次打印已不在打印队列中，不能确定是否已打出。"
                                                     "请先查看打印机，确实没有打出再重新打印。")}));

        m_told.clear();
        QCOMPARE(printSlip(1, QStringLiteral("LS2612130062")), QString());
        const int slip = PrintJob::lastSpoolerJob();
        QVERIFY(comesTo([&] { return device.jobs().size() == 2; }));
        QVERIFY(comesTo([&] { return spooler.fate(QStringLiteral("forgets"), slip) == JobFate::Gone; }));
        m_now += JobWatch::MomentMs;
        QVERIFY(JobWatch::instance().lookNow());
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(QLatin1Char('\n'))));
        QVERIFY(!JobWatch::instance().lookNow());
    }

    // A queue with 300 jobs of history: a look at the one job followed asks for that job alone
    // (never the queue's list of jobs): what a look costs is one question, however long the
    // queue, whatever the machine's load (the time is printed, not judged).
    void looksAskForTheProgramsOwnJobsOnly()
    {
        QVERIFY(make(QStringLiteral("history"), {QStringLiteral("-v"), QStringLiteral("file:///dev/null")}));
        QCOMPARE(run(QStringLiteral("cupsdisable"), {QStringLiteral("history")}), 0);
        Spooler& spooler = CurrentSpooler();
        for (int k = 0; k < 300; ++k)
            QVERIFY(spooler.submit(QStringLiteral("history"), QStringLiteral("旧作业"), "application/vnd.cups-raw", "x", {}).accepted());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, "history", CUPS_JOBID_ALL, 0);
        QVERIFY(comesTo([&] { return jobsOf(QStringLiteral("history")).size() == 300; }));
        const SpoolAnswer waiting =
            spooler.submit(QStringLiteral("history"), QStringLiteral("单据打印"), "application/vnd.cups-raw", "x", {});
        QVERIFY(waiting.accepted());
        JobWatch::instance().follow(QStringLiteral("history"), waiting.job, JobWatch::Kind::Pages, true);

        const int lists = m_scheduler.asked(QStringLiteral("Get-Jobs"));
        const int asks = m_scheduler.asked(QStringLiteral("Get-Job-Attributes"));
        QElapsedTimer look;
        look.start();
        QVERIFY(JobWatch::instance().lookNow());
        const qint64 ms = look.elapsed();
        qInfo("a look at one job on a queue of 300 took %lld ms", ms);
        QVERIFY(comesTo([&] { return m_scheduler.asked(QStringLiteral("Get-Job-Attributes")) == asks + 1; }, 10000));
        QCOMPARE(m_scheduler.asked(QStringLiteral("Get-Jobs")), lists);
        QCOMPARE(run(QStringLiteral("cupsenable"), {QStringLiteral("history")}), 0);
    }

    // The scheduler stopped for 20 s (SIGSTOP: it keeps its socket, takes connections and
    // answers nothing, as a hung one does) after a slip was handed over and before it printed.
    // Meanwhile the list designer opens and its 打印 P is pressed, another slip is printed, the
    // till's drawer is pulsed, and the first slip is printed again: each is refused at once in
    // the service's words (the first slip asked about first, from the watch's last look), the
    // clerk is told once that the service does not answer, and the window's event loop never
    // waits longer than a clerk's own request may (about a second), the watch's looks adding
    // nothing. When the scheduler goes on, the notice goes, and the first slip comes out, once:
    // nothing refused comes out after all.
    void stoppedServiceHoldsUpNoWindow()
    {
        test::TestHome home;
        heard(); // the home's alert reporter took the notices
        test::clearAlerts();
        Device device(0, true);
        QVERIFY(device.listening());
        QVERIFY(makePages(QStringLiteral("till"), device.uri()));
        QVERIFY(UsePrinter(QStringLiteral("till")));
        Spooler& spooler = CurrentSpooler();
        // The watch on its own timer, as in the program.
        JobWatch::instance().setClock(nullptr);
        const auto testClock = qScopeGuard([this] {
            JobWatch::instance().clear();
            JobWatch::instance().setClock([this] { return m_now; });
        });
        QCOMPARE(printSlip(1, QStringLiteral("LS2612130081")), QString());
        const int first = PrintJob::lastSpoolerJob();
        QVERIFY(comesTo([&] { return device.held() == 1; })); // at the printer, not printed

        QElapsedTimer beat;
        qint64 longest = 0; // between two turns of the event loop, while the scheduler is stopped
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
            longest = std::max(longest, beat.restart());
            ++ticks;
        });
        // Each press is an event of its own, as a clerk's are: the loop turns between them.
        const auto turn = [&] {
            const int before = ticks;
            QVERIFY(comesTo([&] { return ticks > before; }));
        };
        m_scheduler.pause();
        const pid_t scheduler = m_scheduler.pid();
        std::thread wakes([scheduler] {
            std::this_thread::sleep_for(std::chrono::seconds(20));
            ::kill(scheduler, SIGCONT);
        });
        const auto woken = qScopeGuard([&] { wakes.join(); });
        QElapsedTimer stopped;
        stopped.start();
        beat.start();
        ticker.start();

        qz::lists::fRsPrv* prv = qz::lists::fRsPrv::PrintAll(drugList(1), QStringLiteral("效期清单"), nullptr, nullptr);
        QVERIFY(prv);
        qz::lists::fRsDesen* d = prv->designer();
        const int listed = d->cboPrinter->count();
        turn();
        // A run pressed before the service is known not to answer goes on when it answers: the
        // presses here come once it is (a question unanswered for the bound).
        QVERIFY(comesTo([] { return PrintService::instance().silent(); }, 15000));
        QTest::mouseClick(d->cmdPrint, Qt::LeftButton);
        const QStringList listSaid = test::alertTexts();
        turn();
        const QString slipSaid = printSlip(1, QStringLiteral("LS2612130082"));
        turn();
        const QString drawerSaid = OpenCashDrawer();
        turn();
        bool askedFirst = false;
        QString againSaid;
        {
            ui::MessageBoxScript boxes;
            boxes.answer(ui::Answer::Yes); // the clerk prints it again all the same
            if (MayPrintAgain(QStringLiteral("LS2612130081"), QStringLiteral("零售单"), nullptr))
                againSaid = printSlip(1, QStringLiteral("LS2612130081"));
            askedFirst = boxes.shown().size() == 1;
        }
        const QString notice = QStringLiteral("till|打印服务没有响应，暂时不能得知打印机“till”上的这次打印是否已打出，请不要重复打印。");
        const bool noticeTold = comesTo([&] { return m_told.contains(notice); }, 15000);
        const qint64 actedWithin = stopped.elapsed();
        // It goes on: the notice goes.
        const bool noticeGone = comesTo([&] { return stopped.elapsed() > 20000 && !m_told.isEmpty() && m_told.last() == QStringLiteral("till|"); }, 60000);
        ticker.stop();
        qInfo("the longest wait between two turns of the event loop while the print service did not answer: %lld ms",
              longest);

        const QString silent = QStringLiteral("打印机错误：打印服务没有响应，没有打印，请稍后再打印。");
        QVERIFY(listed > 0); // its printer list as the service named it last, never waited for
        QCOMPARE(listSaid, QStringList{QStringLiteral("第1页没有打印：") + silent});
        QCOMPARE(slipSaid, silent);
        QCOMPARE(drawerSaid, QStringLiteral("打印机错误：打印服务没有响应，钱箱没有打开。"));
        QVERIFY(askedFirst);
        QCOMPARE(againSaid, silent);
        QVERIFY2(actedWithin < 20000, qPrintable(QString::number(actedWithin)));
        QVERIFY2(noticeTold, qPrintable(m_told.join(QLatin1Char('\n'))));
        QVERIFY2(noticeGone, qPrintable(m_told.join(QLatin1Char('\n'))));
        QCOMPARE(m_told.count(notice), 1);
        // Bounded by what a clerk's own request may wait, with room for a machine busy with
        // other builds; the library's own wait would be 60 s, the stop's 20 s.
        QVERIFY2(longest < 3000, qPrintable(QString::number(longest)));

        // The first slip comes out, once; nothing else went to the printer.
        QVERIFY(comesTo([&] { return device.held() == 1; }));
        device.printOne();
        QVERIFY(comesTo([&] { return spooler.fate(QStringLiteral("till"), first) == JobFate::Printed; }));
        QVERIFY(comesTo([&] { return device.jobs().size() == 1; }));
        const QList<int> jobs = jobsOf(QStringLiteral("till"));
        QVERIFY(comesTo([&] {
            return std::all_of(jobs.cbegin(), jobs.cend(), [&](int job) {
                const JobFate fate = spooler.fate(QStringLiteral("till"), job);
                return job == first ? fate == JobFate::Printed : fate == JobFate::Cancelled;
            });
        }));
        QCOMPARE(device.held(), 0);
        QCOMPARE(device.jobs().size(), 1);
        prv->close();
    }

    // A slip whose job the print service created and then did not finish within the second
    // (the scheduler's answer to its document held back): the clerk is told that its page is
    // being handed over, never that nothing was printed; printing it again is asked about; once
    // the answer comes, the slip comes out once and the notice goes.
    void jobCreatedAndNotAnsweredIsFollowed()
    {
        Device device;
        QVERIFY(device.listening());
        QVERIFY(makePages(QStringLiteral("slowdoc"), device.uri()));
        QVERIFY(UsePrinter(QStringLiteral("slowdoc")));
        test::SchedulerRelay relay(m_scheduler.socket());
        QVERIFY(relay.listening());
        relay.use();
        const auto direct = qScopeGuard([this] { m_scheduler.use(); });
        relay.hold(IPP_OP_SEND_DOCUMENT);
        QCOMPARE(printSlip(1, QStringLiteral("LS2612130091")), QString());
        QCOMPARE(relay.held(), 1);
        // Still being handed over: its job number is the scheduler's, not yet the program's.
        const QList<int> created = jobsOf(QStringLiteral("slowdoc"));
        QCOMPARE(created.size(), 1);
        const int slip = created.first();
        QCOMPARE(m_told, QStringList{QStringLiteral("slowdoc|") + PagesHandingText(1, 1)});
        {
            ui::MessageBoxScript boxes;
            boxes.acceptDefault();
            QVERIFY(!MayPrintAgain(QStringLiteral("LS2612130091"), QStringLiteral("零售单"), nullptr));
            QCOMPARE(boxes.shown().size(), 1);
        }
        QCOMPARE(relay.asked(IPP_OP_CREATE_JOB), 1);

        relay.letGo();
        QVERIFY(comesTo([&] { return device.jobs().size() == 1; }));
        Spooler& spooler = CurrentSpooler();
        QVERIFY(comesTo([&] { return spooler.fate(QStringLiteral("slowdoc"), slip) == JobFate::Printed; }));
        m_now += JobWatch::MomentMs;
        QVERIFY(JobWatch::instance().lookNow());
        QCOMPARE(m_told.last(), QStringLiteral("slowdoc|"));
        QVERIFY(!JobWatch::instance().documentWaiting(QStringLiteral("LS2612130091")));
        QCOMPARE(jobsOf(QStringLiteral("slowdoc")), QList<int>{slip});
        QVERIFY(device.jobs().first().startsWith("%!PS"));
    }

    // Three slips followed at a printer that does not print; the scheduler stopped until the
    // clerk is told that the service does not answer. The notice (a stand-in, as one that slides
    // may) lets the scheduler go on and turns the event loop until the look's findings are
    // applied, inside the telling: the watch holds nothing of its own across it. The silence is
    // told once, and goes at the next look answered in time; the slips are still waited for.
    void watchReenteredByItsNotice()
    {
        QVERIFY(makePages(QStringLiteral("offwatch"), QStringLiteral("socket://127.0.0.1:%1").arg(deadPort())));
        QVERIFY(UsePrinter(QStringLiteral("offwatch")));
        JobWatch& watch = JobWatch::instance();
        // The watch on its own timer, as in the program.
        watch.setClock(nullptr);
        const auto testClock = qScopeGuard([this] {
            JobWatch::instance().clear();
            JobWatch::instance().setClock([this] { return m_now; });
            heard();
            cupsCancelJob2(CUPS_HTTP_DEFAULT, "offwatch", CUPS_JOBID_ALL, 0);
        });
        const QStringList slips{QStringLiteral("LS2612130101"), QStringLiteral("LS2612130102"),
                                QStringLiteral("LS2612130103")};
        for (const QString& slip : slips)
            QCOMPARE(printSlip(1, slip), QString());
        const QString silent = JobWatch::SilentText(QStringLiteral("offwatch"));
        bool letGo = false;
        bool applied = false;
        SetPrinterNotice([&](const QString& printer, const QString& text, NoticeKind kind) {
            m_told << printer + (kind == NoticeKind::Lost ? QStringLiteral("!") : QStringLiteral("|")) + text;
            if (text != silent || letGo)
                return;
            letGo = true;
            m_scheduler.resume();
            applied = comesTo([] { return !JobWatch::instance().looking(); });
        });
        m_scheduler.pause();
        const auto resumed = qScopeGuard([this] { m_scheduler.resume(); });
        QVERIFY(comesTo([&] { return letGo; }, 30000));
        QVERIFY(applied);
        QVERIFY2(comesTo([&] { return m_told.size() >= 2; }, 30000), qPrintable(m_told.join(QLatin1Char('\n'))));
        QCOMPARE(m_told, (QStringList{QStringLiteral("offwatch|") + silent, QStringLiteral("offwatch|")}));
        for (const QString& slip : slips)
            QVERIFY(watch.documentWaiting(slip));
        QCOMPARE(jobsOf(QStringLiteral("offwatch")).size(), 3);
    }


    // The program's own notices (the toast that slides), not a stand-in: three slips followed at
    // a printer that does not print, every answer of the service held back 2 s, the watch on its
    // own timer, and the clerk printing another slip while the notice is up. Nothing comes in
    // under the watch: the printer has one notice at a time, the silence is told once however
    // many looks go by late (the printer's own words may replace it once the slips are past
    // their time), and the silence words go once the service answers in time again, the
    // printer's own words standing; the slips are still waited for.
    void realNoticesFollowAStalledService()
    {
        const QString queue = QStringLiteral("realnotice");
        QVERIFY(makePages(queue, QStringLiteral("socket://127.0.0.1:%1").arg(deadPort())));
        QVERIFY(UsePrinter(queue));
        test::SchedulerRelay relay(m_scheduler.socket());
        QVERIFY(relay.listening());
        relay.use();
        alerts::InstallAlertReporter();
        JobWatch::instance().setClock(nullptr); // the watch on its own timer, as in the program
        const auto restore = qScopeGuard([this, queue] {
            m_scheduler.use();
            JobWatch::instance().clear();
            JobWatch::instance().setClock([this] { return m_now; });
            alerts::ClosePrinterNotices();
            SetFileNotice(nullptr);
            heard();
            cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), CUPS_JOBID_ALL, 0);
        });
        const QStringList slips{QStringLiteral("LS2612130121"), QStringLiteral("LS2612130122"),
                                QStringLiteral("LS2612130123")};
        for (const QString& slip : slips)
            QCOMPARE(printSlip(1, slip), QString());

        const QString silent = JobWatch::SilentText(queue);
        QSet<QWidget*> silentNotices; // every notice that ever said the service does not answer
        int together = 0;             // the most notices up at once
        const auto shown = [&] {
            QStringList texts;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* tip = qobject_cast<alerts::fPopTip*>(w); tip && tip->isVisible()) {
                    texts << tip->lblAlert->text().trimmed();
                    if (texts.last() == silent)
                        silentNotices.insert(tip);
                }
            together = std::max(together, int(texts.size()));
            return texts;
        };
        QTimer watching;
        watching.setInterval(20);
        connect(&watching, &QTimer::timeout, this, [&] { shown(); });
        watching.start();

        relay.setDelay(2000);
        QVERIFY2(comesTo([&] { return shown().contains(silent); }, 60000), "the silence was never told");
        // 打印 P while the notice is up, as the clerk may: the print goes on or is refused, and the
        // watch goes on.
        QVERIFY(press([&] { printSlip(1, QStringLiteral("LS2612130124")); }));
        // Two more looks answered late.
        const int asked = relay.asked(IPP_OP_GET_JOB_ATTRIBUTES);
        QVERIFY(comesTo([&] { return relay.asked(IPP_OP_GET_JOB_ATTRIBUTES) >= asked + 2 && !JobWatch::instance().looking(); },
                        120000));
        QVERIFY2(shown().size() == 1, qPrintable(shown().join(QLatin1Char('\n'))));

        relay.setDelay(0);
        const QString late = QStringLiteral("打印机“%1”还没有打出这次打印").arg(queue);
        QVERIFY2(comesTo([&] {
                     const QStringList up = shown();
                     return up.size() == 1 && up.first().startsWith(late);
                 }, 60000),
                 qPrintable(shown().join(QLatin1Char('\n'))));
        QCOMPARE(silentNotices.size(), 1);
        QCOMPARE(together, 1);
        for (const QString& slip : slips)
            QVERIFY(JobWatch::instance().documentWaiting(slip));
    }

    // A print service that answers, but slowly (every answer 3 s late, each look past the
    // bound): a slip at a printer that does not print, one at a paused queue (told so at
    // its hand-over), followed on the watch's own timer. The clerk is told once, for each
    // printer, that the service does not answer; the looks it answers late neither take that
    // away nor give the run its time again, so the slip that does not come out is told at its
    // bound, as on a service that answers at once, its printer's words replacing the service's.
    // Once the service answers in time, the service's words go where they still stand, and the
    // paused queue's words come back.
    void slowServiceIsToldOnce()
    {
        const QString off = QStringLiteral("slowoff"), paused = QStringLiteral("slowpaused");
        Device device;
        QVERIFY(device.listening());
        QVERIFY(makePages(off, QStringLiteral("socket://127.0.0.1:%1").arg(deadPort())));
        QVERIFY(makePages(paused, device.uri()));
        QCOMPARE(run(QStringLiteral("cupsdisable"), {paused}), 0);
        test::SchedulerRelay relay(m_scheduler.socket());
        QVERIFY(relay.listening());
        relay.use();
        JobWatch::instance().setClock(nullptr); // the watch on its own timer, as in the program
        const auto direct = qScopeGuard([this] {
            m_scheduler.use();
            JobWatch::instance().clear();
            JobWatch::instance().setClock([this] { return m_now; });
            for (const char* queue : {"slowoff", "slowpaused"})
                cupsCancelJob2(CUPS_HTTP_DEFAULT, queue, CUPS_JOBID_ALL, 0);
        });
        QVERIFY(UsePrinter(off));
        QCOMPARE(printSlip(1, QStringLiteral("LS2612130111")), QString());
        QVERIFY(UsePrinter(paused));
        QCOMPARE(printSlip(1, QStringLiteral("LS2612130112")), QString());
        const QString held = paused + QLatin1Char('|') + JobWatch::HeldText(paused, JobWatch::Kind::Pages, true);
        QCOMPARE(m_told, QStringList{held});
        relay.setDelay(3000);

        const QString lateOff = off + QLatin1Char('|') + JobWatch::LateText(off, {});
        const bool late = comesTo([&] { return !m_told.isEmpty() && m_told.last().startsWith(lateOff); }, 150000);
        QVERIFY2(late, qPrintable(m_told.join(QLatin1Char('\n'))));
        const QStringList silent{off + QLatin1Char('|') + JobWatch::SilentText(off),
                                 paused + QLatin1Char('|') + JobWatch::SilentText(paused)};
        QCOMPARE(m_told.mid(0, 3), QStringList{held} + silent);
        QCOMPARE(m_told.size(), 4);

        relay.setDelay(0);
        QVERIFY2(comesTo([&] { return m_told.size() > 4; }, 30000), qPrintable(m_told.join(QLatin1Char('\n'))));
        QCOMPARE(m_told.mid(4), QStringList{held});
        QVERIFY(JobWatch::instance().documentWaiting(QStringLiteral("LS2612130111")));
        QVERIFY(JobWatch::instance().documentWaiting(QStringLiteral("LS2612130112")));
    }

    // The scheduler stopped: with a printer chosen, a slip and F4 say the service is not
    // running (not that the printer is gone); so does a slip with no printer chosen.
    void serviceDownIsSaid()
    {
        QVERIFY(UsePrinter(QStringLiteral("pages")));
        m_scheduler.stop();
        Spooler& spooler = CurrentSpooler();
        QVERIFY(!spooler.running());
        QCOMPARE(spooler.printerState(QStringLiteral("pages")), PrinterState::ServiceDown);
        QCOMPARE(printSlip(1), QStringLiteral("打印机错误：打印服务没有运行"));
        QCOMPARE(OpenCashDrawer(), QStringLiteral("打印服务没有运行,打开端口出错。"));
        PrintChoice none = CurrentChoice();
        none.printer.clear();
        SetChoice(none);
        QCOMPARE(printSlip(1), QStringLiteral("打印机错误：打印服务没有运行"));
    }
};

// What schedulerEndsWithTheTest runs in a process of its own: a scheduler with a job its
// backend keeps trying to deliver, then the session named on the standard output, then nothing
// until the test ends this process.
int schedulerThenWait(int argc, char** argv)
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore); // it is ended by a crash's signal: no core file left behind
    QCoreApplication app(argc, argv);
    PrivateScheduler scheduler;
    if (!scheduler.start().isEmpty())
        return 2;
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("job")));
    if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
        return 3;
    file.close();
    const QString queue = QStringLiteral("socket://127.0.0.1:%1").arg(deadPort());
    if (run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), QStringLiteral("dead"), QStringLiteral("-E"),
                                        QStringLiteral("-v"), queue})
            != 0
        || run(QStringLiteral("lp"), {QStringLiteral("-d"), QStringLiteral("dead"), QStringLiteral("-o"),
                                      QStringLiteral("raw"), file.fileName()})
               != 0)
        return 4;
    // The backend's own process group, beside the scheduler's.
    const pid_t session = scheduler.session();
    if (!comesTo([&] { return sessionMembers(session).size() >= 2; }))
        return 5;
    QTextStream(stdout) << "session " << session << Qt::endl;
    for (;;)
        ::pause();
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--scheduler-then-wait") == 0)
        return schedulerThenWait(argc, argv);
    // As QTEST_MAIN has it.
    QTest::Internal::callInitMain<tst_CupsQueues>();
    QTEST_MAIN_SETUP()
    tst_CupsQueues tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_cupsqueues.moc"

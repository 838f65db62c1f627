// A seat's write lock while the same program opens its data file again, in every way it does:
// an open (read-only, with a wrong key), the presence test of a file, the file check, the
// seats look-up, a backup, and the maintenances that refuse while the seat writes. Closing any
// descriptor of a file drops all of the process's locks on it, the engine's included: another
// program must still see the write lock held, and wait with its own write.
#include "data/exchangefile.h"
#include "data/filemaintenance.h"
#include "data/passwords.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/waithook.h"
#include "platform/os/fileexists.h"
#include "support/testhome.h"

#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <functional>
#include <unistd.h>

using namespace qz;

namespace {

// The engine's byte that a connection holds from its first write until its commit.
constexpr off_t ReservedByte = 0x40000001;

const char* const OtherSeatVariable = "QZ_OTHER_SEAT";

struct Files {
    QString data, backup, target;
};
using Action = std::function<void(const Files&)>;

// What the other program saw: who holds the reserved byte (0: nobody), and whether its write
// waited for another seat.
struct Seen {
    qint64 holder = -1;
    bool waited = false;
    QString error;
};

Seen lookFromAnotherProgram(const QString& path)
{
    QProcess seat;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(OtherSeatVariable), path);
    seat.setProcessEnvironment(env);
    seat.start(QCoreApplication::applicationFilePath(), {QStringLiteral("otherSeat")});
    Seen seen;
    if (!seat.waitForFinished(60000))
        return seen;
    for (const QString& line : QString::fromUtf8(seat.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList w = line.trimmed().split(QLatin1Char(' '));
        if (w.size() >= 2 && w[0] == QLatin1String("holder"))
            seen.holder = w[1].toLongLong();
        else if (w.size() >= 2 && w[0] == QLatin1String("waited"))
            seen.waited = w[1] == QLatin1String("yes");
        else if (w.size() >= 2 && w[0] == QLatin1String("error"))
            seen.error = w.mid(1).join(QLatin1Char(' '));
    }
    return seen;
}

} // namespace

Q_DECLARE_METATYPE(Action)

class tst_FileLocks : public QObject {
    Q_OBJECT

private slots:
    void writeLockHeldThroughAnotherOpen_data()
    {
        QTest::addColumn<Action>("action");
        const auto refused = [](const data::MaintenanceResult& r) { QVERIFY2(!r.ok, "a maintenance ran beside a write"); };
        QTest::newRow("open") << Action([](const Files& f) { dao::Database::open(f.data, data::MainPassword()); });
        QTest::newRow("open read-only")
            << Action([](const Files& f) { dao::Database::open(f.data, data::MainPassword(), true); });
        QTest::newRow("open untrusted") << Action([](const Files& f) { data::OpenUntrustedWithDataKey(f.data); });
        QTest::newRow("wrong key") << Action([](const Files& f) {
            try {
                dao::Database::open(f.data, QStringLiteral("not the key"));
                QFAIL("opened with a wrong key");
            } catch (const dao::EngineError& e) {
                QCOMPARE(e.number(), dao::ErrorNumber::WrongPassword);
            }
        });
        QTest::newRow("file exists") << Action([](const Files& f) { QVERIFY(os::FileExists(f.data)); });
        QTest::newRow("file check") << Action([](const Files& f) { QCOMPARE(data::CheckDataFile(f.data), QStringList()); });
        QTest::newRow("seats look-up") << Action([](const Files& f) { data::StaleSeatsOf(f.data); });
        QTest::newRow("backup") << Action([](const Files& f) {
            const data::MaintenanceResult r = data::BackupDataFile(f.data, f.target);
            QVERIFY2(r.ok, qPrintable(r.message));
        });
        QTest::newRow("compaction") << Action([=](const Files& f) { refused(data::CompactDataFileInPlace(f.data)); });
        QTest::newRow("restore check") << Action([=](const Files& f) { refused(data::CheckRestore(f.backup, f.data)); });
        QTest::newRow("restore") << Action([=](const Files& f) { refused(data::RestoreDataFile(f.backup, f.data)); });
        QTest::newRow("data file read as an exchange file") << Action([](const Files& f) {
            auto db = dao::Database::open(f.data, data::MainPassword(), true);
            QVERIFY(!data::ReadExchangeFile(*db, data::DocumentKind::StockIn, f.data).ok);
        });
    }

    void writeLockHeldThroughAnotherOpen()
    {
        QFETCH(Action, action);
        test::TestHome home;
        Files files{home.makeDataFile(), home.makeDataFile(QString(), QStringLiteral("qzBackUp.dat")),
                    home.filePath(QStringLiteral("copy.dat"))};
        auto seat = dao::Database::open(files.data, data::MainPassword());
        seat->beginTrans();
        seat->execute(QStringLiteral("INSERT INTO \"计量单位\" (\"名称\") VALUES ('盒')"));
        const Seen before = lookFromAnotherProgram(files.data);
        QCOMPARE(before.holder, qint64(getpid()));

        action(files);
        if (QTest::currentTestFailed())
            return;

        const Seen seen = lookFromAnotherProgram(files.data);
        QCOMPARE(seen.holder, qint64(getpid()));
        QVERIFY2(seen.waited, qPrintable(seen.error));
        seat->commitTrans();
        QCOMPARE(seat->scalar(QStringLiteral("SELECT count(*) FROM \"计量单位\" WHERE \"名称\" = '盒'")).toInt(), 1);
    }

    // The other program: who holds the reserved byte, and its own write, which gives up at its
    // first round of waiting.
    void otherSeat()
    {
        const QString path = qEnvironmentVariable(OtherSeatVariable);
        if (path.isEmpty())
            QSKIP("run by writeLockHeldThroughAnotherOpen in a process of its own");
        QTextStream out(stdout);
        {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            struct flock l = {};
            l.l_type = F_WRLCK;
            l.l_whence = SEEK_SET;
            l.l_start = ReservedByte;
            l.l_len = 1;
            QCOMPARE(::fcntl(fd, F_GETLK, &l), 0);
            out << "holder " << (l.l_type == F_UNLCK ? 0 : qint64(l.l_pid)) << Qt::endl;
            ::close(fd);
        }
        dao::SetWaitLimits({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
        std::unique_ptr<dao::Database> db;
        try {
            db = dao::Database::open(path, data::MainPassword());
        } catch (const dao::EngineError& e) {
            out << "error " << e.number() << ' ' << e.text() << Qt::endl; // held by a maintenance
            return;
        }
        const quint64 rounds = dao::WaitRounds();
        try {
            db->beginTrans();
            db->rollback();
            out << "error none: the write did not wait" << Qt::endl;
        } catch (const dao::EngineError& e) {
            out << "error " << e.number() << ' ' << e.text() << Qt::endl;
        }
        out << "waited " << (dao::WaitRounds() > rounds ? "yes" : "no") << Qt::endl;
    }
};

QTEST_GUILESS_MAIN(tst_FileLocks)
#include "tst_filelocks.moc"

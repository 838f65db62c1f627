// The backup window in both modes, driven as the operator drives it: choose a folder, press
// 确定, answer the question; then the backup file, the data file, the alerts and the main
// window's end flags tell what happened.

#include "alerts/AlertRecord.h"
#include "alerts/fPopTip.h"
#include "data/filemaintenance.h"
#include "data/mainframe.h"
#include "data/opendatafile.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "exchange/sBeiFen.h"
#include "platform/dao/database.h"
#include "platform/os/computername.h"
#include "platform/runtime/overflowerror.h"
#include "platform/ui/messageboxscript.h"
#include "support/pagecodec.h"
#include "support/standinframe.h"
#include "support/testhelpers.h"
#include "support/testhome.h"
#include "support/shots.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

using namespace qz;
using alerts::AlertRecord;
using exchange::sBeiFen;

namespace {

// The text of the box that ends a successful restore. restoreSucceeds compares it whole, and
// restoreRefusedWhileSeatOnline checks that it is absent, so a change of wording in the window
// must be made here too or the second check no longer proves anything.
const QString Success = QStringLiteral("数据恢复成功!现在退出系统,请重新启动系统运行即可。");

// Stands in for the main window: records the end flags and the closing of the windows.
class FrameStandIn : public test::StandInFrame {
public:
    void setUnload(bool forced) override { unload = forced; }
    void setEnter(bool loggedIn) override { enter = loggedIn; }
    void closeAllWindows() override { ++closed; }

    // The starting values are the opposite of what a finished restore leaves (unload true, enter
    // false), so a restore that never reaches the main window fails the test. closed is a count
    // and not a flag: closing the windows twice would show as 2.
    bool unload = false;
    bool enter = true;
    int closed = 0;
};

using test::fileHash;

// Names run from 单位<from> to 单位<from+count-1>: addUnits(path, 3, 5) writes 单位3 to 单位7. Callers
// continue where the last call stopped, so the names stay distinct and the total is simply the
// sum. The connection ends with the function, before the tests hash or copy the file.
void addUnits(const QString& path, int from, int count)
{
    auto db = dao::Database::open(path, data::MainPassword());
    for (int i = from; i < from + count; ++i)
        db->execute(QStringLiteral("INSERT INTO \"计量单位\" (\"名称\") VALUES (?)"), {QStringLiteral("单位%1").arg(i)});
}

// Reads the file itself through a connection of its own, so it serves for the backup as well as
// the data file. The tests give the two different counts and tell by the number whose content a
// file holds.
int unitCount(const QString& path)
{
    return dao::Database::open(path, data::MainPassword())->scalar(QStringLiteral("SELECT count(*) FROM \"计量单位\"")).toInt();
}

// Writes the row of a signed-on seat. The computer name decides what it means to a restore: a row
// of PC-OTHER refuses it, a row with this computer's own name does not.
void addSeat(const QString& path, const QString& user, const QString& computer)
{
    dao::Database::open(path, data::MainPassword())
        ->execute(QStringLiteral("INSERT INTO \"NetUser\" (\"UserName\", \"Time\", \"Computer\") VALUES (?, ?, ?)"),
                  {user, QDateTime::currentDateTime(), computer});
}

using test::alertTexts;

// Lets a window that closed itself be deleted, as the event loop would.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    // Qt holds a deferred delete back until control returns to a suitable loop level, which the
    // short loop above need not provide. Sending these events by hand makes the w.isNull() checks
    // after settle() dependable.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestSBeiFen : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestHome> m_home;
    FrameStandIn m_frame;
    QString m_dataFile;
    QString m_bak;

private slots:
    void initTestCase()
    {
        // Must come before any window asks something: the tests read the boxes shown right after
        // the click returns, and a real modal box would hold that click until somebody pressed a
        // button.
        test::useScriptedBoxes();
    }

    void init()
    {
        // The home comes first, since the settings name, the data file and the backup folder below
        // are all built from its path.
        m_home = std::make_unique<test::TestHome>();
        test::resetSession();
        data::session().SettingsAppName = QStringLiteral("瑞远医药进销存及GSP达标软件") + m_home->path();
        m_dataFile = m_home->makeDataFile();
        data::session().DataFilePath = m_dataFile;
        data::session().CurrentOperator = QStringLiteral("admin");
        QDir(m_home->path()).mkdir(QStringLiteral("bak"));
        m_bak = m_home->filePath(QStringLiteral("bak"));
        // The frame still carries what the previous test left in it; without this reset a restore
        // there would pass for one here.
        m_frame.unload = false;
        m_frame.enter = true;
        m_frame.closed = 0;
        data::SetMainFrame(&m_frame);
        // Cleared last, so that the tests count only alerts raised after the setup.
        AlertRecord::clear();
    }

    void cleanup()
    {
        // The order matters: windows that closed themselves are deleted while the frame and
        // session are still in place, then the frame is taken away, and the shared data file is
        // released before the home that holds it goes.
        settle();
        data::SetMainFrame(nullptr);
        data::Shared().release();
        m_home.reset();
    }

    void backupOverExisting_data();
    void backupOverExisting();
    void backupOntoDataFileRefused();
    void backupThroughLinkOntoDataFileRefused();
    void restoreFindsBackup();
    void restoreRefusedWhileSeatOnline();
    void restoreSucceeds();
    void restoreAnsweredNo();
    void damagedBackupAsksFirst_data();
    void damagedBackupAsksFirst();
    void restoreStoppedEndsAsRefused();
    void grabBothModes();
};

void TestSBeiFen::backupOverExisting_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestSBeiFen::backupOverExisting()
{
    QFETCH(bool, overwrite);
    addUnits(m_dataFile, 0, 3);
    const QString target = m_bak + QStringLiteral("/qzBackUp.dat");
    QVERIFY(data::BackupDataFile(m_dataFile, target).ok);
    // The backup now holds 3 units and the data file 8. On Yes the target must count 8; on No its
    // hash must still be that of the file with 3.
    addUnits(m_dataFile, 3, 5);
    const QByteArray old = fileHash(target);

    // The second argument true opens the window for backup; left out, as in the restore tests, it
    // opens for restore. The QPointer turns null once the window is deleted, which is how the
    // tests see that it closed itself.
    QPointer<sBeiFen> w = new sBeiFen(nullptr, true);
    w->show();
    QCOMPARE(data::session().OpenWindowCount, 1);
    QVERIFY(!w->CmdAdd->isEnabled()); // nothing chosen yet
    w->setFolder(m_bak);
    QCOMPARE(w->LblPath->text(), m_bak);
    QVERIFY(w->CmdAdd->isEnabled());

    ui::MessageBoxScript script;
    script.answer(overwrite ? ui::Answer::Yes : ui::Answer::No);
    QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().first().text, QStringLiteral("当前目录 ' ") + m_bak + QStringLiteral(" ' 已有目标数据!覆盖吗?"));
    // Yes is the default here, while both questions of a restore default to No: those put the data
    // file at stake, this one only an older backup.
    QCOMPARE(script.shown().first().defaultAnswer, ui::Answer::Yes);

    if (overwrite) {
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("备份数据到'") + target + QStringLiteral("'成功!")});
        QCOMPARE(unitCount(target), 8);
        // The backup must be alone in the folder: a working copy or a set-aside old file left
        // beside it would fail here.
        QCOMPARE(QDir(m_bak).entryList(QDir::Files), QStringList{QStringLiteral("qzBackUp.dat")});
        settle();
        QVERIFY(w.isNull());
        QCOMPARE(data::session().OpenWindowCount, 0);
    } else {
        QVERIFY(alertTexts().isEmpty());
        QCOMPARE(fileHash(target), old);
        QVERIFY(w->isVisible());
        // After No the window stays open, and it has no parent to delete it, so the test must.
        delete w;
    }
}

void TestSBeiFen::backupOntoDataFileRefused()
{
    // A data file named like the backup, reached through a path that cleaning shortens.
    const QString dataFile = m_home->makeDataFile(QString(), QStringLiteral("bak/qzBackUp.dat"));
    // This path and the target bak/qzBackUp.dat differ as text but name one file; comparing the
    // strings as they stand would miss it, and the backup would be written onto its own source.
    data::session().DataFilePath = m_bak + QStringLiteral("/../bak/qzBackUp.dat");
    const QByteArray before = fileHash(dataFile);

    QPointer<sBeiFen> w = new sBeiFen(nullptr, true);
    w->show();
    w->setFolder(m_bak);
    ui::MessageBoxScript script;
    QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(alertTexts(), QStringList{QStringLiteral("当前账套数据与备份数据存放目录相同!")});
    QCOMPARE(fileHash(dataFile), before);
    QVERIFY(w->isVisible());
    delete w;
}

void TestSBeiFen::backupThroughLinkOntoDataFileRefused()
{
    // The folder chosen is a link to the folder of a data file named like the backup: the
    // refusal is the plain one, before any question, not an error after the operator agreed.
    const QString dataFile = m_home->makeDataFile(QString(), QStringLiteral("bak/qzBackUp.dat"));
    data::session().DataFilePath = dataFile;
    const QString link = m_home->filePath(QStringLiteral("link"));
    // Cleaning the path does not help here: link/qzBackUp.dat and bak/qzBackUp.dat stay different
    // until the link is resolved.
    QVERIFY(QFile::link(m_bak, link));
    const QByteArray before = fileHash(dataFile);

    QPointer<sBeiFen> w = new sBeiFen(nullptr, true);
    w->show();
    w->setFolder(link);
    ui::MessageBoxScript script;
    // This answer should stay unused. It lets a wrongly asked question go on to the overwrite, so
    // that both the box and the changed hash would show.
    script.answer(ui::Answer::Yes);
    QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(alertTexts(), QStringList{QStringLiteral("当前账套数据与备份数据存放目录相同!")});
    QCOMPARE(AlertRecord::entries().first().sound, 102);
    QCOMPARE(fileHash(dataFile), before);
    QVERIFY(w->isVisible());
    delete w;
}

void TestSBeiFen::restoreFindsBackup()
{
    QPointer<sBeiFen> w = new sBeiFen;
    w->show();
    w->setFolder(m_bak);
    QCOMPARE(w->Label3->text(), QStringLiteral("当前路径无待恢复数据!"));
    QVERIFY(!w->CmdAdd->isEnabled());
    QVERIFY(w->LblPath->text().isEmpty());

    QVERIFY(data::BackupDataFile(m_dataFile, m_bak + QStringLiteral("/qzBackUp.dat")).ok);
    // The same folder as before, chosen again: the window has to look into it anew each time,
    // because the backup appeared only after the first choice.
    w->setFolder(m_bak);
    QCOMPARE(w->Label3->text(), QStringLiteral("找到文件在下列路径中:"));
    QVERIFY(w->CmdAdd->isEnabled());
    // In restore mode the label names the file found, in backup mode only the folder chosen.
    QCOMPARE(w->LblPath->text(), m_bak + QStringLiteral("/qzBackUp.dat"));
    delete w;
}

void TestSBeiFen::restoreRefusedWhileSeatOnline()
{
    QVERIFY(data::BackupDataFile(m_dataFile, m_bak + QStringLiteral("/qzBackUp.dat")).ok);
    addSeat(m_dataFile, QStringLiteral("李四"), QStringLiteral("PC-OTHER"));
    QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
    AlertRecord::clear();
    // Taken after the data file was opened, so that anything the opening itself writes is not
    // blamed on the window.
    const QByteArray before = fileHash(m_dataFile);

    QPointer<sBeiFen> w = new sBeiFen;
    w->show();
    w->setFolder(m_bak);
    QTest::mouseClick(w->CmdAdd, Qt::LeftButton);

    const QStringList alerts = alertTexts();
    QCOMPARE(alerts.size(), 1);
    QVERIFY2(alerts.first().contains(QStringLiteral("李四（PC-OTHER）")), qPrintable(alerts.first()));
    QVERIFY(!alerts.contains(Success));
    QCOMPARE(fileHash(m_dataFile), before);
    QVERIFY(data::Shared().isOpen()); // nothing was released: the seat works on
    QVERIFY(!m_frame.unload);
    QVERIFY(m_frame.enter);
    QCOMPARE(m_frame.closed, 0);
    QVERIFY(w->isVisible());
    delete w;
}

void TestSBeiFen::restoreSucceeds()
{
    addUnits(m_dataFile, 0, 4);
    QVERIFY(data::BackupDataFile(m_dataFile, m_bak + QStringLiteral("/qzBackUp.dat")).ok);
    // The backup keeps 4 units while the data file goes to 14, so the count of 4 at the end proves
    // that the backup's content took its place.
    addUnits(m_dataFile, 4, 10);
    addSeat(m_dataFile, QStringLiteral("admin"), os::ComputerName()); // this seat, signed on
    QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
    AlertRecord::clear();

    QPointer<sBeiFen> w = new sBeiFen;
    w->show();
    QCOMPARE(data::session().OpenWindowCount, 1);
    w->setFolder(m_bak);
    const QString backup = m_bak + QStringLiteral("/qzBackUp.dat");
    {
        QFile stamp(backup);
        QVERIFY(stamp.open(QIODevice::ReadWrite));
        // A fixed time makes the date in the question predictable, and its single-digit minute and
        // second show the zero padding. It is set after setFolder, so the window must read the
        // date at the click and not when the folder was chosen.
        QVERIFY(stamp.setFileTime(QDateTime(QDate(2026, 12, 1), QTime(18, 5, 9)), QFileDevice::FileModificationTime));
    }
    const QString question = sBeiFen::ReplaceQuestion(backup, m_dataFile); // the restore changes the date
    ui::MessageBoxScript script;
    // Answers are used in the order the boxes appear: Yes to replacing the data file, then Ok to
    // the closing notice.
    script.answer(ui::Answer::Yes).answer(ui::Answer::Ok);
    QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown().first().text, question);
    QVERIFY(script.shown().first().text.contains(backup + QStringLiteral("\n    （修改日期：2026-12-01 18:05:09）")));
    QCOMPARE(script.shown().first().defaultAnswer, ui::Answer::No);

    // The notice stays until the clerk confirms it: a box, not a balloon that goes by itself.
    QCOMPARE(script.shown().last().text, Success);
    QCOMPARE(script.shown().last().buttons, ui::OkOnly);
    QVERIFY(alertTexts().isEmpty());
    QVERIFY(!data::Shared().isOpen());
    QVERIFY(m_frame.unload);
    QVERIFY(!m_frame.enter);
    QCOMPARE(m_frame.closed, 1);
    settle();
    QVERIFY(w.isNull());
    QCOMPARE(data::session().OpenWindowCount, 0);
    QCOMPARE(unitCount(m_dataFile), 4);
    QVERIFY(data::CheckDataFile(m_dataFile).isEmpty());
    QVERIFY(QFile::exists(m_bak + QStringLiteral("/qzBackUp.dat")));
}

void TestSBeiFen::restoreAnsweredNo()
{
    QVERIFY(data::BackupDataFile(m_dataFile, m_bak + QStringLiteral("/qzBackUp.dat")).ok);
    // These units are missing from the backup, so a restore carried out in spite of the No would
    // change the hash.
    addUnits(m_dataFile, 0, 2);
    QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
    AlertRecord::clear();
    const QByteArray before = fileHash(m_dataFile);

    QPointer<sBeiFen> w = new sBeiFen;
    w->show();
    w->setFolder(m_bak);
    ui::MessageBoxScript script;
    script.answer(ui::Answer::No);
    QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(alertTexts().isEmpty());
    QCOMPARE(fileHash(m_dataFile), before);
    QVERIFY(data::Shared().isOpen()); // the seat works on with its data file
    // No to this first question leaves the program running. No to the later question about a
    // damaged backup ends it, as damagedBackupAsksFirst checks.
    QVERIFY(!m_frame.unload);
    QCOMPARE(m_frame.closed, 0);
    QVERIFY(w->isVisible());
    delete w;
}

void TestSBeiFen::damagedBackupAsksFirst_data()
{
    QTest::addColumn<bool>("changed"); // else unreadable
    QTest::newRow("a leaf that does not read") << false;
    QTest::newRow("a name its index holds otherwise") << true;
}

// A damaged backup: the clerk is told what it cannot give back, or what it gives back that its
// indexes hold otherwise (a unit's name changed behind its page's checksum: the row named with
// what each side holds), and asked, No the default; on No the data file stays as it is, and the
// program ends as after any restore.
void TestSBeiFen::damagedBackupAsksFirst()
{
    QFETCH(bool, changed);
    const QString backup = m_bak + QStringLiteral("/qzBackUp.dat");
    // Enough rows to spread the table over several leaf pages; the unreadable case below takes the
    // second one.
    addUnits(m_dataFile, 0, 300);
    QVERIFY(data::BackupDataFile(m_dataFile, backup).ok);
    QString said; // what the question opens with
    {
        const qint64 root = dao::Database::open(backup, data::MainPassword())
                                ->scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '计量单位'"))
                                .toLongLong();
        const test::PageCodec codec(backup, data::MainPassword(), dao::Database::DataPageSize);
        if (changed) {
            const qint64 leaf = codec.tableLeaves(root).first();
            // The codec keeps the page's checksum valid, so the page still reads and only the
            // index, which holds 单位0, disagrees. The expected text is built from what the codec
            // reads back after the change.
            QVERIFY(codec.flipTextBit(leaf, 0, 0));
            said = QStringLiteral("'已损坏，以下数据不能确认：\n以下1行的数据页与索引所记不符，不能确定哪一方是原样：\n"
                                  "  表'计量单位'中名称=%1的一行（第%2行）：名称数据页上为%1，索引'计量单位.名称'中为单位0，"
                                  "已按数据页写入，请核对。")
                       .arg(codec.values(leaf, 0).value(0).toString())
                       .arg(codec.rowidOf(leaf, 0));
        } else {
            // A leaf of the units: its rows are lost (the table's first page would lose none, its
            // leaves read).
            const qint64 leaf = codec.tableLeaves(root).at(1);
            const int lost = codec.cellCount(leaf);
            QVERIFY(lost > 10);
            QFile f(backup);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Pages count from 1, so page n starts at (n - 1) * size; half a page more lands in
            // its middle. With pages of 4096 bytes, page 5 would be hit at 16384 + 2048 = 18432.
            // Written past the codec, the bytes leave the checksum wrong and the page unreadable.
            QVERIFY(f.seek((leaf - 1) * dao::Database::DataPageSize + dao::Database::DataPageSize / 2));
            f.write(QByteArray(8, '\x5a'));
            said = QStringLiteral("'已损坏，以下数据不能读出：\n表'计量单位'少了%1行").arg(lost);
        }
    }
    QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
    AlertRecord::clear();
    const QByteArray before = fileHash(m_dataFile);

    QPointer<sBeiFen> w = new sBeiFen;
    w->show();
    w->setFolder(m_bak);
    ui::MessageBoxScript script;
    // Yes to replacing the data file, No to going on with the damaged backup, Ok to the notice
    // that nothing was restored.
    script.answer(ui::Answer::Yes).answer(ui::Answer::No).answer(ui::Answer::Ok);
    QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
    QCOMPARE(script.shown().size(), 3);
    const auto& asked = script.shown().at(1);
    QVERIFY2(asked.text.startsWith(QStringLiteral("备份数据'") + backup + said), qPrintable(asked.text));
    QVERIFY(asked.text.endsWith(QStringLiteral("按'否'不恢复，数据文件不变。")));
    QCOMPARE(asked.defaultAnswer, ui::Answer::No);
    QCOMPARE(script.shown().last().text, QStringLiteral("没有恢复数据，数据文件未改动。现在退出系统,请重新启动系统运行即可。"));
    QCOMPARE(fileHash(m_dataFile), before);
    QVERIFY(m_frame.unload);
    QCOMPARE(m_frame.closed, 1);
    settle();
    QVERIFY(w.isNull());
}

// Whatever stops a restore (here an overflow where it checks the new file) ends it as its other
// refusals end: the clerk reads why in a box, the data file is as it was, and the program ends.
void TestSBeiFen::restoreStoppedEndsAsRefused()
{
    QVERIFY(data::BackupDataFile(m_dataFile, m_bak + QStringLiteral("/qzBackUp.dat")).ok);
    addUnits(m_dataFile, 0, 2);
    QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
    AlertRecord::clear();
    // The hook is called with the name of each step. Throwing at this one stops the restore late,
    // when the new file already exists but must not yet have replaced the old.
    data::SetMaintenanceProgressHook([](const QString& doing) {
        if (doing == QStringLiteral("正在检查新的数据文件"))
            throw rt::OverflowError();
    });
    // A failed QCOMPARE returns from the test at once; the guard removes the hook even then, or it
    // would throw in later tests too.
    const auto unhook = qScopeGuard([] { data::SetMaintenanceProgressHook({}); });

    QPointer<sBeiFen> w = new sBeiFen;
    w->show();
    w->setFolder(m_bak);
    ui::MessageBoxScript script;
    script.answer(ui::Answer::Yes).answer(ui::Answer::Ok);
    QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
    QCOMPARE(script.shown().size(), 2);
    QVERIFY2(script.shown().last().text.startsWith(QStringLiteral("恢复数据失败，数据文件未改动：有数值超出本系统的范围（溢出）")),
             qPrintable(script.shown().last().text));
    QCOMPARE(script.shown().last().icon, ui::Critical);
    // The backup holds no units, so 2 means that the old data file is still in place.
    QCOMPARE(unitCount(m_dataFile), 2);
    QVERIFY(m_frame.unload);
    QCOMPARE(m_frame.closed, 1);
    settle();
    QVERIFY(w.isNull());
}

void TestSBeiFen::grabBothModes()
{
    // Restore mode needs a backup to find, so that its picture shows the window with a file found.
    QVERIFY(data::BackupDataFile(m_dataFile, m_bak + QStringLiteral("/qzBackUp.dat")).ok);
    for (bool backup : {true, false}) {
        QPointer<sBeiFen> w = new sBeiFen(nullptr, backup);
        w->show();
        w->setFolder(m_bak);
        // Lets the window finish its layout and pending events before it is grabbed.
        QCoreApplication::processEvents();
        QVERIFY(w->grab().save(backup ? qz::test::shotPath(QStringLiteral("sBeiFen_backup.png")) : qz::test::shotPath(QStringLiteral("sBeiFen_restore.png"))));
        QCOMPARE(w->windowTitle(), backup ? QStringLiteral("数据备份") : QStringLiteral("恢复数据"));
        QCOMPARE(w->LblTip->isVisible(), !backup);
        delete w;
    }
}

QTEST_MAIN(TestSBeiFen)
#include "tst_sbeifen.moc"

// The repair window: it rebuilds the data file, walks it and says "done" only of a sound file;
// a refusal or a damaged file is reported with its reasons instead.

#include "alerts/AlertRecord.h"
#include "alerts/fPopTip.h"
#include "data/filemaintenance.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "exchange/sRepair.h"
#include "platform/dao/database.h"
#include "platform/ui/messageboxscript.h"
#include "support/testhelpers.h"
#include "support/testhome.h"
#include "support/shots.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTest>

using namespace qz;
using alerts::AlertRecord;
using exchange::sRepair;

namespace {

std::unique_ptr<dao::Database> openMain(const QString& path)
{
    return dao::Database::open(path, data::MainPassword());
}

void addUnits(const QString& path, int count)
{
    auto db = openMain(path);
    db->beginTrans();
    for (int i = 0; i < count; ++i)
        db->execute(QStringLiteral("INSERT INTO \"计量单位\" (\"名称\", \"备注\") VALUES (?, ?)"),
                    {QStringLiteral("单位%1").arg(i), QString(40, QLatin1Char('x'))});
    db->commitTrans();
}

void damageTable(const QString& path, const QString& table)
{
    qint64 page = 0, pageSize = 0;
    {
        auto db = openMain(path);
        page = db->scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {table}).toLongLong();
        pageSize = db->pageSize();
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek((page - 1) * pageSize + pageSize / 2));
    f.write(QByteArray(8, '\x5a'));
}

using test::alertTexts;

// Shows the window as the login window does and lets it run to its end.
void runWindow()
{
    QPointer<sRepair> w = new sRepair;
    w->show();
    for (int i = 0; i < 10 && !w.isNull(); ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QVERIFY(w.isNull());
}

} // namespace

class TestSRepair : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestHome> m_home;

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
    }

    void init()
    {
        m_home = std::make_unique<test::TestHome>();
        data::session() = {};
        data::session().DataFilePath = m_home->makeDataFile();
        AlertRecord::clear();
    }

    void soundFileIsDone();
    void otherSeatOnlineIsNotDone();
    void damagedFileShowsFindings();
    void walkFillsTheBar();
};

void TestSRepair::soundFileIsDone()
{
    const QString path = data::session().DataFilePath;
    addUnits(path, 50);
    ui::MessageBoxScript script;
    runWindow();
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(alertTexts(), QStringList{QStringLiteral("数据 '") + path + QStringLiteral(" '已修复完毕!")});
}

void TestSRepair::otherSeatOnlineIsNotDone()
{
    const QString path = data::session().DataFilePath;
    openMain(path)->execute(QStringLiteral("INSERT INTO \"NetUser\" (\"UserName\", \"Computer\") VALUES ('张三', 'PC-OTHER')"));
    ui::MessageBoxScript script;
    runWindow();
    const QStringList alerts = alertTexts();
    QCOMPARE(alerts.size(), 1);
    QVERIFY2(alerts.first().contains(QStringLiteral("张三（PC-OTHER）")), qPrintable(alerts.first()));
    // No program has the file open, so the row is offered for clearing; kept, the repair is
    // refused. No findings follow: the file itself is sound.
    QCOMPARE(script.shown().size(), 1);
    QVERIFY2(script.shown().first().text.startsWith(QStringLiteral("其他计算机上的操作员：张三（PC-OTHER）")),
             qPrintable(script.shown().first().text));
}

void TestSRepair::damagedFileShowsFindings()
{
    const QString path = data::session().DataFilePath;
    addUnits(path, 300);
    damageTable(path, QStringLiteral("计量单位"));
    ui::MessageBoxScript script;
    runWindow();
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(script.shown().first().text.startsWith(QStringLiteral("数据 '") + path + QStringLiteral(" '检查发现以下问题:\n")));
    QVERIFY(!alertTexts().contains(QStringLiteral("数据 '") + path + QStringLiteral(" '已修复完毕!")));
    QVERIFY(QFile::exists(path)); // never deleted for want of a replacement
}

void TestSRepair::walkFillsTheBar()
{
    sRepair w;
    const QStringList findings = w.DoRepairDb(data::session().DataFilePath);
    QVERIFY(findings.isEmpty());
    QVERIFY(w.repairResult().ok);
    QVERIFY(!w.Prb->isHidden());
    QCOMPARE(w.Prb->value(), w.Prb->maximum());
    QVERIFY(!w.LblDbObj->text().isEmpty());
    QVERIFY(w.grab().save(qz::test::shotPath(QStringLiteral("sRepair.png"))));
}

QTEST_MAIN(TestSRepair)
#include "tst_srepair.moc"

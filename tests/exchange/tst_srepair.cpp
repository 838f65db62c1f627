// The repair window: it rebuilds the data file, walks it and says "done" only of a sound file;
// a refusal or a damaged file is reported with its reasons instead.

#include "alerts/AlertRecord.h"
#include "alerts/fPopTip.h"
#include "data/filemaintenance.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "exchange/sRepair.h"
#include "platform/dao/database.h"
#include "platform/runtime/overflowerror.h"
#include "platform/ui/messageboxscript.h"
#include "support/pagecodec.h"
#include "support/testhelpers.h"
#include "support/testhome.h"
#include "support/shots.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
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

// Overwrites a few bytes in the middle of a page: it fails its checksum from then on.
void damagePage(const QString& path, qint64 page)
{
    const qint64 pageSize = dao::Database::DataPageSize;
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek((page - 1) * pageSize + pageSize / 2));
    f.write(QByteArray(8, '\x5a'));
}

// 600 batch rows; then the cell count of one of the table's pages lowered behind a valid
// checksum: the table reads short, its indexes still hold every row. Returns the rows lost.
int batchesWithLostRows(const QString& path)
{
    {
        auto db = openMain(path);
        db->beginTrans();
        db->execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES ('1010001', '阿莫西林胶囊')"));
        for (int i = 0; i < 600; ++i)
            db->execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\") "
                                       "VALUES (?, '01', '1010001', '阿莫西林胶囊', ?, 10)"),
                        {QStringLiteral("01%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("B%1").arg(i)});
        db->commitTrans();
    }
    const qint64 root =
        openMain(path)->scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'FCKC'")).toLongLong();
    return test::PageCodec(path, data::MainPassword(), dao::Database::DataPageSize).keepFirstCell(root, 2);
}

using test::alertTexts;

// Shows the window as the login window does and lets it run to its end: it closes itself, and
// gives the cursor back.
void runWindow()
{
    QPointer<sRepair> w = new sRepair;
    w->show();
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 120000);
    QVERIFY(!QApplication::overrideCursor());
}

// The one page of a table of the data file overwritten.
void damageRootOf(const QString& path, const QString& table)
{
    damagePage(path, openMain(path)
                         ->scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {table})
                         .toLongLong());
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
    void lostRowsAreNoSuccess_data();
    void lostRowsAreNoSuccess();
    void repaintsWhileReadingRoundDamage();
    void rowsWrittenAnewAreNoDone_data();
    void rowsWrittenAnewAreNoDone();
    void closesHoweverItsWorkEnds_data();
    void closesHoweverItsWorkEnds();
    void rowAnIndexContradictsIsNoDone();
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

// A file whose table of objects cannot be read cannot be rebuilt: the window shows what the
// check finds instead of saying it is done.
void TestSRepair::damagedFileShowsFindings()
{
    const QString path = data::session().DataFilePath;
    addUnits(path, 300);
    const QList<qint64> objects =
        test::PageCodec(path, data::MainPassword(), dao::Database::DataPageSize).tableLeaves(1);
    QVERIFY(objects.size() > 1);
    damagePage(path, objects.last());
    ui::MessageBoxScript script;
    runWindow();
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(script.shown().first().text.startsWith(QStringLiteral("数据 '") + path + QStringLiteral(" '检查发现以下问题:\n")));
    QVERIFY(!alertTexts().contains(QStringLiteral("数据 '") + path + QStringLiteral(" '已修复完毕!")));
    QVERIFY(QFile::exists(path)); // never deleted for want of a replacement
    // The findings in the system's words; the engine's own went to standard error.
    const QString shown = script.shown().first().text;
    for (const char* english : {"***", "Tree", "page", "error"})
        QVERIFY2(!shown.contains(QLatin1String(english)), qPrintable(shown));
}

void TestSRepair::lostRowsAreNoSuccess_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("keep the repaired file") << true;
    QTest::newRow("put the original back") << false;
}

// The repair cannot bring back the rows of a damaged table page: it never says it is done. It
// names the rows lost and where the original was kept, and the answer decides which file stays.
void TestSRepair::lostRowsAreNoSuccess()
{
    QFETCH(bool, keep);
    const QString path = data::session().DataFilePath;
    const int lost = batchesWithLostRows(path);
    const QByteArray damaged = test::fileHash(path);
    ui::MessageBoxScript script;
    script.answer(keep ? ui::Answer::Yes : ui::Answer::No);
    runWindow();
    QVERIFY(script.unexpected().isEmpty());
    QCOMPARE(script.shown().size(), 1);
    const QString asked = script.shown().first().text;
    QVERIFY2(asked.contains(QStringLiteral("表'FCKC'少了%1行").arg(lost)), qPrintable(asked));
    QVERIFY(asked.contains(QStringLiteral("保留重建后的数据文件吗？")));
    for (const QString& a : alertTexts())
        QVERIFY2(!a.contains(QStringLiteral("已修复完毕")), qPrintable(a));
    const QStringList kept = QDir(m_home->path()).entryList({QStringLiteral("qzData-损坏原件-*.dat")}, QDir::Files);
    const QStringList lists = QDir(m_home->path()).entryList({QStringLiteral("*丢失的行.txt")}, QDir::Files);
    if (keep) {
        // The list of the rows lost stays beside the original kept.
        QCOMPARE(lists.size(), 1);
        QCOMPARE(kept.size(), 1);
        QVERIFY(asked.contains(m_home->filePath(kept.first())));
        QCOMPARE(test::fileHash(m_home->filePath(kept.first())), damaged);
        QCOMPARE(openMain(path)->scalar(QStringLiteral("SELECT count(*) FROM \"FCKC\"")).toInt(), 600 - lost);
        QVERIFY(data::CheckDataFile(path).isEmpty());
    } else {
        // Put back, the file holds the rows the list named: the list goes with the original.
        QVERIFY(kept.isEmpty());
        QVERIFY2(lists.isEmpty(), qPrintable(lists.join(QLatin1Char(' '))));
        QCOMPARE(test::fileHash(path), damaged);
    }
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

// What a label showed each time it was painted.
struct PaintedTexts : QObject {
    QLabel* label;
    QStringList texts;
    explicit PaintedTexts(QLabel* l)
        : label(l)
    {
        l->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            texts << label->text();
        return false;
    }
};

// Reading round many damaged pages takes a while on a large file: the window says which table it
// reads and repaints meanwhile.
void TestSRepair::repaintsWhileReadingRoundDamage()
{
    const QString path = data::session().DataFilePath;
    batchesWithLostRows(path);
    const test::PageCodec codec(path, data::MainPassword(), dao::Database::DataPageSize);
    const QList<qint64> leaves = codec.tableLeaves(
        openMain(path)->scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'FCKC'")).toLongLong());
    QVERIFY(leaves.size() > 8);
    for (int i = 4; i < leaves.size(); i += 4)
        damagePage(path, leaves.at(i));
    ui::MessageBoxScript script;
    script.answer(ui::Answer::Yes);
    QPointer<sRepair> w = new sRepair;
    PaintedTexts painted(w->LblDbObj);
    w->show();
    for (int i = 0; i < 10 && !w.isNull(); ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QVERIFY(w.isNull());
    QVERIFY2(painted.texts.contains(QStringLiteral("正在读取表'FCKC'")), qPrintable(painted.texts.join(QLatin1Char('|'))));
}

void TestSRepair::rowsWrittenAnewAreNoDone_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("said");
    QTest::newRow("the operator admin") << QStringLiteral("Users")
                                        << QStringLiteral("操作员'admin'已丢失，已按新数据文件重写：密码恢复为初始密码");
    QTest::newRow("the version row") << QStringLiteral("System") << QStringLiteral("表'System'中记录版本的行不能读出");
}

// The damage took only a row the file cannot do without, and the repair wrote it anew (the admin
// with the password every new file has): said in a box that stays until the clerk presses it,
// never beside "done" in an alert that goes by itself.
void TestSRepair::rowsWrittenAnewAreNoDone()
{
    QFETCH(QString, table);
    QFETCH(QString, said);
    const QString path = data::session().DataFilePath;
    addUnits(path, 50);
    damageRootOf(path, table);
    ui::MessageBoxScript script;
    script.answer(ui::Answer::Ok);
    runWindow();
    QVERIFY(script.unexpected().isEmpty());
    QCOMPARE(script.shown().size(), 1);
    const ui::ShownBox& box = script.shown().first();
    QVERIFY2(box.text.contains(said), qPrintable(box.text));
    QVERIFY2(!box.text.contains(QStringLiteral("完毕")), qPrintable(box.text));
    QCOMPARE(box.buttons, ui::OkOnly);
    for (const QString& a : alertTexts())
        QVERIFY2(!a.contains(QStringLiteral("完毕")) && !a.contains(said), qPrintable(a));
    QVERIFY(data::CheckDataFile(path).isEmpty());
}

void TestSRepair::closesHoweverItsWorkEnds_data()
{
    QTest::addColumn<bool>("stopped"); // a step of the repair throws; else it reads round the damage
    QTest::addColumn<QString>("box");  // what the one box the clerk answers says
    QTest::newRow("a line beyond the money range") << false << QStringLiteral("保留重建后的数据文件吗？");
    QTest::newRow("a step that throws") << true << QStringLiteral(" '检查发现以下问题:\n");
}

// Whatever the repair meets, the window gives the clerk the cursor back and closes, its one box
// answered from the keyboard (Enter to whatever has the focus) as the clerk answers it: a lost
// header stands in from a line of amounts beyond the money range, and the rebuilt file is kept; a
// step that throws ends as a refusal that names it, and the check then names the damage.
void TestSRepair::closesHoweverItsWorkEnds()
{
    QFETCH(bool, stopped);
    QFETCH(QString, box);
    const QString path = data::session().DataFilePath;
    test::AddSaleBeyondTheMoneyRange(path);
    const QByteArray damaged = test::fileHash(path);
    if (stopped)
        data::SetMaintenanceHeldHook([] { throw rt::OverflowError(); });
    const auto unhook = qScopeGuard([] { data::SetMaintenanceHeldHook({}); });
    test::KeyForRealBox enter([box](const QString& text) { return text.contains(box); }, Qt::Key_Return);

    runWindow();
    QVERIFY(enter.closedByTheKey());
    if (stopped) {
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("修复数据失败，数据文件未改动：有数值超出本系统的范围（溢出）")});
        QCOMPARE(test::fileHash(path), damaged);
        QStringList files = QDir(m_home->path()).entryList(QDir::Files | QDir::Hidden);
        files.removeAll(QStringLiteral("settings.ini"));
        QCOMPARE(files, QStringList{QStringLiteral("qzData.dat")});
        return;
    }
    QVERIFY2(enter.text().contains(QStringLiteral("表'药品销售'：单号=XS2603010，")), qPrintable(enter.text()));
    // Enter kept the rebuilt file, its line as it was.
    QCOMPARE(openMain(path)->scalar(QStringLiteral("SELECT \"进价合计\" FROM \"销售药品\"")).toDouble(), 1e300);
    QVERIFY(data::CheckDataFile(path).isEmpty());
}

// A unit's name changed behind its page's checksum: the index of names holds it otherwise, and
// nothing tells which of the two changed. The repair keeps the row as its page holds it, never
// says it is done, and names the row with what each side holds, for the clerk to check.
void TestSRepair::rowAnIndexContradictsIsNoDone()
{
    const QString path = data::session().DataFilePath;
    addUnits(path, 50);
    const qint64 root = openMain(path)->scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '计量单位'")).toLongLong();
    const test::PageCodec codec(path, data::MainPassword(), dao::Database::DataPageSize);
    const qint64 leaf = codec.tableLeaves(root).first();
    QVERIFY(codec.flipTextBit(leaf, 0, 0));
    const QString changed = codec.values(leaf, 0).value(0).toString();
    const qint64 rowid = codec.rowidOf(leaf, 0);
    QVERIFY(changed != QStringLiteral("单位0"));
    ui::MessageBoxScript script;
    script.answer(ui::Answer::Yes);
    runWindow();
    QVERIFY(script.unexpected().isEmpty());
    QCOMPARE(script.shown().size(), 1);
    const QString asked = script.shown().first().text;
    QVERIFY2(asked.contains(QStringLiteral("表'计量单位'中名称=%1的一行（第%2行）：名称数据页上为%1，索引'计量单位.名称'中为单位0，"
                                           "已按数据页写入，请核对。")
                                .arg(changed)
                                .arg(rowid)),
             qPrintable(asked));
    QVERIFY(asked.contains(QStringLiteral("保留重建后的数据文件吗？")));
    for (const QString& a : alertTexts())
        QVERIFY2(!a.contains(QStringLiteral("完毕")), qPrintable(a));
    QCOMPARE(openMain(path)->scalar(QStringLiteral("SELECT count(*) FROM \"计量单位\" WHERE \"名称\" = ?"), {changed}).toInt(), 1);
    QVERIFY(data::CheckDataFile(path).isEmpty());
}

QTEST_MAIN(TestSRepair)
#include "tst_srepair.moc"

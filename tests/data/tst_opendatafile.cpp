// Opening the data file: the clock check, the keys, the upgrade from each older version with
// its exact alerts, the shared recordsets, and that a failed opening leaves the file in use alone.
#include "alerts/AlertRecord.h"
#include "alerts/AlertState.h"
#include "alerts/cMsg.h"
#include "alerts/fPopTip.h"
#include "data/filemaintenance.h"
#include "data/opendatafile.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/waithook.h"
#include "platform/runtime/dates.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/messageboxscript.h"
#include "support/otherseatwait.h"
#include "support/pagecodec.h"
#include "support/testhelpers.h"
#include "support/testhome.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <chrono>

using namespace qz;
using alerts::AlertRecord;

namespace {

const QDate Today(2026, 3, 9);
const QString OldVersionWarning = QStringLiteral(
    "检测到您的数据库非4.0以上版本,系统稍候升级您的数据库。如果以后出现错误：请手动升级您的系统数据库!");
const QString Notice46 = QStringLiteral("数据库版本已自动升级到4.6");
const QString Notice47 = QStringLiteral("数据库版本已自动升级到4.7");

using test::alertTexts;

QString storedDay()
{
    return settings::GetSetting(data::session().SettingsAppName, QStringLiteral("System"), QStringLiteral("Date"),
                                QStringLiteral("<none>"));
}

bool hasColumn(dao::Database& db, const QString& table, const QString& column)
{
    for (const auto& c : db.columns(table))
        if (c.name == column)
            return true;
    return false;
}

std::unique_ptr<dao::Database> openMain(const QString& path)
{
    return dao::Database::open(path, data::MainPassword());
}

// Overwrites a few bytes in the middle of a page: it fails its checksum from then on.
void damagePage(const QString& path, qint64 page)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek((page - 1) * dao::Database::DataPageSize + 2000));
    f.write(QByteArray(8, '\x5a'));
}

} // namespace

class tst_OpenDataFile : public QObject {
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
        test::resetSession();
        data::session().SettingsAppName = QStringLiteral("瑞远医药进销存及GSP达标软件") + m_home->path();
        data::session().DataFilePath = m_home->dataFilePath();
        rt::SetTodayForTesting(Today);
        test::clearAlerts();
    }

    void cleanup()
    {
        data::Shared().release();
        m_home.reset();
        rt::ResetToday();
    }

    void upgrade_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("alerts");
        QTest::addColumn<QList<int>>("sounds");
        QTest::addColumn<QString>("finalVersion");

        QTest::newRow("4.0") << "4.0" << QStringList{Notice46, Notice47} << QList<int>{103, 103} << "4.7";
        QTest::newRow("3.0") << "3.0" << QStringList{OldVersionWarning, Notice46, Notice47}
                             << QList<int>{102, 103, 103} << "4.7";
        QTest::newRow("4 (not exactly 4.0)") << "4" << QStringList{OldVersionWarning, Notice46, Notice47}
                                             << QList<int>{102, 103, 103} << "4.7";
        QTest::newRow("4.3") << "4.3" << QStringList{Notice46, Notice47} << QList<int>{103, 103} << "4.7";
        QTest::newRow("4.6") << "4.6" << QStringList{Notice47} << QList<int>{103} << "4.7";
        QTest::newRow("4.7") << "4.7" << QStringList{} << QList<int>{} << "4.7";
        QTest::newRow("4.5 used as it is") << "4.5" << QStringList{} << QList<int>{} << "4.5";
    }

    void upgrade()
    {
        QFETCH(QString, version);
        QFETCH(QStringList, alerts);
        QFETCH(QList<int>, sounds);
        QFETCH(QString, finalVersion);

        // Stamped months ago; only the counters are of today, so no day-change alert mixes in.
        m_home->makeDataFile(version, QStringLiteral("qzData.dat"), QString(), QDate(2025, 12, 1));
        openMain(m_home->dataFilePath())->execute(QStringLiteral("UPDATE \"AutoNum\" SET \"Date\" = ?"), {Today});
        ui::MessageBoxScript script;
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
        QVERIFY(script.shown().isEmpty());
        QCOMPARE(alertTexts(), alerts);
        for (int i = 0; i < sounds.size(); ++i)
            QCOMPARE(AlertRecord::entries()[i].sound, sounds[i]);

        auto& s = data::Shared();
        QVERIFY(s.isOpen());
        for (auto* rs : {&s.SystemRs, &s.PrintSetupRs, &s.UsersRs, &s.OperatorListRs, &s.AutoNumRs, &s.DrugCatalogRs,
                         &s.StoreRoomRs, &s.StockRs, &s.SupplierRs, &s.CustomerRs})
            QVERIFY(*rs && (*rs)->isOpen());
        QCOMPARE(s.OperatorListRs->type(), dao::RecordsetType::Snapshot);
        QCOMPARE(s.OperatorListRs->field(QStringLiteral("姓名")).toString(), QStringLiteral("admin"));
        QCOMPARE(s.UsersRs->type(), dao::RecordsetType::Dynaset);
        QCOMPARE(s.StockRs->type(), dao::RecordsetType::Table);

        // The version and the stamp of the day, as another connection reads them.
        auto db = openMain(m_home->dataFilePath());
        QCOMPARE(db->scalar(QStringLiteral("SELECT \"Ver\" FROM \"System\"")).toString(), finalVersion);
        QCOMPARE(db->scalar(QStringLiteral("SELECT \"Month\" FROM \"System\"")).toString(), QStringLiteral("2603"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT \"Date\" FROM \"System\"")).toDateTime().date(), Today);
        if (finalVersion == QLatin1String("4.7")) {
            QVERIFY(hasColumn(*db, QStringLiteral("药品名录"), QStringLiteral("剂型")));
            QVERIFY(hasColumn(*db, QStringLiteral("分销客户"), QStringLiteral("折扣系数")));
            QVERIFY(hasColumn(*db, QStringLiteral("药品名录"), QStringLiteral("商品名")));
        }
    }

    // A seat logs in on an unchanged day while another seat holds the write lock for its save:
    // the opening only reads, so it neither waits for nor fails on the lock.
    void unchangedDayOpensWhileAnotherSeatWrites()
    {
        m_home->makeDataFile();
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
        data::Shared().release();
        test::clearAlerts();
        auto other = openMain(m_home->dataFilePath());
        other->beginTrans();
        other->execute(QStringLiteral("UPDATE \"AutoNum\" SET \"入库资料\" = \"入库资料\" + 1"));
        const quint64 roundsBefore = dao::WaitRounds();
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
        QVERIFY2(dao::WaitRounds() == roundsBefore, "the opening waited for the other seat's lock");
        QVERIFY2(test::alertTexts().isEmpty(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        other->rollback();
    }

    // A file written before the report indexes existed gets them when it is opened, and the
    // class summaries then read the lines and batches they add up from those indexes alone; one
    // room's batches are sought, not picked out of every room's, and the catalogue's 规格 and
    // units read without its wide rows.
    void reportIndexesAreAddedToOlderFiles()
    {
        m_home->makeDataFile();
        {
            auto db = openMain(m_home->dataFilePath());
            db->execute(QStringLiteral("DROP INDEX \"ixStockValue_FCKC\""));
            db->execute(QStringLiteral("DROP INDEX \"ixTotals_销售药品\""));
            db->execute(QStringLiteral("DROP INDEX \"ixStockRoom_FCKC\""));
            db->execute(QStringLiteral("DROP INDEX \"ixWidths_药品名录\""));
        }
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
        auto db = openMain(m_home->dataFilePath());
        const auto plan = [&](const QString& sql, const QVariantList& values = {QString(), QString()}) {
            QStringList steps;
            db->forEachRow(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values, [&](const QVariantList& row) {
                steps << row.last().toString();
                return true;
            });
            return steps.join(QLatin1Char('|'));
        };
        const QString lines = plan(QStringLiteral(
            "SELECT l.\"编号\", l.\"进价合计\", l.\"售价合计\" FROM \"药品销售\" AS h JOIN \"销售药品\" AS l"
            " ON l.\"单号\" = h.\"单号\" WHERE h.\"日期\" BETWEEN ? AND ?"));
        QVERIFY2(lines.contains(QStringLiteral("COVERING INDEX ixTotals_销售药品")), qPrintable(lines));
        const QString batches = plan(QStringLiteral(
            "SELECT substr(\"编号\", 1, 1), \"数量\"*\"进价\", \"数量\"*\"售价\" FROM \"FCKC\""
            " WHERE \"进货日期\" BETWEEN ? AND ?"));
        QVERIFY2(batches.contains(QStringLiteral("COVERING INDEX ixStockValue_FCKC")), qPrintable(batches));
        const QString room = plan(QStringLiteral("SELECT count(*), max(length(\"名称\")), sum(\"数量\"*\"进价\") FROM \"FCKC\""
                                                 " WHERE \"进货日期\" BETWEEN ? AND ? AND \"库房\" = ?"),
                                  {QString(), QString(), QString()});
        QVERIFY2(room.contains(QStringLiteral("COVERING INDEX ixStockRoom_FCKC (库房=?")), qPrintable(room));
        const QString widths = plan(QStringLiteral("SELECT max(length(\"规格\")), max(length(\"散量单位\")) FROM \"药品名录\""), {});
        QVERIFY2(widths.contains(QStringLiteral("COVERING INDEX ixWidths_药品名录")), qPrintable(widths));
    }

    // The first opening of an older file by this version while another seat (a separate program)
    // holds its write lock through a long save: the opening waits about a second for the new
    // indexes, not the statement limit for each, and goes on to the login without them; the next
    // opening of the free file adds both.
    void newIndexesWaitBrieflyBehindAnotherSeatsWrite()
    {
        const QString path = m_home->makeDataFile();
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened); // stamped: today's next opening writes no stamp
        data::Shared().release();
        const QStringList added{QStringLiteral("ixStockRoom_FCKC"), QStringLiteral("ixWidths_药品名录")};
        for (const QString& index : added)
            openMain(path)->execute(QStringLiteral("DROP INDEX \"%1\"").arg(index));
        const auto present = [&] {
            QStringList names;
            openMain(path)->forEachRow(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name IN (?, ?)"
                                                      " ORDER BY name"),
                                       {added[0], added[1]}, [&](const QVariantList& r) {
                                           names << r.value(0).toString();
                                           return true;
                                       });
            return names;
        };

        test::LongWrite other;
        QVERIFY(other.start(path));
        // What the opening stood still for: each wait's last round before it went on.
        std::chrono::milliseconds waited{0}, current{0};
        const dao::WaitHook before = dao::SetWaitHook([&](std::chrono::milliseconds w) {
            if (w < current)
                waited += current;
            current = w;
        });
        QElapsedTimer clock;
        clock.start();
        const data::OpenResult result = data::OpenDataFile();
        const qint64 ms = clock.elapsed();
        dao::SetWaitHook(before);
        waited += current;
        QCOMPARE(result, data::OpenResult::Opened);
        QVERIFY2(waited < std::chrono::milliseconds(2000), qPrintable(QStringLiteral("waited %1 ms").arg(waited.count())));
        QVERIFY2(ms < 10000, qPrintable(QStringLiteral("opened after %1 ms").arg(ms)));
        QVERIFY(present().isEmpty());

        other.end();
        QVERIFY(other.finished());
        data::Shared().release();
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
        QStringList sorted = added;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(present(), sorted);
    }

    // A column an interrupted earlier run already added is not added again.
    void upgradeFindsItsColumnAlreadyThere()
    {
        m_home->makeDataFile(QStringLiteral("4.0"));
        openMain(m_home->dataFilePath())
            ->execute(QStringLiteral("ALTER TABLE \"药品名录\" ADD COLUMN \"剂型\" TEXT(35) COLLATE NOCASE"));
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
        QCOMPARE(data::Shared().SystemRs->field(QStringLiteral("Ver")).toString(), QStringLiteral("4.7"));
    }

    // A step that fails leaves neither its column nor its version behind, and the file that
    // was open stays the one in use.
    void failedUpgradeStepLeavesNoHalf()
    {
        const QString good = m_home->makeDataFile(QString(), QStringLiteral("good.dat"));
        QCOMPARE(data::OpenDataFile(good), data::OpenResult::Opened);
        dao::Database* before = data::Shared().MainDatabase;

        const QString old = m_home->makeDataFile(QStringLiteral("4.3"), QStringLiteral("old.dat"));
        {
            // Another seat holds the write lock past the wait: the step cannot begin.
            auto other = openMain(old);
            other->beginTrans();
            other->execute(QStringLiteral("UPDATE \"Users\" SET \"备注\" = 'x'"));
            const dao::WaitLimits before = dao::SetWaitLimits({std::chrono::milliseconds(200), std::chrono::milliseconds(400)});
            AlertRecord::clear();
            const data::OpenResult result = data::OpenDataFile(old);
            dao::SetWaitLimits(before);
            other->rollback();
            QCOMPARE(result, data::OpenResult::Failed);
        }
        QCOMPARE(AlertRecord::entries().size(), 1);
        QVERIFY(AlertRecord::entries()[0].text.startsWith(QStringLiteral("错误号：")));

        auto db = openMain(old);
        QCOMPARE(db->scalar(QStringLiteral("SELECT \"Ver\" FROM \"System\"")).toString(), QStringLiteral("4.3"));
        QVERIFY(!hasColumn(*db, QStringLiteral("分销客户"), QStringLiteral("折扣系数")));

        QCOMPARE(data::Shared().MainDatabase, before);
        QVERIFY(data::Shared().isOpen());
        QVERIFY(data::Shared().AutoNumRs->isOpen());
        QCOMPARE(data::session().DataFilePath, good);
    }

    void fallbackPasswordOpensSilently()
    {
        m_home->makeDataFile(QString(), QStringLiteral("qzData.dat"), data::FallbackPassword(), Today);
        ui::MessageBoxScript script;
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
        QVERIFY(script.shown().isEmpty());
        QVERIFY(AlertRecord::entries().isEmpty());
        QVERIFY(data::Shared().isOpen());
    }

    void fileWithObjectsNotOurOwnIsNotOpened_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("named");
        QTest::newRow("trigger on the stock")
            << QStringLiteral("CREATE TRIGGER \"放大\" AFTER INSERT ON \"FCKC\" BEGIN UPDATE \"FCKC\" SET \"数量\" = \"数量\" * 10 "
                              "WHERE rowid = NEW.rowid; END")
            << QStringLiteral("trigger 放大");
        // Fires at the stamp of a new day's opening, the first write of the opening.
        QTest::newRow("trigger on the day's stamp")
            << QStringLiteral("CREATE TRIGGER \"清空\" AFTER UPDATE ON \"System\" BEGIN DELETE FROM \"计量单位\"; END")
            << QStringLiteral("trigger 清空");
        QTest::newRow("view") << QStringLiteral("CREATE VIEW \"库存\" AS SELECT * FROM \"FCKC\"") << QStringLiteral("view 库存");
        QTest::newRow("unique numbered index") << QStringLiteral("CREATE UNIQUE INDEX ix99_FCKC ON \"FCKC\" (\"库房\")")
                                               << QStringLiteral("index ix99_FCKC");
        QTest::newRow("delete cascading from the catalogue")
            << QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'ON UPDATE CASCADE', "
                              "'ON UPDATE CASCADE ON DELETE CASCADE') WHERE name = 'FCKC'")
            << QStringLiteral("表'FCKC'（引用）");
    }

    // The opening checks the file's objects before it writes anything: a file with one the
    // program does not make is refused with its name, and nothing of it changes.
    void fileWithObjectsNotOurOwnIsNotOpened()
    {
        QFETCH(QString, object);
        QFETCH(QString, named);
        // Stamped months ago: the opening would write the day's stamp.
        m_home->makeDataFile(QString(), QStringLiteral("qzData.dat"), QString(), QDate(2025, 12, 1));
        {
            auto db = openMain(m_home->dataFilePath());
            db->execute(QStringLiteral("INSERT INTO \"计量单位\" (\"名称\") VALUES ('盒')"));
            db->execute(object);
        }
        const QByteArray before = test::fileHash(m_home->dataFilePath());
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Refused);
        QCOMPARE(alertTexts().size(), 1);
        QVERIFY2(alertTexts().first().contains(named), qPrintable(alertTexts().first()));
        QVERIFY(alertTexts().first().contains(m_home->dataFilePath()));
        QVERIFY(!data::Shared().isOpen());
        QCOMPARE(test::fileHash(m_home->dataFilePath()), before);
    }

    void earlierAndUpgradedFilesOpen_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* f : {"data.dat", "fallback.dat", "backup.dat", "branch.dat"})
            QTest::newRow(f) << QString::fromLatin1(f);
        QTest::newRow("upgraded from 4.0") << QString();
    }

    // Files of earlier versions, and one the opening upgraded in place (its tables' texts are
    // not the program's statements), open again and again.
    void earlierAndUpgradedFilesOpen()
    {
        QFETCH(QString, file);
        if (file.isEmpty()) {
            m_home->makeDataFile(QStringLiteral("4.0"));
        } else {
            QVERIFY(QFile::copy(QString::fromUtf8(QZ_EARLIER "/") + file, m_home->dataFilePath()));
            QVERIFY(QFile::setPermissions(m_home->dataFilePath(), QFile::ReadOwner | QFile::WriteOwner));
        }
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
            data::Shared().release();
        }
        // Compacted, it is the program's own, and nothing of it is reported as different.
        const data::MaintenanceResult compacted = data::CompactDataFileInPlace(m_home->dataFilePath());
        QVERIFY2(compacted.ok, qPrintable(compacted.message));
        QVERIFY2(compacted.notice.isEmpty(), qPrintable(compacted.notice));
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
    }

    void unreadableFileNamed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        const QString notOurs = QStringLiteral("'%1'不是本系统的数据文件，或是用其他密码加密的，或文件开头已损坏");
        const QString damaged = QStringLiteral("数据文件'%1'已损坏，请另取一份副本");
        QTest::newRow("another key") << "key" << notOurs;
        QTest::newRow("first page damaged") << "first" << notOurs;
        QTest::newRow("table of objects damaged") << "schema" << damaged;
        QTest::newRow("short file") << "short" << damaged;
    }

    // Whether the first page opens with the program's key tells a damaged data file (take
    // another copy) from one that is not the program's, of another password, or damaged at its
    // start; never the engine's "not a valid password" alone.
    void unreadableFileNamed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        const QString path = m_home->dataFilePath();
        m_home->makeDataFile(QString(), QStringLiteral("qzData.dat"),
                             kind == QLatin1String("key") ? QStringLiteral("another key") : QString());
        if (kind == QLatin1String("first")) {
            damagePage(path, 1);
        } else if (kind == QLatin1String("schema")) {
            const test::PageCodec codec(path, data::MainPassword(), dao::Database::DataPageSize);
            const QList<qint64> pages = codec.tableLeaves(1);
            QVERIFY(pages.size() > 1);
            damagePage(path, pages.last());
        } else if (kind == QLatin1String("short")) {
            QFile f(path);
            QVERIFY(f.resize(f.size() - 10 * dao::Database::DataPageSize));
        }
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Failed);
        QCOMPARE(alertTexts().size(), 1);
        QVERIFY2(alertTexts().first().endsWith(QLatin1Char('\n') + text.arg(path)), qPrintable(alertTexts().first()));
    }

    // A file without a table or a named index of the program's is refused with what it lacks,
    // before anything is written: every use of them would fail later (3078, 3265).
    void notAStandardFile_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<QString>("named");
        QTest::newRow("no AutoNum") << QStringLiteral("DROP TABLE \"AutoNum\"") << QStringLiteral("表'AutoNum'");
        QTest::newRow("no sale lines") << QStringLiteral("DROP TABLE \"销售药品\"") << QStringLiteral("表'销售药品'");
        QTest::newRow("no catalogue code index") << QStringLiteral("DROP INDEX \"药品名录.编号\"")
                                                 << QStringLiteral("索引'药品名录.编号'");
    }

    void notAStandardFile()
    {
        QFETCH(QString, drop);
        QFETCH(QString, named);
        m_home->makeDataFile(QString(), QStringLiteral("qzData.dat"), QString(), QDate(2025, 12, 1));
        openMain(m_home->dataFilePath())->execute(drop);
        const QByteArray before = test::fileHash(m_home->dataFilePath());
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Refused);
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("数据文件'%1'缺少本系统的表或索引（%2），不是本系统标准数据库，本系统不打开此文件。")
                                               .arg(m_home->dataFilePath(), named)});
        QCOMPARE(AlertRecord::entries()[0].sound, 101);
        QVERIFY(!data::Shared().isOpen());
        QCOMPARE(test::fileHash(m_home->dataFilePath()), before);
    }

    void failedRelocationKeepsTheFileInUse_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing file") << "missing.dat";
        QTest::newRow("not our key") << "foreign.dat";
        QTest::newRow("no AutoNum") << "noautonum.dat";
    }

    void failedRelocationKeepsTheFileInUse()
    {
        QFETCH(QString, target);
        const QString good = m_home->makeDataFile();
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
        dao::Database* before = data::Shared().MainDatabase;
        dao::Recordset* usersBefore = data::Shared().UsersRs.get();

        m_home->makeDataFile(QString(), QStringLiteral("foreign.dat"), QStringLiteral("another key"));
        m_home->makeDataFile(QString(), QStringLiteral("noautonum.dat"));
        openMain(m_home->filePath(QStringLiteral("noautonum.dat")))->execute(QStringLiteral("DROP TABLE \"AutoNum\""));

        QVERIFY(data::OpenDataFile(m_home->filePath(target)) != data::OpenResult::Opened);
        QCOMPARE(data::session().DataFilePath, good);
        QCOMPARE(data::Shared().MainDatabase, before);
        QCOMPARE(data::Shared().UsersRs.get(), usersBefore);
        QVERIFY(data::Shared().UsersRs->isOpen());
        QCOMPARE(data::Shared().UsersRs->field(QStringLiteral("姓名")).toString(), QStringLiteral("admin"));

        // A relocation that works replaces the set and the path.
        const QString other = m_home->makeDataFile(QString(), QStringLiteral("other.dat"));
        QCOMPARE(data::OpenDataFile(other), data::OpenResult::Opened);
        QCOMPARE(data::session().DataFilePath, other);
        QCOMPARE(data::Shared().MainDatabase->name(), other);
    }

    void clockCheck_data()
    {
        QTest::addColumn<QString>("stored"); // "" = no setting
        QTest::addColumn<int>("answer");     // 0 = no box expected
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("storedAfter");

        const int opened = int(data::OpenResult::Opened);
        QTest::newRow("first start") << "" << 0 << opened << "260309";
        QTest::newRow("yesterday") << "260308" << 0 << opened << "260309";
        QTest::newRow("same day") << "260309" << 0 << opened << "260309";
        QTest::newRow("set back, go on") << "260310" << int(ui::Answer::No) << opened << "260310";
        QTest::newRow("set back, quit") << "260310" << int(ui::Answer::Yes) << int(data::OpenResult::QuitRequested)
                                        << "260310";
    }

    void clockCheck()
    {
        QFETCH(QString, stored);
        QFETCH(int, answer);
        QFETCH(int, result);
        QFETCH(QString, storedAfter);

        m_home->makeDataFile(QString(), QStringLiteral("qzData.dat"), QString(), Today);
        if (!stored.isEmpty())
            settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("System"), QStringLiteral("Date"), stored);

        ui::MessageBoxScript script;
        if (answer)
            script.answer(ui::Answer(answer));
        QCOMPARE(int(data::OpenDataFile()), result);
        QCOMPARE(storedDay(), storedAfter);
        QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(QLatin1Char('\n'))));

        if (!answer) {
            QVERIFY(script.shown().isEmpty());
            QVERIFY(AlertRecord::entries().isEmpty());
            return;
        }
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("系统日期设置有误。如果引起单号重复！请确认日期是否正确！")});
        QCOMPARE(AlertRecord::entries()[0].sound, 102);
        QCOMPARE(script.shown().size(), 1);
        const ui::ShownBox& box = script.shown()[0];
        QCOMPARE(box.text, QStringLiteral("退出吗？"));
        QCOMPARE(box.buttons, ui::YesNo);
        QCOMPARE(box.icon, ui::Question);
        QCOMPARE(box.defaultAnswer, ui::Answer::Yes);
        QCOMPARE(data::Shared().isOpen(), result == int(data::OpenResult::Opened));
    }
};

QTEST_MAIN(tst_OpenDataFile)
#include "tst_opendatafile.moc"

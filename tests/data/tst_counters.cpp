// The daily counters and document numbers: numbers per kind, the day check, and the save that
// answers a number taken by another seat (another connection, another process).
#include "alerts/AlertRecord.h"
#include "alerts/AlertState.h"
#include "alerts/fPopTip.h"
#include "data/counters.h"
#include "data/passwords.h"
#include "data/postinganswers.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/waithook.h"
#include "platform/runtime/dates.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/messageboxscript.h"
#include "support/testhelpers.h"
#include "support/testhome.h"

#include <QProcess>
#include <QSet>
#include <QtTest>
#include <chrono>
#include <thread>

using namespace qz;
using alerts::AlertRecord;
using data::DocumentKind;

Q_DECLARE_METATYPE(qz::data::DocumentKind)

namespace {

const QDate Today(2026, 3, 9);

using test::alertTexts;

// What a document window writes: the header and one line.
std::function<void(const QString&)> writer(dao::Database& db, const QString& header, int* calls = nullptr)
{
    return [&db, header, calls](const QString& number) {
        if (calls)
            ++*calls;
        db.execute(QStringLiteral("INSERT INTO \"%1\" (\"单号\", \"日期\") VALUES (?, ?)").arg(header), {number, Today});
    };
}

qint64 counter(dao::Database& db, const QString& column)
{
    return db.scalar(QStringLiteral("SELECT \"%1\" FROM \"AutoNum\"").arg(column)).toLongLong();
}

qint64 rows(dao::Database& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toLongLong();
}

} // namespace

class tst_Counters : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestHome> m_home;
    std::unique_ptr<dao::Database> m_db;

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        qRegisterMetaType<DocumentKind>();
    }

    void init()
    {
        m_home = std::make_unique<test::TestHome>();
        data::session() = {};
        data::session().SettingsAppName = QStringLiteral("瑞远医药进销存及GSP达标软件") + m_home->path();
        data::session().LoginDay = Today;
        rt::SetTodayForTesting(Today);
        m_db = dao::Database::open(m_home->makeDataFile(QString(), QStringLiteral("qzData.dat"), QString(), Today),
                                   data::MainPassword());
        test::clearAlerts();
    }

    void cleanup()
    {
        m_db.reset();
        m_home.reset();
        rt::ResetToday();
    }

    void numbers_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("purchase plan") << DocumentKind::PurchasePlan << "采购计划" << "JH";
        QTest::newRow("stock-in") << DocumentKind::StockIn << "入库资料" << "RK";
        QTest::newRow("requisition") << DocumentKind::Requisition << "药品请领" << "QL";
        QTest::newRow("loss") << DocumentKind::Loss << "库存损耗" << "SH";
        QTest::newRow("transfer") << DocumentKind::Transfer << "库存调拨" << "DB";
        QTest::newRow("return") << DocumentKind::Return << "库存退货" << "TH";
        QTest::newRow("stock-taking") << DocumentKind::StockTaking << "库存盘点" << "PD";
        QTest::newRow("sale") << DocumentKind::Sale << "药品销售" << "XS";
    }

    // The first number of a day ends in 0; each stored document raises its own counter only;
    // the eleventh ends in 10.
    void numbers()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(QString, header);
        QFETCH(QString, prefix);

        QString shown = data::DocumentNumber(*m_db, kind);
        QCOMPARE(shown, prefix + QStringLiteral("2603090"));
        QVERIFY2(data::StoreUnderFreeNumber(*m_db, kind, writer(*m_db, header), &shown), qPrintable(alertTexts().join('|')));
        QCOMPARE(shown, prefix + QStringLiteral("2603090"));
        QCOMPARE(counter(*m_db, header), 1);
        QCOMPARE(data::DocumentNumber(*m_db, kind), prefix + QStringLiteral("2603091"));
        for (const auto& other : data::DocumentKinds())
            if (other.kind != kind)
                QCOMPARE(counter(*m_db, other.counterColumn()), 0);

        for (int i = 1; i < 10; ++i) {
            shown = data::DocumentNumber(*m_db, kind);
            QVERIFY(data::StoreUnderFreeNumber(*m_db, kind, writer(*m_db, header), &shown));
        }
        QCOMPARE(data::DocumentNumber(*m_db, kind), prefix + QStringLiteral("26030910"));
        QVERIFY(AlertRecord::entries().isEmpty());
    }

    // A file of an earlier version has no table of given numbers: the first save makes it and
    // keeps its number there, so that the number is not given again once its document is gone.
    void givenNumbersOfAnOlderFile()
    {
        m_db->execute(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(data::IssuedNumbersTable));
        QString shown = data::DocumentNumber(*m_db, DocumentKind::PurchasePlan);
        QVERIFY2(data::StoreUnderFreeNumber(*m_db, DocumentKind::PurchasePlan, writer(*m_db, QStringLiteral("采购计划")), &shown),
                 qPrintable(alertTexts().join('|')));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT \"单号\" FROM \"%1\"").arg(data::IssuedNumbersTable)).toString(), shown);
        m_db->execute(QStringLiteral("DELETE FROM \"采购计划\""));
        m_db->execute(QStringLiteral("UPDATE \"AutoNum\" SET \"采购计划\" = 0"));
        QString next = data::DocumentNumber(*m_db, DocumentKind::PurchasePlan);
        QVERIFY(data::StoreUnderFreeNumber(*m_db, DocumentKind::PurchasePlan, writer(*m_db, QStringLiteral("采购计划")), &next));
        QVERIFY2(next != shown, qPrintable(next));
    }

    void newDay()
    {
        m_db->execute(QStringLiteral("UPDATE \"AutoNum\" SET \"Date\" = ?, \"采购计划\" = 1, \"入库资料\" = 2, \"药品请领\" = 3, "
                                     "\"库存损耗\" = 4, \"库存调拨\" = 5, \"库存退货\" = 6, \"库存盘点\" = 7, \"药品销售\" = 8, "
                                     "\"库存变动\" = 9"),
                      {Today.addDays(-1)});
        data::session().LoginDay = Today.addDays(-1);

        QVERIFY(data::CheckDocumentDay(*m_db));
        QCOMPARE(alertTexts(),
                 QStringList{QStringLiteral("系统日期已改变！今天日期是'2026年03月09日',如果不是请调整日期后按下确定！")});
        QCOMPARE(AlertRecord::entries()[0].sound, 103);
        for (const auto& c : {"采购计划", "入库资料", "药品请领", "库存损耗", "库存调拨", "库存退货", "库存盘点", "药品销售", "库存变动"})
            QCOMPARE(counter(*m_db, QString::fromUtf8(c)), 0);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT \"Date\" FROM \"AutoNum\"")).toDateTime().date(), Today);
        QCOMPARE(settings::GetSetting(data::session().SettingsAppName, QStringLiteral("System"), QStringLiteral("Date")),
                 QStringLiteral("260309"));
        QCOMPARE(data::session().LoginDay, Today);
        QCOMPARE(data::DocumentNumber(*m_db, DocumentKind::StockIn), QStringLiteral("RK2603090"));

        // Same day again: nothing more happens.
        test::clearAlerts();
        QVERIFY(data::CheckDocumentDay(*m_db));
        QVERIFY(AlertRecord::entries().isEmpty());
    }

    void clockSetBack()
    {
        m_db->execute(QStringLiteral("UPDATE \"AutoNum\" SET \"Date\" = ?, \"入库资料\" = 4"), {Today.addDays(-1)});
        data::session().LoginDay = Today.addDays(1);

        QVERIFY(!data::CheckDocumentDay(*m_db));
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("系统日期被修改!可能引起单号重复！")});
        QCOMPARE(AlertRecord::entries()[0].sound, 101);
        QCOMPARE(counter(*m_db, QStringLiteral("入库资料")), 4);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT \"Date\" FROM \"AutoNum\"")).toDateTime().date(), Today.addDays(-1));
        QCOMPARE(data::session().LoginDay, Today.addDays(1));
    }

    // The clerk hears about the computer's date only when it is behind the counters' day: a
    // document begun before midnight and saved after it finds yesterday's counters, and the
    // clock is right.
    void counterDayNotice_data()
    {
        QTest::addColumn<int>("counterDay"); // days from the computer's date at the save
        QTest::addColumn<QString>("notice");
        QTest::newRow("begun before midnight, saved after") << -1 << QString();
        QTest::newRow("counters of a week ago") << -7 << QString();
        QTest::newRow("same day") << 0 << QString();
        QTest::newRow("counters a day ahead of the computer")
            << 1 << QStringLiteral("本机日期是'2026年03月10日'，而数据文件中的单号日期是'2026年03月11日'，请核对本机日期！单号将按本机日期编排。");
    }
    void counterDayNotice()
    {
        QFETCH(int, counterDay);
        QFETCH(QString, notice);
        const QDate saved = Today.addDays(1);
        m_db->execute(QStringLiteral("UPDATE \"AutoNum\" SET \"Date\" = ?"), {saved.addDays(counterDay)});
        QString shown = data::DocumentNumber(*m_db, DocumentKind::StockIn); // drawn on the day before
        rt::SetTodayForTesting(saved);
        QVERIFY(data::StoreUnderFreeNumber(*m_db, DocumentKind::StockIn, writer(*m_db, QStringLiteral("入库资料")), &shown));
        QCOMPARE(alertTexts(), notice.isEmpty() ? QStringList() : QStringList{notice});
    }

    void emptyAutoNum()
    {
        m_db->execute(QStringLiteral("DELETE FROM \"AutoNum\""));
        data::session().LoginDay = Today.addDays(-2);
        QVERIFY(data::CheckDocumentDay(*m_db));
        QVERIFY(AlertRecord::entries().isEmpty());
        QCOMPARE(rows(*m_db, QStringLiteral("AutoNum")), 1);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT \"Date\" FROM \"AutoNum\"")).toDateTime().date(), Today);
        QCOMPARE(counter(*m_db, QStringLiteral("药品销售")), 0);
        QCOMPARE(data::session().LoginDay, Today.addDays(-2));
    }

    // Another seat is saving (it holds the write lock): the day check of a file whose counters
    // are already today's only reads, so it answers at once instead of waiting out the lock.
    void sameDayCheckWhileAnotherSeatSaves()
    {
        m_db->execute(QStringLiteral("UPDATE \"AutoNum\" SET \"入库资料\" = 3"));
        auto other = dao::Database::open(m_home->dataFilePath(), data::MainPassword());
        other->beginTrans();
        other->execute(QStringLiteral("UPDATE \"AutoNum\" SET \"药品销售\" = \"药品销售\" + 1"));

        const quint64 roundsBefore = dao::WaitRounds();
        data::session().LoginDay = Today.addDays(-1); // a document window started on a later day
        QVERIFY2(data::CheckDocumentDay(*m_db), qPrintable(alertTexts().join('|')));
        QCOMPARE(dao::WaitRounds(), roundsBefore); // counted, not timed: a loaded machine is slow
        QVERIFY(AlertRecord::entries().isEmpty());
        QCOMPARE(m_db->transactionLevel(), 0);
        other->commitTrans();
        QCOMPARE(counter(*m_db, QStringLiteral("入库资料")), 3);
        QCOMPARE(counter(*m_db, QStringLiteral("药品销售")), 1);
    }

    // Two seats start on a new day: this one reads the old day, then waits for the lock while
    // the other resets and stores a document. Under the lock it reads again and leaves the
    // counters alone, so the other seat's number is not given a second time.
    void newDayResetByAnotherSeatMeanwhile()
    {
        m_db->execute(QStringLiteral("UPDATE \"AutoNum\" SET \"Date\" = ?, \"药品销售\" = 5"), {Today.addDays(-1)});
        data::session().LoginDay = Today.addDays(-1);
        auto other = dao::Database::open(m_home->dataFilePath(), data::MainPassword());
        other->beginTrans();
        other->execute(QStringLiteral("UPDATE \"AutoNum\" SET \"Date\" = ?, \"药品销售\" = 1"), {Today});

        // The other seat commits once this seat is (most likely) waiting for the lock; whenever
        // it lands, this seat must end without a second reset.
        std::thread committer([&other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            other->commitTrans();
        });
        const bool ready = data::CheckDocumentDay(*m_db);
        committer.join();

        QVERIFY2(ready, qPrintable(alertTexts().join('|')));
        QCOMPARE(counter(*m_db, QStringLiteral("药品销售")), 1);
        QVERIFY(AlertRecord::entries().isEmpty());
        QCOMPARE(data::session().LoginDay, Today.addDays(-1));
    }

    // Another seat stored a document under the number this window shows: the save sees under
    // the write lock that the counter has passed it, rebuilds the number before writing
    // anything and stores the document without a word.
    void numberTakenByAnotherSeat()
    {
        auto other = dao::Database::open(m_home->dataFilePath(), data::MainPassword());
        QString mine = data::DocumentNumber(*m_db, DocumentKind::Sale);
        QString theirs = data::DocumentNumber(*other, DocumentKind::Sale);
        QCOMPARE(mine, theirs);
        QVERIFY(data::StoreUnderFreeNumber(*other, DocumentKind::Sale, writer(*other, QStringLiteral("药品销售")), &theirs));

        int calls = 0;
        QVERIFY(data::StoreUnderFreeNumber(*m_db, DocumentKind::Sale, writer(*m_db, QStringLiteral("药品销售"), &calls), &mine));
        QCOMPARE(calls, 1);
        QCOMPARE(mine, QStringLiteral("XS2603091"));
        QCOMPARE(counter(*m_db, QStringLiteral("药品销售")), 2);
        QCOMPARE(rows(*m_db, QStringLiteral("药品销售")), 2);
        QVERIFY(AlertRecord::entries().isEmpty());
    }

    // A save whose writer stops it (a posting that told the user, or a question to ask) rolls
    // back without a report of its own; around RunWithQuestions the question is asked with no
    // transaction open and the save stored under the number it showed.
    void abandonedSaveAsksOutsideTheTransaction()
    {
        auto other = dao::Database::open(m_home->dataFilePath(), data::MainPassword());
        ui::MessageBoxScript script;
        script.answer(ui::Answer::Yes);
        QString shown = data::DocumentNumber(*m_db, DocumentKind::StockIn);
        int runs = 0;
        const bool saved = data::RunWithQuestions(*m_db, [&](data::PostingAnswers& answers) {
            ++runs;
            return data::StoreUnderFreeNumber(*m_db, DocumentKind::StockIn, [&](const QString& number) {
                writer(*m_db, QStringLiteral("入库资料"))(number);
                if (!answers.ask(*m_db, {QStringLiteral("q"), QStringLiteral("是否自动向库存记录表新增此批号的一条记录?")}))
                    throw data::SaveAbandoned();
            }, &shown);
        });
        QVERIFY(saved);
        QCOMPARE(runs, 2);
        QCOMPARE(script.shown().size(), 1);
        QVERIFY(AlertRecord::entries().isEmpty());
        QCOMPARE(shown, QStringLiteral("RK2603090"));
        QCOMPARE(rows(*other, QStringLiteral("入库资料")), 1);
        QCOMPARE(counter(*other, QStringLiteral("入库资料")), 1);

        // Stopped for good: nothing stored, nothing said.
        QVERIFY(!data::StoreUnderFreeNumber(*m_db, DocumentKind::StockIn, [&](const QString& number) {
            writer(*m_db, QStringLiteral("入库资料"))(number);
            throw data::SaveAbandoned();
        }, &shown));
        QVERIFY(AlertRecord::entries().isEmpty());
        QCOMPARE(m_db->transactionLevel(), 0);
        QCOMPARE(rows(*other, QStringLiteral("入库资料")), 1);
        QCOMPARE(counter(*other, QStringLiteral("入库资料")), 1);
    }

    // Numbers taken while the counter stayed behind (e.g. stored by a seat whose clock was
    // wrong): the save sees them under the write lock and stores under the first free number
    // at once, moving the counter past it.
    void duplicateThatPersists()
    {
        for (const auto& n : {"RK2603090", "RK2603091", "RK2603092"})
            writer(*m_db, QStringLiteral("入库资料"))(QString::fromLatin1(n));

        int calls = 0;
        QString shown = data::DocumentNumber(*m_db, DocumentKind::StockIn);
        QVERIFY(data::StoreUnderFreeNumber(*m_db, DocumentKind::StockIn, writer(*m_db, QStringLiteral("入库资料"), &calls), &shown));
        QCOMPARE(shown, QStringLiteral("RK2603093"));
        QCOMPARE(calls, 1);
        QCOMPARE(counter(*m_db, QStringLiteral("入库资料")), 4);
        QVERIFY(AlertRecord::entries().isEmpty());
    }

    // A failure that is not a taken number is reported once, at once; nothing is stored.
    void otherErrorRollsBackAtOnce()
    {
        int calls = 0;
        QString shown = data::DocumentNumber(*m_db, DocumentKind::StockIn);
        const bool saved = data::StoreUnderFreeNumber(*m_db, DocumentKind::StockIn, [&](const QString& number) {
            ++calls;
            writer(*m_db, QStringLiteral("入库资料"))(number);
            m_db->execute(QStringLiteral("INSERT INTO \"入库药品\" (\"单号\", \"Dindex\", \"编号\") VALUES (?, 1, 'NODRUG')"),
                          {number});
        }, &shown);
        QVERIFY(!saved);
        QCOMPARE(calls, 1);
        QCOMPARE(AlertRecord::entries().size(), 1);
        QVERIFY(AlertRecord::entries()[0].text.startsWith(QStringLiteral("错误号：3201\n")));
        QCOMPARE(rows(*m_db, QStringLiteral("入库资料")), 0);
        QCOMPARE(counter(*m_db, QStringLiteral("入库资料")), 0);
        QCOMPARE(m_db->transactionLevel(), 0);
    }

    // A duplicate that no new number clears (here in another table) is reported at once: no
    // number is burnt on it and the number shown stays.
    void duplicateElsewhereGivesUp()
    {
        m_db->execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES ('0000001', 'A')"));
        int calls = 0;
        QString shown;
        const bool saved = data::StoreUnderFreeNumber(*m_db, DocumentKind::StockIn, [&](const QString& number) {
            ++calls;
            writer(*m_db, QStringLiteral("入库资料"))(number);
            m_db->execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES ('0000001', 'B')"));
        }, &shown);
        QVERIFY(!saved);
        QCOMPARE(calls, 1);
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("错误号：3022\n重复的记录,请检查编号或名称等!")});
        QCOMPARE(rows(*m_db, QStringLiteral("入库资料")), 0);
        QCOMPARE(counter(*m_db, QStringLiteral("入库资料")), 0);
    }

    // Two programs save documents into one file at the same time: every document is stored
    // under its own number, and the counter counts them all.
    void twoProcessesSaveAtOnce()
    {
        m_db.reset();
        rt::ResetToday();
        const QString path = m_home->makeDataFile(QString(), QStringLiteral("shared.dat"), QString(), rt::Today());
        const QString saver = QCoreApplication::applicationDirPath() + QStringLiteral("/counters_saver");
        constexpr int PerProcess = 30;

        QProcess a, b;
        a.start(saver, {path, QString::number(PerProcess)});
        b.start(saver, {path, QString::number(PerProcess)});
        for (QProcess* p : {&a, &b}) {
            while (!p->canReadLine())
                QVERIFY(p->waitForReadyRead(30000));
            QCOMPARE(p->readLine(), QByteArray("ready\n"));
        }
        a.write("go\n");
        b.write("go\n");
        a.closeWriteChannel();
        b.closeWriteChannel();
        QVERIFY(a.waitForFinished(120000));
        QVERIFY(b.waitForFinished(120000));
        const QByteArray errors = a.readAllStandardError() + b.readAllStandardError();
        QVERIFY2(a.exitStatus() == QProcess::NormalExit && b.exitStatus() == QProcess::NormalExit, errors.constData());
        QVERIFY2(a.exitCode() == 0 && b.exitCode() == 0, errors.constData());
        qInfo().noquote() << QString::fromUtf8(errors).trimmed(); // how many saves each seat needed

        QStringList numbers = QString::fromUtf8(a.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        numbers += QString::fromUtf8(b.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(numbers.size(), 2 * PerProcess);
        QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), 2 * PerProcess);

        auto db = dao::Database::open(path, data::MainPassword());
        QCOMPARE(rows(*db, QStringLiteral("药品销售")), 2 * PerProcess);
        QCOMPARE(rows(*db, QStringLiteral("销售药品")), 2 * PerProcess);
        QCOMPARE(counter(*db, QStringLiteral("药品销售")), 2 * PerProcess);
        for (const QString& n : numbers)
            QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM \"销售药品\" WHERE \"单号\" = ?"), {n}).toInt(), 1);
    }
};

QTEST_MAIN(tst_Counters)
#include "tst_counters.moc"

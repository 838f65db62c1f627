// The program's application-wide set-up, as main and the window benchmarks run it: what it
// installs, and that no window leaves the engine's page cache emptied when it closes (the next
// window finds the pages read before without reading and decrypting them again).
#include "alerts/AlertRecord.h"
#include "data/reporter.h"
#include "data/stockfixture.h"
#include "lists/fCHKc.h"
#include "lists/fPView.h"
#include "lists/queryview.h"
#include "platform/ui/datacontrol.h"
#include "platform/dao/connection_p.h"
#include "platform/dao/sqltext.h"
#include "platform/print/printscript.h"
#include "reports/fRptKuCun.h"
#include "shell/top/applicationsetup.h"

#include <sqlite3.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace qz;

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The pages the engine had to read from the file to read every row of table; -1 when it read none.
int pagesReadFor(dao::Database& db, const QString& table)
{
    sqlite3* handle = db.connection().db;
    int current = 0, highest = 0;
    sqlite3_db_status(handle, SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, 1);
    int rows = 0;
    db.forEachRow(QStringLiteral("SELECT * FROM ") + dao::quoteIdentifier(table), {}, [&](const QVariantList&) {
        ++rows;
        return true;
    });
    sqlite3_db_status(handle, SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, 1);
    return rows > 0 ? current : -1;
}

// A stock table of a few hundred batches: more than one page of the file.
struct StockFile : test::StockFixture {
    StockFile()
    {
        addDrug(QStringLiteral("0101001"));
        db().beginTrans();
        for (int i = 0; i < 400; ++i)
            addBatch(QStringLiteral("01|0101001|B%1|2").arg(i), QStringLiteral("01"), QStringLiteral("0101001"),
                     QStringLiteral("B%1").arg(i), 10 + i, 2);
        db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"进货日期\" = ?"), {QDate::currentDate().addDays(-30)});
        db().commitTrans();
    }
};

} // namespace

class tst_ApplicationSetup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        data::SetReporter(nullptr);
        shell::SetUpApplication(*qApp);
    }

    void init() { test::clearAlerts(); }

    void theProgramsParts()
    {
        // The alerts of the rules reach the clerk as the program's alerts.
        data::Alert(QStringLiteral("库存不足"), 3000, data::AlertSound::Warning);
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("库存不足")});
        // Qt's own texts and lists speak the program's language.
        QCOMPARE(QLocale().language(), QLocale::Chinese);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    }

    void closedWindowsKeepTheCache_data()
    {
        QTest::addColumn<std::function<void()>>("openAndClose");
        QTest::newRow("a window deleted on close") << std::function<void()>([] {
            auto* w = new QWidget;
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->show();
            w->close();
        });
        QTest::newRow("the stock window") << std::function<void()>([] {
            lists::fCHKc::ShowFromMenu();
            QVERIFY(lists::fCHKc::instance()->isVisible());
            lists::fCHKc::instance()->close();
        });
        QTest::newRow("药品库存表 and its preview") << std::function<void()>([] {
            QTemporaryDir out;
            print::PrintScript script(out.path());
            reports::fRptKuCun* w = reports::fRptKuCun::showWindow(nullptr);
            w->cbo->setCurrentIndex(0);
            QTest::mouseClick(w->cmdRptKuCun, Qt::LeftButton);
            QCOMPARE(script.previewTitles(), QStringList{QStringLiteral("药品库存表")});
            w->close();
        });
        QTest::newRow("a list in the viewer") << std::function<void()>([] {
            QVERIFY(lists::ShowQueryView(QStringLiteral("SELECT * FROM \"FCKC\""), QStringLiteral("库存")));
            QVERIFY(lists::fPView::loaded());
            lists::fPView::loaded()->close();
        });
    }

    void closedWindowsKeepTheCache()
    {
        QFETCH(std::function<void()>, openAndClose);
        StockFile f;
        QCOMPARE(pagesReadFor(f.db(), QStringLiteral("FCKC")), 0); // written just now: all in the cache
        openAndClose();
        settle();
        QCOMPARE(pagesReadFor(f.db(), QStringLiteral("FCKC")), 0);
    }

    // Seat A keeps its cache across windows; seat B, another program on the file, stores a
    // stock-in: A's stock window, opened again, shows B's row with its quantity at once.
    void anotherSeatsStockInShownAtOnce()
    {
        test::StockFixture f;
        f.db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\", "
                                      "\"进价\", \"售价\") VALUES ('1010001', '阿莫西林', '盒', '粒', 10, 2, 3)"));
        f.db().execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '一库')"));
        f.db().execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '供货甲', 0)"));
        f.db().beginTrans();
        for (int i = 0; i < 300; ++i)
            f.addBatch(QStringLiteral("011010001A%1").arg(i), QStringLiteral("01"), QStringLiteral("1010001"),
                       QStringLiteral("A%1").arg(i), 1, 2);
        f.db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"进货日期\" = ?"), {QDate::currentDate().addDays(-30)});
        f.db().commitTrans();

        lists::fCHKc::ShowFromMenu();
        QCOMPARE(lists::fCHKc::instance()->Dta->caption(), QStringLiteral("共有:300 条记录; 第 300 条"));
        lists::fCHKc::instance()->close();
        settle();
        QCOMPARE(pagesReadFor(f.db(), QStringLiteral("FCKC")), 0); // the stock table stayed in the cache

        QProcess seatB;
        seatB.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_seat"), {f.path(), "1", "0"});
        QVERIFY(seatB.waitForReadyRead(30000)); // "ready"
        seatB.write("go\n");
        seatB.closeWriteChannel();
        QVERIFY(seatB.waitForFinished(60000));
        QVERIFY2(seatB.exitCode() == 0, seatB.readAllStandardError().constData());

        // The stock-in of 10 and 5 of batch B1, received today: the last row the window loads.
        lists::fCHKc::ShowFromMenu();
        lists::fCHKc* w = lists::fCHKc::instance();
        QCOMPARE(w->Dta->caption(), QStringLiteral("共有:301 条记录; 第 301 条"));
        QCOMPARE(w->txtPiHao->text(), QStringLiteral("B1"));
        QCOMPARE(w->txtShuLiang->text(), QStringLiteral("15"));
        w->close();
        settle();
    }

    // What the check above counts: a cache that was emptied must read the table again.
    void anEmptiedCacheReadsAgain()
    {
        StockFile f;
        QCOMPARE(pagesReadFor(f.db(), QStringLiteral("FCKC")), 0);
        sqlite3_db_release_memory(f.db().connection().db);
        QVERIFY(pagesReadFor(f.db(), QStringLiteral("FCKC")) > 10);
    }
};

QTEST_MAIN(tst_ApplicationSetup)
#include "tst_applicationsetup.moc"

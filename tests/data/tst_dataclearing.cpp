// The clearings of documents: the emptying of a system not yet in real use (chosen kinds, the
// batch stock, the catalogue) and the clearing of old documents before a day. Each is one
// transaction that leaves the file as it was when it fails or is refused.
#include "data/dataclearing.h"
#include "data/documentkinds.h"
#include "data/passwords.h"
#include "data/readinmarks.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "support/testhome.h"

#include <QtTest>

using namespace qz;

namespace {

const QString ThisComputer = QStringLiteral("PC-HERE");

std::unique_ptr<dao::Database> openFile(const QString& path)
{
    return dao::Database::open(path, data::MainPassword());
}

// Drugs D1..D5; D1 in stock, D2 on a stock-in line, D3 on a sales line; D4 and D5 named by nothing.
void fillSample(dao::Database& db)
{
    for (const char* code : {"D1", "D2", "D3", "D4", "D5"})
        db.execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES (?, ?)"),
                   {QString::fromLatin1(code), QStringLiteral("药") + QString::fromLatin1(code)});
    db.execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"数量\") VALUES (?, ?, ?, ?)"),
               {QStringLiteral("01D1B1"), QStringLiteral("01"), QStringLiteral("D1"), 5});
    const QDate day(2024, 3, 1);
    db.execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\", \"日期\") VALUES ('RK240301001', ?)"), {day});
    db.execute(QStringLiteral("INSERT INTO \"入库药品\" (\"单号\", \"Dindex\", \"编号\") VALUES ('RK240301001', 1, 'D2')"));
    db.execute(QStringLiteral("INSERT INTO \"药品销售\" (\"单号\", \"日期\") VALUES ('XS240301001', ?)"), {day});
    db.execute(QStringLiteral("INSERT INTO \"销售药品\" (\"单号\", \"Dindex\", \"编号\") VALUES ('XS240301001', 1, 'D3')"));
    db.execute(QStringLiteral("INSERT INTO \"采购计划\" (\"单号\", \"日期\") VALUES ('CG240301001', ?)"), {day});
    db.execute(QStringLiteral("INSERT INTO \"采购药品\" (\"单号\", \"Dindex\", \"编号\") VALUES ('CG240301001', 1, 'D2')"));
    // Both read in from exchange files.
    data::MarkReadIn(db, data::DocumentKind::StockIn, QStringLiteral("RK240301001"));
    data::MarkReadIn(db, data::DocumentKind::Sale, QStringLiteral("XS240301001"));
}

// The numbers of the documents marked as read in.
QStringList marked(dao::Database& db)
{
    QStringList out;
    db.forEachRow(QStringLiteral("SELECT \"单号\" FROM \"%1\" ORDER BY \"单号\"").arg(data::ReadInDocumentsTable), {},
                  [&](const QVariantList& row) {
                      out << row.at(0).toString();
                      return true;
                  });
    return out;
}

int rows(dao::Database& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toInt();
}

QStringList numbers(dao::Database& db, const QString& table)
{
    QStringList out;
    db.forEachRow(QStringLiteral("SELECT \"单号\" FROM \"%1\" ORDER BY \"单号\"").arg(table), {},
                  [&](const QVariantList& row) {
                      out << row.at(0).toString();
                      return true;
                  });
    return out;
}

// One document of the kind at the moment, with `lines` lines of drug D1.
void addDocument(dao::Database& db, const data::DocumentKindInfo& kind, const QString& number,
                 const QDateTime& at, int lines)
{
    db.execute(QStringLiteral("INSERT INTO \"%1\" (\"单号\", \"日期\") VALUES (?, ?)").arg(kind.headerTable),
               {number, at});
    for (int i = 1; i <= lines; ++i)
        db.execute(QStringLiteral("INSERT INTO \"%1\" (\"单号\", \"Dindex\", \"编号\") VALUES (?, ?, 'D1')")
                       .arg(kind.lineTable),
                   {number, i});
}

// For every kind: a document at 23:59:59 the day before the bound (2 lines), one at 00:00:00 on
// the day (1 line) and one a year earlier (3 lines); two suppliers and a customer with amounts;
// a batch row.
void fillDatedSample(dao::Database& db, const QDate& bound)
{
    db.execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES ('D1', '阿莫西林')"));
    db.execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"数量\") VALUES ('01D1B1', '01', 'D1', 5)"));
    db.execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\", \"发生金额\") VALUES ('001', '甲药业', 1200.5), ('002', '乙药业', -30)"));
    db.execute(QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"发生金额\") VALUES ('001', '丙药房', 88.25)"));
    for (const data::DocumentKindInfo& kind : data::DocumentKinds()) {
        addDocument(db, kind, kind.prefix + QStringLiteral("-BEFORE"), QDateTime(bound.addDays(-1), QTime(23, 59, 59)), 2);
        addDocument(db, kind, kind.prefix + QStringLiteral("-ON"), QDateTime(bound, QTime(0, 0, 0)), 1);
        addDocument(db, kind, kind.prefix + QStringLiteral("-OLD"), QDateTime(bound.addYears(-1), QTime(9, 30)), 3);
    }
}

void addSeat(dao::Database& db, const QString& user, const QString& computer)
{
    db.execute(QStringLiteral("INSERT INTO \"NetUser\" (\"UserName\", \"Time\", \"Computer\") VALUES (?, ?, ?)"),
               {user, QDateTime::currentDateTime(), computer});
}

} // namespace

class tst_DataClearing : public QObject {
    Q_OBJECT

private slots:
    void clearDocumentsAndStock_data()
    {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<bool>("stock");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QStringList>("emptied");
        QTest::addColumn<QStringList>("untouched");
        QTest::addColumn<QStringList>("marksLeft"); // of the documents read in
        QTest::newRow("stock-in only") << QStringList{"入库资料"} << false << 1
                                       << QStringList{"入库资料", "入库药品"}
                                       << QStringList{"药品销售", "销售药品", "采购计划", "采购药品", "FCKC"}
                                       << QStringList{"XS240301001"};
        QTest::newRow("all kinds and stock")
            << QStringList{"采购计划", "入库资料", "库存调拨", "库存损耗", "药品销售", "药品请领", "库存盘点", "库存退货"}
            << true << 4 << QStringList{"入库资料", "入库药品", "药品销售", "销售药品", "采购计划", "采购药品", "FCKC"}
            << QStringList{"药品名录"} << QStringList{};
        QTest::newRow("stock only") << QStringList{} << true << 1 << QStringList{"FCKC"}
                                    << QStringList{"入库资料", "入库药品", "药品销售", "销售药品"}
                                    << QStringList{"RK240301001", "XS240301001"};
    }
    void clearDocumentsAndStock()
    {
        QFETCH(QStringList, headers);
        QFETCH(bool, stock);
        QFETCH(int, deleted);
        QFETCH(QStringList, emptied);
        QFETCH(QStringList, untouched);
        QFETCH(QStringList, marksLeft);
        test::TestHome home;
        auto db = openFile(home.makeDataFile());
        fillSample(*db);
        const data::ClearingResult r = data::ClearDocumentsAndStock(*db, headers, stock);
        QCOMPARE(r.deleted, deleted);
        QCOMPARE(r.kept, 0);
        for (const QString& t : emptied)
            QVERIFY2(rows(*db, t) == 0, qPrintable(t));
        for (const QString& t : untouched)
            QVERIFY2(rows(*db, t) > 0, qPrintable(t));
        QCOMPARE(marked(*db), marksLeft);
        QCOMPARE(db->transactionLevel(), 0);
    }

    // A kind the clearing does not know is refused before anything is deleted, and a failure
    // in the middle takes back what went before it.
    void clearingFailsWhole()
    {
        test::TestHome home;
        auto db = openFile(home.makeDataFile());
        fillSample(*db);

        QVERIFY_THROWS_EXCEPTION(dao::EngineError,
                                 data::ClearDocumentsAndStock(*db, {"入库资料", "Users"}, false));
        QCOMPARE(rows(*db, "入库资料"), 1);
        QCOMPARE(rows(*db, "Users"), 1);

        db->execute(QStringLiteral("CREATE TRIGGER keep_stock BEFORE DELETE ON \"FCKC\" "
                                   "BEGIN SELECT RAISE(ABORT, 'locked'); END"));
        QVERIFY_THROWS_EXCEPTION(dao::EngineError,
                                 data::ClearDocumentsAndStock(*db, {"入库资料", "药品销售"}, true));
        QCOMPARE(rows(*db, "入库资料"), 1);
        QCOMPARE(rows(*db, "入库药品"), 1);
        QCOMPARE(rows(*db, "销售药品"), 1);
        QCOMPARE(rows(*db, "FCKC"), 1);
        QCOMPARE(db->transactionLevel(), 0);
    }

    // Drugs named by stock or by any document line stay (the relations would refuse them);
    // all others go in the same statement, and the count of the kept ones is told.
    void clearDrugCatalog()
    {
        test::TestHome home;
        auto db = openFile(home.makeDataFile());
        fillSample(*db);
        // A line naming the drug in other letter case names the same drug.
        db->execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES ('E1', '药E1')"));
        db->execute(QStringLiteral("INSERT INTO \"库存损耗\" (\"单号\") VALUES ('SH1')"));
        db->execute(QStringLiteral("INSERT INTO \"损耗药品\" (\"单号\", \"Dindex\", \"编号\") VALUES ('SH1', 1, 'e1')"));
        const data::ClearingResult r = data::ClearDrugCatalog(*db);
        QCOMPARE(r.deleted, 2);
        QCOMPARE(r.kept, 4);
        QStringList left;
        auto rs = db->openRecordset(QStringLiteral("SELECT \"编号\" FROM \"药品名录\" ORDER BY \"编号\""),
                                    dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            left << rs->field(0).value().toString();
        QCOMPARE(left, (QStringList{"D1", "D2", "D3", "E1"}));

        // Once nothing names them, a second clearing empties the catalogue.
        data::ClearDocumentsAndStock(*db, {"入库资料", "药品销售", "采购计划", "库存损耗"}, true);
        const data::ClearingResult second = data::ClearDrugCatalog(*db);
        QCOMPARE(second.deleted, 4);
        QCOMPARE(second.kept, 0);
    }

    // Every kind: the document of 23:59:59 the day before goes with its lines, the one of
    // 00:00:00 on the day stays with its line; suppliers' amounts start again, nothing else moves.
    void oldDocumentsBeforeTheDay()
    {
        test::TestHome home;
        auto db = openFile(home.makeDataFile());
        const QDate bound(2025, 1, 1);
        fillDatedSample(*db, bound);
        addSeat(*db, QStringLiteral("admin"), ThisComputer); // this seat itself
        for (const char* number : {"XS-BEFORE", "XS-ON", "XS-OLD"})
            data::MarkReadIn(*db, data::DocumentKind::Sale, QString::fromLatin1(number));
        data::MarkReadIn(*db, data::DocumentKind::StockIn, QStringLiteral("RK-ON"));

        QStringList told;
        const data::OldDocumentsResult r = data::ClearDocumentsBefore(
            *db, bound, [&](const QString& header) { told << data::ClearingStatusText(header); }, ThisComputer);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.documents, 16);
        QCOMPARE(r.lines, 8 * 5);
        QCOMPARE(r.suppliersReset, 2);
        QCOMPARE(told.size(), 8);
        QCOMPARE(told.first(), QStringLiteral("正在清理采购计划数据..."));
        QCOMPARE(told.last(), QStringLiteral("正在清理库存退货数据..."));

        for (const data::DocumentKindInfo& kind : data::DocumentKinds()) {
            QCOMPARE(numbers(*db, kind.headerTable), QStringList{kind.prefix + QStringLiteral("-ON")});
            QCOMPARE(numbers(*db, kind.lineTable), QStringList{kind.prefix + QStringLiteral("-ON")});
        }
        QCOMPARE(db->scalar(QStringLiteral("SELECT SUM(ABS(\"发生金额\")) FROM \"供货单位\"")).toDouble(), 0.0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT \"发生金额\" FROM \"分销客户\"")).toDouble(), 88.25);
        QCOMPARE(rows(*db, "FCKC"), 1);
        QCOMPARE(rows(*db, "药品名录"), 1);
        // The marks of the documents read in go with them; those of the documents kept stay.
        QCOMPARE(marked(*db), (QStringList{"RK-ON", "XS-ON"}));
        QCOMPARE(db->transactionLevel(), 0);
    }

    // A failure at the fifth kind takes back the four before it and the suppliers' amounts.
    void failureMidwayChangesNothing()
    {
        test::TestHome home;
        auto db = openFile(home.makeDataFile());
        const QDate bound(2025, 1, 1);
        fillDatedSample(*db, bound);
        db->execute(QStringLiteral("CREATE TRIGGER keep_sales BEFORE DELETE ON \"药品销售\" "
                                   "BEGIN SELECT RAISE(ABORT, 'locked'); END"));
        QStringList told;
        QVERIFY_THROWS_EXCEPTION(dao::EngineError,
                                 data::ClearDocumentsBefore(
                                     *db, bound, [&](const QString& h) { told << h; }, ThisComputer));
        QCOMPARE(told.size(), 5);
        QCOMPARE(told.last(), QStringLiteral("药品销售"));
        for (const data::DocumentKindInfo& kind : data::DocumentKinds()) {
            QCOMPARE(rows(*db, kind.headerTable), 3);
            QCOMPARE(rows(*db, kind.lineTable), 6);
        }
        QCOMPARE(db->scalar(QStringLiteral("SELECT \"发生金额\" FROM \"供货单位\" WHERE \"编号\" = '001'")).toDouble(), 1200.5);
        QCOMPARE(db->transactionLevel(), 0);
    }

    // Another computer's seat could be entering documents into the days cleared: refused with
    // the compaction's words, nothing changed. A row without a computer counts as another one.
    void refusedWhileAnotherComputerIsOnline_data()
    {
        QTest::addColumn<QString>("computer");
        QTest::newRow("another computer") << QStringLiteral("PC-THERE");
        QTest::newRow("no computer name") << QString();
    }
    void refusedWhileAnotherComputerIsOnline()
    {
        QFETCH(QString, computer);
        test::TestHome home;
        auto db = openFile(home.makeDataFile());
        const QDate bound(2025, 1, 1);
        fillDatedSample(*db, bound);
        addSeat(*db, QStringLiteral("张三"), computer);

        const data::OldDocumentsResult r = data::ClearDocumentsBefore(*db, bound, {}, ThisComputer);
        QVERIFY(!r.ok);
        QVERIFY2(r.message.startsWith(QStringLiteral("其他计算机上的操作员正在使用系统：张三")), qPrintable(r.message));
        QVERIFY(r.message.endsWith(QStringLiteral("请他们退出系统后再试，数据文件未改动")));
        QCOMPARE(r.documents, 0);
        for (const data::DocumentKindInfo& kind : data::DocumentKinds())
            QCOMPARE(rows(*db, kind.headerTable), 3);
        QCOMPARE(db->scalar(QStringLiteral("SELECT \"发生金额\" FROM \"供货单位\" WHERE \"编号\" = '001'")).toDouble(), 1200.5);
        QCOMPARE(db->transactionLevel(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_DataClearing)
#include "tst_dataclearing.moc"

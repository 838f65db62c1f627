// Posting the lines of an imported stock-in or sales document into the batch stock, each into the
// row of its own price, read from the line tables' own rows.
#include "data/importposting.h"
#include "data/stockkey.h"
#include "platform/ui/messageboxscript.h"
#include "stockfixture.h"

#include <QtTest>

using namespace qz;

namespace {

const QString Room = QStringLiteral("01");
const QString Drug = QStringLiteral("2030011");
const QDate DocDate(2026, 3, 9);

// One 入库药品 or 销售药品 row as the exchange file holds it, read back as the import reads it.
data::ImportedStockLine importedLine(test::StockFixture& f, bool sales, const QString& batch, const QString& unit,
                                     double qty, const QString& form = QStringLiteral("胶囊剂"))
{
    if (sales) {
        f.db().execute(QStringLiteral("INSERT INTO \"药品销售\" (\"单号\", \"日期\") VALUES ('XS1', ?)"), {DocDate});
        f.db().execute(QStringLiteral("INSERT INTO \"销售药品\" (\"单号\", \"Dindex\", \"编号\", \"名称\", \"规格\", \"单位\", \"数量\", "
                                      "\"进价\", \"单价\", \"零售价\", \"批号\", \"效期\", \"产地\", \"批准文号\", \"生产企业\", "
                                      "\"剂型\", \"包装规格\") VALUES ('XS1', 1, ?, '阿莫西林胶囊', '0.25g', ?, ?, 1.2, 1.6, 1.9, ?, "
                                      "?, '石家庄', '国药准字H1', '石药集团', ?, '24粒/盒')"),
                       {Drug, unit, qty, batch, QDate(2027, 6, 30), form});
    } else {
        f.db().execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\", \"日期\") VALUES ('RK1', ?)"), {DocDate});
        f.db().execute(QStringLiteral("INSERT INTO \"入库药品\" (\"单号\", \"Dindex\", \"编号\", \"名称\", \"规格\", \"单位\", \"数量\", "
                                      "\"进价\", \"售价\", \"售价2\", \"零售价\", \"批号\", \"效期\", \"产地\", \"批准文号\", "
                                      "\"生产企业\", \"剂型\", \"包装规格\") VALUES ('RK1', 1, ?, '阿莫西林胶囊', '0.25g', ?, ?, 12, "
                                      "15, 14, 18, ?, ?, '石家庄', '国药准字H1', '石药集团', ?, '24粒/盒')"),
                       {Drug, unit, qty, batch, QDate(2027, 6, 30), form});
    }
    auto rs = f.db().openRecordset(sales ? QStringLiteral("SELECT * FROM \"销售药品\"") : QStringLiteral("SELECT * FROM \"入库药品\""),
                                   dao::RecordsetType::Snapshot);
    return data::ImportedStockLine::fromRecordset(*rs);
}

} // namespace

class tst_ImportPosting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ui::MessageBoxScript::setNonBlocking(true); }

    void postImportedLine_data();
    void postImportedLine();
    void saleWithoutItsRow_data();
    void saleWithoutItsRow();
    void keyOfAnotherBatchIsRefused();
    void failedRowIsAbandoned();
};

void tst_ImportPosting::postImportedLine_data()
{
    QTest::addColumn<bool>("sales");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("batch");
    QTest::addColumn<QString>("storedKey"); // empty: nothing stored
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("lineQty");
    QTest::addColumn<double>("loose"); // dblShuLiang as the import converts it
    QTest::addColumn<QString>("postedKey");
    QTest::addColumn<double>("qtyAfter");
    QTest::addColumn<int>("rowsAfter");

    const QString bare = Room + Drug + "K0508";
    // Stored rows hold 12 a 粒. A line goes to the row of its own price per 粒, never to another.
    QTest::newRow("stock-in at the price of the row without price text adds to it")
        << false << -1 << "K0508" << bare << "粒" << 30.0 << 30.0 << bare << 130.0 << 1;
    QTest::newRow("stock-in at another price than the row without price text gets its own row")
        << false << -1 << "K0508" << bare << "盒" << 3.0 << 30.0 << bare + "1.2000" << 30.0 << 2;
    // 12 a 盒 of 10 粒 is 1.2 a 粒: the batch's key carries the loose price.
    QTest::newRow("stock-in finds the row keyed with the line's loose price")
        << false << -1 << "K0508" << bare + "1.2000" << "盒" << 3.0 << 30.0 << bare + "1.2000" << 130.0 << 1;
    QTest::newRow("stock-in of 盒 does not take the row keyed with the price per 盒")
        << false << -1 << "K0508" << bare + "12" << "盒" << 3.0 << 30.0 << bare + "1.2000" << 30.0 << 2;
    QTest::newRow("stock-in finds the row keyed with the formatted price")
        << false << -1 << "K0508" << bare + "12." << "粒" << 30.0 << 30.0 << bare + "12." << 130.0 << 1;
    QTest::newRow("stock-in beside another price's key creates a second row")
        << false << -1 << "K0508" << bare + "11" << "盒" << 3.0 << 30.0 << bare + "1.2000" << 30.0 << 2;
    // A sale takes stock that is there: without a row of its price, the batch's one row.
    QTest::newRow("sale at another price than the batch's one row takes that row")
        << true << 0 << "K0508" << bare + "11" << "盒" << 3.0 << 30.0 << bare + "11" << 70.0 << 1;
    QTest::newRow("whole unit, ratio 10, creates 20 粒") << false << -1 << "K0508" << QString() << "盒" << 2.0 << 20.0
                                                          << bare + "1.2000" << 20.0 << 1;
    QTest::newRow("sales of an existing batch may go negative") << true << 0 << "K0508" << bare + "0.1200" << "盒" << 13.0
                                                                << 130.0 << bare + "0.1200" << -30.0 << 1;
    QTest::newRow("any other mode sets") << false << 3 << "K0508" << bare << "粒" << 7.0 << 7.0 << bare << 7.0 << 1;
    QTest::newRow("quote and hash in the batch") << false << -1 << "K'#8" << QString() << "盒" << 1.0 << 10.0
                                                 << Room + Drug + "K'#81.2000" << 10.0 << 1;
}

void tst_ImportPosting::postImportedLine()
{
    QFETCH(bool, sales);
    QFETCH(int, mode);
    QFETCH(QString, batch);
    QFETCH(QString, storedKey);
    QFETCH(QString, unit);
    QFETCH(double, lineQty);
    QFETCH(double, loose);
    QFETCH(QString, postedKey);
    QFETCH(double, qtyAfter);
    QFETCH(int, rowsAfter);

    test::StockFixture f;
    f.addDrug(Drug);
    if (!storedKey.isEmpty())
        f.addBatch(storedKey, Room, Drug, batch, 100, 12);
    const data::ImportedStockLine line = importedLine(f, sales, batch, unit, lineQty);
    QVERIFY(data::PostImportedStockLine(qint16(mode), Room, Drug, batch, loose, line, DocDate));
    QVERIFY(f.alertTexts().isEmpty());
    QCOMPARE(f.stockRows(), rowsAfter);
    QCOMPARE(f.stock(postedKey, QStringLiteral("数量")).toDouble(), qtyAfter);
    if (storedKey != postedKey && !storedKey.isEmpty())
        QCOMPARE(f.stock(storedKey, QStringLiteral("数量")).toDouble(), 100.0);

    dao::Recordset& stock = *data::Shared().StockRs;
    QCOMPARE(stock.index(), QStringLiteral("编号"));
    QCOMPARE(stock.field(QStringLiteral("Index")).toString(), postedKey);

    if (storedKey == postedKey)
        return;
    // A created row: the line's batch data, the loose unit, the document's date.
    QCOMPARE(f.stock(postedKey, QStringLiteral("单位")).toString(), QStringLiteral("粒"));
    QCOMPARE(f.stock(postedKey, QStringLiteral("条码")).toString(), QStringLiteral("Null"));
    QCOMPARE(f.stock(postedKey, QStringLiteral("进货日期")).toDate(), DocDate);
    QCOMPARE(f.stock(postedKey, QStringLiteral("效期")).toDate(), QDate(2027, 6, 30));
    QCOMPARE(f.stock(postedKey, QStringLiteral("批号")).toString(), batch);
    QCOMPARE(f.stock(postedKey, QStringLiteral("剂型")).toString(), QStringLiteral("胶囊剂"));
    QCOMPARE(f.stock(postedKey, QStringLiteral("产地")).toString(), QStringLiteral("石家庄"));
    // Prices per loose unit: a line's prices per 盒 divided by its 10 粒.
    const double per = unit == QStringLiteral("盒") ? 10.0 : 1.0;
    QCOMPARE(f.stock(postedKey, QStringLiteral("进价")).toDouble(), (sales ? 1.2 : 12.0) / per);
    QCOMPARE(f.stock(postedKey, QStringLiteral("售价")).toDouble(), (sales ? 1.6 : 15.0) / per);
    QCOMPARE(f.stock(postedKey, QStringLiteral("售价2")).toDouble(), (sales ? 1.6 : 14.0) / per);
    QCOMPARE(f.stock(postedKey, QStringLiteral("零售价")).toDouble(), (sales ? 1.9 : 18.0) / per);
}

// A sales line whose batch has no row of its 进价 in the room: the row whose 进价 shows as the
// line's at eight decimals, else the batch's one row is taken, and the line learns that row's
// 进价; among several rows nothing is posted and the line, the batch and the rows' prices are
// named (with all their digits where two show alike). A batch with no row in the room gets one,
// keyed with the line's price, holding the sale below zero.
void tst_ImportPosting::saleWithoutItsRow_data()
{
    QTest::addColumn<QList<double>>("rowPrices"); // per 粒, each row 100 粒
    QTest::addColumn<double>("linePrice");        // 进价 a 粒 as the file carries it
    QTest::addColumn<int>("taken");               // the row taken; -1: refused; -2: a row made
    QTest::addColumn<bool>("otherPrice");
    QTest::addColumn<QString>("refusal");
    const double p24 = 12.32 / 24;
    const QString head = QStringLiteral("第3行药品2030011（批号K0508）的进价0.513元/粒在库房01中没有库存记录，");
    QTest::newRow("its own price among two") << QList<double>{0.5125, p24} << p24 << 1 << false << QString();
    QTest::newRow("three decimals between two rows")
        << QList<double>{0.5125, p24} << 0.513 << -1 << false
        << head + QStringLiteral("该批号在此库房的库存记录进价为0.5125元/粒、0.51333333元/粒，不能确定从哪一条出库，导入单据不成功！");
    QTest::newRow("the price as shown, between two rows") << QList<double>{0.5125, p24} << 0.51333333 << 1 << true << QString();
    QTest::newRow("the price as shown by two rows")
        << QList<double>{0.513333331, 0.513333334} << 0.51333333 << -1 << false
        << QStringLiteral("第3行药品2030011（批号K0508）的进价0.51333333元/粒在库房01中没有库存记录，该批号在此库房的库存记录进价为"
                          "0.513333331元/粒、0.513333334元/粒，不能确定从哪一条出库，导入单据不成功！");
    QTest::newRow("the batch's one row, of another price") << QList<double>{p24} << 0.513 << 0 << true << QString();
    QTest::newRow("no row of the batch") << QList<double>{} << 0.513 << -2 << false << QString();
}

void tst_ImportPosting::saleWithoutItsRow()
{
    QFETCH(QList<double>, rowPrices);
    QFETCH(double, linePrice);
    QFETCH(int, taken);
    QFETCH(bool, otherPrice);
    QFETCH(QString, refusal);
    test::StockFixture f;
    f.addDrug(Drug);
    QStringList keys;
    for (double p : rowPrices) {
        keys << data::StockBatchKey(Room, Drug, QStringLiteral("K0508"), p);
        f.addBatch(keys.last(), Room, Drug, QStringLiteral("K0508"), 100, p);
    }
    data::ImportedStockLine line = importedLine(f, true, QStringLiteral("K0508"), QStringLiteral("粒"), 5);
    line.costPrice = linePrice;
    data::ImportedLinePosting posted;
    const bool ok = data::PostImportedStockLine(f.db(), 0, Room, Drug, QStringLiteral("K0508"), 5, line, DocDate, &posted, 3);
    if (taken == -1) {
        QVERIFY(!ok);
        QVERIFY(posted.refused);
        QCOMPARE(f.alertTexts(), QStringList{refusal});
        QCOMPARE(f.stockRows(), int(rowPrices.size()));
        for (const QString& key : keys)
            QCOMPARE(f.stock(key, QStringLiteral("数量")).toDouble(), 100.0);
        return;
    }
    QVERIFY(ok);
    QVERIFY(f.alertTexts().isEmpty());
    if (taken == -2) {
        const QString key = data::StockBatchKey(Room, Drug, QStringLiteral("K0508"), linePrice);
        QCOMPARE(f.stockRows(), 1);
        QCOMPARE(posted.key, key);
        QVERIFY(posted.newRow);
        QCOMPARE(posted.after, -5.0);
        QCOMPARE(f.stock(key, QStringLiteral("数量")).toDouble(), -5.0);
        QCOMPARE(f.stock(key, QStringLiteral("进价")).toDouble(), linePrice);
        QCOMPARE(f.stock(key, QStringLiteral("售价")).toDouble(), 1.6);
        QCOMPARE(f.stock(key, QStringLiteral("售价2")).toDouble(), 1.6);
        return;
    }
    QCOMPARE(f.stockRows(), int(rowPrices.size()));
    QCOMPARE(posted.key, keys.at(taken));
    QCOMPARE(posted.otherPrice, otherPrice);
    QCOMPARE(posted.rowCost.toDouble(), rowPrices.at(taken));
    QCOMPARE(posted.before, 100.0);
    QCOMPARE(posted.after, 95.0);
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(f.stock(keys.at(i), QStringLiteral("数量")).toDouble(), i == taken ? 95.0 : 100.0);
}

void tst_ImportPosting::keyOfAnotherBatchIsRefused()
{
    test::StockFixture f;
    f.addDrug(Drug);
    // Batch B001 at 11.2 a 粒 has the key that batch B0011 has at 1.2 a 粒.
    const QString key = Room + Drug + "B00111.2000";
    f.addBatch(key, Room, Drug, QStringLiteral("B001"), 100, 11.2);
    const data::ImportedStockLine line = importedLine(f, false, QStringLiteral("B0011"), QStringLiteral("盒"), 3);
    QVERIFY(!data::PostImportedStockLine(-1, Room, Drug, QStringLiteral("B0011"), 30, line, DocDate));
    QCOMPARE(f.alertTexts(), QStringList{QStringLiteral("库房 01 中药品 2030011 批号为 B0011 的库存索引与另一批号或进价的库存记录相同，"
                                                        "不能更新库存！请在‘库存’->‘库存药品资料’中核对此药品的批号和进价。")});
    QCOMPARE(f.stock(key, QStringLiteral("数量")).toDouble(), 100.0);
    QCOMPARE(f.stockRows(), 1);
}

void tst_ImportPosting::failedRowIsAbandoned()
{
    test::StockFixture f;
    f.addDrug(Drug);
    data::ImportedStockLine line = importedLine(f, false, QStringLiteral("K0508"), QStringLiteral("盒"), 3);
    line.dosageForm = QString(36, u'剂');
    QVERIFY(!data::PostImportedStockLine(-1, Room, Drug, QStringLiteral("K0508"), 30, line, DocDate));
    QCOMPARE(f.alertTexts(), QStringList{QStringLiteral("错误号：3421\n由于数据类型不同或转换错误，导致更新数据失败!")});
    QCOMPARE(f.stockRows(), 0);
    // The shared recordset is not left half-edited: the next line posts.
    line.dosageForm = QStringLiteral("胶囊剂");
    QVERIFY(data::PostImportedStockLine(-1, Room, Drug, QStringLiteral("K0508"), 30, line, DocDate));
    QCOMPARE(f.stock(Room + Drug + "K05081.2000", QStringLiteral("数量")).toDouble(), 30.0);
}

QTEST_MAIN(tst_ImportPosting)
#include "tst_importposting.moc"

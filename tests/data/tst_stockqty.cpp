// Unit conversion, stock totals and the batch check before a stock-out is saved.
#include "alerts/cMsg.h"
#include "data/opendatafile.h"
#include "data/druglookup.h"
#include "data/stockqty.h"
#include "platform/dao/engineerror.h"
#include "platform/ui/messageboxscript.h"
#include "stockfixture.h"

#include <QtTest>

using namespace qz;

namespace {
// Checks how stock quantities are converted between a drug's whole and loose unit, summed per
// room, and matched to one batch by key and price. Most tests build their own StockFixture, add
// drugs and batches to it, call a function of the data namespace, and compare the result with the
// alerts raised or the engine error thrown. The functions under test work on the shared data
// objects, so several tests also check which index and record those objects are left on.
// Table-driven tests take their rows from the slot of the same name ending in _data.
const QString Drug = QStringLiteral("2030011");
// Compared as a whole with the recorded alerts, so any change to the wording of this message has
// to be made here too.
const QString SeekAlert = QStringLiteral("没有找到该批号的库存数据！请确认药品编号或批号是否正确！");
} // namespace

class tst_StockQty : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the first test function, so the setting is in force for
    // every case below.
    void initTestCase() { ui::MessageBoxScript::setNonBlocking(true); }

    // Qt Test pairs this slot with toLooseQty by name and runs the test once per row. Renaming one
    // without the other breaks the pairing, and QFETCH then finds no data.
    void toLooseQty_data();
    void toLooseQty();
    void toLooseQtyOfUnknownDrug();
    void toLooseQtyWithoutPackRatio();
    void getStockQty_data();
    void getStockQty();
    void packRatioRule_data();
    void packRatioRule();
    void getStockQtyWithoutDataFile();
    void olderFileGetsTheStockIndexWhenOpened();
    void batchBookQty();
    void seekStockBatch_data();
    void seekStockBatch();
};

void tst_StockQty::toLooseQty_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("loose");
    // The test gives the drug 10 支 to the 盒, so 3 盒 become 3 * 10 = 30.
    QTest::newRow("whole unit") << "盒" << 3.0 << 30.0;
    QTest::newRow("loose unit") << "支" << 30.0 << 30.0;
    QTest::newRow("empty unit counts as loose") << "" << 3.0 << 3.0;
    QTest::newRow("other unit counts as loose") << "箱" << 3.0 << 3.0;
    // 0.25 * 10 = 2.5: the result is not rounded to whole loose units.
    QTest::newRow("fraction of a whole unit") << "盒" << 0.25 << 2.5;
    QTest::newRow("negative") << "盒" << -2.0 << -20.0;
}

void tst_StockQty::toLooseQty()
{
    QFETCH(QString, unit);
    QFETCH(double, qty);
    QFETCH(double, loose);
    test::StockFixture f;
    f.addDrug(Drug, QStringLiteral("注射液"), QStringLiteral("盒"), QStringLiteral("支"), 10);
    // A second drug with other units and another ratio. A lookup that stopped on this record would
    // hand back 片 as the loose unit, not 支.
    f.addDrug(QStringLiteral("2030012"), QStringLiteral("片"), QStringLiteral("瓶"), QStringLiteral("片"), 100);
    // A marker value, so the check below proves that the call really wrote the argument.
    QString looseUnit = QStringLiteral("untouched");
    QCOMPARE(data::ToLooseQty(Drug, unit, qty, looseUnit), loose);
    // The loose unit is handed back whichever unit was passed in, including the empty one and 箱.
    QCOMPARE(looseUnit, QStringLiteral("支"));
    // The conversion has a side effect that is pinned here: the shared catalogue recordset stays
    // on index 编号, positioned at the drug that was looked up.
    QCOMPARE(data::Shared().DrugCatalogRs->index(), QStringLiteral("编号"));
    QCOMPARE(data::Shared().DrugCatalogRs->field(QStringLiteral("编号")).toString(), Drug);
    QVERIFY(f.alertTexts().isEmpty());
}

void tst_StockQty::toLooseQtyOfUnknownDrug()
{
    test::StockFixture f;
    f.addDrug(Drug);
    QString looseUnit = QStringLiteral("untouched");
    // An unknown drug gives 0 and a single alert rather than an exception, and the caller's loose
    // unit keeps its old value. A caller can't tell this 0 from a real zero quantity by the return
    // value alone.
    QCOMPARE(data::ToLooseQty(QStringLiteral("9999999"), QStringLiteral("盒"), 3, looseUnit), 0.0);
    QCOMPARE(looseUnit, QStringLiteral("untouched"));
    QCOMPARE(f.alertTexts(), QStringList{QStringLiteral("未找到药品名录!不能更新该药品库存!请查找录入药品编号是否正确。")});
    // QCOMPARE leaves the function when it fails, so the entry is read only after the expected
    // alert text was found.
    QCOMPARE(alerts::AlertRecord::entries().at(0).sound, int(alerts::AlertSoundWarning));
}

// An empty 整散比 is no ratio: the whole unit of a drug of two units is the caller's error (as
// the catalogue's rescale of batch rows meets it), never 0 of stock; every other unit, and the
// one unit of a drug that has one, as it stands.
void tst_StockQty::toLooseQtyWithoutPackRatio()
{
    test::StockFixture f;
    f.addDrug(Drug, QStringLiteral("注射液"), QStringLiteral("盒"), QStringLiteral("支"), QVariant());
    // Both units are 瓶, so this drug needs no ratio and the empty one does no harm.
    f.addDrug(QStringLiteral("2030012"), QStringLiteral("片"), QStringLiteral("瓶"), QStringLiteral("瓶"), QVariant());
    QString looseUnit;
    QCOMPARE(data::ToLooseQty(Drug, QStringLiteral("支"), 30, looseUnit), 30.0);
    QCOMPARE(data::ToLooseQty(Drug, QStringLiteral("箱"), 3, looseUnit), 3.0);
    QCOMPARE(data::ToLooseQty(QStringLiteral("2030012"), QStringLiteral("瓶"), 3, looseUnit), 3.0);
    // Starts at 0 so that a call which throws nothing fails the comparison with 94.
    int thrown = 0;
    try {
        data::ToLooseQty(Drug, QStringLiteral("盒"), 3, looseUnit);
    } catch (const dao::EngineError& e) {
        thrown = e.number();
    }
    QCOMPARE(thrown, 94);
    // The refusal reaches the caller as an exception only; no alert is raised along with it.
    QVERIFY(f.alertTexts().isEmpty());
}

void tst_StockQty::getStockQty_data()
{
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("drug");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("total");
    // 25 + -5 = 20: a negative batch reduces the total, it is not skipped.
    QTest::newRow("loose unit, batches 25 and -5") << "01" << Drug << "支" << 20.0;
    // The same 20 支 shown in 盒: 20 / 10 = 2.
    QTest::newRow("whole unit, ratio 10") << "01" << Drug << "盒" << 2.0;
    // This drug's units are ml (whole) and ML (loose), differing only in case. Asked for in ML the
    // 200 stands; a comparison that ignored case would divide by 10 and give 20.
    QTest::newRow("whole unit compared exactly") << "01" << "2030013" << "ML" << 200.0;
    QTest::newRow("other room") << "02" << Drug << "支" << 7.0;
    // A drug in the catalogue with no batch rows totals 0, not an error.
    QTest::newRow("drug without rows") << "01" << "2030012" << "盒" << 0.0;
    // The quote belongs to the room code and has to reach the query as data. Pasted unescaped into
    // SQL text it would end the literal early.
    QTest::newRow("room code with a quote") << "0'1" << Drug << "支" << 4.0;
}

void tst_StockQty::getStockQty()
{
    QFETCH(QString, room);
    QFETCH(QString, drug);
    QFETCH(QString, unit);
    QFETCH(double, total);
    test::StockFixture f;
    f.addDrug(Drug, QStringLiteral("注射液"), QStringLiteral("盒"), QStringLiteral("支"), 10);
    f.addDrug(QStringLiteral("2030012"));
    f.addDrug(QStringLiteral("2030013"), QStringLiteral("口服液"), QStringLiteral("ml"), QStringLiteral("ML"), 10);
    f.addBatch(QStringLiteral("012030011A25"), QStringLiteral("01"), Drug, QStringLiteral("A"), 25, 2);
    f.addBatch(QStringLiteral("012030011B3"), QStringLiteral("01"), Drug, QStringLiteral("B"), -5, 3);
    // The same drug and batch name in another room; its 7 must not leak into the total of room 01.
    f.addBatch(QStringLiteral("022030011A2"), QStringLiteral("02"), Drug, QStringLiteral("A"), 7, 2);
    f.addBatch(QStringLiteral("0'12030011A2"), QStringLiteral("0'1"), Drug, QStringLiteral("A"), 4, 2);
    f.addBatch(QStringLiteral("012030013A2"), QStringLiteral("01"), QStringLiteral("2030013"), QStringLiteral("A"), 200, 2);
    QCOMPARE(data::GetStockQty(room, drug, unit), total);
}

// One batch's own book quantity (what a stock-taking proposes), never the drug's total.
void tst_StockQty::batchBookQty()
{
    test::StockFixture f;
    f.addDrug(Drug, QStringLiteral("注射液"), QStringLiteral("盒"), QStringLiteral("支"), 10);
    f.addBatch(QStringLiteral("012030011A2"), QStringLiteral("01"), Drug, QStringLiteral("A"), 25, 2);
    f.addBatch(QStringLiteral("012030011B3"), QStringLiteral("01"), Drug, QStringLiteral("B"), 5, 3);
    const QString a = QStringLiteral("A");
    // Batch B of the same drug holds 5 more, so a result of 30 would mean the batch was ignored.
    QCOMPARE(data::BatchBookQty(f.db(), QStringLiteral("01"), Drug, a, 2, QStringLiteral("支")), std::optional<double>(25));
    // The batch keeps 2 a 支; a line in 盒 shows it at 20 a 盒.
    QCOMPARE(data::BatchBookQty(f.db(), QStringLiteral("01"), Drug, a, 20, QStringLiteral("盒")), std::optional<double>(2.5));
    // The price goes with the unit of the line: 2 a 盒 would be 0.2 a 支, which no batch has. The
    // answer is nullopt, which stays distinct from a batch whose book quantity is 0.
    QCOMPARE(data::BatchBookQty(f.db(), QStringLiteral("01"), Drug, a, 2, QStringLiteral("盒")), std::nullopt);
    // Price 3 exists in this room, but on batch B; batch and price must both match the same row.
    QCOMPARE(data::BatchBookQty(f.db(), QStringLiteral("01"), Drug, a, 3, QStringLiteral("支")), std::nullopt);
    QCOMPARE(data::BatchBookQty(f.db(), QStringLiteral("02"), Drug, a, 2, QStringLiteral("支")), std::nullopt);
}

// One rule decides a drug's pack ratio, in ToLooseQty and in GetStockQty's statement alike: a
// drug whose loose unit is empty or is its whole unit has one unit and ratio 1, whatever
// 整散比 holds; a drug of two units whose 整散比 is empty, 0, below 0 or a text has none, and a
// quantity in its whole unit is refused naming the drug, where it is asked for in the loose unit
// or in no unit as it stands.
void tst_StockQty::packRatioRule_data()
{
    QTest::addColumn<QString>("whole");
    QTest::addColumn<QVariant>("loose");
    QTest::addColumn<QVariant>("ratio");
    QTest::addColumn<double>("perWhole"); // loose units in one whole unit; 0: refused
    const QVariant none;
    const QString box = QStringLiteral("盒");
    const QVariant pill(QStringLiteral("粒"));
    QTest::newRow("two units, 7") << box << pill << QVariant(7) << 7.0;
    QTest::newRow("two units, 2.5") << box << pill << QVariant(2.5) << 2.5;
    QTest::newRow("two units, 1") << box << pill << QVariant(1) << 1.0;
    QTest::newRow("two units, empty") << box << pill << none << 0.0;
    QTest::newRow("two units, 0") << box << pill << QVariant(0) << 0.0;
    QTest::newRow("two units, below 0") << box << pill << QVariant(-2) << 0.0;
    QTest::newRow("two units, a text") << box << pill << QVariant(QStringLiteral("十")) << 0.0;
    // BOX and box count as two different units, so the ratio 7 applies. Ignoring case would make
    // this a drug of one unit with ratio 1.
    QTest::newRow("two units by case") << QStringLiteral("BOX") << QVariant(QStringLiteral("box")) << QVariant(7) << 7.0;
    QTest::newRow("one unit, 7") << box << QVariant(box) << QVariant(7) << 1.0;
    QTest::newRow("one unit, empty") << box << QVariant(box) << none << 1.0;
    QTest::newRow("one unit, 0") << box << QVariant(box) << QVariant(0) << 1.0;
    QTest::newRow("one unit, a text") << box << QVariant(box) << QVariant(QStringLiteral("十")) << 1.0;
    QTest::newRow("loose unit empty, 7") << box << QVariant(QString()) << QVariant(7) << 1.0;
    QTest::newRow("loose unit empty, empty") << box << QVariant(QString()) << none << 1.0;
    QTest::newRow("loose unit Null, 0") << box << none << QVariant(0) << 1.0;
}

void tst_StockQty::packRatioRule()
{
    QFETCH(QString, whole);
    QFETCH(QVariant, loose);
    QFETCH(QVariant, ratio);
    QFETCH(double, perWhole);
    test::StockFixture f;
    f.addDrug(Drug, QStringLiteral("注射液"), whole, loose.toString(), ratio);
    // toString() turns a Null into an empty text, so the fixture alone can't store one. The update
    // puts a real Null in the column; it needs no WHERE because this fixture has a single drug.
    if (loose.isNull())
        f.db().execute(QStringLiteral("UPDATE \"药品名录\" SET \"散量单位\" = NULL"));
    f.addBatch(QStringLiteral("012030011A2"), QStringLiteral("01"), Drug, QStringLiteral("A"), 70, 2);
    // Either way the same: the number, or the refusal naming the drug.
    auto read = [&](auto&& f) -> QString {
        try {
            return QString::number(f());
        } catch (const dao::EngineError& e) {
            return QStringLiteral("%1 %2").arg(e.number()).arg(e.text());
        }
    };
    const QString refused = QStringLiteral("94 药品'注射液'的整散比未设置，请先在药品名录中设置");
    QString looseUnit;
    // With ratio 2.5, 3 whole units give 7.5 loose ones. A perWhole of 0 only marks a refusal and
    // is never used as a divisor below.
    QCOMPARE(read([&] { return data::ToLooseQty(Drug, whole, 3, looseUnit); }),
             perWhole == 0 ? refused : QString::number(3 * perWhole));
    // The opposite direction divides: 70 loose units at ratio 2.5 are 28 whole ones, at ratio 7
    // they are 10.
    QCOMPARE(read([&] { return data::GetStockQty(QStringLiteral("01"), Drug, whole); }),
             perWhole == 0 ? refused : QString::number(70 / perWhole));
    // None of these units needs a ratio, so even the rows refused above must return 3 and 70
    // unchanged. For a drug of one unit the loose unit is the whole unit, and ratio 1 gives the
    // same numbers.
    for (const QString& other : {loose.toString(), QString(), QStringLiteral("箱")}) {
        QCOMPARE(read([&] { return data::ToLooseQty(Drug, other, 3, looseUnit); }), QStringLiteral("3"));
        QCOMPARE(read([&] { return data::GetStockQty(QStringLiteral("01"), Drug, other); }), QStringLiteral("70"));
    }
    // The rule is also asked directly with the raw catalogue values: nullopt exactly where the two
    // functions above refuse.
    QCOMPARE(data::PackRatio(ratio, whole, loose.toString()), perWhole == 0 ? std::nullopt : std::optional<double>(perWhole));
}

// After a repair or restore the shared objects are closed: the engine's "object no longer
// valid", on which the caller reopens the file, not a crash.
void tst_StockQty::getStockQtyWithoutDataFile()
{
    // No fixture is built in this test, so the shared objects stay closed for the call below.
    data::Shared().release();
    int thrown = 0;
    try {
        data::GetStockQty(QStringLiteral("01"), Drug, QStringLiteral("盒"));
    } catch (const dao::EngineError& e) {
        thrown = e.number();
    }
    QCOMPARE(thrown, dao::ErrorNumber::ObjectInvalid);
}

// The totals are read from an index over 编号, 库房 and 数量 alone. A data file written before
// that index gets it when it is opened, and its totals stay the same.
void tst_StockQty::olderFileGetsTheStockIndexWhenOpened()
{
    test::StockFixture f;
    f.addDrug(Drug, QStringLiteral("注射液"), QStringLiteral("盒"), QStringLiteral("支"), 10);
    f.addBatch(QStringLiteral("012030011A25"), QStringLiteral("01"), Drug, QStringLiteral("A"), 25, 2);
    f.addBatch(QStringLiteral("012030011B3"), QStringLiteral("01"), Drug, QStringLiteral("B"), -5, 3);
    f.addBatch(QStringLiteral("022030011A2"), QStringLiteral("02"), Drug, QStringLiteral("A"), 7, 2);
    // Counts the indexes over exactly these three columns in this order, since list equality
    // respects order. The shared database is fetched afresh on each call, so the count also holds
    // after the file has been reopened.
    const auto stockIndexes = [] {
        int n = 0;
        for (const dao::IndexInfo& i : data::Shared().MainDatabase->indexes(QStringLiteral("FCKC")))
            n += i.columns == QStringList{QStringLiteral("编号"), QStringLiteral("库房"), QStringLiteral("数量")} ? 1 : 0;
        return n;
    };
    QCOMPARE(stockIndexes(), 1); // a new file has it
    // Dropping the index puts the file in the state of an older one; the count of 0 that follows
    // confirms this before the reopening is tested.
    for (const dao::IndexInfo& i : f.db().indexes(QStringLiteral("FCKC")))
        if (i.columns.size() == 3)
            f.db().execute(QStringLiteral("DROP INDEX \"%1\"").arg(i.sqlName));
    QCOMPARE(stockIndexes(), 0);

    QCOMPARE(data::OpenDataFile(f.path()), data::OpenResult::Opened);
    QCOMPARE(stockIndexes(), 1);
    // The totals after reopening: 25 - 5 = 20 支, 20 / 10 = 2 盒, and in room 02 7 / 10 = 0.7 盒.
    QCOMPARE(data::GetStockQty(QStringLiteral("01"), Drug, QStringLiteral("支")), 20.0);
    QCOMPARE(data::GetStockQty(QStringLiteral("01"), Drug, QStringLiteral("盒")), 2.0);
    QCOMPARE(data::GetStockQty(QStringLiteral("02"), Drug, QStringLiteral("盒")), 0.7);
    QCOMPARE(data::OpenDataFile(f.path()), data::OpenResult::Opened); // and no second one
    QCOMPARE(stockIndexes(), 1);
}

void tst_StockQty::seekStockBatch_data()
{
    QTest::addColumn<QString>("storedKey");
    QTest::addColumn<QString>("storedBatch");
    QTest::addColumn<double>("storedPrice");
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("batch");
    QTest::addColumn<QString>("priceText");
    QTest::addColumn<bool>("found");
    // The stored keys begin with room 01 and drug 2030011, followed by the batch and, in most
    // rows, a price text.
    const QString k = QStringLiteral("012030011");
    // The price is passed as 12 while the key ends in 12.0000, so the caller needn't know how many
    // decimals the key carries.
    QTest::newRow("today's key") << k + "K050812.0000" << "K0508" << 12.0 << "01" << "K0508" << "12" << true;
    QTest::newRow("today's key, four decimals") << k + "K05080.12346" << "K0508" << 0.12346 << "01" << "K0508" << "0.12346"
                                                << true;
    QTest::newRow("no price text, at its price") << k + "K0508" << "K0508" << 12.0 << "01" << "K0508" << "12" << true;
    // An older key names a row of another price only when its 进价 is that price.
    QTest::newRow("no price text, other price") << k + "K0508" << "K0508" << 12.0 << "01" << "K0508" << "9.5" << false;
    // The stored price is 12.32 / 24 = 0.51333..., not 0.513. The key text fits the request
    // exactly, yet the row is refused because its price differs.
    QTest::newRow("older key of merged prices") << k + "K05080.513" << "K0508" << 12.32 / 24 << "01" << "K0508" << "0.513"
                                                << false;
    QTest::newRow("formatted key, 12. passed") << k + "K050812." << "K0508" << 12.0 << "01" << "K0508" << "12." << true;
    // Here the key ends in 12 without the point, and a price typed as "12." still finds it.
    QTest::newRow("posting key, 12. passed") << k + "K050812" << "K0508" << 12.0 << "01" << "K0508" << "12." << true;
    QTest::newRow("posting key, 12.5 passed") << k + "K050812.5" << "K0508" << 12.5 << "01" << "K0508" << "12.5" << true;
    QTest::newRow("other room only") << k + "K050812" << "K0508" << 12.0 << "02" << "K0508" << "12." << false;
    QTest::newRow("other price") << k + "K050812" << "K0508" << 12.0 << "01" << "K0508" << "13." << false;
    QTest::newRow("quote and star in the batch") << k + "K'0*8" << "K'0*8" << 12.0 << "01" << "K'0*8" << "12." << true;
    // As a pattern K* would fit the stored K0508, and the price fits too; the star has to be taken
    // literally.
    QTest::newRow("star does not match other text") << k + "K0508" << "K0508" << 12.0 << "01" << "K*" << "12." << false;
    // Batch B0011 at price 2 and batch B001 at price 12 both run together as B00112. The key alone
    // can't tell them apart, so the batch column has to be compared as well.
    QTest::newRow("key of another batch does not count") << k + "B00112" << "B0011" << 2.0 << "01" << "B001" << "12."
                                                         << false;
}

void tst_StockQty::seekStockBatch()
{
    QFETCH(QString, storedKey);
    QFETCH(QString, storedBatch);
    QFETCH(double, storedPrice);
    QFETCH(QString, room);
    QFETCH(QString, batch);
    QFETCH(QString, priceText);
    QFETCH(bool, found);
    test::StockFixture f;
    f.addDrug(Drug);
    // A decoy in the same room, for the same drug and at price 12. A search that ignored the batch
    // could stop here.
    f.addBatch(QStringLiteral("012030011Z112"), QStringLiteral("01"), Drug, QStringLiteral("Z1"), 1, 12);
    f.addBatch(storedKey, QStringLiteral("01"), Drug, storedBatch, 40, storedPrice);
    QCOMPARE(data::SeekStockBatch(room, Drug, batch, priceText), found);
    // A failed search raises exactly one alert, a successful one none.
    QCOMPARE(f.alertTexts(), found ? QStringList() : QStringList{SeekAlert});
    if (found) {
        // Success also means that the shared stock recordset is left on the found row under index
        // 编号. The full key proves it is the intended row and not the decoy; after a failed search
        // the position isn't checked.
        dao::Recordset& stock = *data::Shared().StockRs;
        QCOMPARE(stock.index(), QStringLiteral("编号"));
        QCOMPARE(stock.field(QStringLiteral("Index")).toString(), storedKey);
    }
}

QTEST_MAIN(tst_StockQty)
#include "tst_stockqty.moc"

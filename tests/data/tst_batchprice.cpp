// A batch keeps its prices per loose unit whatever unit the line that made it used, and a row
// holds one price: two deliveries of one batch at different prices keep two rows at any pack
// ratio. Every line that takes from a batch states its prices per its own unit and posts to the
// very row it names, on save, edit and void; the value of the stock (进价 × 数量) is the value of
// what was received less what was taken, at the received prices.
#include "data/batchprice.h"
#include "data/documentkinds.h"
#include "data/documentstore.h"
#include "data/documentversion.h"
#include "data/importdocument.h"
#include "data/stockkey.h"
#include "data/stockqty.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "stockfixture.h"

#include <QtTest>

using namespace qz;
using data::Document;
using data::DocumentKind;
using data::DocumentLine;

namespace {

const QString Drug = QStringLiteral("2030011");
const QString Batch = QStringLiteral("K0508");

// The price a stock-taking, sale, transfer or return line states for the batch: the batch's loose
// price in the line's unit, as the batch chooser hands it over and the picker's cell keeps it
// (three decimals). The row itself the line names by its key.
double shownPrice(double loose, const QString& unit, const QString& whole, double ratio)
{
    return rt::Format(data::BatchPriceInUnit(loose, unit, whole, ratio), QStringLiteral("0.000")).toDouble();
}

} // namespace

class tst_BatchPrice : public QObject {
    Q_OBJECT

    std::unique_ptr<test::StockFixture> m_f;
    int m_number = 0;

    dao::Database& db() { return m_f->db(); }

    Document doc(DocumentKind kind, QVariantMap header, QList<QVariantMap> lines)
    {
        Document d;
        d.kind = kind;
        header.insert(QStringLiteral("单号"), QStringLiteral("N%1").arg(++m_number));
        header.insert(QStringLiteral("日期"), QDate(2026, 3, 9));
        d.header = header;
        int i = 0;
        for (const QVariantMap& cells : lines) {
            DocumentLine l;
            l.dindex = ++i;
            l.cells = cells;
            l.cells.insert(QStringLiteral("Dindex"), i);
            l.cells.insert(QStringLiteral("编号"), Drug);
            l.cells.insert(QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊"));
            l.cells.insert(QStringLiteral("批号"), Batch);
            d.lines << l;
        }
        return d;
    }

    void save(const Document& d)
    {
        const data::StoreOutcome o = data::SaveNewDocument(db(), d);
        QVERIFY2(o.stored, qPrintable(o.alerts.join(QLatin1Char('\n'))));
    }

    void stockIn(const QString& unit, double qty, double cost, double sale, double retail)
    {
        save(doc(DocumentKind::StockIn,
                 {{QStringLiteral("库房"), QStringLiteral("01")}, {QStringLiteral("供货商"), QStringLiteral("甲")},
                  {QStringLiteral("进价合计"), qty * cost}},
                 {{{QStringLiteral("单位"), unit}, {QStringLiteral("数量"), qty}, {QStringLiteral("进价"), cost},
                   {QStringLiteral("售价"), sale}, {QStringLiteral("售价2"), sale}, {QStringLiteral("零售价"), retail}}}));
    }

    double stockValue()
    {
        return db().scalar(QStringLiteral("SELECT TOTAL(\"进价\" * \"数量\") FROM \"FCKC\"")).toDouble();
    }

    // The key of the room's row of the batch whose 进价 is price (per loose unit).
    QString rowKeyAt(const QString& room, double price)
    {
        QString key;
        db().forEachRow(QStringLiteral("SELECT \"Index\", \"进价\" FROM \"FCKC\" WHERE \"库房\" = ? AND \"批号\" = ?"),
                        {room, Batch}, [&](const QVariantList& row) {
                            if (data::SameBatchPrice(row.value(1).toDouble(), price))
                                key = row.value(0).toString();
                            return true;
                        });
        return key;
    }

    // Every row of FCKC is one of qty's, holds its quantity and its received price, and the
    // stock is worth Σ 数量 × 进价 of what was received less what was taken, to the cent.
    void checkRows(const QHash<QString, double>& qty, const QHash<QString, double>& price, const char* when)
    {
        double expected = 0;
        for (auto it = qty.cbegin(); it != qty.cend(); ++it)
            expected += it.value() * price.value(it.key());
        int rows = 0;
        db().forEachRow(QStringLiteral("SELECT \"Index\", \"数量\", \"进价\" FROM \"FCKC\""), {}, [&](const QVariantList& row) {
            ++rows;
            const QString key = row.value(0).toString();
            const QString where = QStringLiteral("%1: row %2").arg(QString::fromLatin1(when), key);
            [&] {
                QVERIFY2(qty.contains(key), qPrintable(where + QStringLiteral(" is not expected")));
                QVERIFY2(std::abs(row.value(1).toDouble() - qty.value(key)) < 1e-9,
                         qPrintable(where + QStringLiteral(" holds %1, not %2").arg(row.value(1).toDouble()).arg(qty.value(key))));
                QVERIFY2(data::SameBatchPrice(row.value(2).toDouble(), price.value(key)), qPrintable(where + QStringLiteral(" price")));
            }();
            return true;
        });
        QVERIFY2(rows == qty.size(), qPrintable(QStringLiteral("%1: %2 rows").arg(QString::fromLatin1(when)).arg(rows)));
        const double value = stockValue();
        QVERIFY2(std::abs(value - expected) < 0.005,
                 qPrintable(QStringLiteral("%1: worth %2, not %3").arg(QString::fromLatin1(when)).arg(value, 0, 'f', 6).arg(expected, 0, 'f', 6)));
    }

    // A stock-in of 10 盒 at price read in from an exchange file.
    void readInStockIn(double price)
    {
        Document d = doc(DocumentKind::StockIn,
                         {{QStringLiteral("库房"), QStringLiteral("01")}, {QStringLiteral("供货商"), QStringLiteral("甲")},
                          {QStringLiteral("进价合计"), 10 * price}},
                         {{{QStringLiteral("单位"), QStringLiteral("盒")}, {QStringLiteral("数量"), 10}, {QStringLiteral("进价"), price},
                           {QStringLiteral("售价"), price * 1.5}, {QStringLiteral("零售价"), price * 2}}});
        d.lines[0].set(QStringLiteral("单号"), d.number());
        const data::StoreOutcome o = data::StoreImportedDocument(db(), d, {}, {});
        QVERIFY2(o.stored, qPrintable(o.alerts.join(QLatin1Char('\n'))));
    }

    // One line of kind taking qty in unit from the row key, at the price the cell shows. A sale
    // read in from an exchange file names no row: it goes to the row of its own price.
    // filePrice: the read-in line's 进价 a 盒, as the sending file stored it.
    Document takingDocument(const QString& kind, const QString& unit, double qty, double shown, const QString& key,
                            double filePrice)
    {
        const QString room = QStringLiteral("01");
        QVariantMap line{{QStringLiteral("单位"), unit}, {QStringLiteral("进价"), shown}, {data::LineBatchKeyColumn, key}};
        if (kind.startsWith(QStringLiteral("sale"))) {
            line.insert(QStringLiteral("数量"), qty);
            line.insert(QStringLiteral("单价"), shown * 1.3);
            return doc(DocumentKind::Sale, {{QStringLiteral("库房"), room}, {QStringLiteral("客户"), QStringLiteral("乙")}}, {line});
        }
        if (kind == QStringLiteral("read-in")) {
            line.remove(data::LineBatchKeyColumn);
            line.insert(QStringLiteral("进价"), filePrice);
            line.insert(QStringLiteral("数量"), qty);
            line.insert(QStringLiteral("单价"), 20);
            Document d = doc(DocumentKind::Sale, {{QStringLiteral("库房"), room}, {QStringLiteral("客户"), QStringLiteral("乙")}}, {line});
            d.lines[0].set(QStringLiteral("单号"), d.number());
            return d;
        }
        if (kind == QStringLiteral("requisition")) {
            line.insert(QStringLiteral("请领数量"), qty);
            return doc(DocumentKind::Requisition, {{QStringLiteral("库房"), room}}, {line});
        }
        if (kind == QStringLiteral("loss")) {
            line.insert(QStringLiteral("损耗数量"), qty);
            return doc(DocumentKind::Loss, {{QStringLiteral("库房"), room}}, {line});
        }
        if (kind == QStringLiteral("transfer")) {
            line.insert(QStringLiteral("调拨数量"), qty);
            line.insert(QStringLiteral("售价"), shown * 1.5);
            return doc(DocumentKind::Transfer, {{QStringLiteral("源库房"), room}, {QStringLiteral("目标库房"), QStringLiteral("02")}},
                       {line});
        }
        if (kind == QStringLiteral("return")) {
            line.insert(QStringLiteral("退货数量"), qty);
            return doc(DocumentKind::Return,
                       {{QStringLiteral("库房"), room}, {QStringLiteral("单据类型"), data::ReturnToSupplier},
                        {QStringLiteral("退货单位"), QStringLiteral("甲")}},
                       {line});
        }
        line.insert(QStringLiteral("盘点后库存数"), qty);
        return doc(DocumentKind::StockTaking, {{QStringLiteral("盘点库房"), room}}, {line});
    }

    QVariant batch(const QString& room, const QString& column)
    {
        return db().scalar(QStringLiteral("SELECT \"%1\" FROM \"FCKC\" WHERE \"库房\" = ? AND \"编号\" = ? AND \"批号\" = ?")
                               .arg(column),
                           {room, Drug, Batch});
    }

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init()
    {
        m_f = std::make_unique<test::StockFixture>();
        db().execute(QStringLiteral("INSERT INTO \"供货单位\" (\"名称\", \"发生金额\") VALUES ('甲', 0)"));
        db().execute(QStringLiteral("INSERT INTO \"分销客户\" (\"名称\", \"发生金额\") VALUES ('乙', 0)"));
        db().execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '药库'), ('02', '门市')"));
    }
    void cleanup() { m_f.reset(); }

    void conversion_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("linePrice");
        QTest::addColumn<double>("loose");
        QTest::newRow("whole unit") << QStringLiteral("盒") << 10.0 << 5.0 << 0.5;
        QTest::newRow("loose unit") << QStringLiteral("粒") << 10.0 << 0.5 << 0.5;
        QTest::newRow("ratio 1") << QStringLiteral("盒") << 1.0 << 5.0 << 5.0;
        QTest::newRow("ratio 0 converts nothing") << QStringLiteral("盒") << 0.0 << 5.0 << 5.0;
        QTest::newRow("other unit text") << QStringLiteral("板") << 10.0 << 5.0 << 5.0;
    }
    void conversion()
    {
        QFETCH(QString, unit);
        QFETCH(double, ratio);
        QFETCH(double, linePrice);
        QFETCH(double, loose);
        const QString whole = QStringLiteral("盒");
        QCOMPARE(data::LooseBatchPrice(linePrice, unit, whole, ratio), loose);
        QCOMPARE(data::BatchPriceInUnit(loose, unit, whole, ratio), linePrice);
    }

    // The whole unit's price of a loose one: the shortest that divides back to it, as the batch
    // keeps it from a receipt of whole units (5.80 a 盒 of 24 is 0.241666666666667 a 粒, and 24
    // times that is 5.80000000000001), or that shares out to it, as a sale price per loose unit
    // is made (0.335 a 盒 of 24 is 0.0139583333333334 a 粒, and 24 times that is
    // 0.335000000000002); a loose price no shorter whole price gives back is multiplied out.
    // Compared as texts: the faults are in the last digits.
    void wholeUnitPrice_data()
    {
        QTest::addColumn<double>("loose");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QString>("whole");
        const auto kept = [](double price) { return rt::NumberText(price).toDouble(); };
        QTest::newRow("5.80 a 盒 of 24") << kept(5.8 / 24) << 24.0 << QStringLiteral("5.8");
        QTest::newRow("10.00 a 盒 of 7") << kept(10.0 / 7) << 7.0 << QStringLiteral("10");
        QTest::newRow("10.00 a 盒 of 3") << kept(10.0 / 3) << 3.0 << QStringLiteral("10");
        QTest::newRow("1.2346 a 件 of 1,000") << 0.0012346 << 1000.0 << QStringLiteral("1.2346");
        QTest::newRow("0.335 a 盒 of 24 shared out") << rt::PriceShare(0.335, 24) << 24.0 << QStringLiteral("0.335");
        QTest::newRow("10.125 a 盒 of 7 shared out") << rt::PriceShare(10.125, 7) << 7.0 << QStringLiteral("10.125");
        QTest::newRow("no shorter price") << 0.987654321098765 << 7.0 << QStringLiteral("6.91358024769136");
        QTest::newRow("ratio 1") << 0.123 << 1.0 << QStringLiteral("0.123");
        QTest::newRow("zero") << 0.0 << 24.0 << QStringLiteral("0");
    }
    void wholeUnitPrice()
    {
        QFETCH(double, loose);
        QFETCH(double, ratio);
        QFETCH(QString, whole);
        QCOMPARE(rt::NumberText(data::WholeUnitPrice(loose, ratio)), whole);
        QCOMPARE(rt::NumberText(data::BatchPriceInUnit(loose, QStringLiteral("盒"), QStringLiteral("盒"), ratio)), whole);
    }

    // Stock-in in one unit, then one line of each kind taking from the batch in another: the
    // batch row keeps per-loose prices, every line finds it, and the stock's value stays the
    // value received less the value taken out.
    void kinds_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QString>("inUnit");
        QTest::addColumn<double>("inQty");
        QTest::addColumn<double>("inCost");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("outUnit");
        QTest::addColumn<double>("outQty");
        QTest::addColumn<double>("loose");       // the batch's 进价 afterwards
        QTest::addColumn<double>("looseRetail"); // its 零售价
        QTest::addColumn<double>("room01");      // its 数量 in room 01 afterwards
        QTest::addColumn<double>("value");       // Σ 进价 × 数量 over FCKC afterwards

        // 9 盒 at 5.00 (retail 12.00 a 盒): 90 粒 at 0.50 (retail 1.20), worth 45.00.
        QTest::newRow("stock-in whole") << 10.0 << "盒" << 9.0 << 5.0 << "" << "" << 0.0 << 0.5 << 1.2 << 90.0 << 45.0;
        QTest::newRow("stock-in loose") << 10.0 << "粒" << 90.0 << 0.5 << "" << "" << 0.0 << 0.5 << 0.12 << 90.0 << 45.0;
        QTest::newRow("sale wholesale 2 盒") << 10.0 << "盒" << 9.0 << 5.0 << "sale" << "盒" << 2.0 << 0.5 << 1.2 << 70.0 << 35.0;
        QTest::newRow("sale retail 12 粒") << 10.0 << "盒" << 9.0 << 5.0 << "sale" << "粒" << 12.0 << 0.5 << 1.2 << 78.0 << 39.0;
        QTest::newRow("transfer 3 盒 builds target") << 10.0 << "盒" << 9.0 << 5.0 << "transfer" << "盒" << 3.0 << 0.5 << 1.2
                                                     << 60.0 << 45.0;
        QTest::newRow("transfer 30 粒 of whole-unit stock-in") << 10.0 << "盒" << 9.0 << 5.0 << "transfer" << "粒" << 30.0 << 0.5
                                                               << 1.2 << 60.0 << 45.0;
        QTest::newRow("stock-taking counts 8 盒") << 10.0 << "盒" << 9.0 << 5.0 << "count" << "盒" << 8.0 << 0.5 << 1.2 << 80.0
                                              << 40.0;
        QTest::newRow("return 1 盒 to supplier") << 10.0 << "盒" << 9.0 << 5.0 << "return" << "盒" << 1.0 << 0.5 << 1.2 << 80.0
                                             << 40.0;
        QTest::newRow("loss 5 粒") << 10.0 << "盒" << 9.0 << 5.0 << "loss" << "粒" << 5.0 << 0.5 << 1.2 << 85.0 << 42.5;
        // 2 盒 at 5.00 with 3 to a 盒: 6 粒 at 1.6667; a 盒 shows 5.000 again.
        QTest::newRow("ratio 3 sale 1 盒") << 3.0 << "盒" << 2.0 << 5.0 << "sale" << "盒" << 1.0 << 5.0 / 3 << 4.0 << 3.0 << 5.0;
        // 0.12345 a 粒 shows 1.235 a 盒, which divides back to 0.1235: the line's key names the row.
        QTest::newRow("key rounding: sale 1 盒") << 10.0 << "盒" << 4.0 << 1.2345 << "sale" << "盒" << 1.0 << 0.12345 << 1.2
                                             << 30.0 << 30 * 0.12345;
        QTest::newRow("key rounding: count 3 盒") << 10.0 << "盒" << 4.0 << 1.2345 << "count" << "盒" << 3.0 << 0.12345 << 1.2
                                              << 30.0 << 30 * 0.12345;
    }
    void kinds()
    {
        QFETCH(double, ratio);
        QFETCH(QString, inUnit);
        QFETCH(double, inQty);
        QFETCH(double, inCost);
        QFETCH(QString, kind);
        QFETCH(QString, outUnit);
        QFETCH(double, outQty);
        QFETCH(double, loose);
        QFETCH(double, looseRetail);
        QFETCH(double, room01);
        QFETCH(double, value);
        m_f->addDrug(Drug, QStringLiteral("阿莫西林胶囊"), QStringLiteral("盒"), QStringLiteral("粒"), ratio);
        const bool inWhole = inUnit == QStringLiteral("盒");
        stockIn(inUnit, inQty, inCost, inCost * 1.2, inWhole ? 12.0 : 0.12);

        const double keyPrice = data::LooseBatchPrice(inCost, inUnit, QStringLiteral("盒"), ratio);
        const QString key01 = data::StockBatchKey(QStringLiteral("01"), Drug, Batch, keyPrice);
        QVERIFY2(m_f->hasStock(key01), qPrintable(key01));

        const double cost = shownPrice(m_f->stock(key01, QStringLiteral("进价")).toDouble(), outUnit, QStringLiteral("盒"), ratio);
        const QVariantMap room{{QStringLiteral("库房"), QStringLiteral("01")}};
        const QString chosen = data::LineBatchKeyColumn;
        if (kind == QStringLiteral("sale")) {
            save(doc(DocumentKind::Sale, {{QStringLiteral("库房"), QStringLiteral("01")}, {QStringLiteral("客户"), QStringLiteral("乙")}},
                     {{{QStringLiteral("单位"), outUnit}, {QStringLiteral("数量"), outQty}, {QStringLiteral("进价"), cost},
                       {QStringLiteral("单价"), cost * 2}, {chosen, key01}}}));
        } else if (kind == QStringLiteral("transfer")) {
            save(doc(DocumentKind::Transfer,
                     {{QStringLiteral("源库房"), QStringLiteral("01")}, {QStringLiteral("目标库房"), QStringLiteral("02")}},
                     {{{QStringLiteral("单位"), outUnit}, {QStringLiteral("调拨数量"), outQty}, {QStringLiteral("进价"), cost},
                       {QStringLiteral("售价"), cost * 1.2}, {chosen, key01}}}));
            const QString key02 = data::StockBatchKey(QStringLiteral("02"), Drug, Batch, keyPrice);
            QVERIFY2(m_f->hasStock(key02), qPrintable(key02));
            QCOMPARE(m_f->stock(key02, QStringLiteral("数量")).toDouble(), inWhole ? 30.0 : 30.0);
            QCOMPARE(m_f->stock(key02, QStringLiteral("进价")).toDouble(), m_f->stock(key01, QStringLiteral("进价")).toDouble());
            QVERIFY(qFuzzyCompare(m_f->stock(key02, QStringLiteral("售价")).toDouble(), loose * 1.2));
            QVERIFY(qFuzzyCompare(m_f->stock(key02, QStringLiteral("零售价")).toDouble(), looseRetail));
        } else if (kind == QStringLiteral("count")) {
            save(doc(DocumentKind::StockTaking, {{QStringLiteral("盘点库房"), QStringLiteral("01")}},
                     {{{QStringLiteral("单位"), outUnit}, {QStringLiteral("盘点后库存数"), outQty}, {QStringLiteral("进价"), cost},
                       {chosen, key01}}}));
            // Counted in 盒 at a price per 盒 against the book stock in 盒.
            const QVariant diff = db().scalar(QStringLiteral("SELECT \"盘点损益金额\" FROM \"盘点明细\""));
            const double before = inQty * (inWhole ? 1.0 : 1.0 / ratio);
            QVERIFY2(std::abs(diff.toDouble() - (outQty - before) * cost) < 0.006, qPrintable(diff.toString()));
        } else if (kind == QStringLiteral("return")) {
            save(doc(DocumentKind::Return,
                     {{QStringLiteral("库房"), QStringLiteral("01")}, {QStringLiteral("单据类型"), data::ReturnToSupplier},
                      {QStringLiteral("退货单位"), QStringLiteral("甲")}},
                     {{{QStringLiteral("单位"), outUnit}, {QStringLiteral("退货数量"), outQty}, {QStringLiteral("进价"), cost},
                       {chosen, key01}}}));
        } else if (kind == QStringLiteral("loss")) {
            save(doc(DocumentKind::Loss, room,
                     {{{QStringLiteral("单位"), outUnit}, {QStringLiteral("损耗数量"), outQty}, {QStringLiteral("进价"), cost},
                       {chosen, key01}}}));
        }

        QCOMPARE(m_f->stockRows(), kind == QStringLiteral("transfer") ? 2 : 1);
        QVERIFY(qFuzzyCompare(batch(QStringLiteral("01"), QStringLiteral("进价")).toDouble(), loose));
        QVERIFY(qFuzzyCompare(batch(QStringLiteral("01"), QStringLiteral("零售价")).toDouble(), looseRetail));
        QVERIFY(qFuzzyCompare(batch(QStringLiteral("01"), QStringLiteral("数量")).toDouble(), room01));
        QCOMPARE(batch(QStringLiteral("01"), QStringLiteral("单位")).toString(), QStringLiteral("粒"));
        QVERIFY2(std::abs(stockValue() - value) < 1e-9, qPrintable(QString::number(stockValue(), 'g', 17)));
        QVERIFY(m_f->alertTexts().isEmpty());
    }

    // Receipts in either unit at several prices: the stock is worth Σ quantity × price received.
    void stockValueIsWhatWasReceived()
    {
        m_f->addDrug(Drug, QStringLiteral("阿莫西林胶囊"), QStringLiteral("盒"), QStringLiteral("粒"), 12);
        const struct {
            const char* unit;
            double qty;
            double cost;
        } lines[] = {{"盒", 3, 7.2}, {"粒", 30, 0.6}, {"盒", 1, 10}, {"粒", 7, 0.3333}, {"盒", 2, 7.2}};
        double received = 0;
        for (const auto& l : lines) {
            stockIn(QString::fromUtf8(l.unit), l.qty, l.cost, l.cost, l.cost);
            received += l.qty * l.cost;
        }
        QVERIFY2(std::abs(stockValue() - received) < 1e-9, qPrintable(QString::number(stockValue(), 'g', 17)));
        // 7.20 a 盒 and 0.60 a 粒 are one purchase price: one batch row of 3 × 12 + 30 + 2 × 12 粒.
        const QString key = data::StockBatchKey(QStringLiteral("01"), Drug, Batch, 0.6);
        QCOMPARE(m_f->stock(key, QStringLiteral("数量")).toDouble(), 90.0);
        QCOMPARE(m_f->stockRows(), 3);
    }

    // A void takes back from the row its own line named, in either unit.
    void voidOfWholeUnitSaleRestoresBatch()
    {
        m_f->addDrug(Drug, QStringLiteral("阿莫西林胶囊"), QStringLiteral("盒"), QStringLiteral("粒"), 10);
        stockIn(QStringLiteral("盒"), 4, 1.2345, 2, 2);
        const QString key = data::StockBatchKey(QStringLiteral("01"), Drug, Batch, 1.2345 / 10);
        Document sale = doc(DocumentKind::Sale, {{QStringLiteral("库房"), QStringLiteral("01")}, {QStringLiteral("客户"), QStringLiteral("乙")}},
                            {{{QStringLiteral("单位"), QStringLiteral("盒")}, {QStringLiteral("数量"), 1}, {QStringLiteral("进价"), 1.235},
                              {QStringLiteral("单价"), 2}, {data::LineBatchKeyColumn, key}}});
        save(sale);
        QCOMPARE(batch(QStringLiteral("01"), QStringLiteral("数量")).toDouble(), 30.0);
        const data::StoreOutcome o = data::VoidDocument(db(), DocumentKind::Sale, sale.number(),
                                                      data::StoredDocumentVersion(db(), DocumentKind::Sale, sale.number()));
        QVERIFY2(o.stored, qPrintable(o.alerts.join(QLatin1Char('\n'))));
        QCOMPARE(batch(QStringLiteral("01"), QStringLiteral("数量")).toDouble(), 40.0);
        QCOMPARE(m_f->stockRows(), 1);
    }

    // The book quantity a stock-taking proposes comes from the row its line names, else from the
    // row of its price; a price that only rounds alike names no row.
    void bookQuantityInEitherUnit()
    {
        m_f->addDrug(Drug, QStringLiteral("阿莫西林胶囊"), QStringLiteral("盒"), QStringLiteral("粒"), 10);
        stockIn(QStringLiteral("盒"), 4, 1.2345, 2, 2);
        const QString room = QStringLiteral("01");
        const QString key = data::StockBatchKey(room, Drug, Batch, 0.12345);
        QCOMPARE(data::BatchBookQty(db(), room, Drug, Batch, 1.235, QStringLiteral("盒"), key).value_or(-1), 4.0);
        QCOMPARE(data::BatchBookQty(db(), room, Drug, Batch, 0.123, QStringLiteral("粒"), key).value_or(-1), 40.0);
        QCOMPARE(data::BatchBookQty(db(), room, Drug, Batch, 1.2345, QStringLiteral("盒")).value_or(-1), 4.0);
        QCOMPARE(data::BatchBookQty(db(), room, Drug, Batch, 0.12345, QStringLiteral("粒")).value_or(-1), 40.0);
        QVERIFY(!data::BatchBookQty(db(), room, Drug, Batch, 1.235, QStringLiteral("盒")));
        QVERIFY(!data::BatchBookQty(db(), room, Drug, Batch, 1.25, QStringLiteral("盒")));
    }

    // Two deliveries of one batch a cent apart (or at four decimals a 盒) keep two rows at every
    // pack ratio; a line of every kind that takes stock, naming the first row as the chooser
    // hands it over (its price as the picker's cell shows it), moves that row alone on save, edit
    // and void, and the stock is worth what was received less what was taken, to the cent.
    void oneRowPerPrice_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("first");  // a 盒
        QTest::addColumn<double>("second"); // a 盒
        QTest::addColumn<QString>("kind");
        const QStringList kinds = {QStringLiteral("sale 盒"),     QStringLiteral("sale 粒"), QStringLiteral("requisition"),
                                   QStringLiteral("loss"),        QStringLiteral("transfer"), QStringLiteral("return"),
                                   QStringLiteral("stock-taking"), QStringLiteral("read-in")};
        const struct {
            const char* name;
            double first, second;
        } prices[] = {{"cent apart", 12.30, 12.31}, {"four decimals", 1.2346, 1.24}};
        for (double ratio : {1.0, 3.0, 7.0, 10.0, 24.0, 100.0, 1000.0})
            for (const auto& p : prices)
                for (const QString& kind : kinds)
                    QTest::addRow("%s, ratio %g, %s", p.name, ratio, qPrintable(kind)) << ratio << p.first << p.second << kind;
    }
    void oneRowPerPrice()
    {
        QFETCH(double, ratio);
        QFETCH(double, first);
        QFETCH(double, second);
        QFETCH(QString, kind);
        const QString box = QStringLiteral("盒");
        const QString piece = QStringLiteral("粒");
        m_f->addDrug(Drug, QStringLiteral("阿莫西林胶囊"), box, piece, ratio);
        const bool readIn = kind == QStringLiteral("read-in");
        for (double price : {first, second}) {
            if (readIn)
                readInStockIn(price);
            else
                stockIn(box, 10, price, price * 1.5, price * 2);
        }

        // Each delivery its own row, keyed with its own price.
        QCOMPARE(m_f->stockRows(), 2);
        const QString keyA = rowKeyAt(QStringLiteral("01"), first / ratio);
        const QString keyB = rowKeyAt(QStringLiteral("01"), second / ratio);
        QVERIFY(!keyA.isEmpty() && !keyB.isEmpty() && keyA != keyB);
        QHash<QString, double> price{{keyA, first / ratio}, {keyB, second / ratio}};
        QHash<QString, double> qty{{keyA, 10 * ratio}, {keyB, 10 * ratio}};
        checkRows(qty, price, "received");

        // The line as the window hands it over: the row chosen, its price as the cell shows it.
        const bool loose = kind == QStringLiteral("sale 粒");
        const QString unit = loose ? piece : box;
        const double shown = rt::Format(loose ? first / ratio : first, QStringLiteral("0.000")).toDouble();
        const bool counting = kind == QStringLiteral("stock-taking");
        const QString target = data::StockBatchKey(QStringLiteral("02"), Drug, Batch, first / ratio);
        const auto expectAfter = [&](double lineQty) {
            const double looseQty = loose ? lineQty : lineQty * ratio;
            qty[keyA] = counting ? looseQty : 10 * ratio - looseQty;
            if (kind == QStringLiteral("transfer")) {
                qty[target] = looseQty;
                price[target] = first / ratio;
            }
        };

        Document d = takingDocument(kind, unit, 3, shown, keyA, first);
        if (readIn) {
            const data::StoreOutcome o = data::StoreImportedDocument(db(), d, {}, {});
            QVERIFY2(o.stored, qPrintable(o.alerts.join(QLatin1Char('\n'))));
        } else {
            save(d);
        }
        expectAfter(3);
        checkRows(qty, price, "saved");

        // The edit as the window hands it over: the stored lines with their rows, one quantity changed.
        std::optional<Document> stored = data::ReadStoredDocument(db(), d.kind, d.number());
        QVERIFY(stored);
        QCOMPARE(stored->lines.at(0).text(data::LineBatchKeyColumn), keyA);
        stored->lines[0].set(data::KindInfo(d.kind).quantityColumn, 5);
        const data::StoreOutcome edited = data::ReplaceDocument(db(), *stored, data::StoredDocumentVersion(db(), d.kind, d.number()));
        QVERIFY2(edited.stored, qPrintable(edited.alerts.join(QLatin1Char('\n'))));
        expectAfter(5);
        checkRows(qty, price, "edited");

        const data::StoreOutcome voided = data::VoidDocument(db(), d.kind, d.number(), data::StoredDocumentVersion(db(), d.kind, d.number()));
        QVERIFY2(voided.stored, qPrintable(voided.alerts.join(QLatin1Char('\n'))));
        qty[keyA] = 10 * ratio;
        if (kind == QStringLiteral("transfer"))
            qty[target] = 0;
        checkRows(qty, price, "voided");
    }

    // Rows of older files, keyed with three decimals: a delivery at their 进价 still goes into
    // them, but an older row that merged two prices takes no new delivery at the price its key
    // reads; a document stored before lines kept their row is edited and voided on the row its
    // save took from.
    void olderRows()
    {
        const QString room = QStringLiteral("01");
        m_f->addDrug(Drug, QStringLiteral("阿莫西林胶囊"), QStringLiteral("盒"), QStringLiteral("粒"), 24);
        const QString bare = data::StockBatchKeyWithoutPrice(room, Drug, Batch);
        m_f->addBatch(bare + QStringLiteral("0.513"), room, Drug, Batch, 240, 12.32 / 24); // two deliveries merged
        m_f->addBatch(bare + QStringLiteral("0.5"), room, Drug, Batch, 24, 0.5);

        stockIn(QStringLiteral("盒"), 10, 12.312, 15, 15); // 0.513 a 粒
        stockIn(QStringLiteral("盒"), 1, 12, 15, 15);      // 0.5 a 粒
        QCOMPARE(m_f->stock(bare + QStringLiteral("0.513"), QStringLiteral("数量")).toDouble(), 240.0);
        QCOMPARE(m_f->stock(data::StockBatchKey(room, Drug, Batch, 0.513), QStringLiteral("数量")).toDouble(), 240.0);
        QCOMPARE(m_f->stock(bare + QStringLiteral("0.5"), QStringLiteral("数量")).toDouble(), 48.0);
        QCOMPARE(m_f->stockRows(), 3);

        // An older loss of 6 粒 from the merged row, its line stored without the row's key.
        db().execute(QStringLiteral("INSERT INTO \"库存损耗\" (\"单号\", \"日期\", \"库房\", \"行数\") VALUES ('SH1', ?, ?, 1)"),
                     {QDate(2026, 3, 1), room});
        db().execute(QStringLiteral("INSERT INTO \"损耗药品\" (\"单号\", \"Dindex\", \"编号\", \"名称\", \"单位\", \"损耗数量\", "
                                    "\"进价\", \"批号\") VALUES ('SH1', 1, ?, '阿莫西林胶囊', '粒', 6, 0.513, ?)"),
                     {Drug, Batch});
        db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"数量\" = 234 WHERE \"Index\" = ?"), {bare + QStringLiteral("0.513")});

        // The untouched edit takes back and posts again on that row, and from now on names it.
        std::optional<Document> stored = data::ReadStoredDocument(db(), DocumentKind::Loss, QStringLiteral("SH1"));
        QVERIFY(stored);
        const data::StoreOutcome edited = data::ReplaceDocument(db(), *stored, data::DocumentVersion(*stored));
        QVERIFY2(edited.stored, qPrintable(edited.alerts.join(QLatin1Char('\n'))));
        QCOMPARE(m_f->stock(bare + QStringLiteral("0.513"), QStringLiteral("数量")).toDouble(), 234.0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"库存索引\" FROM \"损耗药品\"")).toString(), bare + QStringLiteral("0.513"));
        const data::StoreOutcome voided = data::VoidDocument(db(), DocumentKind::Loss, QStringLiteral("SH1"),
                                                           data::StoredDocumentVersion(db(), DocumentKind::Loss, QStringLiteral("SH1")));
        QVERIFY2(voided.stored, qPrintable(voided.alerts.join(QLatin1Char('\n'))));
        QCOMPARE(m_f->stock(bare + QStringLiteral("0.513"), QStringLiteral("数量")).toDouble(), 240.0);
        QCOMPARE(m_f->stock(data::StockBatchKey(room, Drug, Batch, 0.513), QStringLiteral("数量")).toDouble(), 240.0);
    }
};

QTEST_GUILESS_MAIN(tst_BatchPrice)
#include "tst_batchprice.moc"

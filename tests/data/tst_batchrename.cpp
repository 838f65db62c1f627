// A corrected batch number carried into the lines of the documents that moved the batch.
#include "alerts/cMsg.h"
#include "data/batchrename.h"
#include "data/documentstore.h"
#include "data/documentversion.h"
#include "data/stockkey.h"
#include "platform/ui/messageboxscript.h"
#include "stockfixture.h"

#include <QtTest>

using namespace qz;

namespace {

const QString Drug = QStringLiteral("2030011");
const QString OtherDrug = QStringLiteral("2030012");
// The quote and the asterisk are deliberate: a rename that pasted the text into its SQL would
// break on the quote, and one that matched it as a pattern could reach other batches.
const QString OldBatch = QStringLiteral("K'0*1");
const QString NewBatch = QStringLiteral("K0501");

struct Kind {
    const char* lines;
    const char* header;
};
// The position in this table is the kind number used throughout the tests: 0 is stock-in, 4
// transfer, 6 sale. The lines of the expected report and the counts compared by index follow the
// same order, so reordering the entries changes what the tests expect.
const Kind Kinds[] = {{"入库药品", "入库资料"}, {"请领药品", "药品请领"}, {"退货药品", "库存退货"}, {"损耗药品", "库存损耗"},
                      {"调拨药品", "库存调拨"}, {"盘点明细", "库存盘点"}, {"销售药品", "药品销售"}};

// Stores one document with a single line. The line's 库存索引 is not filled in, so a test that needs
// the line to name its stock row sets that column afterwards.
void addLine(test::StockFixture& f, int kind, const QDate& day, const QString& drug, const QString& batch)
{
    // The counter runs on across kinds and test rows, so no two documents of the run share a
    // number.
    static int serial = 0;
    const QString number = QStringLiteral("D%1").arg(++serial);
    f.db().execute(QStringLiteral("INSERT INTO \"%1\" (\"单号\", \"日期\") VALUES (?, ?)").arg(QString::fromUtf8(Kinds[kind].header)),
                   {number, day});
    f.db().execute(QStringLiteral("INSERT INTO \"%1\" (\"单号\", \"Dindex\", \"编号\", \"批号\") VALUES (?, 1, ?, ?)")
                       .arg(QString::fromUtf8(Kinds[kind].lines)),
                   {number, drug, batch});
}

int linesWith(test::StockFixture& f, int kind, const QString& drug, const QString& batch)
{
    return f.db()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"编号\" = ? AND \"批号\" = ?").arg(QString::fromUtf8(Kinds[kind].lines)),
                {drug, batch})
        .toInt();
}

// Builds the whole alert text, one "table:count" entry per kind, parted by carriage returns and
// not line feeds. With counts starting 2, 0 the entries begin 入库药品:2 and 请领药品:0. The list must
// hold seven counts, since at() does not accept an index past the end.
QString report(const QList<int>& counts)
{
    QString text = QStringLiteral("由于更改此药品的批号，因此，为保证此批号药品单据的一致，包含此药品单据的批号已被同步更新！\r----------------");
    for (int i = 0; i < 7; ++i)
        text += QLatin1Char('\r') + QString::fromUtf8(Kinds[i].lines) + QLatin1Char(':') + QString::number(counts.at(i));
    return text;
}

} // namespace

class tst_BatchRename : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ui::MessageBoxScript::setNonBlocking(true); }

    void renameBatchInDocuments_data();
    void renameBatchInDocuments();
    void failureRenamesNothing();
    void invalidDayRenamesNothing_data();
    void invalidDayRenamesNothing();
    void setBatchInQuery();
    void linesFollowTheirRow_data();
    void linesFollowTheirRow();
    void backDatedSaleVoidedAfterTheRename();
};

void tst_BatchRename::renameBatchInDocuments_data()
{
    // The numbers are both the lines to create and the counts the report must give. The all-zero
    // row shows that the report still appears when nothing was renamed.
    QTest::addColumn<QList<int>>("lines"); // lines of the drug and old batch on or after the day, per kind
    QTest::newRow("only a stock-in carried it") << QList<int>{2, 0, 0, 0, 0, 0, 0};
    QTest::newRow("every kind") << QList<int>{1, 1, 2, 1, 1, 1, 3};
    QTest::newRow("no line carries it") << QList<int>{0, 0, 0, 0, 0, 0, 0};
}

void tst_BatchRename::renameBatchInDocuments()
{
    QFETCH(QList<int>, lines);
    test::StockFixture f;
    f.addDrug(Drug);
    f.addDrug(OtherDrug);
    const QDate day(2026, 3, 1);
    for (int k = 0; k < 7; ++k) {
        // The first line falls on the day itself, which pins the limit as inclusive; further lines
        // fall later. Three sales are dated 1, 2 and 3 March.
        for (int i = 0; i < lines.at(k); ++i)
            addLine(f, k, i == 0 ? day : day.addDays(i), Drug, OldBatch);
        addLine(f, k, day.addDays(-1), Drug, OldBatch);  // before the batch came in: kept
        addLine(f, k, day, OtherDrug, OldBatch);         // another drug: kept
        addLine(f, k, day, Drug, QStringLiteral("K001")); // another batch: kept
    }

    QVERIFY(data::RenameBatchInDocuments(Drug, OldBatch, NewBatch, QStringLiteral("2026-03-01")));
    QCOMPARE(f.alertTexts(), QStringList{report(lines)});
    QCOMPARE(alerts::AlertRecord::entries().at(0).sound, int(alerts::AlertSoundWarning));
    for (int k = 0; k < 7; ++k) {
        QCOMPARE(linesWith(f, k, Drug, NewBatch), lines.at(k));
        // The one line still under the old batch is the one dated 28 February, a day before the
        // limit.
        QCOMPARE(linesWith(f, k, Drug, OldBatch), 1);
        QCOMPARE(linesWith(f, k, OtherDrug, OldBatch), 1);
        QCOMPARE(linesWith(f, k, Drug, QStringLiteral("K001")), 1);
    }
}

// The renaming is one transaction: a table that fails leaves every table as it was.
void tst_BatchRename::failureRenamesNothing()
{
    test::StockFixture f;
    f.addDrug(Drug);
    for (int k = 0; k < 7; ++k)
        addLine(f, k, QDate(2026, 3, 2), Drug, OldBatch);
    // The trigger fires only when a sale line is really updated, which is why every kind gets a
    // matching line above. Sales come last in Kinds, so a rename working in that order has changed
    // six tables by the time this one aborts, and the counts below show whether they were put
    // back.
    f.db().execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"销售药品\" BEGIN SELECT RAISE(ABORT, '销售药品被锁定'); END"));

    QVERIFY(!data::RenameBatchInDocuments(Drug, OldBatch, NewBatch, QStringLiteral("2026-03-01")));
    for (int k = 0; k < 7; ++k)
        QCOMPARE(linesWith(f, k, Drug, OldBatch), 1);
    QCOMPARE(f.alertTexts().size(), 1);
    // Only the start of the message and the trigger's own text are compared, so the test does not
    // depend on the error number.
    QVERIFY2(f.alertTexts().at(0).startsWith(QStringLiteral("错误号：")), qPrintable(f.alertTexts().at(0)));
    QVERIFY(f.alertTexts().at(0).contains(QStringLiteral("销售药品被锁定")));
    // A level above zero would mean the failed rename left its transaction open, and later writes
    // on this connection would fall inside it.
    QCOMPARE(f.db().transactionLevel(), 0);
}

void tst_BatchRename::invalidDayRenamesNothing_data()
{
    QTest::addColumn<QString>("day");
    QTest::newRow("batch row without a day") << QString();
    QTest::newRow("blank") << QStringLiteral("  ");
    QTest::newRow("no such day") << QStringLiteral("2026-02-30");
    QTest::newRow("not a date") << QStringLiteral("20");
}

// A batch row without 进货日期 gives no day: renaming from "any day" would reach documents of
// years ago that moved another batch under the same number, so nothing is renamed.
void tst_BatchRename::invalidDayRenamesNothing()
{
    QFETCH(QString, day);
    test::StockFixture f;
    f.addDrug(Drug);
    for (int k = 0; k < 7; ++k) {
        // One line is years old and one is recent, so both a rename without any limit and one with
        // a guessed recent limit would lower the count of 2 checked below.
        addLine(f, k, QDate(2020, 5, 6), Drug, OldBatch);
        addLine(f, k, QDate(2026, 3, 2), Drug, OldBatch);
    }

    QVERIFY(!data::RenameBatchInDocuments(Drug, OldBatch, NewBatch, day));
    QCOMPARE(f.alertTexts(), QStringList{QStringLiteral("此批次的进货日期无效，单据中的批号未同步更新！")});
    QCOMPARE(alerts::AlertRecord::entries().at(0).sound, int(alerts::AlertSoundStop));
    for (int k = 0; k < 7; ++k)
        QCOMPARE(linesWith(f, k, Drug, OldBatch), 2);
}

void tst_BatchRename::setBatchInQuery()
{
    test::StockFixture f;
    f.addDrug(Drug);
    addLine(f, 0, QDate(2026, 3, 2), Drug, OldBatch);
    addLine(f, 0, QDate(2026, 3, 3), Drug, OldBatch);
    const QString query = QStringLiteral("SELECT * FROM \"入库药品\" WHERE \"批号\" = ?");
    // The query is a SELECT; the call sets 批号 on the rows it finds and returns how many there
    // were, as a float. The list fills the query's placeholders.
    QCOMPARE(data::SetBatchInQuery(query, {OldBatch}, NewBatch), 2.0f);
    QCOMPARE(linesWith(f, 0, Drug, NewBatch), 2);
    // A query that fails gives 0 and one alert. As the alerts are counted only after both calls, a
    // size of 1 also shows that the successful call raised none.
    QCOMPARE(data::SetBatchInQuery(QStringLiteral("SELECT * FROM \"没有此表\""), {}, NewBatch), 0.0f);
    QCOMPARE(f.alertTexts().size(), 1);
    QVERIFY(f.alertTexts().at(0).startsWith(QStringLiteral("错误号：")));
}

void tst_BatchRename::linesFollowTheirRow_data()
{
    // Room 01's row of the batch came in on 2026-03-01 at 5; it is renamed (batch and key) or
    // re-keyed (a price corrected to 6). Lines name rows by their 库存索引.
    QTest::addColumn<bool>("rename");
    QTest::addColumn<int>("kind");       // index into Kinds
    QTest::addColumn<QDate>("day");      // the document's date
    QTest::addColumn<QString>("room");   // of the row the line names; empty: a line naming none
    QTest::addColumn<double>("price");   // of that row
    QTest::addColumn<bool>("follows");
    for (bool rename : {true, false}) {
        const char* op = rename ? "rename" : "re-key";
        // Dated nine days before the batch came in, yet expected to follow: the key the line names
        // decides, not the date.
        QTest::addRow("%s: a back-dated sale of this row", op) << rename << 6 << QDate(2026, 2, 20) << "01" << 5.0 << true;
        QTest::addRow("%s: a transfer of this row", op) << rename << 4 << QDate(2026, 3, 5) << "01" << 5.0 << true;
        QTest::addRow("%s: an earlier delivery of the batch at another price", op)
            << rename << 0 << QDate(2026, 2, 1) << "01" << 4.0 << false;
        // The reverse case: the date is late enough, but the key was built with price 4 and not 5,
        // so the line belongs to another row and stays.
        QTest::addRow("%s: a later sale from another row's key", op) << rename << 6 << QDate(2026, 3, 5) << "01" << 4.0 << false;
        QTest::addRow("%s: the same batch in another room", op) << rename << 6 << QDate(2026, 3, 5) << "02" << 5.0 << false;
    }
    // Lines stored before lines named their row go by the batch's day, as they always did.
    QTest::newRow("rename: a line naming no row, dated on the day") << true << 6 << QDate(2026, 3, 1) << "" << 0.0 << true;
    QTest::newRow("rename: a line naming no row, dated before the day") << true << 6 << QDate(2026, 2, 28) << "" << 0.0 << false;
    // Without a key nothing ties the line to the re-keyed row, and its batch number is not
    // changing, so it stays as it is even though its date is late enough.
    QTest::newRow("re-key: a line naming no row") << false << 6 << QDate(2026, 3, 5) << "" << 0.0 << false;
}

void tst_BatchRename::linesFollowTheirRow()
{
    QFETCH(bool, rename);
    QFETCH(int, kind);
    QFETCH(QDate, day);
    QFETCH(QString, room);
    QFETCH(double, price);
    QFETCH(bool, follows);
    test::StockFixture f;
    f.addDrug(Drug);
    const QString key = room.isEmpty() ? QString() : data::StockBatchKey(room, Drug, OldBatch, price);
    addLine(f, kind, day, Drug, OldBatch);
    // No WHERE is needed because the table holds just this line. An empty key is bound as Null and
    // not as empty text, which is how a line naming no row is stored.
    f.db().execute(QStringLiteral("UPDATE \"%1\" SET \"库存索引\" = ?").arg(QString::fromUtf8(Kinds[kind].lines)),
                   {key.isEmpty() ? QVariant() : QVariant(key)});

    const QString rowKey = data::StockBatchKey(QStringLiteral("01"), Drug, OldBatch, 5);
    const QString batch = rename ? NewBatch : OldBatch;
    // A rename changes the batch part of the key and keeps price 5; a re-key keeps the batch and
    // moves the price to 6.
    const QString newKey = data::StockBatchKey(QStringLiteral("01"), Drug, batch, rename ? 5 : 6);
    // The rename returns a count per kind, so the one for this kind is picked out; the re-key
    // returns a single total. Only the rename takes a day, since only it has to place lines that
    // name no row.
    if (rename)
        QCOMPARE(data::RenameBatchLines(f.db(), Drug, OldBatch, NewBatch, QDate(2026, 3, 1), {{rowKey, newKey}}).value(kind),
                 follows ? 1 : 0);
    else
        QCOMPARE(data::ReKeyBatchLines(f.db(), {Drug}, OldBatch, rowKey, newKey), follows ? 1 : 0);

    const QVariantList line = [&] {
        QVariantList row;
        f.db().forEachRow(QStringLiteral("SELECT \"批号\", \"库存索引\" FROM \"%1\"").arg(QString::fromUtf8(Kinds[kind].lines)),
                          {}, [&](const QVariantList& r) {
                              row = r;
                              return false;
                          });
        return row;
    }();
    QCOMPARE(line.value(0).toString(), follows ? batch : OldBatch);
    // A line without a key that is renamed by its date gets the new batch number but still names
    // no row.
    QCOMPARE(line.value(1).toString(), follows && !key.isEmpty() ? newKey : key);
}

// A sale dated before the batch came in (entered late) posted to the batch's row; the row is
// renamed. The sale's line follows its row, so voiding the sale gives the quantity back to it.
void tst_BatchRename::backDatedSaleVoidedAfterTheRename()
{
    test::StockFixture f;
    ui::MessageBoxScript script;
    f.addDrug(Drug);
    f.db().execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '药库')"));
    f.db().execute(QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '客户甲', 0)"));
    const QString rowKey = data::StockBatchKey(QStringLiteral("01"), Drug, OldBatch, 0.5);
    f.addBatch(rowKey, QStringLiteral("01"), Drug, OldBatch, 100, 0.5);
    // The batch's day is set later than the sale's date of 20 February, so a rename going by date
    // alone would miss the sale.
    f.db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"进货日期\" = ?"), {QDate(2026, 3, 1)});

    data::Document sale;
    sale.kind = data::DocumentKind::Sale;
    sale.header = {{QStringLiteral("单号"), QStringLiteral("XS2602200")}, {QStringLiteral("日期"), QDate(2026, 2, 20)},
                   {QStringLiteral("库房"), QStringLiteral("01")}, {QStringLiteral("客户"), QStringLiteral("客户甲")},
                   {QStringLiteral("行数"), 1}};
    data::DocumentLine l;
    l.dindex = 1;
    l.cells = {{QStringLiteral("Dindex"), 1}, {QStringLiteral("编号"), Drug}, {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")},
               {QStringLiteral("单位"), QStringLiteral("粒")}, {QStringLiteral("数量"), 30}, {QStringLiteral("进价"), 0.5},
               {QStringLiteral("单价"), 1}, {QStringLiteral("批号"), OldBatch}, {data::LineBatchKeyColumn, rowKey}};
    sale.lines << l;
    const data::StoreOutcome saved = data::SaveNewDocument(f.db(), sale);
    QVERIFY2(saved.stored, qPrintable(saved.alerts.join(QLatin1Char('|'))));
    // 100 in stock less the 30 sold.
    QCOMPARE(f.stock(rowKey, QStringLiteral("数量")).toDouble(), 70.0);

    // The stock window's correction of the row's batch number: the row, then its lines.
    const QString newKey = data::StockBatchKey(QStringLiteral("01"), Drug, NewBatch, 0.5);
    // The fixture has a single stock row, so the statement needs no WHERE.
    f.db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"批号\" = ?, \"Index\" = ?"), {NewBatch, newKey});
    // Only the last count, for sales, is 1: the line was found through rowKey although it is dated
    // before the day passed in.
    QCOMPARE(data::RenameBatchLines(f.db(), Drug, OldBatch, NewBatch, QDate(2026, 3, 1), {{rowKey, newKey}}),
             (QList<int>{0, 0, 0, 0, 0, 0, 1}));

    f.clearAlerts();
    // The version is read after the rename, so the void is asked for against the document as it
    // now stands.
    const data::StoreOutcome voided = data::VoidDocument(f.db(), data::DocumentKind::Sale, saved.number,
                                                         data::StoredDocumentVersion(f.db(), data::DocumentKind::Sale, saved.number));
    QVERIFY2(voided.stored, qPrintable(voided.alerts.join(QLatin1Char('|'))));
    // The 30 go back onto the 70 under the new key. With a line still naming the old key, the
    // quantity could not be traced to this row; the single stock row checked next shows that no
    // second one was created for it.
    QCOMPARE(f.stock(newKey, QStringLiteral("数量")).toDouble(), 100.0);
    QCOMPARE(f.stockRows(), 1);
    QVERIFY(script.shown().isEmpty());
}

// The class is declared in this source file, so the moc output has to be included here for its
// meta-object code to be built.
QTEST_MAIN(tst_BatchRename)
#include "tst_batchrename.moc"

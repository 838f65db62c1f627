// The stock window's rules on a data file: which rows LoadData loads, the correction of a batch
// row (re-keying, duplicates across key styles, the rename carried everywhere), the zero-stock
// purge and its date, the locate and the list statements.
#include "data/stockfixture.h"
#include "data/stockkey.h"
#include "lists/stockrules.h"
#include "lists/structuredquery.h"
#include "platform/dao/engineerror.h"
#include "platform/ui/messageboxscript.h"

#include <QtTest>

using namespace qz;
using namespace qz::lists;

namespace {

// Drug contains 0101 and Other, 0202001, does not, so a search for part of a code can tell the
// rows of the two apart. The expected keys are built from these constants too, so a changed code
// must still keep that difference.
const QString Drug = QStringLiteral("0101001");
const QString Other = QStringLiteral("0202001");

// FCKC rows of an older file with a receipt date, in the formatted key style unless a key is given.
void addRow(test::StockFixture& f, const QString& room, const QString& drug, const QString& batch, double price,
            double qty, const QDate& received, const QString& key = QString(), const QString& name = QStringLiteral("阿莫西林胶囊"))
{
    // The parameters name price before quantity, the column list has 数量 before 进价, so the two are
    // swapped when bound. A missing date is bound as a Null of type QDate, which gives a row
    // without a receipt day. Room 01, drug 0101001, batch A and price 5 give the default key
    // 010101001A5. with its trailing point. 单位 and 效期 are not filled; tests that need them update
    // the rows afterwards.
    f.db().execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\", \"进价\", "
                                  "\"进货日期\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {key.isEmpty() ? data::OlderStockBatchKeys(room, drug, batch, price).formatted : key, room, drug, name, batch,
                    qty, price, received.isValid() ? QVariant(received) : QVariant(QMetaType(QMetaType::QDate))});
}

// Writes a header and its single line under the same number. The day is stored in the header
// alone, so a rule that asks for the date of a line has to reach it through 单号.
void addLine(test::StockFixture& f, const QString& header, const QString& lines, const QString& number,
             const QDate& day, const QString& drug, const QString& batch)
{
    // A table name cannot be a bound parameter, so it is put into the text with arg(), while the
    // number and the day stay bound.
    f.db().execute(QStringLiteral("INSERT INTO \"%1\" (\"单号\", \"日期\") VALUES (?, ?)").arg(header), {number, day});
    f.db().execute(QStringLiteral("INSERT INTO \"%1\" (\"单号\", \"Dindex\", \"编号\", \"批号\") VALUES (?, 1, ?, ?)").arg(lines),
                   {number, drug, batch});
}

// Returns the keys sorted, so a list taken before a correction can be compared with one taken
// after it: equal lists mean that no row was added, removed or re-keyed.
QStringList indexes(test::StockFixture& f)
{
    QStringList list;
    auto rs = f.db().openRecordset(QStringLiteral("SELECT \"Index\" FROM \"FCKC\" ORDER BY \"Index\""), dao::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext())
        list << rs->field(0).value().toString();
    return list;
}

// Builds what the window would hand over for one row: index is the key the row has in the file,
// batchAtEdit the batch when editing began, batch the one wanted now. Different batches make the
// correction a rename. The quantity is 7 whatever the row held, so a test that stored 10 can tell
// from this column whether the edit was written.
StockRowEdit editOf(const QString& index, const QString& room, const QString& drug, const QString& batchAtEdit,
                    const QString& batch, double price, const QDate& received = QDate(2024, 3, 1))
{
    StockRowEdit e;
    e.index = index;
    e.room = room;
    e.drug = drug;
    e.batchAtEdit = batchAtEdit;
    e.batch = batch;
    e.price = price;
    e.columns.insert(QStringLiteral("数量"), 7.0);
    e.columns.insert(QStringLiteral("进货日期"), received.isValid() ? QVariant(received) : QVariant(QMetaType(QMetaType::QDate)));
    return e;
}

} // namespace

// The tests leave nothing behind for one another: a slot that needs a data file builds its own
// StockFixture, which Qt Test repeats for each row of the matching _data slot. Slots may therefore
// be added, removed or run alone in whatever order.
class tst_StockRules : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. A message box raised by the code under test must not wait
    // for a click, or the run would hang.
    void initTestCase() { ui::MessageBoxScript::setNonBlocking(true); }

    void loadQuery_data();
    void loadQuery();
    void zeroStockDates_data();
    void zeroStockDates();
    void purgeZeroStock();

    void priceChangeReKeys();
    void duplicateAcrossKeyStyles_data();
    void duplicateAcrossKeyStyles();
    void renameFollowsEverywhere();
    void renameWithoutReceiptDayRefused();
    void missingRow();

    void locate_data();
    void locate();
    void locateInFilterResult_data();
    void locateInFilterResult();
    void listStatementsRun();
    void oneUnitShownInTheValueList_data();
    void oneUnitShownInTheValueList();
};

// The parameter by is both input and output of StockLoadQuery: the row gives the column asked for,
// byAfter the column the call must leave in it. The batches stand for the rows that loadQuery()
// stores.
void tst_StockRules::loadQuery_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("by");
    QTest::addColumn<bool>("hideZero");
    QTest::addColumn<QString>("byAfter");
    QTest::addColumn<QStringList>("batches"); // in load order

    // Receipt days set this order: A on 1 January, Z on 2 January, B on 1 February. C and P share
    // 1 March and come in the order they were added. An empty column name comes back as 名称.
    const QStringList all{QStringLiteral("A"), QStringLiteral("Z"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("P")};
    QTest::newRow("menu: every row, oldest receipt first") << QString() << QString() << QString() << false
                                                           << QStringLiteral("名称") << all;
    // Only Z has quantity 0, so it is the one row missing from the full list.
    QTest::newRow("全部 No: no zero stock, every room") << QString() << QString() << QString() << true << QStringLiteral("名称")
                                                       << QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("P")};
    // Room 01 is given, yet B of room 02 is expected: with a text and hideZero false the room does
    // not narrow the result. Z stays although its quantity is 0, and C and P drop out because
    // 0202001 does not contain 0101.
    QTest::newRow("document line: code contained, every room, zero kept")
        << QStringLiteral("0101") << QStringLiteral("01") << QStringLiteral("编号") << false << QStringLiteral("编号")
        << QStringList{QStringLiteral("A"), QStringLiteral("Z"), QStringLiteral("B")};
    // With hideZero true the room does count. Room 02 holds B, C and P, and the text 0101 leaves
    // B; A has stock and the right code but lies in room 01.
    QTest::newRow("drug text and No: the room alone") << QStringLiteral("0101") << QStringLiteral("02") << QStringLiteral("编号")
                                                      << true << QStringLiteral("编号") << QStringList{QStringLiteral("B")};
    // The column name would end up in the statement as text, where it cannot be bound, so an
    // unknown one must be replaced by 名称 and not copied. C has the same drug code as P but the
    // default name in its row, and it is not found: the name compared is the one in the stock row,
    // not the one of the drug.
    QTest::newRow("a column other than the two is a name") << QStringLiteral("100%") << QString() << QStringLiteral("批号 OR 1=1")
                                                           << false << QStringLiteral("名称") << QStringList{QStringLiteral("P")};
    // The statement must run without a syntax error and find nothing, which shows that the quote
    // does not end a literal.
    QTest::newRow("quote matches literally") << QStringLiteral("O'Neil") << QString() << QStringLiteral("名称") << false
                                             << QStringLiteral("名称") << QStringList{};
}

void tst_StockRules::loadQuery()
{
    QFETCH(QString, text);
    QFETCH(QString, room);
    QFETCH(QString, by);
    QFETCH(bool, hideZero);
    QFETCH(QString, byAfter);
    QFETCH(QStringList, batches);

    test::StockFixture f;
    f.addDrug(Drug);
    f.addDrug(Other, QStringLiteral("100%维C"));
    addRow(f, QStringLiteral("01"), Drug, QStringLiteral("A"), 5, 10, QDate(2024, 1, 1));
    addRow(f, QStringLiteral("01"), Drug, QStringLiteral("Z"), 5, 0, QDate(2024, 1, 2));
    addRow(f, QStringLiteral("02"), Drug, QStringLiteral("B"), 5, 3, QDate(2024, 2, 1));
    addRow(f, QStringLiteral("02"), Other, QStringLiteral("C"), 5, 1, QDate(2024, 3, 1));
    addRow(f, QStringLiteral("02"), Other, QStringLiteral("P"), 6, 2, QDate(2024, 3, 1), QString(), QStringLiteral("100%维C"));

    // The call changes by, so the comparison with byAfter has to come after it.
    const BoundQuery q = StockLoadQuery(text, room, by, hideZero);
    QCOMPARE(by, byAfter);
    // The load statement is opened as a dynaset and has to be updatable. A change to it that the
    // recordset cannot write back, for instance a grouping, would fail here even if the rows were
    // right.
    auto rs = f.db().openRecordset(q.sql, dao::RecordsetType::Dynaset, q.values);
    QVERIFY(rs->updatable());
    QStringList got;
    for (; !rs->eof(); rs->moveNext())
        got << rs->field(QStringLiteral("批号")).value().toString();
    QCOMPARE(got, batches);
}

void tst_StockRules::zeroStockDates_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("proposal");
    // A year before 29 February 2024 there is no such day. The proposal moves on to 1 March 2023,
    // while QDate::addYears(-1) alone would give 28 February, so the rule needs a step of its own
    // for this day.
    QTest::newRow("leap day") << QDate(2024, 2, 29) << QDate(2023, 3, 1);
    QTest::newRow("ordinary day") << QDate(2024, 3, 15) << QDate(2023, 3, 15);
    // The opposite case: 28 February 2025 goes back to 28 February 2024 and is not pushed to the
    // 29th, although that year has one.
    QTest::newRow("28 February") << QDate(2025, 2, 28) << QDate(2024, 2, 28);
}

void tst_StockRules::zeroStockDates()
{
    QFETCH(QDate, today);
    QFETCH(QDate, proposal);
    QCOMPARE(ZeroStockDefaultDate(today), proposal);

    // The typed date: four-digit year, one separator twice, a day that exists.
    QCOMPARE(ReadTypedDate(QStringLiteral("2023-03-01")), std::optional<QDate>(QDate(2023, 3, 1)));
    // Blanks around the date are dropped, and month and day may have a single digit.
    QCOMPARE(ReadTypedDate(QStringLiteral(" 2023/3/1 ")), std::optional<QDate>(QDate(2023, 3, 1)));
    QCOMPARE(ReadTypedDate(QStringLiteral("2023.12.31")), std::optional<QDate>(QDate(2023, 12, 31)));
    // In order: a day that does not exist, a two-digit year, no separators, two different
    // separators, a word, nothing, and a date written with Chinese characters. The last one is why
    // the text is read as UTF-8. QVERIFY2 prints the text that was wrongly accepted.
    for (const char* refused : {"2005-02-30", "23-03-01", "20230301", "2023-03/01", "abc", "", "2023年3月1日"})
        QVERIFY2(!ReadTypedDate(QString::fromUtf8(refused)), refused);
}

void tst_StockRules::purgeZeroStock()
{
    test::StockFixture f;
    f.addDrug(Drug);
    // The two OLD0 rows lie in different rooms and both must go: the purge is not limited to a
    // room. They are received before the limit, the first by a single day.
    addRow(f, QStringLiteral("01"), Drug, QStringLiteral("OLD0"), 5, 0, QDate(2023, 2, 28));
    addRow(f, QStringLiteral("02"), Drug, QStringLiteral("OLD0"), 5, 0, QDate(2022, 1, 1));
    // Received on the limit itself. The purge takes days strictly before it, so this row stays.
    addRow(f, QStringLiteral("01"), Drug, QStringLiteral("ONDAY"), 5, 0, QDate(2023, 3, 1));
    addRow(f, QStringLiteral("01"), Drug, QStringLiteral("STOCK"), 5, 4, QDate(2022, 1, 1));
    // A row without a receipt day is kept even at quantity 0, since a Null date is not before the
    // limit.
    addRow(f, QStringLiteral("01"), Drug, QStringLiteral("NODAY"), 5, 0, QDate());

    const QDate day(2023, 3, 1);
    // Counting comes first and must not delete; the purge then reports the same number. If both
    // did not use the same condition, a user could be told one number and lose another. ONDAY,
    // STOCK and NODAY are the 3 rows left.
    QCOMPARE(CountZeroStock(f.db(), day), 2);
    QCOMPARE(PurgeZeroStock(f.db(), day), 2);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"FCKC\" WHERE \"批号\" = 'OLD0'")).toInt(), 0);
    QCOMPARE(f.stockRows(), 3);
}

void tst_StockRules::priceChangeReKeys()
{
    test::StockFixture f;
    f.addDrug(Drug);
    // The old key reads 010101001A15., that is room, drug, batch A1 and the price 5 with a bare
    // point.
    const QString key = data::OlderStockBatchKeys(QStringLiteral("01"), Drug, QStringLiteral("A1"), 5).formatted;
    addRow(f, QStringLiteral("01"), Drug, QStringLiteral("A1"), 5, 10, QDate(2024, 3, 1));
    // A row keyed in an older style is keyed afresh when its key is rebuilt.
    addRow(f, QStringLiteral("02"), Drug, QStringLiteral("A1"), 12, 10, QDate(2024, 3, 1),
           data::OlderStockBatchKeys(QStringLiteral("02"), Drug, QStringLiteral("A1"), 12).posting);

    // The batch stays A1 and the price goes from 5 to 6.25. Since the price is part of the key,
    // the row has to move to a new key, but this is no rename, so renamed must stay false.
    StockRowEdit e = editOf(key, QStringLiteral("01"), Drug, QStringLiteral("A1"), QStringLiteral("A1"), 6.25);
    e.columns.insert(QStringLiteral("售价"), 8.0);
    const StockCorrectionResult r = SaveStockCorrection(f.db(), e);
    QCOMPARE(r.outcome, StockCorrectionResult::Saved);
    QVERIFY(!r.renamed);
    // Today's key writes the price with four decimals: 6.25 becomes 6.2500. The old key must be
    // gone afterwards, otherwise the stock would be counted under both.
    const QString newKey = QStringLiteral("01") + Drug + QStringLiteral("A16.2500");
    QVERIFY(f.hasStock(newKey));
    QVERIFY(!f.hasStock(key));
    // The price column must follow the key, and the other columns of the edit are written in the
    // same correction: 售价 was added above, and the quantity 7 from editOf replaces the 10 stored.
    QCOMPARE(f.stock(newKey, QStringLiteral("进价")).toDouble(), 6.25);
    QCOMPARE(f.stock(newKey, QStringLiteral("售价")).toDouble(), 8.0);
    QCOMPARE(f.stock(newKey, QStringLiteral("数量")).toDouble(), 7.0);

    // Neither batch nor price changes here, only the key style: the posting key ends in A112 for
    // batch A1 at price 12, and saving turns that into A112.0000. The edit must name the row by
    // the key it still has in the file.
    const QString posting = data::OlderStockBatchKeys(QStringLiteral("02"), Drug, QStringLiteral("A1"), 12).posting;
    const StockCorrectionResult r2 = SaveStockCorrection(f.db(), editOf(posting, QStringLiteral("02"), Drug, QStringLiteral("A1"),
                                                                        QStringLiteral("A1"), 12));
    QCOMPARE(r2.outcome, StockCorrectionResult::Saved);
    QVERIFY(f.hasStock(QStringLiteral("02") + Drug + QStringLiteral("A112.0000")));
}

void tst_StockRules::duplicateAcrossKeyStyles_data()
{
    // A second row for the same room, drug and batch as the row being corrected. Its key is given
    // as text because the point is how the check copes with the different styles; its price is
    // given apart from the key, so the two can disagree.
    QTest::addColumn<QString>("existingKey"); // the other row of room 01, drug, batch A1
    QTest::addColumn<double>("existingPrice");
    QTest::addColumn<bool>("duplicate");       // whether a correction of the first row to 6 meets it
    // These four rows hold price 6 under four spellings of the key: with four decimals, with a
    // bare point, with the plain number and without a price. A lookup of the new key A16.0000
    // alone would meet just the first, so the check has to compare the row's own columns.
    QTest::newRow("today's key") << QStringLiteral("01") + Drug + QStringLiteral("A16.0000") << 6.0 << true;
    QTest::newRow("formatted key") << QStringLiteral("01") + Drug + QStringLiteral("A16.") << 6.0 << true;
    QTest::newRow("posting key") << QStringLiteral("01") + Drug + QStringLiteral("A16") << 6.0 << true;
    QTest::newRow("key without price") << QStringLiteral("01") + Drug + QStringLiteral("A1") << 6.0 << true;
    // An older key reads 6 but the row holds 9: another price, not a duplicate.
    QTest::newRow("older key text of a price since corrected") << QStringLiteral("01") + Drug + QStringLiteral("A16.") << 9.0
                                                               << false;
    // Prices that round alike to three decimals are two prices.
    QTest::newRow("price a tenth of a cent away") << QStringLiteral("01") + Drug + QStringLiteral("A16.0004") << 6.0004
                                                  << false;
}

void tst_StockRules::duplicateAcrossKeyStyles()
{
    QFETCH(QString, existingKey);
    QFETCH(double, existingPrice);
    QFETCH(bool, duplicate);
    test::StockFixture f;
    f.addDrug(Drug);
    const QString key = data::OlderStockBatchKeys(QStringLiteral("01"), Drug, QStringLiteral("A1"), 5).formatted;
    addRow(f, QStringLiteral("01"), Drug, QStringLiteral("A1"), 5, 10, QDate(2024, 3, 1));
    addRow(f, QStringLiteral("01"), Drug, QStringLiteral("A1"), existingPrice, 3, QDate(2024, 3, 1), existingKey);
    const QStringList before = indexes(f);

    // The first row goes from price 5 to 6 with its batch unchanged, which brings it to the price
    // of the second row in the cases marked as duplicates.
    const StockCorrectionResult r =
        SaveStockCorrection(f.db(), editOf(key, QStringLiteral("01"), Drug, QStringLiteral("A1"), QStringLiteral("A1"), 6));
    if (!duplicate) {
        QCOMPARE(r.outcome, StockCorrectionResult::Saved);
        QVERIFY(f.hasStock(QStringLiteral("01") + Drug + QStringLiteral("A16.0000")));
        QVERIFY(f.hasStock(existingKey));
        return;
    }
    // A refused correction leaves the file as it was: the same keys, and still quantity 10, where
    // the edit carried 7. The result names room and batch so that the caller can build the message
    // from them.
    QCOMPARE(r.outcome, StockCorrectionResult::Duplicate);
    QCOMPARE(r.duplicateRoom, QStringLiteral("01"));
    QCOMPARE(indexes(f), before);
    QCOMPARE(f.stock(key, QStringLiteral("数量")).toDouble(), 10.0);
    QCOMPARE(DuplicateBatchText(Drug, r.duplicateRoom, r.duplicateBatch), Drug + QStringLiteral("在库房'01'已有批号'A1'!"));
}

void tst_StockRules::renameFollowsEverywhere()
{
    test::StockFixture f;
    f.addDrug(Drug);
    f.addDrug(Other);
    const QString key = data::OlderStockBatchKeys(QStringLiteral("01"), Drug, QStringLiteral("A1"), 5).formatted;
    // The row to be corrected is received on 1 March 2024. That day decides which document lines
    // the rename reaches.
    addRow(f, QStringLiteral("01"), Drug, QStringLiteral("A1"), 5, 10, QDate(2024, 3, 1));
    // The same batch in another room at another price, received more than a year earlier and keyed
    // in the posting style, A17. The rename must reach it although the edit names room 01.
    addRow(f, QStringLiteral("02"), Drug, QStringLiteral("A1"), 7, 4, QDate(2023, 1, 1),
           data::OlderStockBatchKeys(QStringLiteral("02"), Drug, QStringLiteral("A1"), 7).posting);
    // Another drug with the same batch text: the batch alone must never select the rows to rename.
    addRow(f, QStringLiteral("01"), Other, QStringLiteral("A1"), 5, 1, QDate(2024, 3, 1));
    // RK1 is dated on the receipt day and RK0 the day before, so the pair fixes the limit exactly.
    // XS1 and XS2 share a day and a batch and differ in the drug.
    addLine(f, QStringLiteral("入库资料"), QStringLiteral("入库药品"), QStringLiteral("RK1"), QDate(2024, 3, 1), Drug, QStringLiteral("A1"));
    addLine(f, QStringLiteral("入库资料"), QStringLiteral("入库药品"), QStringLiteral("RK0"), QDate(2024, 2, 29), Drug, QStringLiteral("A1"));
    addLine(f, QStringLiteral("药品销售"), QStringLiteral("销售药品"), QStringLiteral("XS1"), QDate(2024, 4, 1), Drug, QStringLiteral("A1"));
    addLine(f, QStringLiteral("药品销售"), QStringLiteral("销售药品"), QStringLiteral("XS2"), QDate(2024, 4, 1), Other, QStringLiteral("A1"));

    const StockCorrectionResult r =
        SaveStockCorrection(f.db(), editOf(key, QStringLiteral("01"), Drug, QStringLiteral("A1"), QStringLiteral("A2"), 5));
    QCOMPARE(r.outcome, StockCorrectionResult::Saved);
    QVERIFY(r.renamed);
    // The one other row is that of room 02; the corrected row is not counted. Of the document
    // lines RK1 and XS1 are changed, which gives the two 1s, while RK0 and XS2 are left out of the
    // counts.
    QCOMPARE(r.otherRows, 1);
    QCOMPARE(r.lineCounts, (QList<int>{1, 0, 0, 0, 0, 0, 1}));
    // Both rooms carry the new batch: the row corrected under today's key, the other keeping its
    // key's price text; the other drug keeps its batch.
    QCOMPARE(indexes(f), (QStringList{QStringLiteral("01") + Drug + QStringLiteral("A25.0000"), QStringLiteral("01") + Other + QStringLiteral("A15."),
                                      QStringLiteral("02") + Drug + QStringLiteral("A27")}));
    // Reads back the batch of a document line by its number. It relies on addLine having written a
    // single line per number.
    auto batchOf = [&](const QString& table, const QString& number) {
        return f.db().scalar(QStringLiteral("SELECT \"批号\" FROM \"%1\" WHERE \"单号\" = ?").arg(table), {number}).toString();
    };
    QCOMPARE(batchOf(QStringLiteral("入库药品"), QStringLiteral("RK1")), QStringLiteral("A2"));
    // If the limit came from the row of room 02, received on 1 January 2023, this line of 29
    // February 2024 would have been renamed as well. The limit is the day of the row being
    // corrected.
    QCOMPARE(batchOf(QStringLiteral("入库药品"), QStringLiteral("RK0")), QStringLiteral("A1")); // before 进货日期
    QCOMPARE(batchOf(QStringLiteral("销售药品"), QStringLiteral("XS1")), QStringLiteral("A2"));
    QCOMPARE(batchOf(QStringLiteral("销售药品"), QStringLiteral("XS2")), QStringLiteral("A1"));

    // A rename that would meet an existing batch in another room: nothing at all changes.
    addRow(f, QStringLiteral("02"), Drug, QStringLiteral("A3"), 7, 1, QDate(2024, 1, 1),
           data::OlderStockBatchKeys(QStringLiteral("02"), Drug, QStringLiteral("A3"), 7).posting);
    const QStringList before = indexes(f);
    // The row is named by the key that the first correction gave it; the old A15. no longer
    // exists.
    const StockCorrectionResult refused = SaveStockCorrection(
        f.db(), editOf(QStringLiteral("01") + Drug + QStringLiteral("A25.0000"), QStringLiteral("01"), Drug, QStringLiteral("A2"),
                       QStringLiteral("A3"), 5));
    QCOMPARE(refused.outcome, StockCorrectionResult::Duplicate);
    // The room reported is the one where the batch is met, not the room of the edit. Keys and
    // document lines are both compared, because a rename that stopped halfway could have changed
    // either.
    QCOMPARE(refused.duplicateRoom, QStringLiteral("02"));
    QCOMPARE(indexes(f), before);
    QCOMPARE(batchOf(QStringLiteral("入库药品"), QStringLiteral("RK1")), QStringLiteral("A2"));
}

void tst_StockRules::renameWithoutReceiptDayRefused()
{
    test::StockFixture f;
    f.addDrug(Drug);
    const QString key = data::OlderStockBatchKeys(QStringLiteral("01"), Drug, QStringLiteral("A1"), 5).formatted;
    addRow(f, QStringLiteral("01"), Drug, QStringLiteral("A1"), 5, 10, QDate());
    // The receipt day is missing in the row and in the edit. A rename needs it as the limit for
    // the document lines, so it is refused with a result of its own, and the row keeps its key.
    const StockCorrectionResult r = SaveStockCorrection(
        f.db(), editOf(key, QStringLiteral("01"), Drug, QStringLiteral("A1"), QStringLiteral("A2"), 5, QDate()));
    QCOMPARE(r.outcome, StockCorrectionResult::NoDay);
    QVERIFY(f.hasStock(key));
}

void tst_StockRules::missingRow()
{
    // The fixture has no stock row at all. A key that is no longer in the file is reported as an
    // outcome, not as an exception, so a caller can handle a row that has disappeared meanwhile.
    test::StockFixture f;
    const StockCorrectionResult r =
        SaveStockCorrection(f.db(), editOf(QStringLiteral("gone"), QStringLiteral("01"), Drug, QStringLiteral("A"), QStringLiteral("A"), 1));
    QCOMPARE(r.outcome, StockCorrectionResult::Missing);
}

void tst_StockRules::locate_data()
{
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("expected");
    QTest::newRow("key first, though a name contains it too") << QStringLiteral("02") + Other + QStringLiteral("C5.")
                                                              << QStringLiteral("02") + Other + QStringLiteral("C5.");
    // In load order D comes first, and its name contains this code. The expected row is A, so a
    // match on the code goes before a match on the name. B has the code as well but was received
    // later than A.
    QTest::newRow("code: the first loaded row") << Drug << QStringLiteral("01") + Drug + QStringLiteral("A5.");
    QTest::newRow("part of a name") << QStringLiteral("维C") << QStringLiteral("02") + Other + QStringLiteral("C5.");
    // D is loaded before C and has no percent sign in its name. Taken as a wildcard, the sign
    // would match D first; finding C shows that it is compared literally.
    QTest::newRow("a percent sign is a percent sign") << QStringLiteral("%") << QStringLiteral("02") + Other + QStringLiteral("C5.");
    // No match gives an empty key, and the quote must not break the statement.
    QTest::newRow("nothing") << QStringLiteral("x'y") << QString();
}

void tst_StockRules::locate()
{
    QFETCH(QString, find);
    QFETCH(QString, expected);
    test::StockFixture f;
    f.addDrug(Drug);
    f.addDrug(Other);
    addRow(f, QStringLiteral("01"), Drug, QStringLiteral("A"), 5, 10, QDate(2024, 1, 1));
    addRow(f, QStringLiteral("02"), Drug, QStringLiteral("B"), 5, 3, QDate(2024, 2, 1));
    addRow(f, QStringLiteral("02"), Other, QStringLiteral("C"), 5, 1, QDate(2024, 3, 1),
           QString(), QStringLiteral("100%维C ") + QStringLiteral("02") + Other + QStringLiteral("C5."));
    // Loaded first, its name holding the first drug's code: a code still finds its own rows.
    addRow(f, QStringLiteral("03"), Other, QStringLiteral("D"), 5, 1, QDate(2023, 12, 1), QString(),
           QStringLiteral("代") + Drug);
    // StockLoadQuery writes the column back into this argument, so it needs a variable. Empty
    // text, empty room and false load all four rows, oldest receipt first.
    QString by;
    QCOMPARE(LocateStockRow(f.db(), StockLoadQuery(QString(), QString(), by, false), find), expected);
}

// 定位 over the rows a 过滤 loaded (编号 is the first drug), as the designer's recordset ran them:
// in stored order, or by 进价 descending (equal rows in stored order too). The first match in
// that order; nothing outside the result.
void tst_StockRules::locateInFilterResult_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("expected");
    // The filter keeps two rows: this one at price 5, stored first, and the one of room 02 at
    // price 9. By descending price their order is reversed, so the sort decides which is the first
    // match.
    const QString first = QStringLiteral("01") + Drug + QStringLiteral("A5.");
    const QString dearer = QStringLiteral("02") + Drug + QStringLiteral("B9.");
    for (bool sorted : {false, true}) {
        const QString order = sorted ? QStringLiteral("by 进价 descending") : QStringLiteral("in stored order");
        QTest::newRow(qPrintable(QStringLiteral("code, ") + order)) << sorted << Drug << (sorted ? dearer : first);
        QTest::newRow(qPrintable(QStringLiteral("part of a name, ") + order)) << sorted << QStringLiteral("阿莫") << (sorted ? dearer : first);
        QTest::newRow(qPrintable(QStringLiteral("a key within, ") + order)) << sorted << dearer << dearer;
        // This key exists in the table but belongs to the other drug, which the filter excludes.
        // Finding it would mean that the search went to the table and not to the rows loaded.
        QTest::newRow(qPrintable(QStringLiteral("a key outside, ") + order)) << sorted << QStringLiteral("02") + Other + QStringLiteral("C7.")
                                                                            << QString();
    }
}

void tst_StockRules::locateInFilterResult()
{
    QFETCH(bool, sorted);
    QFETCH(QString, find);
    QFETCH(QString, expected);
    test::StockFixture f;
    f.addDrug(Drug);
    f.addDrug(Other);
    addRow(f, QStringLiteral("01"), Drug, QStringLiteral("A"), 5, 10, QDate(2024, 1, 1));
    // Stored between the two rows of the first drug, so the result of the filter is not simply the
    // start of the table.
    addRow(f, QStringLiteral("02"), Other, QStringLiteral("C"), 7, 1, QDate(2024, 3, 1), QString(), QStringLiteral("维C"));
    addRow(f, QStringLiteral("02"), Drug, QStringLiteral("B"), 9, 3, QDate(2024, 2, 1));
    StructuredQuery q;
    q.table = QStringLiteral("FCKC");
    q.conditions = {{QStringLiteral("编号"), dao::FieldType::Text, QueryOperator::Equal, Drug}};
    if (sorted)
        q.first = {QStringLiteral("进价"), SortOrder::Descending};
    const auto rs = OpenStructuredQuery(f.db(), q);
    QCOMPARE(rs->recordCount(), 2);
    // The search gets the statement and values that the recordset really ran, including its sort.
    // With just the condition, the sorted cases would find the row at price 5.
    const dao::Recordset::Source source = rs->source();
    QCOMPARE(LocateStockRow(f.db(), {source.sql, source.values}, find), expected);
}

void tst_StockRules::listStatementsRun()
{
    test::StockFixture f;
    f.addDrug(Drug);
    addRow(f, QStringLiteral("01"), Drug, QStringLiteral("A1"), 5, 10, QDate(2024, 1, 1));
    // addRow leaves 效期 empty, so the expiry day is set here for the list of expired stock.
    f.db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"效期\" = ?"), {QDate(2024, 6, 1)});
    addLine(f, QStringLiteral("入库资料"), QStringLiteral("入库药品"), QStringLiteral("RK1"), QDate(2024, 1, 1), Drug, QStringLiteral("A1"));
    // A second receipt with a header and no line.
    f.db().execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\", \"日期\") VALUES ('RK2', ?)"), {QDate(2024, 1, 2)});

    // Opens a list statement and walks it to the end, which proves that the SQL runs with its
    // bound values as well as how many rows it gives.
    auto count = [&](const BoundQuery& q) {
        auto rs = f.db().openRecordset(q.sql, dao::RecordsetType::Snapshot, q.values);
        int n = 0;
        for (; !rs->eof(); rs->moveNext())
            ++n;
        return n;
    };
    // A header without lines lists nothing: the join is an inner one.
    QCOMPARE(count(StockRecordQuery(true, Drug, QStringLiteral("A1"))), 1);
    QCOMPARE(count(StockRecordQuery(false, Drug, QStringLiteral("A1"))), 0);
    // Stock whose day is 1 June is expired from 2 June on: the expiry day itself still counts as
    // good.
    QCOMPARE(count(ExpiredStockQuery(QDate(2024, 6, 2))), 1);
    QCOMPARE(count(ExpiredStockQuery(QDate(2024, 6, 1))), 0);
    QString by = QStringLiteral("编号");
    // The value list takes its rows from another query: a load statement with its bound values
    // here, a bare table name without values in the next call.
    QCOMPARE(count(StockValueListQuery(StockLoadQuery(Drug, QString(), by, false))), 1);
    QCOMPARE(count(StockValueListQuery({QStringLiteral("FCKC"), {}})), 1);
}

void tst_StockRules::oneUnitShownInTheValueList_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("the table") << QStringLiteral("table");
    QTest::newRow("the rows the window loaded") << QStringLiteral("loaded");
    QTest::newRow("a designer's filter") << QStringLiteral("designer");
    QTest::newRow("a statement read through a subquery") << QStringLiteral("wrapped");
}

// 库存药品明细表 lists a drug of one unit without a 散量单位 in that unit, whichever rows the window
// shows, as its pickers name it: its rows' empty unit (empty or Null) shows 瓶; a drug of two
// units keeps the unit its rows hold, even an empty one; nothing is written into the rows.
void tst_StockRules::oneUnitShownInTheValueList()
{
    QFETCH(QString, source);
    test::StockFixture f;
    const QString oneUnit = QStringLiteral("0303001");
    f.addDrug(Drug);
    // This drug has 瓶 as its unit and an empty second unit.
    f.addDrug(oneUnit, QStringLiteral("葡萄糖注射液"), QStringLiteral("瓶"), QString(), 7);
    addRow(f, QStringLiteral("01"), oneUnit, QStringLiteral("P1"), 3, 7, QDate(2024, 1, 1), QString(), QStringLiteral("葡萄糖注射液"));
    addRow(f, QStringLiteral("01"), oneUnit, QStringLiteral("P2"), 4, 2, QDate(2024, 1, 2), QString(), QStringLiteral("葡萄糖注射液"));
    addRow(f, QStringLiteral("01"), Drug, QStringLiteral("A1"), 5, 10, QDate(2024, 1, 3));
    addRow(f, QStringLiteral("01"), Drug, QStringLiteral("A2"), 5, 10, QDate(2024, 1, 4));
    // Sets P1 and A2 to an empty text and leaves P2 as addRow stored it, so both forms of a
    // missing unit occur for the drug of one unit. A2 is the counterpart for the drug of two
    // units.
    f.db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"单位\" = '' WHERE \"批号\" IN ('P1', 'A2')"));
    f.db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"单位\" = '粒' WHERE \"批号\" = 'A1'"));
    // quote() writes Null as NULL and an empty text as two quotes. Read as plain strings the two
    // would look alike, and a Null replaced by an empty text would go unnoticed.
    const auto units = [&] {
        QStringList stored;
        f.db().forEachRow(QStringLiteral("SELECT quote(\"单位\") FROM \"FCKC\" ORDER BY \"批号\""), {}, [&](const QVariantList& r) {
            stored << r.value(0).toString();
            return true;
        });
        return stored;
    };
    const QStringList before = units();

    BoundQuery rows;
    QString by = QStringLiteral("编号");
    if (source == QLatin1String("table")) {
        rows = {QStringLiteral("FCKC"), {}};
    } else if (source == QLatin1String("loaded")) {
        // The first of the two that carry bound values: the list has to keep the values of the
        // inner query along with its text.
        rows = StockLoadQuery(QString(), QStringLiteral("01"), by, false);
    } else if (source == QLatin1String("designer")) {
        StructuredQuery q;
        q.table = QStringLiteral("FCKC");
        q.conditions = {{QStringLiteral("库房"), dao::FieldType::Text, QueryOperator::Equal, QStringLiteral("01")}};
        // The recordset is a temporary and is gone after this line, so its source is kept as a
        // copy.
        const dao::Recordset::Source designed = OpenStructuredQuery(f.db(), q)->source();
        rows = {designed.sql, designed.values};
    } else {
        // A LIMIT has to be applied before rows are joined or changed, so such a statement cannot
        // simply be extended and is read as a whole. The file has four rows, so the 100 cuts
        // nothing off.
        rows = {QStringLiteral("SELECT * FROM \"FCKC\" WHERE \"库房\" = ? LIMIT 100"), {QStringLiteral("01")}};
    }
    QHash<QString, QString> shown;
    const BoundQuery list = StockValueListQuery(rows);
    auto rs = f.db().openRecordset(list.sql, dao::RecordsetType::Snapshot, list.values);
    for (; !rs->eof(); rs->moveNext())
        shown.insert(rs->field(QStringLiteral("批号")).value().toString(), rs->field(QStringLiteral("单位")).value().toString());
    const QHash<QString, QString> expected{{QStringLiteral("P1"), QStringLiteral("瓶")},
                                           {QStringLiteral("P2"), QStringLiteral("瓶")},
                                           {QStringLiteral("A1"), QStringLiteral("粒")},
                                           {QStringLiteral("A2"), QString()}};
    // The result does not depend on the source: P1 and P2 show 瓶, A1 its own 粒, and A2 stays
    // empty.
    QCOMPARE(shown, expected);
    // The unit shown is worked out in the statement; the rows must still hold exactly what they
    // held before.
    QCOMPARE(units(), before);
}

// Starts a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_StockRules)
#include "tst_stockrules.moc"

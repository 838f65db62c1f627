// Posting document lines into the batch stock: every caller's path over rows stored in each key
// style, builds, rebuilds, the questions of a stock-in and how a save asks them without holding
// the write lock, and the refusals that keep one key from serving two batches.
#include "data/passwords.h"
#include "data/postinganswers.h"
#include "data/stockkey.h"
#include "data/stockposting.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/transaction.h"
#include "platform/ui/messageboxscript.h"
#include "stockfixture.h"

#include <QMap>
#include <QtTest>
#include <cmath>

using namespace qz;
using data::PostResult;
using data::StockLineRecord;

// The data tables below hold PostResult in QTest columns, which carry their values through
// QVariant and so need a type known to Qt's meta-type system. The macro has to stand at global
// scope, which is why it comes before the unnamed namespace opens.
Q_DECLARE_METATYPE(PostResult)

namespace {

const QString Room = QStringLiteral("02");
const QString Drug = QStringLiteral("2030011");
const QString Batch = QStringLiteral("K0508");
// A key is room, drug, batch and price text joined with no separator: 02 + 2030011 + K0508 +
// 12.0000. The three keys after it name the same batch at price 12 and differ from it only in the
// price text: 12, then 12 with a bare point, then nothing.
const QString TodayKey = QStringLiteral("022030011K050812.0000");
const QString PostingKey = QStringLiteral("022030011K050812");
const QString FormattedKey = QStringLiteral("022030011K050812.");
const QString BareKey = QStringLiteral("022030011K0508");
const QDate DocDate(2026, 3, 9);

// The alert is compared as a whole string, so a change of wording or punctuation in the posting
// breaks these tests. It names the drug but not the batch.
const QString MissingAlert = QStringLiteral("没有找到2030011的库存数据！请确认药品编号或批号是否正确！");
// The line breaks inside this text are carriage returns, not newlines, and they are part of the
// comparison. It is expected where a batch of a stock-in or sales line is missing and the posting
// may not simply build it.
const QString RebuildQuestion = QStringLiteral(
    "没有找到药品 2030011 批号为 K0508 的库存数据！请确认药品编号或批号是否正确！\r"
    "(该批号的库存数据可能已被清空。如果药品批号有误，请点击菜单‘库存’->‘库存药品资料’中，找到此批号的药品，并修改！)\r\r"
    "是否自动向库存记录表新增此批号的一条记录?");
const QString FormQuestion = QStringLiteral("药品'阿莫西林胶囊' 剂型已更改，是否确定更改此批号药品的剂型呢？");
const QString PackingQuestion = QStringLiteral("药品'阿莫西林胶囊' 包装规格已更改，是否确定更改此批号药品的包装规格呢？");

// The stock-in grid line of 3 盒 of batch K0508, read through the grid's column numbers.
StockLineRecord stockInLine(const QString& batch = Batch, const QString& price = QStringLiteral("12"),
                            const QString& expiry = QStringLiteral("2027-06-30"),
                            const QString& form = QStringLiteral("胶囊剂"))
{
    // The keys are the grid's column numbers. Column 6 holds 3 in 盒, while the tests pass the
    // posted quantity of 30 in 粒 as an argument of its own; a row built with 3 would show that the
    // wrong one was taken. A column that is not listed reads as an empty string.
    const QMap<int, QString> cells = {
        {2, QStringLiteral("阿莫西林胶囊")}, {3, QStringLiteral("0.25g")},   {4, QStringLiteral("石家庄")},
        {5, QStringLiteral("盒")},           {6, QStringLiteral("3")},       {7, price},
        {8, QStringLiteral("36")},           {9, QStringLiteral("15")},      {10, QStringLiteral("14")},
        {11, QStringLiteral("18")},          {12, batch},                    {13, expiry},
        {14, QStringLiteral("国药准字H20003263")}, {15, QStringLiteral("石药集团")}, {16, form},
        {17, QStringLiteral("24粒/盒")}};
    // The reader captures cells by reference, and cells ends when this function returns, so the
    // reader may be called only while fromGridRow runs. The record must carry its own values from
    // then on.
    return StockLineRecord::fromGridRow(StockLineRecord::Layout::StockIn, [&](int c) { return cells.value(c); });
}

// The transfer grid numbers its columns differently from the stock-in grid: the batch sits in
// column 11 instead of 12. These cells give no expiry, approval number, maker, form, packing,
// origin or second sale price, so a batch built from this line has to find those elsewhere.
StockLineRecord transferLine()
{
    const QMap<int, QString> cells = {{2, QStringLiteral("阿莫西林胶囊")}, {3, QStringLiteral("0.25g")},
                                      {4, QStringLiteral("盒")},           {5, QStringLiteral("3")},
                                      {6, QStringLiteral("12")},           {7, QStringLiteral("15")},
                                      {11, Batch}};
    return StockLineRecord::fromGridRow(StockLineRecord::Layout::Transfer, [&](int c) { return cells.value(c); });
}

// Stores the batch with every descriptive column filled. 售价2 14.5, 零售价 19 and the expiry
// 2028-01-31 appear in no grid line here, so finding them in another row proves they were copied
// from this one. Its quantity of 50 lets a test see that the source was not posted to.
void addFullBatch(test::StockFixture& f, const QString& index, const QString& room)
{
    f.db().execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\", \"进价\", "
                                  "\"售价\", \"售价2\", \"零售价\", \"效期\", \"批准文号\", \"生产企业\", \"剂型\", \"包装规格\", "
                                  "\"产地\") VALUES (?, ?, ?, '阿莫西林胶囊', ?, 50, 12, 15, 14.5, 19, ?, '国药准字H1', "
                                  "'石药集团', '胶囊剂', '24粒/盒', '石家庄')"),
                   {index, room, Drug, Batch, QDate(2028, 1, 31)});
}

// Stores a receipt whose unit is 盒, so its sale prices 15, 14 and 18 are box prices and have to be
// divided by the pack ratio before they fit a batch kept in 粒. Quantity and purchase price vary by
// call so that tests can tell them from the values being posted.
void addStoredStockInLine(test::StockFixture& f, const QString& number, double qty, double price)
{
    // The room is written only to this header, not to the line that follows. Both carry the same
    // document number, which is what ties the line to its room.
    f.db().execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\", \"日期\", \"库房\") VALUES (?, ?, ?)"),
                   {number, QDate(2026, 1, 5), Room});
    f.db().execute(QStringLiteral("INSERT INTO \"入库药品\" (\"单号\", \"Dindex\", \"编号\", \"名称\", \"规格\", \"单位\", "
                                  "\"进价\", \"售价\", \"售价2\", \"零售价\", \"数量\", \"批号\", \"效期\", \"产地\", \"批准文号\", "
                                  "\"生产企业\", \"剂型\", \"包装规格\") VALUES (?, 1, ?, '阿莫西林胶囊', '0.25g', '盒', ?, 15, 14, "
                                  "18, ?, ?, ?, '石家庄', '国药准字H1', '石药集团', '胶囊剂', '24粒/盒')"),
                   {number, Drug, price, qty, Batch, QDate(2027, 6, 30)});
}

// Stores a sale whose unit is already 粒, so its prices need no division. The line gives one sale
// price, 单价 1.6, beside 零售价 1.9 and has no 售价2, so a batch rebuilt from it must fill both sale
// prices from 单价.
void addStoredSalesLine(test::StockFixture& f, const QString& number, double qty, double price)
{
    f.db().execute(QStringLiteral("INSERT INTO \"药品销售\" (\"单号\", \"日期\", \"库房\") VALUES (?, ?, ?)"),
                   {number, QDate(2026, 1, 6), Room});
    f.db().execute(QStringLiteral("INSERT INTO \"销售药品\" (\"单号\", \"Dindex\", \"编号\", \"名称\", \"规格\", \"单位\", "
                                  "\"进价\", \"单价\", \"零售价\", \"数量\", \"批号\", \"效期\", \"产地\", \"批准文号\", "
                                  "\"生产企业\", \"剂型\", \"包装规格\") VALUES (?, 1, ?, '阿莫西林胶囊', '0.25g', '粒', ?, 1.6, "
                                  "1.9, ?, ?, ?, '石家庄', '国药准字H1', '石药集团', '胶囊剂', '24粒/盒')"),
                   {number, Drug, price, qty, Batch, QDate(2027, 6, 30)});
}

} // namespace

// Each test makes its own StockFixture, so no stock, alert or document passes from one test or
// data row to the next. Questions are answered through a MessageBoxScript queued before the
// posting; alerts are read back from the fixture afterwards. The tests check both channels,
// because a refusal with the wrong message or an extra question is a failure too.
class tst_StockPosting : public QObject {
    Q_OBJECT

private slots:
    // QTest runs initTestCase once before the first test function, so the setting holds for all
    // the tests. Nobody sits at the screen during a run to close a box.
    void initTestCase() { ui::MessageBoxScript::setNonBlocking(true); }

    // QTest runs the slots in the order they are declared, so this test and the next run first
    // although their bodies stand at the end of the file.
    void rebuildTakesTheVoidedDocumentsOwnLine();
    void batchWhosePriceDriftedIsStillPosted();

    // QTest pairs a slot with the one of the same name ending in _data: it calls that first, then
    // runs the test once for each row added. Renaming one of a pair without the other leaves the
    // test without its rows.
    void keyStyles_data();
    void keyStyles();
    void callerRows_data();
    void callerRows();
    void quantityModes_data();
    void quantityModes();
    void buildFromStockInLine_data();
    void buildFromStockInLine();
    void refreshAsksAboutChangedBatchData_data();
    void refreshAsksAboutChangedBatchData();
    void transferBuildCopiesSourceBatch_data();
    void transferBuildCopiesSourceBatch();
    void rebuildFromStoredLine_data();
    void rebuildFromStoredLine();
    void oneKeyForTwoBatchesIsRefused_data();
    void oneKeyForTwoBatchesIsRefused();
    void batchTextIsMatchedLiterally_data();
    void batchTextIsMatchedLiterally();
    void columnThatCannotBeWrittenFailsThePosting();
    void saveAsksItsQuestionsWithoutHoldingTheLock();
    void questionInsideTransactionStopsWithoutAsking();
};

// Both older styles round the price to three decimals and drop trailing zeros. They differ only
// when the result is whole: the formatted style keeps the point, so 12 gives "12." against "12".
void tst_StockPosting::keyStyles_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("posting");
    QTest::addColumn<QString>("formatted");
    QTest::newRow("whole") << 12.0 << "12" << "12.";
    QTest::newRow("one decimal") << 12.5 << "12.5" << "12.5";
    QTest::newRow("rounded to three") << 0.1256 << "0.126" << "0.126";
    QTest::newRow("zero") << 0.0 << "0" << "0.";
    QTest::newRow("half away from zero") << 2.0005 << "2.001" << "2.001";
    // The whole-number form is chosen after rounding, not before: 1.9996 becomes 2.000 and then
    // takes the texts of 2. Testing the unrounded price for wholeness would miss stored keys of
    // such prices.
    QTest::newRow("rounds up to whole") << 1.9996 << "2" << "2.";
}

void tst_StockPosting::keyStyles()
{
    QFETCH(double, price);
    QFETCH(QString, posting);
    QFETCH(QString, formatted);
    const data::OlderKeys older = data::OlderStockBatchKeys(Room, Drug, Batch, price);
    QCOMPARE(older.posting, BareKey + posting);
    QCOMPARE(older.formatted, BareKey + formatted);
    QCOMPARE(older.bare, BareKey);
    QCOMPARE(data::StockBatchKeyWithoutPrice(Room, Drug, Batch), BareKey);
    // RoundedPrice must give the number that the posting text reads as, for example 0.126 for
    // 0.1256. If the two parted, a price and the older key made from it would no longer agree.
    QCOMPARE(data::RoundedPrice(price), posting.toDouble());
    QCOMPARE(data::StockBatchKey(Room, Drug, Batch, price), BareKey + data::BatchPriceText(price));
}

// Every caller of the posting, against a batch stored under each key style and a missing one.
void tst_StockPosting::callerRows_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("create");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("line"); // "", "stock-in" or "transfer"
    QTest::addColumn<QString>("stored"); // key of the stored batch, empty when missing
    QTest::addColumn<PostResult>("result");
    QTest::addColumn<QString>("keyAfter"); // the row that holds the batch afterwards, empty: none
    QTest::addColumn<double>("qtyAfter");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<bool>("asksRebuild");

    // One caller's arguments to PostStockLine. Mode -1 adds the quantity, 0 subtracts it and 3
    // sets the stock to it. Create allows a missing batch to be built from the given line. Kind 1
    // goes with stock-in lines, 2 with sales, 3 with the target of a transfer and 0 with the rest.
    struct Caller {
        const char* name;
        int mode;
        bool create;
        int kind;
        const char* line;
    };
    // Some callers pass identical arguments, such as sales void and sales edit. They keep rows of
    // their own so that a failure names the operation it affects. With four key styles and one
    // missing batch for each, the twelve callers make sixty rows.
    const Caller callers[] = {
        {"stock-in save", -1, true, 1, "stock-in"},
        {"stock-in void", 0, true, 1, "stock-in"},
        {"stock-in edit", 0, false, 1, ""},
        {"sales save", 0, false, 2, ""},
        {"sales void", -1, false, 2, ""},
        {"sales edit", -1, false, 2, ""},
        {"requisition/loss/return-in save, transfer source save", 0, false, 0, ""},
        {"requisition/loss void and edit, transfer source void", -1, false, 0, ""},
        {"transfer target save", -1, true, 3, "transfer"},
        {"transfer target void", 0, true, 3, "transfer"},
        {"transfer edit, target room", 0, false, 0, ""},
        {"stock-taking", 3, false, 0, ""},
    };
    const struct {
        const char* name;
        QString key;
    } styles[] = {{"today's key", TodayKey},
                  {"posting style", PostingKey},
                  {"formatted style", FormattedKey},
                  {"no price text", BareKey}};

    for (const Caller& c : callers) {
        // The stored batch starts at 100 and 30 is posted: adding gives 130, subtracting gives 70,
        // and mode 3 leaves 30 whatever was there before.
        const double found = c.mode == -1 ? 130 : c.mode == 0 ? 70 : 30;
        for (const auto& s : styles)
            QTest::addRow("%s, %s", c.name, s.name) << c.mode << c.create << c.kind << QString::fromLatin1(c.line)
                                                    << s.key << PostResult::Posted << s.key << found << QString() << false;

        // The create flag alone is not enough to build. A void passes create with mode 0, and
        // taking stock out of a batch that does not exist must not quietly make a row of -30, so
        // stock-in void falls through to the question and transfer target void to the alert.
        const bool builds = c.create && c.mode != 0;
        // Stock-in and sales lines can be rebuilt from a stored document, so a missing batch leads
        // to a question instead of an alert. Kinds 0 and 3 have no such source here and get the
        // alert at once.
        const bool rebuilds = !builds && (c.kind == 1 || c.kind == 2);
        if (builds)
            QTest::addRow("%s, missing", c.name) << c.mode << c.create << c.kind << QString::fromLatin1(c.line)
                                                 << QString() << PostResult::Posted << TodayKey << 30.0 << QString()
                                                 << false;
        else
            QTest::addRow("%s, missing", c.name) << c.mode << c.create << c.kind << QString::fromLatin1(c.line)
                                                 << QString() << PostResult::NotPosted << QString() << 0.0
                                                 << (rebuilds ? QString() : MissingAlert) << rebuilds;
    }
}

void tst_StockPosting::callerRows()
{
    QFETCH(int, mode);
    QFETCH(bool, create);
    QFETCH(int, kind);
    QFETCH(QString, line);
    QFETCH(QString, stored);
    QFETCH(PostResult, result);
    QFETCH(QString, keyAfter);
    QFETCH(double, qtyAfter);
    QFETCH(QString, alert);
    QFETCH(bool, asksRebuild);

    test::StockFixture f;
    f.addDrug(Drug);
    if (!stored.isEmpty())
        f.addBatch(stored, Room, Drug, Batch, 100, 12.0);
    // The record is made even when the row names no line, but a null pointer is then passed to the
    // posting, so the record plays no part in those cases.
    const StockLineRecord record = line == QLatin1String("transfer") ? transferLine() : stockInLine();
    ui::MessageBoxScript script;
    // No declines the rebuild. The posting must then end as NotPosted without a further alert,
    // since the user has just been told that the batch is missing.
    if (asksRebuild)
        script.answer(ui::Answer::No);

    // The posting takes the price by reference, so it needs a variable and not a literal.
    double price = 12.0;
    data::PostingAnswers answers;
    const PostResult r = data::PostStockLine(qint16(mode), Room, Drug, Batch, 30, create, line.isEmpty() ? nullptr : &record,
                                             DocDate, qint16(kind), price, answers, QStringLiteral("01"));
    QCOMPARE(r, result);
    // Exactly one row may remain when the batch was found or built. A second row would mean that a
    // batch stored under an older key was missed and built again under today's key, splitting its
    // stock in two.
    QCOMPARE(f.stockRows(), keyAfter.isEmpty() ? 0 : 1);
    if (!keyAfter.isEmpty()) {
        // A row found under an older key keeps that key after the posting; it is not renamed to
        // today's style.
        QVERIFY(f.hasStock(keyAfter));
        QCOMPARE(f.stock(keyAfter, QStringLiteral("数量")).toDouble(), qtyAfter);
    }
    QCOMPARE(f.alertTexts(), alert.isEmpty() ? QStringList() : QStringList{alert});
    QCOMPARE(script.shown().size(), asksRebuild ? 1 : 0);
    if (asksRebuild) {
        QCOMPARE(script.shown().at(0).text, RebuildQuestion);
        QCOMPARE(script.shown().at(0).icon, ui::Question);
        QCOMPARE(script.shown().at(0).defaultAnswer, ui::Answer::Yes);
    }
    // Boxes shown without a queued answer are collected here. The check catches a question that
    // the row does not expect and that the counts above could describe less clearly.
    QVERIFY(script.unexpected().isEmpty());
}

void tst_StockPosting::quantityModes_data()
{
    QTest::addColumn<double>("before");
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("after");
    // The stock is not held at zero: 10 less 30 is stored as -20, and a later receipt of 5 brings
    // that to -15. Clamping at either step would lose what was posted.
    QTest::newRow("subtracting more than the stock leaves it negative") << 10.0 << 0 << 30.0 << -20.0;
    QTest::newRow("adding to a negative stock") << -20.0 << -1 << 5.0 << -15.0;
    QTest::newRow("mode 3 replaces a negative stock") << -5.0 << 3 << 30.0 << 30.0;
    QTest::newRow("mode 3 sets zero") << 10.0 << 3 << 0.0 << 0.0;
    QTest::newRow("fractional loose quantities") << 0.5 << -1 << 0.25 << 0.75;
}

void tst_StockPosting::quantityModes()
{
    QFETCH(double, before);
    QFETCH(int, mode);
    QFETCH(double, qty);
    QFETCH(double, after);
    test::StockFixture f;
    f.addDrug(Drug);
    f.addBatch(PostingKey, Room, Drug, Batch, before, 12);
    double price = 12;
    data::PostingAnswers answers;
    // No line, no document date and kind 0 are enough here because the row exists. Those arguments
    // serve to build or refresh a batch; changing the quantity of a plain line needs only the row.
    QCOMPARE(data::PostStockLine(qint16(mode), Room, Drug, Batch, qty, false, nullptr, QDate(), 0, price, answers),
             PostResult::Posted);
    QCOMPARE(f.stock(PostingKey, QStringLiteral("数量")).toDouble(), after);
    QVERIFY(f.alertTexts().isEmpty());
}

void tst_StockPosting::buildFromStockInLine_data()
{
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QDate>("storedExpiry");
    QTest::newRow("expiry date") << "2027-06-30" << "12" << TodayKey << QDate(2027, 6, 30);
    // Expiry text that is no date does not stop the receipt; the batch gets 2050-01-01 instead.
    // The same holds for empty text and for 2026-02-30, which has the shape of a date but names no
    // real day.
    QTest::newRow("expiry not a date") << "长期" << "12" << TodayKey << QDate(2050, 1, 1);
    QTest::newRow("expiry empty") << "" << "12" << TodayKey << QDate(2050, 1, 1);
    QTest::newRow("expiry day that does not exist") << "2026-02-30" << "12" << TodayKey << QDate(2050, 1, 1);
    // A price of zero still writes its price text, so the key ends in 0.0000. Leaving the text out
    // would give the bare key, which is the older style without a price.
    QTest::newRow("price 0") << "2027-06-30" << "0" << BareKey + "0.0000" << QDate(2027, 6, 30);
    QTest::newRow("price with decimals") << "2027-06-30" << "12.5" << BareKey + "12.5000" << QDate(2027, 6, 30);
}

void tst_StockPosting::buildFromStockInLine()
{
    QFETCH(QString, expiry);
    QFETCH(QString, price);
    QFETCH(QString, key);
    QFETCH(QDate, storedExpiry);
    test::StockFixture f;
    f.addDrug(Drug);
    const StockLineRecord line = stockInLine(Batch, price, expiry);
    data::PostingAnswers answers;
    // The price argument comes from the same text as the grid's price cell, so the key and 进价
    // describe one price. In the decimals row both are 12.5 and the key ends in 12.5000.
    double jinJia = price.toDouble();
    QCOMPARE(data::PostStockLine(-1, Room, Drug, Batch, 30, true, &line, DocDate, 1, jinJia, answers), PostResult::Posted);

    QVERIFY(f.hasStock(key));
    // The unit stored is 粒 although the grid says 盒, and the quantity is the 30 passed to the
    // posting, not the 3 in the grid. 条码 holds the four letters Null as text, not an SQL null.
    const QMap<QString, QVariant> expected = {
        {QStringLiteral("库房"), Room},           {QStringLiteral("编号"), Drug},
        {QStringLiteral("条码"), QStringLiteral("Null")}, {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")},
        {QStringLiteral("规格"), QStringLiteral("0.25g")}, {QStringLiteral("产地"), QStringLiteral("石家庄")},
        {QStringLiteral("数量"), 30.0},           {QStringLiteral("进价"), price.toDouble()},
        {QStringLiteral("售价"), 15.0},           {QStringLiteral("售价2"), 14.0},
        {QStringLiteral("零售价"), 18.0},         {QStringLiteral("批号"), Batch},
        {QStringLiteral("批准文号"), QStringLiteral("国药准字H20003263")},
        {QStringLiteral("生产企业"), QStringLiteral("石药集团")}, {QStringLiteral("剂型"), QStringLiteral("胶囊剂")},
        {QStringLiteral("包装规格"), QStringLiteral("24粒/盒")}, {QStringLiteral("单位"), QStringLiteral("粒")}};
    // Values are compared as text, so it does not matter whether a column gives back 30 as an
    // integer or a double. The two dates are left out of the map and compared as QDate, since
    // their text depends on how they are stored.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(f.stock(key, it.key()).toString(), it.value().toString());
    QCOMPARE(f.stock(key, QStringLiteral("效期")).toDate(), storedExpiry);
    QCOMPARE(f.stock(key, QStringLiteral("进货日期")).toDate(), DocDate);

    // A second stock-in of the same batch and price adds to the row it built.
    QCOMPARE(data::PostStockLine(-1, Room, Drug, Batch, 30, true, &line, DocDate, 1, jinJia, answers), PostResult::Posted);
    // The second posting must find the row by the key the first one wrote: one row, 30 + 30 = 60.
    // Two rows would mean that building and looking up form the key differently.
    QCOMPARE(f.stockRows(), 1);
    QCOMPARE(f.stock(key, QStringLiteral("数量")).toDouble(), 60.0);
    QVERIFY(f.alertTexts().isEmpty());
}

void tst_StockPosting::refreshAsksAboutChangedBatchData_data()
{
    QTest::addColumn<QVariant>("form");
    QTest::addColumn<QVariant>("packing");
    QTest::addColumn<QList<int>>("answers"); // ui::Answer of each expected question, in order
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QVariant>("formAfter");
    QTest::addColumn<QVariant>("packingAfter");

    // A null form or packing is treated as never recorded and raises no question, while an empty
    // string is a value that differs from the grid and does. The rows below keep the two apart, so
    // do not replace this null with an empty text.
    const QVariant null;
    const QString grid = QStringLiteral("胶囊剂");
    const QString gridPacking = QStringLiteral("24粒/盒");
    const int yes = int(ui::Answer::Yes), no = int(ui::Answer::No);
    QTest::newRow("null is never asked and stays null") << null << null << QList<int>{} << QStringList{} << null << null;
    QTest::newRow("same texts") << QVariant(grid) << QVariant(gridPacking) << QList<int>{} << QStringList{}
                                << QVariant(grid) << QVariant(gridPacking);
    QTest::newRow("empty form differs: asked, Yes")
        << QVariant(QString("")) << null << QList<int>{yes} << QStringList{FormQuestion} << QVariant(grid) << null;
    QTest::newRow("other form: No keeps it") << QVariant(QStringLiteral("片剂")) << QVariant(gridPacking)
                                             << QList<int>{no} << QStringList{FormQuestion}
                                             << QVariant(QStringLiteral("片剂")) << QVariant(gridPacking);
    // The form is asked about before the packing, and each answer applies to its own column: Yes
    // writes the grid's form, No keeps the stored packing of 12粒/盒. Swapping the order of the
    // questions would give each the other's answer.
    QTest::newRow("both differ: Yes, No") << QVariant(QStringLiteral("片剂")) << QVariant(QStringLiteral("12粒/盒"))
                                          << QList<int>{yes, no} << QStringList{FormQuestion, PackingQuestion}
                                          << QVariant(grid) << QVariant(QStringLiteral("12粒/盒"));
}

void tst_StockPosting::refreshAsksAboutChangedBatchData()
{
    QFETCH(QVariant, form);
    QFETCH(QVariant, packing);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, questions);
    QFETCH(QVariant, formAfter);
    QFETCH(QVariant, packingAfter);

    test::StockFixture f;
    f.addDrug(Drug);
    f.addBatch(PostingKey, Room, Drug, Batch, 100, 12, form, packing);
    // The receipt day is set to an old date first. Without that, the later check for DocDate could
    // not tell a refreshed row from one that already held the right day.
    f.db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"进货日期\" = ?"), {QDate(2025, 1, 1)});
    ui::MessageBoxScript script;
    for (int a : answers)
        script.answer(ui::Answer(a));

    const StockLineRecord line = stockInLine(Batch, QStringLiteral("12"));
    double price = 12;
    data::PostingAnswers postingAnswers;
    QCOMPARE(data::PostStockLine(-1, Room, Drug, Batch, 30, true, &line, DocDate, 1, price, postingAnswers),
             PostResult::Posted);

    QStringList asked;
    // Each box is checked for its buttons, icon and default, and its text is collected. Comparing
    // the whole list afterwards catches a missing, extra or misplaced question in one step.
    for (const auto& box : script.shown()) {
        asked << box.text;
        QCOMPARE(box.buttons, ui::YesNo);
        QCOMPARE(box.icon, ui::Question);
        QCOMPARE(box.defaultAnswer, ui::Answer::Yes);
    }
    QCOMPARE(asked, questions);
    QVERIFY(script.unexpected().isEmpty());
    // The values are compared as QVariant and not as text, because toString() would make a null
    // and an empty form look equal.
    QCOMPARE(f.stock(PostingKey, QStringLiteral("剂型")), formAfter);
    QCOMPARE(f.stock(PostingKey, QStringLiteral("包装规格")), packingAfter);
    // Prices and the day of receipt follow the grid whatever the answers.
    QCOMPARE(f.stock(PostingKey, QStringLiteral("进价")).toDouble(), 12.0);
    QCOMPARE(f.stock(PostingKey, QStringLiteral("售价")).toDouble(), 15.0);
    QCOMPARE(f.stock(PostingKey, QStringLiteral("售价2")).toDouble(), 14.0);
    QCOMPARE(f.stock(PostingKey, QStringLiteral("零售价")).toDouble(), 18.0);
    QCOMPARE(f.stock(PostingKey, QStringLiteral("进货日期")).toDate(), DocDate);
    QCOMPARE(f.stock(PostingKey, QStringLiteral("数量")).toDouble(), 130.0);
}

// The source rows belong to room 01, one for each key style, so the copy must search the source
// room under the older keys as well as today's. The last row leaves the source out to show that a
// transfer is still posted without it.
void tst_StockPosting::transferBuildCopiesSourceBatch_data()
{
    QTest::addColumn<QString>("sourceKey"); // empty: the source room has no row of the batch
    QTest::newRow("source under today's key") << QStringLiteral("012030011K050812.0000");
    QTest::newRow("source under no price text") << QStringLiteral("012030011K0508");
    QTest::newRow("source under formatted style") << QStringLiteral("012030011K050812.");
    QTest::newRow("source under posting style") << QStringLiteral("012030011K050812");
    QTest::newRow("no source row") << QString();
}

void tst_StockPosting::transferBuildCopiesSourceBatch()
{
    QFETCH(QString, sourceKey);
    test::StockFixture f;
    f.addDrug(Drug);
    if (!sourceKey.isEmpty())
        addFullBatch(f, sourceKey, QStringLiteral("01"));
    const StockLineRecord line = transferLine();
    double price = 12;
    data::PostingAnswers answers;
    QCOMPARE(data::PostStockLine(-1, QStringLiteral("03"), Drug, Batch, 30, true, &line, DocDate, 3, price, answers,
                                 QStringLiteral("01")),
             PostResult::Posted);

    // The new row gets today's key for room 03 whatever style the source key has; an older style
    // is not carried over.
    const QString target = QStringLiteral("032030011K050812.0000");
    QVERIFY(f.hasStock(target));
    QCOMPARE(f.stock(target, QStringLiteral("数量")).toDouble(), 30.0);
    QCOMPARE(f.stock(target, QStringLiteral("单位")).toString(), QStringLiteral("粒"));
    QCOMPARE(f.stock(target, QStringLiteral("进价")).toDouble(), 12.0);
    QCOMPARE(f.stock(target, QStringLiteral("售价")).toDouble(), 15.0);
    QCOMPARE(f.stock(target, QStringLiteral("批号")).toString(), Batch);
    QCOMPARE(f.stock(target, QStringLiteral("条码")).toString(), QStringLiteral("Null"));
    QCOMPARE(f.stock(target, QStringLiteral("进货日期")).toDate(), DocDate);
    const bool copied = !sourceKey.isEmpty();
    // With no source row the expiry stays null. This differs from a stock-in, where a missing
    // expiry becomes 2050-01-01.
    QCOMPARE(f.stock(target, QStringLiteral("效期")).toDate(), copied ? QDate(2028, 1, 31) : QDate());
    // None of these columns is given by the transfer line, so each can come only from the source
    // row. When there is none they must be null, not empty or zero, so that the row does not claim
    // data it never had.
    const QMap<QString, QVariant> fromSource = {
        {QStringLiteral("售价2"), 14.5},     {QStringLiteral("零售价"), 19.0},
        {QStringLiteral("批准文号"), QStringLiteral("国药准字H1")}, {QStringLiteral("生产企业"), QStringLiteral("石药集团")},
        {QStringLiteral("剂型"), QStringLiteral("胶囊剂")}, {QStringLiteral("包装规格"), QStringLiteral("24粒/盒")},
        {QStringLiteral("产地"), QStringLiteral("石家庄")}};
    for (auto it = fromSource.begin(); it != fromSource.end(); ++it) {
        const QVariant v = f.stock(target, it.key());
        if (copied)
            QCOMPARE(v.toString(), it.value().toString());
        else
            QVERIFY2(v.isNull(), qPrintable(it.key()));
    }
    if (copied) // the source row is only read
        QCOMPARE(f.stock(sourceKey, QStringLiteral("数量")).toDouble(), 50.0);
}

void tst_StockPosting::rebuildFromStoredLine_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("storedLine");
    QTest::addColumn<PostResult>("result");
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("salePrice");
    QTest::addColumn<QString>("alert");
    // The stored stock-in line is in 盒 (15 a 盒 of 10 粒): the batch keeps 1.5 a 粒.
    QTest::newRow("stock-in void takes the posted quantity out") << 1 << 0 << true << PostResult::Posted << -30.0
                                                                 << 1.5 << QString();
    QTest::newRow("sales void puts it back, 单价 as both sale prices") << 2 << -1 << true << PostResult::Posted
                                                                       << 30.0 << 1.6 << QString();
    QTest::newRow("sales save of a missing batch") << 2 << 0 << true << PostResult::Posted << -30.0 << 1.6 << QString();
    // A Yes is not enough when no document holds the batch. The alert then names the table that
    // was searched, 入库药品 for a stock-in line and 销售药品 for a sale, and nothing is posted.
    QTest::newRow("no stored stock-in line") << 1 << 0 << false << PostResult::NotPosted << 0.0 << 0.0
                                             << QStringLiteral("找不到2030011在入库药品");
    QTest::newRow("no stored sales line") << 2 << -1 << false << PostResult::NotPosted << 0.0 << 0.0
                                          << QStringLiteral("找不到2030011在销售药品");
}

void tst_StockPosting::rebuildFromStoredLine()
{
    QFETCH(int, kind);
    QFETCH(int, mode);
    QFETCH(bool, storedLine);
    QFETCH(PostResult, result);
    QFETCH(double, qty);
    QFETCH(double, salePrice);
    QFETCH(QString, alert);

    test::StockFixture f;
    f.addDrug(Drug);
    if (storedLine) {
        // The first stored line gives the batch data; its quantity is not the one being posted.
        if (kind == 1) {
            // Neither 11.5 nor 13 equals the 12 being posted, so a 进价 of 12 in the rebuilt row can
            // come only from the caller. The stored quantities 5 and 7 likewise differ from the
            // posted 30.
            addStoredStockInLine(f, QStringLiteral("RK260105001"), 5, 11.5);
            addStoredStockInLine(f, QStringLiteral("RK260105002"), 7, 13);
        } else {
            addStoredSalesLine(f, QStringLiteral("XS260106001"), 50, 11.5);
            addStoredSalesLine(f, QStringLiteral("XS260106002"), 70, 13);
        }
    }
    // No transaction is open here, so the posting may show its question itself and carry on with
    // the answer in the same call.
    ui::MessageBoxScript script;
    script.answer(ui::Answer::Yes);
    double price = 12;
    data::PostingAnswers answers;
    QCOMPARE(data::PostStockLine(qint16(mode), Room, Drug, Batch, 30, false, nullptr, DocDate, qint16(kind), price,
                                 answers),
             result);
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().at(0).text, RebuildQuestion);
    QCOMPARE(f.alertTexts(), alert.isEmpty() ? QStringList() : QStringList{alert});
    // A failed rebuild must leave no empty batch behind and must not change the caller's price,
    // which the caller may go on using.
    if (result != PostResult::Posted) {
        QCOMPARE(f.stockRows(), 0);
        QCOMPARE(price, 12.0);
        return;
    }
    // The batch is the one the caller names: its key and price stay the caller's.
    QCOMPARE(price, 12.0);
    const QString key = TodayKey;
    QVERIFY(f.hasStock(key));
    QCOMPARE(f.stock(key, QStringLiteral("数量")).toDouble(), qty);
    QCOMPARE(f.stock(key, QStringLiteral("单位")).toString(), QStringLiteral("粒"));
    QCOMPARE(f.stock(key, QStringLiteral("进价")).toDouble(), 12.0);
    QCOMPARE(f.stock(key, QStringLiteral("售价")).toDouble(), salePrice);
    // The stock-in line's box prices are divided by 10: 14 gives 1.4 and 18 gives 1.8. The sales
    // line is already in 粒, so 单价 1.6 serves for 售价2 too and 零售价 1.9 is taken as it stands.
    QCOMPARE(f.stock(key, QStringLiteral("售价2")).toDouble(), kind == 1 ? 1.4 : salePrice);
    QCOMPARE(f.stock(key, QStringLiteral("零售价")).toDouble(), kind == 1 ? 1.8 : 1.9);
    QCOMPARE(f.stock(key, QStringLiteral("效期")).toDate(), QDate(2027, 6, 30));
    QCOMPARE(f.stock(key, QStringLiteral("剂型")).toString(), QStringLiteral("胶囊剂"));
    QCOMPARE(f.stock(key, QStringLiteral("条码")).toString(), QStringLiteral("Null"));
    QCOMPARE(f.stock(key, QStringLiteral("进货日期")).toDate(), DocDate);
}

void tst_StockPosting::oneKeyForTwoBatchesIsRefused_data()
{
    QTest::addColumn<QString>("storedKey");
    QTest::addColumn<QString>("storedBatch");
    QTest::addColumn<double>("storedPrice");
    QTest::addColumn<QString>("batch");
    QTest::addColumn<double>("price");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("kind");
    // The key has no separator between batch and price, so two batches can meet in one text: B001
    // + 12.0000 and B0011 + 2.0000 both give B00112.0000. The first nine characters of the bare
    // key are the room and the drug.
    QTest::newRow("B001 at 12 meets B0011 at 2") << BareKey.left(9) + "B00112.0000" << "B0011" << 2.0 << "B001" << 12.0
                                                 << -1 << 1;
    // The same meeting the other way round, B0011 + 5.0000 against B001 + 15.0000, and with a
    // subtraction. The refusal must cover taking stock out as well as adding it.
    QTest::newRow("B0011 at 5 meets B001 at 15") << BareKey.left(9) + "B00115.0000" << "B001" << 15.0 << "B0011" << 5.0
                                                 << 0 << 0;
}

void tst_StockPosting::oneKeyForTwoBatchesIsRefused()
{
    QFETCH(QString, storedKey);
    QFETCH(QString, storedBatch);
    QFETCH(double, storedPrice);
    QFETCH(QString, batch);
    QFETCH(double, price);
    QFETCH(int, mode);
    QFETCH(int, kind);
    test::StockFixture f;
    f.addDrug(Drug);
    f.addBatch(storedKey, Room, Drug, storedBatch, 100, storedPrice);
    const StockLineRecord line = stockInLine(batch, QString::number(price));
    data::PostingAnswers answers;
    ui::MessageBoxScript script;
    // Create is true only in the stock-in row, which could otherwise try to build a batch under a
    // key already in use. The key alone does not prove a match; the stored batch and price must
    // agree too.
    QCOMPARE(data::PostStockLine(qint16(mode), Room, Drug, batch, 30, kind == 1, &line, DocDate, qint16(kind), price,
                                 answers),
             PostResult::NotPosted);
    QCOMPARE(f.alertTexts(), QStringList{QStringLiteral("库房 02 中药品 2030011 批号为 ") + batch
                                         + QStringLiteral(" 的库存索引与另一批号或进价的库存记录相同，不能更新库存！"
                                                          "请在‘库存’->‘库存药品资料’中核对此药品的批号和进价。")});
    // The refusal must leave the other batch as it was: still one row, still 100.
    QCOMPARE(f.stockRows(), 1);
    QCOMPARE(f.stock(storedKey, QStringLiteral("数量")).toDouble(), 100.0);
    QVERIFY(script.shown().isEmpty());
}

// These batch numbers hold characters with a meaning in SQL: the quote ends a string literal, and
// the others serve as wildcards or brackets in patterns of one dialect or another. A batch number
// is free text, so the search has to take each of them as itself.
void tst_StockPosting::batchTextIsMatchedLiterally_data()
{
    QTest::addColumn<QString>("batch");
    QTest::newRow("quote") << QStringLiteral("K'05");
    QTest::newRow("star") << QStringLiteral("K*05");
    QTest::newRow("hash") << QStringLiteral("K#05");
    QTest::newRow("bracket and question mark") << QStringLiteral("K[?]5");
    QTest::newRow("percent and underscore") << QStringLiteral("K%_5");
}

void tst_StockPosting::batchTextIsMatchedLiterally()
{
    QFETCH(QString, batch);
    test::StockFixture f;
    f.addDrug(Drug);
    // This row is the bait: read as patterns, K*05 and K%_5 would both match KX05. Its quantity of
    // 7 must not change.
    const QString lookalike = BareKey.left(9) + "KX0512";
    f.addBatch(lookalike, Room, Drug, QStringLiteral("KX05"), 7, 12);
    const StockLineRecord line = stockInLine(batch);
    data::PostingAnswers answers;
    double price = 12;
    // The first pass builds the row and the second has to find it again through the same special
    // characters. That gives 60 in one row, and two rows with the lookalike.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(data::PostStockLine(-1, Room, Drug, batch, 30, true, &line, DocDate, 1, price, answers),
                 PostResult::Posted);
    const QString key = BareKey.left(9) + batch + "12.0000";
    QCOMPARE(f.stock(key, QStringLiteral("数量")).toDouble(), 60.0);
    QCOMPARE(f.stock(key, QStringLiteral("批号")).toString(), batch);
    QCOMPARE(f.stock(lookalike, QStringLiteral("数量")).toDouble(), 7.0);
    QCOMPARE(f.stockRows(), 2);
}

// A value a column refuses fails the whole line, so the caller's save rolls every line back.
void tst_StockPosting::columnThatCannotBeWrittenFailsThePosting()
{
    test::StockFixture f;
    f.addDrug(Drug);
    const StockLineRecord good = stockInLine(QStringLiteral("K0601"));
    // The form is 36 characters long, more than its column accepts; the rest of the line is valid,
    // so the failure can come only from that column.
    const StockLineRecord tooLong = stockInLine(Batch, QStringLiteral("12"), QStringLiteral("2027-06-30"), QString(36, u'剂'));
    data::PostingAnswers answers;
    {
        // The transaction is never committed, so leaving this block rolls it back. That is how a
        // caller's save treats a NotPosted line, and it also takes away the row of K0601, which
        // had been posted without trouble.
        dao::Transaction tx(f.db());
        double price = 12;
        QCOMPARE(data::PostStockLine(-1, Room, Drug, QStringLiteral("K0601"), 30, true, &good, DocDate, 1, price, answers),
                 PostResult::Posted);
        QCOMPARE(data::PostStockLine(-1, Room, Drug, Batch, 30, true, &tooLong, DocDate, 1, price, answers),
                 PostResult::NotPosted);
    }
    QCOMPARE(f.stockRows(), 0);
    QCOMPARE(f.alertTexts(), QStringList{QStringLiteral("错误号：3421\n由于数据类型不同或转换错误，导致更新数据失败!")});

    // The same line posts once the value fits: the failed attempt left nothing half-done.
    double price = 12;
    const StockLineRecord fits = stockInLine();
    QCOMPARE(data::PostStockLine(-1, Room, Drug, Batch, 30, true, &fits, DocDate, 1, price, answers), PostResult::Posted);
    QCOMPARE(f.stock(TodayKey, QStringLiteral("数量")).toDouble(), 30.0);
}

// A stock-in of three lines whose second and third each meet a question: each question stops
// the save, which rolls back; the question is asked with no lock held; the save runs again.
void tst_StockPosting::saveAsksItsQuestionsWithoutHoldingTheLock()
{
    test::StockFixture f;
    f.addDrug(Drug);
    // This row differs from the grid only in its form and the next only in its packing, so each
    // raises exactly one question. The line of K0601 has no row and is built without asking, which
    // gives the rollback something to undo.
    f.addBatch(PostingKey, Room, Drug, Batch, 100, 12, QStringLiteral("片剂"), QStringLiteral("24粒/盒"));
    const QString thirdKey = BareKey.left(9) + "K070112";
    f.addBatch(thirdKey, Room, Drug, QStringLiteral("K0701"), 100, 12, QStringLiteral("胶囊剂"), QStringLiteral("12粒/盒"));
    const QList<StockLineRecord> lines = {stockInLine(QStringLiteral("K0601")), stockInLine(Batch),
                                          stockInLine(QStringLiteral("K0701"))};

    // A second connection to the same file plays another seat. It sees only what has been
    // committed, so it can tell whether a stopped run left anything behind.
    auto other = dao::Database::open(f.path(), data::MainPassword());
    ui::MessageBoxScript script;
    script.answer(ui::Answer::Yes).answer(ui::Answer::No);
    int runs = 0;
    QList<PostResult> stops;
    // One complete attempt at the save, written so that it can be repeated from the start. It
    // returns false when a line is not posted, which ends its local transaction, and true after
    // the commit. The answers object outlives the attempts and brings the earlier replies into the
    // next one.
    const auto save = [&](data::PostingAnswers& answers) {
        ++runs;
        // The checks sit in a lambda of their own because a failing QCOMPARE executes a plain
        // return, which does not compile in a function that returns bool. A failure therefore
        // leaves only the inner lambda, and the test looks at currentTestFailed() afterwards.
        if (runs > 1) {
            // Here the question has just been answered: nothing of the earlier run is in the
            // file and another seat can take the write lock at once.
            [&] {
                // The second run follows one question and the third follows two, so each question
                // is shown once, between two runs.
                QCOMPARE(script.shown().size(), runs - 1);
                QCOMPARE(other->scalar(QStringLiteral("SELECT COUNT(*) FROM \"入库资料\"")).toInt(), 0);
                // The two rows are the ones stored at the start. A third would be K0601, built by
                // the stopped run and not rolled back.
                QCOMPARE(other->scalar(QStringLiteral("SELECT COUNT(*) FROM \"FCKC\"")).toInt(), 2);
                QCOMPARE(other->scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"Index\" = ?"), {PostingKey})
                             .toDouble(),
                         100.0);
                other->beginTrans();
                // The other connection must give the lock back before the save opens its own
                // transaction on the next step, or the two would stand in each other's way.
                other->rollback();
            }();
        }
        dao::Transaction tx(f.db());
        f.db().execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\", \"日期\", \"库房\") VALUES ('RK260309001', ?, ?)"),
                       {DocDate, Room});
        for (int i = 0; i < lines.size(); ++i) {
            f.db().execute(QStringLiteral("INSERT INTO \"入库药品\" (\"单号\", \"Dindex\", \"编号\", \"批号\", \"数量\") "
                                          "VALUES ('RK260309001', ?, ?, ?, 3)"),
                           {i + 1, Drug, lines[i].batch});
            // The price is set anew for each line because the posting receives it by reference.
            double price = 12;
            const PostResult r = data::PostStockLine(-1, Room, Drug, lines[i].batch, 30, true, &lines[i], DocDate, 1,
                                                     price, answers);
            if (r != PostResult::Posted) {
                stops << r;
                return false;
            }
        }
        // The document counter moves in the same transaction as the lines, after the last of them
        // is posted. A stopped run therefore uses up no number.
        f.db().execute(QStringLiteral("UPDATE \"AutoNum\" SET \"入库资料\" = \"入库资料\" + 1"));
        tx.commit();
        return true;
    };
    QVERIFY(data::RunWithQuestions(f.db(), save));
    if (QTest::currentTestFailed())
        return;

    // The first run stops at the second line, the second run gets past it and stops at the third,
    // and the third run goes through. Each stop reports NeedsAnswer, not NotPosted, which is what
    // marks the save as worth repeating.
    QCOMPARE(runs, 3);
    QCOMPARE(stops, (QList<PostResult>{PostResult::NeedsAnswer, PostResult::NeedsAnswer}));
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown().at(0).text, FormQuestion);
    QCOMPARE(script.shown().at(1).text, PackingQuestion);
    // The last run applied both answers and posted every line once.
    QCOMPARE(f.stock(PostingKey, QStringLiteral("剂型")).toString(), QStringLiteral("胶囊剂"));
    // 100 + 30 once. This line was also posted in the second run, so 160 here would mean that run
    // had not been rolled back.
    QCOMPARE(f.stock(PostingKey, QStringLiteral("数量")).toDouble(), 130.0);
    QCOMPARE(f.stock(thirdKey, QStringLiteral("包装规格")).toString(), QStringLiteral("12粒/盒"));
    QCOMPARE(f.stock(thirdKey, QStringLiteral("数量")).toDouble(), 130.0);
    QCOMPARE(f.stock(BareKey.left(9) + "K060112.0000", QStringLiteral("数量")).toDouble(), 30.0);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"入库药品\"")).toInt(), 3);
    // One, although the save ran three times: only the committed run moved the counter.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"入库资料\" FROM \"AutoNum\"")).toInt(), 1);
}

void tst_StockPosting::questionInsideTransactionStopsWithoutAsking()
{
    test::StockFixture f;
    f.addDrug(Drug);
    ui::MessageBoxScript script;
    data::PostingAnswers answers;
    double price = 12;
    {
        dao::Transaction tx(f.db());
        // A sales line with a missing batch would normally ask about a rebuild. With a transaction
        // open the posting returns NeedsAnswer instead, so the write lock is not held while a
        // person thinks.
        QCOMPARE(data::PostStockLine(0, Room, Drug, Batch, 30, false, nullptr, DocDate, 2, price, answers),
                 PostResult::NeedsAnswer);
    }
    QVERIFY(script.shown().isEmpty());
    // The question is kept in answers, so the caller can show it after the rollback and then post
    // again with the reply.
    QVERIFY(answers.hasPending());
    QCOMPARE(answers.pending().text, RebuildQuestion);
    QCOMPARE(f.stockRows(), 0);
}

QTEST_MAIN(tst_StockPosting)
void tst_StockPosting::rebuildTakesTheVoidedDocumentsOwnLine()
{
    // K0508 received at 12 and at 13; the row at 13 is gone. Voiding the receipt at 13 must
    // rebuild the batch at 13 from that receipt, not at 12 from the first receipt stored.
    test::StockFixture f;
    f.addDrug(Drug);
    addStoredStockInLine(f, QStringLiteral("RK260105001"), 5, 12);
    addStoredStockInLine(f, QStringLiteral("RK260105002"), 7, 13);
    // The two receipts are given different expiry dates, so the expiry of the rebuilt row shows
    // which receipt supplied its data.
    f.db().execute(QStringLiteral("UPDATE \"入库药品\" SET \"效期\" = ? WHERE \"单号\" = 'RK260105002'"),
                   {QDate(2028, 1, 31)});
    ui::MessageBoxScript script;
    script.answer(ui::Answer::Yes);
    double price = 13;
    data::PostingAnswers answers;
    // The last argument names the document being voided, which selects its line among those stored
    // for the batch. The price of 13 decides the key, 13.0000.
    QCOMPARE(data::PostStockLine(f.db(), data::PostMode::Subtract, Room, Drug, Batch, 30, false, nullptr, DocDate,
                                 data::LineKind::StockIn, price, answers, QString(), QStringLiteral("RK260105002")),
             PostResult::Posted);
    const QString key = QStringLiteral("022030011K050813.0000");
    QVERIFY(f.hasStock(key));
    QCOMPARE(f.stockRows(), 1);
    // The quantity is the posted 30 taken from nothing, not the 7 stored on the receipt.
    QCOMPARE(f.stock(key, QStringLiteral("数量")).toDouble(), -30.0);
    QCOMPARE(f.stock(key, QStringLiteral("进价")).toDouble(), 13.0);
    QCOMPARE(f.stock(key, QStringLiteral("效期")).toDate(), QDate(2028, 1, 31));
}

void tst_StockPosting::batchWhosePriceDriftedIsStillPosted()
{
    // An older row keyed at 12 whose 进价 since became 13: a line that names it posts to it; a
    // line of price 12 that names no row does not take it for a row of 12.
    test::StockFixture f;
    f.addDrug(Drug);
    f.addBatch(BareKey + "12.", Room, Drug, Batch, 100, 13.0);
    double price = 12;
    data::PostingAnswers answers;
    // The last argument gives the key of the row the line belongs to. That settles the match, so
    // the differing 进价 does not matter and 100 becomes 70.
    QCOMPARE(data::PostStockLine(f.db(), data::PostMode::Subtract, Room, Drug, Batch, 30, false, nullptr, DocDate,
                                 data::LineKind::Plain, price, answers, QString(), QString(), BareKey + "12."),
             PostResult::Posted);
    QCOMPARE(f.stock(BareKey + "12.", QStringLiteral("数量")).toDouble(), 70.0);
    QVERIFY(f.alertTexts().isEmpty());
    // The same posting without a row key has to search by batch and price. The row's key does read
    // as price 12, but its stored 进价 is 13, so it is passed over and the batch counts as missing.
    QCOMPARE(data::PostStockLine(data::PostMode::Subtract, Room, Drug, Batch, 30, false, nullptr, DocDate,
                                 data::LineKind::Plain, price, answers),
             PostResult::NotPosted);
    QCOMPARE(f.alertTexts(), QStringList{MissingAlert});
    // Still 70: the refused posting took nothing from the row it passed over.
    QCOMPARE(f.stock(BareKey + "12.", QStringLiteral("数量")).toDouble(), 70.0);
}

#include "tst_stockposting.moc"

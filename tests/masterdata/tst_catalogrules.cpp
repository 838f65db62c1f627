// The catalogue's rules without a window: ratio and unit messages, limits, the seven-character
// code and its proposal, and the writes beyond the row: a ratio change converting the batch
// stock, a new loose unit naming the rows that count in it, a code change reaching every table,
// all in one transaction, and the refused delete.
#include "data/documentkinds.h"
#include "data/stockfixture.h"
#include "data/stockkey.h"
#include "masterdata/catalogrules.h"
#include "platform/dao/engineerror.h"

#include <QtTest>

using namespace qz;
using namespace qz::masterdata;

namespace {

const QString Old = QStringLiteral("1101001");
const QString New = QStringLiteral("1101002");

// One drug 1101001 (盒/支, ratio 10) with two batch rows, (盒, 3) and (支, 7), and one line
// naming it in every line table.
struct CatalogueFixture : test::StockFixture {
    CatalogueFixture()
    {
        addDrug(Old, QStringLiteral("维生素C片"), QStringLiteral("盒"), QStringLiteral("支"), 10);
        addBatch(data::StockBatchKey(QStringLiteral("01"), Old, QStringLiteral("A1"), 2), QStringLiteral("01"), Old,
                 QStringLiteral("A1"), 3, 2);
        addBatch(data::StockBatchKey(QStringLiteral("02"), Old, QStringLiteral("B2"), 2.5), QStringLiteral("02"), Old,
                 QStringLiteral("B2"), 7, 2.5);
        db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"单位\" = '盒' WHERE \"批号\" = 'A1'"));
        db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"单位\" = '支' WHERE \"批号\" = 'B2'"));
        int n = 0;
        for (const auto& kind : data::DocumentKinds()) {
            const QString number = QStringLiteral("D%1").arg(++n);
            db().execute(QStringLiteral("INSERT INTO \"%1\" (\"单号\", \"日期\") VALUES (?, ?)").arg(kind.headerTable),
                         {number, QDate(2024, 1, 1)});
            db().execute(QStringLiteral("INSERT INTO \"%1\" (\"单号\", \"Dindex\", \"编号\") VALUES (?, 1, ?)").arg(kind.lineTable),
                         {number, Old});
        }
    }

    int rowsNaming(const QString& code)
    {
        int total = db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"药品名录\" WHERE \"编号\" = ?"), {code}).toInt();
        total += db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"FCKC\" WHERE \"编号\" = ? OR \"Index\" LIKE ?"),
                             {code, QStringLiteral("%") + code + QStringLiteral("%")})
                     .toInt();
        for (const QString& t : DrugLineTables())
            total += db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"编号\" = ?").arg(t), {code}).toInt();
        return total;
    }

    // (单位, 数量) of every batch row, by batch.
    QStringList batches()
    {
        QStringList out;
        auto rs = db().openRecordset(QStringLiteral("SELECT \"单位\", \"数量\" FROM \"FCKC\" ORDER BY \"批号\""),
                                     dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            out << rs->field(0).value().toString() + QLatin1Char(',') + QString::number(rs->field(1).value().toDouble());
        return out;
    }

    DrugEdit edit(const QString& code, double ratio, bool convert)
    {
        DrugEdit e;
        e.oldCode = Old;
        e.columns = {{QStringLiteral("编号"), code},
                     {QStringLiteral("整量单位"), QStringLiteral("盒")},
                     {QStringLiteral("散量单位"), QStringLiteral("支")},
                     {QStringLiteral("整散比"), ratio}};
        e.convertRatio = convert;
        return e;
    }
};

} // namespace

class tst_CatalogRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }

    void ratioRules_data();
    void ratioRules();
    void limits();
    void codes();
    void dosageForm();

    void ratioConverted();
    void looseUnitRenamed_data();
    void looseUnitRenamed();
    void wholeUnitRenamed_data();
    void wholeUnitRenamed();
    void codeChangeReachesEveryTable();
    void failedEditStoresNothing();
    void deleteRefusedWhileReferenced();
};

void tst_CatalogRules::ratioRules_data()
{
    QTest::addColumn<QString>("ratio");
    QTest::addColumn<QString>("whole");
    QTest::addColumn<QString>("loose");
    QTest::addColumn<QString>("message");
    const QString same = QStringLiteral("整散比为1时，其整量单位及散量单位应相同！");
    const QString differ = QStringLiteral("整散比不是1时，其整量单位及散量单位应不同！");
    const QString least = QStringLiteral("整散比最少为1,即整量单位及散量单位相同！");
    QTest::newRow("1 two units") << "1" << "盒" << "支" << same;
    QTest::newRow("10 one unit") << "10" << "盒" << "盒" << differ;
    QTest::newRow("0 two units") << "0" << "盒" << "支" << least;
    QTest::newRow("0.5 two units") << "0.5" << "盒" << "支" << least;
    QTest::newRow("-1 two units") << "-1" << "盒" << "支" << least;
    QTest::newRow("empty two units") << "" << "盒" << "支" << least;
    QTest::newRow("0 one unit") << "0" << "盒" << "盒" << differ;
    QTest::newRow("units compare exactly") << "1" << "盒" << "盒 " << same;
    // An empty loose unit is the whole unit again, as the stock counts it.
    QTest::newRow("7, loose unit empty") << "7" << "盒" << "" << differ;
    QTest::newRow("1, loose unit empty") << "1" << "盒" << "" << QString();
    QTest::newRow("10 two units") << "10" << "盒" << "支" << QString();
    QTest::newRow("1 one unit") << "1" << "支" << "支" << QString();
}

void tst_CatalogRules::ratioRules()
{
    QFETCH(QString, ratio);
    QFETCH(QString, whole);
    QFETCH(QString, loose);
    QFETCH(QString, message);
    QCOMPARE(RatioRuleText(CheckRatio(BoxValue(ratio), whole, loose)), message);
}

void tst_CatalogRules::limits()
{
    QVERIFY(LimitsInverted(10, 20));
    QVERIFY(!LimitsInverted(20, 20));
    QVERIFY(!LimitsInverted(2000, 0));
    QCOMPARE(LimitText(QString()), QStringLiteral("0"));
    QCOMPARE(LimitText(QStringLiteral("2000.0")), QStringLiteral("2000"));
    QCOMPARE(LimitText(QStringLiteral("12abc")), QStringLiteral("12"));
    QCOMPARE(BoxValue(QStringLiteral("12abc")), 12.0);
    QVERIFY(!RatioChanged(0.1, 0.1f)); // compared as single precision
    QVERIFY(RatioChanged(20, 10.0f));
}

void tst_CatalogRules::codes()
{
    QVERIFY(DrugCodeLongEnough(QStringLiteral("0101001")));
    QVERIFY(DrugCodeLongEnough(QStringLiteral("01010011")));
    QVERIFY(!DrugCodeLongEnough(QStringLiteral("010100")));
    QVERIFY(!DrugCodeLongEnough(QStringLiteral("123 456"))); // blanks go before the count
    QCOMPARE(WithoutBlanks(QStringLiteral(" 01 01 009 ")), QStringLiteral("0101009"));
    QCOMPARE(DrugCodeValue(QStringLiteral("0101009")).value(), 101009);
    QVERIFY(!DrugCodeValue(QStringLiteral("99999999999")).has_value());
    QCOMPARE(ProposedDrugCode(*DrugCodeValue(QStringLiteral("0101009"))), QStringLiteral("0101010"));
    QCOMPARE(ProposedDrugCode(0), QStringLiteral("0000001"));
    QCOMPARE(ProposedDrugCode(12345678), QStringLiteral("12345679"));
    QCOMPARE(PlaceProposal(QStringLiteral("华北制药股份有限公司")), QStringLiteral("华北制药股份"));
    QCOMPARE(PlaceProposal(QStringLiteral("华药")), QStringLiteral("华药"));
}

void tst_CatalogRules::dosageForm()
{
    test::SharedDataFile f;
    f.db().execute(QStringLiteral("INSERT INTO \"Prod_Type\" (\"Dept_No\", \"编号\", \"名称\") VALUES ('1', '1', '片剂'), ('1', '2', '针剂'), ('2', '1', '酊剂')"));
    QCOMPARE(DosageFormProposal(f.db(), QStringLiteral("1201001")), QStringLiteral("针剂"));
    QCOMPARE(DosageFormProposal(f.db(), QStringLiteral("2101001")), QStringLiteral("酊剂"));
    QCOMPARE(DosageFormProposal(f.db(), QStringLiteral("3101001")), QString());
    QCOMPARE(DosageFormProposal(f.db(), QStringLiteral("1'")), QString());
    QCOMPARE(DosageFormProposal(f.db(), QStringLiteral("1")), QString());
}

void tst_CatalogRules::ratioConverted()
{
    CatalogueFixture f;
    const DrugEditResult r = SaveDrugEdit(f.db(), f.edit(Old, 20, true));
    QCOMPARE(r.convertedRows, 2);
    QCOMPARE(r.reKeyedRows, 0);
    QCOMPARE(f.batches(), (QStringList{QStringLiteral("支,30"), QStringLiteral("支,7")}));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"整散比\" FROM \"药品名录\"")).toDouble(), 20.0);
    // The keys stay as they were when the code does not change.
    QVERIFY(f.hasStock(data::StockBatchKey(QStringLiteral("01"), Old, QStringLiteral("A1"), 2)));
}

// A new 散量单位 alone names the rows held in the former one (where that was empty: the rows
// with an empty or Null 单位) and keeps their numbers; a row in another unit keeps its name. With
// the ratio changed as well, the conversion ends every row in the new unit.
void tst_CatalogRules::looseUnitRenamed_data()
{
    QTest::addColumn<QVariant>("former");  // 散量单位 before, and B2's 单位
    QTest::addColumn<bool>("convert");     // the ratio 10 → 20 too
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("renamed");
    QTest::newRow("支 to 粒") << QVariant(QStringLiteral("支")) << false << QStringList{"盒,3", "粒,7"} << 1;
    QTest::newRow("empty to 粒") << QVariant(QString()) << false << QStringList{"盒,3", "粒,7"} << 1;
    QTest::newRow("Null to 粒") << QVariant() << false << QStringList{"盒,3", "粒,7"} << 1;
    QTest::newRow("支 to 粒, ratio 10 to 20") << QVariant(QStringLiteral("支")) << true << QStringList{"粒,30", "粒,7"} << 0;
}

void tst_CatalogRules::looseUnitRenamed()
{
    QFETCH(QVariant, former);
    QFETCH(bool, convert);
    QFETCH(QStringList, rows);
    QFETCH(int, renamed);
    CatalogueFixture f;
    f.db().execute(QStringLiteral("UPDATE \"药品名录\" SET \"散量单位\" = ?"), {former});
    f.db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"单位\" = ? WHERE \"批号\" = 'B2'"), {former});
    DrugEdit e;
    e.oldCode = Old;
    e.columns = {{QStringLiteral("散量单位"), QStringLiteral("粒")}, {QStringLiteral("整散比"), convert ? 20 : 10}};
    e.convertRatio = convert;
    const DrugEditResult r = SaveDrugEdit(f.db(), e);
    QCOMPARE(r.renamedRows, renamed);
    QCOMPARE(f.batches(), rows);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"散量单位\" FROM \"药品名录\"")).toString(), QStringLiteral("粒"));
}

// A new 整量单位 goes into every line of the drug in the former one, in each line table, and
// into its batch rows in it while the ratio stays, from the names as stored before the edit:
// units trading names are renamed once. Lines in the loose unit or another (a 'box' beside
// 'BOX') keep theirs; a drug of one unit keeps its lines as they are; a name the drug's rows
// already use as another unit is refused, nothing written.
void tst_CatalogRules::wholeUnitRenamed_data()
{
    QTest::addColumn<QString>("units");    // 整量单位/散量单位 before the edit
    QTest::addColumn<QStringList>("lineUnits"); // one line of each unit in every line table
    QTest::addColumn<QString>("edited");   // 整量单位/散量单位 after
    QTest::addColumn<bool>("convert");     // the ratio 10 → 20 too
    QTest::addColumn<QStringList>("lines"); // the units of each table's lines after, in order
    QTest::addColumn<QStringList>("rows");  // the batch rows after (A1 in the whole unit, B2 in the loose)
    QTest::addColumn<bool>("refused");
    QTest::newRow("盒 to 板") << "盒/支" << QStringList{"盒", "支", "箱"} << "板/支" << false
                             << QStringList{"板", "支", "箱"} << QStringList{"板,3", "支,7"} << false;
    QTest::newRow("盒 to 板, ratio 10 to 20") << "盒/支" << QStringList{"盒", "支"} << "板/支" << true
                                            << QStringList{"板", "支"} << QStringList{"支,30", "支,7"} << false;
    QTest::newRow("盒 to 板, 支 to 粒") << "盒/支" << QStringList{"盒", "支"} << "板/粒" << false
                                      << QStringList{"板", "支"} << QStringList{"板,3", "粒,7"} << false;
    QTest::newRow("盒 to 板, 支 to 盒") << "盒/支" << QStringList{"盒"} << "板/盒" << false << QStringList{"板"}
                                      << QStringList{"板,3", "盒,7"} << false;
    QTest::newRow("BOX to CTN beside box") << "BOX/box" << QStringList{"BOX", "box"} << "CTN/box" << false
                                         << QStringList{"CTN", "box"} << QStringList{"CTN,3", "box,7"} << false;
    QTest::newRow("one unit: 盒 to 板") << "盒/盒" << QStringList{"盒"} << "板/板" << false << QStringList{"盒"}
                                     << QStringList{"板,3", "板,7"} << false;
    QTest::newRow("emptied: never carried") << "盒/支" << QStringList{"盒"} << "/支" << false << QStringList{"盒"}
                                          << QStringList{"盒,3", "支,7"} << false;
    QTest::newRow("swapped") << "盒/支" << QStringList{"盒"} << "支/盒" << false << QStringList{"盒"}
                             << QStringList{"盒,3", "支,7"} << true;
    QTest::newRow("onto the loose unit of lines") << "盒/支" << QStringList{"盒", "支"} << "支/粒" << false
                                                  << QStringList{"盒", "支"} << QStringList{"盒,3", "支,7"} << true;
    QTest::newRow("onto a unit lines name the drug lacks") << "盒/支" << QStringList{"板"} << "板/支" << false
                                                           << QStringList{"板"} << QStringList{"盒,3", "支,7"} << true;
    QTest::newRow("onto the loose unit's case twin") << "BOX/box" << QStringList{"box"} << "Box/box" << false
                                                     << QStringList{"box"} << QStringList{"Box,3", "box,7"} << false;
}

void tst_CatalogRules::wholeUnitRenamed()
{
    QFETCH(QString, units);
    QFETCH(QStringList, lineUnits);
    QFETCH(QString, edited);
    QFETCH(bool, convert);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, rows);
    QFETCH(bool, refused);
    CatalogueFixture f;
    const QStringList before = units.split(QLatin1Char('/'));
    const QStringList after = edited.split(QLatin1Char('/'));
    f.db().execute(QStringLiteral("UPDATE \"药品名录\" SET \"整量单位\" = ?, \"散量单位\" = ?"), {before[0], before[1]});
    f.db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"单位\" = CASE \"批号\" WHEN 'A1' THEN ? ELSE ? END"),
                   {before[0], before[1]});
    for (const QString& table : DrugLineTables()) {
        f.db().execute(QStringLiteral("DELETE FROM \"%1\"").arg(table));
        int n = 0;
        for (const QString& unit : lineUnits)
            f.db().execute(QStringLiteral("INSERT INTO \"%1\" (\"Dindex\", \"编号\", \"单位\") VALUES (?, ?, ?)").arg(table),
                           {++n, Old, unit});
    }
    const QByteArray file = test::fileHash(f.path());
    DrugEdit e = f.edit(Old, convert ? 20 : 10, convert);
    e.columns.insert(QStringLiteral("整量单位"), after[0]);
    e.columns.insert(QStringLiteral("散量单位"), after[1]);
    const DrugEditResult r = SaveDrugEdit(f.db(), e);
    QCOMPARE(f.db().transactionLevel(), 0);
    if (refused) {
        QCOMPARE(r.refused, WholeUnitTakenText(QStringLiteral("维生素C片"), after[0]));
        QCOMPARE(test::fileHash(f.path()), file);
        return;
    }
    QVERIFY2(r.refused.isEmpty(), qPrintable(r.refused));
    for (const QString& table : DrugLineTables()) {
        QStringList stored;
        f.db().forEachRow(QStringLiteral("SELECT \"单位\" FROM \"%1\" ORDER BY \"Dindex\"").arg(table), {},
                          [&](const QVariantList& row) {
                              stored << row.value(0).toString();
                              return true;
                          });
        QCOMPARE(stored, lines);
    }
    QCOMPARE(f.batches(), rows);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"整量单位\" FROM \"药品名录\"")).toString(), after[0]);
}

void tst_CatalogRules::codeChangeReachesEveryTable()
{
    CatalogueFixture f;
    // A loss line that took from the A1 row keeps naming it under the new code.
    f.db().execute(QStringLiteral("UPDATE \"损耗药品\" SET \"批号\" = 'A1', \"库存索引\" = ?"),
                   {data::StockBatchKey(QStringLiteral("01"), Old, QStringLiteral("A1"), 2)});
    const DrugEditResult r = SaveDrugEdit(f.db(), f.edit(New, 10, false));
    QCOMPARE(r.reKeyedRows, 2);
    QCOMPARE(f.rowsNaming(Old), 0);
    QCOMPARE(f.rowsNaming(New), 1 + 2 + 8);
    QVERIFY(f.hasStock(data::StockBatchKey(QStringLiteral("01"), New, QStringLiteral("A1"), 2)));
    QVERIFY(f.hasStock(data::StockBatchKey(QStringLiteral("02"), New, QStringLiteral("B2"), 2.5)));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"库存索引\" FROM \"损耗药品\"")).toString(),
             data::StockBatchKey(QStringLiteral("01"), New, QStringLiteral("A1"), 2));
    QCOMPARE(f.batches(), (QStringList{QStringLiteral("盒,3"), QStringLiteral("支,7")}));
}

void tst_CatalogRules::failedEditStoresNothing()
{
    CatalogueFixture f;
    f.addDrug(New, QStringLiteral("另一药品"));
    // Ratio converted, then the new code collides: all of it goes back.
    try {
        SaveDrugEdit(f.db(), f.edit(New, 20, true));
        QFAIL("a taken code must be refused");
    } catch (const dao::EngineError& e) {
        QCOMPARE(e.number(), dao::ErrorNumber::DuplicateKey);
    }
    QCOMPARE(f.batches(), (QStringList{QStringLiteral("盒,3"), QStringLiteral("支,7")}));
    QCOMPARE(f.rowsNaming(Old), 1 + 2 + 8);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"整散比\" FROM \"药品名录\" WHERE \"编号\" = ?"), {Old}).toDouble(), 10.0);
    QCOMPARE(f.db().transactionLevel(), 0);

    // A drug gone meanwhile converts nothing either.
    DrugEdit gone = f.edit(Old, 20, true);
    gone.oldCode = QStringLiteral("9999999");
    QVERIFY_THROWS_EXCEPTION(dao::EngineError, SaveDrugEdit(f.db(), gone));
    QVERIFY(f.alertTexts().isEmpty());
}

void tst_CatalogRules::deleteRefusedWhileReferenced()
{
    CatalogueFixture f;
    QCOMPARE(DeleteDrug(f.db(), Old), DrugDeleteResult::Referenced);
    QCOMPARE(f.rowsNaming(Old), 1 + 2 + 8);
    f.addDrug(New, QStringLiteral("另一药品"));
    QCOMPARE(DeleteDrug(f.db(), New), DrugDeleteResult::Deleted);
    QCOMPARE(DeleteDrug(f.db(), New), DrugDeleteResult::Missing);
    QCOMPARE(DrugReferencedText, QStringLiteral("由于单据或库存资料中包含有此条药品的资料，因此不能删除！"));
}

QTEST_MAIN(tst_CatalogRules)
#include "tst_catalogrules.moc"

// The category rules without a window: the rows of each level, the filter under the chosen
// parents, the code-box length and the picker's serials.
#include "masterdata/categoryrules.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "support/testhelpers.h"

#include <QtTest>

using namespace qz;
using namespace qz::masterdata;

namespace {

// Seeds a small tree of the three levels: two 大类, three 中类 and four 小类. Codes repeat under
// different parents on purpose: 中类 '1' is 片剂 under 大类 1 and 丸剂 under 大类 2. A query that loses one
// of its parent conditions therefore returns an extra name and fails the comparison.
struct CategoryFixture : test::SharedDataFile {
    CategoryFixture()
    {
        db().execute(QStringLiteral("INSERT INTO \"Prod_Dept\" (\"编号\", \"名称\") VALUES ('1', '西药'), ('2', '中药')"));
        db().execute(QStringLiteral("INSERT INTO \"Prod_Type\" (\"Dept_No\", \"编号\", \"名称\") VALUES "
                                    "('1', '1', '片剂'), ('1', '2', '针剂'), ('2', '1', '丸剂')"));
        db().execute(QStringLiteral("INSERT INTO \"Prod_Seek\" (\"Dept_No\", \"Prod_Type\", \"编号\", \"名称\") VALUES "
                                    "('1', '1', '01', '抗生素'), ('1', '1', '02', '维生素'), ('1', '2', '01', '抗生素针'), "
                                    "('2', '1', '01', '蜜丸')"));
    }

    // Opens the query with its bound values and collects 名称 in row order, so the comparisons check
    // the sorting as well as the selection. No rows give an empty list.
    QStringList names(const lists::BoundQuery& q)
    {
        QStringList out;
        auto rs = db().openRecordset(q.sql, dao::RecordsetType::Dynaset, q.values);
        for (; !rs->eof(); rs->moveNext())
            out << rs->field(QStringLiteral("名称")).value().toString();
        return out;
    }

    // The name is built from the code, as in 药1101001, so two different codes never share a name.
    void addDrugs(const QStringList& codes)
    {
        for (const QString& c : codes)
            db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES (?, ?)"), {c, QStringLiteral("药") + c});
    }
};

} // namespace

// The tests that need rows each build their own CategoryFixture; codeLength and smallClassPart
// work on plain strings and need none.
class tst_CategoryRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }

    void levels();
    void filterUnderParents();
    void codeLength();
    void smallClassPart_data();
    void smallClassPart();
    void serials_data();
    void serials();
    void pickerSteps();
};

void tst_CategoryRules::levels()
{
    CategoryFixture f;
    QCOMPARE(f.names(CategoryLevelQuery(CategoryLevel::DaLei, {}, {})), (QStringList{"西药", "中药"}));
    QCOMPARE(f.names(CategoryLevelQuery(CategoryLevel::ZhongLei, "1", {})), (QStringList{"片剂", "针剂"}));
    QCOMPARE(f.names(CategoryLevelQuery(CategoryLevel::XiaoLei, "1", "1")), (QStringList{"抗生素", "维生素"}));
    // Without a 中类 the answer is no rows, not all the 小类 of 大类 1.
    QCOMPARE(f.names(CategoryLevelQuery(CategoryLevel::XiaoLei, "1", {})), QStringList{});
    // The parent is compared as a value. Spliced into the SQL text, the same string would make the
    // condition true for rows of every parent.
    QCOMPARE(f.names(CategoryLevelQuery(CategoryLevel::ZhongLei, "1' OR '1'='1", {})), QStringList{});

    // Code first, name second, then the parents; the level's rows can be added to.
    const lists::BoundQuery q = CategoryLevelQuery(CategoryLevel::XiaoLei, "1", "2");
    auto rs = f.db().openRecordset(q.sql, dao::RecordsetType::Dynaset, q.values);
    QCOMPARE(rs->field(0).name(), QStringLiteral("编号"));
    QCOMPARE(rs->field(1).name(), QStringLiteral("名称"));
    QCOMPARE(rs->fieldCount(), 5);
    rs->addNew();
    rs->field(QStringLiteral("编号")).setValue(QStringLiteral("02"));
    rs->field(QStringLiteral("名称")).setValue(QStringLiteral("维生素针"));
    // The new row has to carry the parents itself. Code 02 already exists under 1/1, but under 1/2
    // it is free, and the last comparison finds the row there.
    rs->field(QStringLiteral("Dept_No")).setValue(QStringLiteral("1"));
    rs->field(QStringLiteral("Prod_Type")).setValue(QStringLiteral("2"));
    rs->update();
    QCOMPARE(f.names(q), (QStringList{"抗生素针", "维生素针"}));
}

void tst_CategoryRules::filterUnderParents()
{
    CategoryFixture f;
    // 名称 包含 "抗" OR 名称 = '蜜丸', as the designer writes it, on the 小类 of 1/1 only.
    const lists::BoundQuery designed{
        QStringLiteral("SELECT * FROM \"Prod_Seek\" WHERE (\"名称\" LIKE ? ESCAPE '\\') OR (\"名称\" = ?) ORDER BY \"编号\" DESC"),
        {QStringLiteral("%抗%"), QStringLiteral("蜜丸")}};
    // The designer's OR must be kept together when the parents are added. 蜜丸 belongs to 2/1 and
    // would slip in if the parent conditions bound to one side only; 抗生素针 matches 抗 but belongs to
    // 1/2. Only 抗生素 is left.
    const lists::BoundQuery q = CategoryFilterQuery(CategoryLevel::XiaoLei, "1", "1", designed);
    QCOMPARE(f.names(q), QStringList{"抗生素"});
    // The narrowed query must still open as a recordset that can be edited.
    auto rs = f.db().openRecordset(q.sql, dao::RecordsetType::Dynaset, q.values);
    QVERIFY(rs->updatable());

    // With no WHERE of its own the statement still gets the parent condition, and its descending
    // order survives: 针剂 (2) comes before 片剂 (1).
    const lists::BoundQuery all{QStringLiteral("SELECT * FROM \"Prod_Type\" ORDER BY \"编号\" DESC"), {}};
    QCOMPARE(f.names(CategoryFilterQuery(CategoryLevel::ZhongLei, "1", {}, all)), (QStringList{"针剂", "片剂"}));
    const lists::BoundQuery depts{QStringLiteral("SELECT * FROM \"Prod_Dept\" WHERE (\"名称\" = ?)"), {QStringLiteral("中药")}};
    QCOMPARE(f.names(CategoryFilterQuery(CategoryLevel::DaLei, {}, {}, depts)), QStringList{"中药"});

    // A statement on a table other than the level's own is refused with an exception.
    const lists::BoundQuery other{QStringLiteral("SELECT * FROM \"药品名录\""), {}};
    QVERIFY_THROWS_EXCEPTION(dao::EngineError, CategoryFilterQuery(CategoryLevel::ZhongLei, "1", {}, other));
}

void tst_CategoryRules::codeLength()
{
    // Two characters are too many for 大类 but fit 小类, where three are too many. A one-character 小类
    // code passes as well.
    QVERIFY(CategoryCodeTooLong(CategoryLevel::DaLei, QStringLiteral("12")));
    QVERIFY(!CategoryCodeTooLong(CategoryLevel::ZhongLei, QStringLiteral("9")));
    QVERIFY(!CategoryCodeTooLong(CategoryLevel::XiaoLei, QStringLiteral("12")));
    QVERIFY(CategoryCodeTooLong(CategoryLevel::XiaoLei, QStringLiteral("123")));
    QVERIFY(!CategoryCodeTooLong(CategoryLevel::XiaoLei, QStringLiteral("5")));
}

// The 小类 part of a drug code has two digits, so 5 becomes 05. An empty box and 0 both give 00.
void tst_CategoryRules::smallClassPart_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("part");
    QTest::newRow("empty") << "" << "00";
    QTest::newRow("5") << "5" << "05";
    QTest::newRow("05") << "05" << "05";
    QTest::newRow("12") << "12" << "12";
    QTest::newRow("0") << "0" << "00";
}

void tst_CategoryRules::smallClassPart()
{
    QFETCH(QString, box);
    QFETCH(QString, part);
    QCOMPARE(SmallClassPart(box), part);
}

// Every row asks for the next code after the prefix 1101. The result is the highest serial found
// plus one, so 001 and 009 give 010 and the gap between them is not filled.
void tst_CategoryRules::serials_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("next");
    QTest::newRow("none") << QStringList{} << "1101001";
    QTest::newRow("009") << QStringList{"1101001", "1101009"} << "1101010";
    // 11010099 has the right prefix but eight characters, so the highest serial stays 005.
    QTest::newRow("8-character codes ignored") << QStringList{"1101005", "11010099"} << "1101006";
    // 110100A has the right prefix and length, but its last three characters are not a number, so
    // counting starts at 001.
    QTest::newRow("other prefixes ignored") << QStringList{"1102050", "2101070", "110100A"} << "1101001";
    // 999 + 1 is written out as 1000, without wrapping or cutting, which makes the code eight
    // characters long.
    QTest::newRow("past 999") << QStringList{"1101999"} << "11011000";
}

void tst_CategoryRules::serials()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, next);
    CategoryFixture f;
    f.addDrugs(codes);
    QCOMPARE(NextDrugCode(f.db(), QStringLiteral("1101")), next);
}

void tst_CategoryRules::pickerSteps()
{
    CategoryFixture f;
    // Reads as 大类 1, 中类 2, 小类 05, serial 003.
    f.addDrugs({QStringLiteral("1205003")});
    QCOMPARE(PickDrugCode(f.db(), {}, "1", true, "01").step, PickerOutcome::NeedDaLei);
    QCOMPARE(PickDrugCode(f.db(), "1", {}, true, "01").step, PickerOutcome::NeedZhongLei);
    QCOMPARE(PickDrugCode(f.db(), "1", "2", false, "01").step, PickerOutcome::ShowXiaoLei);
    // The typed 5 is padded to 05 before the search, so the prefix is 1205 and the seeded serial
    // 003 leads to 004. Unpadded, the prefix would not match that drug.
    const PickerOutcome five = PickDrugCode(f.db(), "1", "2", true, "5");
    QCOMPARE(five.step, PickerOutcome::Code);
    QCOMPARE(five.code, QStringLiteral("1205004"));
    // No 小类 gives the part 00. No drug starts with 1200, so the serial is 001.
    QCOMPARE(PickDrugCode(f.db(), "1", "2", true, {}).code, QStringLiteral("1200001"));
}

QTEST_MAIN(tst_CategoryRules)
#include "tst_categoryrules.moc"

// The designer's query without a window: the texts shown per operator and type, the value
// checks, and the statement run (values bound, LIKE literal, grouping, sort) against a data file.
#include "lists/structuredquery.h"

#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "support/testhelpers.h"

#include <QtTest>

#include <algorithm>

using namespace qz;
using namespace qz::lists;
using dao::FieldType;

// Lets these types travel through addColumn and QFETCH, which store the test data by meta-type.
// The macro has to stand outside every namespace, hence the full names.
Q_DECLARE_METATYPE(qz::dao::FieldType)
Q_DECLARE_METATYPE(qz::lists::QueryOperator)
Q_DECLARE_METATYPE(qz::lists::ValueCheck::Result)

namespace {

// The connector joins a condition to the one after it, not to the one before. With a single
// condition, or on the last one, it has no effect.
QueryCondition cond(const QString& field, FieldType type, QueryOperator op, const QString& value,
                    Connector connector = Connector::And)
{
    return {field, type, op, value, connector};
}

// Table T: one column per type the designer tells apart, and rows whose names hold quotes and
// wildcards.
void makeTable(dao::Database& db)
{
    // NOCASE on the two text columns is what lets o'neil find O'Neil in rows(). 折扣 and 单价 get the
    // same numbers later but have different declared types, so a Single and a Double can be
    // compared.
    db.execute(QStringLiteral(
        "CREATE TABLE \"T\" (\"名称\" TEXT(50) COLLATE NOCASE, \"备注\" LONGTEXT COLLATE NOCASE, \"数量\" SMALLINT, "
        "\"件数\" INTEGER, \"单价\" DOUBLE, \"折扣\" FLOAT, \"日期\" DATETIME, \"性别\" BOOLEAN)"));
    struct Row {
        const char* name;
        const char* note;
        int qty;
        double price;
        const char* date;
        int flag;
    };
    // The order of these rows matters: several tests expect names in stored order. "100 units" is
    // there to be caught if a percent sign acts as a wildcard, "xay" if an underscore does. Its
    // flag of -1 makes "100 units" a true value other than 1.
    const Row rows[] = {
        {"O'Neil", "a'b", 1, 1.5, "2005-03-01 00:00:00", 1},
        {"100%", "100%", 2, 2.5, "2005-03-02 00:00:00", 0},
        {"100 units", "x", 3, 3.5, "2005-02-28 00:00:00", -1},
        {"*", "*", 4, 4.5, "2006-01-31 00:00:00", 0},
        {"a*b", "y", 5, 5.5, "2006-02-01 00:00:00", 1},
        {"x_y", "z", 6, 6.5, "2004-12-31 00:00:00", 0},
        {"xay", "w", 7, 7.5, "2005-03-01 00:00:00", 0},
        {"c:\\tmp", "v", 8, 8.5, "2005-06-01 00:00:00", 0},
        {"维生素C片", "#1", 9, 9.5, "2005-03-05 00:00:00", 1},
    };
    // 件数 is ten times 数量, and the price goes into both 单价 and 折扣. A search for 30 in 件数 therefore
    // finds the row whose 数量 is 3.
    for (const Row& r : rows)
        db.execute(QStringLiteral("INSERT INTO \"T\" VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {QString::fromUtf8(r.name), QString::fromUtf8(r.note), r.qty, r.qty * 10, r.price, r.price,
                    QString::fromLatin1(r.date), r.flag});
}

// Collects the names in the order of the recordset. An empty result is returned before
// moveFirst(), which would have no row to go to; otherwise the walk starts at the first row
// wherever the recordset stood.
QStringList names(dao::Recordset& rs)
{
    QStringList out;
    if (rs.recordCount() == 0)
        return out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out << rs.field(QStringLiteral("名称")).toString();
    return out;
}

} // namespace

// conditionText, offered, check and texts need no data file. rows() reads the shared one, and
// tests that add an index or a view or edit a row build a file of their own, so that the shared
// rows and their order stay as makeTable wrote them.
class tst_StructuredQuery : public QObject {
    Q_OBJECT

    // One file for the read-only cases: a fresh one each costs more than the cases themselves.
    std::unique_ptr<test::SharedDataFile> m_rows;

private slots:
    // The script for the boxes is set before the file is opened, and the table is filled once for
    // all rows of rows().
    void initTestCase()
    {
        test::useScriptedBoxes();
        m_rows = std::make_unique<test::SharedDataFile>();
        makeTable(m_rows->db());
    }
    void cleanupTestCase() { m_rows.reset(); }

    // These are the texts shown to the user, with * as wildcard and the value written in. The
    // statement that runs is built separately with bound values, so a text here may be unfit to
    // run without harm.
    void conditionText_data()
    {
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QueryOperator>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        using Q = QueryOperator;
        QTest::newRow("text =") << FieldType::Text << Q::Equal << "01" << " = '01'";
        // The quote inside the value is not doubled, because this text is never executed.
        QTest::newRow("text = quote kept") << FieldType::Text << Q::Equal << "O'Neil" << " = 'O'Neil'";
        QTest::newRow("text contains") << FieldType::Text << Q::Contains << "维生素" << " LIKE '*维生素*'";
        QTest::newRow("text left") << FieldType::Text << Q::LeftLike << "01" << " LIKE '01*'";
        QTest::newRow("text right") << FieldType::Text << Q::RightLike << "片" << " LIKE '*片'";
        // Blanks of a text value are part of what is searched and stay.
        QTest::newRow("text untrimmed") << FieldType::Text << Q::Equal << " a " << " = ' a '";
        // A memo value is shown without quotes, unlike a text value; rows() shows that the search
        // itself works the same way for both.
        QTest::newRow("memo =") << FieldType::Memo << Q::Equal << "abc" << " = abc";
        QTest::newRow("date =") << FieldType::Date << Q::Equal << "2005-03-01" << " = # 2005-03-01 #";
        QTest::newRow("date >") << FieldType::Date << Q::Greater << "2005-03-01" << " > # 2005-03-01 #";
        QTest::newRow("date <") << FieldType::Date << Q::Less << "2006-01-31" << " < # 2006-01-31 #";
        QTest::newRow("integer =") << FieldType::Integer << Q::Equal << "5" << " = 5";
        QTest::newRow("long >") << FieldType::Long << Q::Greater << "10" << " > 10";
        QTest::newRow("double <") << FieldType::Double << Q::Less << "2.5" << " < 2.5";
        // A number is shown as typed: 12.30 keeps its last zero.
        QTest::newRow("currency =") << FieldType::Currency << Q::Equal << "12.30" << " = 12.30";
        QTest::newRow("single =") << FieldType::Single << Q::Equal << "0.9" << " = 0.9";
        QTest::newRow("single contains") << FieldType::Single << Q::Contains << "9" << " LIKE '*9*'";
        QTest::newRow("byte left") << FieldType::Byte << Q::LeftLike << "1" << " LIKE '1*'";
        QTest::newRow("boolean 0") << FieldType::Boolean << Q::Equal << "0" << " = 0";
        QTest::newRow("boolean 1") << FieldType::Boolean << Q::Equal << "1" << " = 1";
    }

    void conditionText()
    {
        QFETCH(FieldType, type);
        QFETCH(QueryOperator, op);
        QFETCH(QString, value);
        QFETCH(QString, text);
        // The text starts at the operator. The field name f does not occur in it; DisplayWhere
        // puts the name in front.
        QCOMPARE(ConditionText(cond(QStringLiteral("f"), type, op, value)), text);
    }

    void offered()
    {
        using Q = QueryOperator;
        // The lists below compare order as well as content, so this is also the order of the
        // expected operators.
        const QList<Q> all{Q::Equal, Q::Greater, Q::Less, Q::LeftLike, Q::Contains, Q::RightLike};
        const auto offeredOf = [&](FieldType t) {
            QList<Q> out;
            for (Q op : all)
                if (IsOperatorOffered(t, op))
                    out << op;
            return out;
        };
        QCOMPARE(offeredOf(FieldType::Boolean), QList<Q>{Q::Equal});
        // These types compare by size and can be sorted; contains and the like are not offered for
        // them.
        for (FieldType t : {FieldType::Integer, FieldType::Long, FieldType::Currency, FieldType::Double, FieldType::Date}) {
            QCOMPARE(offeredOf(t), (QList<Q>{Q::Equal, Q::Greater, Q::Less}));
            QVERIFY(IsSortable(t));
        }
        // Byte and Single stand with the texts: they get the LIKE operators, no greater or less,
        // and cannot be sort keys.
        for (FieldType t : {FieldType::Byte, FieldType::Single, FieldType::Text, FieldType::Memo}) {
            QCOMPARE(offeredOf(t), (QList<Q>{Q::Equal, Q::LeftLike, Q::Contains, Q::RightLike}));
            QVERIFY(!IsSortable(t));
        }
        QVERIFY(!IsSortable(FieldType::Boolean));
    }

    // The expected message is compared to the last character, full-width and plain punctuation
    // included, so a changed text must be changed here too. An accepted value has an empty
    // message.
    void check_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<ValueCheck::Result>("result");
        QTest::addColumn<QString>("message");
        const auto ok = ValueCheck::Accepted;
        const auto no = ValueCheck::Refused;
        QTest::newRow("integer 3.5") << "数量" << FieldType::Integer << "3.5" << no << "数量只能是整数!请重新输入条件值!";
        // The number decides, not its spelling: 3.0 is a whole number and passes, 3.5 is not.
        QTest::newRow("integer 3.0") << "数量" << FieldType::Integer << "3.0" << ok << "";
        QTest::newRow("integer abc") << "数量" << FieldType::Integer << "abc" << no << "数量只能是整数!请重新输入条件值!";
        // A whole number outside the 16-bit range, whose top is 32767, has a result and a message
        // of its own. The next row checks that the lowest value, -32768, still passes.
        QTest::newRow("integer 40000") << "数量" << FieldType::Integer << "40000" << ValueCheck::Overflow << "溢出";
        QTest::newRow("integer -32768") << "数量" << FieldType::Integer << "-32768" << ok << "";
        QTest::newRow("long abc") << "件数" << FieldType::Long << "abc" << no << "件数只能是数字！请重新输入条件值!";
        // Blanks around a number are accepted, a thousands separator as in 1,000 is not.
        QTest::newRow("double 2.5") << "单价" << FieldType::Double << " 2.5 " << ok << "";
        QTest::newRow("currency 1,000") << "金额" << FieldType::Currency << "1,000" << no << "金额只能是数字！请重新输入条件值!";
        QTest::newRow("date 2005-02-30") << "进货日期" << FieldType::Date << "2005-02-30" << no
                                         << "进货日期只能是日期!请重新输入条件值!";
        QTest::newRow("date two-digit year") << "进货日期" << FieldType::Date << "05-03-01" << no
                                             << "进货日期只能是日期!请重新输入条件值!";
        QTest::newRow("date compact") << "进货日期" << FieldType::Date << "20050301" << no
                                      << "进货日期只能是日期!请重新输入条件值!";
        // The separators may be dashes, slashes or dots and the parts may have one digit, but the
        // year needs four digits and the day must exist.
        QTest::newRow("date slashes") << "进货日期" << FieldType::Date << "2005/3/1" << ok << "";
        QTest::newRow("date dots") << "进货日期" << FieldType::Date << "2005.03.01" << ok << "";
        // The message depends on the field: for 性别 the two values are explained as 男 and 女, for
        // another yes/no field as 否 and 是.
        QTest::newRow("sex 2") << "性别" << FieldType::Boolean << "2" << no << "性别只能是“0”（男)或“1”（女）。请重新输入条件值!";
        QTest::newRow("flag 2") << "无批号" << FieldType::Boolean << "2" << no << "无批号只能是“0”（否)或“1”（是）。请重新输入条件值!";
        QTest::newRow("flag 1") << "无批号" << FieldType::Boolean << "1" << ok << "";
        // A Single is not checked for being a number. The value goes on to the query, where rows()
        // expects it to find nothing.
        QTest::newRow("single abc") << "折扣" << FieldType::Single << "abc" << ok << "";
        QTest::newRow("text quote") << "名称" << FieldType::Text << "O'Neil" << ok << "";
    }

    void check()
    {
        QFETCH(QString, field);
        QFETCH(FieldType, type);
        QFETCH(QString, value);
        QFETCH(ValueCheck::Result, result);
        QFETCH(QString, message);
        const ValueCheck c = CheckConditionValue(field, type, value);
        QCOMPARE(c.result, result);
        QCOMPARE(c.message, message);
    }

    // Puts the text for the user beside the statement that runs, for the same query. The first has
    // bare names and the value written in; the second has quoted names, a placeholder and the
    // value in a separate list.
    void texts()
    {
        StructuredQuery q;
        q.table = QStringLiteral("FCKC");
        q.conditions = {cond(QStringLiteral("库房"), FieldType::Text, QueryOperator::Equal, QStringLiteral("01"))};
        q.first = {QStringLiteral("进货日期"), SortOrder::Descending};
        q.second = {QStringLiteral("效期"), SortOrder::Ascending};
        QCOMPARE(DisplayWhere(q), QStringLiteral(" WHERE (库房 = '01')"));
        // No blank follows the comma before an ascending second key, but there is one before a
        // descending key, as the check further down expects. The comparison is exact, so the
        // spacing is part of the result.
        QCOMPARE(DisplaySql(q), QStringLiteral("SELECT * FROM FCKC WHERE (库房 = '01') ORDER BY 进货日期 DESC,效期"));
        const auto s = BuildStatement(q);
        QCOMPARE(s.sql, QStringLiteral("SELECT * FROM \"FCKC\" WHERE (\"库房\" = ?) ORDER BY \"进货日期\" DESC, \"效期\""));
        QCOMPARE(s.values, QVariantList{QStringLiteral("01")});

        q.second.order = SortOrder::Descending;
        QVERIFY(DisplaySql(q).endsWith(QStringLiteral(" ORDER BY 进货日期 DESC, 效期 DESC")));
        q.second.order = SortOrder::None; // "无排序" on the second key: the first alone
        QVERIFY(DisplaySql(q).endsWith(QStringLiteral(" ORDER BY 进货日期 DESC")));

        // A first key without an order sorts nothing, whatever the second key says.
        for (SortOrder second : {SortOrder::Ascending, SortOrder::Descending}) {
            // Both orders of the second key are tried, since a second key left standing alone
            // would give an ORDER BY that starts with a comma. The check for a comma catches such
            // a remainder.
            q.first.order = SortOrder::None;
            q.second.order = second;
            QCOMPARE(DisplaySql(q), QStringLiteral("SELECT * FROM FCKC WHERE (库房 = '01')"));
            QVERIFY(!BuildStatement(q).sql.contains(QStringLiteral("ORDER")));
            QVERIFY(!BuildStatement(q).sql.contains(QStringLiteral(",")));
        }

        StructuredQuery two;
        two.table = QStringLiteral("药品名录");
        two.conditions = {cond(QStringLiteral("编号"), FieldType::Text, QueryOperator::Contains, QStringLiteral("0101")),
                          cond(QStringLiteral("进货日期"), FieldType::Date, QueryOperator::Greater, QStringLiteral("2005-03-01"))};
        QCOMPARE(DisplayWhere(two), QStringLiteral(" WHERE (编号 LIKE '*0101*') AND (进货日期 > # 2005-03-01 #)"));
        const auto st = BuildStatement(two);
        QCOMPARE(st.sql, QStringLiteral("SELECT * FROM \"药品名录\" WHERE (\"编号\" LIKE ? ESCAPE '\\') AND (\"进货日期\" > ?)"));
        // Contains turns 0101 into the pattern %0101%, and the date is bound as a QDate, not as
        // the text typed. The values stand in the order of the placeholders.
        QCOMPARE(st.values, (QVariantList{QStringLiteral("%0101%"), QDate(2005, 3, 1)}));
    }

    // The rows each condition finds: quotes and wildcards match literally, values are typed.
    void rows_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QueryOperator>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("found");
        using Q = QueryOperator;
        // The names expected are in stored order, since no sort is given.
        const auto T = FieldType::Text;
        QTest::newRow("= O'Neil") << "名称" << T << Q::Equal << "O'Neil" << QStringList{"O'Neil"};
        QTest::newRow("= o'neil, case") << "名称" << T << Q::Equal << "o'neil" << QStringList{"O'Neil"};
        QTest::newRow("contains quote") << "名称" << T << Q::Contains << "'" << QStringList{"O'Neil"};
        QTest::newRow("= 100%") << "名称" << T << Q::Equal << "100%" << QStringList{"100%"};
        // With the percent sign as a wildcard, "100 units" would be found too.
        QTest::newRow("contains 100%") << "名称" << T << Q::Contains << "100%" << QStringList{"100%"};
        QTest::newRow("left 100") << "名称" << T << Q::LeftLike << "100" << QStringList{"100%", "100 units"};
        QTest::newRow("= *") << "名称" << T << Q::Equal << "*" << QStringList{"*"};
        QTest::newRow("left *") << "名称" << T << Q::LeftLike << "*" << QStringList{"*"};
        QTest::newRow("contains *") << "名称" << T << Q::Contains << "*" << QStringList{"*", "a*b"};
        // An unescaped underscore matches any single character and would find all nine rows.
        QTest::newRow("contains _") << "名称" << T << Q::Contains << "_" << QStringList{"x_y"};
        // The backslash is the escape character of the LIKE pattern, so it has to be escaped
        // itself before it can be searched.
        QTest::newRow("contains backslash") << "名称" << T << Q::Contains << "\\" << QStringList{"c:\\tmp"};
        QTest::newRow("right 片") << "名称" << T << Q::RightLike << "C片" << QStringList{"维生素C片"};
        QTest::newRow("memo = bound") << "备注" << FieldType::Memo << Q::Equal << "a'b" << QStringList{"O'Neil"};
        QTest::newRow("memo contains #") << "备注" << FieldType::Memo << Q::Contains << "#" << QStringList{"维生素C片"};
        QTest::newRow("integer >") << "数量" << FieldType::Integer << Q::Greater << "7" << QStringList{"c:\\tmp", "维生素C片"};
        QTest::newRow("long =") << "件数" << FieldType::Long << Q::Equal << "30" << QStringList{"100 units"};
        // Strictly less: the row at exactly 2.5 is left out.
        QTest::newRow("double <") << "单价" << FieldType::Double << Q::Less << "2.5" << QStringList{"O'Neil"};
        QTest::newRow("single = abc") << "折扣" << FieldType::Single << Q::Equal << "abc" << QStringList{};
        QTest::newRow("single contains") << "折扣" << FieldType::Single << Q::Contains << "9.5" << QStringList{"维生素C片"};
        // The rows hold 2005-03-01 00:00:00 and the value has no time, so the two must be compared
        // as days and not as texts of different length.
        QTest::newRow("date =") << "日期" << FieldType::Date << Q::Equal << "2005-03-01" << QStringList{"O'Neil", "xay"};
        // The row of 2005-06-01 must not appear. As plain text its stored value, with the time
        // behind it, would be greater than the bare date.
        QTest::newRow("date > slashes") << "日期" << FieldType::Date << Q::Greater << "2005/6/1" << QStringList{"*", "a*b"};
        QTest::newRow("date <") << "日期" << FieldType::Date << Q::Less << "2005-01-01" << QStringList{"x_y"};
        // A true flag is searched as not 0, so the row with -1 is found along with those that hold
        // 1.
        QTest::newRow("flag 1 (1 and -1)") << "性别" << FieldType::Boolean << Q::Equal << "1"
                                           << QStringList{"O'Neil", "100 units", "a*b", "维生素C片"};
        QTest::newRow("flag 0") << "性别" << FieldType::Boolean << Q::Equal << "0"
                                << QStringList{"100%", "*", "x_y", "xay", "c:\\tmp"};
    }

    void rows()
    {
        QFETCH(QString, field);
        QFETCH(FieldType, type);
        QFETCH(QueryOperator, op);
        QFETCH(QString, value);
        QFETCH(QStringList, found);
        test::SharedDataFile& file = *m_rows;
        StructuredQuery q;
        q.table = QStringLiteral("T");
        q.conditions = {cond(field, type, op, value)};
        auto rs = OpenStructuredQuery(file.db(), q);
        QCOMPARE(rs->recordCount(), int(found.size()));
        QCOMPARE(names(*rs), found);
        // No value of the user's ever stands in the statement.
        dao::Recordset::Source ran;
        // The optional third argument receives the statement and values that were run, which gives
        // the text for the two checks below.
        OpenStructuredQuery(file.db(), q, &ran);
        // The ESCAPE clause is the one place where quotes belong, so it is removed before the
        // search for a quote. What remains must have its values as placeholders.
        QVERIFY(!QString(ran.sql).remove(QStringLiteral("ESCAPE '\\'")).contains(QLatin1Char('\'')));
        // A value of one character may occur in the statement for other reasons, such as the *
        // after SELECT, so it proves nothing and is skipped.
        if (value.size() > 1)
            QVERIFY(!ran.sql.contains(value));
    }

    // "(a) OR (b) AND (c)" is read as a OR (b AND c), in the texts and in the rows.
    void grouping()
    {
        test::SharedDataFile file;
        makeTable(file.db());
        StructuredQuery q;
        q.table = QStringLiteral("T");
        // The row * has quantity 4 and flag 0, so the first condition alone brings it in. Read
        // from left to right as (a OR b) AND c, it would fail on the flag and drop out. Of the
        // rows above 6, just 维生素C片 has the flag.
        q.conditions = {cond(QStringLiteral("名称"), FieldType::Text, QueryOperator::Equal, QStringLiteral("*"), Connector::Or),
                        cond(QStringLiteral("数量"), FieldType::Integer, QueryOperator::Greater, QStringLiteral("6")),
                        cond(QStringLiteral("性别"), FieldType::Boolean, QueryOperator::Equal, QStringLiteral("1"),
                             Connector::Or)}; // the last connector is never used
        QCOMPARE(DisplayWhere(q), QStringLiteral(" WHERE (名称 = '*') OR (数量 > 6) AND (性别 = 1)"));
        const auto s = BuildStatement(q);
        // No parentheses are added around the pair: AND already binds more tightly than OR in SQL,
        // so the shown text and the statement group alike.
        QCOMPARE(s.sql, QStringLiteral("SELECT * FROM \"T\" WHERE (\"名称\" = ?) OR (\"数量\" > ?) AND (\"性别\" <> 0)"));
        auto rs = OpenStructuredQuery(file.db(), q);
        QCOMPARE(names(*rs), (QStringList{"*", "维生素C片"}));
    }

    void sortedRows()
    {
        test::SharedDataFile file;
        makeTable(file.db());
        StructuredQuery q;
        q.table = QStringLiteral("T");
        q.conditions = {cond(QStringLiteral("日期"), FieldType::Date, QueryOperator::Less, QStringLiteral("2005-03-03"))};
        q.first = {QStringLiteral("日期"), SortOrder::Descending};
        q.second = {QStringLiteral("数量"), SortOrder::Descending};
        auto rs = OpenStructuredQuery(file.db(), q);
        // O'Neil and xay share 1 March; the second key puts xay with quantity 7 before O'Neil with
        // 1.
        QCOMPARE(names(*rs), (QStringList{"100%", "xay", "O'Neil", "100 units", "x_y"}));
        // First key without order, second with one: the statement still runs, unsorted.
        q.first.order = SortOrder::None;
        rs = OpenStructuredQuery(file.db(), q);
        QCOMPARE(rs->recordCount(), 5);
    }

    // Rows equal in the sort keys come as stored, in the direction of the last key (as a list
    // pages the statement), with or without an index on the key.
    void sortedTiesAsStored()
    {
        test::SharedDataFile file;
        makeTable(file.db());
        StructuredQuery q;
        q.table = QStringLiteral("T");
        // True for all nine rows, so the order alone is tested.
        q.conditions = {cond(QStringLiteral("数量"), FieldType::Integer, QueryOperator::Greater, QStringLiteral("0"))};
        // The flags run -1, then five times 0, then three times 1. Within equal flags the names
        // stand as stored; the descending list is the exact reverse, ties included.
        const QStringList up{"100 units", "100%", "*", "x_y", "xay", "c:\\tmp", "O'Neil", "a*b", "维生素C片"};
        QStringList down = up;
        std::reverse(down.begin(), down.end());
        // The second pass adds an index on the sort key. The engine may then read the rows by
        // another path, and the order of ties must not change with it.
        for (bool indexed : {false, true}) {
            if (indexed)
                file.db().execute(QStringLiteral("CREATE INDEX \"ixT性别\" ON \"T\" (\"性别\")"));
            q.first = {QStringLiteral("性别"), SortOrder::Ascending};
            QCOMPARE(names(*OpenStructuredQuery(file.db(), q)), up);
            q.first = {QStringLiteral("性别"), SortOrder::Descending};
            QCOMPARE(names(*OpenStructuredQuery(file.db(), q)), down);
            dao::Recordset::Source ran;
            OpenStructuredQuery(file.db(), q, &ran);
            // The order of ties does not show in the reported statement, which is the one
            // BuildStatement writes. Code that compares or reuses the statement can rely on that.
            QCOMPARE(ran.sql, BuildStatement(q).sql);
        }
    }

    // Without a sort the rows come as stored, also where an index finds them in another order;
    // a view, which has no row id, still opens in the engine's order.
    void storedOrder()
    {
        test::SharedDataFile file;
        makeTable(file.db());
        // The condition is on this column, so the engine may use the index and would then deliver
        // the rows by date. The expected list begins with O'Neil of March 2005, not with the
        // earlier "100 units" of February.
        file.db().execute(QStringLiteral("CREATE INDEX \"ixT日期\" ON \"T\" (\"日期\")"));
        file.db().execute(QStringLiteral("CREATE VIEW \"V\" AS SELECT * FROM \"T\""));
        StructuredQuery q;
        q.table = QStringLiteral("T");
        q.conditions = {cond(QStringLiteral("日期"), FieldType::Date, QueryOperator::Greater, QStringLiteral("2005-01-01"))};
        auto rs = OpenStructuredQuery(file.db(), q);
        QCOMPARE(names(*rs), (QStringList{"O'Neil", "100%", "100 units", "*", "a*b", "xay", "c:\\tmp", "维生素C片"}));
        q.table = QStringLiteral("V");
        rs = OpenStructuredQuery(file.db(), q);
        // For the view just the number is checked, because its order is not promised. Eight rows
        // are left: x_y, dated 2004, does not pass the condition.
        QCOMPARE(rs->recordCount(), 8);
    }

    // The result is an updatable dynaset, first row current, count exact; edits reach the file.
    void dynaset()
    {
        test::SharedDataFile file;
        makeTable(file.db());
        StructuredQuery q;
        q.table = QStringLiteral("T");
        q.conditions = {cond(QStringLiteral("名称"), FieldType::Text, QueryOperator::LeftLike, QStringLiteral("100"))};
        auto rs = OpenStructuredQuery(file.db(), q);
        QCOMPARE(rs->type(), dao::RecordsetType::Dynaset);
        QVERIFY(rs->updatable());
        // The count is exact and the first row is current right after opening, without a move to
        // the last row and back.
        QCOMPARE(rs->recordCount(), 2);
        QCOMPARE(rs->absolutePosition(), 0);
        // A field is changed between edit() and update(). The row edited is the current one,
        // "100%", and the value is read back with a separate query to show that it reached the
        // table and not just the recordset.
        rs->edit();
        rs->field(QStringLiteral("备注")).setValue(QStringLiteral("改"));
        rs->update();
        QCOMPARE(file.db().scalar(QStringLiteral("SELECT \"备注\" FROM \"T\" WHERE \"名称\" = '100%'")).toString(),
                 QStringLiteral("改"));
    }

    void refusals()
    {
        test::SharedDataFile file;
        makeTable(file.db());
        StructuredQuery q;
        q.table = QStringLiteral("T");
        q.conditions = {cond(QStringLiteral("日期"), FieldType::Date, QueryOperator::Equal, QStringLiteral("2005-02-30"))};
        // Written out as try and catch because the error number is compared too; the macro used
        // below checks the type alone. No file is involved: the date is refused while the
        // statement is built.
        try {
            BuildStatement(q);
            QFAIL("an unreadable date was run");
        } catch (const dao::EngineError& e) {
            QCOMPARE(e.number(), 3464);
        }
        // A yes/no value other than 0 and 1 is refused here as well, so a caller that leaves out
        // CheckConditionValue still cannot run it.
        q.conditions = {cond(QStringLiteral("性别"), FieldType::Boolean, QueryOperator::Equal, QStringLiteral("2"))};
        QVERIFY_THROWS_EXCEPTION(dao::EngineError, BuildStatement(q));
        q.table = QStringLiteral("无此表");
        q.conditions = {cond(QStringLiteral("名称"), FieldType::Text, QueryOperator::Equal, QStringLiteral("a"))};
        // The value is fine and the table is missing, so this case goes through opening the query
        // against the file, and must end in the same exception type.
        QVERIFY_THROWS_EXCEPTION(dao::EngineError, OpenStructuredQuery(file.db(), q));
    }
};

QTEST_MAIN(tst_StructuredQuery)
#include "tst_structuredquery.moc"

// Recordsets of the three kinds: index order and seek, find with literal values, bookmarks
// and positions, editing, and the errors of fields and positions. Large dynasets: finds,
// bookmarks and walks agree with the rows as they are, whatever order the keys are in.

#include "daofixture.h"

#include "platform/dao/connection_p.h"
#include "platform/dao/engineerror.h"

#include <QTest>
#include <functional>

using namespace qz::dao;
using daotest::errorOf;
using daotest::Fixture;

using RsAction = std::function<void(Database &)>;
// Qt Test stores column values as variants, so both types are registered here. RsAction lets a row
// of errors_data() hold a whole scenario as a callable, which errors() fetches and runs against
// its own database.
Q_DECLARE_METATYPE(RsAction)
Q_DECLARE_METATYPE(qz::dao::RecordsetType)

namespace {

// Given to openRecordset() as a bare name, this opens the whole table for all three kinds. A
// dynaset or snapshot can take a SELECT instead, which is why several cases choose between this
// name and a statement by type.
const QString Drugs = QStringLiteral("药品名录");

// 1,500 more drugs Z0000…Z1499: 上限 i % 50; 名称 Null for every 5th, else "nm"/"NM" and i % 37.
void addManyDrugs(Database &db)
{
    // One transaction spans the 1,500 inserts; without it the engine would commit after each
    // insert and the many cases that call this helper would slow down a great deal.
    db.beginTrans();
    for (int i = 0; i < 1500; ++i) {
        // The mix makes keys that tie when letter case is ignored: i = 42 gives "nm5" and i = 79
        // gives "NM5", while i = 5 would give the same number but is a Null. Changing these
        // remainders changes the hit lists and counts the large cases rely on.
        const QVariant name = i % 5 == 0 ? QVariant() : QVariant(QStringLiteral("%1%2").arg(i % 2 ? "NM" : "nm").arg(i % 37));
        db.execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"上限\") VALUES(?,?,?)"),
                   {QStringLiteral("Z%1").arg(i, 4, 10, QLatin1Char('0')), name, i % 50});
    }
    db.commitTrans();
}

// The shapes of keys a dynaset can have: in rowid order or not, close together or far apart;
// and a statement with a parameter and a column that is no column of the table.
void addDynasetSources()
{
    // Both large dynaset cases use this table, so a source added here runs through finds as well
    // as positions. It must hold more than 140 rows, and its order must not depend on 名称, because
    // the find case rewrites names behind an open dynaset and still expects the old order.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::newRow("rowid order") << "SELECT * FROM \"药品名录\"" << QVariantList();
    QTest::newRow("code order, descending") << "SELECT * FROM \"药品名录\" ORDER BY \"编号\" DESC" << QVariantList();
    // 上限 is i % 50, so a remainder of 3 picks Z0003, Z0013, Z0023 and so on: 150 of the added
    // rows, with keys ten apart. The value is bound here and written out in the next source, so
    // both ways of giving it are covered.
    QTest::newRow("far apart") << "SELECT * FROM \"药品名录\" WHERE \"上限\" % 10 = ?" << QVariantList{3};
    QTest::newRow("far apart, descending")
        << "SELECT * FROM \"药品名录\" WHERE \"上限\" % 10 = 3 ORDER BY \"编号\" DESC" << QVariantList();
    // Rows with an equal 上限 lie 50 apart in the table (Z0003, Z0053, Z0103), so the keys jump
    // about in this order. The computed column belongs to no table, yet the dynaset must stay
    // updatable.
    QTest::newRow("expression column")
        << "SELECT \"编号\", \"名称\", \"上限\", \"上限\" * 2 AS \"两倍\" FROM \"药品名录\" WHERE \"上限\" <> ? ORDER BY \"上限\", \"编号\""
        << QVariantList{49};
}

// Besides naming the current row, this is the probe for a missing one: reading the field raises
// NoCurrentRecord when the position is on a deleted row or past either end, and several cases wrap
// it in errorOf() for that.
QString code(Recordset &rs)
{
    return rs.field(QStringLiteral("编号")).toString();
}

} // namespace

// Qt Test runs a slot once for each row of the matching _data slot. The slots build their Fixture
// inside the body, so edits, deletes and added columns of one run are not there in the next, and
// the four drugs of the fixture can be counted on at the start.
class tst_Recordset : public QObject
{
    Q_OBJECT

private slots:
    void walkInIndexOrder();
    void seek_data();
    void seek();
    void seekThenMoveNext();
    void editedKeyMovesTheRow();
    void findMatchesLiterally_data();
    void findMatchesLiterally();
    void findNextAndPrevious_data();
    void findNextAndPrevious();
    void bookmarksAndPositions_data();
    void bookmarksAndPositions();
    void addEditDeleteSeenByRequery_data();
    void addEditDeleteSeenByRequery();
    void rowDeletedElsewhere_data();
    void rowDeletedElsewhere();
    void largeDynasetFindsAsAScanWould_data();
    void largeDynasetFindsAsAScanWould();
    void largeDynasetPositionsAndBookmarks_data();
    void largeDynasetPositionsAndBookmarks();
    void largeDynasetWalkSeesWritesAhead();
    void editWritesOnlyChangedFields();
    void editOverAnotherWriter_data();
    void editOverAnotherWriter();
    void fieldTypesAndValues();
    void addNewStoresEachTextAsGiven();
    void addNewWritesTextsAsStatementsDo();
    void columnAddedAfterAnEarlierOpen_data();
    void columnAddedAfterAnEarlierOpen();
    void errors_data();
    void errors();
    void dynasetKeysInTheStatementsOrder_data();
    void dynasetKeysInTheStatementsOrder();
    void dynasetKeysThroughTheStatementsIndex();
    void readsPrepareTheirStatementsOnce();
};

// A dynaset takes its keys without the columns where it can: an order by a result column's
// number or alias, or a column named in the list, still gives the statement's own rows in its
// order.
void tst_Recordset::dynasetKeysInTheStatementsOrder_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("star") << "SELECT * FROM \"药品名录\" WHERE \"上限\" > 10 ORDER BY \"名称\" DESC, \"编号\"";
    QTest::newRow("named columns") << "SELECT \"编号\", \"上限\" FROM \"药品名录\" ORDER BY \"上限\", \"编号\" DESC";
    // A number in ORDER BY points into the result list. If the keys were read by a statement with
    // another list, 1 and 2 would mean other columns, so the numbers have to be resolved against
    // the original list first.
    QTest::newRow("by number") << "SELECT \"上限\", \"编号\" FROM \"药品名录\" ORDER BY 1 DESC, 2";
    QTest::newRow("star by number") << "SELECT * FROM \"药品名录\" ORDER BY 4, 1 DESC";
    // The alias carries the name of a real column but holds the negated 上限. ORDER BY takes the
    // alias first, so the walk must go from the highest 上限 to the lowest; sorting by the table's
    // own 名称 would give another order.
    QTest::newRow("alias") << "SELECT \"编号\", -\"上限\" AS \"名称\" FROM \"药品名录\" ORDER BY \"名称\", \"编号\"";
    // The words inside the quoted text must not be taken for the ordering clause. The comparison
    // also drops the rows whose 名称 is Null, since Null <> 'text' is not true in SQL.
    QTest::newRow("a word in a name") << "SELECT \"编号\" FROM \"药品名录\" WHERE \"名称\" <> 'ORDER BY 1' ORDER BY \"名称\", 1";
}

void tst_Recordset::dynasetKeysInTheStatementsOrder()
{
    QFETCH(QString, sql);
    Fixture f;
    addManyDrugs(*f.db);
    // A snapshot of the same statement supplies the expected order, so nothing about sorting is
    // repeated here. Both walks run over unchanged data, and any difference comes from how the
    // dynaset obtains its keys.
    QStringList expected;
    auto snapshot = f.db->openRecordset(sql, RecordsetType::Snapshot);
    for (; !snapshot->eof(); snapshot->moveNext())
        expected << code(*snapshot);
    auto rs = f.db->openRecordset(sql, RecordsetType::Dynaset);
    // The check on updatable() ensures the dynaset has a way back to the rows of the table, even
    // when the statement lists one column or a computed one.
    QVERIFY(rs->updatable());
    QStringList walked;
    for (; !rs->eof(); rs->moveNext())
        walked << code(*rs);
    QCOMPARE(walked.size(), expected.size());
    QCOMPARE(walked, expected);
}

// The engine plans some statements with the values bound to them (a bare LIMIT ?) and then
// prepares such a statement again for every new value, behind the statement cache's back: the
// reads a window repeats (seeks, walks by an index, a dynaset's pages, finds) must not.
void tst_Recordset::readsPrepareTheirStatementsOnce()
{
    Fixture f;
    addManyDrugs(*f.db);
    sqlite3 *db = f.db->connection().db;
    // Goes through the prepared statements the connection holds and adds up their counters of
    // repeated preparation. The last argument 0 reads a counter without resetting it, so two calls
    // can be subtracted from each other.
    const auto reprepared = [db] {
        int n = 0;
        for (sqlite3_stmt *st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
            n += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
        return n;
    };
    auto table = f.db->openRecordset(Drugs, RecordsetType::Table);
    table->setIndex(QStringLiteral("名称"));
    auto dynaset = f.db->openRecordset(QStringLiteral("SELECT * FROM \"药品名录\" ORDER BY \"上限\", \"编号\""),
                                       RecordsetType::Dynaset);
    const auto reads = [&] {
        // Each round binds other values than the one before: 40 seek keys, positions that jump by
        // 97 and wrap (round 15 gives 1455, round 16 gives 52), and a new 上限 to find. A statement
        // planned by its bound values would therefore be prepared again here.
        for (int i = 0; i < 40; ++i) {
            table->seek(QStringLiteral(">="), QStringLiteral("nm%1").arg(i % 37));
            // The number of steps varies from one to five, so the walk stops at different
            // distances from the seek. The eof() test comes before each move because moving on
            // from the end raises NoCurrentRecord.
            for (int k = 0; k < i % 5 + 1 && !table->eof(); ++k)
                table->moveNext();
            dynaset->setAbsolutePosition((i * 97) % 1500);
            dynaset->findNext({{QStringLiteral("上限"), CompareOp::Equal, i % 50}});
        }
        table->moveLast();
        for (int k = 0; k < 300 && !table->bof(); ++k)
            table->movePrevious();
    };
    reads(); // the first use of a statement the layer caches may meet a schema read since it was prepared
    const int before = reprepared();
    reads();
    QCOMPARE(reprepared() - before, 0);
}

// Where the engine would read the keys alone through another index than the whole statement
// (one that holds both order columns), ties still come as the statement gives them.
void tst_Recordset::dynasetKeysThroughTheStatementsIndex()
{
    Fixture f;
    addManyDrugs(*f.db);
    f.db->execute(QStringLiteral("CREATE INDEX \"ix上限\" ON \"药品名录\" (\"上限\")"));
    f.db->execute(QStringLiteral("CREATE INDEX \"ix上限名称\" ON \"药品名录\" (\"上限\", \"名称\")"));
    // 上限 from 41 to 49 gives 9 × 30 = 270 added rows. The 30 rows with 上限 45 all have a Null 名称,
    // since 45 divides by 5, so both order columns tie and SQL leaves their order open. The
    // dynaset must still list them as the snapshot does, whichever index serves the keys.
    const QString sql = QStringLiteral("SELECT * FROM \"药品名录\" WHERE \"上限\" > 40 ORDER BY \"上限\" DESC, \"名称\"");
    QStringList expected;
    auto snapshot = f.db->openRecordset(sql, RecordsetType::Snapshot);
    for (; !snapshot->eof(); snapshot->moveNext())
        expected << code(*snapshot);
    auto rs = f.db->openRecordset(sql, RecordsetType::Dynaset);
    QStringList walked;
    for (; !rs->eof(); rs->moveNext())
        walked << code(*rs);
    // Guards the comparison below: two empty or very short lists would be equal and prove nothing
    // about ties.
    QVERIFY(expected.size() > 200);
    QCOMPARE(walked, expected);
}

// A table bigger than a page with many equal and Null keys: walking it by the index both
// ways gives exactly the engine's own order.
void tst_Recordset::walkInIndexOrder()
{
    Fixture f;
    f.db->beginTrans();
    // Of the 700 rows 100 have a Null name, and the other 600 share the thirteen names N0 to N12.
    // Long runs of equal keys are the point: a walk that remembered the key without the row would
    // skip or repeat rows inside a run.
    for (int i = 0; i < 700; ++i) {
        const QVariant name = i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("N%1").arg(i % 13));
        f.db->execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\") VALUES(?,?)"),
                      {QStringLiteral("X%1").arg(i, 4, 10, QLatin1Char('0')), name});
    }
    f.db->commitTrans();
    QStringList expected, names;
    {
        // Equal keys in an index are kept in rowid order and Nulls sort first, so this ordering
        // spells out what the index holds. Without rowid in the clause the expected order of ties
        // would be left to the query plan.
        auto snap = f.db->openRecordset(QStringLiteral("SELECT \"编号\", \"名称\" FROM \"药品名录\" ORDER BY \"名称\", rowid"),
                                        RecordsetType::Snapshot);
        for (; !snap->eof(); snap->moveNext()) {
            expected << snap->field(0).toString();
            names << snap->field(1).value().toString();
        }
    }
    auto rs = f.db->openRecordset(Drugs, RecordsetType::Table);
    rs->setIndex(QStringLiteral("名称"));
    QCOMPARE(rs->index(), QStringLiteral("名称"));
    QStringList forward, backward;
    for (; !rs->eof(); rs->moveNext()) {
        forward << code(*rs);
        // A column first read in the middle of a page walk reads the right row.
        if (forward.size() == 333)
            QCOMPARE(rs->field(QStringLiteral("上限")).toInt(), 0);
        // Two rows in a row are compared, the one where the name is first asked for and the one
        // after it, so a late column must also be right once the walk moves on. The code is
        // already appended, hence the index size() - 1.
        if (forward.size() == 333 || forward.size() == 334)
            QCOMPARE(rs->field(QStringLiteral("名称")).value().toString(), names.at(forward.size() - 1));
    }
    QCOMPARE(forward, expected);
    // The forward loop ended past the last row, so the backward walk starts from moveLast().
    // Prepending puts the codes back in ascending order, and one expected list serves both
    // directions.
    rs->moveLast();
    for (; !rs->bof(); rs->movePrevious())
        backward.prepend(code(*rs));
    QCOMPARE(backward, expected);
    QCOMPARE(rs->recordCount(), expected.size());
}

void tst_Recordset::seek_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QVariant>("key");
    QTest::addColumn<QString>("found"); // empty: no match

    QTest::newRow("= found") << "编号" << "=" << QVariant("1010002") << "1010002";
    QTest::newRow("= other case") << "编号" << "=" << QVariant("o'neil") << "" ;
    QTest::newRow("= not found") << "编号" << "=" << QVariant("1010009") << "";
    // "1010002A" is no stored code but sorts between 1010002 and 1010003. So ">=" goes up to
    // 1010003, and "<=" with the same key goes down to 1010002: the operator decides on which side
    // the nearest row is taken.
    QTest::newRow(">= between keys") << "编号" << ">=" << QVariant("1010002A") << "1010003";
    QTest::newRow(">= equal") << "编号" << ">=" << QVariant("1010003") << "1010003";
    QTest::newRow("> equal") << "编号" << ">" << QVariant("1010003") << "2020001";
    QTest::newRow("<= between") << "编号" << "<=" << QVariant("1010002A") << "1010002";
    QTest::newRow("< equal") << "编号" << "<" << QVariant("1010001") << "";
    QTest::newRow("> last") << "编号" << ">" << QVariant("2020001") << "";
    // Index keys compare without regard to letter case: "o'NEIL" reaches the drug named O'Neil.
    // The quote is part of the value and must reach the engine as data, not as the end of a text.
    QTest::newRow("name, no case") << "名称" << "=" << QVariant("o'NEIL") << "2020001";
}

void tst_Recordset::seek()
{
    QFETCH(QString, index);
    QFETCH(QString, op);
    QFETCH(QVariant, key);
    QFETCH(QString, found);

    Fixture f;
    auto rs = f.db->openRecordset(Drugs, RecordsetType::Table);
    rs->setIndex(index);
    QCOMPARE(rs->seek(op, key), !found.isEmpty());
    QCOMPARE(rs->noMatch(), found.isEmpty());
    // A failed seek leaves no current row, so reading a field is an error. The find methods behave
    // differently: after no match they stay where they were, which findMatchesLiterally() checks.
    if (found.isEmpty())
        QCOMPARE(errorOf([&] { rs->field(QStringLiteral("名称")).value(); }), ErrorNumber::NoCurrentRecord);
    else
        QCOMPARE(code(*rs), found);
}

void tst_Recordset::seekThenMoveNext()
{
    Fixture f;
    auto rs = f.db->openRecordset(Drugs, RecordsetType::Table);
    rs->setIndex(QStringLiteral("编号"));
    QVERIFY(rs->seek(QStringLiteral("="), QStringLiteral("1010002")));
    // The seek sets a position in the index as well as a row, so moves continue from the key:
    // 1010002, then 1010003, and two steps back to 1010001. One more step leaves the set at its
    // beginning.
    rs->moveNext();
    QCOMPARE(code(*rs), QStringLiteral("1010003"));
    rs->movePrevious();
    rs->movePrevious();
    QCOMPARE(code(*rs), QStringLiteral("1010001"));
    rs->movePrevious();
    QVERIFY(rs->bof());
    // A row added meanwhile is seen by the next move.
    f.db->execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\") VALUES('0000001')"));
    // From before the first row a move forward lands on whatever is first now. The new code
    // 0000001 sorts ahead of 1010001, so it appears although it was inserted after the recordset
    // was opened.
    rs->moveNext();
    QCOMPARE(code(*rs), QStringLiteral("0000001"));
    // Two key values for this index are refused as an argument error, not reported as a search
    // without a match.
    QCOMPARE(errorOf([&] { rs->seek(QStringLiteral("="), QVariantList{1, 2}); }), ErrorNumber::InvalidArgument);
}

// A table recordset in index order: a row whose key is edited continues from its new place,
// whether or not a field was read between the update and the move.
void tst_Recordset::editedKeyMovesTheRow()
{
    for (const bool readBetween : {false, true}) {
        Fixture f;
        auto rs = f.db->openRecordset(Drugs, RecordsetType::Table);
        rs->setIndex(QStringLiteral("编号"));
        QCOMPARE(code(*rs), QStringLiteral("1010001"));
        rs->edit();
        rs->field(QStringLiteral("编号")).setValue(QStringLiteral("3030001"));
        rs->update();
        if (readBetween)
            QCOMPARE(code(*rs), QStringLiteral("3030001"));
        // The key went from 1010001 to 3030001, which is the highest, so the next row is the end
        // of the set and the step back returns to the edited row. Moving on from the old key would
        // have given 1010002.
        rs->moveNext();
        QVERIFY(rs->eof());
        rs->movePrevious();
        QCOMPARE(code(*rs), QStringLiteral("3030001"));
        rs->edit();
        rs->field(QStringLiteral("编号")).setValue(QStringLiteral("0000001"));
        rs->update();
        // With the key 0000001 the row is now first. No later row begins with "00", since a find
        // starts beside the current row and not on it, and nothing lies before it. Both failed
        // finds keep the position, so the next move goes to 1010002.
        QVERIFY(!rs->findNext({{QStringLiteral("编号"), CompareOp::BeginsWith, QStringLiteral("00")}}));
        QVERIFY(rs->findPrevious({{QStringLiteral("编号"), CompareOp::BeginsWith, QStringLiteral("1")}}) == false);
        rs->moveNext();
        QCOMPARE(code(*rs), QStringLiteral("1010002"));
    }
}

void tst_Recordset::findMatchesLiterally_data()
{
    QTest::addColumn<RecordsetType>("type");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("found");

    const struct { const char *tag; RecordsetType type; } kinds[] = {
        {"table", RecordsetType::Table}, {"dynaset", RecordsetType::Dynaset}, {"snapshot", RecordsetType::Snapshot}};
    for (const auto &k : kinds) {
        // Builds a tag such as "table quote" and hands back the row for streaming, so the same set
        // of values is repeated for the three kinds. The text of the tag needs to live only until
        // newRow() has copied it.
        const auto row = [&](const char *what) -> QTestData & { return QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(k.tag), QLatin1String(what)))); };
        row("quote") << k.type << int(CompareOp::Equal) << QStringLiteral("O'Neil") << QStringLiteral("2020001");
        row("quote, no case") << k.type << int(CompareOp::Equal) << QStringLiteral("o'neil") << QStringLiteral("2020001");
        row("star") << k.type << int(CompareOp::Equal) << QStringLiteral("a*") << QStringLiteral("S1");
        // As a pattern "?" would stand for any character, so the search would stop at the first
        // drug with a name and not at S2. The same holds for "%" and S5: the expected codes come
        // out only when the value is compared as plain text.
        row("question") << k.type << int(CompareOp::Contains) << QStringLiteral("?") << QStringLiteral("S2");
        row("hash") << k.type << int(CompareOp::BeginsWith) << QStringLiteral("#") << QStringLiteral("S3");
        row("bracket") << k.type << int(CompareOp::Contains) << QStringLiteral("[a") << QStringLiteral("S4");
        row("percent") << k.type << int(CompareOp::Contains) << QStringLiteral("%") << QStringLiteral("S5");
        row("no match") << k.type << int(CompareOp::Equal) << QStringLiteral("a") << QString();
        // Forty characters are more than the 20 that 名称 can hold. A search value that could not be
        // stored must simply find nothing, not raise a conversion error as a write would.
        row("too long") << k.type << int(CompareOp::Equal) << QString(40, QLatin1Char('x')) << QString();
    }
}

void tst_Recordset::findMatchesLiterally()
{
    QFETCH(RecordsetType, type);
    QFETCH(int, op);
    QFETCH(QString, value);
    QFETCH(QString, found);

    Fixture f;
    // The order matters: the name at index 0 becomes S1, the next S2, up to S5, and the data rows
    // name their expected hits by these codes.
    const char *const names[] = {"a*", "x?y", "#1", "[abc]", "50%"};
    for (int i = 0; i < 5; ++i)
        f.db->execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\") VALUES(?,?)"),
                      {QStringLiteral("S%1").arg(i + 1), QString::fromUtf8(names[i])});
    auto rs = f.db->openRecordset(type == RecordsetType::Table ? Drugs : QStringLiteral("SELECT * FROM \"药品名录\""), type);
    // Starting on the last row shows two things: findFirst() searches from the beginning whatever
    // the position, and a failed search stays on this row instead of jumping to the first.
    rs->moveLast();
    const QString before = code(*rs);
    const bool ok = rs->findFirst({{QStringLiteral("名称"), CompareOp(op), value}});
    QCOMPARE(ok, !found.isEmpty());
    QCOMPARE(rs->noMatch(), found.isEmpty());
    QCOMPARE(code(*rs), found.isEmpty() ? before : found); // no match leaves the position
}

void tst_Recordset::findNextAndPrevious_data()
{
    QTest::addColumn<RecordsetType>("type");
    QTest::newRow("table") << RecordsetType::Table;
    QTest::newRow("dynaset") << RecordsetType::Dynaset;
    QTest::newRow("snapshot") << RecordsetType::Snapshot;
}

void tst_Recordset::findNextAndPrevious()
{
    QFETCH(RecordsetType, type);
    Fixture f;
    f.db->beginTrans();
    for (int i = 0; i < 600; ++i)
        f.db->execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"上限\") VALUES(?,?)"),
                      {QStringLiteral("Y%1").arg(i, 3, 10, QLatin1Char('0')), i % 250});
    f.db->commitTrans();
    auto rs = f.db->openRecordset(Drugs, type);
    // 上限 is i % 250, so the value 7 occurs at i = 7, 257 and 507. Both criteria must hold at once,
    // and the lower-case "y" has to match codes that begin with a capital Y.
    const Criteria c{{QStringLiteral("上限"), CompareOp::Equal, 7}, {QStringLiteral("编号"), CompareOp::BeginsWith, QStringLiteral("y")}};
    QStringList hits;
    for (bool ok = rs->findFirst(c); ok; ok = rs->findNext(c))
        hits << code(*rs);
    QCOMPARE(hits, (QStringList{QStringLiteral("Y007"), QStringLiteral("Y257"), QStringLiteral("Y507")}));
    QVERIFY(rs->noMatch());
    QVERIFY(rs->findLast(c));
    QCOMPARE(code(*rs), QStringLiteral("Y507"));
    QVERIFY(rs->findPrevious(c));
    QCOMPARE(code(*rs), QStringLiteral("Y257"));
    // Two criteria on one field form a range. The highest 上限 among the added rows is 249, first
    // reached at Y249; the upper bound is a fraction although the column holds whole numbers.
    QVERIFY(rs->findFirst({{QStringLiteral("上限"), CompareOp::GreaterEqual, 249}, {QStringLiteral("上限"), CompareOp::Less, 250.5}}));
    QCOMPARE(code(*rs), QStringLiteral("Y249"));
    // An Equal criterion with a Null value finds rows where the field is Null, which a plain "="
    // in SQL would never do. The four original drugs have names, so the first hit is Y000,
    // inserted without one.
    QVERIFY(rs->findFirst({{QStringLiteral("名称"), CompareOp::Equal, QVariant()}}));
    QCOMPARE(code(*rs), QStringLiteral("Y000"));
}

void tst_Recordset::bookmarksAndPositions_data()
{
    findNextAndPrevious_data();
}

void tst_Recordset::bookmarksAndPositions()
{
    QFETCH(RecordsetType, type);
    Fixture f;
    auto rs = f.db->openRecordset(Drugs, type);
    if (type == RecordsetType::Table)
        rs->setIndex(QStringLiteral("名称"));
    // Positions count from 0, so the four rows are 0 to 3. The table kind goes by the index on 名称
    // here, which is why the code at position 2 is read into a variable and not written as a
    // constant.
    QCOMPARE(rs->recordCount(), 4);
    QCOMPARE(rs->absolutePosition(), 0);
    rs->moveNext();
    rs->moveNext();
    const QString here = code(*rs);
    const Bookmark mark = rs->bookmark();
    QCOMPARE(rs->absolutePosition(), 2);
    rs->moveFirst();
    rs->setBookmark(mark);
    QCOMPARE(code(*rs), here);
    rs->setAbsolutePosition(1);
    QCOMPARE(rs->absolutePosition(), 1);
    rs->move(2);
    QCOMPARE(rs->absolutePosition(), 3);
    // From position 3 one step more is the end, where the position reads -1. Position 4 equals the
    // row count and is refused, and the refusal leaves the recordset at the end, so the following
    // move still raises NoCurrentRecord.
    rs->move(1);
    QVERIFY(rs->eof());
    QCOMPARE(rs->absolutePosition(), -1);
    QCOMPARE(errorOf([&] { rs->setAbsolutePosition(4); }), ErrorNumber::InvalidArgument);
    QCOMPARE(errorOf([&] { rs->moveNext(); }), ErrorNumber::NoCurrentRecord);
}

void tst_Recordset::addEditDeleteSeenByRequery_data()
{
    QTest::addColumn<RecordsetType>("type");
    QTest::newRow("table") << RecordsetType::Table;
    QTest::newRow("dynaset") << RecordsetType::Dynaset;
}

void tst_Recordset::addEditDeleteSeenByRequery()
{
    QFETCH(RecordsetType, type);
    Fixture f;
    // The dynaset is opened with a bound parameter and not by the bare table name, so the
    // requery() further down has to run the statement again with the value it was given at the
    // start.
    auto rs = f.db->openRecordset(type == RecordsetType::Table ? Drugs
                                                                : QStringLiteral("SELECT * FROM \"药品名录\" WHERE \"整散比\" >= ?"),
                                  type, type == RecordsetType::Table ? QVariantList{} : QVariantList{1});
    rs->moveNext(); // on 1010002
    rs->addNew();
    rs->field(QStringLiteral("编号")).setValue(QStringLiteral("3030001"));
    rs->field(QStringLiteral("名称")).setValue(QStringLiteral("新药"));
    QCOMPARE(rs->field(QStringLiteral("上限")).value(), QVariant(0)); // the column default shows
    rs->update();
    QCOMPARE(code(*rs), QStringLiteral("1010002")); // the current row stays
    // The added row does not become current by itself. lastModified() gives its bookmark, and this
    // works for the dynaset too, before any requery has run its statement again.
    rs->setBookmark(rs->lastModified());
    QCOMPARE(rs->field(QStringLiteral("名称")).toString(), QStringLiteral("新药"));
    QCOMPARE(rs->field(QStringLiteral("上限")).toInt(), 0);

    rs->edit();
    // The number arrives as text with spaces around it, as typed input may, and must be converted
    // to 24. An empty text for the same column is refused, as errors_data() lists.
    rs->field(QStringLiteral("整散比")).setValue(QStringLiteral(" 24 "));
    rs->update();
    QCOMPARE(rs->field(QStringLiteral("整散比")).toDouble(), 24.0);

    QVERIFY(rs->findFirst({{QStringLiteral("编号"), CompareOp::Equal, QStringLiteral("1010003")}}));
    rs->deleteRow();
    // After deleteRow() the position rests on the gap: there is no row to read, yet the place is
    // kept, so the next move reaches 2020001, the row after the deleted 1010003.
    QCOMPARE(errorOf([&] { rs->field(QStringLiteral("名称")).value(); }), ErrorNumber::NoCurrentRecord);
    rs->moveNext();
    QCOMPARE(code(*rs), QStringLiteral("2020001"));

    // requery() also returns to the first row, so the loop needs no moveFirst(). The added row is
    // now part of the result by its own values: 整散比 is 24, which meets the condition >= 1.
    rs->requery();
    QStringList codes;
    for (; !rs->eof(); rs->moveNext())
        codes << code(*rs) + QLatin1Char('=') + rs->field(QStringLiteral("整散比")).value().toString();
    QCOMPARE(codes, (QStringList{QStringLiteral("1010001=10"), QStringLiteral("1010002=1"), QStringLiteral("2020001=1"),
                                 QStringLiteral("3030001=24")}));
}

// A row deleted behind the recordset's back: reading it is 3021, and the next move goes on
// to the row after it instead of staying on the hole.
void tst_Recordset::rowDeletedElsewhere_data()
{
    addEditDeleteSeenByRequery_data();
}

void tst_Recordset::rowDeletedElsewhere()
{
    QFETCH(RecordsetType, type);
    Fixture f;
    auto rs = f.db->openRecordset(Drugs, type);
    rs->moveNext();
    QCOMPARE(code(*rs), QStringLiteral("1010002"));
    f.db->execute(QStringLiteral("DELETE FROM \"药品名录\" WHERE \"编号\" = '1010002'"));
    QCOMPARE(errorOf([&] { code(*rs); }), ErrorNumber::NoCurrentRecord);
    rs->moveNext();
    QCOMPARE(code(*rs), QStringLiteral("1010003"));
    // Stepping back from 1010003 must pass over the gap and reach 1010001, so the deleted row
    // costs no extra move in either direction.
    rs->movePrevious();
    QCOMPARE(code(*rs), QStringLiteral("1010001"));
}

// Finds in a dynaset of many rows, by criteria an index serves and criteria none does, after
// rows were deleted and changed behind it: the same rows, in the same order, as the same
// finds on a snapshot taken after the changes (which looks at every row in turn).
void tst_Recordset::largeDynasetFindsAsAScanWould_data()
{
    addDynasetSources();
}

void tst_Recordset::largeDynasetFindsAsAScanWould()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    Fixture f;
    addManyDrugs(*f.db);
    // The dynaset is opened before the changes and the snapshot after them. They can agree only
    // because the changes delete rows or touch 名称, which none of the sources filters or sorts by.
    // A change to 上限 or 编号 could alter which rows belong, or their order, and the comparison would
    // no longer hold.
    auto dynaset = f.db->openRecordset(sql, RecordsetType::Dynaset, params);
    QVERIFY(dynaset->updatable());
    f.db->execute(QStringLiteral("DELETE FROM \"药品名录\" WHERE \"编号\" IN ('Z0013','Z0747','Z1013','Z1463')"));
    // Both codes end in 3, so the rows are present in the "far apart" sources as well. A find by
    // name has to see the new value and not the one the row had when the keys were collected.
    f.db->execute(QStringLiteral("UPDATE \"药品名录\" SET \"名称\" = 'nm5' WHERE \"编号\" IN ('Z0003','Z1203')"));
    f.db->execute(QStringLiteral("UPDATE \"药品名录\" SET \"名称\" = NULL WHERE \"编号\" = 'Z0043'"));
    auto snapshot = f.db->openRecordset(sql, RecordsetType::Snapshot, params);

    const QList<Criteria> criteria = {
        {{QStringLiteral("编号"), CompareOp::Equal, QStringLiteral("z0753")}},      // a unique index, any case
        {{QStringLiteral("编号"), CompareOp::Equal, QStringLiteral("Z0747")}},      // deleted
        {{QStringLiteral("名称"), CompareOp::Equal, QStringLiteral("nM5")}},        // a plain index, any case
        {{QStringLiteral("名称"), CompareOp::Equal, QVariant()}},                   // Null
        {{QStringLiteral("上限"), CompareOp::Equal, 13}},                           // no index
        {{QStringLiteral("上限"), CompareOp::Equal, QStringLiteral("13")}},         // a number given as text
        {{QStringLiteral("编号"), CompareOp::Contains, QStringLiteral("13")}},
        {{QStringLiteral("上限"), CompareOp::GreaterEqual, 43}, {QStringLiteral("名称"), CompareOp::BeginsWith, QStringLiteral("NM1")}},
        {{QStringLiteral("名称"), CompareOp::Equal, QStringLiteral("nm5")}, {QStringLiteral("上限"), CompareOp::Less, 10}},
    };
    for (const Criteria &c : criteria) {
        // Collects the codes of all hits in one direction, starting with findFirst() or findLast()
        // and going on until a find fails. That last failure is what makes noMatch() true right
        // after the call.
        const auto hits = [&](Recordset &rs, bool backward) {
            QStringList out;
            for (bool ok = backward ? rs.findLast(c) : rs.findFirst(c); ok; ok = backward ? rs.findPrevious(c) : rs.findNext(c))
                out << code(rs);
            return out;
        };
        const QString what = c.first().field + QLatin1Char(' ') + c.first().value.toString();
        const QStringList expected = hits(*snapshot, false);
        QVERIFY2(hits(*dynaset, false) == expected, qPrintable(what));
        QVERIFY(dynaset->noMatch());
        QStringList reversed = expected;
        std::reverse(reversed.begin(), reversed.end());
        QVERIFY2(hits(*dynaset, true) == reversed, qPrintable(what));
        // From a row in the middle, forward and back.
        if (expected.size() > 2) {
            // Begins on the second hit, found by its code. One find forward gives the third; two
            // finds back give the second and then the first. The position therefore has to be
            // shared by searches with different criteria.
            QVERIFY(dynaset->findFirst({{QStringLiteral("编号"), CompareOp::Equal, expected.at(1)}}));
            QVERIFY(dynaset->findNext(c));
            QCOMPARE(code(*dynaset), expected.at(2));
            QVERIFY(dynaset->findPrevious(c));
            QVERIFY(dynaset->findPrevious(c));
            QCOMPARE(code(*dynaset), expected.at(0));
        }
    }
}

// Bookmarks and positions of a dynaset of many rows stay right when a row it holds is found
// gone (its key is dropped, the rows after it move up) and when a row is added.
void tst_Recordset::largeDynasetPositionsAndBookmarks_data()
{
    addDynasetSources();
}

void tst_Recordset::largeDynasetPositionsAndBookmarks()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    Fixture f;
    addManyDrugs(*f.db);
    auto rs = f.db->openRecordset(sql, RecordsetType::Dynaset, params);
    const int count = rs->recordCount();
    // The smallest sources have 150 added rows, so position 50 exists and bookmarks lie on both
    // sides of it.
    QVERIFY(count > 140);
    QList<Bookmark> marks;
    QStringList codes;
    for (; !rs->eof(); rs->moveNext()) {
        if (rs->absolutePosition() % 7 == 0) {
            marks << rs->bookmark();
            codes << code(*rs);
        }
    }
    rs->setAbsolutePosition(50);
    const QString gone = code(*rs);
    f.db->execute(QStringLiteral("DELETE FROM \"药品名录\" WHERE \"编号\" = ?"), {gone});
    // The deletion goes unnoticed until the row is read. This failing read is what drops the key,
    // so it has to come before the count is compared; recordCount() is then one less.
    QCOMPARE(errorOf([&] { code(*rs); }), ErrorNumber::NoCurrentRecord);
    QCOMPARE(rs->recordCount(), count - 1);
    for (int k = marks.size() - 1; k >= 0; --k) {
        if (codes.at(k) == gone) {
            QCOMPARE(errorOf([&] { rs->setBookmark(marks.at(k)); }), ErrorNumber::InvalidBookmark);
            continue;
        }
        rs->setBookmark(marks.at(k));
        QCOMPARE(code(*rs), codes.at(k));
        // Bookmarks were taken at positions 0, 7, 14 and so on. Those before the dropped position
        // 50 keep their number, as 49 does; those after it move up by one, so the bookmark taken
        // at 56 now reports 55.
        QCOMPARE(rs->absolutePosition(), k * 7 - (k * 7 > 50 ? 1 : 0));
    }
    rs->addNew();
    rs->field(QStringLiteral("编号")).setValue(QStringLiteral("A0001")); // a key before every other
    rs->update();
    rs->setBookmark(rs->lastModified());
    QCOMPARE(code(*rs), QStringLiteral("A0001"));
    // The dropped key leaves count - 1 rows at positions 0 to count - 2, so the new row gets count
    // - 1. It is not sorted in, and it is held even where its default 上限 of 0 does not meet the
    // condition of the statement.
    QCOMPARE(rs->absolutePosition(), count - 1); // added rows come last
    rs->setBookmark(marks.at(3));
    QCOMPARE(code(*rs), codes.at(3));
}

// A walk reads rows ahead; a row changed or deleted through the same database after it was
// read ahead shows as it is now when the walk reaches it.
void tst_Recordset::largeDynasetWalkSeesWritesAhead()
{
    Fixture f;
    addManyDrugs(*f.db);
    auto rs = f.db->openRecordset(QStringLiteral("SELECT * FROM \"药品名录\" ORDER BY \"编号\""), RecordsetType::Dynaset);
    // A Field belongs to the recordset and not to one row: this one is fetched once and gives the
    // value of whatever row is current at the time of the call.
    Field name = rs->field(QStringLiteral("名称"));
    int rows = 0, gone = 0;
    for (; !rs->eof(); rs->moveNext(), ++rows) {
        const int i = code(*rs).mid(1).toInt();
        // Matches Z0004, Z0104 and so on up to Z1404, fifteen rows. The letter is tested first
        // because the codes of the original drugs are all digits and would also turn into a
        // number.
        if (!code(*rs).startsWith(QLatin1Char('Z')) || i % 100 != 4)
            continue;
        const QString next = QStringLiteral("Z%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        const QString second = QStringLiteral("Z%1").arg(i + 2, 4, 10, QLatin1Char('0'));
        // For Z0004 this renames Z0005, whose name was Null because 5 divides by 5, and then
        // deletes Z0006. Both rows come directly after the current one, where a walk is most
        // likely to have read them already.
        f.db->execute(QStringLiteral("UPDATE \"药品名录\" SET \"名称\" = ? WHERE \"编号\" = ?"),
                      {QStringLiteral("changed %1").arg(i + 1), next});
        f.db->execute(QStringLiteral("DELETE FROM \"药品名录\" WHERE \"编号\" = ?"), {second});
        rs->moveNext();
        ++rows;
        QCOMPARE(name.value().toString(), QStringLiteral("changed %1").arg(i + 1));
        // This move lands on the deleted row, and since its key is still held, the read fails
        // instead of showing old values. The row is not counted: of the three positions handled in
        // this pass, the body counts one and the loop header one.
        rs->moveNext();
        QCOMPARE(errorOf([&] { name.value(); }), ErrorNumber::NoCurrentRecord);
        ++gone;
    }
    QCOMPARE(gone, 15);
    QCOMPARE(rows, 4 + 1500 - gone);
    QCOMPARE(rs->recordCount(), 4 + 1500 - gone);
}

void tst_Recordset::editWritesOnlyChangedFields()
{
    Fixture f;
    auto rs = f.db->openRecordset(Drugs, RecordsetType::Dynaset);
    rs->edit();
    rs->field(QStringLiteral("名称")).setValue(QStringLiteral("阿莫西林胶囊"));
    // Another writer changes a column this edit does not touch.
    f.db->execute(QStringLiteral("UPDATE \"药品名录\" SET \"上限\" = 999 WHERE \"编号\" = '1010001'"));
    // Had the update written the whole row as read at edit(), 上限 would go back to its earlier
    // value. The 999 of the other writer must survive next to the new name.
    rs->update();
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT \"上限\" || \"名称\" FROM \"药品名录\" WHERE \"编号\" = '1010001'")).toString(),
             QStringLiteral("999阿莫西林胶囊"));
}

// Another writer changes the row between edit() and update(): a column this edit changed too
// refuses the update (3197), nothing written and the edit still open; a column this edit set
// to the value it read is not written at all; a row gone is 3021.
void tst_Recordset::editOverAnotherWriter_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("mine");
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("stored"); // 上限|名称|备注 of the row afterwards

    const QString setLimit = QStringLiteral("UPDATE \"药品名录\" SET \"上限\" = 999 WHERE \"编号\" = '1010001'");
    for (const RecordsetType type : {RecordsetType::Dynaset, RecordsetType::Table}) {
        const QByteArray kind = type == RecordsetType::Table ? "table: " : "dynaset: ";
        QTest::newRow(kind + "same column") << int(type) << "上限" << QVariant(5) << setLimit << 3197 << "999|阿莫西林|abc";
        // The edit assigns 100, the value the field already had, so there is nothing to write and
        // no conflict. The 999 of the other writer stays, although both sides dealt with the same
        // column.
        QTest::newRow(kind + "set to what it read") << int(type) << "上限" << QVariant(100) << setLimit << 0
                                                     << "999|阿莫西林|abc";
        // Searches ignore letter case, but the check for a foreign change must not: 'abc' turned
        // into 'ABC' is a lost update if it is overwritten.
        QTest::newRow(kind + "a change of letter case is a change")
            << int(type) << "备注" << QVariant("x")
            << "UPDATE \"药品名录\" SET \"备注\" = 'ABC' WHERE \"编号\" = '1010001'" << 3197 << "100|阿莫西林|ABC";
        // The lines in 入库药品 refer to this drug, so they are deleted first; otherwise the relation
        // would refuse the delete. Afterwards there is no row to query, and the stored text reads
        // as empty.
        QTest::newRow(kind + "row gone") << int(type) << "名称" << QVariant("新名")
                                         << "DELETE FROM \"入库药品\"; DELETE FROM \"药品名录\" WHERE \"编号\" = '1010001'" << 3021 << "";
    }
}

void tst_Recordset::editOverAnotherWriter()
{
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(QVariant, mine);
    QFETCH(QString, other);
    QFETCH(int, error);
    QFETCH(QString, stored);
    Fixture f;
    // The note starts as Null. It needs a value because joining texts with || gives Null as soon
    // as one part is Null, and the letter case row needs a lower-case text to begin from.
    f.db->execute(QStringLiteral("UPDATE \"药品名录\" SET \"备注\" = 'abc' WHERE \"编号\" = '1010001'"));
    auto rs = f.db->openRecordset(type == int(RecordsetType::Table) ? QStringLiteral("药品名录") : Drugs, RecordsetType(type));
    rs->edit();
    rs->field(field).setValue(mine);
    // A second connection to the same file writes past the first one. It succeeds while the edit
    // is open, so edit() holds no lock that keeps others out, and the conflict can come to light
    // only in update().
    auto seat = Database::open(f.path, daotest::Key); // the other seat
    seat->execute(other);
    QCOMPARE(errorOf([&] { rs->update(); }), error);
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT \"上限\" || '|' || \"名称\" || '|' || \"备注\" FROM \"药品名录\" "
                                         "WHERE \"编号\" = '1010001'")).toString(),
             stored);
    if (error == 3197)
        QCOMPARE(rs->editMode(), EditMode::Edit); // the window stays editing
}

void tst_Recordset::fieldTypesAndValues()
{
    Fixture f;
    auto rs = f.db->openRecordset(Drugs, RecordsetType::Table);
    rs->edit();
    rs->field(QStringLiteral("无批号")).setValue(true);
    rs->field(QStringLiteral("进货日期")).setValue(QDate(2024, 2, 29));
    rs->field(QStringLiteral("Dindex")).setValue(2.6);
    rs->update();
    QCOMPARE(rs->field(QStringLiteral("无批号")).value(), QVariant(true));
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT \"无批号\" FROM \"药品名录\" WHERE \"编号\" = '1010001'")), QVariant(true));
    // Read with typeof and as plain text, the columns show their stored form: a yes/no value is an
    // integer, and a date without a time is a text that ends in midnight. Reading through a Field
    // turns both back into a boolean and a date with time.
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT typeof(\"无批号\") || \"进货日期\" FROM \"药品名录\" WHERE \"编号\" = '1010001'")).toString(),
             QStringLiteral("integer2024-02-29 00:00:00"));
    QCOMPARE(rs->field(QStringLiteral("进货日期")).value(), QVariant(QDateTime(QDate(2024, 2, 29), QTime(0, 0))));
    // The 2.6 assigned above comes back as 3: a fraction is rounded to a whole number for this
    // column, not cut off and not refused.
    QCOMPARE(rs->field(QStringLiteral("Dindex")).value(), QVariant(3));
    QVERIFY(rs->field(QStringLiteral("备注")).isNull());
    QCOMPARE(rs->field(QStringLiteral("名称")).size(), 20);
    QCOMPARE(rs->fields().count(), 9);
    QVERIFY(rs->fields().contains(QStringLiteral("dindex")));

    auto snap = f.db->openRecordset(QStringLiteral("SELECT count(*) AS n, max(\"整散比\") AS m FROM \"药品名录\""),
                                    RecordsetType::Snapshot);
    QCOMPARE(snap->field(QStringLiteral("n")).value(), QVariant(4));
    QCOMPARE(snap->field(QStringLiteral("m")).toDouble(), 12.0);
    QVERIFY(!snap->updatable());
}

// A statement kept from before a column was added must not describe the table as it was:
// the upgrade adds columns to tables the program has already listed.
void tst_Recordset::columnAddedAfterAnEarlierOpen_data()
{
    findNextAndPrevious_data();
}

void tst_Recordset::columnAddedAfterAnEarlierOpen()
{
    QFETCH(RecordsetType, type);
    Fixture f;
    const QString sql = QStringLiteral("SELECT * FROM \"药品名录\" ORDER BY \"编号\"");
    const QString source = type == RecordsetType::Table ? Drugs : sql;
    // This recordset stays open while the column is added. The later open uses the same source
    // text on purpose, because a statement kept under that text would still describe nine columns.
    auto before = f.db->openRecordset(source, type);
    QCOMPARE(before->fieldCount(), 9);
    FieldInfo dosage;
    dosage.name = QStringLiteral("剂型");
    dosage.size = 35;
    f.db->addColumn(Drugs, dosage);
    f.db->execute(QStringLiteral("UPDATE \"药品名录\" SET \"剂型\" = '片剂'"));
    auto after = f.db->openRecordset(source, type);
    QCOMPARE(after->fieldCount(), 10);
    QCOMPARE(after->field(QStringLiteral("剂型")).toString(), QStringLiteral("片剂"));
    before->requery(); // still the columns it was opened with, and still readable
    QCOMPARE(before->fieldCount(), 9);
    QCOMPARE(code(*before), QStringLiteral("1010001"));
    QCOMPARE(before->field(QStringLiteral("进货日期")).value(), QVariant());
}

void tst_Recordset::errors_data()
{
    QTest::addColumn<RsAction>("action");
    QTest::addColumn<int>("number");

    const auto drugs = [](Database &db, RecordsetType t = RecordsetType::Dynaset) { return db.openRecordset(Drugs, t); };
    // Edits one field of the first drug and saves. The error may come from setValue() or from
    // update(); the rows that use this helper fix the error number, not the step that raises it.
    const auto edited = [drugs](Database &db, const char *field, QVariant v) {
        auto rs = drugs(db);
        rs->edit();
        rs->field(QString::fromUtf8(field)).setValue(v);
        rs->update();
    };

    // The actions run long after this function has returned, so they capture the helpers by copy.
    // A capture by reference would leave them pointing at locals that no longer exist.
    QTest::newRow("unknown field") << RsAction([=](Database &db) { drugs(db)->field(QStringLiteral("商品名")); })
                                   << ErrorNumber::ItemNotFound;
    QTest::newRow("unknown index") << RsAction([=](Database &db) { drugs(db, RecordsetType::Table)->setIndex(QStringLiteral("拼音码")); })
                                   << ErrorNumber::ItemNotFound;
    QTest::newRow("missing table") << RsAction([](Database &db) { db.openRecordset(QStringLiteral("AutoNum"), RecordsetType::Table); })
                                   << ErrorNumber::TableNotFound;
    QTest::newRow("field at EOF") << RsAction([=](Database &db) {
        auto rs = drugs(db);
        rs->moveLast();
        rs->moveNext();
        rs->field(QStringLiteral("名称")).value();
    }) << ErrorNumber::NoCurrentRecord;
    QTest::newRow("field of empty set") << RsAction([](Database &db) {
        db.openRecordset(QStringLiteral("SELECT * FROM \"药品名录\" WHERE 0"), RecordsetType::Snapshot)->field(0).value();
    }) << ErrorNumber::NoCurrentRecord;
    QTest::newRow("closed recordset") << RsAction([=](Database &db) {
        auto rs = drugs(db);
        rs->close();
        rs->moveNext();
    }) << ErrorNumber::ObjectInvalid;
    // Closing the database also invalidates the recordsets opened from it. The field read must
    // report this as an invalid object and not touch the closed connection.
    QTest::newRow("closed database") << RsAction([=](Database &db) {
        auto rs = drugs(db, RecordsetType::Table);
        db.close();
        rs->field(QStringLiteral("名称")).value();
    }) << ErrorNumber::ObjectInvalid;
    QTest::newRow("text into number") << RsAction([=](Database &db) { edited(db, "上限", QStringLiteral("abc")); })
                                      << ErrorNumber::ConversionError;
    // An empty text is neither zero nor Null for a number column. Callers that want to clear such
    // a field have to pass a Null value.
    QTest::newRow("empty text into number") << RsAction([=](Database &db) { edited(db, "整散比", QStringLiteral("")); })
                                            << ErrorNumber::ConversionError;
    QTest::newRow("text into date") << RsAction([=](Database &db) { edited(db, "进货日期", QStringLiteral("2024-02-30")); })
                                    << ErrorNumber::ConversionError;
    QTest::newRow("text into yes/no") << RsAction([=](Database &db) { edited(db, "无批号", QStringLiteral("maybe")); })
                                      << ErrorNumber::ConversionError;
    QTest::newRow("too long for the column") << RsAction([=](Database &db) { edited(db, "编号", QStringLiteral("12345678")); })
                                             << ErrorNumber::ConversionError;
    // 40000 is above 32767, the largest signed 16-bit value, so it must be refused and not wrap
    // round to a negative number.
    QTest::newRow("beyond 16 bits") << RsAction([=](Database &db) { edited(db, "Dindex", 40000); })
                                    << ErrorNumber::ConversionError;
    QTest::newRow("required left null") << RsAction([=](Database &db) { edited(db, "上限", QVariant()); })
                                        << ErrorNumber::FieldRequired;
    // value() can return a Null, but toString() refuses it with an error of its own. The first
    // drug has no note, which makes 备注 the field to show this.
    QTest::newRow("null into a number") << RsAction([=](Database &db) { drugs(db)->field(QStringLiteral("备注")).toString(); })
                                        << ErrorNumber::InvalidUseOfNull;
    QTest::newRow("duplicate by addNew") << RsAction([=](Database &db) {
        auto rs = drugs(db, RecordsetType::Table);
        rs->addNew();
        rs->field(QStringLiteral("编号")).setValue(QStringLiteral("1010003"));
        rs->update();
    }) << ErrorNumber::DuplicateKey;
    // The first drug is referred to by lines in 入库药品, so it cannot be deleted. The next row is the
    // opposite direction of the same relation: a line that names a drug which does not exist.
    QTest::newRow("delete a drug in use") << RsAction([=](Database &db) { drugs(db)->deleteRow(); })
                                          << ErrorNumber::RelatedRecords;
    QTest::newRow("line without drug") << RsAction([](Database &db) {
        auto rs = db.openRecordset(QStringLiteral("入库药品"), RecordsetType::Dynaset);
        rs->addNew();
        rs->field(QStringLiteral("编号")).setValue(QStringLiteral("0000000"));
        rs->update();
    }) << ErrorNumber::NoRelatedRecord;
    QTest::newRow("edit a snapshot") << RsAction([=](Database &db) { drugs(db, RecordsetType::Snapshot)->edit(); })
                                     << ErrorNumber::ReadOnly;
    QTest::newRow("edit a join") << RsAction([](Database &db) {
        db.openRecordset(QStringLiteral("SELECT * FROM \"入库药品\" JOIN \"药品名录\" USING(\"编号\")"), RecordsetType::Dynaset)->edit();
    }) << ErrorNumber::ReadOnly;
    QTest::newRow("setValue without edit") << RsAction([=](Database &db) {
        drugs(db)->field(QStringLiteral("名称")).setValue(QStringLiteral("x"));
    }) << ErrorNumber::UpdateWithoutEdit;
    QTest::newRow("seek without index") << RsAction([=](Database &db) {
        drugs(db, RecordsetType::Table)->seek(QStringLiteral("="), QStringLiteral("1010001"));
    }) << ErrorNumber::NoCurrentIndex;
}

void tst_Recordset::errors()
{
    QFETCH(RsAction, action);
    QFETCH(int, number);
    Fixture f;
    // Compares the full contents before and after. The database is reopened in between because one
    // action closes it, and because only what reached the file should count.
    const QStringList before = f.dump();
    QCOMPARE(errorOf([&] { action(*f.db); }), number);
    f.reopen();
    QCOMPARE(f.dump(), before); // a refused change leaves nothing behind
}

// Rows added one after another, each with texts of other lengths than the last (long, short,
// empty, Null, Chinese, a text in a memo, a number in a text column): every row stores its own
// texts, byte for byte, an empty text stays empty and a Null stays Null.
// A text UTF-8 cannot carry as it is (an unpaired surrogate) is written by an added row as a
// bound statement writes it, each text on its own: a key made of a batch number and the batch
// number itself always name the same row, and no text spills into the next column.
void tst_Recordset::addNewWritesTextsAsStatementsDo()
{
    Fixture f;
    // The code ends in the first half of a surrogate pair and the note begins with the second
    // half. Neither is a character alone, so the conversion to UTF-8 has to put something in its
    // place, and both ways of writing must choose the same bytes. The name also hides the code()
    // helper within this function.
    const QString code = QStringLiteral("T9") + QChar(0xD800);
    const QString note = QChar(0xDC00) + QStringLiteral("Z");
    auto rs = f.db->openRecordset(QStringLiteral("药品名录"), RecordsetType::Table);
    rs->addNew();
    rs->field(QStringLiteral("编号")).setValue(code);
    rs->field(QStringLiteral("名称")).setValue(QStringLiteral("Y"));
    rs->field(QStringLiteral("备注")).setValue(note);
    rs->update();
    f.db->execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"备注\") VALUES ('T8', ?)"), {note});
    // The key was written by addNew() and is looked up by a bound parameter. It is found only when
    // both conversions give identical bytes; the name then shows that the neighbouring column kept
    // its own text.
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT \"名称\" FROM \"药品名录\" WHERE \"编号\" = ?"), {code}).toString(),
             QStringLiteral("Y"));
    // One of the two rows was added through the recordset and one by the INSERT, so a count of 2
    // means the same note was stored both times.
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT count(*) FROM \"药品名录\" WHERE \"备注\" = ?"), {note}).toInt(), 2);
}

void tst_Recordset::addNewStoresEachTextAsGiven()
{
    Fixture f;
    auto rs = f.db->openRecordset(QStringLiteral("药品名录"), RecordsetType::Table);
    struct Row {
        QString code;
        QVariant name, note;
    };
    // The order of the rows is part of the case. Long texts are followed by short, empty or Null
    // ones in the same column, so anything left over from the previous row would show up in the
    // next.
    const QList<Row> rows = {
        {QStringLiteral("T01"), QStringLiteral("阿莫西林胶囊0.25克×24粒装"), QString(300, QChar(0x836F))},
        {QStringLiteral("T02"), QStringLiteral("a"), QStringLiteral("")},
        {QStringLiteral("T03"), QString(), QVariant()},
        {QStringLiteral("T04"), QStringLiteral(""), QStringLiteral("短")},
        {QStringLiteral("T05"), 12.5, QStringLiteral("O'Neil \"x\" %_")},
        {QStringLiteral("T06"), QStringLiteral("张仲景六味地黄丸浓缩丸"), QString(2000, QLatin1Char('z'))},
    };
    f.db->beginTrans();
    for (const Row& r : rows) {
        // One recordset adds all the rows in turn, so whatever it prepares for an added row is
        // used again with new lengths and types.
        rs->addNew();
        rs->field(QStringLiteral("编号")).setValue(r.code);
        rs->field(QStringLiteral("名称")).setValue(r.name);
        rs->field(QStringLiteral("备注")).setValue(r.note);
        rs->update();
    }
    f.db->commitTrans();
    for (const Row& r : rows) {
        // arg() replaces both places of %1, since a column name cannot be bound as a parameter.
        // Asking for typeof next to the value is what tells a Null from an empty text, as both
        // would read as an empty string.
        const QString what = QStringLiteral("SELECT %1, typeof(%1) FROM \"药品名录\" WHERE \"编号\" = ?");
        for (const auto& [column, expected] : {std::pair{QStringLiteral("\"名称\""), r.name},
                                              std::pair{QStringLiteral("\"备注\""), r.note}}) {
            // The value is read through a new snapshot and not from the recordset that wrote it,
            // so the comparison sees what the table holds.
            auto stored = f.db->openRecordset(what.arg(column), RecordsetType::Snapshot, {r.code});
            QVERIFY(!stored->eof());
            const QString type = stored->field(1).value().toString();
            if (expected.isNull()) {
                QCOMPARE(type, QStringLiteral("null"));
                continue;
            }
            // The number 12.5 given to a text column must be stored as a text too, with the digits
            // "12.5", and not keep a numeric type.
            QCOMPARE(type, QStringLiteral("text"));
            QCOMPARE(stored->field(0).value().toString(),
                     expected.typeId() == QMetaType::Double ? QStringLiteral("12.5") : expected.toString());
        }
    }
}

// Creates a core application without a graphical one, so the cases also run where no display is
// available.
QTEST_GUILESS_MAIN(tst_Recordset)
#include "tst_recordset.moc"

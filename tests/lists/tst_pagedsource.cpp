// The viewer's paged reader on a real data file: pages by offset with the "more" flag at the
// page edges, the bounded count, a recordset's own rows read afresh (index order, bound values,
// the recordset left where it stood), and no read lock left between pages.
#include "lists/pagedsource.h"
#include "data/passwords.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "platform/dao/waithook.h"
#include "support/testhelpers.h"

#include <QtTest>

using namespace qz;

namespace {

// n store rooms "R0001"…, named "库" + number, in reverse name order to their codes.
void addRooms(dao::Database& db, int n)
{
    db.beginTrans();
    for (int i = 1; i <= n; ++i)
        db.execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES (?, ?)"),
                   {QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("库%1").arg(100000 - i)});
    db.commitTrans();
}

// Two tables of the same shape, keys with repeats that differ only in case, Nulls, and an
// index on the key (and on key and number), so that page edges fall among equal keys.
void addKeyedTables(dao::Database& db)
{
    db.beginTrans();
    for (const char* t : {"t1", "t2"}) {
        const QString table = QString::fromLatin1(t);
        db.execute(QStringLiteral("CREATE TABLE %1 (\"k\" TEXT COLLATE NOCASE, \"n\" INTEGER, \"d\" DATETIME)").arg(table));
        db.execute(QStringLiteral("CREATE INDEX %1_k ON %1 (\"k\")").arg(table));
        db.execute(QStringLiteral("CREATE INDEX %1_kn ON %1 (\"k\", \"n\")").arg(table));
        db.execute(QStringLiteral("CREATE INDEX %1_d ON %1 (\"d\")").arg(table));
        const QStringList keys = {"b", "A", "", "a", "c", "B", "a", "b", "C", "a", "A", "c", "b", "a"};
        for (int i = 0; i < 30; ++i) {
            const QVariant key = i % 7 == 3 ? QVariant() : QVariant(keys[(i * 5 + (t[1] - '0')) % keys.size()]);
            // Days stored in a shorter form than a bound date takes: keys must bind back as stored.
            db.execute(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?)").arg(table),
                       {key, i % 4, QStringLiteral("2024-01-%1").arg(1 + i % 3, 2, 10, QLatin1Char('0'))});
        }
    }
    db.commitTrans();
}

QStringList rowTexts(const QList<QVariantList>& rows)
{
    QStringList out;
    for (const QVariantList& r : rows) {
        QStringList cells;
        for (const QVariant& v : r)
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList firstColumn(const QList<QVariantList>& rows)
{
    QStringList out;
    for (const QVariantList& r : rows)
        out << r.value(0).toString();
    return out;
}

} // namespace

class tst_PagedSource : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }

    void pagesAndMore_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("expectRows");
        QTest::addColumn<bool>("more");
        QTest::newRow("150 first") << 150 << qint64(0) << 100 << true;
        QTest::newRow("150 second") << 150 << qint64(100) << 50 << false;
        QTest::newRow("100 only page") << 100 << qint64(0) << 100 << false;
        QTest::newRow("101 first") << 101 << qint64(0) << 100 << true;
        QTest::newRow("101 second") << 101 << qint64(100) << 1 << false;
        QTest::newRow("empty") << 0 << qint64(0) << 0 << false;
        QTest::newRow("past the end") << 10 << qint64(50) << 0 << false;
    }
    void pagesAndMore()
    {
        QFETCH(int, rows);
        QFETCH(qint64, offset);
        QFETCH(int, expectRows);
        QFETCH(bool, more);
        test::SharedDataFile file;
        addRooms(file.db(), rows);
        lists::PagedSource source(file.db(), QStringLiteral("库房资料"));
        const lists::PagedSource::Page page = source.read(offset, 100);
        QCOMPARE(page.rows.size(), expectRows);
        QCOMPARE(page.more, more);
        if (expectRows > 0)
            QCOMPARE(page.rows.first().value(0).toString(), QStringLiteral("R%1").arg(offset + 1, 4, 10, QLatin1Char('0')));
        QCOMPARE(source.countUpTo(20001), qint64(rows));
        QCOMPARE(source.countUpTo(100), qint64(std::min(rows, 100)));
    }

    // The rows of a table recordset in its index's order, of a dynaset with its bound value,
    // and the recordset stays on its row.
    void ofRecordset()
    {
        test::SharedDataFile file;
        addRooms(file.db(), 30);
        auto table = file.db().openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Table);
        table->setIndex(QStringLiteral("名称"));
        table->move(7);
        const QString atRow = table->field(QStringLiteral("编号")).toString();
        auto source = lists::PagedSource::ofRecordset(*table);
        const auto page = source->read(0, 3);
        QCOMPARE(firstColumn(page.rows), QStringList({"R0030", "R0029", "R0028"}));
        QCOMPARE(table->field(QStringLiteral("编号")).toString(), atRow);

        auto dyn = file.db().openRecordset(
            QStringLiteral("SELECT * FROM \"库房资料\" WHERE \"名称\" = ? OR \"编号\" = ? ORDER BY \"编号\" DESC"),
            dao::RecordsetType::Dynaset,
            {QStringLiteral("O'Neil 100%"), QStringLiteral("R0005")});
        file.db().execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('Q1', ?)"),
                          {QStringLiteral("O'Neil 100%")});
        auto fromDyn = lists::PagedSource::ofRecordset(*dyn);
        // Read afresh: the row added since the dynaset opened is there too.
        QCOMPARE(firstColumn(fromDyn->read(0, 10).rows), QStringList({"R0005", "Q1"}));
        QCOMPARE(fromDyn->countUpTo(100), qint64(2));

        dyn->close();
        QVERIFY_THROWS_EXCEPTION(dao::EngineError, lists::PagedSource::ofRecordset(*dyn));
    }

    // Between pages no statement holds the file: another seat writes without waiting.
    void noLockBetweenPages()
    {
        test::SharedDataFile file;
        addRooms(file.db(), 300);
        lists::PagedSource source(file.db(), QStringLiteral("SELECT * FROM \"库房资料\" ORDER BY \"名称\""));
        QCOMPARE(source.read(100, 100).rows.size(), 100);
        auto other = dao::Database::open(file.path(), data::MainPassword());
        // Counted, not timed: a loaded machine makes a free write slow, and a wait of a few
        // milliseconds would pass under any time bound.
        const quint64 roundsBefore = dao::WaitRounds();
        other->execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('X1', 'X')"));
        QCOMPARE(dao::WaitRounds(), roundsBefore);
        QCOMPARE(source.countUpTo(1000), qint64(301));
    }

    // 下一页 to the end and 上一页 back to the start give the rows of the statement read whole,
    // each once and in its order, whatever keys repeat or are Null at a page's edge, whether the
    // pages go by key or (no index on the order) by offset.
    void pagesByKey_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<int>("keyColumn"); // the first key's column, or one whose order is the statement's
        const QVariantList none;
        QTest::newRow("one table") << QStringLiteral("SELECT * FROM t1 ORDER BY \"k\"") << none << true << 0;
        QTest::newRow("descending") << QStringLiteral("SELECT * FROM t1 ORDER BY \"k\" DESC") << none << true << 0;
        QTest::newRow("two keys") << QStringLiteral("SELECT \"n\", \"k\" FROM t1 ORDER BY \"k\", \"n\"") << none << true << 1;
        QTest::newRow("union all") << QStringLiteral("SELECT \"k\", \"n\" FROM t1 UNION ALL SELECT \"k\", \"n\" FROM t2 ORDER BY \"k\"")
                                   << none << true << 0;
        QTest::newRow("union all, descending")
            << QStringLiteral("SELECT \"k\", \"d\" FROM t1 UNION ALL SELECT \"k\", \"d\" FROM t2 ORDER BY \"k\" DESC") << none << true << 0;
        QTest::newRow("union all, bound values")
            << QStringLiteral("SELECT \"k\" AS \"key\", \"n\" FROM t1 WHERE \"n\" <> ? UNION ALL "
                              "SELECT \"k\", \"n\" FROM t2 WHERE (\"n\" < ?) ORDER BY \"key\"")
            << QVariantList{1, 3} << true << 0;
        QTest::newRow("unordered union all")
            << QStringLiteral("SELECT \"k\", \"n\", \"d\" FROM t1 UNION ALL SELECT \"k\", \"n\", \"d\" FROM t2 WHERE \"n\" <> ?")
            << QVariantList{2} << true << 1;
        QTest::newRow("by day") << QStringLiteral("SELECT * FROM t2 ORDER BY \"d\"") << none << true << 2;
        QTest::newRow("by day, a bound of its own")
            << QStringLiteral("SELECT * FROM t2 WHERE \"d\" < ? AND \"n\" <> ? ORDER BY \"d\"")
            << QVariantList{QStringLiteral("2024-01-03"), 1} << true << 2;
        QTest::newRow("order without index") << QStringLiteral("SELECT * FROM t1 ORDER BY \"n\"") << none << false << 1;
        QTest::newRow("table") << QStringLiteral("t2") << none << true << 1;
    }
    void pagesByKey()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QFETCH(bool, byKey);
        QFETCH(int, keyColumn);
        test::SharedDataFile file;
        addKeyedTables(file.db());
        // Rows of equal keys may come in another order than the statement read whole gives
        // them (which follows whatever index the engine picks), the same on every page.
        lists::PagedSource whole(file.db(), sql, values);
        const QStringList expected = rowTexts(whole.read(0, 1000).rows);
        QStringList plain = rowTexts(whole.page(0, 1000));
        QCOMPARE(expected.size(), plain.size());
        QVERIFY(expected.size() >= 12);
        const auto keysOf = [&](const QStringList& rows) {
            QStringList keys;
            for (const QString& row : rows)
                keys << row.section(QLatin1Char('|'), keyColumn, keyColumn).toLower();
            return keys;
        };
        QCOMPARE(keysOf(expected), keysOf(plain));
        QStringList sorted = expected;
        sorted.sort();
        plain.sort();
        QCOMPARE(sorted, plain);

        for (int size : {1, 3, 4}) {
            lists::PagedSource source(file.db(), sql, values);
            QCOMPARE(source.pagesByKey(), byKey);
            QStringList walked;
            QList<QStringList> pages;
            qint64 offset = 0;
            for (;;) {
                const lists::PagedSource::Page p = source.read(offset, size);
                pages << rowTexts(p.rows);
                walked << pages.last();
                if (!p.more)
                    break;
                offset += p.rows.size();
            }
            QCOMPARE(walked, expected);
            for (int i = int(pages.size()) - 2; i >= 0; --i) {
                offset -= size;
                const lists::PagedSource::Page p = source.read(offset, size);
                QCOMPARE(rowTexts(p.rows), pages[i]);
                QVERIFY(p.more);
            }
            // A page reached by offset, not from the page next to it, keeps the same order.
            QCOMPARE(rowTexts(source.read(5, size).rows), expected.mid(5, size));
        }
    }

    // A join ordered by a column no index serves, read by row keys: the same rows in the same
    // order as the statement gives them, a header without lines included, on pages larger than
    // one statement of keys holds, forward, backward and by offset; a new source of the same
    // rows reads them again.
    void rowKeys()
    {
        test::SharedDataFile file;
        dao::Database& db = file.db();
        db.beginTrans();
        db.execute(QStringLiteral("CREATE TABLE h (\"no\" TEXT, \"who\" TEXT)"));
        db.execute(QStringLiteral("CREATE TABLE l (\"no\" TEXT, \"n\" INTEGER, \"x\" TEXT)"));
        for (int i = 0; i < 60; ++i) {
            const QString no = QStringLiteral("D%1").arg(i, 3, 10, QLatin1Char('0'));
            db.execute(QStringLiteral("INSERT INTO h VALUES (?, ?)"), {no, QStringLiteral("w%1").arg(i % 7)});
            for (int j = 0; j < (i % 10 == 3 ? 0 : 7); ++j)
                db.execute(QStringLiteral("INSERT INTO l VALUES (?, ?, ?)"),
                           {no, (i * 13 + j * 5) % 17, j == 2 ? QVariant() : QVariant(QStringLiteral("x%1").arg(j))});
        }
        db.commitTrans();
        const QString sql = QStringLiteral("SELECT h.\"no\", h.\"who\", l.\"n\", l.\"x\" FROM h LEFT JOIN l ON l.\"no\" = h.\"no\" "
                                           "WHERE h.\"who\" <> ? ORDER BY l.\"n\", h.\"who\", h.rowid, l.rowid");
        const QVariantList values{QStringLiteral("w3")};
        const lists::PagedSource::RowKeys keys{
            QStringLiteral("SELECT h.rowid, l.rowid FROM h LEFT JOIN l ON l.\"no\" = h.\"no\" WHERE h.\"who\" <> ? "
                           "ORDER BY l.\"n\", h.\"who\", h.rowid, l.rowid"),
            QStringLiteral("SELECT h.\"no\", h.\"who\", l.\"n\", l.\"x\" FROM \"qz$keys\" AS k CROSS JOIN h ON h.rowid = k.\"k0\" "
                           "LEFT JOIN l ON l.rowid = k.\"k1\" ORDER BY k.\"n\"")};
        lists::PagedSource whole(db, sql, values);
        const QStringList expected = rowTexts(whole.page(0, 1000));
        QVERIFY(expected.size() > 300);
        QVERIFY(expected.filter(QStringLiteral("D013|")).size() == 1); // the header without lines

        auto source = std::make_shared<lists::PagedSource>(db, sql, values);
        source->setRowKeys(keys);
        for (int size : {1, 7, 250}) {
            QStringList walked;
            qint64 offset = 0;
            for (;;) {
                const lists::PagedSource::Page p = source->read(offset, size);
                walked << rowTexts(p.rows);
                if (!p.more)
                    break;
                offset += p.rows.size();
            }
            QCOMPARE(walked, expected);
            QCOMPARE(rowTexts(source->read(offset - size, size).rows), expected.mid(offset - size, size));
        }
        QCOMPARE(source->countUpTo(100000), qint64(expected.size()));
        QCOMPARE(source->countUpTo(10), qint64(10));
        QVERIFY(source->read(expected.size(), 5).rows.isEmpty());
        const auto again = source->again();
        QCOMPARE(rowTexts(again->read(33, 40).rows), expected.mid(33, 40));
    }

    // The count of 打印全部 leaves the order out, but not where a limit or a bound value in the
    // order depends on it.
    void countWithOrder_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<qint64>("count");
        QTest::newRow("ordered") << QStringLiteral("SELECT * FROM t1 WHERE \"n\" <> ? ORDER BY \"k\", \"n\" DESC")
                                 << QVariantList{0} << qint64(22);
        QTest::newRow("union all, ordered")
            << QStringLiteral("SELECT \"k\" FROM t1 UNION ALL SELECT \"k\" FROM t2 ORDER BY \"k\"") << QVariantList{} << qint64(60);
        QTest::newRow("limit after the order")
            << QStringLiteral("SELECT * FROM t1 ORDER BY \"n\" LIMIT ?") << QVariantList{7} << qint64(7);
        QTest::newRow("bound value in the order")
            << QStringLiteral("SELECT * FROM t1 WHERE \"n\" < ? ORDER BY \"n\" = ?") << QVariantList{2, 1} << qint64(16);
    }
    void countWithOrder()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QFETCH(qint64, count);
        test::SharedDataFile file;
        addKeyedTables(file.db());
        lists::PagedSource source(file.db(), sql, values);
        QCOMPARE(source.count(), count);
    }

    // The widest texts a column prints, read by the engine (dates from a look at a day and a day
    // with a time, the rest in one pass without the order), are those of the same rows read one
    // by one: a day with a time wherever one is, a day where none is.
    void widestTexts_data()
    {
        QTest::addColumn<int>("without");
        QTest::addColumn<QString>("widestDay");
        QTest::newRow("a day with a time") << 0 << "2026-03-04 10:30:00";
        QTest::newRow("days only") << 3 << "2026-12-31";
    }
    void widestTexts()
    {
        QFETCH(int, without);
        QFETCH(QString, widestDay);
        test::SharedDataFile file;
        dao::Database& db = file.db();
        db.execute(QStringLiteral("CREATE TABLE w (\"名\" TEXT, \"数\" DOUBLE, \"日\" DATETIME)"));
        db.execute(QStringLiteral("INSERT INTO w VALUES ('甲', 1.5, '2026-01-02 00:00:00'), ('乙乙乙', -12345.25, '2026-12-31 00:00:00'),"
                                  " ('丙', 3, '2026-03-04 10:30:00'), (NULL, NULL, NULL)"));
        const QString sql = QStringLiteral("SELECT * FROM w WHERE \"数\" IS NULL OR \"数\" <> ? ORDER BY \"名\"");
        lists::PagedSource engine(db, sql, {without});
        QList<lists::RecordColumn> columns;
        for (int i = 0; i < engine.columnCount(); ++i)
            columns << engine.column(i);
        QCOMPARE(columns.at(2).type, dao::FieldType::Date);
        QList<QVariantList> rows;
        db.forEachRow(sql, {without}, [&](const QVariantList& row) {
            rows << row;
            return true;
        });
        lists::ListPages memory(columns, rows);
        const QList<QStringList> read = engine.widestTexts({0, 1, 2});
        const QList<QStringList> oneByOne = memory.widestTexts({0, 1, 2});
        // Days print equally wide: which day comes first is free.
        for (int c = 0; c < 3; ++c)
            QCOMPARE(lists::RoughTextWidth(read.value(c).value(0)), lists::RoughTextWidth(oneByOne.value(c).value(0)));
        QCOMPARE(read.value(0).value(0), QStringLiteral("乙乙乙"));
        QCOMPARE(read.value(1).value(0), QStringLiteral("-12345.25"));
        if (widestDay.size() > 10)
            QCOMPARE(read.value(2).value(0), widestDay);
        QCOMPARE(read.value(2).value(0).size(), widestDay.size());
    }

    void badStatement()
    {
        test::SharedDataFile file;
        QVERIFY_THROWS_EXCEPTION(dao::EngineError, lists::PagedSource(file.db(), QStringLiteral("没有的表")));
        QVERIFY_THROWS_EXCEPTION(dao::EngineError,
                                 lists::PagedSource(file.db(), QStringLiteral("SELECT * FROM \"库房资料\" WHERE")));
    }
};

QTEST_MAIN(tst_PagedSource)
#include "tst_pagedsource.moc"

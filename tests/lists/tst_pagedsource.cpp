// The viewer's paged reader on a real data file: pages by offset with the "more" flag at the
// page edges, the bounded count, a recordset's own rows read afresh (index order, bound values,
// the recordset left where it stood), and no read lock left between pages.
#include "lists/pagedsource.h"
#include "data/passwords.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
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
        QElapsedTimer t;
        t.start();
        other->execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('X1', 'X')"));
        QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(source.countUpTo(1000), qint64(301));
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

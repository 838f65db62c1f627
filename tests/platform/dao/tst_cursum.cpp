// qz_cur and qz_cursum add money in SQL exactly as Currency adds it in a window: the same
// rounding of each value, an exact 64-bit sum, Null adding nothing, overflow an engine
// error; and a read transaction gives several statements one view of the file.

#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/readtransaction.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/format.h"
#include "platform/runtime/overflowerror.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>
#include <optional>

using namespace qz::dao;
using qz::rt::Currency;

namespace {

using Values = QVariantList;

// Sum of the values through a table, as a report sums a column; nullopt when it fails.
std::optional<qint64> cursum(Database &db, const Values &values, QString *error = nullptr)
{
    // Emptying the table first keeps the sum to this call's values. The inserts stand outside the
    // try, so a failure to store a value escapes to the test instead of passing for a failed sum.
    db.execute(QStringLiteral("DELETE FROM \"t\""));
    for (const QVariant &v : values)
        db.execute(QStringLiteral("INSERT INTO \"t\"(\"x\") VALUES (?)"), {v});
    try {
        return db.scalar(QStringLiteral("SELECT qz_cursum(\"x\") FROM \"t\"")).toLongLong();
    } catch (const EngineError &e) {
        if (error)
            *error = e.text();
        return std::nullopt;
    }
}

} // namespace

// The tests share one database and two tables that initTestCase creates. Each test that reads a
// table empties it first, so none depends on rows an earlier one left. Amounts are compared as
// whole ten-thousandths, the form qz_cur and qz_cursum return, so 0.3 is 3000 and no comparison of
// doubles can hide a difference.
class tst_CurSum : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void curOfOneValue_data();
    void curOfOneValue();
    void sumOfValues_data();
    void sumOfValues();
    void lineAmountsAsAWindowAddsThem();
    void groupsWithoutAmountsSumToZero();
    void agreesWithCurrencyOnRandomDoubles();
    void readTransactionSeesOneState();

private:
    // Declared before m_db, so it is destroyed after it: the database closes its file before the
    // directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
};

void tst_CurSum::initTestCase()
{
    m_db = Database::create(m_dir.filePath(QStringLiteral("qzData.dat")), QStringLiteral("k"));
    // "x" has no declared type, so SQLite keeps each value as it was bound: a text stays text and
    // reaches qz_cursum as such. The DOUBLE columns of "l" would turn numeric text into numbers.
    m_db->execute(QStringLiteral("CREATE TABLE \"t\"(\"x\"); CREATE TABLE \"l\"(\"g\" TEXT, \"数量\" DOUBLE, \"进价\" DOUBLE)"));
}

// The type of "expected" selects the outcome: a qint64 is an amount, an empty QVariant is Null,
// and a QString is part of the error text the statement must fail with.
void tst_CurSum::curOfOneValue_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QVariant>("expected"); // ten-thousandths, Null, or a QString error text

    QTest::newRow("0.1+0.2") << "0.1+0.2" << QVariant(qint64(3000));
    QTest::newRow("2.00496") << "2.00496" << QVariant(qint64(20050));
    QTest::newRow("4*0.50124") << "4*0.50124" << QVariant(qint64(20050));
    QTest::newRow("tie up to even") << "0.00015" << QVariant(qint64(2));
    QTest::newRow("tie down to even") << "0.00025" << QVariant(qint64(2));
    QTest::newRow("tie to zero") << "0.00005" << QVariant(qint64(0));
    // Exactly 1.25875, that is 12587.5 ten-thousandths: a tie whose even neighbour is 12588.
    // Rounding the raw binary product, which falls just short of the tie, would give 12587.
    QTest::newRow("binary noise below a tie") << "1.007*1.25" << QVariant(qint64(12588));
    QTest::newRow("negative") << "-2.00496" << QVariant(qint64(-20050));
    QTest::newRow("negative tie") << "-0.00015" << QVariant(qint64(-2));
    QTest::newRow("integer") << "5" << QVariant(qint64(50000));
    QTest::newRow("numeric text") << "'1.5'" << QVariant(qint64(15000));
    QTest::newRow("null") << "NULL" << QVariant();
    // The largest whole amount that fits: times 10000 it is 9223372036854770000, below the 64-bit
    // limit of 9223372036854775807. One more unit would pass it.
    QTest::newRow("largest") << "922337203685477" << QVariant(qint64(9223372036854770000));
    QTest::newRow("overflow") << "1e15" << QVariant(QStringLiteral("溢出"));
    QTest::newRow("not a number") << "'abc'" << QVariant(QStringLiteral("类型不匹配"));
}

void tst_CurSum::curOfOneValue()
{
    QFETCH(QString, expr);
    QFETCH(QVariant, expected);
    QVariant got;
    try {
        // The expression is pasted into the statement, not bound, so the engine does the
        // arithmetic and the function receives its double.
        got = m_db->scalar(QStringLiteral("SELECT qz_cur(%1)").arg(expr));
    } catch (const EngineError &e) {
        QVERIFY2(expected.typeId() == QMetaType::QString, qPrintable(e.text()));
        QVERIFY2(e.text().contains(expected.toString()), qPrintable(e.text()));
        return;
    }
    // Without this check an expected error text would convert to 0 below and match a result of 0.
    QVERIFY2(expected.typeId() != QMetaType::QString, "the statement should have failed");
    // Null is compared on its own because a Null QVariant also converts to 0.
    QCOMPARE(got.isNull(), expected.isNull());
    if (!expected.isNull())
        QCOMPARE(got.toLongLong(), expected.toLongLong());
}

void tst_CurSum::sumOfValues_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<QVariant>("expected"); // ten-thousandths or an error text

    QTest::newRow("no rows") << Values{} << QVariant(qint64(0));
    QTest::newRow("only nulls") << Values{QVariant(), QVariant()} << QVariant(qint64(0));
    QTest::newRow("0.1 and 0.2") << Values{0.1, 0.2} << QVariant(qint64(3000));
    // Each 0.00015 rounds to 2 ten-thousandths, 6 in all. The doubles add up to 0.00045, a tie at
    // 4.5 that goes to the even 4.
    QTest::newRow("each value rounded first")
        << Values{0.00015, 0.00015, 0.00015} << QVariant(qint64(6)); // a double sum gives 0.0004
    QTest::newRow("negatives and null") << Values{-1.5, 1.25, QVariant()} << QVariant(qint64(-2500));
    // Each value is 9e18 ten-thousandths and fits in 64 bits; their sum of 1.8e19 does not.
    QTest::newRow("sum beyond the range") << Values{9e14, 9e14} << QVariant(QStringLiteral("溢出"));
    QTest::newRow("value beyond the range") << Values{1.0, 1e16} << QVariant(QStringLiteral("溢出"));
    QTest::newRow("text among amounts") << Values{1.0, QStringLiteral("x")} << QVariant(QStringLiteral("类型不匹配"));
    // The final total of 9e14 would fit, but the running sum has already overflowed at the second
    // value, and that must still fail the statement.
    QTest::newRow("back into range does not hide it")
        << Values{9e14, 9e14, -9e14} << QVariant(QStringLiteral("溢出"));
}

void tst_CurSum::sumOfValues()
{
    QFETCH(Values, values);
    QFETCH(QVariant, expected);
    QString error;
    const auto got = cursum(*m_db, values, &error);
    if (expected.typeId() == QMetaType::QString) {
        QVERIFY2(!got, "the statement should have failed");
        QVERIFY2(error.contains(expected.toString()), qPrintable(error));
    } else {
        QVERIFY2(got, qPrintable(error));
        QCOMPARE(*got, expected.toLongLong());
    }
}

void tst_CurSum::lineAmountsAsAWindowAddsThem()
{
    // A stock-in line of 4 × 0.50124: the window shows 2.01; SUM of the doubles 2.00.
    m_db->execute(QStringLiteral("DELETE FROM \"l\""));
    m_db->execute(QStringLiteral("INSERT INTO \"l\" VALUES ('a', 4, 0.50124)"));
    // The product 2.00496 is rounded to 20050 ten-thousandths before Format rounds 2.005 to 2.01.
    // The plain SUM keeps 2.00496, which Format rounds once, to 2.00.
    const qint64 count = m_db->scalar(QStringLiteral("SELECT qz_cursum(\"数量\"*\"进价\") FROM \"l\"")).toLongLong();
    QCOMPARE(Currency::fromTenThousandths(count).toDouble(), 2.005);
    QCOMPARE(qz::rt::Format(Currency::fromTenThousandths(count).toDouble(), QStringLiteral("0.00")), QStringLiteral("2.01"));
    const double plain = m_db->scalar(QStringLiteral("SELECT SUM(\"数量\"*\"进价\") FROM \"l\"")).toDouble();
    QCOMPARE(qz::rt::Format(plain, QStringLiteral("0.00")), QStringLiteral("2.00"));
}

void tst_CurSum::groupsWithoutAmountsSumToZero()
{
    m_db->execute(QStringLiteral("DELETE FROM \"l\""));
    // Group b has a row, but NULL times 3 is Null, so its sum has no amount to add.
    m_db->execute(QStringLiteral("INSERT INTO \"l\" VALUES ('a', 1, 0.1), ('a', 2, 0.1), ('b', NULL, 3)"));
    QVariantList sums;
    m_db->forEachRow(QStringLiteral("SELECT \"g\", qz_cursum(\"数量\"*\"进价\") FROM \"l\" GROUP BY \"g\" ORDER BY \"g\""),
                     {}, [&](const QVariantList &row) {
                         sums << row.at(1);
                         return true;
                     });
    QCOMPARE(sums.size(), 2);
    QCOMPARE(sums.at(0).toLongLong(), qint64(3000));
    QVERIFY(!sums.at(1).isNull()); // a group of Nulls sums to 0, not Null as SUM gives
    QCOMPARE(sums.at(1).toLongLong(), qint64(0));
}

void tst_CurSum::agreesWithCurrencyOnRandomDoubles()
{
    // Plain amounts, products of a quantity and a price, and values on and beside a tie.
    QRandomGenerator rng(20261212);
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    QList<double> values;
    for (int i = 0; i < 10000; ++i) {
        double v = 0;
        switch (i % 4) {
        case 0: v = rng.bounded(2e6) - 1e6; break;
        case 1: v = double(rng.bounded(1, 500)) * (double(rng.bounded(1, 10000000)) / 1e5); break;
        case 2: v = (double(rng.bounded(20000000)) * 10 + 5) / 1e5 - 1000; break; // x.xxxx5
        // Magnitudes run from below one ten-thousandth up to 2^38, about 2.7e11. The 2500 values
        // of this kind add up to less than 6.9e14, so the total stays inside the Currency range of
        // about 9.2e14.
        case 3: v = std::ldexp(rng.generateDouble() - 0.5, int(rng.bounded(-20, 40))); break;
        }
        values << v;
    }
    // One transaction around the inserts spares a commit to disk for each of the 10000 rows.
    m_db->beginTrans();
    m_db->execute(QStringLiteral("DELETE FROM \"t\""));
    for (double v : values)
        m_db->execute(QStringLiteral("INSERT INTO \"t\"(\"x\") VALUES (?)"), {v});
    m_db->commitTrans();

    int k = 0;
    Currency total;
    // Ordering by rowid returns the rows as inserted, so row k belongs to values.at(k).
    m_db->forEachRow(QStringLiteral("SELECT qz_cur(\"x\") FROM \"t\" ORDER BY rowid"), {},
                     [&](const QVariantList &row) {
                         const qint64 expected = Currency(values.at(k)).tenThousandths();
                         if (row.at(0).toLongLong() != expected)
                             qWarning("value %.17g: %lld, Currency %lld", values.at(k), row.at(0).toLongLong(),
                                      expected);
                         // QCOMPARE leaves its function with a plain return, which a callback
                         // returning bool cannot contain. The inner lambda takes that return, and
                         // currentTestFailed then stops the reading.
                         [&] { QCOMPARE(row.at(0).toLongLong(), expected); }();
                         total += Currency(values.at(k));
                         ++k;
                         return !QTest::currentTestFailed();
                     });
    QCOMPARE(k, values.size());
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT qz_cursum(\"x\") FROM \"t\"")).toLongLong(), total.tenThousandths());
}

void tst_CurSum::readTransactionSeesOneState()
{
    m_db->execute(QStringLiteral("DELETE FROM \"l\""));
    m_db->execute(QStringLiteral("INSERT INTO \"l\" VALUES ('a', 1, 1)"));
    auto other = Database::open(m_db->name(), QStringLiteral("k"));
    {
        ReadTransaction read(*m_db);
        QVERIFY(read.isActive());
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT count(*) FROM \"l\"")).toInt(), 1);
        // The other seat cannot commit under a reader: it would wait, then fail.
        const int number = [&] {
            try {
                // With no waiting time the refused write fails at once.
                other->execute(QStringLiteral("PRAGMA busy_timeout=0"));
                other->execute(QStringLiteral("INSERT INTO \"l\" VALUES ('b', 1, 1)"));
            } catch (const EngineError &e) {
                return e.number();
            }
            return 0;
        }();
        QCOMPARE(number, ErrorNumber::Locked);
        // Still the one quantity of 1, so the refused row has not entered this view.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT qz_cursum(\"数量\") FROM \"l\"")).toLongLong(), qint64(10000));
    }
    // Ended: the other seat writes again, and a write transaction begins here as usual.
    other->execute(QStringLiteral("INSERT INTO \"l\" VALUES ('b', 1, 1)"));
    m_db->beginTrans();
    {
        ReadTransaction inner(*m_db); // inside a write transaction: that one is the view
        QVERIFY(!inner.isActive());
    }
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT count(*) FROM \"l\"")).toInt(), 2);
    // This commit needs the transaction begun above to be still open, so the end of the inner
    // guard must not have closed it.
    m_db->commitTrans();
}

QTEST_GUILESS_MAIN(tst_CurSum)
#include "tst_cursum.moc"

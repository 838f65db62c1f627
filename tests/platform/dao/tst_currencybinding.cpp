// A value written into a Currency column is stored as the Currency amount the
// document totals add up: rounded to four places by the same rule, refused when
// it is beyond the Currency range.

#include "daofixture.h"

#include "platform/runtime/currency.h"

#include <QTest>
#include <limits>
#include <memory>

using namespace qz::dao;
using daotest::errorOf;
using daotest::Fixture;

namespace {

const QString Amounts = QStringLiteral("金额表");

QVariant stored(Database &db, const QVariant &value)
{
    auto rs = db.openRecordset(Amounts, RecordsetType::Dynaset);
    rs->addNew();
    rs->field(QStringLiteral("金额")).setValue(value);
    rs->update();
    return db.scalar(QStringLiteral("SELECT \"金额\" FROM \"金额表\""));
}

} // namespace

class tst_CurrencyBinding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void roundsAsCurrency_data();
    void roundsAsCurrency();
    void beyondTheRangeIsRefused_data();
    void beyondTheRangeIsRefused();

private:
    std::unique_ptr<Fixture> m_f;
};

void tst_CurrencyBinding::initTestCase()
{
    m_f = std::make_unique<Fixture>();
    m_f->db->execute(QStringLiteral("CREATE TABLE \"金额表\"(\"金额\" CURRENCY)"));
}

void tst_CurrencyBinding::init()
{
    m_f->db->execute(QStringLiteral("DELETE FROM \"金额表\""));
}

void tst_CurrencyBinding::roundsAsCurrency_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("expected");

    // Halves at the fourth place go to the even neighbour, on the 15-digit value.
    QTest::newRow("0.00025") << QVariant(0.00025) << 0.0002;
    QTest::newRow("0.00035") << QVariant(0.00035) << 0.0004;
    QTest::newRow("12.5*0.0001") << QVariant(12.5 * 0.0001) << 0.0012;
    QTest::newRow("0.00007*5") << QVariant(0.00007 * 5) << 0.0004;
    QTest::newRow("1.105*1.37") << QVariant(1.105 * 1.37) << 1.5138;
    QTest::newRow("-1.007*1.25") << QVariant(-(1.007 * 1.25)) << -1.2588;
    QTest::newRow("3*0.145") << QVariant(3 * 0.145) << 0.435;
    QTest::newRow("2.675") << QVariant(2.675) << 2.675;
    QTest::newRow("text") << QVariant(QStringLiteral("0.00025")) << 0.0002;
    QTest::newRow("whole") << QVariant(12) << 12.0;
}

void tst_CurrencyBinding::roundsAsCurrency()
{
    QFETCH(QVariant, value);
    QFETCH(double, expected);
    const QVariant got = stored(*m_f->db, value);
    QCOMPARE(got.toDouble(), expected);
    // The very amount a document total would add.
    QCOMPARE(got.toDouble(), qz::rt::Currency(value.toDouble()).toDouble());
}

void tst_CurrencyBinding::beyondTheRangeIsRefused_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("1e16") << 1e16;
    QTest::newRow("-1e16") << -1e16;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
}

void tst_CurrencyBinding::beyondTheRangeIsRefused()
{
    QFETCH(double, value);
    QCOMPARE(errorOf([&] { stored(*m_f->db, value); }), ErrorNumber::ConversionError);
    QCOMPARE(m_f->db->scalar(QStringLiteral("SELECT count(*) FROM \"金额表\"")).toInt(), 0);
}

QTEST_GUILESS_MAIN(tst_CurrencyBinding)
#include "tst_currencybinding.moc"

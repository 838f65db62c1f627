/*
 * Checks the two readers that turn text into an optional number or an optional Boolean. Each _data
 * slot fills a table, and Qt Test runs the slot of the same name without the suffix once per row.
 * An empty optional in the expected column means the text must be refused, so a refusal stays
 * distinct from a real 0 or false.
 */
#include "platform/runtime/readtext.h"

#include <QTest>

using namespace qz::rt;

// Makes the two optional types known to Qt's meta-type system, which carries the values from
// addColumn to QFETCH.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<bool>)

class tst_ReadText : public QObject
{
    Q_OBJECT

private slots:
    void exactNumber_data();
    void exactNumber();
    void boolean_data();
    void boolean();
};

void tst_ReadText::exactNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("expected");
    const std::optional<double> none;

    QTest::newRow("check box on") << "1" << std::optional(1.0);
    QTest::newRow("check box off") << "0" << std::optional(0.0);
    QTest::newRow("blanks around") << " 1 " << std::optional(1.0);
    QTest::newRow("negative decimal") << "-2.5" << std::optional(-2.5);
    QTest::newRow("whole with point") << "5." << std::optional(5.0);
    QTest::newRow("leading point") << ".5" << std::optional(0.5);
    QTest::newRow("exponent") << "1e3" << std::optional(1000.0);
    // D works as an exponent mark just like e: 1D3 is 1 x 10^3 = 1000.
    QTest::newRow("D exponent") << "1D3" << std::optional(1000.0);

    // From here on the whole text must be refused; a valid start, such as the 12 in 12abc, is not
    // enough.
    QTest::newRow("empty") << "" << none;
    QTest::newRow("blanks") << "   " << none;
    QTest::newRow("letter") << "a" << none;
    QTest::newRow("trailing letters") << "12abc" << none;
    QTest::newRow("thousands separator") << "1,000" << none;
    QTest::newRow("blank inside") << "1 0" << none;
    QTest::newRow("full-width") << QStringLiteral("１") << none;
    QTest::newRow("sign only") << "+" << none;
    QTest::newRow("point only") << "." << none;
    QTest::newRow("exponent without digits") << "1e" << none;
    // The largest double is about 1.8e308, so this must give no value rather than infinity.
    QTest::newRow("beyond a double") << "1e400" << none;
    QTest::newRow("Boolean word") << "True" << none;
}

void tst_ReadText::exactNumber()
{
    QFETCH(QString, text);
    QFETCH(std::optional<double>, expected);
    const auto got = ReadAsExactNumber(text);
    // QCOMPARE leaves the function on a mismatch, so *got below is reached only when both
    // optionals hold a value.
    QCOMPARE(got.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*got, *expected);
}

void tst_ReadText::boolean_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<bool>>("expected");
    const std::optional<bool> none;

    QTest::newRow("True") << "True" << std::optional(true);
    QTest::newRow("FALSE") << "FALSE" << std::optional(false);
    QTest::newRow("lower case, blanks") << " true " << std::optional(true);
    QTest::newRow("0") << "0" << std::optional(false);
    QTest::newRow("0.0") << "0.0" << std::optional(false);
    QTest::newRow("1") << "1" << std::optional(true);
    QTest::newRow("2 counts as on") << "2" << std::optional(true);
    QTest::newRow("-1") << "-1" << std::optional(true);
    // The test is against zero without rounding first: half to even would turn 0.5 into 0 and so
    // into false.
    QTest::newRow("fraction") << "0.5" << std::optional(true);

    QTest::newRow("empty") << "" << none;
    QTest::newRow("yes") << "yes" << none;
    QTest::newRow("letter") << "a" << none;
    QTest::newRow("word with tail") << "truex" << none;
    QTest::newRow("number with tail") << "1x" << none;
}

void tst_ReadText::boolean()
{
    QFETCH(QString, text);
    QFETCH(std::optional<bool>, expected);
    const auto got = ReadAsBoolean(text);
    QCOMPARE(got.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*got, *expected);
}

QTEST_APPLESS_MAIN(tst_ReadText)
#include "tst_readtext.moc"

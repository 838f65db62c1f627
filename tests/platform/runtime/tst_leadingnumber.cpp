/*
 * Checks LeadingNumber, which reads the number at the start of a text and ignores what follows it.
 * Blanks are skipped, even between digits, and the first character that cannot continue the number
 * ends it. A text that starts with no number gives 0 and no error, so the caller cannot tell it
 * from a real 0. A value too large for a double raises OverflowError, while one too small becomes
 * 0.
 */
#include "platform/runtime/leadingnumber.h"
#include "platform/runtime/overflowerror.h"

#include <QTest>

using namespace qz::rt;

class tst_LeadingNumber : public QObject
{
    Q_OBJECT

private slots:
    void value_data();
    void value();
    void overflow_data();
    void overflow();
};

void tst_LeadingNumber::value_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    // What starts with no number
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("sign only") << "-" << 0.0;
    QTest::newRow("point only") << "." << 0.0;
    QTest::newRow("two signs") << "--5" << 0.0;
    QTest::newRow("exponent without mantissa") << "e5" << 0.0;
    QTest::newRow("full-width digits") << QStringLiteral("１２") << 0.0;
    QTest::newRow("hex prefix not read") << "&H10" << 0.0;
    QTest::newRow("print format 0") << QStringLiteral("0-自定义格式") << 0.0;

    // Where the number ends
    QTest::newRow("trailing letters") << "12abc" << 12.0;
    QTest::newRow("comma stops") << "1,000" << 1.0;
    QTest::newRow("second point stops") << "1.2.3" << 1.2;
    QTest::newRow("unit and room") << QStringLiteral("12盒(药房)") << 12.0;
    QTest::newRow("print format 1") << QStringLiteral("1-标准格式(24cm*14cm)") << 1.0;
    QTest::newRow("full-width digit stops") << QStringLiteral("3４") << 3.0;

    // Signs, points and blanks
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("plus") << "+5" << 5.0;
    QTest::newRow("minus point") << "-.5" << -0.5;
    QTest::newRow("trailing point") << "5." << 5.0;
    QTest::newRow("leading blanks") << "  12.5" << 12.5;
    QTest::newRow("tab, line feed, return") << "\t\n\r 7" << 7.0;
    QTest::newRow("blank inside digits") << "1 000" << 1000.0;
    QTest::newRow("blank after sign") << "- 5" << -5.0;
    QTest::newRow("blanks around point") << "3 . 5" << 3.5;
    QTest::newRow("negative zero") << "-0" << 0.0;
    QTest::newRow("leading zeros") << "007" << 7.0;

    // Exponents
    QTest::newRow("E") << "1.5E3" << 1500.0;
    QTest::newRow("e negative") << "1e-2" << 0.01;
    // D works as E does, so 2D2 is 2 times 100; the C function strtod would stop at the D and give
    // 2.
    QTest::newRow("D as exponent") << "2D2" << 200.0;
    QTest::newRow("exponent then letters") << "12E3abc" << 12000.0;
    // An exponent letter counts only when digits follow it; otherwise the number ends before the
    // letter.
    QTest::newRow("lone exponent letter") << "12e" << 12.0;
    QTest::newRow("exponent sign without digits") << "12e+" << 12.0;
    QTest::newRow("underflow gives 0") << "1e-400" << 0.0;
    QTest::newRow("many digits") << "123456789012345678901234567890" << 1.2345678901234568e29;
}

void tst_LeadingNumber::value()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    const double got = LeadingNumber(text);
    QCOMPARE(got, expected);
    // QCOMPARE takes -0.0 and 0.0 as equal, so the sign of a zero needs this check of its own. It
    // matters for the text -0, whose result must have a clear sign bit.
    QVERIFY2(!std::signbit(got) || got != 0.0, "zero must not carry a minus");
}

void tst_LeadingNumber::overflow_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("positive") << "1e400";
    QTest::newRow("negative") << "-9.9e308";
    // The exponent itself is too large for a signed 64-bit integer, so a reader that gathers it in
    // one must guard that step as well.
    QTest::newRow("huge exponent") << "1e99999999999999999999";
}

void tst_LeadingNumber::overflow()
{
    QFETCH(QString, text);
    try {
        LeadingNumber(text);
        QFAIL("no overflow raised");
    } catch (const OverflowError &e) {
        QCOMPARE(e.number(), 6);
        QCOMPARE(e.text(), QStringLiteral("溢出"));
    }
}

QTEST_APPLESS_MAIN(tst_LeadingNumber)
#include "tst_leadingnumber.moc"

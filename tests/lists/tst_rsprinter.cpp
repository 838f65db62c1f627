// The recordset printer: which records a page shows, where the records run out (the "合计" row
// and FinalPage), the totals as the values show, a page past the end, and the table's box; the
// pages are printed to PDF and read back.
#include "lists/RsPrinter.h"
#include "lists/pagedsource.h"
#include "lists/recordpages.h"
#include "platform/dao/database.h"
#include "platform/print/print.h"
#include "support/testhelpers.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace qz;
using namespace qz::lists;
using dao::FieldType;

namespace {

// n records: 名称 "药品001"…, 数量 Integer i, 单价 Currency 3, 重量 Single 0.1, 金额 Double 12.5/n,
// 编号 Long i (never totalled).
std::shared_ptr<ListPages> records(int n)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= n; ++i)
        rows << QVariantList{QStringLiteral("药品%1").arg(i, 3, 10, QLatin1Char('0')), i, 3.0, 0.1, 12.5 / n, i};
    return std::make_shared<ListPages>(
        QList<RecordColumn>{{QStringLiteral("名称"), FieldType::Text, 20},
                            {QStringLiteral("数量"), FieldType::Integer, 2},
                            {QStringLiteral("单价"), FieldType::Currency, 8},
                            {QStringLiteral("重量"), FieldType::Single, 4},
                            {QStringLiteral("金额"), FieldType::Double, 8},
                            {QStringLiteral("编号"), FieldType::Long, 4}},
        rows);
}

void setUp(RsPrinter& m, RecordPages& src)
{
    m.setRowSource(&src);
    m.ColFiled.clear();
    for (int i = 0; i < src.columnCount(); ++i)
        m.ColFiled << true;
    m.iColNum = src.columnCount() - 1;
    m.setColWidthStr(QStringLiteral("1500,800,800,800,1000,800"));
    m.setColAlignStr(QStringLiteral("0,2,2,2,2,2"));
    m.RowsPerPage = 30;
    m.HorLines = true;
    m.VerLines = true;
}

// Prints one page as a print job and returns its text.
QString printPage(RsPrinter& m, qint64& page, print::PrintScript& script)
{
    auto job = print::PrintJob::begin(QStringLiteral("记录"));
    QPainter& p = job->painter();
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPointSize(8);
    p.setFont(f);
    RsTarget t = RsTarget::onPrinter(p, job->device());
    m.PrintFields(t);
    m.PrintOut(t, page);
    job->end();
    return print::PrintScript::pdfText(script.files().last());
}

// Page `page` drawn on a picture, for comparing two printers' pages pixel by pixel.
QImage drawnPage(RsPrinter& m, qint64& page)
{
    QImage img(900, 700, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    RsTarget t = RsTarget::onScreen(p, nullptr, 1);
    m.PrintFields(t);
    m.PrintOut(t, page);
    return img;
}

} // namespace

class tst_RsPrinter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }

    void pages_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("firstShown");
        QTest::addColumn<QString>("lastShown");
        QTest::addColumn<bool>("final");
        QTest::newRow("45, page 1") << 45 << 1 << "药品001" << "药品030" << false;
        QTest::newRow("45, page 2") << 45 << 2 << "药品031" << "药品045" << true;
        QTest::newRow("60, page 2 full") << 60 << 2 << "药品031" << "药品060" << false;
        QTest::newRow("60, page 3 totals only") << 60 << 3 << "" << "" << true;
    }
    void pages()
    {
        QFETCH(int, count);
        QFETCH(int, page);
        QFETCH(QString, firstShown);
        QFETCH(QString, lastShown);
        QFETCH(bool, final);
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        auto src = records(count);
        RsPrinter m;
        setUp(m, *src);
        qint64 pageNumber = page;
        const QString text = printPage(m, pageNumber, script);
        QCOMPARE(pageNumber, qint64(page));
        QCOMPARE(m.FinalPage(), final);
        QVERIFY2(text.contains(QStringLiteral("名称")) && text.contains(QStringLiteral("单价")), qPrintable(text));
        if (!firstShown.isEmpty()) {
            QVERIFY2(text.contains(firstShown) && text.contains(lastShown), qPrintable(text));
            const int first = firstShown.right(3).toInt(), last = lastShown.right(3).toInt();
            QVERIFY(!text.contains(QStringLiteral("药品%1").arg(first - 1, 3, 10, QLatin1Char('0'))));
            QVERIFY(!text.contains(QStringLiteral("药品%1").arg(last + 1, 3, 10, QLatin1Char('0'))));
        } else {
            QVERIFY(!text.contains(QStringLiteral("药品")));
        }
        QCOMPARE(text.contains(QStringLiteral("合计")), final);
        if (final) {
            // 数量 1…n, 单价 3.00 each, 重量 0.1 each, 金额 12.5 in all; 编号 gets no total.
            const QString line = text.split(QLatin1Char('\n')).filter(QStringLiteral("合计")).value(0);
            const QStringList cells = line.simplified().split(QLatin1Char(' '));
            QCOMPARE(cells, (QStringList{QStringLiteral("合计"), QString::number(count * (count + 1) / 2),
                                         QString::number(count * 3) + QStringLiteral(".00"),
                                         QString::number(count / 10.0), QStringLiteral("12.5")}));
        } else {
            QVERIFY(text.contains(QStringLiteral("3.00")));
        }
    }

    // Three single-precision 0.1 add up to what they show; a Null leaves its cell empty and a
    // column whose first value is Null gets no total; totals stay until bCalcSUM is cleared.
    void totals()
    {
        ListPages src({{QStringLiteral("重量"), FieldType::Single, 4},
                       {QStringLiteral("价"), FieldType::Currency, 8},
                       {QStringLiteral("备注"), FieldType::Double, 8}},
                      {{double(0.1f), 3.0, QVariant()}, {double(0.1f), 1.25, 2.0}, {double(0.1f), QVariant(), 3.0}});
        RsPrinter m;
        setUp(m, src);
        QImage img(800, 600, QImage::Format_RGB32);
        QPainter p(&img);
        RsTarget t = RsTarget::onScreen(p, nullptr, 1);
        qint64 page = 1;
        m.PrintFields(t);
        m.PrintOut(t, page);
        QVERIFY(m.FinalPage());
        QVERIFY(m.bCalcSUM);
        QCOMPARE(m.totalTexts(), (QStringList{QStringLiteral("0.3"), QStringLiteral("4.25"), QStringLiteral("5")}));
        QCOMPARE(RsCellText(double(0.1f), FieldType::Single), QStringLiteral("0.1"));
        QCOMPARE(RsCellText(3.0, FieldType::Currency), QStringLiteral("3.00"));
        QCOMPARE(RsCellText(QVariant(), FieldType::Currency), QString());
        QCOMPARE(RsCellText(12.5, FieldType::Double), QStringLiteral("12.5"));

        // A computed column (no declared type: read as text) holding money is totalled; one
        // holding text is not.
        ListPages computed({{QStringLiteral("名称"), FieldType::Text, 0}, {QStringLiteral("进价合计"), FieldType::Text, 0}},
                           {{QStringLiteral("甲"), 2.5}, {QStringLiteral("乙"), 4.25}, {QStringLiteral("丙"), 3.0}});
        setUp(m, computed);
        m.bCalcSUM = false;
        page = 1;
        m.PrintFields(t);
        m.PrintOut(t, page);
        QCOMPARE(m.totalTexts(), (QStringList{QString(), QStringLiteral("9.75")}));
    }

    // A statement on the data file (its totals read by the engine, the last page from the far
    // end, the page before it by key) prints every page and total as the same rows held in
    // memory, added one by one: keys with ties and Nulls, numbers that show more than four
    // decimals, and values the engine's sums refuse (text in a number column, a fraction in a
    // whole-number column), for which the rows are added one by one after all.
    void engineTotalsAsRowByRow_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("odd");
        QTest::newRow("last page part full") << 10 << "";
        QTest::newRow("last page full, totals alone after it") << 12 << "";
        QTest::newRow("text in a number column") << 10 << "UPDATE t SET \"数\" = 'abc' WHERE rowid = 4";
        QTest::newRow("fraction in a whole-number column") << 10 << "UPDATE t SET \"件\" = 2.5 WHERE rowid = 6";
    }
    void engineTotalsAsRowByRow()
    {
        QFETCH(int, count);
        QFETCH(QString, odd);
        test::SharedDataFile file;
        dao::Database& db = file.db();
        db.execute(QStringLiteral("CREATE TABLE t (\"名称\" TEXT, \"k\" TEXT COLLATE NOCASE, \"数\" DOUBLE, \"重\" FLOAT,"
                                  " \"价\" CURRENCY, \"件\" SMALLINT)"));
        db.execute(QStringLiteral("CREATE INDEX t_k ON t (\"k\")"));
        const QStringList keys = {"b", "A", "a", "c", "B"};
        for (int i = 1; i <= count; ++i)
            db.execute(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)"),
                       {QStringLiteral("药品%1").arg(i), i % 4 == 2 ? QVariant() : QVariant(keys[i % keys.size()]),
                        i == 3 ? QVariant() : QVariant(i / 3.0 - 1.75), double(0.1f) * i, 12.345 * i, i * 7});
        if (!odd.isEmpty())
            db.execute(odd);
        const QString sql = QStringLiteral("SELECT \"名称\", \"k\", \"数\", \"重\", \"价\", \"件\","
                                           " \"价\" * \"件\" AS \"合计\" FROM t ORDER BY \"k\"");
        PagedSource engine(db, sql);
        QVERIFY(engine.pagesByKey());
        QList<RecordColumn> columns;
        for (int i = 0; i < engine.columnCount(); ++i)
            columns << engine.column(i);
        QList<QVariantList> rows;
        db.forEachRow(sql, {}, [&](const QVariantList& row) {
            rows << row;
            return true;
        });
        ListPages memory(columns, rows);

        RsPrinter a, b;
        for (auto [m, src] : {std::pair<RsPrinter*, RecordPages*>{&a, &engine}, {&b, &memory}}) {
            setUp(*m, *src);
            m->setColWidthStr(QStringLiteral("900,500,1500,1000,1000,600,1200"));
            m->RowsPerPage = 4;
        }
        // Page 1, the last, the one before it, one past the end (the last again).
        const int last = count / 4 + 1;
        for (qint64 page : {qint64(1), qint64(last), qint64(last - 1), qint64(last + 3)}) {
            qint64 pa = page, pb = page;
            const QImage ia = drawnPage(a, pa), ib = drawnPage(b, pb);
            QCOMPARE(pa, pb);
            QCOMPARE(a.FinalPage(), b.FinalPage());
            QVERIFY2(ia == ib, qPrintable(QStringLiteral("page %1 differs").arg(page)));
        }
        QVERIFY(a.bCalcSUM);
        QCOMPARE(a.totalTexts(), b.totalTexts());
        QVERIFY(!a.totalTexts().value(2).isEmpty() && !a.totalTexts().value(6).isEmpty());
    }

    // A total wider than its cell is drawn smaller, whole; one that fits keeps the font.
    void totalsWhole()
    {
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPointSize(9);
        const QString figure = QStringLiteral("49900000");
        const int narrow = QFontMetrics(font).horizontalAdvance(figure) / 2;
        const QFont smaller = RsFittingFont(font, figure, narrow);
        QVERIFY(QFontMetrics(smaller).horizontalAdvance(figure) <= narrow);
        QVERIFY(smaller.pointSizeF() < font.pointSizeF());
        QCOMPARE(RsFittingFont(font, QStringLiteral("5"), narrow), font);
    }

    // A page past the end is the last page: the one the totals row is on, a page of its own
    // where the records fill theirs, and the last of the pages counted. No records: no page
    // counted, the one page drawn.
    void pagePastTheEnd_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("pages");
        QTest::addColumn<qint64>("last");
        QTest::newRow("45 at 30 a page") << 45 << qint64(2) << qint64(2);
        QTest::newRow("60 at 30 a page: totals alone") << 60 << qint64(3) << qint64(3);
        QTest::newRow("no records") << 0 << qint64(0) << qint64(1);
    }
    void pagePastTheEnd()
    {
        QFETCH(int, count);
        QFETCH(qint64, pages);
        QFETCH(qint64, last);
        auto src = records(count);
        RsPrinter m;
        setUp(m, *src);
        QImage img(800, 1200, QImage::Format_RGB32);
        QPainter p(&img);
        RsTarget t = RsTarget::onScreen(p, nullptr, 1);
        QCOMPARE(m.PageCount(), pages);
        for (qint64 shown = 1; shown <= pages; ++shown)
            QCOMPARE(m.DrawnPage(shown), shown);
        qint64 page = 5;
        QCOMPARE(m.DrawnPage(page), last);
        m.PrintFields(t);
        m.PrintOut(t, page);
        QCOMPARE(page, last);
        QVERIFY(m.FinalPage());
    }

    // The box: with a border 12 wide at factor 1 the table is GetWidth wide from PosLeft.
    void box()
    {
        auto src = records(5);
        RsPrinter m;
        setUp(m, *src);
        m.BoarderDistance = 12;
        m.HSpace = 1;
        m.VSpace = 1;
        m.PosLeft = 20;
        m.PosTop = 30;
        QImage img(800, 600, QImage::Format_RGB32);
        QPainter p(&img);
        RsTarget t = RsTarget::onScreen(p, nullptr, 1);
        const double tpp = t.twipsPerPixelX;
        // widths 1500+800×4+1000 twips, 5 gaps of HSpace − GridWidth = 0, plus 12 for the border.
        QCOMPARE(m.GetWidth(t), long(std::nearbyint(5700 / tpp) + 12));
        qint64 page = 1;
        m.PrintFields(t);
        m.PrintOut(t, page);
        QCOMPARE(m.CurX, 20.0 + m.GetWidth(t));
        QVERIFY(m.CurY > 30);
    }

    // A width list shorter than the fields: the rest take no room.
    void shortWidthList()
    {
        auto src = records(3);
        RsPrinter m;
        setUp(m, *src);
        m.setColWidthStr(QStringLiteral("1500"));
        QImage img(800, 600, QImage::Format_RGB32);
        QPainter p(&img);
        RsTarget t = RsTarget::onScreen(p, nullptr, 1);
        qint64 page = 1;
        m.PrintFields(t);
        m.PrintOut(t, page);
        m.BoarderPrint = false;
        QCOMPARE(m.GetWidth(t), long(std::nearbyint(1500 / t.twipsPerPixelX)));
    }
};

QTEST_MAIN(tst_RsPrinter)
#include "tst_rsprinter.moc"

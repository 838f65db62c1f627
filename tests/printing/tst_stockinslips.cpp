// The stock-in and sales slips in formats 1 to 4 and the acceptance record: golden pages of
// formats 3 and 4 (tests/fixtures/slips), every layout printed to PDF and read back: texts, page
// sums, the batch without number, overlay mode, and where the texts stand on the paper.
#include "data/shareddata.h"
#include "platform/print/printscript.h"
#include "platform/print/sharedprinter.h"
#include "platform/runtime/dates.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "printing/stockinslips.h"
#include "printing/tblprint.h"
#include "shell/core/optionglobals.h"
#include "shell/core/settingkeys.h"
#include "slipgolden.h"
#include "support/shots.h"

#include <QDate>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz;
using namespace qz::printing;

using golden::Word;
using golden::find;
using golden::words;

// The tests share one grid: they fill it with line() or cell by cell, take a job from stockInJob()
// or build their own, and then either draw on a recording device or print to PDF and read words
// and positions back. init() empties grid and settings between them, so the order in which they
// run does not matter.
class tst_StockInSlips : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Jobs keep a plain pointer to this grid, not a copy of it, so cells may be filled before or
    // after the job is made, as long as that is before printing. As a member it outlives the jobs
    // of the tests.
    ui::FlexGrid m_grid;

    // Fills a row from a short list, in the order of the table below: cells[4], the quantity, goes
    // to column 6 and cells[6], the batch, to column 12. A shorter list leaves the remaining
    // columns untouched, and a list may have at most twelve entries. Columns 4, 8 to 11 and 0 are
    // out of its reach; tests that need one of them set it directly.
    void line(int row, const QStringList& cells)
    {
        // code, name, guiGe, -, unit, qty, price, then batch 12, expiry 13, approval 14, maker 15, form 16, pack 17
        static const int cols[] = {1, 2, 3, 5, 6, 7, 12, 13, 14, 15, 16, 17};
        for (int i = 0; i < cells.size(); ++i)
            m_grid.setTextMatrix(row, cols[i], cells[i]);
    }

    // A job with a filled header for any mode columnsOfMode knows. The document total 123.45 is
    // deliberately no sum of the test lines: where it shows up in print it came from the header,
    // and the sums worked out from the lines can be told from it.
    TblPrint stockInJob(int mode)
    {
        TblPrint job;
        job.iPrintMode = mode;
        job.oGrd = &m_grid;
        job.columns = golden::columnsOfMode(mode);
        // The quote in the name makes sure that it reaches the paper as plain text.
        job.header.insert(QStringLiteral("cboGHS"), QStringLiteral("O'Neil药业"));
        job.header.insert(QStringLiteral("dtpDate"), QDate(2026, 3, 9));
        job.header.insert(QStringLiteral("txtDanHao"), QStringLiteral("RK2603090"));
        job.header.insert(QStringLiteral("lblRuKuSum"), QStringLiteral("123.45"));
        return job;
    }

private slots:
    // Registration comes before the first doPrint. The expiry format shortens 2028-05-31 to
    // 2028-05 on formats 1 and 2, while the acceptance record is expected to print the full date
    // regardless.
    void initTestCase()
    {
        RegisterSlipLayouts();
        data::session().CurrentOperator = QStringLiteral("张三");
        shell::Options().ExpiryFormat = QStringLiteral("yyyy-MM");
    }

    // Runs before each test and each data row. The new settings file takes back the two-line
    // pages, stored titles and overlay switches of the test before; format2ReadBack's plain row
    // depends on this, as it never sets the switch itself.
    void init()
    {
        settings::SetSettingsFilePath(m_dir.filePath(QStringLiteral("s%1.ini").arg(QRandomGenerator::global()->generate())));
        data::session().SettingsAppName = QStringLiteral("qzgsp-test");
        m_grid.clear();
        // Eighteen columns, 0 to 17, reach just as far as the pack column that line() writes last.
        m_grid.setCols(18);
        m_grid.setRows(20);
    }

    void golden_data()
    {
        QTest::addColumn<QString>("dir");
        for (const char* c : {"format3-stockin", "format3-sales", "format4-stockin", "format4-sales"})
            QTest::newRow(c) << golden::fixture(c);
    }
    // Grid and header values in, the texts at the layout's millimetres out.
    void golden()
    {
        QFETCH(QString, dir);
        // The ruled slips share one function that wants the mode as its first argument. Taking it
        // from the job lets this one adapter serve the four fixtures, stock-in and sales alike.
        golden::check(dir, [](const TblPrint& job, const PrintState& state, SlipPage& page) {
            PrintRuledSlip(job.iPrintMode, job, state, page);
        });
    }
    void goldenPdf_data() { golden_data(); }
    // The same pages on paper: one PDF per layout, read back within half a millimetre.
    void goldenPdf()
    {
        QFETCH(QString, dir);
        golden::checkPdf(dir);
    }

    // Formats 3 and 4 in overlay: the data where the plain form has it, nothing of the form.
    void formats3And4Overlay_data()
    {
        QTest::addColumn<int>("mode");
        for (int mode : {3, 4, 12, 13})
            QTest::newRow(qPrintable(QString::number(mode))) << mode;
    }
    void formats3And4Overlay()
    {
        QFETCH(int, mode);
        // Saved before the job's state is built and the layout draws, under the section belonging
        // to this mode, so the other modes would still print their form.
        settings::SaveSetting(data::session().SettingsAppName, PrintSection(mode), QStringLiteral("bTaoDa"), QStringLiteral("True"));
        // 3 × 0.3333 = 0.9999, rounded to 1.00, which is why 壹元整 is expected below.
        line(1, {QStringLiteral("2030011"), QStringLiteral("阿莫西林胶囊"), QString(), QStringLiteral("盒"), QStringLiteral("3"),
                 QStringLiteral("0.3333")});
        TblPrint job = stockInJob(mode);
        // stockInJob has already filled the supplier's box; with the customer's box filled too,
        // the same job does for modes 3 and 4 and for 12 and 13.
        job.header.insert(QStringLiteral("cboKeHu"), QStringLiteral("某某大药房"));
        golden::RecordingDevice device;
        {
            // The painter is gone at the end of this block, before the device is asked for its
            // texts.
            QPainter painter(&device);
            SlipPage page(painter, 1);
            PrintState state = ForJob(job);
            state.CurrentPage = 1;
            PrintRuledSlip(mode, job, state, page);
        }
        QStringList texts;
        for (const golden::DrawnText& d : device.texts()) {
            texts << d.text;
            // The position checks in this loop say nothing about a text that was never drawn; the
            // contains checks after the loop close that gap.
            if (d.text == QLatin1String("RK2603090"))
                QVERIFY(qAbs(d.left - 169) < 0.05 && qAbs(d.top - 12) < 0.05);
            if (d.text == QLatin1String("盒"))
                QVERIFY(qAbs(d.left - 105) < 0.05 && qAbs(d.top - 27) < 0.05);
        }
        QVERIFY2(texts.contains(QStringLiteral("RK2603090")) && texts.contains(QStringLiteral("盒"))
                     && texts.contains(QStringLiteral("壹元整")) && texts.contains(QStringLiteral("共:1页；第1页")),
                 qPrintable(texts.join(QLatin1Char('|'))));
        // Looks inside each drawn text, not just for equal ones, so a caption joined to a value
        // would be caught too.
        for (const char* form : {"备注", "药品名称", "开单日期：", "本单合计：", "XX医药", "制单："})
            for (const QString& t : texts)
                QVERIFY2(!t.contains(QString::fromUtf8(form)), qPrintable(t));
    }

    void format1ReadBack()
    {
        line(1, {QStringLiteral("2030011"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("0.25g*24粒"), QStringLiteral("盒"),
                 QStringLiteral("3"), QStringLiteral("0.3333"), QStringLiteral("B2601"), QStringLiteral("2028-05-31"),
                 QStringLiteral("国药准字H20051234"), QStringLiteral("广州白云山制药总厂"), QStringLiteral("胶囊剂"),
                 QStringLiteral("400盒")});
        // Quantity "abc" and price "1,5" are no numbers for the slip: the line prints but adds
        // nothing to the sum. Its batch is a single blank, which prints as "--" and drops the
        // expiry.
        line(2, {QStringLiteral("2030012"), QStringLiteral("板蓝根颗粒"), QStringLiteral("10g*20袋"), QStringLiteral("包"),
                 QStringLiteral("abc"), QStringLiteral("1,5"), QStringLiteral(" "), QStringLiteral("2028-01-01"),
                 QStringLiteral("Z44020001"), QStringLiteral("广东药厂"), QString(), QStringLiteral("60包")});
        // Row 3 stays empty on purpose, so a gap must not end the reading of the grid. The expiry
        // here is a word instead of a date and has to print as it stands.
        line(4, {QStringLiteral("2030013"), QStringLiteral("维生素C片"), QStringLiteral("0.1g*100片"), QStringLiteral("瓶"),
                 QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("  "), QStringLiteral("长期")});
        TblPrint job = stockInJob(1);
        QTemporaryDir out;
        print::PrintScript script(out.path());
        QVERIFY(job.doPrint());
        QCOMPARE(script.files().size(), 1);
        const QString text = print::PrintScript::pdfText(script.files().first());
        // These are looked up as parts of the page's text, so "0.333" is also met by 0.3333. The
        // approval number is sought in two pieces because its cell may break it over two lines.
        for (const char* expected :
             {"XX医药公司药品验收进仓单(此标题可在选项设置)", "供货单位：", "O'Neil药业", "2026年03月09日", "RK2603090",
              "阿莫西林胶囊、胶囊剂", "0.25g*24粒、广州白云山制药总厂", "0.333", "1.00", "B2601", "2028-05",
              "国药准字H", "20051234", "Z44020001", "板蓝根颗粒、", "--", "10.00", "123.45", "共:1页；第1页",
              "(业务)制单：张三", "长期", "壹拾壹元整", "11.00"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n" + text));
        QVERIFY(!text.contains(QStringLiteral("2028-01"))); // no expiry beside "--"

        // Left edges and tops within ±0.5 mm of the printable area's corner: x0 = 1, y0 = 0, T = 17.
        const QList<Word> ws = words(script.files().first());
        const QRectF area; // a form's PDF has no margins: its corner is the slips' origin
        // Tops follow the table, which starts at 17: a cell of two lines of text begins at 25.8,
        // one of a single line at 27, and the second grid line at 27 + 8 = 35. The page text is at
        // 17 + 80 + 16 + 2 = 115, where 80 is ten lines of 8 mm. An x of -1 means that the left
        // edge is not compared.
        const struct { const char* text; double x, y; } at[] = {
            {"供货单位：", 1, 12}, {"RK2603090", 169, 12}, {"阿莫西林胶囊、胶囊剂", 18, 25.8}, {"盒", 91, 27},
            {"B2601", -1, 25.8}, {"--", 152, 35}, {"共:1页；第1页", 177, 17 + 80 + 16 + 2},
        };
        for (const auto& a : at) {
            const Word* w = find(ws, QString::fromUtf8(a.text));
            // find gives no word when the text is missing or was split differently in the PDF; the
            // test has to stop here, before the pointer is used.
            QVERIFY2(w, a.text);
            if (a.x >= 0)
                QVERIFY2(qAbs(w->xMin - area.left() - a.x) <= 0.5, qPrintable(QStringLiteral("%1 x %2").arg(a.text).arg(w->xMin)));
            QVERIFY2(qAbs(w->yMin - area.top() - a.y) <= 0.5, qPrintable(QStringLiteral("%1 y %2").arg(a.text).arg(w->yMin)));
        }
    }

    // Page breaks, the sums of single pages and overlay in one run. Five lines at two a page make
    // three pages: 1 and 2, 3 and 4, then 5 alone.
    void pagesAndOverlay()
    {
        shell::SaveSetting(shell::keys::Rows, QStringLiteral("2"));
        // With quantity 1 and the row number as price, each page has a sum of its own: 1 + 2 = 3,
        // 3 + 4 = 7, and 5. 柒元整 on the second page and 伍元整 on the third therefore prove that the
        // sum starts again on a new page.
        for (int r = 1; r <= 5; ++r)
            line(r, {QStringLiteral("C%1").arg(r), QStringLiteral("药%1").arg(r), QString(), QString(), QStringLiteral("1"),
                     QStringLiteral("%1").arg(r)});
        // The switch is stored as "1" here and as "True" in other tests; both have to turn overlay
        // on.
        settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("Print1"), QStringLiteral("bTaoDa"), QStringLiteral("1"));
        TblPrint job = stockInJob(1);
        QTemporaryDir out;
        print::PrintScript script(out.path());
        QVERIFY(job.doPrint());
        // The script leaves one file per page, in page order, which the at(1) and at(2) below rely
        // on.
        QCOMPARE(script.files().size(), 3);
        const QString last = print::PrintScript::pdfText(script.files().at(2));
        QVERIFY2(last.contains(QStringLiteral("共:3页；第3页")) && last.contains(QStringLiteral("药5")), qPrintable(last));
        QVERIFY(last.contains(QStringLiteral("伍元整")));             // the page's own sum
        QVERIFY(last.contains(QStringLiteral("123.45")));             // the document's total on every page
        QVERIFY(!last.contains(QStringLiteral("供货单位")));            // overlay: data only
        QVERIFY(!last.contains(QStringLiteral("验收进仓单")));
        const QString second = print::PrintScript::pdfText(script.files().at(1));
        QVERIFY(second.contains(QStringLiteral("药3")) && second.contains(QStringLiteral("药4")) && second.contains(QStringLiteral("柒元整")));
    }

    void salesFormat1()
    {
        m_grid.setTextMatrix(1, 1, QStringLiteral("2030011"));
        m_grid.setTextMatrix(1, 2, QStringLiteral("阿莫西林胶囊"));
        m_grid.setTextMatrix(1, 6, QStringLiteral("2"));
        m_grid.setTextMatrix(1, 7, QStringLiteral("1.5"));
        // Column 9 is outside line()'s reach. The header has no txtDanHao in this test, so the S01
        // found in print can come from nowhere but this cell.
        m_grid.setTextMatrix(1, 9, QStringLiteral("S01"));
        TblPrint job;
        job.iPrintMode = 10;
        job.oGrd = &m_grid;
        job.columns = golden::columnsOfMode(10);
        job.header.insert(QStringLiteral("cboKeHu"), QStringLiteral("某某大药房"));
        job.header.insert(QStringLiteral("lblChuKuSum"), QStringLiteral("3.00"));
        // Only the title is stored. The sub-title and the telephone line expected below are the
        // layout's defaults, so a stored text must replace its own default and leave the others
        // alone.
        settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("PrintSaleDan"), QStringLiteral("Title"), QStringLiteral("禾丰医药销售单"));
        QTemporaryDir out;
        print::PrintScript script(out.path());
        QVERIFY(job.doPrint());
        const QString text = print::PrintScript::pdfText(script.files().first());
        for (const char* expected : {"禾丰医药销售单", "(只作发票附件)", "客 户：", "某某大药房", "销售单号：", "S01",
                                     "叁元整", "制单：张三", "电话：(0XXX)XXXXXXXX"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n" + text));
    }
    void format2ReadBack_data()
    {
        QTest::addColumn<bool>("overlay");
        QTest::newRow("plain") << false;
        QTest::newRow("overlay") << true;
    }
    // Both rows print the same data. The values must be there in both, the captions in the plain
    // form alone, and overlay must move the whole page up by the same 2 mm.
    void format2ReadBack()
    {
        QFETCH(bool, overlay);
        if (overlay)
            settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("Print2"), QStringLiteral("bTaoDa"), QStringLiteral("True"));
        line(1, {QStringLiteral("2030011"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("0.25g*24粒"), QStringLiteral("盒"),
                 QStringLiteral("3"), QStringLiteral("0.3333"), QStringLiteral("B2601"), QStringLiteral("2028-05-31")});
        // Columns 4 and 11 are not reached by line(). The 12.5 is expected as 12.50, filled up to
        // two decimals.
        m_grid.setTextMatrix(1, 4, QStringLiteral("广东广州"));
        m_grid.setTextMatrix(1, 11, QStringLiteral("12.5"));
        TblPrint job = stockInJob(2);
        QTemporaryDir out;
        print::PrintScript script(out.path());
        QVERIFY(job.doPrint());
        const QString text = print::PrintScript::pdfText(script.files().first());
        for (const char* expected : {"O'Neil药业 ", "RK2603090", "阿莫西林胶囊", "0.333", "1.00", "广东广州", "B2601",
                                     "2028-05", "12.50", "壹元整", "123.45", "共:1页；第1页"})
            QVERIFY2(text.contains(QString::fromUtf8(expected).trimmed()), qPrintable(QString::fromUtf8(expected) + "\n" + text));
        QCOMPARE(text.contains(QStringLiteral("供应商：")), !overlay);
        QCOMPARE(text.contains(QStringLiteral("验收结论")), !overlay);

        // N = 10: captions at 12, first line at 23, sums at 73, page text at 78; overlay 2 mm higher.
        const double up = overlay ? 2 : 0;
        const QList<Word> ws = words(script.files().first());
        const QRectF area; // a form's PDF has no margins: its corner is the slips' origin
        // The lines are 5 mm apart here: the first at 23, the sums ten lines further down at 23 +
        // 10 × 5 = 73. The page has ten lines' room even though one is filled, so the foot does
        // not move up on a short document.
        const struct { const char* text; double x, y; } at[] = {
            {"RK2603090", 164, 12 - up}, {"阿莫西林胶囊", 18, 23 - up}, {"盒", 82, 23 - up}, {"广东广州", 135, 23 - up},
            {"B2601", 154, 23 - up}, {"123.45", 166, 73 - up}, {"共:1页；第1页", 176, 78 - up},
        };
        for (const auto& a : at) {
            const Word* w = find(ws, QString::fromUtf8(a.text));
            QVERIFY2(w, a.text);
            QVERIFY2(qAbs(w->xMin - area.left() - a.x) <= 0.5, qPrintable(QStringLiteral("%1 x %2").arg(a.text).arg(w->xMin)));
            QVERIFY2(qAbs(w->yMin - area.top() - a.y) <= 0.5, qPrintable(QStringLiteral("%1 y %2").arg(a.text).arg(w->yMin)));
        }
    }

    // Format 2 cuts long texts by characters instead of breaking them: of the fifteen in the name
    // twelve are left, ending in 乙, and of the eight in column 4 five, 广东省广州.
    void salesFormat2Cuts()
    {
        m_grid.setTextMatrix(1, 1, QStringLiteral("2030011"));
        m_grid.setTextMatrix(1, 2, QStringLiteral("一二三四五六七八九十甲乙丙丁戊"));
        m_grid.setTextMatrix(1, 4, QStringLiteral("广东省广州市白云"));
        m_grid.setTextMatrix(1, 6, QStringLiteral("2"));
        m_grid.setTextMatrix(1, 7, QStringLiteral("3"));
        TblPrint job;
        job.iPrintMode = 11;
        job.oGrd = &m_grid;
        job.columns = golden::columnsOfMode(11);
        QTemporaryDir out;
        print::PrintScript script(out.path());
        QVERIFY(job.doPrint());
        const QString text = print::PrintScript::pdfText(script.files().first());
        // Checks both sides of the cut: the last character kept has to be there and the next one
        // must not. 丙 occurs nowhere else on the slip, so finding it would mean a longer name.
        QVERIFY2(text.contains(QStringLiteral("一二三四五六七八九十甲乙")) && !text.contains(QStringLiteral("丙")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("广东省广州")) && !text.contains(QStringLiteral("广州市")));
        // A caption may be set with blanks between its characters, so they are taken out before
        // the search. 2 × 3 = 6 gives 陆元整.
        QVERIFY2(QString(text).remove(QLatin1Char(' ')).contains(QStringLiteral("售价")) && text.contains(QStringLiteral("陆元整")), qPrintable(text));
    }
    // A unit price prints with the decimals it has, at least the layout's (12 prints 12.000), so
    // the printed price × quantity is the printed amount; a figure wider than its column is set
    // smaller and stays whole inside it, the next column's figures where they were.
    void unitPriceDecimals_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("left"); // the price column's left rule, mm from the slip's corner
        // 7 × 0.01231 = 0.08617, so 0.09. A price rounded to three decimals, 0.012, would give
        // 0.084 and print as 0.08, no longer matching the amount beside it.
        QTest::newRow("stock-in 1, ratio 1000, a 片") << 1 << "7" << "0.01231" << "0.01231" << "0.09" << 108.0;
        QTest::newRow("stock-in 1, a 件 at 1.2346") << 1 << "1" << "1.2346" << "1.2346" << "1.23" << 108.0;
        QTest::newRow("stock-in 1, a whole price") << 1 << "2" << "12" << "12.000" << "24.00" << 108.0;
        QTest::newRow("stock-in 2") << 2 << "1" << "1.2346" << "1.2346" << "1.23" << 101.0;
        // 240 × 0.83333333 = 199.9999992, printed as 200.00: the amount is rounded once, after
        // multiplying with the full price.
        QTest::newRow("stock-in 3, eight decimals") << 3 << "240" << "0.83333333" << "0.83333333" << "200.00" << 111.0;
        QTest::newRow("stock-in 4") << 4 << "24" << "1.04166667" << "1.04166667" << "25.00" << 111.0;
        QTest::newRow("sales 1") << 10 << "240" << "0.83333333" << "0.83333333" << "200.00" << 108.0;
        QTest::newRow("sales 2") << 11 << "48" << "1.04166667" << "1.04166667" << "50.00" << 101.0;
        QTest::newRow("sales 3") << 12 << "24" << "1.04166667" << "1.04166667" << "25.00" << 111.0;
        QTest::newRow("sales 4") << 13 << "7" << "0.01231" << "0.01231" << "0.09" << 111.0;
        // A loose unit's price as a sale shares out its whole unit's, every digit printed.
        QTest::newRow("sales 1, 3 boxes of 7 at 10.125 by the 片")
            << 10 << "21" << "1.44642857142858" << "1.44642857142858" << "30.38" << 108.0;
        // 0.335 / 24 has no end; its last digit is rounded up, so 24 × 0.0139583333333334 comes
        // out just above 0.335 and rounds to 0.34. A figure this long also has to be set smaller
        // to stay inside its column.
        QTest::newRow("sales 3, a box of 24 at 0.335 by the 粒")
            << 12 << "24" << "0.0139583333333334" << "0.0139583333333334" << "0.34" << 111.0;
    }
    void unitPriceDecimals()
    {
        QFETCH(int, mode);
        QFETCH(QString, qty);
        QFETCH(QString, price);
        QFETCH(QString, printed);
        QFETCH(QString, amount);
        QFETCH(double, left);
        TblPrint job = stockInJob(mode);
        // Asks the job where a role lives in this mode, since one test body covers eight layouts
        // and their columns need not agree.
        const auto put = [&](data::LineRole role, const QString& text) { m_grid.setTextMatrix(1, job.columns[role], text); };
        put(data::LineRole::Code, QStringLiteral("2030011"));
        put(data::LineRole::Name, QStringLiteral("复方甘草片"));
        put(data::LineRole::Unit, QStringLiteral("片"));
        put(data::LineRole::Quantity, qty);
        // Stock-in modes are numbered below 10 and take their unit price from the cost column; the
        // sales modes, from 10 up, take it from the sale column. Filling the wrong one would leave
        // the tested price cell empty.
        put(mode < 10 ? data::LineRole::Cost : data::LineRole::Sale, price);
        // Filled in every mode, so that the last comparison can also show that formats 1, 3 and 4
        // leave it out. Stock-in 4 and sales 3 are let through there because the price under test
        // is the same 1.04166667.
        put(data::LineRole::Retail, QStringLiteral("1.04166667")); // format 2 prints it: 25.00 a 盒 of 24
        QTemporaryDir out;
        print::PrintScript script(out.path());
        QVERIFY(job.doPrint());
        golden::checkPrintedPrice(script.files().first(), printed, amount, left);
        golden::checkMultipliesOut(qty, printed, amount);
        // Format 2 prints the 零售价 too, with its decimals.
        QCOMPARE(golden::tokens(script.files().first()).contains(QStringLiteral("1.04166667")),
                 mode == 2 || mode == 11 || printed == QStringLiteral("1.04166667"));
        // Keeps one page each of modes 2 and 3 to look at; either mode has a single row in the
        // table, so no file is written twice in a run.
        if (mode == 3 || mode == 2)
            QFile::copy(script.files().first(), qz::test::shotPath(QStringLiteral("slip-price-%1.pdf").arg(mode)));
    }

    // Six drugs on a record that takes five, so the sixth must open a second page. Neither the
    // price 9.9 nor a page count may appear on this layout.
    void acceptanceRecord()
    {
        shell::SaveSetting(shell::keys::Rows, QStringLiteral("2")); // not read: five drugs a page
        // Chosen to differ from the header's 9 March: the 5 found below can then only be the day
        // of printing, and one-digit month and day show that no zeros are put in front.
        rt::SetTodayForTesting(QDate(2026, 3, 5));
        for (int r = 1; r <= 6; ++r)
            line(r, {QStringLiteral("C%1").arg(r), QStringLiteral("药品%1").arg(r), QString(), QStringLiteral("盒"),
                     QStringLiteral("%1").arg(r * 10), QStringLiteral("9.9"), QStringLiteral("B%1").arg(r), QStringLiteral("2028-05-31"),
                     QStringLiteral("国药准字H2005000%1").arg(r), QStringLiteral("厂家%1").arg(r)});
        // Row 2 has both this origin and a maker. The record prints the origin in the maker's
        // stead, so 厂家2 must be absent, while row 1, without an origin, shows 厂家1.
        m_grid.setTextMatrix(2, 4, QStringLiteral("产地二"));
        TblPrint job = stockInJob(5);
        job.header.insert(QStringLiteral("txtYaoPingKaiJi"), QStringLiteral("李计划"));
        job.header.insert(QStringLiteral("txtCaiGouYuan"), QStringLiteral("王验收"));
        QTemporaryDir out;
        print::PrintScript script(out.path());
        QVERIFY(job.doPrint());
        // Put back right after printing and ahead of the comparisons, since a failing check leaves
        // the function at once and the fixed day would stay on for later tests.
        rt::ResetToday();
        QCOMPARE(script.files().size(), 2);
        const QString first = print::PrintScript::pdfText(script.files().first());
        for (const char* expected : {"药品1", "药品5", "厂家1", "产地二", "国药准字H20050001", "B5", "2028-05-31", "李计划",
                                     "王验收", "RK2603090", "到货日期："})
            QVERIFY2(first.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n" + first));
        QVERIFY(!first.contains(QStringLiteral("厂家2")) && !first.contains(QStringLiteral("药品6")));
        QVERIFY(!first.contains(QStringLiteral("9.9")) && !first.contains(QStringLiteral("共:")));
        // Arrival date: the day of printing, without leading zeros.
        const QList<Word> ws = words(script.files().first());
        const QRectF area; // a form's PDF has no margins: its corner is the slips' origin
        // Found as words of their own, so their left edges can be compared: month at 171 mm and
        // day at 181 mm, in the gaps the form leaves for them.
        const Word* month = find(ws, QStringLiteral("3"));
        const Word* day = find(ws, QStringLiteral("5"));
        QVERIFY(month && day && find(ws, QStringLiteral("2026")));
        QVERIFY(qAbs(month->xMin - area.left() - 171) <= 0.5 && qAbs(day->xMin - area.left() - 181) <= 0.5);
        const Word* drug1 = find(ws, QStringLiteral("药品1"));
        // The table starts at 20 mm, so the first drug's text is expected at 20 + 4.3 + 4 = 28.3,
        // give or take half a millimetre.
        QVERIFY(drug1 && qAbs(drug1->yMin - area.top() - (20 + 4.3 + 4)) <= 0.5);
        QVERIFY(print::PrintScript::pdfText(script.files().at(1)).contains(QStringLiteral("药品6")));
    }
};

QTEST_MAIN(tst_StockInSlips)
#include "tst_stockinslips.moc"

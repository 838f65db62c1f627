// The tax-invoice helper: which lines land on which page, where each text stands and what it
// says (the recorded placements), the page total, the settings it keeps, and one print read
// back from the PDFs.
#include "documents/fCHSalePX.h"
#include "documents/fShuiPiao.h"
#include "platform/print/printscript.h"
#include "platform/print/sharedprinter.h"
#include "platform/print/spooler.h"
#include "platform/print/slipsurface.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "printing/pagemodel.h"
#include "support/testhelpers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz;
using namespace qz::documents;
using Sale = fCHSalePX;
using Cells = QMap<int, QStringList>; // grid row → code, name, quantity, price
using PageNames = QList<QStringList>;

namespace {

// One word of a printed PDF with its box edges converted to millimetres, so they can be compared
// with the positions typed on the form. yMin is measured down from the top of the page, so a lower
// line has a larger value.
struct Word {
    QString text;
    double xMin, xMax, yMin; // mm
};

// Runs pdftotext in its bounding-box mode, with "-" sending the HTML to standard output, and picks
// the words out with a pattern. If the tool gives no output the list is empty, and the lookups
// made through find() then fail.
QList<Word> words(const QString& pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    tool.waitForFinished(30000);
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    // The captures come in the order xMin, yMin, xMax, text, so group 3 is the right edge and
    // group 2 the top. yMax is matched but not captured. Being static, the pattern is compiled
    // once.
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    QList<Word> out;
    // A point is 1/72 inch and an inch is 25.4 mm, which makes about 2.835 points a millimetre.
    // Dividing by it turns 14.17 points into 5 mm.
    constexpr double PtPerMm = 72 / 25.4;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out << Word{m.captured(4), m.captured(1).toDouble() / PtPerMm, m.captured(3).toDouble() / PtPerMm,
                    m.captured(2).toDouble() / PtPerMm};
    }
    return out;
}

// Compares the whole word, so a search for "2" does not stop at "12345" or "21.00". With
// duplicates the first one in the tool's order is returned.
std::optional<Word> find(const QList<Word>& ws, const QString& text)
{
    for (const Word& w : ws)
        if (w.text == text)
            return w;
    return std::nullopt;
}

// A form as the window starts: everything checked, the design positions.
TaxInvoiceForm designForm()
{
    TaxInvoiceForm f;
    f.checked.fill(true);
    for (int i = 0; i < TaxInvoiceItems; ++i) {
        f.left[i] = fShuiPiao::DesignLeft(i);
        f.top[i] = fShuiPiao::DesignTop(i);
    }
    // Rate and lines per page are texts, as in the window's boxes, so the layout code does the
    // parsing and the tests can pass it fractions or words.
    f.rateText = QStringLiteral("4");
    f.rowsText = QStringLiteral("6");
    return f;
}

// A line whose specification and unit are fixed. Quantity and price default to 1 for tests that
// look at other things.
TaxInvoiceLine line(const QString& name, const QString& qty = QStringLiteral("1"),
                    const QString& price = QStringLiteral("1"))
{
    return {name, QStringLiteral("10片"), QStringLiteral("盒"), qty, price};
}

// Collects the texts of one item number in page order, one per line for the line items (0 name, 5
// amount, 7 tax) and one per page for the page items (8 and 9 totals). An item that was left out
// gives an empty list.
QStringList texts(const TaxInvoicePage& page, int item)
{
    QStringList out;
    for (const TaxInvoiceText& t : page)
        if (t.item == item)
            out << t.text;
    return out;
}

// Matches on item and text together, because the same figure can stand in several columns of a
// page.
std::optional<TaxInvoiceText> placed(const TaxInvoicePage& page, int item, const QString& text)
{
    for (const TaxInvoiceText& t : page)
        if (t.item == item && t.text == text)
            return t;
    return std::nullopt;
}

} // namespace

// QtTest runs the private slots in order, with initTestCase first and cleanupTestCase last. The
// settings file in m_dir is shared by all of them, so a slot that stores values has to remove
// those that would change what a later window shows.
class tst_fShuiPiao : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A sales grid with the given rows filled: row → (code, name, qty, price).
    static void fill(ui::FlexGrid& g, int rows, const QMap<int, QStringList>& cells)
    {
        // The grid gets its size before any cell is written. Row 0 is left unfilled and the data
        // starts at row 1, so the row count passed in must be larger than the highest key.
        g.setCols(Sale::ColCount);
        g.setRows(rows);
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            // value() yields an empty string for a column beyond the end of the list, so a short
            // list leaves those cells blank.
            const QStringList& c = it.value();
            g.setTextMatrix(it.key(), Sale::ColCode, c.value(0));
            g.setTextMatrix(it.key(), Sale::ColName, c.value(1));
            g.setTextMatrix(it.key(), Sale::ColSpec, QStringLiteral("0.25g*24"));
            g.setTextMatrix(it.key(), Sale::ColUnit, QStringLiteral("盒"));
            g.setTextMatrix(it.key(), Sale::ColQty, c.value(2));
            g.setTextMatrix(it.key(), Sale::ColPrice, c.value(3));
        }
    }

private slots:
    void initTestCase()
    {
        // Checked first, because the settings path is built inside this directory. The redirection
        // keeps the tests away from the user's own settings.
        QVERIFY(m_dir.isValid());
        settings::SetSettingsFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
    }
    // Drops the path into the temporary directory, which is deleted together with the test object.
    void cleanupTestCase() { settings::SetSettingsFilePath(QString()); }

    void pages_data();
    void pages();
    void lineFigures();
    void pageTotal();
    void itemsLeftOut();
    void drawnPage();
    void settingsKept();
    void printedPdf();
    void printedToSetUpFile();
    void notPrintedIsTold_data();
    void notPrintedIsTold();
};

void tst_fShuiPiao::pages_data()
{
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<int>("gridRows");
    QTest::addColumn<QString>("perPage");
    QTest::addColumn<PageNames>("expected"); // the names on each page

    QMap<int, QStringList> thirteen;
    for (int r = 1; r <= 13; ++r)
        thirteen.insert(r, {QStringLiteral("Y%1").arg(r), QStringLiteral("药%1").arg(r), QStringLiteral("1"), QStringLiteral("1")});
    // Builds the expected names in groups of six: p = 0 gives 1 to 6, p = 1 gives 7 to 12, and p =
    // 2 gives only 13, because min(13, 18) ends the loop there.
    QList<QStringList> byRow;
    for (int p = 0; p < 3; ++p) {
        QStringList names;
        for (int r = p * 6 + 1; r <= std::min(13, p * 6 + 6); ++r)
            names << QStringLiteral("药%1").arg(r);
        byRow << names;
    }
    QTest::newRow("13 lines at 6 a page: 3 jobs") << thirteen << 20 << QStringLiteral("6") << byRow;

    // Rows 4 to 8 stay blank. Pages are cut by counting coded lines, not grid rows; cutting by
    // grid row would push row 9 onto a second page.
    const QMap<int, QStringList> gaps{{1, {"A1", "甲", "1", "1"}}, {2, {"A2", "乙", "1", "1"}},
                                      {3, {"A3", "丙", "1", "1"}}, {9, {"A9", "丁", "1", "1"}}};
    QTest::newRow("rows 1, 2, 3, 9 at 6 a page: one page, row 9 kept")
        << gaps << 12 << QStringLiteral("6") << QList<QStringList>{{"甲", "乙", "丙", "丁"}};
    // One line a page makes a wrongly accepted row visible, since it would add a second page.
    QTest::newRow("a row with a name but no code is no line")
        << QMap<int, QStringList>{{1, {"A1", "甲", "1", "1"}}, {2, {"", "乙", "1", "1"}}} << 4 << QStringLiteral("1")
        << QList<QStringList>{{"甲"}};
    // The nameless line uses up one of the two places on the first page, so 丙 moves to the second
    // page although only 乙 is printed on the first.
    QTest::newRow("a code without name counts, prints nothing")
        << QMap<int, QStringList>{{1, {"A1", "", "1", "1"}}, {2, {"A2", "乙", "1", "1"}}, {3, {"A3", "丙", "1", "1"}}}
        << 5 << QStringLiteral("2") << QList<QStringList>{{"乙"}, {"丙"}};
    // The first page would hold only the nameless line and is dropped from the result, leaving a
    // single page.
    QTest::newRow("a page of nameless lines spends no paper")
        << QMap<int, QStringList>{{1, {"A1", "", "1", "1"}}, {2, {"A2", "乙", "1", "1"}}} << 3 << QStringLiteral("1")
        << QList<QStringList>{{"乙"}};
    // The four lines split two and two. Rounding halves up would give 3 a page and the split 3 +
    // 1.
    QTest::newRow("2.5 a page is 2 (halves to even)") << gaps << 12 << QStringLiteral("2.5")
                                                      << QList<QStringList>{{"甲", "乙"}, {"丙", "丁"}};
    QTest::newRow("3.5 a page is 4") << gaps << 12 << QStringLiteral("3.5") << QList<QStringList>{{"甲", "乙", "丙", "丁"}};
    // Zero, negative and non-numeric counts all come out as an empty list of pages.
    QTest::newRow("0 a page prints nothing") << gaps << 12 << QStringLiteral("0") << QList<QStringList>{};
    QTest::newRow("-1 a page prints nothing") << gaps << 12 << QStringLiteral("-1") << QList<QStringList>{};
    QTest::newRow("text a page prints nothing") << gaps << 12 << QStringLiteral("行") << QList<QStringList>{};
    // The number is far beyond the range of an integer, so it has to be limited before use as a
    // count; all four lines then fit on one page.
    QTest::newRow("a huge number is one page") << gaps << 12 << QStringLiteral("1e300")
                                               << QList<QStringList>{{"甲", "乙", "丙", "丁"}};
    QTest::newRow("no line, no job") << QMap<int, QStringList>{} << 2 << QStringLiteral("6") << QList<QStringList>{};
}

// Pages are cut from the coded lines; a line's slot (5 mm steps) follows its place on its page.
void tst_fShuiPiao::pages()
{
    // The alias is needed here: the comma in QMap<int, QStringList> would split the macro's
    // arguments.
    QFETCH(Cells, cells);
    QFETCH(int, gridRows);
    QFETCH(QString, perPage);
    QFETCH(PageNames, expected);

    ui::FlexGrid grid;
    fill(grid, gridRows, cells);
    TaxInvoiceForm form = designForm();
    form.rowsText = perPage;
    const QList<TaxInvoicePage> pages = LayTaxInvoice(TaxInvoiceLines(grid), form);
    QList<QStringList> names;
    // Adds one entry per page even when it has no names, so a page that should have been dropped
    // shows up as an extra empty list.
    for (const TaxInvoicePage& p : pages)
        names << texts(p, 0);
    QCOMPARE(names, expected);
    for (const TaxInvoicePage& p : pages) {
        const QStringList ns = texts(p, 0);
        QCOMPARE(texts(p, 9).size(), 1); // the page items once a page
        // A page with one name has no step to measure. The 5 mm hold between neighbouring lines,
        // and no data row puts a nameless line between two names.
        if (ns.size() > 1) {
            QCOMPARE(placed(p, 0, ns.at(1))->y - placed(p, 0, ns.at(0))->y, 5.0);
        }
    }
}

// 2 × 10.5 at 4 %: amount 21.00, tax 0.84; quantity and price as typed; the figures end at
// their positions, the texts start at theirs.
void tst_fShuiPiao::lineFigures()
{
    TaxInvoiceForm form = designForm();
    // The price is typed with a trailing zero to show that it is printed unchanged, while the
    // calculated amount gets two decimals.
    const QList<TaxInvoicePage> pages = LayTaxInvoice({line(QStringLiteral("阿莫西林"), QStringLiteral("2"), QStringLiteral("10.500"))}, form);
    QCOMPARE(pages.size(), 1);
    const TaxInvoicePage& p = pages.first();
    // The fields are item, x, y, text and whether the text ends at x. That flag is set for
    // quantity, price, amount and tax; the rate "4%" starts at its x like the words.
    const QList<TaxInvoiceText> expected{
        {0, 5, 30, QStringLiteral("阿莫西林"), false}, {1, 55, 30, QStringLiteral("10片"), false},
        {2, 80, 30, QStringLiteral("盒"), false},      {3, 108, 30, QStringLiteral("2"), true},
        {4, 127, 30, QStringLiteral("10.500"), true},  {5, 155, 30, QStringLiteral("21.00"), true},
        {6, 165, 30, QStringLiteral("4%"), false},     {7, 190, 30, QStringLiteral("0.84"), true}};
    // The first eight texts are the line's items 0 to 7 in order. The page items come after them
    // and are not compared here.
    QCOMPARE(p.mid(0, 8), expected);
}

// 价税合计 is what the printed amounts and taxes add up to, once a page, in figures and capitals.
void tst_fShuiPiao::pageTotal()
{
    TaxInvoiceForm form = designForm();
    form.drawer = QStringLiteral("张三");
    form.payee = QStringLiteral("李四");
    const QList<TaxInvoiceLine> lines{line(QStringLiteral("甲"), QStringLiteral("2"), QStringLiteral("10.5")),
                                      line(QStringLiteral("乙"), QStringLiteral("3"), QStringLiteral("10.5")),
                                      // 0.333 × 0.5 = 0.1665 prints as 0.17; its tax 0.00666 as 0.01
                                      line(QStringLiteral("丙"), QStringLiteral("0.333"), QStringLiteral("0.5"))};
    const QList<TaxInvoicePage> pages = LayTaxInvoice(lines, form);
    QCOMPARE(pages.size(), 1);
    const TaxInvoicePage& p = pages.first();
    QCOMPARE(texts(p, 5), (QStringList{"21.00", "31.50", "0.17"}));
    QCOMPARE(texts(p, 7), (QStringList{"0.84", "1.26", "0.01"}));
    // The sum uses the rounded figures: amounts 52.67 plus taxes 2.11. Adding first and rounding
    // last would give 52.6665 × 1.04 = 54.77316, or 54.77, which would not match the figures
    // printed above it.
    QCOMPARE(texts(p, 9), QStringList{QStringLiteral("54.78")}); // 21.84 + 32.76 + 0.18
    QCOMPARE(texts(p, 8), QStringList{printing::AmountInCapitals(QStringLiteral("54.78"))});
    // Unlike the figures in the lines, the page total starts at its x, so its last field is false.
    QCOMPARE(*placed(p, 9, QStringLiteral("54.78")), (TaxInvoiceText{9, 190, 68, QStringLiteral("54.78"), false}));
    QCOMPARE(*placed(p, 10, QStringLiteral("张三")), (TaxInvoiceText{10, 120, 96, QStringLiteral("张三"), false}));
    QCOMPARE(*placed(p, 11, QStringLiteral("李四")), (TaxInvoiceText{11, 25, 96, QStringLiteral("李四"), false}));

    // A second page has its own total.
    form.rowsText = QStringLiteral("1");
    // With one line a page the second page holds only 乙: 31.50 + 1.26 = 32.76.
    const QList<TaxInvoicePage> split = LayTaxInvoice(lines, form);
    QCOMPARE(split.size(), 3);
    QCOMPARE(texts(split.at(1), 9), QStringList{QStringLiteral("32.76")});
}

// An unchecked item and an empty seller text put nothing on the paper; a seller text that is
// filled goes at its place; a moved position moves the item.
void tst_fShuiPiao::itemsLeftOut()
{
    TaxInvoiceForm form = designForm();
    form.checked[7] = false;
    form.checked[8] = false;
    // Moves the quantity column. The new top applies to the first line and later lines still step
    // down from it, so the second line's quantity stands at 40 + 5 = 45.
    form.left[3] = 100;
    form.top[3] = 40;
    // The four seller texts become items 12 to 15. The second and fourth are empty, so 13 and 15
    // must be missing from the page.
    form.seller = {QStringLiteral("某某医药有限公司"), QString(), QStringLiteral("某市某路1号 0000-1234567"), QString()};
    const QList<TaxInvoicePage> pages = LayTaxInvoice({line(QStringLiteral("甲"), QStringLiteral("2"), QStringLiteral("1")),
                                                       line(QStringLiteral("乙"), QStringLiteral("5"), QStringLiteral("1"))},
                                                      form);
    QCOMPARE(pages.size(), 1);
    const TaxInvoicePage& p = pages.first();
    QVERIFY(texts(p, 7).isEmpty());
    QVERIFY(texts(p, 8).isEmpty());
    // The amounts 2.00 + 5.00 and the taxes 0.08 + 0.20 make 7.28, although the tax column is
    // unchecked.
    QCOMPARE(texts(p, 9), QStringList{QStringLiteral("7.28")}); // the tax still counts in the total
    QCOMPARE(*placed(p, 3, QStringLiteral("5")), (TaxInvoiceText{3, 100, 45, QStringLiteral("5"), true}));
    QCOMPARE(*placed(p, 12, QStringLiteral("某某医药有限公司")), (TaxInvoiceText{12, 35, 76, QStringLiteral("某某医药有限公司"), false}));
    QVERIFY(texts(p, 13).isEmpty());
    QCOMPARE(texts(p, 14).size(), 1);
    QVERIFY(texts(p, 15).isEmpty());
}

// The drawing calls of a page: positions in twips (56.7 a millimetre); figures end at their x,
// so the recording's measure (ASCII half an em, 100 twips at 10 pt) shows in their start.
void tst_fShuiPiao::drawnPage()
{
    TaxInvoiceForm form = designForm();
    // Only name, quantity and page total stay checked, which keeps the recorded call list short
    // enough to compare whole.
    form.checked.fill(false);
    form.checked[0] = form.checked[3] = form.checked[9] = true;
    const QList<TaxInvoicePage> pages = LayTaxInvoice({line(QStringLiteral("甲"), QStringLiteral("2"), QStringLiteral("10.5")),
                                                       line(QStringLiteral("乙"), QStringLiteral("12345"), QStringLiteral("1"))},
                                                      form);
    QCOMPARE(pages.size(), 1);
    print::RecordingSurface surface;
    printing::SlipPage paper(surface, 1);
    DrawTaxInvoicePage(pages.first(), paper);
    // The calls run line by line with the page total last. Millimetres times 56.7 give the
    // positions: 5 is 283.5, 30 is 1701, 35 is 1984.5. The total starts at 190 × 56.7 = 10773
    // without a shift for its width, and it includes the unchecked amounts and taxes: 21.84 +
    // 12838.80.
    QCOMPARE(surface.calls(), (QStringList{
                                  "text 283.5 1701 甲",
                                  "text 6023.6 1701 2",      // 108 × 56.7 − 100
                                  "text 283.5 1984.5 乙",    // 5 mm lower
                                  "text 5623.6 1984.5 12345", // 108 × 56.7 − 500: grows to the left
                                  "text 10773 3855.6 12860.64",
                              }));
}

// Check states, positions and the seller block survive closing; rate, lines per page and names
// start afresh. Unchecking disables the item's position boxes; at load they are all enabled.
void tst_fShuiPiao::settingsKept()
{
    ui::FlexGrid grid;
    {
        // The inner block destroys the first window before the store is read and the second window
        // is made, so the values below can only come from the settings.
        fShuiPiao w(&grid);
        QVERIFY(w.cekP(3)->isChecked());
        QCOMPARE(w.txtL(3)->text(), QStringLiteral("108"));
        w.cekP(3)->setChecked(false);
        QVERIFY(!w.txtL(3)->isEnabled() && !w.txtT(3)->isEnabled());
        w.txtL(0)->setText(QStringLiteral("7.5"));
        w.txtT(12)->setText(QStringLiteral("0")); // a stored 0 keeps the design value
        // The apostrophe checks that a quote character in a name comes back unchanged.
        w.txtName()->setText(QStringLiteral("王'氏药房"));
        w.txtShuiLv()->setText(QStringLiteral("13"));
        w.txtRow()->setText(QStringLiteral("8"));
        w.txtKaiPiao()->setText(QStringLiteral("张三"));
        w.show();
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }
    // Settings are filed under the name of the running program, here the test executable without
    // its suffix.
    const QString app = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QCOMPARE(settings::GetSetting(app, QStringLiteral("PrintShui"), QStringLiteral("Cek3")), QStringLiteral("0"));
    QCOMPARE(settings::GetSetting(app, QStringLiteral("PrintShui"), QStringLiteral("txtL0")), QStringLiteral("7.5"));
    // Written straight into the store to give the next window fractional check states to read; any
    // value that rounds to something other than 0 counts as checked.
    settings::SaveSetting(app, QStringLiteral("PrintShui"), QStringLiteral("Cek5"), QStringLiteral("0.5")); // halves to even: 0
    settings::SaveSetting(app, QStringLiteral("PrintShui"), QStringLiteral("Cek6"), QStringLiteral("1.5")); // 2: checked

    fShuiPiao again(&grid);
    QVERIFY(!again.cekP(3)->isChecked());
    // The stored state is unchecked, yet the boxes are enabled: disabling follows a click or
    // change in the open window, not the loading.
    QVERIFY(again.txtL(3)->isEnabled() && again.txtT(3)->isEnabled());
    QVERIFY(!again.cekP(5)->isChecked());
    QVERIFY(again.cekP(6)->isChecked());
    QCOMPARE(again.txtL(0)->text(), QStringLiteral("7.5"));
    QCOMPARE(again.txtT(12)->text(), QStringLiteral("76"));
    QCOMPARE(again.txtName()->text(), QStringLiteral("王'氏药房"));
    QCOMPARE(again.txtShuiLv()->text(), QStringLiteral("4"));
    QCOMPARE(again.txtRow()->text(), QStringLiteral("6"));
    QCOMPARE(again.txtKaiPiao()->text(), QString());
    // Later slots open windows on the same settings file and measure the design positions with the
    // quantity checked, so the changed values are removed. The zero stored for the top of item 12
    // can stay, since it falls back to the design value.
    settings::DeleteSetting(app, QStringLiteral("PrintShui"), QStringLiteral("Cek3"));
    settings::DeleteSetting(app, QStringLiteral("PrintShui"), QStringLiteral("Cek5"));
    settings::DeleteSetting(app, QStringLiteral("PrintShui"), QStringLiteral("Cek6"));
    settings::DeleteSetting(app, QStringLiteral("PrintShui"), QStringLiteral("txtL0"));
    settings::DeleteSetting(app, QStringLiteral("PrintShui"), QStringLiteral("txtName"));
}

// Through the window and the printer: one job per page; on the paper the name starts at 5 mm,
// the quantity ends at 108 mm, the next line stands 5 mm lower.
void tst_fShuiPiao::printedPdf()
{
    ui::FlexGrid grid;
    fill(grid, 5, {{1, {"Y1", "阿莫西林胶囊", "2", "10.5"}}, {2, {"Y2", "板蓝根", "12345", "1"}},
                   {3, {"Y3", "维生素C", "3", "2"}}});
    fShuiPiao w(&grid);
    // Three lines at two a page give two jobs, the second holding only 维生素C.
    w.txtRow()->setText(QStringLiteral("2"));
    w.resize(w.sizeHint());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
#ifdef QZ_GRAB_DIR
    w.grab().save(QStringLiteral(QZ_GRAB_DIR "/fshuipiao.png"));
#endif

    // Has to exist before the click, as it collects the printed jobs as PDF files in this
    // directory.
    print::PrintScript script(m_dir.filePath(QStringLiteral("pdf")));
    QTest::mouseClick(w.cmdPrint(), Qt::LeftButton);
    QCOMPARE(script.files().size(), 2);

    const QList<Word> first = words(script.files().at(0));
    const auto name = find(first, QStringLiteral("阿莫西林胶囊"));
    const auto qty = find(first, QStringLiteral("2"));
    const auto qty2 = find(first, QStringLiteral("12345"));
    QVERIFY(name && qty && qty2);
    // Measures the distance between two words rather than a position on the sheet, so an offset
    // common to the whole page cancels out. Expected are 103 mm, with 0.6 mm allowed for glyph
    // edges and rounding.
    QVERIFY2(std::abs((qty->xMax - name->xMin) - (108 - 5)) < 0.6, qPrintable(QString::number(qty->xMax - name->xMin)));
    QVERIFY2(std::abs(qty2->xMax - qty->xMax) < 0.6, "right-aligned: a longer number grows to the left");
    QVERIFY(qty2->xMin < qty->xMin);
    QVERIFY2(std::abs((qty2->yMin - qty->yMin) - 5) < 0.6, qPrintable(QString::number(qty2->yMin - qty->yMin)));
    // The parts are the first line's 21.00 + 0.84, then 12345.00 and its 4 % tax of 493.80.
    QVERIFY(find(first, QStringLiteral("12860.64"))); // 21.84 + 12345.00 + 493.80
    QVERIFY(!find(words(script.files().at(1)), QStringLiteral("阿莫西林胶囊")));
    QVERIFY(find(words(script.files().at(1)), QStringLiteral("维生素C")));
    w.close();
}

// The printer set-up prints to a PDF file: both sheets go into it, one page each.
void tst_fShuiPiao::printedToSetUpFile()
{
    ui::FlexGrid grid;
    // Row 2 stays blank, so there are two coded lines, and one line a page makes two sheets.
    fill(grid, 5, {{1, {"Y1", "阿莫西林胶囊", "2", "10.5"}}, {3, {"Y3", "维生素C", "3", "2"}}});
    fShuiPiao w(&grid);
    w.txtRow()->setText(QStringLiteral("1"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("票据.pdf"));
    // The print choice is shared by the program, so the current one is kept and only its file is
    // changed for this print.
    const print::PrintChoice kept = print::CurrentChoice();
    print::PrintChoice toFile = kept;
    toFile.file = chosen;
    print::SetChoice(toFile);
    QTest::mouseClick(w.cmdPrint(), Qt::LeftButton);
    // Restored right after the click and before the checks, because a failing check leaves the
    // function and would let the file choice leak into later tests.
    print::SetChoice(kept);
    const QString text = print::PrintScript::pdfText(chosen);
    // The extracted text has a form feed at the end of a page, so two of them mean two pages in
    // the one file.
    QCOMPARE(text.count(QLatin1Char('\f')), 2);
    QVERIFY2(text.contains(QStringLiteral("阿莫西林胶囊")) && text.contains(QStringLiteral("维生素C")), qPrintable(text));
    w.close();
}

// Sheets the printer did not take are told, with the printer's reason; none is sent.
void tst_fShuiPiao::notPrintedIsTold_data()
{
    // Each row sets the state of the print queue and names the one alert expected, empty for none,
    // with the number of jobs that must reach the spooler.
    QTest::addColumn<bool>("refusing");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<int>("jobs");
    QTest::newRow("taken") << false << true << QString() << 2;
    // Two sheets are due, but the refusal is told once and the spooler must hold no job at all.
    QTest::newRow("queue refusing") << true << true << QStringLiteral("票据没有打印：打印机错误：打印机暂不接受打印作业") << 0;
    QTest::newRow("service not running") << false << false << QStringLiteral("票据没有打印：打印机错误：打印服务没有运行") << 0;
}

void tst_fShuiPiao::notPrintedIsTold()
{
    QFETCH(bool, refusing);
    QFETCH(bool, running);
    QFETCH(QString, alert);
    QFETCH(int, jobs);
    // Alerts are collected across tests, and this function runs once per data row, so the list has
    // to start empty.
    test::clearAlerts();
    ui::FlexGrid grid;
    fill(grid, 5, {{1, {"Y1", "阿莫西林胶囊", "2", "10.5"}}, {3, {"Y3", "维生素C", "3", "2"}}});
    fShuiPiao w(&grid);
    w.txtRow()->setText(QStringLiteral("1"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The scripted queue is set up before it is selected by name, and its state is set before the
    // click that prints to it.
    print::SpoolerScript spooler({QStringLiteral("INVOICE")});
    QVERIFY(print::UsePrinter(QStringLiteral("INVOICE")));
    if (refusing)
        spooler.setState(QStringLiteral("INVOICE"), print::PrinterState::Refusing);
    spooler.setRunning(running);
    QTest::mouseClick(w.cmdPrint(), Qt::LeftButton);
    // Compares the whole list, so a second alert for the second sheet would fail as well as a
    // missing one.
    QCOMPARE(test::alertTexts(), alert.isEmpty() ? QStringList() : QStringList{alert});
    // QCOMPARE wants the same type on both sides, hence the cast of the size to int.
    QCOMPARE(int(spooler.jobs().size()), jobs);
    w.close();
}

// Supplies main() with an application object, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_fShuiPiao)
#include "tst_fshuipiao.moc"

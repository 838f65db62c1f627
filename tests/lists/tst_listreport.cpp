// The list report on its own: how it shapes what it is handed, its page set-up per title in
// PrintSetup, the name/value table of one record, and its preview window.
#include "lists/listreport.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/print/printscript.h"
#include "platform/print/sharedprinter.h"
#include "support/testhelpers.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace qz;
using namespace qz::lists;

namespace {

// Runs the external pdfinfo tool and returns what it prints, waiting at most 30 seconds. If the
// tool cannot be started the result is empty, so the page size checks fail instead of being
// skipped.
QString pdfInfo(const QString& pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdfinfo"), {pdf});
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

// Each test builds its own ListReport and takes it through the same order: set the fields, load
// the content, then RunReport(). With PreviewMode on, RunReport() shows the preview itself; with
// it off, it only lays the pages out, and PrintNow() makes the output.
class tst_ListReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }

    void collectionShapes()
    {
        ListReport report;
        QVERIFY(!report.LoadCollections({}, {QStringLiteral("x")})); // no column, nothing to print
        QVERIFY(report.rows().isEmpty());

        // A short last row is filled up; a list's empty rows stay, a document grid's go.
        QVERIFY(report.LoadCollections({"a", "b"}, {"1", "2", "", "", "3"}));
        // Cells come as one flat list, cut into rows by the number of columns: five cells over two
        // columns make three rows, the last one filled up with an empty cell.
        QCOMPARE(report.rows(), QList<QStringList>({{"1", "2"}, {"", ""}, {"3", ""}}));
        // Has to be set before loading, because empty rows are dropped while the cells are taken
        // in. A cell holding just a blank counts as empty too. Loading again replaces the earlier
        // rows.
        report.DocumentGrid = true;
        QVERIFY(report.LoadCollections({"a", "b"}, {"1", "2", "", " ", "3"}));
        QCOMPARE(report.rows(), QList<QStringList>({{"1", "2"}, {"3", ""}}));

        // Kind 5 turns the table on its side: each column becomes a row of name and value under
        // fixed headings. 位置 has no cell and gets an empty value, and its row stays although
        // DocumentGrid is still on, since the name fills it.
        report.ListKind = 5;
        QVERIFY(report.LoadCollections({"名称", "位置"}, {"中心药房"}));
        QCOMPARE(report.columns(), QStringList({"项目", "内容"}));
        QCOMPARE(report.rows(), QList<QStringList>({{"名称", "中心药房"}, {"位置", ""}}));
    }

    void listViewShownColumnsOnly()
    {
        ListReport report;
        QVERIFY(!report.LoadListView()); // no list
        QTreeWidget list;
        list.setHeaderLabels({"编号", "PWD", "名称"});
        list.addTopLevelItem(new QTreeWidgetItem(QStringList{"01", "secret", "甲"}));
        // Hiding column 1 must take out both its heading and its cells, with the remaining columns
        // still lined up; otherwise the hidden text would end up on paper.
        list.setColumnHidden(1, true);
        report.ListSource = &list;
        QVERIFY(report.LoadListView());
        QCOMPARE(report.columns(), QStringList({"编号", "名称"}));
        QCOMPARE(report.rows(), QList<QStringList>({{"01", "甲"}}));
        report.ListSource = nullptr;
        {
            QTreeWidget gone;
            // The widget is destroyed at the closing brace while the report still names it, so
            // ListSource has to notice that itself; a plain pointer would dangle in the
            // LoadListView() call below.
            report.ListSource = &gone;
        }
        QVERIFY(!report.LoadListView()); // a list closed since is no list
    }

    // The set-up of a title is its own row of PrintSetup; a preview of that title uses it.
    void setupPerTitle()
    {
        test::SharedDataFile file;
        auto rs = file.db().openRecordset(QStringLiteral("PrintSetup"), dao::RecordsetType::Dynaset);
        // Nothing is stored for this title yet, so this is what a title without a row gets.
        const ListReport::Setup defaults = ListReport::readSetup(rs.get(), QStringLiteral("库存药品"));
        QCOMPARE(defaults.layout.pageSize().id(), QPageSize::A4);
        QCOMPARE(defaults.layout.orientation(), QPageLayout::Portrait);

        ListReport::Setup wide = defaults;
        wide.layout.setOrientation(QPageLayout::Landscape);
        wide.layout.setMargins(QMarginsF(10, 12, 10, 12));
        wide.font.setPointSizeF(12);
        ListReport::writeSetup(*rs, QStringLiteral("库存药品"), wide);
        // Only the font size differs from the first write, so reading back 9 together with a row
        // count of 1 shows that the second write landed in the same row.
        wide.font.setPointSizeF(9);
        ListReport::writeSetup(*rs, QStringLiteral("库存药品"), wide); // replaces, adds no second row
        QCOMPARE(file.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"PrintSetup\"")).toInt(), 1);

        const ListReport::Setup read = ListReport::readSetup(rs.get(), QStringLiteral("库存药品"));
        QCOMPARE(read.layout.orientation(), QPageLayout::Landscape);
        QCOMPARE(read.layout.margins(QPageLayout::Millimeter), QMarginsF(10, 12, 10, 12));
        QCOMPARE(read.font.pointSizeF(), 9.0);
        // Another title still gets portrait: the landscape row belongs to its own title only.
        QCOMPARE(ListReport::readSetup(rs.get(), QStringLiteral("药品名录")).layout.orientation(), QPageLayout::Portrait);

        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        // RunReport() and PrintNow() work with the title's own layout, so the program-wide choice
        // is noted here to check at the end that it was put back.
        const QPageLayout before = print::ChosenLayout();
        ListReport report;
        report.ReportTitle = QStringLiteral("库存药品");
        QVERIFY(report.LoadCollections({"名称"}, {"甲"}));
        // The preview and the print job each leave one PDF, so both ways of running the report are
        // checked for the stored landscape.
        report.PreviewMode = true;
        report.RunReport(true, rs.get(), QStringLiteral("库存药品"));
        report.PreviewMode = false;
        report.RunReport(true, rs.get(), QStringLiteral("库存药品"));
        report.PrintNow(1);
        QCOMPARE(script.files().size(), 2);
        // 842 x 595 points is A4 turned to landscape; portrait would read 595 x 842.
        for (const QString& pdf : script.files())
            QVERIFY2(pdfInfo(pdf).contains(QStringLiteral("842 x 595")), qPrintable(pdfInfo(pdf)));
        // The printer set-up's own choice is back for everything else.
        QVERIFY(print::ChosenLayout().isEquivalentTo(before));
    }

    // Kind 5 and the header: three pairs to a line; copies repeat the pages in one job.
    void recordTableAndCopies()
    {
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        ListReport report;
        report.ListKind = 5;
        report.ReportTitle = QStringLiteral("库房资料");
        report.OperatorName = QStringLiteral("李四");
        // Four names, three values: 差价合计 has no value but must still show, and 库房, the fourth
        // pair, must fall to the second line.
        report.HeaderNames = {"进价合计", "售价合计", "差价合计", "库房"};
        report.HeaderValues = {{"进价合计", "100.00"}, {"售价合计", "120.00"}, {"库房", "中心药房"}};
        QVERIFY(report.LoadCollections({"编号", "名称"}, {"01", "中心药房"}));
        report.PreviewMode = false;
        report.RunReport(false, nullptr, report.ReportTitle);
        // Two copies of a one-page report give two form feeds, and both sheets say page 1 of 1:
        // the page count does not grow with the copies.
        report.PrintNow(2);
        const QString text = print::PrintScript::pdfText(script.files().first());
        QCOMPARE(int(text.count(QChar('\f'))), 2);
        QCOMPARE(int(text.count(QStringLiteral("共1页;第1页"))), 2);
        const QStringList lines = text.split(QLatin1Char('\n'));
        // indexOf() with a regular expression must match the whole line, hence the .* at both
        // ends. If no line matches, value(-1) gives an empty string and the check below fails with
        // the full text. simplified() reduces the runs of blanks left by the layout.
        const QString firstPairs = lines.value(int(lines.indexOf(QRegularExpression(QStringLiteral(".*进价合计.*"))))).simplified();
        QVERIFY2(firstPairs.contains(QStringLiteral("进价合计:100.00")) && firstPairs.contains(QStringLiteral("差价合计:"))
                     && !firstPairs.contains(QStringLiteral("库房")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("库房:中心药房")));
        QVERIFY(text.contains(QStringLiteral("项目")) && text.contains(QStringLiteral("制表:李四")));
    }

    // The program's preview window: page set-up only with AllowSetup, nothing saved when nothing changed.
    void previewWindow_data()
    {
        QTest::addColumn<bool>("allow");
        QTest::newRow("allowed") << true;
        QTest::newRow("not allowed") << false;
    }

    void previewWindow()
    {
        QFETCH(bool, allow);
        test::SharedDataFile file;
        auto rs = file.db().openRecordset(QStringLiteral("PrintSetup"), dao::RecordsetType::Dynaset);
        ListReport report;
        report.ReportTitle = QStringLiteral("药品名录");
        report.AllowSetup = allow;
        QVERIFY(report.LoadCollections({"名称"}, {"甲"}));
        bool seen = false;
        // Both flags start as the opposite of what is expected, so a dialog that never opens or a
        // button that is not found fails the test. With `allow` false the buttons must therefore
        // exist and be hidden.
        bool setupVisible = !allow;
        bool fontTool = !allow;
        // RunReport() does not return while the modal preview is open, so the checks are queued
        // first and run inside the dialog's own event loop.
        QTimer::singleShot(0, qApp, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = dialog->windowTitle() == QStringLiteral("药品名录");
            for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
                if (b->text() == QStringLiteral("页面设置 &S"))
                    setupVisible = !b->isHidden();
                if (b->text() == QStringLiteral("字体 &F"))
                    fontTool = !b->isHidden();
            }
            // Closes the preview; without this RunReport() would wait for ever and the test would
            // hang.
            dialog->reject();
        });
        report.PreviewMode = true;
        report.RunReport(true, rs.get(), report.ReportTitle);
        QVERIFY(seen);
        QCOMPARE(setupVisible, allow);
        QCOMPARE(fontTool, allow);
        // The recordset for saving was handed over, yet opening and closing the preview wrote no
        // row.
        QCOMPARE(file.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"PrintSetup\"")).toInt(), 0);
    }

    // The stock table's twelve columns: too wide for A4 portrait, so it prints landscape with
    // every figure, date and heading whole (they were cut to "1…" and "23…").
    void stockTablePrintsWhole()
    {
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        ListReport report;
        report.ListKind = 4;
        report.ReportTitle = QStringLiteral("药品库存表");
        const QStringList names = {"编号", "名称", "规格", "数量", "单位", "批号", "进货日期", "效期", "进价", "售价", "库值(进)", "库值(售)"};
        QStringList cells;
        // Sixty rows of twelve cells, with codes from 0101010 to 0101069. The dates carry a time,
        // which makes them some of the widest cells.
        for (int i = 0; i < 60; ++i)
            cells << QStringLiteral("01010%1").arg(10 + i) << "阿莫西林胶囊(阿莫仙)" << "0.25g*24粒" << "192" << "盒"
                  << "'20240101'" << "2024-01-01 08:00:00" << "2026-12-31 00:00:00" << "120.000" << "135.500"
                  << "23040.000" << "26016.000";
        QVERIFY(report.LoadCollections(names, cells));
        report.PreviewMode = false;
        report.RunReport(false, nullptr, report.ReportTitle);
        report.PrintNow(1);
        const QString pdf = script.files().last();
        QVERIFY2(pdfInfo(pdf).contains(QStringLiteral("842 x 595")), qPrintable(pdfInfo(pdf)));
        const QString text = print::PrintScript::pdfText(pdf);
        // A text that was cut would no longer be found in full. The failure message names the
        // missing text and shows only the first 3000 characters of the PDF's text.
        for (const QString& whole : names + QStringList{"23040.000", "26016.000", "2024-01-01 08:00:00", "0.25g*24粒", "阿莫西林胶囊(阿莫仙)"})
            QVERIFY2(text.contains(whole), qPrintable(whole + QLatin1Char('\n') + text.left(3000)));
        QVERIFY(!text.contains(QStringLiteral("…")));
        // One for each row, so no row is lost or printed twice at a page break.
        QCOMPARE(int(text.count(QStringLiteral("23040.000"))), 60);
    }

    // Wider than landscape paper: more pages across, the code heading each; nothing cut.
    void tooWideGoesAcross()
    {
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        ListReport report;
        QStringList names;
        QStringList cells;
        for (int c = 0; c < 24; ++c)
            names << QStringLiteral("金额%1").arg(c);
        // Each cell is unique, row number first and column number last: row 0, column 5 reads
        // 100000005.00. A lost row or column therefore always shows up as a missing text.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 24; ++c)
                cells << QStringLiteral("%1%2.00").arg(1000000 + r).arg(c, 2, 10, QLatin1Char('0'));
        QVERIFY(report.LoadCollections(names, cells));
        report.PreviewMode = false;
        report.RunReport(false, nullptr, QStringLiteral("宽表"));
        // The count is already known after RunReport(), before anything is printed, and includes
        // the extra pages across; the PDF must have just as many.
        const int pages = report.pageCount();
        QVERIFY(pages >= 2);
        report.PrintNow(1);
        const QString text = print::PrintScript::pdfText(script.files().last());
        QCOMPARE(int(text.count(QChar('\f'))), pages);
        QVERIFY(text.contains(QStringLiteral("共%1页;第%1页").arg(pages)));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 24; ++c)
                QVERIFY2(text.contains(QStringLiteral("%1%2.00").arg(1000000 + r).arg(c, 2, 10, QLatin1Char('0'))),
                         qPrintable(text));
        for (const QString& name : names)
            QVERIFY(text.contains(name));
        QVERIFY(!text.contains(QStringLiteral("…")));
    }

    // Rows from a paged source: the layout reads no more rows than page 1 holds, each page reads
    // its own rows only and prints them in place; a text met only deep in the list, named by the
    // source as a widest, prints whole.
    void pagedRows()
    {
        // Makes its rows on demand and notes each request as first row and count, so the test can
        // tell exactly what the layout and the printing read.
        struct Source : ListRows {
            QString wide = QStringLiteral("复方氨酚烷胺胶囊(感康)加长名称");
            QList<QPair<int, int>> reads;
            int rowCount() override { return 5000; }
            QStringList cells(int first, int count) override
            {
                reads << qMakePair(first, count);
                QStringList out;
                for (int r = first; r < std::min(rowCount(), first + count); ++r)
                    out << QStringLiteral("B%1").arg(r, 4, 10, QLatin1Char('0')) << (r == 4321 ? wide : QStringLiteral("药"))
                        << QStringLiteral("%1.00").arg(r);
                return out;
            }
            // One entry for each column, in column order; the first names no text for the code
            // column. Column widths must come from here, as the wide name sits in row 4321, which
            // the layout does not read.
            QList<QStringList> widestTexts() override { return {{}, {wide}, {QStringLiteral("4999.00")}}; }
        };
        // Shared with the report, so the test can still look at `reads` after the report has used
        // the source.
        auto source = std::make_shared<Source>();
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        ListReport report;
        report.ReportTitle = QStringLiteral("药品库存表");
        QVERIFY(report.LoadRows({"编号", "名称", "金额"}, source));
        QCOMPARE(report.rowCount(), 5000);
        report.PreviewMode = false;
        report.RunReport(false, nullptr, report.ReportTitle);
        const int perPage = report.geometry().rowsPerPage;
        // Portrait, which holds more rows than the paper turned.
        QCOMPARE(report.pageLayout().orientation(), QPageLayout::Portrait);
        QCOMPARE(source->reads, (QList<QPair<int, int>>{{0, perPage}}));
        // Drops the layout's own read, so that what follows counts the printing alone.
        source->reads.clear();
        report.PrintNow(1);
        const int pages = report.pageCount();
        QCOMPARE(int(source->reads.size()), pages);
        // One read per page, in page order, the last one shortened to what is left. With 48 rows
        // to a page, for example, there would be 105 pages and the last would ask for 8 rows from
        // 4992.
        for (int p = 0; p < pages; ++p)
            QCOMPARE(source->reads.at(p), qMakePair(p * perPage, std::min(perPage, 5000 - p * perPage)));
        const QString text = print::PrintScript::pdfText(script.files().last());
        QVERIFY(text.contains(source->wide));
        QVERIFY(!text.contains(QStringLiteral("…")));
        // The page of row 4321 holds it beside its own code.
        const QStringList pageTexts = text.split(QChar('\f'));
        // Row number divided by rows per page gives the page, counted from 0: with 48 rows, 4321
        // is on page 90. This holds because the three columns fit on one sheet across.
        const QString page = pageTexts.value(4321 / perPage);
        QVERIFY(page.contains(QStringLiteral("B4321")) && page.contains(source->wide));
        QCOMPARE(int(text.count(QStringLiteral("B4321"))), 1);
    }

    // A long list's preview shows page 1 having drawn page 1 only; the count comes from the
    // rows; what it held is given back when it closes.
    void previewLaysOutWhatItShows()
    {
        ListReport report;
        report.ReportTitle = QStringLiteral("药品库存表");
        QStringList cells;
        for (int i = 0; i < 60000; ++i)
            cells << QString::number(i) << QStringLiteral("药品%1").arg(i) << QStringLiteral("%1.00").arg(i);
        QVERIFY(report.LoadCollections({"编号", "名称", "金额"}, cells));
        // Lets go of the test's own 180000 cells; the report must not depend on them after
        // loading.
        cells.clear();
        int drawnAtFirst = -1;
        QString label;
        int expected = 0;
        QTimer::singleShot(0, qApp, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // grab() paints the page widget at once, so page 1 is sure to be drawn before the
            // count is taken, even if the window has not painted yet.
            if (QWidget* page = dialog->findChild<QWidget*>(QStringLiteral("previewPage")))
                page->grab();
            drawnAtFirst = report.pagesDrawn();
            // Division rounded up: 47 rows to a page would give 1277 pages for 60000 rows. The
            // geometry is read while the preview is open, before closing it empties the report.
            expected = (60000 + report.geometry().rowsPerPage - 1) / report.geometry().rowsPerPage;
            // Joins the texts of all labels in the dialog, so the comparison below also demands
            // that no label but the page count has any text.
            for (QLabel* l : dialog->findChildren<QLabel*>())
                label += l->text();
            dialog->reject();
        });
        report.PreviewMode = true;
        report.RunReport(false, nullptr, report.ReportTitle);
        // It starts at -1, so a preview that never opened is not mistaken for one that drew
        // nothing.
        QCOMPARE(drawnAtFirst, 1);
        QCOMPARE(label, QStringLiteral("第1页/共%1页").arg(expected));
        QCOMPARE(report.rowCount(), 0);
    }
};

QTEST_MAIN(tst_ListReport)
#include "tst_listreport.moc"

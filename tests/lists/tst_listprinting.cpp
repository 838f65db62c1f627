// The list printing routines: what each hands to the list report (price cells with "元", the
// grid's empty lines, a record's Null fields, header fields only where a printout has them),
// preview against print, errors as alerts, the menu and viewer hooks and the export gate; and
// the whole way to a PDF whose Chinese reads back.
#include "data/shareddata.h"
#include "lists/fPView.h"
#include "lists/listprinting.h"
#include "lists/listreport.h"
#include "lists/recordwindow.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/os/programfolder.h"
#include "platform/print/printscript.h"
#include "platform/ui/flexgrid.h"
#include "shell/core/fmenu.h"
#include "support/testhelpers.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace qz;
using namespace qz::lists;

namespace {

// A document grid: heading row, then rows of cells; `blank` empty lines after them.
void fillGrid(ui::FlexGrid& grid, const QStringList& heading, const QList<QStringList>& rows, int blank = 0)
{
    grid.setCols(int(heading.size()));
    // One heading row, the data rows, then the blanks: three data rows with `blank` 3 make a grid
    // of seven rows, whose last three get no text here.
    grid.setRows(1 + int(rows.size()) + blank);
    for (int c = 0; c < heading.size(); ++c)
        grid.setTextMatrix(0, c, heading.at(c));
    // value(c) gives an empty string past the end of a row, so a test may pass a row shorter than
    // its heading.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < heading.size(); ++c)
            grid.setTextMatrix(r + 1, c, rows.at(r).value(c));
}

// Refills the list from scratch, so one widget can serve several printouts. The list owns the
// items made here and deletes them on clear() or with itself.
void fillList(QTreeWidget& list, const QString& title, const QStringList& heading, const QList<QStringList>& rows)
{
    list.clear();
    list.setColumnCount(int(heading.size()));
    list.setHeaderLabels(heading);
    for (const QStringList& row : rows)
        list.addTopLevelItem(new QTreeWidgetItem(row));
    // The title travels on the widget itself: the menu hooks get only the list and have no other
    // place to find a title, which hooks() relies on.
    list.setProperty("Tag", title);
}

// Three names but only two values: 备注 has none on purpose, to show what happens to a field without
// a value. Both containers are shared by the whole program, so whatever is set here stays until
// init() clears it before the next test.
void setSlipHeader()
{
    PrintFieldNames() = {QStringLiteral("单号"), QStringLiteral("日期"), QStringLiteral("备注")};
    PrintFieldValues() = {{QStringLiteral("单号"), QStringLiteral("RK240101001")},
                          {QStringLiteral("日期"), QStringLiteral("2024-01-01")}};
}

} // namespace

// Each test looks at a printout from one or both of its ends: TheListReport() holds what the
// routine handed over, and PrintScript, working in a temporary folder, holds the PDFs, preview
// titles and job titles that came out. TheListReport() is one shared object that init() does not
// reset, so its contents mean something only after a call that filled it.
class tst_ListPrinting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    // Runs before each test and again before each data row of priceCells(), so header fields or
    // alerts left by one cannot reach the next.
    void init()
    {
        test::clearAlerts();
        PrintFieldNames().clear();
        PrintFieldValues().clear();
        // The name listToPdfReadsBack() expects to find after 制表: in the printed text.
        data::session().CurrentOperator = QStringLiteral("张三");
    }

    // A price cell that is zero, empty or not a number is handed over empty; another number gets 元
    // behind it. The heading alone decides what is a price column, and it has to match whole.
    void priceCells_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("handed");
        QTest::newRow("0") << "进价" << "0" << "";
        QTest::newRow("0.00") << "售价" << "0.00" << "";
        QTest::newRow("empty") << "入库价" << "" << "";
        QTest::newRow("abc") << "出库价" << "abc" << "";
        QTest::newRow("12.5") << "进价" << "12.5" << "12.5元";
        QTest::newRow("-3") << "售价" << "-3" << "-3元";
        // The suffix goes onto the text as it stands, not onto a reformatted number, which would
        // give 12.5元.
        QTest::newRow("12.50 keeps decimals") << "进价" << "12.50" << "12.50元";
        // This heading contains 售价, so matching on part of the heading would wrongly empty the 0.
        QTest::newRow("零售价 is no price column") << "零售价" << "0" << "0";
        QTest::newRow("售价2 is no price column") << "售价2" << "12.5" << "12.5";
        QTest::newRow("blank in heading counts") << "进价 " << "12.5" << "12.5";
    }

    void priceCells()
    {
        QFETCH(QString, heading);
        QFETCH(QString, cell);
        QFETCH(QString, handed);
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        ui::FlexGrid grid;
        // The 序号 cell keeps the line from being empty. Without it, a line whose price is handed
        // over as "" would be dropped as a blank one and there would be no row to compare.
        fillGrid(grid, {QStringLiteral("序号"), heading}, {{QStringLiteral("1"), cell}});
        PrintGridList(QStringLiteral("RK1"), QStringLiteral("2024-01-01"), QString(), true, grid, QStringLiteral("药品入库单"));
        QCOMPARE(TheListReport().rows(), QList<QStringList>({{QStringLiteral("1"), handed}}));
    }

    // Header row only: nothing to list, nothing shown. Empty lines after the data are left out.
    void gridShapes()
    {
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        ui::FlexGrid grid;
        fillGrid(grid, {QStringLiteral("编号"), QStringLiteral("进价")}, {});
        PrintGridList({}, {}, {}, true, grid, QStringLiteral("药品入库单"));
        QVERIFY(script.files().isEmpty());

        // Six lines go in under the heading and two come out. A code with an empty price is still
        // a line; only a line with nothing left in any cell goes, and that is judged after the
        // price cells are converted.
        fillGrid(grid, {QStringLiteral("编号"), QStringLiteral("进价")},
                 {{QStringLiteral("0101001"), QStringLiteral("5")}, {QString(), QStringLiteral("0")},
                  {QStringLiteral("0101002"), QString()}}, 3);
        PrintGridList({}, {}, {}, true, grid, QStringLiteral("药品入库单"));
        QCOMPARE(script.files().size(), 1);
        // The line whose price reads 0 is as empty as the blank lines after it.
        QCOMPARE(TheListReport().rows(),
                 QList<QStringList>({{QStringLiteral("0101001"), QStringLiteral("5元")}, {QStringLiteral("0101002"), QString()}}));
    }

    // The slip's header fields head its grid; a record, a list view and selected rows printed
    // after it get none of them.
    void headerFieldsOnlyWhereThePrintoutHasThem()
    {
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        // Set once and left in place for the whole test, so the printouts without header fields
        // must leave them out themselves rather than find them already cleared.
        setSlipHeader();
        ui::FlexGrid grid;
        fillGrid(grid, {QStringLiteral("名称"), QStringLiteral("数量")}, {{QStringLiteral("阿莫西林胶囊"), QStringLiteral("10")}});
        PrintGridList({}, {}, {}, true, grid, QStringLiteral("药品入库单"));
        QCOMPARE(TheListReport().HeaderNames, PrintFieldNames());
        const QString slip = print::PrintScript::pdfText(script.files().last());
        QVERIFY2(slip.contains(QStringLiteral("单号:RK240101001")), qPrintable(slip));
        QVERIFY(slip.contains(QStringLiteral("备注:"))); // a name without a value still shows

        QTreeWidget list;
        fillList(list, QStringLiteral("库存列表"), {QStringLiteral("名称")}, {{QStringLiteral("阿莫西林胶囊")}});
        PrintListViewList(true, &list, QStringLiteral("库存列表"));
        // The slip printed just before filled these in the same shared report, so the list's
        // printout has to empty them, not merely refrain from setting them.
        QVERIFY(TheListReport().HeaderNames.isEmpty());
        QVERIFY(TheListReport().HeaderValues.isEmpty());
        QVERIFY(!print::PrintScript::pdfText(script.files().last()).contains(QStringLiteral("RK240101001")));

        RegisterListPrinting();
        fPView::printCollectionHook(true, {QStringLiteral("名称")}, {QStringLiteral("甲")}, QStringLiteral("所选"), 1, {});
        QVERIFY(TheListReport().HeaderNames.isEmpty());

        // The reports' summaries keep theirs, and kind 0 is a plain list.
        PrintCollectionList(true, {QStringLiteral("名称")}, {QStringLiteral("甲")}, QStringLiteral("分类统计"), 0);
        // The call passed kind 0 and the report carries 1.
        QCOMPARE(TheListReport().ListKind, 1);
        QCOMPARE(TheListReport().HeaderNames, PrintFieldNames());
        // One title for each of the four calls, in call order: none previewed twice and none was
        // skipped.
        QCOMPARE(script.previewTitles(),
                 QStringList({QStringLiteral("药品入库单"), QStringLiteral("库存列表"), QStringLiteral("所选"), QStringLiteral("分类统计")}));
    }

    void recordAsNameValueTable()
    {
        test::SharedDataFile file;
        file.db().execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\", \"位置\") VALUES ('01', '中心药房', NULL)"));
        auto rs = file.db().openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Dynaset);
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        // Header fields are present while the record prints, which gives the isEmpty() check below
        // something to prove.
        setSlipHeader();
        PrintRecordsetList(true, *rs, QStringLiteral("库房资料"));
        QCOMPARE(script.files().size(), 1);
        const ListReport& report = TheListReport();
        QCOMPARE(report.ListKind, 5);
        QVERIFY(report.HeaderNames.isEmpty());
        // Each field becomes a row of name and value. The checks look for single rows instead of
        // comparing the whole table, so they do not depend on the record's other fields.
        QVERIFY(report.rows().contains(QStringList({QStringLiteral("名称"), QStringLiteral("中心药房")})));
        // Null becomes an empty value, but the field keeps its row.
        QVERIFY(report.rows().contains(QStringList({QStringLiteral("位置"), QString()})));
        const QString text = print::PrintScript::pdfText(script.files().first());
        QVERIFY2(text.contains(QStringLiteral("中心药房")) && text.contains(QStringLiteral("位置")), qPrintable(text));
        QCOMPARE(rs->absolutePosition(), 0); // the record stays current

        // The table's only record is left behind, so this recordset has no current record; the
        // next one, on 计量单位, is expected to have no records at all. Both calls must return without
        // a file and without an alert.
        rs->moveNext(); // past the last: nothing
        PrintRecordsetList(false, *rs, QStringLiteral("库房资料"));
        auto none = file.db().openRecordset(QStringLiteral("计量单位"), dao::RecordsetType::Dynaset);
        PrintRecordsetList(false, *none, QStringLiteral("计量单位"));
        QCOMPARE(script.files().size(), 1);
        QVERIFY(test::alertTexts().isEmpty());
    }

    // A preview is a preview only; printing runs one job after the report.
    void previewAgainstPrint()
    {
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        QTreeWidget list;
        fillList(list, QStringLiteral("药品名录"), {QStringLiteral("编号"), QStringLiteral("名称")},
                 {{QStringLiteral("0101001"), QStringLiteral("阿莫西林胶囊")}});
        PrintListViewList(true, &list, QStringLiteral("药品名录"));
        QCOMPARE(script.previewTitles().size(), 1);
        QVERIFY(script.jobTitles().isEmpty());
        PrintListViewList(false, &list, QStringLiteral("药品名录"));
        // Still the one preview from the first call: printing adds a job title but no preview.
        QCOMPARE(script.previewTitles().size(), 1);
        QCOMPARE(script.jobTitles(), QStringList({QStringLiteral("药品名录")}));
        QVERIFY(print::PrintScript::pdfText(script.files().last()).contains(QStringLiteral("阿莫西林胶囊")));

        QTreeWidget noColumns;
        // A new QTreeWidget starts with one column, so zero has to be set by hand.
        noColumns.setColumnCount(0);
        PrintListViewList(false, &noColumns, QStringLiteral("空"));
        // The preview wrote one PDF and the print job the other; the list without columns added
        // none.
        QCOMPARE(script.files().size(), 2);
    }

    void printerFailureIsAnAlert()
    {
        QTemporaryDir dir;
        print::PrintScript script(dir.filePath("gone"));
        // The folder goes after the script has been set up on it, so the job fails only when it
        // comes to write its output.
        QVERIFY(QDir(dir.filePath("gone")).removeRecursively());
        PrintCollectionList(false, {QStringLiteral("名称")}, {QStringLiteral("甲")}, QStringLiteral("t"), 1);
        QCOMPARE(test::alertTexts().size(), 1);
        QVERIFY2(test::alertTexts().first().contains(QStringLiteral("482")), qPrintable(test::alertTexts().first()));
    }

    void hooks()
    {
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        RegisterListPrinting();
        QTreeWidget list;
        fillList(list, QStringLiteral("分销客户"), {QStringLiteral("名称")}, {{QStringLiteral("华康药店")}});
        // No title is passed, so the one expected below can only come from the Tag that fillList()
        // set.
        shell::MenuHooks().printListViewList(true, &list);
        QCOMPARE(script.previewTitles(), QStringList({QStringLiteral("分销客户")}));

        // No exporter yet: 输出 and 导出 stay off, ExportListView does nothing.
        QVERIFY(!shell::MenuHooks().exportListView);
        ExportListView(&list, QStringLiteral("分销客户"));
        QStringList seen;
        // The lambda holds `seen` by reference and the exporter is kept beyond this call, so it
        // must be taken out again before the test returns; the empty exporter set at the end does
        // that.
        SetListExporter([&seen](QTreeWidget* l, const QString& path, const QString& name) {
            seen << QString::number(l->topLevelItemCount()) << path << name;
            return true;
        });
        QVERIFY(shell::MenuHooks().exportListView);
        shell::MenuHooks().exportListView(&list);
        // One top-level item, the writable folder as path, and the list's Tag as name.
        QCOMPARE(seen, QStringList({QStringLiteral("1"), os::WritableFolder(), QStringLiteral("分销客户")}));
        SetListExporter({});
        QVERIFY(!shell::MenuHooks().exportListView);
    }

    // The whole way: a list of 100 drugs on pages whose heading repeats, read back from the PDF.
    void listToPdfReadsBack()
    {
        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        QList<QStringList> rows;
        // Codes are padded to two digits after the prefix: 1 gives 0101001, 100 gives 01010100.
        // Prices are i * 1.5, so the last row shows the 150.00 looked for below.
        for (int i = 1; i <= 100; ++i)
            rows.append({QStringLiteral("01010%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("阿莫西林胶囊%1").arg(i),
                         QStringLiteral("0.25g*24粒"), QString::number(i * 1.5, 'f', 2)});
        QTreeWidget list;
        fillList(list, QStringLiteral("库存药品一览"), {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("规格"),
                                                  QStringLiteral("售价")}, rows);
        PrintListViewList(false, &list, QStringLiteral("库存药品一览"));
        QCOMPARE(script.files().size(), 1);
        const QString text = print::PrintScript::pdfText(script.files().first());
        // The extracted text has one form feed to a page, so counting them counts the pages.
        const int pages = int(text.count(QChar('\f')));
        QVERIFY2(pages >= 2, qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("共%1页;第1页").arg(pages)));
        // A single arg() replaces both %1 marks, giving total and page the same number: the label
        // of the last page.
        QVERIFY(text.contains(QStringLiteral("共%1页;第%1页").arg(pages)));
        // Once per page exactly, which works because no cell of the list contains the title.
        QCOMPARE(int(text.count(QStringLiteral("库存药品一览"))), pages);
        QCOMPARE(int(text.count(QStringLiteral("规格"))), pages); // the heading on every page
        QVERIFY(text.contains(QStringLiteral("制表:张三")));
        QVERIFY(text.contains(QStringLiteral("打印时间:")));
        // The blank after the 1 matters: without it the text would also be found in 阿莫西林胶囊10 or
        // 阿莫西林胶囊100.
        QVERIFY(text.contains(QStringLiteral("阿莫西林胶囊1 ")) && text.contains(QStringLiteral("阿莫西林胶囊100")));
        QVERIFY(text.contains(QStringLiteral("150.00")));
        // Keeps the PDF for a look by eye, since the temporary folder goes with the test.
        // QFile::copy() does not overwrite, so an existing file at that path stays as it was.
        if (!qEnvironmentVariableIsEmpty("QZ_KEEP_PRINT"))
            QFile::copy(script.files().first(), qEnvironmentVariable("QZ_KEEP_PRINT"));
    }
};

// Makes a QApplication, which the widgets used here need. The moc include after it is required
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(tst_ListPrinting)
#include "tst_listprinting.moc"

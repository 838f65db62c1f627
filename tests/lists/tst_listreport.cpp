// The list report on its own: how it shapes what it is handed, its page set-up per title in
// PrintSetup, the name/value table of one record, and its preview window.
#include "lists/listreport.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/print/printscript.h"
#include "platform/print/sharedprinter.h"
#include "support/testhelpers.h"

#include <QAction>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace qz;
using namespace qz::lists;

namespace {

QString pdfInfo(const QString& pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdfinfo"), {pdf});
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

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
        QCOMPARE(report.rows(), QList<QStringList>({{"1", "2"}, {"", ""}, {"3", ""}}));
        report.DocumentGrid = true;
        QVERIFY(report.LoadCollections({"a", "b"}, {"1", "2", "", " ", "3"}));
        QCOMPARE(report.rows(), QList<QStringList>({{"1", "2"}, {"3", ""}}));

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
        list.setColumnHidden(1, true);
        report.ListSource = &list;
        QVERIFY(report.LoadListView());
        QCOMPARE(report.columns(), QStringList({"编号", "名称"}));
        QCOMPARE(report.rows(), QList<QStringList>({{"01", "甲"}}));
        report.ListSource = nullptr;
        {
            QTreeWidget gone;
            report.ListSource = &gone;
        }
        QVERIFY(!report.LoadListView()); // a list closed since is no list
    }

    // The set-up of a title is its own row of PrintSetup; a preview of that title uses it.
    void setupPerTitle()
    {
        test::SharedDataFile file;
        auto rs = file.db().openRecordset(QStringLiteral("PrintSetup"), dao::RecordsetType::Dynaset);
        const ListReport::Setup defaults = ListReport::readSetup(rs.get(), QStringLiteral("库存药品"));
        QCOMPARE(defaults.layout.pageSize().id(), QPageSize::A4);
        QCOMPARE(defaults.layout.orientation(), QPageLayout::Portrait);

        ListReport::Setup wide = defaults;
        wide.layout.setOrientation(QPageLayout::Landscape);
        wide.layout.setMargins(QMarginsF(10, 12, 10, 12));
        wide.font.setPointSizeF(12);
        ListReport::writeSetup(*rs, QStringLiteral("库存药品"), wide);
        wide.font.setPointSizeF(9);
        ListReport::writeSetup(*rs, QStringLiteral("库存药品"), wide); // replaces, adds no second row
        QCOMPARE(file.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"PrintSetup\"")).toInt(), 1);

        const ListReport::Setup read = ListReport::readSetup(rs.get(), QStringLiteral("库存药品"));
        QCOMPARE(read.layout.orientation(), QPageLayout::Landscape);
        QCOMPARE(read.layout.margins(QPageLayout::Millimeter), QMarginsF(10, 12, 10, 12));
        QCOMPARE(read.font.pointSizeF(), 9.0);
        QCOMPARE(ListReport::readSetup(rs.get(), QStringLiteral("药品名录")).layout.orientation(), QPageLayout::Portrait);

        QTemporaryDir dir;
        print::PrintScript script(dir.path());
        const QPageLayout before = print::SharedPrinter().pageLayout();
        ListReport report;
        report.ReportTitle = QStringLiteral("库存药品");
        QVERIFY(report.LoadCollections({"名称"}, {"甲"}));
        report.PreviewMode = true;
        report.RunReport(true, rs.get(), QStringLiteral("库存药品"));
        report.PreviewMode = false;
        report.RunReport(true, rs.get(), QStringLiteral("库存药品"));
        report.PrintNow(1);
        QCOMPARE(script.files().size(), 2);
        for (const QString& pdf : script.files())
            QVERIFY2(pdfInfo(pdf).contains(QStringLiteral("842 x 595")), qPrintable(pdfInfo(pdf)));
        // The printer set-up's own choice is back for everything else.
        QVERIFY(print::SharedPrinter().pageLayout().isEquivalentTo(before));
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
        report.HeaderNames = {"进价合计", "售价合计", "差价合计", "库房"};
        report.HeaderValues = {{"进价合计", "100.00"}, {"售价合计", "120.00"}, {"库房", "中心药房"}};
        QVERIFY(report.LoadCollections({"编号", "名称"}, {"01", "中心药房"}));
        report.PreviewMode = false;
        report.RunReport(false, nullptr, report.ReportTitle);
        report.PrintNow(2);
        const QString text = print::PrintScript::pdfText(script.files().first());
        QCOMPARE(int(text.count(QChar('\f'))), 2);
        QCOMPARE(int(text.count(QStringLiteral("共1页;第1页"))), 2);
        const QStringList lines = text.split(QLatin1Char('\n'));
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
        bool setupVisible = !allow;
        bool fontTool = !allow;
        QTimer::singleShot(0, qApp, [&] {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = dialog->windowTitle() == QStringLiteral("药品名录");
            setupVisible = fontTool = false;
            for (QAction* a : dialog->findChildren<QAction*>()) {
                const QString text = a->text().remove(QLatin1Char('&'));
                if (text.compare(QStringLiteral("Page setup"), Qt::CaseInsensitive) == 0)
                    setupVisible = a->isVisible();
                if (text == QStringLiteral("字体"))
                    fontTool = true;
            }
            dialog->reject();
        });
        report.PreviewMode = true;
        report.RunReport(true, rs.get(), report.ReportTitle);
        QVERIFY(seen);
        QCOMPARE(setupVisible, allow);
        QCOMPARE(fontTool, allow);
        QCOMPARE(file.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"PrintSetup\"")).toInt(), 0);
    }
};

QTEST_MAIN(tst_ListReport)
#include "tst_listreport.moc"

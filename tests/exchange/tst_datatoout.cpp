// The export front: what a list or a document grid hands to the export window (visible columns,
// rows with a code, whole rows), which window opens how (modeless for lists, modal for grids),
// the refusals, and that each window keeps its own columns and rows.

#include "alerts/AlertRecord.h"
#include "exchange/DataOut.h"
#include "exchange/DataToOut.h"
#include "exchange/exportcommands.h"
#include "platform/dao/database.h"
#include "platform/os/programfolder.h"
#include "platform/ui/commondialogscript.h"
#include "shell/core/activedocument.h"
#include "shell/core/fmenu.h"
#include "shell/core/testdocumentwindow.h"
#include "support/testhelpers.h"
#include "whenshown.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace qz;
using exchange::DataOut;
using exchange::DataToOut;
using test::WhenShown;

namespace {

using Rows = QList<QStringList>;

// A grid of 4 columns (0 序号, 1 编码, 2 名称, 3 数量) with the given widths and lines.
void fillGrid(ui::FlexGrid& g, const QList<int>& widths, const Rows& lines)
{
    g.setCols(4);
    g.setRows(int(lines.size()) + 1);
    const QStringList headings{"序号", "编码", "名称", "数量"};
    for (int c = 0; c < 4; ++c) {
        g.setTextMatrix(0, c, headings[c]);
        g.setColWidth(c, widths[c]);
    }
    for (int r = 0; r < lines.size(); ++r) {
        g.setTextMatrix(r + 1, 0, QString::number(r + 1));
        for (int c = 1; c < 4; ++c)
            g.setTextMatrix(r + 1, c, lines[r][c - 1]);
    }
}

int rowsIn(const QString& path, const QString& table)
{
    return dao::Database::open(path, QString(), true)
        ->scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table))
        .toInt();
}

QTreeWidget* makeList(const QStringList& headers, const Rows& items)
{
    auto* list = new QTreeWidget;
    list->setColumnCount(int(headers.size()));
    if (!headers.isEmpty())
        list->setHeaderLabels(headers);
    for (const QStringList& texts : items)
        list->addTopLevelItem(new QTreeWidgetItem(texts));
    return list;
}

} // namespace

class TestDataToOut : public QObject {
    Q_OBJECT

    test::ToastCloser m_toasts; // toasts raised over a modal window close at once
    std::unique_ptr<test::TestHome> m_home;

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init()
    {
        m_home = std::make_unique<test::TestHome>();
        test::clearAlerts();
    }
    void cleanup()
    {
        test::ToastCloser::closeAll();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<DataOut*>(w))
                delete w;
        m_home.reset();
    }

    // Columns wider than 10 twips; rows whose code (column 1) is not empty, also when column 1
    // itself is hidden; nothing else, and no trailing empty cell.
    void gatherGrid_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<Rows>("lines");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<Rows>("rows");
        const Rows lines{{"0101001", "阿莫西林", "10"}, {"", "备注行", "x"}, {"0101002", "板蓝根", "2"}};
        QTest::newRow("all shown") << QList<int>{600, 1200, 2400, 900} << lines
                                   << QStringList{"序号", "编码", "名称", "数量"}
                                   << Rows{{"1", "0101001", "阿莫西林", "10"}, {"3", "0101002", "板蓝根", "2"}};
        QTest::newRow("10 twips hidden, 11 shown") << QList<int>{10, 11, 0, 900} << lines
                                                   << QStringList{"编码", "数量"}
                                                   << Rows{{"0101001", "10"}, {"0101002", "2"}};
        QTest::newRow("code hidden, still the test") << QList<int>{0, 0, 2400, 0} << lines << QStringList{"名称"}
                                                     << Rows{{"阿莫西林"}, {"板蓝根"}};
        QTest::newRow("no column shown") << QList<int>{10, 10, 0, 5} << lines << QStringList{} << Rows{};
    }
    void gatherGrid()
    {
        QFETCH(QList<int>, widths);
        QFETCH(Rows, lines);
        QFETCH(QStringList, names);
        QFETCH(Rows, rows);
        ui::FlexGrid grid;
        fillGrid(grid, widths, lines);
        const exchange::GridExport out = exchange::GatherGrid(grid);
        QCOMPARE(out.names, names);
        QCOMPARE(out.rows, rows);
    }

    // A list: its columns and every item, to a modeless window that stays open while the call
    // returns; a list without columns is refused.
    void listExport()
    {
        std::unique_ptr<QTreeWidget> none(makeList({}, {}));
        none->setColumnCount(0);
        DataToOut refuse;
        refuse.Lvw = none.get();
        QVERIFY(!refuse.DataOutWhithListView(m_home->path(), QStringLiteral("空")));
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("无内容字段(无列名)")});
        QCOMPARE(alerts::AlertRecord::entries().last().sound, 101);
        QVERIFY(!refuse.window());

        const Rows items{{"1", "阿莫西林"}, {"2", "板蓝根"}, {"3", "川贝"}, {"4", "丹参"}, {"5", "当归"}};
        std::unique_ptr<QTreeWidget> list(makeList({"编号", "名称"}, items));
        list->topLevelItem(2)->setSelected(true); // selected or not, every item goes
        DataToOut out;
        out.Lvw = list.get();
        QVERIFY(out.DataOutWhithListView(m_home->path(), QStringLiteral("药品")));
        QVERIFY(out.window());
        QVERIFY(out.window()->isVisible());
        QVERIFY(!out.window()->isModal());
        QCOMPARE(out.window()->state().ExportNames, (QStringList{"编号", "名称"}));
        QCOMPARE(out.window()->state().ExportRows, items);
        QCOMPARE(out.window()->state().ExportTypes, (QList<int>{10, 10}));
        QCOMPARE(out.window()->state().ExportSizes, (QList<int>{100, 100}));
        QCOMPARE(out.sGetPath(), m_home->path() + QStringLiteral("药品"));

        // A list with columns and no items opens too: its table gets the fields and no rows.
        std::unique_ptr<QTreeWidget> empty(makeList({"编号"}, {}));
        DataToOut second;
        second.Lvw = empty.get();
        QVERIFY(second.DataOutWhithListView(m_home->path(), QStringLiteral("空表")));
        QVERIFY(second.window()->state().ExportRows.isEmpty());
    }

    // Two list windows open at once each write their own columns and rows.
    void stateIsPerWindow()
    {
        std::unique_ptr<QTreeWidget> a(makeList({"编号"}, {{"A1"}, {"A2"}}));
        std::unique_ptr<QTreeWidget> b(makeList({"名称", "规格"}, {{"B", "10g"}}));
        DataToOut first, second;
        first.Lvw = a.get();
        second.Lvw = b.get();
        QVERIFY(first.DataOutWhithListView(m_home->path(), QStringLiteral("甲")));
        QVERIFY(second.DataOutWhithListView(m_home->path(), QStringLiteral("乙")));

        const QString path = m_home->filePath(QStringLiteral("甲.db"));
        ui::CommonDialogScript dialogs;
        dialogs.choose(path);
        QTest::mouseClick(first.window()->CmdOut, Qt::LeftButton);
        QCOMPARE(rowsIn(path, QStringLiteral("甲")), 2);
        QCOMPARE(dao::Database::open(path, QString(), true)->columns(QStringLiteral("甲")).size(), 1);
    }

    // The grid menu's export: the active window's visible columns and coded rows to a modal
    // window over the main window, proposing the document number in the program folder; one
    // column writes exactly its rows. The sales window comes to the front first.
    void documentExport()
    {
        test::TestDocumentWindow doc(shell::DocumentCaption(shell::DocumentKind::Sale));
        shell::SetActiveDocumentForm(doc);
        doc.txtDanHao()->setText(QStringLiteral("XS240301001"));
        fillGrid(*doc.mfG(), {600, 1200, 0, 0}, {{"0101001", "阿莫西林", "10"}, {"", "", ""}, {"0101002", "板蓝根", "2"}});
        QVERIFY(!doc.isVisible());

        const QString path = m_home->filePath(QStringLiteral("XS240301001.db"));
        bool wasShown = false;
        WhenShown<DataOut> write([&](DataOut* w) {
            wasShown = doc.isVisible();
            QVERIFY(w->isModal());
            QCOMPARE(w->state().ExportNames, (QStringList{"序号", "编码"}));
            QCOMPARE(w->state().ExportRows, (Rows{{"1", "0101001"}, {"3", "0101002"}}));
            ui::CommonDialogScript dialogs;
            dialogs.choose(path);
            QTest::mouseClick(w->CmdOut, Qt::LeftButton);
            QCOMPARE(dialogs.shown().at(0).proposedName, os::ProgramFolder() + QStringLiteral("/XS240301001"));
            QTest::mouseClick(w->CmdCanCel, Qt::LeftButton);
        });
        exchange::mnuDataOut_Click();
        QCOMPARE(write.seen, 1);
        QVERIFY(wasShown);
        QCOMPARE(rowsIn(path, QStringLiteral("XS240301001")), 2);

        // One visible column: exactly the coded rows, no empty extra record.
        fillGrid(*doc.mfG(), {0, 1200, 0, 0}, {{"0101001", "", ""}, {"0101002", "", ""}, {"0101003", "", ""}});
        const QString one = m_home->filePath(QStringLiteral("one.db"));
        WhenShown<DataOut> writeOne([&](DataOut* w) {
            ui::CommonDialogScript dialogs;
            dialogs.choose(one);
            QTest::mouseClick(w->CmdOut, Qt::LeftButton);
            w->close();
        });
        exchange::mnuDataOut_Click();
        QCOMPARE(rowsIn(one, QStringLiteral("one")), 3);
    }

    // Nothing to export: no coded row, or no column wider than 10 twips.
    void nothingToExport_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<Rows>("lines");
        QTest::newRow("no coded row") << QList<int>{600, 1200, 2400, 900} << Rows{{"", "备注", "1"}};
        QTest::newRow("all columns narrow") << QList<int>{10, 10, 10, 0} << Rows{{"0101001", "阿莫西林", "1"}};
    }
    void nothingToExport()
    {
        QFETCH(QList<int>, widths);
        QFETCH(Rows, lines);
        test::TestDocumentWindow doc(shell::DocumentCaption(shell::DocumentKind::StockIn));
        shell::SetActiveDocumentForm(doc);
        fillGrid(*doc.mfG(), widths, lines);
        WhenShown<DataOut> never([](DataOut* w) { w->close(); });
        exchange::mnuDataOut_Click();
        QCOMPARE(never.seen, 0);
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("没有资料可导出！")});
        QCOMPARE(alerts::AlertRecord::entries().last().sound, 103);
        QVERIFY(!doc.isVisible()); // only the sales window is brought forward
    }

    // After a save into another folder sGetPath gives that folder with the proposed name.
    void pathAfterTheDialog()
    {
        QDir(m_home->path()).mkdir(QStringLiteral("其他"));
        const QString other = m_home->filePath(QStringLiteral("其他"));
        DataToOut out;
        WhenShown<DataOut> write([&](DataOut* w) {
            ui::CommonDialogScript dialogs;
            dialogs.choose(other + QStringLiteral("/另存.db"));
            QTest::mouseClick(w->CmdOut, Qt::LeftButton);
            w->close();
        });
        QVERIFY(out.DataToOutRows({"编号"}, {{"1"}}, m_home->path(), QStringLiteral("RK1")));
        QCOMPARE(out.sGetPath(), other + QStringLiteral("/RK1"));
    }

    // Rows not as long as the names are refused before any window opens.
    void unevenRowsRefused()
    {
        DataToOut out;
        WhenShown<DataOut> never([](DataOut* w) { w->close(); });
        QVERIFY(!out.DataToOutRows({"编号", "名称"}, {{"1", "阿莫西林"}, {"2"}}, m_home->path(), QStringLiteral("x")));
        QCOMPARE(never.seen, 0);
        QCOMPARE(alerts::AlertRecord::entries().last().sound, 101);
    }

    // The registration sets the grid menu's hook and the list exporter, which enables 输出.
    void registration()
    {
        QStringList commands;
        bool compacted = false;
        exchange::RegisterExportCommands([&](const QString& c, std::function<void()>) { commands << c; },
                                         [&] { compacted = true; });
        QCOMPARE(commands, QStringList{QStringLiteral("mnuDeleteAll_Click")});
        QVERIFY(bool(shell::MenuHooks().dataOut));
        QVERIFY(bool(shell::MenuHooks().exportListView));
        QVERIFY(shell::fmenu::instance().mnuOut->isEnabled());

        std::unique_ptr<QTreeWidget> list(makeList({"编号"}, {{"1"}}));
        list->setProperty("Tag", QStringLiteral("库存列表"));
        shell::MenuHooks().exportListView(list.get());
        DataOut* opened = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<DataOut*>(w); d && d->isVisible())
                opened = d;
        QVERIFY(opened);
        QCOMPARE(opened->state().ExportFileName, QStringLiteral("库存列表"));
        QVERIFY(!compacted);
        shell::fmenu::destroy();
    }
};

QTEST_MAIN(TestDataToOut)
#include "tst_datatoout.moc"

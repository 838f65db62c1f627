// The shared pop-up menus driven as the windows drive them: the grid menu on a real document
// window through ActiveDocumentForm, the list and column menus on a real list through
// CurrentListView, with the alerts they raise and the hooks they hand work to.
#include "alerts/AlertRecord.h"
#include "alerts/cMsg.h"
#include "alerts/fPopTip.h"
#include "widgets/windowlook.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/activedocument.h"
#include "shell/core/fmenu.h"
#include "support/testhelpers.h"
#include "testdocumentwindow.h"
#include "support/shots.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>
#include <QtTest>

using namespace qz;
using shell::fmenu;
using test::TestDocumentWindow;

namespace {

// Gives the tests the one shared menu object. Enabled flags, check marks and item texts set on it
// carry over from one test function to the next, so a test has to set the states it depends on
// before it triggers anything.
fmenu& menus()
{
    return fmenu::instance();
}

// Empty parts are kept, and the expected values count on that: "A,B,C,D," gives five entries, the
// last one empty, and ",,," gives four empty ones. Each entry stands for one grid row, so a
// trailing comma is a blank row and not a slip.
QStringList split(const QString& text)
{
    return text.split(QLatin1Char(','));
}

// Both ends are included, so numbers(1, 4) gives "1" to "4"; with from greater than to the list is
// empty.
QStringList numbers(int from, int to)
{
    QStringList texts;
    for (int i = from; i <= to; ++i)
        texts.append(QString::number(i));
    return texts;
}

// Returns a null string when no alert was recorded. A caller that must tell "no alert" from "alert
// without text" has to look at the number of entries too, as columnValues does.
QString lastAlert()
{
    const auto& entries = alerts::AlertRecord::entries();
    return entries.isEmpty() ? QString() : entries.last().text;
}

// The list belongs to the parent, so it goes when the caller's host widget leaves scope. Items are
// added in the order of rows with sorting not yet switched on, which makes the starting order
// known to the sorting test.
QTreeWidget* makeList(const QStringList& headers, const QList<QStringList>& rows, QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(headers);
    for (const QStringList& row : rows)
        list->addTopLevelItem(new QTreeWidgetItem(row));
    return list;
}

} // namespace

// The test functions share the menu object, the hook table, the active-document reference, the
// current list and the current column. Each test therefore names its own window or list before it
// triggers an item, and the ones that install hooks empty them again. Grid tests drive a
// TestDocumentWindow and compare its columns; list tests drive a QTreeWidget and compare the
// alerts, the order or the look.
class tst_fmenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
    }

    // Compares each menu as one string, so a changed text, a moved item or a lost separator all
    // show up in the same comparison.
    void menuTexts()
    {
        fmenu& m = menus();
        QCOMPARE(fmenu::Caption(), QStringLiteral("菜单栏"));
        QCOMPARE(m.mnuCGJH->title(), QStringLiteral("药品"));
        QCOMPARE(m.MnuPopMenu->title(), QStringLiteral("查看"));
        QCOMPARE(m.mnuColValue->title(), QStringLiteral("列值"));
        // Flattens a menu: a separator becomes "-", any other action its text, joined by "|". An
        // action added to a menu without a change to the expected string fails the test.
        auto texts = [](QMenu* menu) {
            QStringList t;
            for (QAction* a : menu->actions())
                t.append(a->isSeparator() ? QStringLiteral("-") : a->text());
            return t.join(QLatin1Char('|'));
        };
        QCOMPARE(texts(m.mnuCGJH),
                 QStringLiteral("移除行 &R|-|插入行 &I|增加行 &A|全部清除 &M|-|按药品编码升序 &S|按药品编码降序 &J|-|"
                                "导出本单明细表(&O)|-|导出可读入的本单(&W)|读入导出的单据(&I)|-|税票辅助打印(&P)|-|取消 &C"));
        QCOMPARE(texts(m.MnuPopMenu),
                 QStringLiteral("前景色 &F|背景色 &B|字体 &N|-|大图标 &G|小图标 &S|列表 &L|报表 &R|-|多行选择 &M|网格行 &E|-|"
                                "预览 &V|打印 &P|输出 &O|-|刷新 &H"));
        QCOMPARE(texts(m.mnuColValue), QStringLiteral("合计值 &S|最小值 &I|最大值 &A|平均值 &V|-|升序 &C|降序 &D"));
    }

    // In these rows exchange depends on the caption alone: it is true for stock-in and sales,
    // whether editing or browsing, and false for requisition, return and plan.
    void setMenu_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("exchange");
        QTest::newRow("stock-in editing row 3") << QStringLiteral("药品入库") << true << 3 << true;
        QTest::newRow("stock-in browsing") << QStringLiteral("药品入库") << false << 1 << true;
        QTest::newRow("sales editing") << QStringLiteral("药品销售") << true << 12 << true;
        QTest::newRow("requisition editing") << QStringLiteral("药品请领") << true << 2 << false;
        QTest::newRow("return browsing") << QStringLiteral("库存退货") << false << 4 << false;
        QTest::newRow("plan editing") << QStringLiteral("采购计划") << true << 1 << false;
    }
    // Checks what SetMenu derives from its two arguments, from the active window and from the
    // presence of the export hook, and also which items it does not touch.
    void setMenu()
    {
        QFETCH(QString, caption);
        QFETCH(bool, edit);
        QFETCH(int, row);
        QFETCH(bool, exchange);
        TestDocumentWindow window(caption);
        shell::SetActiveDocumentForm(window);
        fmenu& m = menus();
        // States SetMenu must leave alone.
        m.mnuBianMaAsc->setEnabled(true);
        // This item starts enabled and the tax print item disabled. With opposite starting states,
        // a SetMenu that switched both the same way would be caught on one of them.
        m.mnuDataOut->setEnabled(true);
        m.mnuPrintShui->setEnabled(false);

        // 输出 only once the export window is there to take the list.
        m.SetMenu(edit, row);
        // Without the hook the item is disabled even when browsing. With the hook it follows the
        // edit flag: enabled for browsing, disabled for editing.
        QVERIFY(!m.mnuOut->isEnabled());
        shell::MenuHooks().exportListView = [](QTreeWidget*) {};
        m.SetMenu(edit, row);
        // The hook goes before the comparisons because a failing QCOMPARE returns from the
        // function at once and would leave it set for the next data row. The enabled state checked
        // below was already fixed by the second SetMenu call.
        shell::MenuHooks().exportListView = nullptr;
        QCOMPARE(m.mnuRemove->isEnabled(), edit);
        QCOMPARE(m.mnuInser->isEnabled(), edit);
        QCOMPARE(m.mnuAddRow->isEnabled(), edit);
        QCOMPARE(m.mnuClearAll->isEnabled(), edit);
        QCOMPARE(m.mnuOut->isEnabled(), !edit);
        // The row number is written into the text, so row 12 gives 移除第12行. SetMenu has to run
        // again before each pop-up, or the text names an earlier row.
        QCOMPARE(m.mnuRemove->text(), QStringLiteral("移除第%1行").arg(row));
        QCOMPARE(m.mnuInser->text(), QStringLiteral("在第%1行前插入行").arg(row));
        QCOMPARE(m.mnuDataW->isEnabled(), exchange);
        QCOMPARE(m.mnuDataIn->isEnabled(), exchange);
        QVERIFY(m.mnuBianMaAsc->isEnabled());
        // This item is not set above; the check relies on it being enabled already and on SetMenu
        // leaving it so.
        QVERIFY(m.mnuBianMaDisc->isEnabled());
        QVERIFY(m.mnuDataOut->isEnabled());
        QVERIFY(!m.mnuPrintShui->isEnabled());
    }

    // Every row starts from the codes A, B, C, D and one empty, with the names n1 to n5. The names
    // show which original row ended up where, and an empty name marks a newly made row. Removing
    // row 2 thus leaves n1, n3, n4, n5, while inserting before it gives n1, empty, n2 and so on.
    void rowCommands_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("codes");  // column 1 afterwards
        QTest::addColumn<QStringList>("names");  // column 2 afterwards
        // Left empty for stock-in, where the window has no cost grid and the comparison is
        // skipped.
        QTest::addColumn<QStringList>("costs");  // mfg2 column 1 afterwards (sales only)

        const QString in = QStringLiteral("药品入库");
        const QString sale = QStringLiteral("药品销售");
        const QStringList none;
        QTest::newRow("remove row 2") << in << "remove" << 2 << split("A,C,D,") << split("n1,n3,n4,n5") << none;
        QTest::newRow("insert before row 2") << in << "insert" << 2 << split("A,,B,C,D,") << split("n1,,n2,n3,n4,n5")
                                             << none;
        // The current row is 3, yet the new row comes last: appending does not depend on the
        // current row.
        QTest::newRow("append") << in << "append" << 3 << split("A,B,C,D,,") << split("n1,n2,n3,n4,n5,") << none;
        // Row 0 holds the headings, so nothing is removed. The rows are still numbered anew, as
        // the numbering count in rowCommands is checked for this case too.
        QTest::newRow("remove on heading row") << in << "remove" << 0 << split("A,B,C,D,") << split("n1,n2,n3,n4,n5")
                                               << none;
        // The cost grid must lose the same row as the line grid, since the two are matched by row
        // position alone.
        QTest::newRow("sales remove row 1") << sale << "remove" << 1 << split("B,C,D,") << split("n2,n3,n4,n5")
                                            << split("c2,c3,c4,c5");
        QTest::newRow("sales insert before row 3") << sale << "insert" << 3 << split("A,B,,C,D,")
                                                   << split("n1,n2,,n3,n4,n5") << split("c1,c2,,c3,c4,c5");
        QTest::newRow("sales append") << sale << "append" << 1 << split("A,B,C,D,,") << split("n1,n2,n3,n4,n5,")
                                      << split("c1,c2,c3,c4,c5,");
    }
    void rowCommands()
    {
        QFETCH(QString, caption);
        QFETCH(QString, command);
        QFETCH(int, current);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, names);
        QFETCH(QStringList, costs);

        TestDocumentWindow window(caption);
        window.setLines(split("A,B,C,D,"));
        // The row commands take their target from the grid's current row, not from the number last
        // passed to SetMenu.
        window.mfG()->setRow(current);
        shell::SetActiveDocumentForm(window);
        // Taken after setLines, which numbers the rows itself; the difference measured later is
        // then due to the command alone.
        const int numberingsBefore = window.numberings;

        fmenu& m = menus();
        QAction* action = command == "remove" ? m.mnuRemove : command == "insert" ? m.mnuInser : m.mnuAddRow;
        // Triggering a disabled QAction does nothing, and the enabled state is whatever an earlier
        // SetMenu call left behind.
        action->setEnabled(true);
        action->trigger();

        QCOMPARE(window.column(1), codes);
        QCOMPARE(window.column(2), names);
        // Rows are numbered anew after every row command.
        QCOMPARE(window.numberings, numberingsBefore + 1);
        // Column 0 must run from 1 without gaps to the last row. After an insert into five rows
        // that means 1 to 6.
        QCOMPARE(window.column(0), numbers(1, int(codes.size())));
        if (window.mfg2()) {
            QCOMPARE(window.mfg2()->rows(), window.mfG()->rows());
            QCOMPARE(window.column(1, true), costs);
        }
    }

    // The item hands the work to the window's DoClear. That drops all data rows, and the numbering
    // then pads the grid back to MinRows, so four empty data rows remain under the heading: hence
    // the three commas.
    void clearAll()
    {
        TestDocumentWindow window(QStringLiteral("库存盘点"));
        window.setLines(split("A,B"));
        shell::SetActiveDocumentForm(window);
        menus().mnuClearAll->setEnabled(true);
        menus().mnuClearAll->trigger();
        QCOMPARE(window.clears, 1);
        QCOMPARE(window.column(1), split(",,,"));
    }

    // Each case has exactly four codes, which fills the grid to MinRows without padding. Column 0
    // is not renumbered by a sort, so sortedNumbers reads as the original row numbers in their new
    // order: 0103, empty, 0101, 0102 become rows 3, 4, 1, 2.
    void sortByCode_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("sortedCodes");
        QTest::addColumn<QStringList>("sortedNumbers"); // column 0 travels with its row

        const QString in = QStringLiteral("药品入库");
        const QString sale = QStringLiteral("药品销售");
        QTest::newRow("ascending, empty last") << in << true << split("0103,,0101,0102")
                                               << split("0101,0102,0103,") << split("3,4,1,2");
        QTest::newRow("ascending keeps equal codes in order") << in << true << split("0102,0101,0102,0101")
                                                              << split("0101,0101,0102,0102") << split("2,4,1,3");
        // Codes below 99999999 are sorted to the front; the rest follow in the order they had. So
        // 199999999 from row 1 stays ahead of 99999999 from row 3, although it is larger.
        QTest::newRow("ascending leaves 99999999 and above unordered")
            << in << true << split("199999999,0102,99999999,0101")
            << split("0101,0102,199999999,99999999") << split("4,2,1,3");
        // A text such as abc counts as 0 and comes before 0101, while the truly empty rows 1 and 4
        // go to the end in their old order.
        QTest::newRow("ascending: a code reading 0 does not pull empty rows up")
            << in << true << split(",abc,0101,")
            << split("abc,0101,,") << split("2,3,1,4");
        QTest::newRow("descending, empty last") << in << false << split("0101,0103,,0102")
                                                << split("0103,0102,0101,") << split("2,4,1,3");
        // Descending, only codes above 0 are ordered. Empty, abc and -5 all count as not sortable
        // and keep their order behind 0101, giving rows 3, 1, 2, 4.
        QTest::newRow("descending puts codes that are no number with the empty rows")
            << in << false << split(",abc,0101,-5")
            << split("0101,,abc,-5") << split("3,1,2,4");
        QTest::newRow("sales ascending") << sale << true << split("0103,,0101,0102")
                                         << split("0101,0102,0103,") << split("3,4,1,2");
        QTest::newRow("sales descending") << sale << false << split("0101,0103,,0102")
                                          << split("0103,0102,0101,") << split("2,4,1,3");
    }
    // Checks that whole rows move: number, code, name and, on a sales window, all four cost
    // columns.
    void sortByCode()
    {
        QFETCH(QString, caption);
        QFETCH(bool, ascending);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, sortedCodes);
        QFETCH(QStringList, sortedNumbers);

        TestDocumentWindow window(caption);
        window.setLines(codes);
        // Guards the test data: with a padding row the expected lists, which cover four rows,
        // would no longer match the grid.
        QCOMPARE(window.mfG()->rows(), TestDocumentWindow::MinRows);
        shell::SetActiveDocumentForm(window);
        const int numberingsBefore = window.numberings;

        (ascending ? menus().mnuBianMaAsc : menus().mnuBianMaDisc)->trigger();

        QCOMPARE(window.column(1), sortedCodes);
        QCOMPARE(window.column(0), sortedNumbers);
        QCOMPARE(window.numberings, numberingsBefore); // no renumbering
        QStringList names;
        // The names and the costs were written with their original row number, so the expected
        // order follows from sortedNumbers: 3,4,1,2 gives n3, n4, n1, n2.
        for (const QString& n : sortedNumbers)
            names.append(QStringLiteral("n") + n);
        QCOMPARE(window.column(2), names);
        if (window.mfg2()) {
            QStringList costs;
            for (const QString& n : sortedNumbers)
                costs.append(QStringLiteral("c") + n);
            for (int c = 1; c <= 4; ++c)
                QCOMPARE(window.column(c, true), costs);
        }
    }

    // 1e999 is beyond the range of a double. The sort gives up and leaves the grid as it was: 0102
    // still stands before 0101, which a finished sort would have swapped. The fourth, empty entry
    // is the padding row.
    void sortStopsOnUnreadableCode()
    {
        TestDocumentWindow window(QStringLiteral("药品入库"));
        window.setLines(split("0102,1e999,0101"));
        shell::SetActiveDocumentForm(window);
        menus().mnuBianMaAsc->trigger();
        QCOMPARE(window.column(1), split("0102,1e999,0101,"));
    }

    // The menu acts on the window whose activation came last, never on the sales window's
    // cost grid from an earlier pop-up, and on nothing once that window has closed.
    void actsOnTheActiveWindowOnly()
    {
        TestDocumentWindow sales(QStringLiteral("药品销售"));
        sales.setLines(split("0102,0101"));
        TestDocumentWindow requisition(QStringLiteral("药品请领"));
        requisition.setLines(split("0202,0201"));
        // Sales is named first so that its cost grid could be a leftover target; requisition,
        // named second, has no cost grid of its own.
        shell::SetActiveDocumentForm(sales);
        shell::SetActiveDocumentForm(requisition);

        menus().mnuBianMaAsc->trigger();
        QCOMPARE(requisition.column(1), split("0201,0202,,"));
        QCOMPARE(sales.column(1), split("0102,0101,,"));
        QCOMPARE(sales.column(1, true), split("c1,c2,,"));

        {
            // The window is destroyed at the end of this block while it is the active one, which
            // leaves the reference reading as none for the checks that follow.
            TestDocumentWindow loss(QStringLiteral("药品损耗"));
            shell::SetActiveDocumentForm(loss);
        }
        QVERIFY(shell::ActiveDocumentForm().isNone());
        fmenu& m = menus();
        for (QAction* a : {m.mnuRemove, m.mnuInser, m.mnuAddRow, m.mnuClearAll, m.mnuBianMaAsc, m.mnuBianMaDisc,
                           m.mnuPrintShui}) {
            // Enabled by hand so that each trigger really reaches its handler; on a disabled item
            // the loop would prove nothing.
            a->setEnabled(true);
            a->trigger();
        }
        // With no active document the exchange items are disabled even though the edit flag is
        // true.
        m.SetMenu(true, 1);
        QVERIFY(!m.mnuDataW->isEnabled());
        // Still the order from the sort above: with no active window the commands do not fall back
        // to the one named earlier.
        QCOMPARE(requisition.column(1), split("0201,0202,,"));
        QCOMPARE(requisition.clears, 0);
    }

    // The out hook records the caption of the active document, showing that the reference can be
    // used from inside a hook.
    void exchangeHooks()
    {
        QStringList calls;
        shell::MenuHooks().dataOut = [&] { calls << "out:" + shell::ActiveDocumentForm().Caption(); };
        shell::MenuHooks().dataWrite = [&] { calls << "write"; };
        shell::MenuHooks().dataRead = [&] { calls << "read"; };
        TestDocumentWindow window(QStringLiteral("药品入库"));
        shell::SetActiveDocumentForm(window);
        fmenu& m = menus();
        // Needed for the write and read items: a stock-in window enables them even while browsing.
        m.SetMenu(false, 1);
        m.mnuDataOut->trigger();
        m.mnuDataW->trigger();
        m.mnuDataIn->trigger();
        // Calling the handler directly must do the same as triggering the item, which is why the
        // out entry is expected twice.
        m.mnuDataOut_Click();
        QCOMPARE(calls, QStringList({"out:药品入库", "write", "read", "out:药品入库"}));
        // Empties the whole hook table. The lambdas hold references to the local calls list and
        // must not outlive this function.
        shell::MenuHooks() = {};
        m.mnuDataOut->trigger(); // no hook: nothing happens
    }

    // Columns count from 1, as the current column header does, so 3 is 数量. The text abc counts as
    // 0 but still as an item: the sum is 12.5 + 0 + 7 = 19.5, the average 19.5 / 3 = 6.5 and the
    // smallest 0.
    void columnValues_data()
    {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("alert"); // "" = nothing shown

        const QList<QStringList> three{{"A", "x", "12.5"}, {"B", "y", "abc"}, {"C", "z", "7"}};
        QTest::newRow("sum") << three << 3 << "mnuSum" << QStringLiteral("数量 合计数:19.5");
        QTest::newRow("average") << three << 3 << "mnuAVG" << QStringLiteral("数量 平均数:6.5");
        QTest::newRow("largest") << three << 3 << "mnuMax" << QStringLiteral("数量 最大数:12.5");
        QTest::newRow("smallest") << three << 3 << "mnuMin" << QStringLiteral("数量 最小数:0");
        // A single negative value shows that the search for the largest starts from the items and
        // not from 0.
        QTest::newRow("largest of one item") << QList<QStringList>{{"A", "", "-3.25"}} << 3 << "mnuMax"
                                             << QStringLiteral("数量 最大数:-3.25");
        QTest::newRow("first column") << QList<QStringList>{{"2", "", ""}, {"40", "", ""}} << 1 << "mnuSum"
                                      << QStringLiteral("编号 合计数:42");
        QTest::newRow("sum of empty list") << QList<QStringList>{} << 2 << "mnuSum"
                                           << QStringLiteral("名称 合计数:0");
        // An empty list has a sum of 0, which is shown, but no average or extreme value, so those
        // items raise no alert.
        QTest::newRow("average of empty list") << QList<QStringList>{} << 2 << "mnuAVG" << QString();
        QTest::newRow("largest of empty list") << QList<QStringList>{} << 2 << "mnuMax" << QString();
        // Column 4 lies past the three headers and 0 means none is chosen; both are ignored
        // without an alert.
        QTest::newRow("no such column") << three << 4 << "mnuSum" << QString();
        QTest::newRow("no column chosen") << three << 0 << "mnuSum" << QString();
    }
    void columnValues()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(int, column);
        QFETCH(QString, item);
        QFETCH(QString, alert);

        QWidget host;
        QTreeWidget* list = makeList({"编号", "名称", "数量"}, rows, &host);
        widgets::CurrentListView() = list;
        shell::CurrentColumnHeader() = column;
        alerts::AlertRecord::clear();

        // Looks the item up by its object name, so the names in the data rows must match those
        // given to the actions in this menu.
        menus().mnuColValue->findChild<QAction*>(item)->trigger();

        if (alert.isEmpty()) {
            QVERIFY(alerts::AlertRecord::entries().isEmpty());
        } else {
            // Exactly one alert: the record was emptied just before the trigger, so no earlier
            // alert can satisfy this.
            QCOMPARE(alerts::AlertRecord::entries().size(), 1);
            QCOMPARE(lastAlert(), alert);
            QCOMPARE(alerts::AlertRecord::entries().last().duration, 3000);
            QCOMPARE(alerts::AlertRecord::entries().last().sound, int(alerts::AlertSoundNotice));
        }
    }

    void sortByColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("firstColumn");
        QTest::newRow("ascending by name") << 2 << "mnuAce" << split("C,A,B");
        QTest::newRow("descending by name") << 2 << "mnuDec" << split("B,A,C");
        QTest::newRow("ascending by code") << 1 << "mnuAce" << split("A,B,C");
    }
    // The current column counts from 1 while QTreeWidget counts from 0, so column 2 sorts by the
    // names. Ascending a, b, c then gives C, A, B in the first column.
    void sortByColumn()
    {
        QFETCH(int, column);
        QFETCH(QString, item);
        QFETCH(QStringList, firstColumn);
        QWidget host;
        QTreeWidget* list = makeList({"编号", "名称"}, {{"B", "c"}, {"A", "b"}, {"C", "a"}}, &host);
        widgets::CurrentListView() = list;
        shell::CurrentColumnHeader() = column;
        menus().mnuColValue->findChild<QAction*>(item)->trigger();
        QStringList order;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            order.append(list->topLevelItem(i)->text(0));
        QCOMPARE(order, firstColumn);
        QVERIFY(list->isSortingEnabled());
    }

    void listToggles()
    {
        QWidget host;
        QTreeWidget* first = makeList({"编号"}, {{"A"}}, &host);
        QTreeWidget* second = makeList({"编号"}, {{"A"}}, &host);
        fmenu& m = menus();
        // A trigger flips the check mark of a checkable action before its handler runs. Starting
        // from unchecked makes the first trigger mean on; setChecked itself does not emit
        // triggered.
        m.mnuMuliSel->setChecked(false);
        m.mnuGridLines->setChecked(false);

        widgets::CurrentListView() = first;
        m.mnuMuliSel->trigger();
        m.mnuGridLines->trigger();
        QVERIFY(m.mnuMuliSel->isChecked());
        QCOMPARE(first->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(shell::ListGridLines(first));

        // The check marks belong to the menu: the next list flips from the last choice.
        widgets::CurrentListView() = second;
        m.mnuMuliSel->trigger();
        m.mnuGridLines->trigger();
        // The second trigger unchecks the items, so this list gets single selection and no grid
        // lines, although it never had the other setting. The first list keeps what it was given.
        QCOMPARE(second->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(!shell::ListGridLines(second));
        QCOMPARE(first->selectionMode(), QAbstractItemView::ExtendedSelection);
    }

    void listLookItems()
    {
        QWidget host;
        QTreeWidget* list = makeList({"编号", "名称"}, {{"A", "甲"}}, &host);
        widgets::CurrentListView() = list;
        fmenu& m = menus();

        // Large icons hide the header and the report view brings it back, so the order of these
        // two triggers matters for the checks.
        m.mnuLargeView->trigger();
        QVERIFY(list->isHeaderHidden());
        m.mnuReport->trigger();
        QVERIFY(!list->isHeaderHidden());

        widgets::LookDialogScript script;
        // One cancel for each of the three dialogs opened below, in the order of the triggers; the
        // script records the kind of each dialog shown.
        script.cancel().cancel().cancel();
        m.mnuForeColor->trigger();
        m.nnuBackColor->trigger();
        m.mnuFont->trigger();
        QCOMPARE(script.shown().size(), 3);
        QCOMPARE(script.shown()[0].kind, widgets::LookDialogScript::Shown::Color);
        QCOMPARE(script.shown()[1].kind, widgets::LookDialogScript::Shown::Color);
        QCOMPARE(script.shown()[2].kind, widgets::LookDialogScript::Shown::Font);
    }

    void listHooks()
    {
        QWidget host;
        QTreeWidget* list = makeList({"编号"}, {{"A"}}, &host);
        widgets::CurrentListView() = list;
        QStringList calls;
        auto& hooks = shell::MenuHooks();
        // Each call is noted as kind, right list and wait cursor, the last two as 1 or 0. The
        // expected preview:1:1 and print:1:0 mean that the list shows the wait cursor during a
        // preview but not while printing.
        hooks.printListViewList = [&](bool preview, QTreeWidget* l) {
            calls << QStringLiteral("%1:%2:%3").arg(preview ? "preview" : "print").arg(l == list)
                         .arg(l->cursor().shape() == Qt::WaitCursor);
        };
        hooks.exportListView = [&](QTreeWidget* l) { calls << QStringLiteral("export:%1").arg(l == list); };
        // Throws after noting the call. The trigger must still return normally, so the menu item
        // has to keep the exception from reaching the caller.
        hooks.refreshListViewer = [&] {
            calls << "refresh";
            throw std::runtime_error("source gone");
        };
        fmenu& m = menus();
        m.mnuPreView->trigger();
        m.mnuPrint->trigger();
        // Enabled by hand because SetMenu, which decides this from the edit flag and the hook, is
        // not called here.
        m.mnuOut->setEnabled(true);
        m.mnuOut->trigger();
        m.mnuRrush->trigger();
        QCOMPARE(calls, QStringList({"preview:1:1", "print:1:0", "export:1", "refresh"}));
        // The wait cursor set for the preview must be gone again once the items have run.
        QCOMPARE(list->cursor().shape(), Qt::ArrowCursor);
        // hooks is a reference to the shared table, so this empties the real one before calls and
        // list, which the lambdas refer to, go out of scope.
        hooks = {};
    }

    // Saves a picture of each menu. SetMenu runs first so that the grid menu shows the texts for
    // row 3 in its editing state.
    void grabMenus()
    {
        TestDocumentWindow window(QStringLiteral("药品入库"));
        window.show();
        shell::SetActiveDocumentForm(window);
        fmenu& m = menus();
        m.SetMenu(true, 3);
        const struct {
            QMenu* menu;
            const char* file;
        } shots[] = {{m.mnuCGJH, "fmenu_grid.png"},
                     {m.MnuPopMenu, "fmenu_list.png"},
                     {m.mnuColValue, "fmenu_column.png"}};
        for (const auto& shot : shots) {
            // popup returns at once, unlike exec, which would block here until the menu closed.
            // The wait that follows is needed so that the menu is on screen before it is grabbed.
            shot.menu->popup(window.mapToGlobal(QPoint(40, 40)));
            QVERIFY(QTest::qWaitForWindowExposed(shot.menu));
            QVERIFY(shot.menu->grab().save(qz::test::shotPath(QString::fromLatin1(shot.file))));
            shot.menu->hide();
        }
    }

    // Qt Test calls this after the last test function. The menus are widgets and have to be
    // destroyed while the application object still exists.
    void cleanupTestCase()
    {
        fmenu::destroy();
        QVERIFY(!fmenu::exists());
    }
};

// Supplies main with a QApplication, which the menus and windows need. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_fmenu)
#include "tst_fmenu.moc"

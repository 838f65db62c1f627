// 资料视图 driven offscreen on a small data file: the tree's nodes, 紧缺/超额 per drug over all
// rooms, the category nodes added once, the drug lists of a group and of a subclass without
// groups, a room's stock, expired batches, a failed node query, the right and the unload hook.

#include "reports/fView.h"
#include "reports/reportsmenu_money.h"
#include "support/testhelpers.h"

#include "data/shareddata.h"
#include "masterdata/fZLMingLu.h"
#include "platform/runtime/dates.h"
#include "support/shots.h"

#include <QDir>
#include <QTest>
#include <QLabel>
#include <QTreeWidget>

using namespace qz;
using namespace qz::reports;

namespace {

// Reads the top-level rows only, in the order shown, so a comparison checks the number and order
// of rows as well as their text.
QStringList column(QTreeWidget* list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

// A null item gives an empty list, so a node that was not found shows up as a failed comparison
// instead of a crash.
QStringList childKeys(QTreeWidgetItem* item)
{
    QStringList out;
    for (int i = 0; item && i < item->childCount(); ++i)
        out << fView::keyOf(item->child(i));
    return out;
}

} // namespace

// The slots run in the order declared and build on one another: the root is checked before nodes()
// inserts rooms, nodes() opens the view that the later tests click in, and refusedRight() relies
// on the state failedQueryEmptiesTheList() leaves. A slot moved or run alone may lack its data or
// its view.
class tst_FView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rootAloneWithoutStoreRooms();
    void nodes();
    void shortAndExcessPerDrug();
    void categoriesAddedOnce();
    void roomStockAndExpired();
    void failedQueryEmptiesTheList();
    void refusedRight();
    void unloadRunsTheHook();

private:
    fView* click(const QStringList& path);
    std::unique_ptr<test::SharedDataFile> m_file;
    // Null until nodes() runs, so click() may only be used after it. The pointer is not owned
    // here; cleanupTestCase() closes the view through fView.
    fView* m_view = nullptr;
};

void tst_FView::initTestCase()
{
    test::useScriptedBoxes();
    // Fixes today at 9 March 2026, which puts the batch expiring on the 8th in the past and the
    // one expiring on the 9th not yet.
    rt::SetTodayForTesting(QDate(2026, 3, 9));
    m_file = std::make_unique<test::SharedDataFile>();
    auto& s = data::Shared();
    // Opened as an updatable recordset, because refusedRight() edits the operator's right through
    // it.
    s.UsersRs = s.MainDatabase->openRecordset(QStringLiteral("Users"), dao::RecordsetType::Dynaset);
    test::logIn(QStringLiteral("admin"));
}

void tst_FView::cleanupTestCase()
{
    rt::ResetToday();
    fView::closeView();
    if (masterdata::fZLMingLu::exists())
        delete masterdata::fZLMingLu::instance();
    m_file.reset();
}

void tst_FView::rootAloneWithoutStoreRooms()
{
    fView view;
    QCOMPARE(view.tvTreeView->topLevelItemCount(), 1);
    QCOMPARE(view.tvTreeView->topLevelItem(0)->text(0), QStringLiteral("药品管理系统"));
    QCOMPARE(view.tvTreeView->topLevelItem(0)->childCount(), 0);
}

void tst_FView::nodes()
{
    // The drug codes spell out their place in the tree: 1205001 is class 1, subclass 2, group 05,
    // and 1300001 is class 1, subclass 3 with 00 for no group. The amounts lie on different sides
    // of the limits: 1205001 totals 16 against 5 to 10, 1205002 has 50 against 0 to 100, and
    // 1300001 has no stock against a lower limit of 3.
    m_file->db().execute(QString::fromUtf8(R"SQL(
        INSERT INTO "库房资料"("编号", "名称") VALUES ('01', '药房'), ('02', 'SR');
        INSERT INTO "Prod_Dept"("编号", "名称") VALUES ('1', '西药');
        INSERT INTO "Prod_Type"("Dept_No", "编号", "名称") VALUES ('1', '2', '抗生素'), ('1', '3', '维生素');
        INSERT INTO "Prod_Seek"("Dept_No", "Prod_Type", "编号", "名称") VALUES ('1', '2', '05', '青霉素类');
        INSERT INTO "药品名录"("编号", "名称", "上限", "下限") VALUES
            ('1205001', '阿莫西林', 10, 5), ('1205002', '氨苄西林', 100, 0), ('1300001', '维生素C', 100, 3);
        INSERT INTO "FCKC"("Index", "库房", "编号", "名称", "数量", "进价", "效期") VALUES
            ('a', '01', '1205001', '阿莫西林', 8, 0.50124, '2026-03-08 00:00:00'),
            ('b', '02', '1205001', '阿莫西林', 8, 1, '2026-03-09 00:00:00'),
            ('c', '01', '1205002', '氨苄西林', 50, 1, '2027-01-01 00:00:00');
        CREATE TABLE "临时表"("x");
        CREATE VIEW "我的查询" AS SELECT "编号", "名称" FROM "药品名录";
    )SQL"));
    m_view = fView::showView();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    QTreeWidgetItem* root = m_view->tvTreeView->topLevelItem(0);
    QCOMPARE(childKeys(root), (QStringList{QStringLiteral("基本资料"), QStringLiteral("YF"), QStringLiteral("药库报表"),
                                          QStringLiteral("所有表"), QStringLiteral("查询报表")}));
    QCOMPARE(childKeys(m_view->node(QStringLiteral("基本资料"))),
             (QStringList{QStringLiteral("SR"), QStringLiteral("YK"), QStringLiteral("JL"), QStringLiteral("ML"), QStringLiteral("GH")}));
    // Rooms: text the code, key the name; a room named like a fixed node of another group.
    QTreeWidgetItem* stock = m_view->node(QStringLiteral("YF"));
    QCOMPARE(childKeys(stock), (QStringList{QStringLiteral("药房"), QStringLiteral("SR")}));
    QCOMPARE(stock->child(1)->text(0), QStringLiteral("02"));
    const QStringList tables = childKeys(m_view->node(QStringLiteral("所有表")));
    // The group holds the file's own 入库资料 and the table created above alike, but leaves out FCKC
    // and Users, which exist in the file too.
    QVERIFY(tables.contains(QStringLiteral("入库资料")));
    QVERIFY(tables.contains(QStringLiteral("临时表")));
    QVERIFY(!tables.contains(QStringLiteral("FCKC")));
    QVERIFY(!tables.contains(QStringLiteral("Users")));
    QCOMPARE(childKeys(m_view->node(QStringLiteral("查询报表"))),
             (QStringList{QStringLiteral("我的查询"), QStringLiteral("过期药品")}));
    QVERIFY(m_view->Img->isVisible());
    QVERIFY(!m_view->Lvw->isVisible());
}

fView* tst_FView::click(const QStringList& path)
{
    // Each key is looked up under the node found for the previous one, starting without a parent.
    // The full path matters because keys repeat: SR is both a node of 基本资料 and a room under YF.
    QTreeWidgetItem* item = nullptr;
    for (const QString& key : path)
        item = m_view->node(key, item);
    if (!item)
        qWarning("no node %s", qPrintable(path.join(u'/')));
    // Calls the handler directly, so branches need not be expanded or scrolled into view for the
    // click to work.
    m_view->tvTreeView_NodeClick(item);
    return m_view;
}

void tst_FView::shortAndExcessPerDrug()
{
    // 阿莫西林 has 8 + 8 in two rooms: over its 上限 10 only as a whole; 维生素C has no batch
    // and is short of its 下限 3.
    click({QStringLiteral("药库报表"), QStringLiteral("FY")});
    QCOMPARE(column(m_view->Lvw, 0), QStringList{QStringLiteral("1205001")});
    QCOMPARE(m_view->Lvw->topLevelItem(0)->text(3), QStringLiteral("16.00"));
    click({QStringLiteral("药库报表"), QStringLiteral("JQ")});
    // The two others are not short: 16 is above 5 and 50 is above 0. A drug without any batch must
    // count as 0 in stock; a join on the batches alone would lose it here.
    QCOMPARE(column(m_view->Lvw, 0), QStringList{QStringLiteral("1300001")});
    QCOMPARE(m_view->Lvw->property("Tag").toString(), QStringLiteral("紧缺药品"));
    QVERIFY(m_view->Lvw->isVisible());
}

void tst_FView::categoriesAddedOnce()
{
    click({QStringLiteral("基本资料"), QStringLiteral("ML")});
    // The category nodes are filled in by the click itself, so a second click would double them if
    // it did not allow for those already there.
    click({QStringLiteral("基本资料"), QStringLiteral("ML")});
    QCOMPARE(childKeys(m_view->node(QStringLiteral("ML"), m_view->node(QStringLiteral("基本资料")))),
             QStringList{QStringLiteral("K1")});
    click({QStringLiteral("基本资料"), QStringLiteral("ML"), QStringLiteral("K1")});
    click({QStringLiteral("基本资料"), QStringLiteral("ML"), QStringLiteral("K1")});
    QCOMPARE(column(m_view->Lvw, 2), (QStringList{QStringLiteral("抗生素"), QStringLiteral("维生素")}));
    click({QStringLiteral("基本资料"), QStringLiteral("ML"), QStringLiteral("K1"), QStringLiteral("K12")});
    QCOMPARE(m_view->treeTag, QString());
    click({QStringLiteral("基本资料"), QStringLiteral("ML"), QStringLiteral("K1"), QStringLiteral("K12"),
           QStringLiteral("K1205")});
    QCOMPARE(column(m_view->Lvw, 0), (QStringList{QStringLiteral("1205001"), QStringLiteral("1205002")}));
    QCOMPARE(m_view->treeTag, fView::DrugListTag);
    QCOMPARE(m_view->Lvw->toolTip(), fView::DrugListTip);
    // A subclass without groups lists the drugs of class, subclass and "00".
    click({QStringLiteral("基本资料"), QStringLiteral("ML"), QStringLiteral("K1"), QStringLiteral("K13")});
    QCOMPARE(column(m_view->Lvw, 0), QStringList{QStringLiteral("1300001")});
    QCOMPARE(m_view->treeTag, fView::DrugListTag);
    m_view->grab().save(qz::test::shotPath(QStringLiteral("fView.png")));

    // A drug row opens the drug in the catalogue window.
    m_view->Lvw->setCurrentItem(m_view->Lvw->topLevelItem(0));
    m_view->Lvw_DblClick();
    QVERIFY(masterdata::fZLMingLu::exists());
    QVERIFY(masterdata::fZLMingLu::instance()->isVisible());
}

void tst_FView::roomStockAndExpired()
{
    click({QStringLiteral("YF"), QStringLiteral("药房")});
    // Batch b of the first drug lies in room 02 and must not appear. The node is found by the
    // room's name, while the stock is stored under its code.
    QCOMPARE(column(m_view->Lvw, 1), (QStringList{QStringLiteral("1205001"), QStringLiteral("1205002")}));
    QCOMPARE(m_view->Lvw->headerItem()->text(13), QStringLiteral("进价合计"));
    QCOMPARE(m_view->Lvw->topLevelItem(0)->text(13), QStringLiteral("4.0099")); // qz_cur(8 × 0.50124)
    QCOMPARE(m_view->treeTag, QString());
    QCOMPARE(m_view->Lvw->toolTip(), QString());

    // Expired: before today only; the batch expiring today is not yet.
    click({QStringLiteral("查询报表"), QStringLiteral("过期药品")});
    QCOMPARE(column(m_view->Lvw, 10), QStringList{QString()}); // 批号 Null
    QCOMPARE(column(m_view->Lvw, 1), QStringList{QStringLiteral("1205001")});
    QCOMPARE(m_view->Lvw->topLevelItem(0)->text(0), QStringLiteral("01"));

    click({QStringLiteral("查询报表"), QStringLiteral("我的查询")});
    QCOMPARE(m_view->Lvw->topLevelItemCount(), 3);
}

void tst_FView::failedQueryEmptiesTheList()
{
    // Fills the list first, so that the count of 0 further down proves the failed query cleared
    // it.
    click({QStringLiteral("药库报表"), QStringLiteral("FY")});
    QCOMPARE(m_view->Lvw->topLevelItemCount(), 1);
    // Removes the table behind the open view: its node is still in the tree, and the click runs
    // into a missing table.
    m_file->db().execute(QStringLiteral("DROP TABLE \"临时表\""));
    test::clearAlerts();
    click({QStringLiteral("所有表"), QStringLiteral("临时表")});
    QCOMPARE(test::alertTexts().size(), 1);
    QVERIFY(test::alertTexts().first().startsWith(QStringLiteral("错误号：")));
    QCOMPARE(m_view->Lvw->topLevelItemCount(), 0);
    QVERIFY(m_view->lblTip->isVisible());
    QVERIFY(!m_view->Lvw->isVisible());
}

void tst_FView::refusedRight()
{
    auto& users = *data::Shared().UsersRs;
    users.edit();
    users.field(QStringLiteral("资料查看")).setValue(false);
    users.update();
    if (users.field(QStringLiteral("资料查看")).toBool())
        QSKIP("the operator always holds the right");
    test::clearAlerts();
    click({QStringLiteral("药库报表"), QStringLiteral("JQ")});
    QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("对不起，您无资料查看权限!请通过admin为您设置此权限！")});
    QVERIFY(m_view->lblTip->isVisible()); // unchanged
    users.edit();
    users.field(QStringLiteral("资料查看")).setValue(true);
    users.update();
}

void tst_FView::unloadRunsTheHook()
{
    int unloads = 0;
    // The returned function closes the view on false and opens one on true. The callback counts
    // unloads, and a plain close() of the window has to count as well.
    const auto hook = DataTreeViewHook([&] { ++unloads; });
    hook(false);
    QCOMPARE(unloads, 1);
    // Polled, because the window may be gone only after the event loop has run.
    QTRY_VERIFY(!fView::loaded());
    hook(true);
    QVERIFY(fView::loaded());
    fView::loaded()->close();
    QCOMPARE(unloads, 2);
    // The callback refers to the local counter, which ends with this function. Left in place, it
    // could be called on a dead variable when cleanupTestCase() closes the view.
    fView::unloadHook = nullptr;
}

QTEST_MAIN(tst_FView)
#include "tst_fview.moc"

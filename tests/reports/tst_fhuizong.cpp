// The summary dialog: the statement per kind × room/partner (bound values, the target room
// whenever chosen), the dialog per kind (caption, height, partner list, 分类统计 off for
// stock-taking), a fresh dialog at every opening, and 单据列表 into the list viewer.
#include "data/shareddata.h"
#include "lists/fPView.h"
#include "platform/runtime/dates.h"
#include "reports/fHuiZong.h"
#include "reports/reportsmenu_summary.h"
#include "shell/core/optionglobals.h"
#include "summaryfixtures.h"
#include "support/shots.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace qz;
using namespace qz::reports;

namespace {

// Keeps the order of the box, so comparisons also check which entry comes first.
QStringList Items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The range ends at 08:00 on the second day, so a statement that bound dates without their time
// would fail the comparison.
const QDateTime Start(QDate(2024, 3, 1), QTime(0, 0));
const QDateTime End(QDate(2024, 3, 2), QTime(8, 0));

} // namespace

// Tests the dialog from the inside out: first the statement built from plain arguments, then the
// widgets for each kind, then the hook that opens the dialog and the buttons that use the
// statement. Each test has its own data file, while the alerts, the clock and the options are
// shared by the whole process.
class tst_fHuiZong : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init() { test::clearAlerts(); }
    // Runs after a failed row as well, so the fixed clock of dialogPerKind() never reaches another
    // test.
    void cleanup() { rt::ResetNow(); }

    // The conditions column holds the statement from " WHERE" on, and values lists just what is
    // bound after the two dates, which statement() puts in front itself.
    void statement_data()
    {
        QTest::addColumn<int>("iTag");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("conditions");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("title");
        const QString range = QStringLiteral(" WHERE (\"日期\" BETWEEN ? AND ?)");
        // A room is passed but neither a condition nor a value may come of it.
        QTest::newRow("1 room never") << 1 << "01" << "" << range << QStringList() << "采购计划汇总表";
        // The "all" entries add no condition; an empty partner, as in "2 no supplier", does the
        // same.
        QTest::newRow("2 all") << 2 << "所有库房" << "所有供应商" << range << QStringList() << "入库资料汇总表";
        QTest::newRow("2 room+supplier") << 2 << "01" << "O'Neil药业"
                                         << range + " AND (\"库房\" = ?) AND (\"供货商\" = ?)"
                                         << QStringList{"01", "O'Neil药业"} << "入库资料汇总表";
        QTest::newRow("2 no supplier") << 2 << "01" << "" << range + " AND (\"库房\" = ?)" << QStringList{"01"}
                                       << "入库资料汇总表";
        QTest::newRow("3 room") << 3 << "02" << "" << range + " AND (\"库房\" = ?)" << QStringList{"02"}
                                << "请领资料汇总表";
        // The percent sign must arrive unchanged as a bound value compared with "=", not act as a
        // wildcard.
        QTest::newRow("4 room") << 4 << "10%" << "" << range + " AND (\"库房\" = ?)" << QStringList{"10%"}
                                << "库存损耗汇总表";
        // For kind 5 the partner argument is the target room. Each of the two rooms adds its own
        // condition whether or not the other is chosen, source before target.
        QTest::newRow("5 target only") << 5 << "所有库房" << "02" << range + " AND (\"目标库房\" = ?)"
                                       << QStringList{"02"} << "库存调拨汇总表";
        QTest::newRow("5 source only") << 5 << "01" << "所有库房" << range + " AND (\"源库房\" = ?)"
                                       << QStringList{"01"} << "库存调拨汇总表";
        QTest::newRow("5 both") << 5 << "01" << "02" << range + " AND (\"源库房\" = ?) AND (\"目标库房\" = ?)"
                                << QStringList{"01", "02"} << "库存调拨汇总表";
        // Kind 6 filters on a room column with its own name.
        QTest::newRow("6 room") << 6 << "01" << "" << range + " AND (\"盘点库房\" = ?)" << QStringList{"01"}
                                << "库存盘点汇总表";
        QTest::newRow("7 all, no customer") << 7 << "所有库房" << "" << range << QStringList() << "库存销售汇总表";
        QTest::newRow("7 room+customer") << 7 << "01" << "人民医院" << range + " AND (\"库房\" = ?) AND (\"客户\" = ?)"
                                         << QStringList{"01", "人民医院"} << "库存销售汇总表";
    }
    void statement()
    {
        QFETCH(int, iTag);
        QFETCH(QString, room);
        QFETCH(QString, partner);
        QFETCH(QString, conditions);
        QFETCH(QStringList, values);
        QFETCH(QString, title);
        const SummaryStatement s = BuildSummaryStatement(iTag, room, partner, Start, End);
        QCOMPARE(s.title, title);
        // The part before " WHERE" is cut off. Were there no WHERE, indexOf would give -1 and mid
        // would return the whole statement, so the comparison would still fail.
        QCOMPARE(s.query.sql.mid(s.query.sql.indexOf(QStringLiteral(" WHERE"))), conditions);
        QStringList bound;
        for (const QVariant& v : s.query.values)
            bound << v.toString();
        // The marks are filled by position, so the values must stand in the order of the
        // conditions: start, end, room, partner.
        QCOMPARE(bound, QStringList({"2024-03-01 00:00:00", "2024-03-02 08:00:00"}) + values);
        // Every statement runs on a real data file.
        test::SharedDataFile f;
        // This also exercises the part before WHERE, which the text comparison leaves out. The
        // rows themselves do not matter, so the callback ignores them.
        f.db().forEachRow(s.query.sql, s.query.values, [](const QVariantList&) { return false; });
    }

    // Kinds 2 and 5 begin their partner list with an "all" entry, while kind 7 begins directly
    // with the customers. Kinds without partners keep an empty list as well as a hidden frame.
    void dialogPerKind_data()
    {
        QTest::addColumn<int>("iTag");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("partnerShown");
        QTest::addColumn<QStringList>("partners");
        QTest::newRow("1") << 1 << "采购计划汇总" << false << QStringList();
        QTest::newRow("2") << 2 << "入库资料汇总" << true
                           << QStringList{"所有供应商", "S1—华北医药", "S2—O'Neil药业"};
        QTest::newRow("3") << 3 << "请领资料汇总" << false << QStringList();
        QTest::newRow("4") << 4 << "库存损耗汇总" << false << QStringList();
        QTest::newRow("5") << 5 << "库存调拨汇总" << true << QStringList{"所有库房", "01—药库", "02—门诊"};
        QTest::newRow("6") << 6 << "库存盘点汇总" << false << QStringList();
        QTest::newRow("7") << 7 << "销售汇总" << true << QStringList{"K1—人民医院", "K2—社区诊所"};
    }
    void dialogPerKind()
    {
        QFETCH(int, iTag);
        QFETCH(QString, caption);
        QFETCH(bool, partnerShown);
        QFETCH(QStringList, partners);
        test::SharedDataFile f;
        test::LoadFixtureSql(f.db(), {test::ReportFixturesDir() + QStringLiteral("/summary-common/base.sql")});
        test::OpenSharedLists(f.db());
        shell::Options().DefaultStoreRoom = QStringLiteral("02");
        // The odd seconds make the defaults visible: the start must drop back to midnight and the
        // end must keep 14:35.
        rt::SetNowForTesting(QDateTime(QDate(2024, 5, 6), QTime(14, 35, 20)));

        // The empty caption shows that the window title is derived from the kind, not from this
        // argument.
        fHuiZong dialog(iTag, QString());
        dialog.show();
        QCOMPARE(dialog.windowTitle(), caption);
        // isVisible() is true only once the window itself is shown, so show() has to come first.
        QCOMPARE(dialog.FraOptions->isVisible(), partnerShown);
        // The window reaches below the partner frame just for the kinds that use it; for the
        // others it ends at or above the frame's bottom edge.
        QCOMPARE(dialog.height() > dialog.FraOptions->geometry().bottom(), partnerShown);
        QCOMPARE(dialog.cmdTongJi->isEnabled(), iTag != 6);
        QCOMPARE(Items(dialog.cboOptions), partners);
        QCOMPARE(Items(dialog.cbo), QStringList({"所有库房", "01—药库", "02—门诊"}));
        // The list entry reads "02—门诊", but the preset room appears as its bare code.
        QCOMPARE(dialog.cbo->currentText(), QStringLiteral("02"));
        QCOMPARE(dialog.dtpTimeStart->dateTime(), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
        // Compared to the minute, leaving the seconds open.
        QCOMPARE(dialog.dtpEnd->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                 QStringLiteral("2024-05-06 14:35"));
        // Options() outlives this test, so the preset room is taken back.
        shell::Options().DefaultStoreRoom.clear();
        if (iTag == 2)
            dialog.grab().save(qz::test::shotPath(QStringLiteral("fHuiZong.png")));
    }

    // Each opening makes a new dialog: a customer list never stays for the supplier kind.
    void freshDialogAtEveryOpening()
    {
        test::SharedDataFile f;
        test::LoadFixtureSql(f.db(), {test::ReportFixturesDir() + QStringLiteral("/summary-common/base.sql")});
        test::OpenSharedLists(f.db());
        const auto open = SummaryDialogHook();
        // The dialog is modal, yet the call returns while it is open; otherwise the checks below
        // could not run.
        open(7, QStringLiteral("客户"));
        // A QPointer turns null when its object is deleted, which lets the check after the second
        // opening prove that the first dialog is gone and not merely hidden.
        QPointer<fHuiZong> first = fHuiZong::loaded();
        QVERIFY(first && first->isVisible() && first->isModal());
        open(2, QStringLiteral("供应商"));
        QVERIFY(!first);
        QCOMPARE(fHuiZong::loaded()->FraOptions->title(), QStringLiteral("供应商"));
        QCOMPARE(Items(fHuiZong::loaded()->cboOptions).first(), QStringLiteral("所有供应商"));
        open(5, QStringLiteral("目标库房"));
        QCOMPARE(Items(fHuiZong::loaded()->cboOptions).first(), QStringLiteral("所有库房"));
        // Deleted while the data file and its recordsets still exist.
        delete fHuiZong::loaded();
    }

    // Presses the list button twice: without a supplier the dialog stays and no viewer shows; with
    // the "all" entry the dialog closes and the viewer lists the documents of room 01 in the date
    // range.
    void documentList()
    {
        test::SharedDataFile f;
        test::LoadFixtureSql(f.db(), {test::ReportFixturesDir() + QStringLiteral("/summary-common/base.sql"),
                                      test::ReportFixturesDir() + QStringLiteral("/summary-stockin-supplier/data.sql")});
        test::OpenSharedLists(f.db());
        fHuiZong dialog(2, QStringLiteral("供应商"));
        dialog.show();
        dialog.cbo->setCurrentIndex(dialog.cbo->findText(QStringLiteral("01—药库")));
        dialog.dtpTimeStart->setDateTime(Start);
        dialog.dtpEnd->setDateTime(End);

        // Kind 2 wants a supplier first.
        QTest::mouseClick(dialog.cmdOk, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        // A viewer object may exist already, so being hidden is accepted as well as being absent.
        QVERIFY(!lists::fPView::loaded() || !lists::fPView::loaded()->isVisible());

        dialog.cboOptions->setCurrentIndex(0); // 所有供应商
        QTest::mouseClick(dialog.cmdOk, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        // The entry "01—药库" has been cut to its code, the form in which the room is compared in
        // the statement.
        QCOMPARE(dialog.cbo->currentText(), QStringLiteral("01"));
        lists::fPView* viewer = lists::fPView::loaded();
        QVERIFY(viewer);
        QCOMPARE(viewer->title(), QStringLiteral("入库资料汇总表"));
        QStringList numbers;
        for (int i = 0; i < viewer->Lvw->topLevelItemCount(); ++i)
            numbers << viewer->Lvw->topLevelItem(i)->text(0);
        // Sorted because the test checks which documents are listed, not their order in the
        // viewer.
        numbers.sort();
        QCOMPARE(numbers, QStringList({"RK1", "RK2", "RK4"}));
        delete viewer;
    }

    // An empty room box stops both commands with the focus in it.
    void emptyRoomStops()
    {
        test::SharedDataFile f;
        fHuiZong dialog(3, QString());
        dialog.show();
        dialog.activateWindow();
        dialog.cbo->setEditText(QString());
        // An empty SQL text is the sign that the input was refused; callers must test for it
        // before running the query.
        QVERIFY(dialog.BuildSummarySql().sql.isEmpty());
        QTest::mouseClick(dialog.cmdOk, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        // The stop is silent: the dialog stays open and no message appears.
        QVERIFY(test::alertTexts().isEmpty());
    }
};

// QTEST_MAIN supplies the application object, without which no widget can be created.
QTEST_MAIN(tst_fHuiZong)
#include "tst_fhuizong.moc"

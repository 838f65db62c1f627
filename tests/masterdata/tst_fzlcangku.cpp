// The store-room window driven offscreen: the status line and buttons of an empty table, the
// guided walk of 新增, duplicates when adding and editing, delete, filter, locate (literal
// texts), the close guard with the fresh StoreRoomRs, the menu command and the list route,
// and 列表 / 打印 / 预览 through the record hooks.
#include "data/shareddata.h"
#include "lists/listrouting.h"
#include "masterdata/fZLcangKu.h"
#include "masterdata/masterdatamenu.h"
#include "masterwalk.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/messageboxscript.h"
#include "support/testhelpers.h"
#include "support/shots.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qz;
using namespace qz::masterdata;

namespace {

// Writes to the table directly, past the window. The tests call it before they make the window, so
// the rows are there when it first loads.
void addRoom(dao::Database& db, const QString& code, const QString& name, const QString& place = QString())
{
    db.execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\", \"位置\") VALUES (?, ?, ?)"), {code, name, place});
}

// The column name is put into the SQL text because an identifier cannot be bound as a parameter;
// the code is a bound value.
QVariant room(dao::Database& db, const QString& code, const QString& column)
{
    return db.scalar(QStringLiteral("SELECT \"%1\" FROM \"库房资料\" WHERE \"编号\" = ?").arg(column), {code});
}

// Counts in the table itself, so neither a filter in the window nor a row still being added
// changes the result.
int rooms(dao::Database& db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"库房资料\"")).toInt();
}

// The names come in the order of this list, not in the order on screen, and expected lists must
// follow it. A button that is not listed here goes unchecked.
QStringList enabledButtons(const lists::RecordWindow& w)
{
    QStringList names;
    for (QPushButton* b : {w.cmdNew, w.cmdEdit, w.cmdCancel, w.cmdDelete, w.cmdFind, w.cmdFindBanHao, w.cmdAll, w.cmdList,
                           w.cmdPrint, w.cmdPreview})
        if (b->isEnabled())
            names << b->objectName();
    return names;
}

} // namespace

// Each test declares its SharedDataFile before the window. Locals are destroyed in reverse order,
// so the window goes first, while the data it reads is still there. Tests that make the window on
// the heap get rid of it before they return.
class tst_fZLcangKu : public QObject {
    Q_OBJECT

private slots:
    // Nobody sits at the screen, so questions take their answers from a MessageBoxScript and
    // alerts are read back through alertTexts().
    void initTestCase() { test::useScriptedBoxes(); }
    // Runs before every test and every data row. The hooks are shared by the whole process, and
    // some tests fill them with lambdas that capture locals by reference; left in place, they
    // would refer to variables that no longer exist. Clearing the alerts lets each test compare
    // the complete list.
    void init()
    {
        test::clearAlerts();
        lists::RecordHooks() = {};
    }

    void emptyTable();
    void newFocusesFirstBox();
    void walk_data();
    void walk();
    void duplicateAddStaysAdding();
    void editKeepsCodeDuplicateQuestion();
    void deleteMovesToFirst();
    void filterPrefixAndNewReloads();
    void locate_data();
    void locate();
    void closeGuardAndFreshStoreRooms();
    void menuAndRoute();
    void listAndPrintThroughHooks();
    void grab();
};

void tst_fZLcangKu::emptyTable()
{
    test::SharedDataFile f;
    fZLcangKu w;
    QCOMPARE(w.windowTitle(), QStringLiteral("药房仓库资料"));
    QCOMPARE(w.Dta->caption(), QStringLiteral("无记录"));
    // With no current row there is nothing to edit, delete, locate or print, so only these two
    // buttons stay enabled.
    QCOMPARE(enabledButtons(w), (QStringList{QStringLiteral("cmdNew"), QStringLiteral("cmdAll")}));
    QVERIFY(!w.txtBanHao->isEnabled() && !w.bEdit);

    // The one button has two roles: the first click starts a new row and turns it into 确定, a later
    // click confirms.
    w.cmdNew->click();
    QCOMPARE(w.cmdNew->text(), QStringLiteral("确定 &O"));
    QCOMPARE(w.Dta->caption(), QStringLiteral("正在增加记录..."));
    QCOMPARE(enabledButtons(w), (QStringList{QStringLiteral("cmdNew"), QStringLiteral("cmdCancel")}));
    // The data control is disabled while adding, so the current row cannot be moved away under the
    // unsaved text.
    QVERIFY(w.txtBanHao->isEnabled() && w.bEdit && !w.Dta->isEnabled());
}

// 新增 pressed with the mouse: the clerk types the code at once, no click into the box.
void tst_fZLcangKu::newFocusesFirstBox()
{
    test::SharedDataFile f;
    fZLcangKu w;
    // Focus is only given within an active window, so the test cannot go on without one.
    QVERIFY(test::showActive(w));
    // A real mouse event is needed here: click() would not give the button the focus, and the test
    // would miss the case where the focus stays on the button.
    QTest::mouseClick(w.cmdNew, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), w.txtBanHao);
    // The keys go to whatever has the focus, as they would for the clerk, and not to txtBanHao by
    // name.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("07"));
    QCOMPARE(w.txtBanHao->text(), QStringLiteral("07"));
}

// Each row is a list of steps for runWalk: box=text and type:text are input, entries with @ state
// what is expected at that point. Code and name are required, so the walk returns to them while
// they are empty; 位置 may stay empty but is visited once before the save.
void tst_fZLcangKu::walk_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("place"); // 位置 as stored ("-": nothing stored)

    QTest::newRow("code and name: 位置 once, then saved")
        << QStringList{"txtBanHao=01", "txtMingCheng=西药库", "@txtWeiZhi=", "@saved"} << "";
    QTest::newRow("位置 typed at its visit")
        << QStringList{"txtBanHao=01", "txtMingCheng=西药库", "txtWeiZhi=二楼", "@txtWeiZhi=二楼", "type:三楼", "@saved"}
        << "三楼";
    QTest::newRow("name empty: the name first")
        << QStringList{"txtBanHao=01", "@txtMingCheng=", "type:西药库", "@txtWeiZhi", "@saved"} << "";
    // The code box is expected twice in a row: confirming it empty does not let the walk go on to
    // the name.
    QTest::newRow("nothing typed: the code first")
        << QStringList{"@txtBanHao=", "@txtBanHao=", "type:01", "@txtMingCheng", "type:西药库", "@txtWeiZhi", "@saved"} << "";
    // The walk stays at the name however often it is confirmed, so nothing reaches the table.
    QTest::newRow("blank name is no name")
        << QStringList{"txtBanHao=01", "txtMingCheng=", "@txtMingCheng", "@txtMingCheng"} << "-";
}

void tst_fZLcangKu::walk()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, place);
    test::SharedDataFile f;
    fZLcangKu w;
    QVERIFY(test::showActive(w));
    // runWalk returns an empty string when all steps matched; otherwise the text tells what
    // differed and becomes the failure message.
    const QString diff = test::runWalk(w, steps);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // No row was written, so there is none to read back, and the checks of the finished state
    // below do not apply.
    if (place == QLatin1String("-")) {
        QCOMPARE(rooms(f.db()), 0);
        return;
    }
    QCOMPARE(rooms(f.db()), 1);
    QCOMPARE(room(f.db(), QStringLiteral("01"), QStringLiteral("名称")).toString(), QStringLiteral("西药库"));
    QCOMPARE(room(f.db(), QStringLiteral("01"), QStringLiteral("位置")).toString(), place);
    // After the save the window is back in browsing: the row is counted, the button reads 新增 again
    // and the boxes are locked.
    QCOMPARE(w.Dta->caption(), QStringLiteral("共有:1 条记录; 第 1 条"));
    QCOMPARE(w.cmdNew->text(), QStringLiteral("新增 &N"));
    QVERIFY(!w.txtBanHao->isEnabled() && !w.bEdit);
    QVERIFY(test::alertTexts().isEmpty());
}

void tst_fZLcangKu::duplicateAddStaysAdding()
{
    test::SharedDataFile f;
    addRoom(f.db(), QStringLiteral("01"), QStringLiteral("西药库"));
    addRoom(f.db(), QStringLiteral("02"), QStringLiteral("中药库"));
    addRoom(f.db(), QStringLiteral("03"), QStringLiteral("器械库"));
    fZLcangKu w;
    QVERIFY(test::showActive(w));
    // Moving the recordset directly does not update the window by itself; notifyMoved() must
    // follow so that the boxes and the caption show the new row.
    w.Dta->recordset()->moveNext(); // in the middle
    w.Dta->notifyMoved();
    // Only the code 01 is taken, the name 成药库 is new, so the code alone causes the duplicate. The
    // window must stay in Adding, with the typed text kept for correction.
    QString diff = test::runWalk(w, {"txtBanHao=01", "txtMingCheng=成药库", "@txtWeiZhi", "@stay"});
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("错误号：3022\n重复的记录,请检查编号或名称等!")});
    QCOMPARE(w.mode(), lists::RecordWindow::Adding);
    QCOMPARE(rooms(f.db()), 3);

    // Corrected: the next 确定 saves without visiting 位置 again; the new row is current.
    w.txtBanHao->setText(QStringLiteral("04"));
    test::pressEnter(w);
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
    QCOMPARE(room(f.db(), QStringLiteral("04"), QStringLiteral("名称")).toString(), QStringLiteral("成药库"));
    QCOMPARE(w.txtBanHao->text(), QStringLiteral("04"));
    QCOMPARE(w.Dta->caption(), QStringLiteral("共有:4 条记录; 第 4 条"));
}

// 修改 works like 新增: the first click on cmdEdit opens the row, the next one tries to save it. A
// duplicate brings up a question here, where adding shows an alert.
void tst_fZLcangKu::editKeepsCodeDuplicateQuestion()
{
    test::SharedDataFile f;
    addRoom(f.db(), QStringLiteral("01"), QStringLiteral("西药库"));
    addRoom(f.db(), QStringLiteral("02"), QStringLiteral("中药库"));
    fZLcangKu w;
    QVERIFY(test::showActive(w));
    w.cmdEdit->click();
    QCOMPARE(w.Dta->caption(), QStringLiteral("正在修改记录..."));
    // The code identifies the row and stays locked while editing; the name can be changed.
    QVERIFY(!w.txtBanHao->isEnabled() && w.txtMingCheng->isEnabled());
    // 预览 keeps its state while editing.
    QCOMPARE(enabledButtons(w), (QStringList{QStringLiteral("cmdEdit"), QStringLiteral("cmdPreview")}));
    // This name already belongs to row 02, so the save below must fail as a duplicate.
    w.txtMingCheng->setText(QStringLiteral("中药库"));

    // Enter and Esc do nothing while editing: only 确定 ends it.
    w.txtMingCheng->setFocus();
    QTest::keyClick(w.txtMingCheng, Qt::Key_Return);
    QTest::keyClick(w.txtMingCheng, Qt::Key_Escape);
    QCOMPARE(w.mode(), lists::RecordWindow::Editing);

    ui::MessageBoxScript script;
    // Answers are used in the order given. No, for the first save, goes on editing; Yes, for the
    // second, drops the change.
    script.answer(ui::Answer::No).answer(ui::Answer::Yes);
    w.cmdEdit->click();
    QCOMPARE(script.shown().value(0).text, QStringLiteral("重复的编号或名称，取消更新吗？"));
    QCOMPARE(w.mode(), lists::RecordWindow::Editing);
    w.cmdEdit->click(); // Yes cancels
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
    // Cancelling puts the stored name back into the box, and the table was never changed.
    QCOMPARE(w.txtMingCheng->text(), QStringLiteral("西药库"));
    QCOMPARE(room(f.db(), QStringLiteral("01"), QStringLiteral("名称")).toString(), QStringLiteral("西药库"));

    // With a free name the same two clicks save without a question, and the button gets its 修改
    // text back.
    w.cmdEdit->click();
    w.txtMingCheng->setText(QStringLiteral("西药总库"));
    w.cmdEdit->click();
    QCOMPARE(room(f.db(), QStringLiteral("01"), QStringLiteral("名称")).toString(), QStringLiteral("西药总库"));
    QCOMPARE(w.cmdEdit->text(), QStringLiteral("修改 &E"));
}

void tst_fZLcangKu::deleteMovesToFirst()
{
    test::SharedDataFile f;
    addRoom(f.db(), QStringLiteral("01"), QStringLiteral("西药库"));
    addRoom(f.db(), QStringLiteral("02"), QStringLiteral("中药库"));
    fZLcangKu w;
    // Starts on 02, so that the move to 01 after the delete can be seen.
    w.Dta->recordset()->moveLast();
    w.Dta->notifyMoved();

    ui::MessageBoxScript script;
    // The first delete takes the default answer, which must be No and leave both rows; only the
    // second is confirmed.
    script.acceptDefault().answer(ui::Answer::Yes);
    w.cmdDelete->click(); // Enter: No, the default
    QCOMPARE(script.shown().value(0).text,
             QStringLiteral("是否真的删除 '02'? 提示：删除此仓库将使有关此仓库的记录(如入库单据)不完整!"));
    QCOMPARE(script.shown().value(0).defaultAnswer, ui::Answer::No);
    QCOMPARE(rooms(f.db()), 2);
    w.cmdDelete->click();
    QCOMPARE(rooms(f.db()), 1);
    QCOMPARE(w.txtBanHao->text(), QStringLiteral("01"));
    QCOMPARE(w.Dta->caption(), QStringLiteral("共有:1 条记录; 第 1 条"));

    // Deleting the last row leaves the window in the same state as opening it on an empty table.
    script.answer(ui::Answer::Yes);
    w.cmdDelete->click();
    QCOMPARE(w.Dta->caption(), QStringLiteral("无记录"));
    QCOMPARE(enabledButtons(w), (QStringList{QStringLiteral("cmdNew"), QStringLiteral("cmdAll")}));
}

void tst_fZLcangKu::filterPrefixAndNewReloads()
{
    test::SharedDataFile f;
    addRoom(f.db(), QStringLiteral("01"), QStringLiteral("西药库"));
    addRoom(f.db(), QStringLiteral("02"), QStringLiteral("中药库"));
    addRoom(f.db(), QStringLiteral("03"), QStringLiteral("中药二库"));
    QString asked;
    QString where = QStringLiteral("中药%");
    // The lambda captures asked and where by reference, so the test can change the pattern between
    // two clicks without setting the hook again.
    lists::RecordHooks().filter = [&](const QString& table) {
        asked = table;
        lists::RecordWindowHooks::FilterResult r;
        // The result carries the query both as a statement with its values and as an opened
        // recordset; the two must describe the same rows.
        r.strSql = QStringLiteral("SELECT * FROM \"库房资料\" WHERE \"名称\" LIKE ?");
        r.statement = {r.strSql, {where}};
        r.rLocal = data::SharedDatabase().openRecordset(r.strSql, dao::RecordsetType::Dynaset, {where});
        return r;
    };
    fZLcangKu w;
    w.cmdFind->click();
    QCOMPARE(asked, QStringLiteral("库房资料"));
    // 中药% matches 02 and 03 but not 西药库. The prefix 查询结果 marks a filtered view.
    QCOMPARE(w.Dta->caption(), QStringLiteral("查询结果:共有:2 条记录; 第 1 条"));
    w.Dta->recordset()->moveNext();
    w.Dta->notifyMoved();
    QCOMPARE(w.Dta->caption(), QStringLiteral("查询结果:共有:2 条记录; 第 2 条"));

    // Nothing found: the alert, the rows stay.
    where = QStringLiteral("无此库%");
    w.cmdFind->click();
    QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("没有找到记录!")});
    QCOMPARE(w.Dta->caption(), QStringLiteral("查询结果:共有:2 条记录; 第 2 条"));

    // 新增 goes to the whole table first.
    w.cmdNew->click();
    // Cancelling does not bring the filter back: all three rows are counted and the prefix is
    // gone. Only the start of the caption is compared, so the position is left open.
    w.cmdCancel->click();
    QVERIFY(w.Dta->caption().startsWith(QStringLiteral("共有:3 条记录")));
}

// The search starts from row 03 in every case, and code names the row that must be current
// afterwards. When nothing matches, that is still 03.
void tst_fZLcangKu::locate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("code"); // current afterwards

    // Row 01 comes first and has 12 in its name 库12号, yet the row with the code 12 is chosen: an
    // exact code wins over part of a name.
    QTest::newRow("a code that is also part of a name") << "12" << true << "12";
    // Both 02 and 12 have 药 in their names. 02 lies before the current row, so the search cannot
    // simply run forward from there, or it would stop at 12.
    QTest::newRow("part of a name") << "药" << true << "02";
    QTest::newRow("a quote matches literally") << "O'" << true << "04";
    // As a wildcard the star would match the first row; taken literally it is found only in A*B.
    QTest::newRow("a star matches literally") << "*" << true << "05";
    // No code or name contains a question mark, so a literal search finds nothing. As a wildcard
    // it would match.
    QTest::newRow("a question mark matches literally") << "?" << false << "03";
    QTest::newRow("nothing: the row stays") << "无此库" << false << "03";
}

void tst_fZLcangKu::locate()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(QString, code);
    test::SharedDataFile f;
    addRoom(f.db(), QStringLiteral("01"), QStringLiteral("库12号"));
    addRoom(f.db(), QStringLiteral("02"), QStringLiteral("西药库"));
    addRoom(f.db(), QStringLiteral("03"), QStringLiteral("Main"));
    addRoom(f.db(), QStringLiteral("04"), QStringLiteral("O'Neil"));
    addRoom(f.db(), QStringLiteral("05"), QStringLiteral("A*B"));
    addRoom(f.db(), QStringLiteral("12"), QStringLiteral("成药库"));
    fZLcangKu w;
    w.Dta->recordset()->move(2);
    w.Dta->notifyMoved();
    QCOMPARE(w.txtBanHao->text(), QStringLiteral("03"));

    ui::MessageBoxScript script;
    script.answerInput(text);
    w.cmdFindBanHao->click(); // 定位 asks for the text
    QCOMPARE(script.shown().value(0).text, QStringLiteral("输入要查找的编号或名称:"));
    QCOMPARE(w.txtBanHao->text(), code);
    // The button shows only where the window ends up. Calling the search directly checks its
    // return value too, now starting from the row just reached.
    QCOMPARE(w.FindBanHao(text), found);
    QVERIFY(test::alertTexts().isEmpty());
}

void tst_fZLcangKu::closeGuardAndFreshStoreRooms()
{
    test::SharedDataFile f;
    // This snapshot is taken while the table is empty, so any row seen in StoreRoomRs later proves
    // that it was opened again.
    data::Shared().StoreRoomRs = f.db().openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
    auto* w = new fZLcangKu;
    // A window that deletes itself on close must live on the heap. The QPointer turns null when
    // that happens and so shows the deletion without touching the dead object.
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<fZLcangKu> alive(w);
    // Read after the window was made, so it is already counted; closing must bring the number down
    // by one.
    const int open = data::session().OpenWindowCount;
    w->cmdNew->click();
    w->txtBanHao->setText(QStringLiteral("01"));
    w->txtMingCheng->setText(QStringLiteral("西药库"));
    // Two clicks are needed: the first stops at the empty 位置, the second saves.
    w->cmdNew->click();
    w->cmdNew->click();
    QCOMPARE(rooms(f.db()), 1);

    w->cmdNew->click();
    w->bEdit = false; // as a deactivation leaves it: the close is refused all the same
    QVERIFY(!w->close());
    QCOMPARE(test::alertTexts(),
             QStringList{QStringLiteral("在增加或修改数据时,必须确定此操作再执行其它操作或退出!您可以按下‘取消’或‘确定’按扭。")});
    // Neither the save nor the refused close refreshes the shared snapshot; that comes only with
    // the close that succeeds.
    QVERIFY(data::Shared().StoreRoomRs->eof()); // still the snapshot taken before

    QTest::keyClick(w->txtBanHao, Qt::Key_Escape); // Esc cancels the new row
    QCOMPARE(w->mode(), lists::RecordWindow::Browse);
    QVERIFY(w->close());
    // Delete on close is deferred to the event loop, so the check has to keep processing events
    // until the window is gone.
    QTRY_VERIFY(alive.isNull());
    QCOMPARE(data::session().OpenWindowCount, open - 1);
    // The reference is taken only after the close, when StoreRoomRs has been replaced by a
    // recordset that holds the new row.
    dao::Recordset& rs = *data::Shared().StoreRoomRs;
    QVERIFY(!rs.eof());
    QCOMPARE(rs.field(QStringLiteral("名称")).value().toString(), QStringLiteral("西药库"));
    QCOMPARE(rs.type(), dao::RecordsetType::Snapshot);
}

void tst_fZLcangKu::menuAndRoute()
{
    test::SharedDataFile f;
    addRoom(f.db(), QStringLiteral("01"), QStringLiteral("西药库"));
    addRoom(f.db(), QStringLiteral("02"), QStringLiteral("中药库"));
    QHash<QString, std::function<void()>> commands;
    // The hash stands in for the menu: it keeps each registered function under its command name so
    // the test can run it. exists() is checked before the first run because registering alone must
    // not make a window.
    RegisterStoreRoomWindows([&](const QString& command, std::function<void()> run) { commands.insert(command, run); });
    QCOMPARE(commands.keys(), QStringList{QStringLiteral("mnuZLcangKu_Click")});
    QVERIFY(!fZLcangKu::exists());
    commands.value(QStringLiteral("mnuZLcangKu_Click"))();
    QVERIFY(fZLcangKu::exists());
    fZLcangKu* w = fZLcangKu::instance();
    QVERIFY(w->isVisible());
    commands.value(QStringLiteral("mnuZLcangKu_Click"))(); // brought forward, not made again
    QCOMPARE(fZLcangKu::instance(), w);

    // The route is found by the table name, and its findBanHao moves the open window to the wanted
    // row. A text that is not found returns false and leaves 02 current.
    const lists::ListRoute* route = lists::FindListRoute(QStringLiteral("库房资料"));
    QVERIFY(route && route->findBanHao);
    QVERIFY(route->findBanHao(QStringLiteral("中药")));
    QCOMPARE(w->txtBanHao->text(), QStringLiteral("02"));
    QVERIFY(!route->findBanHao(QStringLiteral("无此库")));
    QCOMPARE(w->txtBanHao->text(), QStringLiteral("02"));

    // A row being added is not replaced by the listed one.
    w->cmdNew->click();
    w->txtBanHao->setText(QStringLiteral("03"));
    // The route returns true although 01 is not shown: the row being added stays, and the alert
    // tells the user why.
    QVERIFY(route->findBanHao(QStringLiteral("01")));
    QCOMPARE(w->mode(), lists::RecordWindow::Adding);
    QCOMPARE(w->txtBanHao->text(), QStringLiteral("03"));
    QCOMPARE(test::alertTexts(),
             QStringList{QStringLiteral("在增加或修改数据时,必须确定此操作再执行其它操作或退出!您可以按下‘取消’或‘确定’按扭。")});
    w->cmdCancel->click();
    // The window made by the command does not belong to a local variable, so it is deleted by
    // hand. The routes are cleared after it so that later tests do not find them.
    delete w;
    lists::ClearListRoutes();
}

void tst_fZLcangKu::listAndPrintThroughHooks()
{
    test::SharedDataFile f;
    addRoom(f.db(), QStringLiteral("01"), QStringLiteral("西药库"));
    QStringList calls;
    // Instead of printing, the hook notes the preview flag, the title and the row count. 打印 and 预览
    // share it and differ only in the flag.
    lists::RecordHooks().printRecordset = [&](bool preview, dao::Recordset& rs, const QString& title) {
        calls << QStringLiteral("%1 %2 %3").arg(preview ? "true" : "false", title).arg(rs.recordCount());
    };
    lists::RecordHooks().listRecordset = [&](const QString& title, const QString& rName, dao::Recordset& rs,
                                              const QString& tip) {
        calls << QStringLiteral("%1 %2 %3 %4").arg(title, rName).arg(rs.recordCount()).arg(tip);
    };
    fZLcangKu w;
    w.cmdPrint->click();
    w.cmdPreview->click();
    w.cmdList->click();
    // The calls are compared in order, so each button must reach its hook exactly once and with
    // the recordset of one row.
    QCOMPARE(calls, (QStringList{QStringLiteral("false 库房资料 1"), QStringLiteral("true 库房资料 1"),
                                 QStringLiteral("库房资料 库房资料 1 选中项目双击或 点击右键可选择更多操作！")}));
}

void tst_fZLcangKu::grab()
{
    test::SharedDataFile f;
    addRoom(f.db(), QStringLiteral("01"), QStringLiteral("西药库"), QStringLiteral("二楼东侧"));
    fZLcangKu w;
    w.show();
    // The picture is taken only after the window has appeared on the platform. Its content is not
    // compared: the test fails only if the window is not exposed or the file cannot be saved, and
    // the path is logged for whoever wants to look.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString path = qz::test::shotPath(QStringLiteral("qz-fzlcangku.png"));
    QVERIFY(w.grab().save(path));
    qInfo("grab: %s", qPrintable(path));
}

QTEST_MAIN(tst_fZLcangKu)
#include "tst_fzlcangku.moc"

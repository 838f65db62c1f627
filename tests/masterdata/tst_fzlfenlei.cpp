// The drug category window driven offscreen: the three levels and the chosen parents, the
// caption and the highlight, adding under the parents, the code box, the filter within the
// parents, deleting, and the picker protocol with its serials.
#include "data/shareddata.h"
#include "lists/recordwindow.h"
#include "masterdata/categoryrules.h"
#include "masterdata/fZLFenLei.h"
#include "platform/dao/database.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/messageboxscript.h"
#include "support/testhelpers.h"
#include "support/shots.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace qz;
using namespace qz::masterdata;

namespace {

// Seeds three linked category tables and drives fZLFenLei over them, checking the list, the parent
// boxes, the captions and the stored rows. The tabs 0, 1 and 2 stand for 大类, 中类 and 小类, and the
// row chosen on one level limits what the next level lists, adds and filters, so the order of tab
// changes and moves matters in each test. The filter hook and the recorded alerts are shared by
// the whole program and are reset around the tests. The picker tests queue their clicks before
// RunPicker, which does not return until the window is done.
struct CategoryWindowFixture : test::SharedDataFile {
    explicit CategoryWindowFixture(bool rows = true)
    {
        // Without rows the tables are there but empty, which is the starting point of the tests
        // about missing parents.
        if (!rows)
            return;
        db().execute(QStringLiteral("INSERT INTO \"Prod_Dept\" (\"编号\", \"名称\") VALUES ('1', '西药'), ('2', '中药')"));
        // 中类 codes start again under each 大类: code 1 is 片剂 under 西药 and 丸剂 under 中药. A query that
        // forgot the 大类 would list both.
        db().execute(QStringLiteral("INSERT INTO \"Prod_Type\" (\"Dept_No\", \"编号\", \"名称\") VALUES "
                                    "('1', '1', '片剂'), ('1', '2', '针剂'), ('2', '1', '丸剂')"));
        // A 小类 row carries both parent codes. Code 01 exists under 1/1 and under 2/1, so the lists
        // differ by their parents and not by their own codes; 针剂 (1/2) has none.
        db().execute(QStringLiteral("INSERT INTO \"Prod_Seek\" (\"Dept_No\", \"Prod_Type\", \"编号\", \"名称\") VALUES "
                                    "('1', '1', '01', '抗生素'), ('1', '1', '09', '维生素'), ('2', '1', '01', '蜜丸')"));
    }
    int count(const QString& sql) { return db().scalar(sql).toInt(); }
};

QStringList listed(QTreeWidget* lvw)
{
    // Column 0 holds the code and column 1 the name, at the 小类 level too, where the list has five
    // columns.
    QStringList out;
    for (int i = 0; i < lvw->topLevelItemCount(); ++i)
        out << lvw->topLevelItem(i)->text(1);
    return out;
}

} // namespace

class tst_fZLFenLei : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init() { test::clearAlerts(); }
    // QtTest runs cleanup after a failed test as well. The hook set in filterWithinParents refers
    // to a local variable of that test, so it must not outlive it.
    void cleanup() { lists::RecordHooks().filter = {}; }

    void emptyDepartments();
    void levelsAndParents();
    void keyboardChoosesParents();
    void xiaoLeiWithoutParents();
    void addUnderParents();
    void codeBoxLength();
    void editKeepsCodeDuplicateAsks();
    void filterWithinParents();
    void deleteLeavesLowerLevels();
    void pickerSerials_data();
    void pickerSerials();
    void pickerMissingParents();
    void pickerClosedWithoutCode();
    void grab();
};

void tst_fZLFenLei::emptyDepartments()
{
    CategoryWindowFixture f(false);
    fZLFenLei w;
    QCOMPARE(w.Dta->caption(), QStringLiteral("无记录"));
    QVERIFY(w.txtDaLei->text().isEmpty() && w.chosenDaLei().isEmpty());
    QVERIFY(!w.cmdAll->isVisible() && !w.cmdEdit->isEnabled() && w.cmdNew->isEnabled());
    w.tbsOptions->setCurrentIndex(1);
    QCOMPARE(w.lvw->topLevelItemCount(), 0);
    // Adding a 中类 needs a 大类. With none chosen the click gives the alert, returns to the first tab
    // and leaves the window in browse mode.
    w.cmdNew->click();
    QCOMPARE(test::alertTexts(), QStringList{NeedDaLeiText});
    QCOMPARE(w.tbsOptions->currentIndex(), 0);
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
}

void tst_fZLFenLei::levelsAndParents()
{
    CategoryWindowFixture f;
    // The counter belongs to the session and not to this test, so the check is relative: one more
    // than before the window was built.
    const int open = data::session().OpenWindowCount;
    fZLFenLei w;
    QCOMPARE(data::session().OpenWindowCount, open + 1);
    w.show();
    // The click further down is aimed at the rectangle of a list row, which needs a window that is
    // really laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("药品分类"));
    QCOMPARE(w.Dta->caption(), QStringLiteral("共:2 条; 第 1 条"));
    QCOMPARE(listed(w.lvw), (QStringList{"西药", "中药"}));
    QCOMPARE(w.lvw->headerItem()->text(0), QStringLiteral("编号"));
    QCOMPARE(w.txtDaLei->text(), QStringLiteral("西药"));
    QCOMPARE(w.chosenDaLei(), QStringLiteral("1"));
    // The pointer is used again after the click below. That works as long as a move within a level
    // changes the fonts of the existing items and does not refill the list.
    QTreeWidgetItem* first = w.lvw->topLevelItem(0);
    QVERIFY(first->font(0).bold() && first->font(1).bold());
    QCOMPARE(first->foreground(1).color(), QColor(Qt::blue));

    // A click on 中药 chooses it; the 中类 level shows its rows, a move there chooses the 中类.
    QTest::mouseClick(w.lvw->viewport(), Qt::LeftButton, {}, w.lvw->visualItemRect(w.lvw->topLevelItem(1)).center());
    QCOMPARE(w.chosenDaLei(), QStringLiteral("2"));
    QVERIFY(!first->font(0).bold() && w.lvw->topLevelItem(1)->font(0).bold());
    QCOMPARE(w.Dta->caption(), QStringLiteral("共:2 条; 第 2 条"));
    w.tbsOptions->setCurrentIndex(1);
    QCOMPARE(listed(w.lvw), QStringList{"丸剂"});
    // The 中类 box shows the name behind an arrow and three blanks, while chosenZhongLei() gives the
    // bare code.
    QCOMPARE(w.txtZhongLei->text(), QStringLiteral("→   丸剂"));
    QCOMPARE(w.chosenZhongLei(), QStringLiteral("1"));
    w.tbsOptions->setCurrentIndex(2);
    QCOMPARE(listed(w.lvw), QStringList{"蜜丸"});
    QCOMPARE(w.lvw->columnCount(), 5);

    // A new 大类 choice keeps the 中类 box until the 中类 level is shown again.
    w.tbsOptions->setCurrentIndex(0);
    // 中类 code 1 was chosen as 丸剂 under 大类 2. Going from tab 0 straight to tab 2 keeps that 1 and
    // joins it to the new 大类 1, so the list shows the 小类 of 1/1, 抗生素 and 维生素, in place of 蜜丸 from
    // 2/1.
    QVERIFY(w.FindBanHao(QStringLiteral("1")));
    w.tbsOptions->setCurrentIndex(2);
    QCOMPARE(listed(w.lvw), (QStringList{"抗生素", "维生素"}));
}

// A clerk without a mouse: Shift+Tab from 新增 reaches the list, Down chooses the next 大类,
// Shift+Tab and Right show its 中类.
void tst_fZLFenLei::keyboardChoosesParents()
{
    CategoryWindowFixture f;
    fZLFenLei w;
    w.show();
    // The keys go to whatever widget has the focus in the application, so the window has to be
    // active before the first one is sent.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.cmdNew->setFocus();
    // Qt reports Shift+Tab as the key Backtab, so the test sends that key directly.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.lvw));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(w.chosenDaLei(), QStringLiteral("2"));
    QCOMPARE(w.txtDaLei->text(), QStringLiteral("中药"));
    QVERIFY(w.lvw->topLevelItem(1)->font(0).bold());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.tbsOptions));
    // Right moves the tab bar from 大类 to 中类; with 大类 2 chosen by the Down key the list holds 丸剂
    // alone.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(listed(w.lvw), QStringList{"丸剂"});
    // Refilling the list on a level change chose nothing by itself.
    QCOMPARE(w.chosenDaLei(), QStringLiteral("2"));
}

void tst_fZLFenLei::xiaoLeiWithoutParents()
{
    CategoryWindowFixture f(false);
    fZLFenLei w;
    // The jump to 小类 ends on the 中类 tab, one level up, even though there is no 大类 either. level()
    // must agree with the tab shown.
    w.tbsOptions->setCurrentIndex(2);
    QCOMPARE(w.tbsOptions->currentIndex(), 1);
    QCOMPARE(w.level(), CategoryLevel::ZhongLei);
}

void tst_fZLFenLei::addUnderParents()
{
    CategoryWindowFixture f;
    fZLFenLei w;
    w.tbsOptions->setCurrentIndex(1); // 中类 of 西药
    w.cmdNew->click();
    // The tabs, the list and the record control are locked while adding, so the parents cannot
    // change under a record that is half typed.
    QVERIFY(!w.tbsOptions->isEnabled() && !w.lvw->isEnabled() && !w.Dta->isEnabled());
    w.txtBanHao->setText(QStringLiteral("3"));
    // A save without a name is refused and the window stays in adding mode with the code 3 kept,
    // so the next click can store it.
    w.cmdNew->click(); // the name is missing
    QCOMPARE(w.mode(), lists::RecordWindow::Adding);
    w.txtMingCheng->setText(QStringLiteral("胶囊"));
    w.cmdNew->click();
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
    // Nobody typed the Dept_No of 1: it comes from the 大类 chosen when the window opened, its first
    // row 西药.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM \"Prod_Type\" WHERE \"Dept_No\" = '1' AND \"编号\" = '3' AND \"名称\" = '胶囊'")), 1);
    // After the save the window stands on the new row, the third, which also makes 胶囊 the chosen
    // 中类 for the next level.
    QCOMPARE(w.Dta->caption(), QStringLiteral("共:3 条; 第 3 条"));
    QCOMPARE(w.txtZhongLei->text(), QStringLiteral("→   胶囊"));
    QVERIFY(w.lvw->topLevelItem(2)->font(0).bold());

    w.tbsOptions->setCurrentIndex(2); // 小类 of 1/3: none yet
    QCOMPARE(w.Dta->caption(), QStringLiteral("无记录"));
    w.cmdNew->click();
    w.txtBanHao->setText(QStringLiteral("5"));
    w.txtMingCheng->setText(QStringLiteral("硬胶囊"));
    w.cmdNew->click();
    // The row gets both chosen parents, 1 and 3, and the code 5 is stored as typed, without a
    // leading zero.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM \"Prod_Seek\" WHERE \"Dept_No\" = '1' AND \"Prod_Type\" = '3' AND \"编号\" = '5'")), 1);
}

void tst_fZLFenLei::codeBoxLength()
{
    CategoryWindowFixture f;
    fZLFenLei w;
    // The window opens on the 大类 level, where the two characters of "12" are one too many.
    w.cmdNew->click();
    w.txtBanHao->setText(QStringLiteral("12"));
    // The window is not shown here, so the box would not lose a real focus; sending the event by
    // hand runs the check made on leaving it.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w.txtBanHao, &out);
    QCOMPARE(test::alertTexts(), QStringList{CategoryCodeLengthText});
    // Enter saves without leaving the box: refused all the same, nothing stored.
    w.txtMingCheng->setText(QStringLiteral("化学药"));
    w.cmdNew->click();
    // The second alert comes from the save itself. Without a check there the code 12 could be
    // stored by a save that did not leave the box first.
    QCOMPARE(test::alertTexts().size(), 2);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM \"Prod_Dept\"")), 2);
    w.cmdCancel->click();
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);

    // Full-width digits and letters do not reach the box.
    w.cmdNew->click();
    w.txtBanHao->setFocus();
    for (const QString& key : {QStringLiteral("a"), QStringLiteral("３")}) {
        // The event carries the character as text with key code 0, since the full-width ３ has no
        // key of its own. The box has to judge the text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(w.txtBanHao, &press);
    }
    QVERIFY(w.txtBanHao->text().isEmpty());
    w.cmdCancel->click();
}

void tst_fZLFenLei::editKeepsCodeDuplicateAsks()
{
    CategoryWindowFixture f;
    // The code box is locked while editing, so a clash can only come from the name. The unique
    // index makes 中药 a duplicate for the database.
    f.db().execute(QStringLiteral("CREATE UNIQUE INDEX \"ixName\" ON \"Prod_Dept\" (\"名称\")"));
    fZLFenLei w;
    w.cmdEdit->click();
    QVERIFY(!w.txtBanHao->isEnabled() && w.txtMingCheng->isEnabled());
    w.txtMingCheng->setText(QStringLiteral("中药"));
    ui::MessageBoxScript script;
    // Yes means the change is dropped: the window goes back to browsing and shows the stored name
    // 西药.
    script.answer(ui::Answer::Yes);
    w.cmdEdit->click();
    QCOMPARE(script.shown().value(0).text, QStringLiteral("重复的编号或名称，取消更新吗？"));
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
    QCOMPARE(w.txtMingCheng->text(), QStringLiteral("西药"));
}

void tst_fZLFenLei::filterWithinParents()
{
    CategoryWindowFixture f;
    fZLFenLei w;
    w.tbsOptions->setCurrentIndex(1); // 中类 of 西药 (1)
    QString asked;
    // The hook stands in for the filter dialog. It receives the table of the current level and
    // returns the condition twice, once as text with star wildcards and once as a statement with
    // bound values.
    lists::RecordHooks().filter = [&](const QString& table) {
        asked = table;
        lists::RecordWindowHooks::FilterResult r;
        r.strSql = QStringLiteral(" WHERE (名称 LIKE '*剂*')");
        // By itself this statement finds 片剂, 针剂 and 丸剂, three rows. The window has to add the
        // chosen 大类 to come down to two.
        r.statement = {QStringLiteral("SELECT * FROM \"Prod_Type\" WHERE (\"名称\" LIKE ? ESCAPE '\\')"), {QStringLiteral("%剂%")}};
        return r;
    };
    w.cmdFind->click();
    QCOMPARE(asked, QStringLiteral("Prod_Type"));
    QCOMPARE(w.Dta->caption(), QStringLiteral("查询结果:共:2 条; 第 1 条")); // 丸剂 of 中药 left out
    QCOMPARE(w.lvw->topLevelItemCount(), 2);

    lists::RecordHooks().filter = [](const QString&) {
        lists::RecordWindowHooks::FilterResult r;
        r.strSql = QStringLiteral(" WHERE (名称 = '丸剂')");
        // 丸剂 exists, but under 大类 2, so within 大类 1 the result is empty. An empty result gives the
        // alert, and the caption keeps its query prefix.
        r.statement = {QStringLiteral("SELECT * FROM \"Prod_Type\" WHERE (\"名称\" = ?)"), {QStringLiteral("丸剂")}};
        return r;
    };
    w.cmdFind->click();
    QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("没有找到记录!")});
    QVERIFY(w.Dta->caption().startsWith(QStringLiteral("查询结果:")));

    // The 中类 tab is already current, so setCurrentIndex(1) would change nothing and send no
    // signal. A real click on it is what drops the filter.
    QTest::mouseClick(w.tbsOptions, Qt::LeftButton, {}, w.tbsOptions->tabRect(1).center());
    QCOMPARE(w.Dta->caption(), QStringLiteral("共:2 条; 第 1 条"));
}

void tst_fZLFenLei::deleteLeavesLowerLevels()
{
    CategoryWindowFixture f;
    fZLFenLei w;
    w.tbsOptions->setCurrentIndex(1);
    ui::MessageBoxScript script;
    script.answer(ui::Answer::Yes);
    w.cmdDelete->click();
    // The question names the code and not the name, and No is the default, so a hasty Enter
    // deletes nothing.
    QCOMPARE(script.shown().value(0).text, QStringLiteral("是否真的删除 '1'"));
    QCOMPARE(script.shown().value(0).defaultAnswer, ui::Answer::No);
    QCOMPARE(listed(w.lvw), QStringList{"针剂"});
    QCOMPARE(w.txtZhongLei->text(), QStringLiteral("针剂")); // without the arrow until the next move
    QCOMPARE(w.chosenZhongLei(), QStringLiteral("2"));
    // The three rows are two under 1/1 and one under 2/1. Deleting 中类 1 of 西药 takes none of its 小类
    // along.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM \"Prod_Seek\" WHERE \"Prod_Type\" = '1'")), 3);

    w.tbsOptions->setCurrentIndex(0);
    script.answer(ui::Answer::Yes);
    w.cmdDelete->click();
    // The one row left is 针剂, as 片剂 was deleted above. It stays although its 大类 is gone.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM \"Prod_Type\" WHERE \"Dept_No\" = '1'")), 1);
    QCOMPARE(w.txtDaLei->text(), QStringLiteral("中药"));
}

void tst_fZLFenLei::pickerSerials_data()
{
    QTest::addColumn<QStringList>("drugs");
    QTest::addColumn<QString>("xiaoLei"); // the 小类 row to stand on
    QTest::addColumn<QString>("code");
    // A picked code is the 大类, the 中类, the 小类 in two digits and a serial in three: 1, 1, 01 and
    // 001 give 1101001 when no drug has that beginning yet.
    QTest::newRow("none") << QStringList{} << "01" << "1101001";
    // The serial follows the highest one in use, whatever the order of the rows: 009 and 002 give
    // 010, with the leading zero kept.
    QTest::newRow("009 -> 010") << QStringList{"1101009", "1101002"} << "01" << "1101010";
    // 11010099 begins with 1101 as well but is one character too long to count, so 003 is the
    // highest and 004 comes next.
    QTest::newRow("8-character codes ignored") << QStringList{"11010099", "1101003"} << "01" << "1101004";
    // The one-digit code 5 is filled up to 05 both for finding the drugs already there and for the
    // new code: 1105001 is found and 1105002 follows.
    QTest::newRow("小类 5 is 05") << QStringList{"1105001"} << "5" << "1105002";
}

void tst_fZLFenLei::pickerSerials()
{
    QFETCH(QStringList, drugs);
    QFETCH(QString, xiaoLei);
    QFETCH(QString, code);
    CategoryWindowFixture f;
    // The fixture has no 小类 with a one-digit code; the last data row needs this one to stand on.
    f.db().execute(QStringLiteral("INSERT INTO \"Prod_Seek\" (\"Dept_No\", \"Prod_Type\", \"编号\", \"名称\") VALUES ('1', '1', '5', '五')"));
    for (const QString& d : drugs)
        f.db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES (?, ?)"), {d, d});

    // Opened from the menu first: the picker takes that window over.
    fZLFenLei::ShowFromMenu();
    // Showing the 中类 level chooses its first row, so both parents are set before the picker
    // starts.
    fZLFenLei::instance()->tbsOptions->setCurrentIndex(1); // 片剂 of 西药 chosen
    // A code left over from earlier use must not come back as the answer; the queued steps check
    // that the picker emptied it.
    fZLFenLei::instance()->sReturn = QStringLiteral("stale");
    // RunPicker blocks until the picker is finished, so the steps are queued first and run inside
    // its event loop. The references they capture stay valid because the call returns before these
    // locals go.
    QTimer::singleShot(0, [&] {
        fZLFenLei* p = fZLFenLei::instance();
        QVERIFY(p->sReturn.isEmpty());
        p->cmdGetBanHao->click(); // 大类 1 and 中类 1 chosen: shows the 小类 tab only
        QCOMPARE(p->tbsOptions->currentIndex(), 2);
        QVERIFY(p->isVisible());
        QVERIFY(p->FindBanHao(xiaoLei));
        // On the 小类 level the same button builds the code from the chosen row and ends the picker.
        p->cmdGetBanHao->click();
    });
    const std::optional<QString> picked = fZLFenLei::RunPicker();
    // A picker that returned no code compares as an empty string here, a plain failure in place of
    // an exception.
    QCOMPARE(picked.value_or(QString()), code);
    // The window may go only after further events have run, so the check waits for it. The next
    // data row must start without an old instance.
    QTRY_VERIFY(!fZLFenLei::exists());
}

void tst_fZLFenLei::pickerMissingParents()
{
    CategoryWindowFixture f(false);
    f.db().execute(QStringLiteral("INSERT INTO \"Prod_Dept\" (\"编号\", \"名称\") VALUES ('3', '器械')"));
    QTimer::singleShot(0, [&] {
        fZLFenLei* p = fZLFenLei::instance();
        // The 大类 level has 器械 chosen, yet its 中类 list is empty, so the button has nothing to build
        // a code from. It gives the alert and stays on the tab where a 中类 is to be added or
        // chosen.
        p->tbsOptions->setCurrentIndex(1); // 器械 has no 中类
        p->cmdGetBanHao->click();
        QCOMPARE(test::alertTexts(), QStringList{NeedZhongLeiText});
        QCOMPARE(p->tbsOptions->currentIndex(), 1);
        p->close();
    });
    // Closing the window ends the wait with no value at all, which a caller can tell from an empty
    // code.
    QVERIFY(!fZLFenLei::RunPicker().has_value());
    QTRY_VERIFY(!fZLFenLei::exists());
}

void tst_fZLFenLei::pickerClosedWithoutCode()
{
    CategoryWindowFixture f;
    // Closed at once, with rows present and a 大类 chosen: a choice of parents alone does not count
    // as a picked code.
    QTimer::singleShot(0, [] { fZLFenLei::instance()->close(); });
    QVERIFY(!fZLFenLei::RunPicker().has_value());
    QTRY_VERIFY(!fZLFenLei::exists());
}

void tst_fZLFenLei::grab()
{
    CategoryWindowFixture f;
    fZLFenLei w;
    w.tbsOptions->setCurrentIndex(1);
    w.show();
    // The picture is for looking at; the test checks that it could be written and compares nothing
    // in it.
    QVERIFY(w.grab().save(qz::test::shotPath(QStringLiteral("fZLFenLei.png"))));
}

QTEST_MAIN(tst_fZLFenLei)
#include "tst_fzlfenlei.moc"

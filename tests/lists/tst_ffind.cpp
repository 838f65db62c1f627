// The query designer driven as a 过滤 button drives it: the table set, fields chosen, values typed,
// buttons clicked with the mouse, closed by 确定, 取消/Esc or the close box; then the results read.
#include "lists/fFind.h"

#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/ui/messageboxscript.h"
#include "support/testhelpers.h"
#include "support/shots.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace qz;
using lists::fFind;
using ui::Answer;
using ui::MessageBoxScript;

namespace {

// Gives a test its own data file with a 客户档案 table added. The columns cover the field types the
// dialog tells apart, and the names hold characters that could be taken for syntax: an apostrophe,
// a percent sign and asterisks.
struct Fixture : test::SharedDataFile {
    Fixture()
    {
        db().execute(QStringLiteral(
            "CREATE TABLE \"客户档案\" (\"名称\" TEXT(50) COLLATE NOCASE, \"备注\" LONGTEXT COLLATE NOCASE, "
            "\"数量\" SMALLINT, \"件数\" INTEGER, \"单价\" DOUBLE, \"折扣\" FLOAT, \"进货日期\" DATETIME, "
            "\"性别\" BOOLEAN)"));
        // The values are bound by position, so each row must keep the column order of the CREATE
        // TABLE above. Row counts expected further down depend on this data: two names start with
        // "100", two prices are below 3, and two names contain an asterisk.
        const QList<QVariantList> rows{
            {"O'Neil", "a'b", 1, 10, 1.5, 0.9, "2005-03-01 00:00:00", 1},
            {"100%", "x", 2, 20, 2.5, 0.8, "2005-03-02 00:00:00", 0},
            {"100 units", "y", 3, 30, 3.5, 1.0, "2005-02-28 00:00:00", 1},
            {"*", "z", 4, 40, 4.5, 1.0, "2006-01-31 00:00:00", 0},
            {"a*b", "w", 5, 50, 5.5, 1.0, "2006-02-01 00:00:00", 1},
        };
        for (const QVariantList& r : rows)
            db().execute(QStringLiteral("INSERT INTO \"客户档案\" VALUES (?, ?, ?, ?, ?, ?, ?, ?)"), r);
    }
};

// Picks a field by a real click on its row, so the dialog's own click handling runs. The rectangle
// is in viewport coordinates, which is why the click goes to the viewport and not to the list
// widget.
void chooseField(fFind& f, const QString& name)
{
    const auto found = f.ListFindItem->findItems(name, Qt::MatchExactly);
    // On failure this returns from the helper only. The test is marked failed, but its calling
    // function carries on with the next statement.
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    const QRect r = f.ListFindItem->visualItemRect(found.first());
    QTest::mouseClick(f.ListFindItem->viewport(), Qt::LeftButton, {}, r.center());
}

void clickOption(QRadioButton* o)
{
    // On the round mark: a click beyond the caption does not count for a radio button.
    QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(6, o->height() / 2));
}

// The order matters: choosing a field empties the value box and decides which operators are
// enabled, so the operator can be clicked only after the field, and the value has to be typed
// last.
void addCondition(fFind& f, const QString& field, QRadioButton* op, const QString& value)
{
    chooseField(f, field);
    clickOption(op);
    QTest::keyClicks(f.TxtTiaoJianZhi, value);
    QTest::mouseClick(f.CmdFindAdd, Qt::LeftButton);
}

// Flattens the condition list to "column 0|column 1" strings. A condition takes two rows, its own
// and then its connector, whose second column is empty: "名称| = 'O'Neil'" followed by "或|".
QStringList rowTexts(const fFind& f)
{
    QStringList out;
    for (int i = 0; i < f.LvwFind->topLevelItemCount(); ++i)
        out << f.LvwFind->topLevelItem(i)->text(0) + QLatin1Char('|') + f.LvwFind->topLevelItem(i)->text(1);
    return out;
}

// Collects the first column of every row in recordset order, so a comparison checks the sorting as
// well as the selection. It moves the recordset's cursor and leaves it at the end; an empty
// recordset is returned from before any move.
QStringList names(dao::Recordset& rs)
{
    QStringList out;
    if (rs.recordCount() == 0)
        return out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out << rs.field(0).toString();
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows. Every test builds its own Fixture before its dialog, so the dialog is
// destroyed first and nothing carries over.
class tst_fFind : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    // Runs before every test and every data row, so the exact alert lists and counts compared
    // below hold only what that run raised.
    void init() { test::clearAlerts(); }

    void design()
    {
        Fixture file;
        // Taken before the dialog exists. The inner block then ends the dialog's life, so the last
        // check can show that its destructor gives the window count back.
        const int before = data::session().OpenWindowCount;
        {
            fFind f;
            QCOMPARE(data::session().OpenWindowCount, before + 1);
            QCOMPARE(f.windowTitle(), QStringLiteral("查询设计器"));
            QVERIFY(f.isModal());
            // The table box starts disabled, so the tests set its text from code instead of
            // clicking it.
            QVERIFY(!f.CboView->isEnabled());
            QVERIFY(!f.CmdFindAdd->isEnabled());
            QVERIFY(!f.CmdSorted->isEnabled());
            QVERIFY(!f.CmdFind->isEnabled());
            QVERIFY(!f.CmdSql->isEnabled());
            QVERIFY(f.CmdFind->isDefault());
            QVERIFY(f.OptDongYu->isChecked());
            QVERIFY(f.OptAnd->isChecked());
            QVERIFY(f.Frame3->isHidden());
            // Index -1 means that no sort direction is preselected.
            QCOMPARE(f.CboSorted[0]->currentIndex(), -1);
            QCOMPARE(f.LvwFind->headerItem()->text(0), QStringLiteral("条 件"));
            QCOMPARE(f.LvwFind->headerItem()->text(1), QStringLiteral("条件值"));
            QStringList offered;
            for (int i = 0; i < f.CboView->count(); ++i)
                offered << f.CboView->itemText(i);
            QVERIFY(offered.contains(QStringLiteral("库房资料")));
            QVERIFY(offered.contains(QStringLiteral("客户档案")));
            QVERIFY(!offered.contains(QStringLiteral("FCKC")));
            QVERIFY(!offered.contains(QStringLiteral("Users")));
            QCOMPARE(f.CboView->currentText(), QString());
            // Checks that no direct child reaches outside the dialog. The dialog is not shown
            // here, so isVisible() would be false for all of them; isVisibleTo(&f) asks whether a
            // child would appear if the dialog did.
            for (QWidget* w : f.findChildren<QWidget*>())
                if (w->isVisibleTo(&f) && w->parentWidget() == &f)
                    QVERIFY2(f.rect().contains(w->geometry()), qPrintable(w->objectName()));
        }
        QCOMPARE(data::session().OpenWindowCount, before);
    }

    // A table with a Latin name is not offered, yet set as the text it lists and filters; a
    // query without rows still returns its texts.
    void latinTableAndEmptyResult()
    {
        Fixture file;
        fFind f;
        // Shown first, because the later check that the dialog has closed would pass trivially on
        // one that was never visible.
        f.show();
        f.CboView->setCurrentText(QStringLiteral("FCKC"));
        QCOMPARE(f.ListFindItem->item(0)->text(), QStringLiteral("Index"));
        QVERIFY(!f.ListFindItem->findItems(QStringLiteral("进货日期"), Qt::MatchExactly).isEmpty());
        addCondition(f, QStringLiteral("库房"), f.OptDongYu, QStringLiteral("01"));
        QTest::mouseClick(f.CmdFind, Qt::LeftButton);
        QVERIFY(!f.isVisible());
        QCOMPARE(f.result(), int(QDialog::Accepted));
        // The connector row that follows the last condition is left out of the text: one condition
        // gives one pair of brackets and no trailing AND.
        QCOMPARE(f.strSql, QStringLiteral(" WHERE (库房 = '01')"));
        // An empty result is still a recordset. A null rLocal stands for no result at all, as
        // after a cancel, so the pointer is checked before the count.
        QVERIFY(f.rLocal);
        QCOMPARE(f.rLocal->recordCount(), 0);
    }

    void operatorsByType_data()
    {
        QTest::addColumn<QString>("field");
        // Six digits for the operators in the order given, a space, then one for the sort button.
        // "111000 1" means =, > and < are offered, the three LIKE forms are not, and the field can
        // be sorted by.
        QTest::addColumn<QString>("enabled"); // of = > < 左 包 右, then sort
        QTest::newRow("boolean") << "性别" << "100000 0";
        QTest::newRow("integer") << "数量" << "111000 1";
        QTest::newRow("long") << "件数" << "111000 1";
        QTest::newRow("double") << "单价" << "111000 1";
        QTest::newRow("date") << "进货日期" << "111000 1";
        // The FLOAT column is expected to get the same operators as the text fields and no
        // sorting, unlike the DOUBLE column above it.
        QTest::newRow("single") << "折扣" << "100111 0";
        QTest::newRow("text") << "名称" << "100111 0";
        QTest::newRow("memo") << "备注" << "100111 0";
    }

    void operatorsByType()
    {
        QFETCH(QString, field);
        QFETCH(QString, enabled);
        Fixture file;
        fFind f;
        f.show();
        f.CboView->setCurrentText(QStringLiteral("客户档案"));
        // Puts something in the value box before a field is chosen; without it the check for an
        // emptied box would prove nothing.
        QTest::keyClicks(f.TxtTiaoJianZhi, QStringLiteral("x"));
        chooseField(f, field);
        QCOMPARE(f.TxtTiaoJianZhi->text(), QString()); // choosing a field empties the value
        QString got;
        for (QRadioButton* o : {f.OptDongYu, f.OptDaYu, f.OptXiaoYu, f.OptLeft, f.OptCenter, f.OptRight})
            got += o->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        got += QLatin1Char(' ') + QString(f.CmdSorted->isEnabled() ? QLatin1Char('1') : QLatin1Char('0'));
        QCOMPARE(got, enabled);
    }

    // Each condition's connector is the option in force when it was added, or the last one
    // clicked before the next condition; later clicks never touch earlier connectors.
    void connectors()
    {
        Fixture file;
        fFind f;
        f.show();
        f.CboView->setCurrentText(QStringLiteral("客户档案"));
        // Clicked while the list is still empty, so it changes no row and only sets the connector
        // that the first condition will take.
        clickOption(f.OptOR);
        addCondition(f, QStringLiteral("名称"), f.OptDongYu, QStringLiteral("O'Neil"));
        QVERIFY(f.Frame3->isVisible());
        QVERIFY(f.CmdFind->isEnabled());
        QVERIFY(f.bPending);
        QCOMPARE(f.TxtTiaoJianZhi->text(), QString());
        // With a condition listed, clicking a connector option rewrites the last connector row at
        // once. The first one goes from 或 to 与 here and back to 或 two lines below, before the
        // second condition is added.
        clickOption(f.OptAnd);
        QCOMPARE(f.LvwFind->topLevelItem(1)->text(0), QStringLiteral("与"));
        clickOption(f.OptOR);
        addCondition(f, QStringLiteral("名称"), f.OptCenter, QStringLiteral("*"));
        clickOption(f.OptAnd);
        addCondition(f, QStringLiteral("进货日期"), f.OptDaYu, QStringLiteral("2006-01-01"));
        // Three conditions with a connector row each make six.
        QCOMPARE(f.iItems, 6);
        QCOMPARE(rowTexts(f), (QStringList{"名称| = 'O'Neil'", "或|", "名称| LIKE '***'", "与|",
                                           "进货日期| > # 2006-01-01 #", "与|"}));
    }

    // Follows one query from clicks to rows: the list rows, the sort keys, the readable SQL, the
    // parameterised SQL with its values, and finally the records in order.
    void run()
    {
        Fixture file;
        fFind f;
        f.show();
        f.CboView->setCurrentText(QStringLiteral("客户档案"));
        clickOption(f.OptOR);
        addCondition(f, QStringLiteral("名称"), f.OptDongYu, QStringLiteral("O'Neil"));
        addCondition(f, QStringLiteral("名称"), f.OptCenter, QStringLiteral("*"));
        clickOption(f.OptAnd);
        addCondition(f, QStringLiteral("进货日期"), f.OptDaYu, QStringLiteral("2006-01-01"));
        QCOMPARE(rowTexts(f), (QStringList{"名称| = 'O'Neil'", "或|", "名称| LIKE '***'", "与|",
                                           "进货日期| > # 2006-01-01 #", "与|"}));

        // Adding a sort key disables the sort button, so the field has to be chosen again before
        // each press. Pressing it for a field that is already a key raises the alert and adds
        // nothing.
        chooseField(f, QStringLiteral("进货日期"));
        QTest::mouseClick(f.CmdSorted, Qt::LeftButton);
        QVERIFY(!f.CmdSorted->isEnabled());
        chooseField(f, QStringLiteral("进货日期"));
        QTest::mouseClick(f.CmdSorted, Qt::LeftButton);
        QCOMPARE(test::alertTexts(), QStringList{"已经选择了以 '进货日期' 排序!"});
        chooseField(f, QStringLiteral("单价"));
        QTest::mouseClick(f.CmdSorted, Qt::LeftButton);
        chooseField(f, QStringLiteral("数量"));
        QTest::mouseClick(f.CmdSorted, Qt::LeftButton); // a third key replaces the second
        QCOMPARE(f.TxtSortedOne->text(), QStringLiteral("进货日期"));
        QCOMPARE(f.TxtSortedTwo->text(), QStringLiteral("数量"));
        // Index 1 puts DESC after the key, while index 0 adds no keyword. By date descending the
        // rows come out as 2006-02-01, 2006-01-31, 2005-03-01.
        f.CboSorted[0]->setCurrentIndex(1); // 降序
        f.CboSorted[1]->setCurrentIndex(0); // 升序

        QTest::mouseClick(f.CmdFind, Qt::LeftButton);
        QVERIFY(!f.isVisible());
        // This is the readable form, with the values written in as typed, the apostrophe undoubled
        // and * as the wildcard. The parameterised counterpart is in source().
        QCOMPARE(f.strSql, QStringLiteral(" WHERE (名称 = 'O'Neil') OR (名称 LIKE '***') AND (进货日期 > # 2006-01-01 #)"));
        QCOMPARE(f.sSQL, QStringLiteral("SELECT * FROM 客户档案") + f.strSql + QStringLiteral(" ORDER BY 进货日期 DESC,数量"));
        // Names are quoted and values become placeholders, so the apostrophe in O'Neil needs no
        // doubling. AND binds tighter than OR, so the date limits only the LIKE condition, and
        // O'Neil from 2005 is still found.
        QCOMPARE(f.source().sql,
                 QStringLiteral("SELECT * FROM \"客户档案\" WHERE (\"名称\" = ?) OR (\"名称\" LIKE ? ESCAPE '\\') AND "
                                "(\"进货日期\" > ?) ORDER BY \"进货日期\" DESC, \"数量\""));
        // The values follow the order of the placeholders. The typed * stays a literal character
        // between two % wildcards, and the date is bound as a QDate, not as text.
        QCOMPARE(f.source().values, (QVariantList{"O'Neil", "%*%", QDate(2006, 1, 1)}));
        QVERIFY(f.rLocal);
        // a*b and * lie after 2006-01-01 and hold a literal "*"; O'Neil by its name.
        QCOMPARE(names(*f.rLocal), (QStringList{"a*b", "*", "O'Neil"}));
        QVERIFY(f.rLocal->updatable());
        QVERIFY(!f.bPending);
    }

    // Each value fails for its own reason: 3.5 is a number but not whole, abc is no number,
    // 2005-02-30 has the form of a date but names a day that does not exist, and 2 is neither 0
    // nor 1.
    void refusedValues_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("integer 3.5") << "数量" << "3.5" << "数量只能是整数!请重新输入条件值!";
        QTest::newRow("long abc") << "件数" << "abc" << "件数只能是数字！请重新输入条件值!";
        QTest::newRow("date 2005-02-30") << "进货日期" << "2005-02-30" << "进货日期只能是日期!请重新输入条件值!";
        QTest::newRow("sex 2") << "性别" << "2" << "性别只能是“0”（男)或“1”（女）。请重新输入条件值!";
    }

    // OK keeps the value to be corrected and adds nothing; Cancel empties the box.
    void refusedValues()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        Fixture file;
        fFind f;
        f.show();
        f.CboView->setCurrentText(QStringLiteral("客户档案"));
        {
            MessageBoxScript script;
            // The answer has to be queued before the click, since the box is answered while the
            // click is still being handled.
            script.answer(Answer::Ok);
            addCondition(f, field, f.OptDongYu, value);
            // Pressing the add button also takes the focus from the value box, where a check can
            // run too; the value must still be questioned only once.
            QCOMPARE(script.shown().size(), 1);
            QCOMPARE(script.shown()[0].text, message);
            QCOMPARE(script.shown()[0].title, QStringLiteral("错误"));
            QCOMPARE(script.shown()[0].buttons, ui::OkCancel);
            QCOMPARE(script.shown()[0].icon, ui::Exclamation);
            QCOMPARE(f.LvwFind->topLevelItemCount(), 0);
            QCOMPARE(f.TxtTiaoJianZhi->text(), value);
            QCOMPARE(f.TxtTiaoJianZhi->selectedText(), value);
        }
        {
            MessageBoxScript script;
            script.answer(Answer::Cancel);
            // The refused value is fully selected, so typing straight away would replace it. End
            // drops the selection and the 9 is appended: 3.5 becomes 3.59 and 2 becomes 29, and
            // all four values remain invalid.
            QTest::keyClick(f.TxtTiaoJianZhi, Qt::Key_End);
            QTest::keyClicks(f.TxtTiaoJianZhi, QStringLiteral("9")); // a changed text is checked again
            QTest::mouseClick(f.CmdFindAdd, Qt::LeftButton);
            QCOMPARE(script.shown().size(), 1);
            QCOMPARE(f.TxtTiaoJianZhi->text(), QString());
            // An empty value box turns the add button off, so a cancelled value cannot be added as
            // a blank condition.
            QVERIFY(!f.CmdFindAdd->isEnabled());
            QCOMPARE(f.LvwFind->topLevelItemCount(), 0);
        }
    }

    // Leaving the value box by Tab checks the value too; OK keeps the focus in the box.
    void tabOutChecks()
    {
        Fixture file;
        fFind f;
        f.show();
        QApplication::setActiveWindow(&f);
        // Focus changes are delivered only within an active window, and the check under test
        // depends on the value box losing the focus.
        QVERIFY(QTest::qWaitForWindowActive(&f));
        f.CboView->setCurrentText(QStringLiteral("客户档案"));
        chooseField(f, QStringLiteral("件数"));
        f.TxtTiaoJianZhi->setFocus();
        QTest::keyClicks(f.TxtTiaoJianZhi, QStringLiteral("abc"));
        MessageBoxScript script;
        script.answer(Answer::Ok);
        QTest::keyClick(f.TxtTiaoJianZhi, Qt::Key_Tab);
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown()[0].text, QStringLiteral("件数只能是数字！请重新输入条件值!"));
        // Polls while events are processed, because the selection may be restored only after the
        // Tab key event has returned.
        QTRY_COMPARE(f.TxtTiaoJianZhi->selectedText(), QStringLiteral("abc"));
        QCOMPARE(QApplication::focusWidget(), f.TxtTiaoJianZhi);
        // Pressing the add button leaves the box again: one more check, one box, nothing added.
        script.answer(Answer::Ok);
        QTest::mouseClick(f.CmdFindAdd, Qt::LeftButton);
        // The script is the same one as before, so the count includes the box raised by Tab.
        QCOMPARE(script.shown().size(), 2);
        QCOMPARE(f.LvwFind->topLevelItemCount(), 0);
        QVERIFY(script.unexpected().isEmpty());
    }

    // 40000 in a 16-bit column: the alert "溢出", the value stays and may be added (it finds nothing).
    void overflowAndNoOperator()
    {
        Fixture file;
        fFind f;
        f.show();
        f.CboView->setCurrentText(QStringLiteral("客户档案"));
        // No answer is queued: the overflow and the missing operator are reported as alerts, and
        // the script is there to show at the end that no message box appeared.
        MessageBoxScript script;
        addCondition(f, QStringLiteral("数量"), f.OptDongYu, QStringLiteral("40000"));
        QCOMPARE(test::alertTexts(), QStringList{"溢出"});
        // The number is written without quotes, unlike a text value. Using value(0) yields an
        // empty string if nothing was added, so the comparison fails instead of the index running
        // past the end.
        QCOMPARE(rowTexts(f).value(0), QStringLiteral("数量| = 40000"));

        // ">" chosen on a number, then a text field: ">" stays selected but is not offered.
        test::clearAlerts();
        chooseField(f, QStringLiteral("数量"));
        clickOption(f.OptDaYu);
        chooseField(f, QStringLiteral("名称"));
        QVERIFY(f.OptDaYu->isChecked());
        QVERIFY(!f.OptDaYu->isEnabled());
        QTest::keyClicks(f.TxtTiaoJianZhi, QStringLiteral("a"));
        QTest::mouseClick(f.CmdFindAdd, Qt::LeftButton);
        QCOMPARE(test::alertTexts(), QStringList{"必须指定比较符。"});
        // The two rows are the overflow condition and its connector; the refused one added
        // neither.
        QCOMPARE(f.LvwFind->topLevelItemCount(), 2);
        QCOMPARE(script.shown().size(), 0);
    }

    // Closing: 确定 (above), 取消 and Esc without a question, the close box by the question.
    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer"); // to "放弃条件查询吗?"; 0: no question
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("returned");
        QTest::newRow("取消") << "cancel" << 0 << false << false;
        QTest::newRow("Esc") << "esc" << 0 << false << false;
        QTest::newRow("close box, 是") << "close" << int(Answer::Yes) << false << false;
        // 否 declines to give the query up, so the close box then acts like 确定: the query runs, its
        // results are returned and the dialog closes.
        QTest::newRow("close box, 否 runs") << "close" << int(Answer::No) << false << true;
        QTest::newRow("close box, 取消 stays") << "close" << int(Answer::Cancel) << true << false;
        QTest::newRow("重置 then close box") << "reset" << 0 << false << false;
    }

    // One condition is listed before each way of closing, so there is always something to lose.
    // Both SQL texts and the recordset must be set together or not at all.
    void closing()
    {
        QFETCH(QString, how);
        QFETCH(int, answer);
        QFETCH(bool, open);
        QFETCH(bool, returned);
        Fixture file;
        fFind f;
        f.show();
        f.CboView->setCurrentText(QStringLiteral("客户档案"));
        addCondition(f, QStringLiteral("名称"), f.OptLeft, QStringLiteral("100"));
        MessageBoxScript script;
        // For 0 nothing is queued, and the count below then expects that no box was shown.
        if (answer)
            script.answer(Answer(answer));
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(f.CmdCanCel, Qt::LeftButton);
        else if (how == QLatin1String("esc"))
            QTest::keyClick(&f, Qt::Key_Escape);
        else if (how == QLatin1String("reset")) {
            QTest::mouseClick(f.CmdChongZhi, Qt::LeftButton);
            QCOMPARE(f.LvwFind->topLevelItemCount(), 0);
            QVERIFY(f.Frame3->isHidden());
            QVERIFY(!f.CmdFind->isEnabled());
            // After 重置 there are no conditions left to give up, so the close box asks nothing.
            f.close();
        } else
            f.close();
        QCOMPARE(script.shown().size(), answer ? 1 : 0);
        if (answer) {
            QCOMPARE(script.shown()[0].text, QStringLiteral("放弃条件查询吗?"));
            QCOMPARE(script.shown()[0].title, QStringLiteral("询问"));
            QCOMPARE(script.shown()[0].buttons, ui::YesNoCancel);
        }
        QCOMPARE(f.isVisible(), open);
        QCOMPARE(!f.strSql.isEmpty(), returned);
        QCOMPARE(!f.sSQL.isEmpty(), returned);
        QCOMPARE(bool(f.rLocal), returned);
        // "Starts with 100" matches "100%" and "100 units", hence two rows.
        if (returned)
            QCOMPARE(f.rLocal->recordCount(), 2);
    }

    // The modal showing as callers use it; a close box before any condition returns nothing.
    void modal()
    {
        Fixture file;
        fFind f;
        // Queued before showFor, which blocks in the dialog's own event loop; the zero timer fires
        // once that loop runs and plays the user's part from inside it.
        QTimer::singleShot(0, &f, [&] {
            QCOMPARE(QApplication::activeModalWidget(), &f);
            addCondition(f, QStringLiteral("单价"), f.OptXiaoYu, QStringLiteral("3"));
            // Works from the value box because 确定 is the dialog's default button. The box is empty
            // by then, since adding the condition cleared it.
            QTest::keyClick(f.TxtTiaoJianZhi, Qt::Key_Return); // Enter presses 确定
        });
        QVERIFY(f.showFor(QStringLiteral("客户档案")));
        QCOMPARE(f.strSql, QStringLiteral(" WHERE (单价 < 3)"));
        // Of the prices 1.5, 2.5, 3.5, 4.5 and 5.5, two are below 3.
        QCOMPARE(f.rLocal->recordCount(), 2);

        fFind g;
        QTimer::singleShot(0, &g, [&] { g.close(); });
        // Records any box raised during the second showing; with no condition listed, closing must
        // not ask, and showFor returns false.
        MessageBoxScript script;
        QVERIFY(!g.showFor(QStringLiteral("客户档案")));
        QCOMPARE(script.shown().size(), 0);
        QVERIFY(!g.rLocal);
    }

    // A query the engine refuses: the error reported, the dialog open with its conditions,
    // nothing returned; the conditions run once the cause is gone.
    void engineRefusal()
    {
        Fixture file;
        fFind f;
        f.show();
        f.CboView->setCurrentText(QStringLiteral("客户档案"));
        addCondition(f, QStringLiteral("名称"), f.OptDongYu, QStringLiteral("*"));
        // Renaming the table after its fields were listed makes the query fail in the engine, past
        // all the dialog's own checks.
        file.db().execute(QStringLiteral("ALTER TABLE \"客户档案\" RENAME TO \"旧档案\""));
        QTest::mouseClick(f.CmdFind, Qt::LeftButton);
        QVERIFY(f.isVisible());
        QCOMPARE(test::alertTexts().size(), 1);
        QVERIFY(test::alertTexts()[0].startsWith(QStringLiteral("错误号：")));
        QVERIFY(f.strSql.isEmpty());
        QVERIFY(f.sSQL.isEmpty());
        QVERIFY(!f.rLocal);
        // The condition and its connector are still listed, so the second press can run them
        // without anything being entered again.
        QCOMPARE(f.LvwFind->topLevelItemCount(), 2);
        file.db().execute(QStringLiteral("ALTER TABLE \"旧档案\" RENAME TO \"客户档案\""));
        QTest::mouseClick(f.CmdFind, Qt::LeftButton);
        QVERIFY(!f.isVisible());
        // With = the asterisk is an ordinary character: only the row named "*" matches, and "a*b"
        // does not.
        QCOMPARE(names(*f.rLocal), QStringList{"*"});
    }

    // Changing the table with conditions listed asks; No keeps the table and its conditions.
    void changeTable()
    {
        Fixture file;
        fFind f;
        f.show();
        f.CboView->setCurrentText(QStringLiteral("客户档案"));
        addCondition(f, QStringLiteral("名称"), f.OptDongYu, QStringLiteral("a"));
        MessageBoxScript script;
        // Answers are used in the order queued: No for the first change of table, Yes for the
        // second.
        script.answer(Answer::No).answer(Answer::Yes);
        f.CboView->setCurrentText(QStringLiteral("库房资料"));
        // Putting the old table name back is itself a change of the box's text, and it must not
        // raise the question a second time.
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown()[0].text, QStringLiteral("放弃查询吗?"));
        QCOMPARE(f.CboView->currentText(), QStringLiteral("客户档案"));
        QCOMPARE(f.LvwFind->topLevelItemCount(), 2);
        f.CboView->setCurrentText(QStringLiteral("库房资料"));
        QCOMPARE(script.shown().size(), 2);
        // Yes drops the conditions along with the pending mark, and the field list is refilled
        // from the new table.
        QCOMPARE(f.LvwFind->topLevelItemCount(), 0);
        QVERIFY(!f.bPending);
        QCOMPARE(f.ListFindItem->item(0)->text(), QStringLiteral("编号"));
    }

    // Fills the dialog with a LIKE condition and a descending sort key, checks the condition's
    // row, and saves a picture of the window for viewing; the picture is not compared with
    // anything.
    void picture()
    {
        Fixture file;
        fFind f;
        f.show();
        f.CboView->setCurrentText(QStringLiteral("客户档案"));
        chooseField(f, QStringLiteral("名称"));
        clickOption(f.OptCenter);
        f.TxtTiaoJianZhi->setText(QStringLiteral("维生素")); // as an input method delivers it
        QTest::mouseClick(f.CmdFindAdd, Qt::LeftButton);
        QCOMPARE(rowTexts(f).value(0), QStringLiteral("名称| LIKE '*维生素*'"));
        chooseField(f, QStringLiteral("进货日期"));
        QTest::mouseClick(f.CmdSorted, Qt::LeftButton);
        f.CboSorted[0]->setCurrentIndex(1);
        const QString out = qz::test::shotPath(QStringLiteral("qz-ffind.png"));
        QVERIFY(f.grab().save(out));
    }
};

// Supplies main() with a QApplication, which the widgets need. The test class is declared in this
// source file, so its moc output has to be included below.
QTEST_MAIN(tst_fFind)
#include "tst_ffind.moc"

// The operators and rights window and its add-operator window, driven offscreen on a data
// file: what the boxes show and store, deleting, adding, and who may open the window.
#include "alerts/fPopTip.h"
#include "data/reopenoffer.h"
#include "data/rights.h"
#include "exchange/operators.h"
#include "exchange/operatorsfixture.h"
#include "exchange/sAddUser.h"
#include "exchange/sUser.h"
#include "platform/ui/messageboxscript.h"
#include "support/shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <cstdio>

using namespace qz;
using exchange::sAddUser;
using exchange::sUser;
using test::alertTexts;
using test::OperatorsFixture;

namespace {

// The order is that of RightColumns(), and every pattern string in this file depends on it.
// Counting from 0, cekHeJia is 3 (入库单), Check1 is 8 (计划单), cekKC is 10 (请领单) and cekpeiZhi is 11
// (销售单). opensOnAdmin compares the captions with the columns, so a box moved here is caught there.
QList<QCheckBox*> boxes(sUser& w)
{
    return {w.cekLuRu, w.cekClear, w.cekPrint, w.cekHeJia, w.cekZhuYuanHeJia, w.cekZhuYuanShuFei,
            w.Check2,  w.cekView,  w.Check1,   w.cekShuFei, w.cekKC,         w.cekpeiZhi};
}

// "1" for an enabled box, "0" for a disabled one, in the order of RightColumns().
QString enabledPattern(sUser& w)
{
    QString out;
    for (QCheckBox* b : boxes(w))
        out += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

// Kept apart from the enabled state because the two differ: 李四's row enables all the boxes and
// ticks none.
QString checkedPattern(sUser& w)
{
    QString out;
    for (QCheckBox* b : boxes(w))
        out += b->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

QStringList listed(QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Types letter by letter, Chinese ones too, as the keyboard delivers them.
void typeInto(QComboBox* combo, const QString& text)
{
    // Starts from an empty field, so no text left over from the former name mixes with the new
    // one.
    combo->lineEdit()->clear();
    for (const QChar c : text) {
        // The line edit inserts the text carried by the event, so the key code can stay unknown.
        // That is what lets a character such as 张, which has no key of its own, be typed like a
        // Latin letter.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(combo->lineEdit(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(combo->lineEdit(), &release);
    }
    // Guards against completion: had typing "张" been filled up to "张三", the test would be looking
    // at another person than it names. A failure here leaves only this helper, though the test
    // still counts as failed.
    QCOMPARE(combo->currentText(), text);
}

// The boxes of a name that has a row, operator or not. admin holds every right, so the same string
// also serves as admin's ticks.
const QString AllFound = QStringLiteral("111111111111");
// Without a row, positions 1, 6, 7 and 8 stay enabled all the same, which rightsAreStored makes
// use of.
const QString NoneFound = QStringLiteral("010000111000"); // 月结数据, 药品名录, 资料查看, 计划单

} // namespace

// Covers both windows on a fresh OperatorsFixture per test. Names are typed or picked in the
// operators window, boxes and buttons are clicked, and the result is read from the file as well as
// from the window, since the two have to agree. Windows built in the test are shown without
// blocking; where the program opens one modally, a timer queued beforehand does the work inside
// it. Questions are answered by a MessageBoxScript set up before the click that raises them.
class tst_sUser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
    }

    void opensOnAdmin();
    void typedNameFindsRow_data();
    void typedNameFindsRow();
    void rightsAreStored();
    void refusedRightIsSaid();
    void deleteOperator_data();
    void deleteOperator();
    void addOperatorThroughWindow();
    void addOperatorRefusals_data();
    void addOperatorRefusals();
    void addOperatorRefused_data();
    void addOperatorRefused();
    void onlyAdminOpensIt_data();
    void onlyAdminOpensIt();
};

void tst_sUser::opensOnAdmin()
{
    OperatorsFixture f;
    {
        // In a block of its own, so that the window is destroyed before the count of open windows
        // is checked for its return to 0.
        sUser w;
        w.show();
        QCOMPARE(data::session().OpenWindowCount, 1);
        QCOMPARE(w.windowTitle(), QStringLiteral("操作员定义及授权"));
        QCOMPARE(w.cboCZY->currentText(), QStringLiteral("admin"));
        QCOMPARE(listed(w.cboCZY), (QStringList{"admin", "张三", "O'Brien", "Zhang"}));
        QVERIFY(w.found());
        QCOMPARE(enabledPattern(w), AllFound);
        QCOMPARE(checkedPattern(w), AllFound);
        QVERIFY(w.CmdOK->isDefault());
        for (int i = 0; i < 12; ++i)
            QCOMPARE(boxes(w).at(i)->text(), exchange::RightColumns().at(i));
        w.grab().save(qz::test::shotPath(QStringLiteral("sUser.png")));
    }
    QCOMPARE(data::session().OpenWindowCount, 0);
}

void tst_sUser::typedNameFindsRow_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QString>("checked");
    // A partial name finds nobody: typing 张三 passes through this state after its first letter.
    QTest::newRow("part of a name") << "张" << NoneFound << "000000000000";
    QTest::newRow("operator") << "张三" << AllFound << "000000000001";
    // 李四 is not in the window's list of operators, but typing his name reaches his row all the
    // same.
    QTest::newRow("person who is no operator") << "李四" << AllFound << "000000000000";
    // Typing finds the row whatever the case, and shows admin's full rights.
    QTest::newRow("admin in capitals") << "ADMIN" << AllFound << AllFound;
    QTest::newRow("quote") << "O'Brien" << AllFound << "000100000000";
    QTest::newRow("nobody") << "王五" << NoneFound << "000000000000";
}

void tst_sUser::typedNameFindsRow()
{
    QFETCH(QString, typed);
    QFETCH(QString, enabled);
    QFETCH(QString, checked);
    OperatorsFixture f;
    sUser w;
    w.show();
    typeInto(w.cboCZY, typed);
    // Read straight after the last letter, with no Enter and no change of focus: the boxes follow
    // the text as it is typed.
    QCOMPARE(enabledPattern(w), enabled);
    QCOMPARE(checkedPattern(w), checked);
}

// No 确定 is pressed: each click writes its right at once, to the row of the name then in the field.
// Reading through the fixture shows what is stored rather than what the box displays.
void tst_sUser::rightsAreStored()
{
    OperatorsFixture f;
    sUser w;
    w.show();
    typeInto(w.cboCZY, QStringLiteral("张三"));
    QTest::mouseClick(w.cekHeJia, Qt::LeftButton);   // 入库单 on
    QTest::mouseClick(w.cekpeiZhi, Qt::LeftButton);  // 销售单 off
    QTest::mouseClick(w.Check1, Qt::LeftButton);     // 计划单 on
    QCOMPARE(f.value(QStringLiteral("张三"), QStringLiteral("入库单")).toBool(), true);
    QCOMPARE(f.value(QStringLiteral("张三"), QStringLiteral("销售单")).toBool(), false);
    QCOMPARE(f.value(QStringLiteral("张三"), QStringLiteral("计划单")).toBool(), true);
    // Admin's rights are a row like any other, and bind admin too.
    typeInto(w.cboCZY, QStringLiteral("admin"));
    QTest::mouseClick(w.cekKC, Qt::LeftButton);      // 请领单 off
    QCOMPARE(f.value(QStringLiteral("admin"), QStringLiteral("请领单")).toBool(), false);
    // admin is the operator in force here, so the right just taken away stops counting at once,
    // without a new login.
    QVERIFY(!data::HasRight(QStringLiteral("请领单")));
    QCOMPARE(f.value(QStringLiteral("张三"), QStringLiteral("请领单")).toBool(), false);
    // No row for the name: an always-enabled box has nowhere to store its right and stays.
    typeInto(w.cboCZY, QStringLiteral("王五"));
    QTest::mouseClick(w.Check2, Qt::LeftButton);
    QVERIFY(!w.Check2->isChecked());
    // Of all the rows, admin's alone holds 药品名录. A count still at 1 shows that the click neither
    // created a row for 王五 nor landed in another one.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Users\" WHERE \"药品名录\" <> 0")).toInt(), 1);
    // Back on 张三, picked from the list this time, the stored rights show.
    w.cboCZY->setCurrentIndex(w.cboCZY->findText(QStringLiteral("张三")));
    // 张三 began as 000000000001. Switching on 入库单 (3) and 计划单 (8) and switching off 销售单 (11) gives
    // this pattern.
    QCOMPARE(checkedPattern(w), QStringLiteral("000100001000"));
}

// A right ticked on a data file replaced under the program: the write is refused, said as every
// refused write is (with the offer to reopen the file, answered 否 here), and the box shows the
// right as the file still holds it.
void tst_sUser::refusedRightIsSaid()
{
    OperatorsFixture f;
    int reopened = 0;
    data::SetDataFileReopener([&reopened] { ++reopened; });
    // Takes the reopener away even when a failed check returns early. The lambda refers to the
    // local counter and must not outlive it.
    auto unset = qScopeGuard([] { data::SetDataFileReopener(nullptr); });
    sUser w;
    w.show();
    typeInto(w.cboCZY, QStringLiteral("张三"));
    QVERIFY(!w.cekHeJia->isChecked());
    const QString replacement = f.home.makeDataFile(QString(), QStringLiteral("replacement.dat"));
    // std::rename, because QFile::rename refuses a target that exists. On POSIX systems the path
    // then leads to the new file while the database already open keeps the old one, which is the
    // state under test.
    QCOMPARE(std::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(data::session().DataFilePath).constData()),
             0);

    ui::MessageBoxScript script;
    script.answer(ui::Answer::No);
    QTest::mouseClick(w.cekHeJia, Qt::LeftButton); // 入库单 on
    QVERIFY(!w.cekHeJia->isChecked());
    QCOMPARE(alertTexts(),
             QStringList{QStringLiteral("错误号：3027\n数据文件是只读的或已被其他程序替换，不能写入。请关闭本程序后重新打开。")});
    // Waits with the event loop running, as the question need not have come up by the time the
    // click returns. The alert above is expected at once.
    QTRY_COMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().at(0).text, data::ReopenQuestion());
    // Answered 否, so the file must not be reopened.
    QCOMPARE(reopened, 0);
    QCOMPARE(f.value(QStringLiteral("张三"), QStringLiteral("入库单")).toBool(), false);
}

void tst_sUser::deleteOperator_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("gone");
    QTest::addColumn<QStringList>("alerts");
    // Empty where no question may be asked.
    QTest::addColumn<QString>("question");

    const int yes = int(ui::Answer::Yes);
    QTest::newRow("operator, yes") << "张三" << yes << "张三" << QStringList() << "真的删除 '张三' ?";
    QTest::newRow("operator, no") << "张三" << int(ui::Answer::No) << "" << QStringList() << "真的删除 '张三' ?";
    QTest::newRow("quote") << "O'Brien" << yes << "O'Brien" << QStringList() << "真的删除 'O'Brien' ?";
    QTest::newRow("person who is no operator") << "李四" << yes << "李四" << QStringList() << "真的删除 '李四' ?";
    // The question is put with the name as typed, but the exact match then finds no row: nothing
    // goes, and no alert says so.
    QTest::newRow("other letter case deletes nothing") << "zhang" << yes << "" << QStringList() << "真的删除 'zhang' ?";
    // admin is refused before the question, so the scripted Yes is never used.
    QTest::newRow("admin") << "admin" << yes << "" << QStringList{"管理员不能删除!"} << "";
    QTest::newRow("Admin") << "Admin" << yes << "" << QStringList{"管理员不能删除!"} << "";
}

void tst_sUser::deleteOperator()
{
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QString, gone);
    QFETCH(QStringList, alerts);
    QFETCH(QString, question);
    OperatorsFixture f;
    QStringList expected = f.names();
    expected.removeAll(gone);
    sUser w;
    w.show();
    // Taken from the window before typing. 李四 is missing from it already, so deleting him leaves
    // the list as it is.
    QStringList expectedList = listed(w.cboCZY);
    expectedList.removeAll(gone);
    typeInto(w.cboCZY, typed);

    ui::MessageBoxScript script;
    script.answer(ui::Answer(answer));
    QTest::mouseClick(w.CmdDelete, Qt::LeftButton);

    QCOMPARE(f.names(), expected);
    QCOMPARE(listed(w.cboCZY), expectedList);
    QCOMPARE(alertTexts(), alerts);
    if (question.isEmpty()) {
        QVERIFY(script.shown().isEmpty());
    } else {
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().text, question);
        QCOMPARE(script.shown().first().icon, ui::Question);
        QCOMPARE(script.shown().first().defaultAnswer, ui::Answer::Yes);
    }
    // A deleted row leaves nothing to set rights on.
    if (!gone.isEmpty())
        QCOMPARE(enabledPattern(w), NoneFound);
}

void tst_sUser::addOperatorThroughWindow()
{
    OperatorsFixture f;
    sUser w;
    w.show();
    bool seen = false;
    // Must be queued first: the click on CmdAdd below returns only when the add window has closed.
    QTimer::singleShot(0, this, [&] {
        auto* add = qobject_cast<sAddUser*>(QApplication::activeModalWidget());
        QVERIFY(add);
        seen = true;
        QCOMPARE(add->windowTitle(), QStringLiteral("增加操作员"));
        // This list offers every person, 李四 included, while the operators window lists operators
        // alone. That makes index 2, chosen below, 李四.
        QCOMPARE(listed(add->cboCZY), (QStringList{"admin", "张三", "李四", "O'Brien", "Zhang"}));
        QCOMPARE(add->cboCZY->currentIndex(), -1);
        add->grab().save(qz::test::shotPath(QStringLiteral("sAddUser.png")));
        add->cboCZY->setCurrentIndex(2);
        QTest::keyClicks(add->TxtID, QStringLiteral("Pw'1"));
        QTest::keyClicks(add->TxtID2, QStringLiteral("Pw'1"));
        QTest::mouseClick(add->CmdAdd, Qt::LeftButton);
    });
    QTest::mouseClick(w.CmdAdd, Qt::LeftButton);
    QVERIFY(seen);
    QCOMPARE(f.value(QStringLiteral("李四"), QStringLiteral("是操作员")).toBool(), true);
    QCOMPARE(f.value(QStringLiteral("李四"), QStringLiteral("PWD")).toString(), QStringLiteral("Pw'1"));
    QCOMPARE(w.cboCZY->currentText(), QStringLiteral("李四"));
    // Exactly once: the new operator has been added to the list, and selecting him has not added
    // him a second time.
    QCOMPARE(listed(w.cboCZY).count(QStringLiteral("李四")), 1);
    QCOMPARE(enabledPattern(w), AllFound);
    QVERIFY(alertTexts().isEmpty());
}

void tst_sUser::addOperatorRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("alert");
    // Names the field that must have the focus after the alert, the one the user has to correct.
    QTest::addColumn<QString>("focus");
    QTest::newRow("no name") << "" << "pw" << "pw" << "操作员名称不正确，第一个字不能为空！" << "cboCZY";
    QTest::newRow("no password") << "李四" << "" << "" << "必须输入密码!" << "TxtID";
    QTest::newRow("confirmation in other case") << "张三" << "new" << "NEW" << "不能确认密码!" << "TxtID2";
}

void tst_sUser::addOperatorRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, alert);
    QFETCH(QString, focus);
    OperatorsFixture f;
    sUser w;
    w.show();
    sAddUser add(w);
    // Shown without blocking, so the test can go on here, with no timer.
    add.show();
    add.cboCZY->setCurrentIndex(add.cboCZY->findText(name));
    add.TxtID->setText(password);
    add.TxtID2->setText(confirmation);
    QTest::mouseClick(add.CmdAdd, Qt::LeftButton);
    QCOMPARE(alertTexts(), QStringList{alert});
    QCOMPARE(alerts::AlertRecord::entries().first().sound, 102);
    QVERIFY(add.isVisible());
    // The casts give the branches one common type; pointers to different widget classes would not
    // combine in a conditional.
    QWidget* expectedFocus = focus == QLatin1String("cboCZY") ? static_cast<QWidget*>(add.cboCZY)
                             : focus == QLatin1String("TxtID")  ? static_cast<QWidget*>(add.TxtID)
                                                                : static_cast<QWidget*>(add.TxtID2);
    QCOMPARE(add.focusWidget(), expectedFocus);
    // Checked for every row: 张三 keeps "abc" in spite of the "new" typed for him, and 李四 does not
    // become an operator.
    QCOMPARE(f.value(QStringLiteral("张三"), QStringLiteral("PWD")).toString(), QStringLiteral("abc"));
    QCOMPARE(f.value(QStringLiteral("李四"), QStringLiteral("是操作员")).toBool(), false);
}

// 增加 refused: by another seat, which deleted the person while the window was open, or by the
// data file, replaced under the program (the offer to reopen it answered 否). Told, nothing
// written, and the window stays open with the name and both passwords as typed.
void tst_sUser::addOperatorRefused_data()
{
    QTest::addColumn<bool>("replaced"); // else the person deleted
    QTest::addColumn<QString>("told");
    QTest::newRow("person deleted by another seat") << false << "错误号：3021\n没有当前记录!";
    QTest::newRow("data file replaced")
        << true << "错误号：3027\n数据文件是只读的或已被其他程序替换，不能写入。请关闭本程序后重新打开。";
}

void tst_sUser::addOperatorRefused()
{
    QFETCH(bool, replaced);
    QFETCH(QString, told);
    OperatorsFixture f;
    int reopened = 0;
    data::SetDataFileReopener([&reopened] { ++reopened; });
    auto unset = qScopeGuard([] { data::SetDataFileReopener(nullptr); });
    sUser w;
    w.show();
    sAddUser add(w);
    add.show();
    // Chosen while 李四 still has his row. Deleting him only afterwards gives the state in which the
    // window offers a person who is gone.
    add.cboCZY->setCurrentIndex(add.cboCZY->findText(QStringLiteral("李四")));
    add.TxtID->setText(QStringLiteral("pw"));
    add.TxtID2->setText(QStringLiteral("pw"));
    if (replaced) {
        const QString replacement = f.home.makeDataFile(QString(), QStringLiteral("replacement.dat"));
        QCOMPARE(std::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(data::session().DataFilePath).constData()),
                 0);
    } else {
        f.db().execute(QStringLiteral("DELETE FROM \"Users\" WHERE \"姓名\" = '李四'"));
    }
    ui::MessageBoxScript script;
    // Stays unused when the person was deleted, since only the replaced file brings up a question.
    script.answer(ui::Answer::No); // the offer to reopen the replaced file
    QTest::mouseClick(add.CmdAdd, Qt::LeftButton);
    QCOMPARE(alertTexts(), QStringList{told});
    QVERIFY(add.isVisible());
    QCOMPARE(add.cboCZY->currentText(), QStringLiteral("李四"));
    QCOMPARE(add.TxtID->text(), QStringLiteral("pw"));
    QCOMPARE(add.TxtID2->text(), QStringLiteral("pw"));
    // The refused person must not turn up in the operators window behind either.
    QCOMPARE(listed(w.cboCZY).count(QStringLiteral("李四")), 0);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Users\" WHERE \"PWD\" = 'pw'")).toInt(), 0);
    if (replaced)
        QTRY_COMPARE(script.shown().size(), 1);
    QCOMPARE(reopened, 0);
}

void tst_sUser::onlyAdminOpensIt_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("opens");
    QTest::newRow("admin") << "admin" << true;
    // Opening demands the exact spelling, unlike deletion, where "Admin" is treated as admin.
    QTest::newRow("Admin") << "Admin" << false;
    QTest::newRow("operator") << "张三" << false;
}

void tst_sUser::onlyAdminOpensIt()
{
    QFETCH(QString, current);
    QFETCH(bool, opens);
    OperatorsFixture f;
    data::session().CurrentOperator = current;
    bool opened = false;
    // Queued only where the window is expected. In the refusing rows the call has to return of
    // itself, with the alert as its only trace.
    if (opens) {
        QTimer::singleShot(0, this, [&] {
            if (auto* w = qobject_cast<sUser*>(QApplication::activeModalWidget())) {
                opened = true;
                // 确定 ends the modal loop; without this click OpenOperatorsWindow would not return.
                QTest::mouseClick(w->CmdOK, Qt::LeftButton);
            }
        });
    }
    exchange::OpenOperatorsWindow(nullptr);
    QCOMPARE(opened, opens);
    QCOMPARE(alertTexts(), opens ? QStringList() : QStringList{QStringLiteral("对不起，您无此权限!")});
    if (!opens)
        QCOMPARE(alerts::AlertRecord::entries().first().sound, 101);
    // Holds for both outcomes: an opened window has given its count back, and a refused one has
    // left none behind.
    QCOMPARE(data::session().OpenWindowCount, 0);
}

QTEST_MAIN(tst_sUser)
#include "tst_sUser.moc"

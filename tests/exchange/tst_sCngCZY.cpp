// The change-of-operator window, driven offscreen: the login-time list, the deleted-operator
// alert, wrong and right passwords, cancelling, no way out but its buttons, and the refusal
// while data windows are open.
#include "alerts/fPopTip.h"
#include "data/rights.h"
#include "exchange/operatorsfixture.h"
#include "exchange/sCngCZY.h"
#include "platform/ui/messageboxscript.h"
#include "support/shots.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace qz;
using exchange::sCngCZY;
using test::alertTexts;
using test::OperatorsFixture;

namespace {

// Returns the texts in list order, so comparisons with it check the order as well as the names.
QStringList listed(QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Selects as a pick from the list would, by index. A name that is not listed gives -1 from
// findText, which clears the selection instead of failing.
void choose(sCngCZY& w, const QString& name)
{
    w.CboCaoYuoYuan->setCurrentIndex(w.CboCaoYuoYuan->findText(name));
}

} // namespace

// Drives the window against a fresh OperatorsFixture per test. Most tests build the window
// themselves and show it without blocking, so they can press buttons and read alerts in sequence;
// changesOperator goes through OpenChangeOperatorWindow and has to act from a timer while that
// call blocks. After each attempt the session's operator, the rights row and, where it matters,
// the status panel and seats show whether the change took place.
class tst_sCngCZY : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
    }

    void opens();
    void changesOperator();
    void wrongPasswordThenCancel_data();
    void wrongPasswordThenCancel();
    void operatorDeletedSinceLogin();
    void refusedWhileWindowsOpen();
};

void tst_sCngCZY::opens()
{
    OperatorsFixture f;
    // Persons made operators after the login are not listed until the next login.
    f.db().execute(QStringLiteral("UPDATE \"Users\" SET \"是操作员\" = 1, \"PWD\" = 'p' WHERE \"姓名\" = '李四'"));
    // Built after the UPDATE, so a list read afresh from Users would contain 李四. The expected list
    // without him proves that it dates from the login.
    sCngCZY w;
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("更换操作员"));
    QCOMPARE(listed(w.CboCaoYuoYuan), (QStringList{"admin", "张三", "O'Brien", "Zhang"}));
    // No name is preselected, and 确定 stays disabled until one is chosen.
    QCOMPARE(w.CboCaoYuoYuan->currentIndex(), -1);
    QVERIFY(!w.CmdOk->isEnabled());
    QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(f.rightsRow(), QStringLiteral("admin"));
    choose(w, QStringLiteral("张三"));
    QVERIFY(w.CmdOk->isEnabled());
    w.TxtId->setText(QStringLiteral("abc"));
    w.grab().save(qz::test::shotPath(QStringLiteral("sCngCZY.png")));
    // Closing from outside does nothing: 确定 and 取消 are the ways out.
    w.close();
    QVERIFY(w.isVisible());
    QVERIFY(alertTexts().isEmpty());
}

void tst_sCngCZY::changesOperator()
{
    OperatorsFixture f;
    bool seen = false;
    // Queued before the window is opened, because OpenChangeOperatorWindow returns only once the
    // window has closed. The timer fires inside the window's own event loop.
    QTimer::singleShot(0, this, [&] {
        auto* w = qobject_cast<sCngCZY*>(QApplication::activeModalWidget());
        // A failed QVERIFY leaves only this lambda, not the test; the flag checked after the call
        // shows that the steps below were reached.
        QVERIFY(w);
        seen = true;
        choose(*w, QStringLiteral("张三"));
        QTest::keyClicks(w->TxtId, QStringLiteral("abc"));
        QTest::keyClick(w->TxtId, Qt::Key_Return); // the default button
    });
    exchange::OpenChangeOperatorWindow(nullptr);
    QVERIFY(seen);
    QCOMPARE(data::session().CurrentOperator, QStringLiteral("张三"));
    QCOMPARE(f.frame.panel, QStringLiteral("张三"));
    QCOMPARE(f.rightsRow(), QStringLiteral("张三"));
    QVERIFY(!data::HasRight(QStringLiteral("入库单")));
    // The seat's row stays as the login wrote it.
    QCOMPARE(f.seats(), (QStringList{QStringLiteral("admin@") + os::ComputerName(),
                                     QStringLiteral("张三@") + test::OtherComputer}));
}

void tst_sCngCZY::wrongPasswordThenCancel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::newRow("wrong") << "张三" << "abd";
    QTest::newRow("other letter case") << "张三" << "ABC";
    // The right password is x'y. Cutting it off after the quote tests that a quote in the entry
    // neither breaks the comparison nor shortens it to a match.
    QTest::newRow("quote") << "O'Brien" << "x'";
}

void tst_sCngCZY::wrongPasswordThenCancel()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    OperatorsFixture f;
    sCngCZY w;
    w.show();
    choose(w, name);
    w.TxtId->setText(password);
    QTest::mouseClick(w.CmdOk, Qt::LeftButton);
    QCOMPARE(alertTexts(), QStringList{QStringLiteral("口令不正确!")});
    QCOMPARE(alerts::AlertRecord::entries().first().sound, 102);
    QVERIFY(w.isVisible());
    // Asks the window for its own focus child, which does not depend on the window being the
    // active one offscreen.
    QCOMPARE(w.focusWidget(), static_cast<QWidget*>(w.TxtId));
    // The whole wrong entry is selected, so the next key typed replaces it: after "abd" the user
    // can type "abc" straight away.
    QCOMPARE(w.TxtId->selectedText(), password);
    // The previous operator's rights stay in force while the window is open, and after 取消.
    QCOMPARE(f.rightsRow(), QStringLiteral("admin"));
    QTest::mouseClick(w.CmdCancle, Qt::LeftButton);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QCOMPARE(data::session().CurrentOperator, QStringLiteral("admin"));
    QCOMPARE(f.frame.panel, QStringLiteral("<untouched>"));
    QCOMPARE(f.rightsRow(), QStringLiteral("admin"));
    QCOMPARE(f.seats(), (QStringList{QStringLiteral("admin@") + os::ComputerName(),
                                     QStringLiteral("张三@") + test::OtherComputer}));
}

void tst_sCngCZY::operatorDeletedSinceLogin()
{
    OperatorsFixture f;
    // Deleted before the window is built, yet Zhang is still listed, since the list comes from the
    // login. The missing row is noticed only when the name is picked.
    f.db().execute(QStringLiteral("DELETE FROM \"Users\" WHERE \"姓名\" = 'Zhang'"));
    sCngCZY w;
    w.show();
    QVERIFY(listed(w.CboCaoYuoYuan).contains(QStringLiteral("Zhang")));
    // 张三 is chosen first to enable 确定. Finding it disabled afterwards then proves that picking
    // Zhang switched it off, and not that it had never been on.
    choose(w, QStringLiteral("张三"));
    QVERIFY(w.CmdOk->isEnabled());
    choose(w, QStringLiteral("Zhang"));
    QVERIFY(!w.CmdOk->isEnabled());
    QCOMPARE(alertTexts(), QStringList{QStringLiteral("操作员 'Zhang'已被删除!")});
    QCOMPARE(alerts::AlertRecord::entries().first().sound, 103);
    QCOMPARE(f.rightsRow(), QStringLiteral("admin"));
}

void tst_sCngCZY::refusedWhileWindowsOpen()
{
    OperatorsFixture f;
    data::session().OpenWindowCount = 1;
    // Comes back with only the alert. Had the window opened, this call would block, as nothing
    // here is queued to close it.
    exchange::OpenChangeOperatorWindow(nullptr);
    QCOMPARE(alertTexts(), QStringList{QStringLiteral("必须关闭所有窗口!")});
    QCOMPARE(alerts::AlertRecord::entries().first().sound, 102);
    // Should the window be reached while windows are open, its 确定 refuses the same way.
    sCngCZY w;
    w.show();
    choose(w, QStringLiteral("张三"));
    w.TxtId->setText(QStringLiteral("abc"));
    // Drops the alert of the first refusal. Both carry the same text, so without this the check
    // below could not show that the button raised its own.
    test::clearAlerts();
    QTest::mouseClick(w.CmdOk, Qt::LeftButton);
    QCOMPARE(alertTexts(), QStringList{QStringLiteral("必须关闭所有窗口!")});
    QVERIFY(w.isVisible());
    QCOMPARE(data::session().CurrentOperator, QStringLiteral("admin"));
    QCOMPARE(f.rightsRow(), QStringLiteral("admin"));
}

QTEST_MAIN(tst_sCngCZY)
#include "tst_sCngCZY.moc"

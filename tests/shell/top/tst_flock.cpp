// The lock window: only the logged-in operator's password (exactly) lets the program go on; a
// wrong one is selected for retyping; a long one is cut where the login cuts it; an operator deleted meanwhile can never unlock; and
// nothing else closes the window.
#include "alerts/AlertRecord.h"
#include "alerts/AlertState.h"
#include "alerts/fPopTip.h"
#include "data/opendatafile.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "exchange/operators.h"
#include "exchange/passwordbox.h"
#include "platform/dao/database.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/settingkeys.h"
#include "shell/top/fLock.h"
#include "support/testhelpers.h"
#include "support/testhome.h"
#include "support/shots.h"

#include <QApplication>
#include <QtTest>

using namespace qz;
using alerts::AlertRecord;
using shell::fLock;

// Every case drives a real fLock through its public widgets, on a data file made for that case
// alone. init() builds and opens the file and names 王五 as the operator, and cleanup() closes it.
// Results are read from the window's visibility, isUnlocked() and the list of recorded alerts.
class tst_fLock : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestHome> m_home;

    // Needs the database that init() opened. The row is matched by name, so for an unknown
    // operator the UPDATE changes nothing.
    void setPassword(const QString& op, const QVariant& pwd)
    {
        data::Shared().MainDatabase->execute(QStringLiteral("UPDATE \"Users\" SET \"PWD\" = ? WHERE \"姓名\" = ?"),
                                             {pwd, op});
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
    }

    // QtTest runs this before each row of password() too, so a password changed or an operator
    // deleted in one case never reaches the next.
    void init()
    {
        m_home = std::make_unique<test::TestHome>();
        test::resetSession();
        data::session().SettingsAppName = shell::MakeSettingsAppName(m_home->path());
        data::session().DataFilePath = m_home->makeDataFile();
        {
            // The row goes in over a connection of its own, which the braces end before
            // OpenDataFile() opens the same file.
            auto db = dao::Database::open(data::session().DataFilePath, data::MainPassword());
            db->execute(QStringLiteral("INSERT INTO \"Users\" (\"编号\", \"姓名\", \"PWD\", \"是操作员\") VALUES (?, ?, ?, 1)"),
                        {QStringLiteral("002"), QStringLiteral("王五"), QStringLiteral("Abc")});
        }
        // If this fails, init() returns here and QtTest skips the test function, so no case runs
        // without an open file.
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
        // Stands in for a login. The name must match the row inserted above.
        data::session().CurrentOperator = QStringLiteral("王五");
        // Comes last, so that alerts raised while the file was opened don't count in the exact
        // numbers the cases compare.
        test::clearAlerts();
    }

    void cleanup()
    {
        // The shared database lies in the home, so it is released before the home goes.
        data::Shared().release();
        m_home.reset();
    }

    void password_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: leave 王五's "Abc"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<bool>("unlocked");

        QTest::newRow("right, Enter") << QVariant() << "Abc" << true << true;
        QTest::newRow("right, click") << QVariant() << "Abc" << false << true;
        QTest::newRow("case differs") << QVariant() << "abc" << true << false;
        // A prefix of the stored "Abc": comparing only the typed length would let it through.
        QTest::newRow("wrong") << QVariant() << "Ab" << false << false;
        QTest::newRow("empty") << QVariant() << "" << true << false;
        // Typed but null, so isValid() is true and password() does write it, whereas a plain
        // QVariant() leaves "Abc" in place. A missing password must not match an empty entry; the
        // empty string stored in the next row must.
        QTest::newRow("no password stored, empty typed") << QVariant(QMetaType::fromType<QString>()) << "" << true
                                                        << false;
        QTest::newRow("empty password stored") << QVariant(QString("")) << "" << true << true;
    }

    void password()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        QFETCH(bool, unlocked);
        if (stored.isValid())
            setPassword(QStringLiteral("王五"), stored);

        fLock lock;
        lock.show();
        lock.txtPwd->setText(typed);
        if (byEnter)
            QTest::keyClick(lock.txtPwd, Qt::Key_Return);
        else
            QTest::mouseClick(lock.cmdOk, Qt::LeftButton);

        QCOMPARE(lock.isVisible(), !unlocked);
        QCOMPARE(lock.isUnlocked(), unlocked);
        QVERIFY(AlertRecord::entries().isEmpty()); // a wrong password is never announced
        if (!unlocked) {
            // With all of the text selected, the next key replaces it. In the rows with nothing
            // typed both sides are empty.
            QCOMPARE(lock.txtPwd->selectedText(), typed);
            QVERIFY(lock.cmdOk->isEnabled());
        }
    }

    // The password that logged in unlocks: typed past the limit of every password box, the box
    // cuts it where the login cut it, and says so once.
    void longPassword()
    {
        const QString typed = QStringLiteral("abcdefghijklmnopqrstuvwxy"); // 25
        // The limit must stay below 25, or nothing is cut and the single alert expected below
        // never comes.
        setPassword(QStringLiteral("王五"), typed.left(exchange::PasswordLength));
        fLock lock;
        lock.show();
        lock.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&lock));
        QCOMPARE(QApplication::focusWidget(), lock.txtPwd);
        // Real keystrokes, one at a time, unlike the setText() of the other cases: however many
        // fall past the limit, one alert is expected.
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QCOMPARE(lock.txtPwd->text(), typed.left(exchange::PasswordLength));
        QCOMPARE(AlertRecord::entries().size(), 1);
        QCOMPARE(AlertRecord::entries()[0].text, exchange::PasswordCutText());
        lock.activateWindow(); // offscreen, the alert balloon took the activation
        QVERIFY(QTest::qWaitForWindowActive(&lock));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(lock.isUnlocked());
    }

    void deletedOperator()
    {
        fLock lock;
        lock.show();
        // Deleted after the window is up, so the lock has to look the operator up again when 确定 is
        // pressed. The password typed next is the right one, leaving the missing row as the only
        // ground for refusal.
        data::Shared().MainDatabase->execute(QStringLiteral("DELETE FROM \"Users\" WHERE \"姓名\" = ?"),
                                             {QStringLiteral("王五")});
        lock.txtPwd->setText(QStringLiteral("Abc"));
        QTest::mouseClick(lock.cmdOk, Qt::LeftButton);
        QVERIFY(lock.isVisible());
        // Unlike after a wrong password, the button goes dead, as no retyping could help.
        QVERIFY(!lock.cmdOk->isEnabled());
        QCOMPARE(AlertRecord::entries().size(), 1);
        QCOMPARE(AlertRecord::entries()[0].text, QStringLiteral("操作员 '王五'已被删除!"));
        QCOMPARE(AlertRecord::entries()[0].sound, 102);
        QCOMPARE(AlertRecord::entries()[0].duration, 3000);
    }

    void nothingElseCloses()
    {
        fLock lock;
        QCOMPARE(lock.windowTitle(), QStringLiteral("系统已锁定"));
        QCOMPARE(lock.Label1->text(), QStringLiteral("请输入您登陆本系统的密码："));
        QCOMPARE(lock.cmdOk->text(), QStringLiteral("确定"));
        QCOMPARE(lock.txtPwd->echoMode(), QLineEdit::Password);
        QVERIFY(!(lock.windowFlags() & Qt::WindowCloseButtonHint));
        lock.show();
        lock.grab().save(qz::test::shotPath(QStringLiteral("flock.png")));
        // close(), Escape and reject() are tried separately because a QDialog can be hidden by
        // reject() without any close event.
        QVERIFY(!lock.close());
        QTest::keyClick(&lock, Qt::Key_Escape);
        lock.reject();
        QVERIFY(lock.isVisible());
        // The refused attempts must not leave the window stuck: the right password still closes
        // it.
        lock.txtPwd->setText(QStringLiteral("Abc"));
        QTest::keyClick(lock.txtPwd, Qt::Key_Return);
        QVERIFY(!lock.isVisible());
    }

    // Minimising (which a window manager may offer even without the button, together with the
    // program's main window) brings the program and the lock straight back: the operator can
    // always type the password.
    void minimisingComesBack()
    {
        QWidget main;
        main.showMaximized();
        fLock lock(&main);
        QVERIFY(!(lock.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        lock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lock));
        main.setWindowState(Qt::WindowMinimized);
        lock.setWindowState(Qt::WindowMinimized);
        // Polled, since the window may come back only after the event loop has run.
        QTRY_VERIFY(!lock.isMinimized());
        QVERIFY(!main.isMinimized());
        QVERIFY(lock.isVisible());
        // Sent to whatever has the focus, without a click first, so this also proves that the
        // keyboard is back in the password box.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Abc"));
        QCOMPARE(lock.txtPwd->text(), QStringLiteral("Abc"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!lock.isVisible());
    }
};

QTEST_MAIN(tst_fLock)
#include "tst_flock.moc"

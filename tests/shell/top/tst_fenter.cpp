// The login window, driven for real: finding and opening the data file, the operator and the
// password, the seat's row, relocation, the administrator's reset, repair and compaction, and
// the reopening of the data file after the shared objects were released.
#include "alerts/AlertRecord.h"
#include "alerts/cMsg.h"
#include "alerts/fPopTip.h"
#include "data/mainframe.h"
#include "data/opendatafile.h"
#include "exchange/sBeiFen.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/os/computername.h"
#include "platform/os/programfolder.h"
#include "platform/runtime/dates.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/commondialogscript.h"
#include "platform/ui/messageboxscript.h"
#include "platform/ui/twips.h"
#include "shell/top/fEnter.h"
#include "shell/top/loginhost.h"
#include "shell/top/loginrules.h"
#include "support/standinframe.h"
#include "support/testhelpers.h"
#include "support/testhome.h"
#include "support/shots.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QPointer>
#include <QtTest>

#include <functional>

#include <memory>

using namespace qz;
using alerts::AlertRecord;
using shell::fEnter;
using ui::Answer;

namespace {

const QDate Today(2026, 3, 9);
const QString Terminate = QStringLiteral("终止系统运行吗?");
const QString WrongPassword = QStringLiteral("密码错误!");
const QString OpenTitle = QStringLiteral("打开数据库文件");
const QString TitleNotice =
    QStringLiteral("您还未设置缺省的系统参数，请设置参数。以后您可以点击菜单“系统”-“选项”设置参数。");
const QString RepairAsk = QStringLiteral(
    "确实要修复并压缩数据吗？ 提示：修复压缩数据可以消除系统使用中的异常错误，并减小磁盘占用空间，操作前必须退出网络中联机操作的系统，否则操作将失败！");
const QString RepairAskAfterStop =
    QStringLiteral("系统发现上次操作异常，请退出所有连接本系统数据库的软件，按‘是’修复数据库！");
const QString AdminPwd = QString::fromLatin1(data::InitialAdminPassword);

// Stands in for the main window on both of its faces: the login's host and the frame the
// restore window ends the program through.
struct FakeHost : shell::LoginHost, test::StandInFrame {
    bool enter = false;
    bool unload = false;
    QString panel;
    int optionsShown = 0;
    QWidget* hostWindow() override { return nullptr; }
    void setEnter(bool loggedIn) override { enter = loggedIn; }
    void setUnload(bool forced) override { unload = forced; }
    bool unloadRequested() const override { return unload; }
    void setOperatorPanel(const QString& name) override { panel = name; }
    void showOptionsWindow(QWidget*) override { ++optionsShown; }
};

// While a modal window is open an alert waits for its toast to close; this closes such toasts
// at once (as their timer would), so that no test waits on the clock.
class ToastCloser {
public:
    ToastCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            // Firing one toast's timer runs events that may delete other toasts: hold guards.
            QList<QPointer<alerts::fPopTip>> toasts;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* toast = qobject_cast<alerts::fPopTip*>(w))
                    toasts.append(toast);
            for (const auto& toast : toasts)
                if (toast && toast->isVisible())
                    toast->fireTimerForTesting();
        });
        m_timer.start(0);
    }

private:
    QTimer m_timer;
};

// Runs act on the modal window of type T once it is up (the window's own exec() is running).
template <typename T>
void whenModal(std::function<void(T*)> act)
{
    QTimer::singleShot(0, [act] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()))
            act(w);
        else
            whenModal<T>(act);
    });
}

using test::alertTexts;

QString setting(const QString& section, const QString& key)
{
    return settings::GetSetting(data::session().SettingsAppName, section, key, QStringLiteral("<none>"));
}

void saveSetting(const QString& section, const QString& key, const QString& value)
{
    settings::SaveSetting(data::session().SettingsAppName, section, key, value);
}

QString storedDataPath()
{
    return setting(os::ProgramFolder(), QStringLiteral("DataPath"));
}

// A second connection on a data file, as another seat or a tool would have.
void exec(const QString& path, const QString& sql, const QVariantList& params = {})
{
    auto db = dao::Database::open(path, data::MainPassword());
    db->execute(sql, params);
}

QVariant scalar(const QString& path, const QString& sql, const QVariantList& params = {})
{
    auto db = dao::Database::open(path, data::MainPassword());
    return db->scalar(sql, params);
}

void addOperator(const QString& path, const QString& name, const QVariant& pwd)
{
    exec(path, QStringLiteral("INSERT INTO \"Users\" (\"编号\", \"姓名\", \"PWD\", \"是操作员\") VALUES (?, ?, ?, 1)"),
         {name + QStringLiteral("-id"), name, pwd});
}

using test::fileHash;

void choose(fEnter& w, const QString& name)
{
    w.cboCZY->setCurrentIndex(-1);
    w.cboCZY->setCurrentIndex(w.cboCZY->findText(name));
}

void logInAs(fEnter& w, const QString& name, const QString& pwd)
{
    choose(w, name);
    w.txtId->setText(pwd);
    QTest::mouseClick(w.cmdOk, Qt::LeftButton);
}

int pixels(int twips, const QWidget* w)
{
    return ui::TwipsToPixels(twips, ui::TwipsPerPixel(w));
}

void grab(QWidget& w, const QString& name)
{
    w.show();
    QCoreApplication::processEvents();
    QVERIFY(w.grab().save(qz::test::shotPath(QStringLiteral("%1.png").arg(name))));
}

} // namespace

class tst_fEnter : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestHome> m_home;
    QString m_path;

    // A data file stamped with the test's day, so the daily counters need no reset notice.
    QString make(const QString& name = QStringLiteral("qzData.dat"))
    {
        return m_home->makeDataFile(QString(), name, QString(), Today);
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        ui::CommonDialogScript::setNonBlocking(true);
    }

    void init()
    {
        m_home = std::make_unique<test::TestHome>();
        test::resetSession();
        data::session().SettingsAppName = QStringLiteral("瑞远医药进销存及GSP达标软件") + m_home->path();
        rt::SetTodayForTesting(Today);
        AlertRecord::clear();
        m_path = m_home->dataFilePath();
    }

    void cleanup()
    {
        data::Shared().release();
        m_home.reset();
    }

    // First start: no saved location, so the program folder's qzData.dat is opened, its
    // path stored, and the window shows the first-start tip with the initial password.
    void firstStart()
    {
        make();
        FakeHost host;
        fEnter w(host);
        QVERIFY(!w.programEnded());
        QCOMPARE(w.heightTwips(), fEnter::FirstStartHeight);
        QCOMPARE(w.height(), pixels(2718, &w));
        QCOMPARE(w.width(), pixels(5580, &w));
        QVERIFY(w.Frame2->isHidden());
        QVERIFY(!w.lblFistTip->isHidden());
        QCOMPARE(w.lblFistTip->text(),
                 QStringLiteral("欢迎您试用本系统，您是第一次启动本系统，请记住管理员初始密码为：") + AdminPwd);
        QCOMPARE(storedDataPath(), m_path);
        QCOMPARE(data::session().DataFilePath, m_path);
        QVERIFY(data::Shared().isOpen());
        QCOMPARE(w.windowTitle(), QStringLiteral("登陆："));
        QCOMPARE(w.lblVer->text(), QStringLiteral("数据库版本:4.7 位置："));
        QCOMPARE(w.cboCZY->count(), 1);
        QCOMPARE(w.cboCZY->itemText(0), QStringLiteral("admin"));
        QCOMPARE(w.cboCZY->currentIndex(), -1);
        QVERIFY(!w.cmdOk->isEnabled());
        QVERIFY(w.cmdOk->isDefault());
        QCOMPARE(w.cmdOptions->text(), QStringLiteral("∨"));
        QCOMPARE(w.optDo[0]->text(), QStringLiteral("进入系统工作。"));
        QVERIFY(w.optDo[0]->isChecked());
        // The options stand 0, 3, 2, 1 from the top.
        QVERIFY(w.optDo[0]->y() < w.optDo[3]->y());
        QVERIFY(w.optDo[3]->y() < w.optDo[2]->y());
        QVERIFY(w.optDo[2]->y() < w.optDo[1]->y());
        w.Form_Activate();
        QCOMPARE(w.lblPath->text(), m_path);
        grab(w, QStringLiteral("fEnter-firststart"));
    }

    // The data file does not open: the question; No shows the file dialog (caption with the
    // initial password) and the loop goes on; any other answer ends the program.
    void fileDoesNotOpen_data()
    {
        QTest::addColumn<QList<int>>("answers");   // to the terminate question
        QTest::addColumn<QStringList>("chosen");    // file dialog answers; "" = Cancel
        QTest::addColumn<bool>("ended");
        QTest::addColumn<int>("dialogs");
        QTest::newRow("No, pick the file") << QList<int>{int(Answer::No)} << QStringList{QStringLiteral("other.dat")}
                                          << false << 1;
        QTest::newRow("Yes ends") << QList<int>{int(Answer::Yes)} << QStringList{} << true << 0;
        QTest::newRow("No, cancel, Yes") << QList<int>{int(Answer::No), int(Answer::Yes)} << QStringList{QString()}
                                        << true << 1;
        QTest::newRow("No, cancel, No, pick")
            << QList<int>{int(Answer::No), int(Answer::No)} << QStringList{QString(), QStringLiteral("other.dat")}
            << false << 2;
    }

    void fileDoesNotOpen()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, chosen);
        QFETCH(bool, ended);
        QFETCH(int, dialogs);
        const QString other = make(QStringLiteral("other.dat"));

        ui::MessageBoxScript boxes;
        for (int a : answers)
            boxes.answer(Answer(a));
        ui::CommonDialogScript files;
        for (const QString& c : chosen)
            c.isEmpty() ? files.cancel() : files.choose(m_home->filePath(c));

        FakeHost host;
        fEnter w(host);
        QCOMPARE(w.programEnded(), ended);
        QCOMPARE(host.unload, ended);
        if (ended)
            QCOMPARE(w.exec(), int(QDialog::Rejected)); // an ended load returns at once
        QVERIFY(boxes.unexpected().isEmpty());
        QCOMPARE(boxes.shown().size(), answers.size());
        QCOMPARE(boxes.shown().first().text, Terminate);
        QCOMPARE(boxes.shown().first().icon, ui::Exclamation);
        // The missing default file was reported by the opening itself.
        QVERIFY(alertTexts().first().startsWith(QStringLiteral("错误号：3024")));
        QCOMPARE(files.shown().size(), dialogs);
        for (const ui::ShownDialog& d : files.shown()) {
            QCOMPARE(d.title, OpenTitle);
            QCOMPARE(d.filter, QStringLiteral("医药系统数据文件|qzData.dat;*.dat|系统数据备份文件|qzBackUp.dat|所有文件|*.*"));
            QCOMPARE(d.flags, 260);
        }
        if (dialogs > 0 && ended)
            QVERIFY(w.windowTitle().startsWith(QStringLiteral("登陆---初始密码为") + AdminPwd));
        if (!ended) {
            QCOMPARE(storedDataPath(), other);
            QCOMPARE(w.windowTitle(), QStringLiteral("登陆："));
            QCOMPARE(w.cboCZY->count(), 1);
        } else {
            QCOMPARE(storedDataPath(), QStringLiteral("<none>"));
        }
    }

    // The second start (the location stored): the clerk types the operator's name into the
    // login box, through the input method as Chinese names are typed, and it is chosen as Down
    // would choose it. An input method hands its text only to a box that says it takes it.
    void typedOperatorChosen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("Chinese, through the input method") << QStringLiteral("张三") << QStringLiteral("张三");
        QTest::newRow("letters") << QStringLiteral("zh") << QStringLiteral("zhang");
    }
    void typedOperatorChosen()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        make();
        addOperator(m_path, QStringLiteral("zhang"), QStringLiteral("pw"));
        addOperator(m_path, QStringLiteral("张三"), QStringLiteral("pw"));
        saveSetting(os::ProgramFolder(), QStringLiteral("DataPath"), m_path);
        saveSetting(QStringLiteral("Options"), QStringLiteral("Repair"), QStringLiteral("1")); // the last run ended well
        FakeHost host;
        fEnter w(host);
        QVERIFY(!w.programEnded());
        QVERIFY(w.lblFistTip->isHidden()); // not the first start
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.cboCZY));
        QWidget* box = QApplication::focusWidget();
        if (typed.at(0).unicode() < 0x80) {
            QTest::keyClicks(box, typed);
        } else {
            QInputMethodQueryEvent takes(Qt::ImEnabled);
            QApplication::sendEvent(box, &takes);
            if (takes.value(Qt::ImEnabled).toBool()) {
                QInputMethodEvent commit;
                commit.setCommitString(typed);
                QApplication::sendEvent(box, &commit);
            }
        }
        QCOMPARE(w.cboCZY->currentText(), chosen);
        QVERIFY(w.cmdOk->isEnabled());
    }

    // A file that lacks a table of the program's (AutoNum): the opening refuses it, naming the
    // table, and offers to rebuild it; No leaves it and the terminate question follows.
    void nonStandardFile()
    {
        make();
        exec(m_path, QStringLiteral("DROP TABLE \"AutoNum\""));
        saveSetting(os::ProgramFolder(), QStringLiteral("DataPath"), m_path);
        const QByteArray before = fileHash(m_path);
        ui::MessageBoxScript boxes;
        boxes.answer(Answer::No);  // rebuild it?
        boxes.answer(Answer::Yes); // end the program
        FakeHost host;
        fEnter w(host);
        QCOMPARE(w.heightTwips(), fEnter::CollapsedHeight);
        QVERIFY(w.programEnded());
        QVERIFY(host.unload);
        QCOMPARE(alertTexts().size(), 1);
        QVERIFY2(alertTexts().first().contains(QStringLiteral("缺少本系统的表或索引（表'AutoNum'）")),
                 qPrintable(alertTexts().first()));
        QVERIFY(boxes.unexpected().isEmpty());
        QCOMPARE(boxes.shown().size(), 2);
        QVERIFY(boxes.shown().first().text.contains(QStringLiteral("表'AutoNum'")));
        QCOMPARE(boxes.shown().at(1).text, Terminate);
        QCOMPARE(fileHash(m_path), before);
    }

    // A data file with a trigger of another program's: the opening refuses it and names it;
    // the question that names it too offers to rebuild the file from the program's statements
    // without it. Yes rebuilds and logs in to the file, rows and all; No drops nothing.
    void fileWithObjectsNotOurOwn_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes rebuilds") << int(Answer::Yes);
        QTest::newRow("No keeps the file") << int(Answer::No);
    }

    void fileWithObjectsNotOurOwn()
    {
        QFETCH(int, answer);
        const bool yes = Answer(answer) == Answer::Yes;
        make();
        addOperator(m_path, QStringLiteral("张三"), QStringLiteral("1"));
        exec(m_path, QStringLiteral("CREATE TRIGGER \"放大\" AFTER INSERT ON \"FCKC\" BEGIN UPDATE \"FCKC\" "
                                    "SET \"数量\" = \"数量\" * 10 WHERE rowid = NEW.rowid; END"));
        saveSetting(os::ProgramFolder(), QStringLiteral("DataPath"), m_path);
        const QByteArray before = fileHash(m_path);
        ui::MessageBoxScript boxes;
        boxes.answer(Answer(answer)); // rebuild without it?
        if (!yes)
            boxes.answer(Answer::Yes); // end the program
        FakeHost host;
        fEnter w(host);
        QVERIFY(boxes.unexpected().isEmpty());
        QVERIFY(!alertTexts().isEmpty() && !boxes.shown().isEmpty());
        QVERIFY(alertTexts().first().contains(QStringLiteral("trigger 放大")));
        QVERIFY(boxes.shown().first().text.contains(QStringLiteral("trigger 放大")));
        QVERIFY(boxes.shown().first().text.contains(m_path));
        QCOMPARE(w.programEnded(), !yes);
        if (!yes) {
            QCOMPARE(boxes.shown().at(1).text, Terminate);
            QCOMPARE(fileHash(m_path), before);
            return;
        }
        QVERIFY(data::Shared().isOpen());
        QCOMPARE(w.cboCZY->count(), 2);
        QCOMPARE(scalar(m_path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'")).toInt(), 0);
        QCOMPARE(scalar(m_path, QStringLiteral("SELECT count(*) FROM \"Users\"")).toInt(), 2);
    }

    // The clock set back: the opening asks "退出吗？"; No opens the file, Yes ends the program.
    void clockSetBack_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("ended");
        QTest::newRow("No opens") << int(Answer::No) << false;
        QTest::newRow("Yes ends") << int(Answer::Yes) << true;
    }

    void clockSetBack()
    {
        QFETCH(int, answer);
        QFETCH(bool, ended);
        make();
        saveSetting(QStringLiteral("System"), QStringLiteral("Date"), QStringLiteral("260310"));
        ui::MessageBoxScript boxes;
        boxes.answer(Answer(answer));
        FakeHost host;
        fEnter w(host);
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().text, QStringLiteral("退出吗？"));
        QCOMPARE(w.programEnded(), ended);
        QCOMPARE(host.unload, ended);
        QCOMPARE(data::Shared().isOpen(), !ended);
        QCOMPARE(w.cboCZY->count(), ended ? 0 : 1);
    }

    // The password: the first OK with an empty password is silent, every later wrong one says
    // "密码错误!" (1000 ms, stop sound); a Null PWD never matches; the comparison is exact.
    void password_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("typed");      // one OK per entry
        QTest::addColumn<int>("wrongAlerts");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("empty silent, then error, then right")
            << QVariant(QStringLiteral("pw")) << QStringList{QString(), QString(), QStringLiteral("pw")} << 1 << true;
        QTest::newRow("wrong at once") << QVariant(QStringLiteral("pw")) << QStringList{QStringLiteral("px")} << 1
                                       << false;
        QTest::newRow("case differs") << QVariant(QStringLiteral("Pw")) << QStringList{QStringLiteral("pw")} << 1
                                      << false;
        QTest::newRow("Null PWD, empty typed") << QVariant() << QStringList{QString(), QString()} << 1 << false;
        QTest::newRow("empty PWD, empty typed") << QVariant(QString()) << QStringList{QString()} << 0 << true;
    }

    void password()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, typed);
        QFETCH(int, wrongAlerts);
        QFETCH(bool, loggedIn);
        make();
        addOperator(m_path, QStringLiteral("张三"), stored);
        saveSetting(QStringLiteral("System"), QStringLiteral("Title"), QStringLiteral("药店"));
        FakeHost host;
        fEnter w(host);
        choose(w, QStringLiteral("张三"));
        QVERIFY(w.cmdOk->isEnabled());
        for (const QString& t : typed) {
            w.txtId->setText(t);
            QTest::mouseClick(w.cmdOk, Qt::LeftButton);
        }
        if (typed.first().isEmpty() && !loggedIn)
            QCOMPARE(w.txtIdTag, QStringLiteral("T"));
        int wrong = 0;
        for (const AlertRecord& r : AlertRecord::entries()) {
            if (r.text == WrongPassword) {
                ++wrong;
                QCOMPARE(r.duration, 1000);
                QCOMPARE(r.sound, int(alerts::AlertSoundStop));
            }
        }
        QCOMPARE(wrong, wrongAlerts);
        QCOMPARE(host.enter, loggedIn);
        QCOMPARE(w.result(), loggedIn ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(data::session().CurrentOperator, loggedIn ? QStringLiteral("张三") : QString());
        QCOMPARE(host.panel, loggedIn ? QStringLiteral("张三") : QString());
    }

    // An operator whose name holds a quote is found, logs in and gets the seat's row; a name no
    // longer in Users is refused.
    void operatorNames()
    {
        make();
        const QString name = QStringLiteral("O'Brien \"老王\"");
        addOperator(m_path, name, QStringLiteral("1"));
        saveSetting(QStringLiteral("System"), QStringLiteral("Title"), QStringLiteral("药店"));
        FakeHost host;
        fEnter w(host);
        QVERIFY(w.cboCZY->findText(name) >= 0);

        w.cboCZY->addItem(QStringLiteral("已删除的人"));
        choose(w, QStringLiteral("已删除的人"));
        QVERIFY(!w.cmdOk->isEnabled());
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("该操作员已被删除!")});

        logInAs(w, name, QStringLiteral("1"));
        QVERIFY(host.enter);
        QCOMPARE(scalar(m_path, QStringLiteral("SELECT COUNT(*) FROM \"NetUser\" WHERE \"UserName\" = ? AND \"Computer\" = ?"),
                        {name, os::ComputerName()})
                     .toInt(),
                 1);
    }

    // The seat's row is this operator on THIS computer: it is refreshed (with the warning)
    // when it exists, added when not; the same operator's row of another computer stays.
    void seatRow_data()
    {
        QTest::addColumn<bool>("ownRowBefore");
        QTest::newRow("own row left by a crash") << true;
        QTest::newRow("only another computer's row") << false;
    }

    void seatRow()
    {
        QFETCH(bool, ownRowBefore);
        make();
        saveSetting(QStringLiteral("System"), QStringLiteral("Title"), QStringLiteral("药店"));
        const QDateTime old(QDate(2026, 3, 1), QTime(8, 0));
        const QString insert =
            QStringLiteral("INSERT INTO \"NetUser\" (\"UserName\", \"Time\", \"Computer\") VALUES (?, ?, ?)");
        exec(m_path, insert, {QStringLiteral("admin"), old, QStringLiteral("OTHER-PC")});
        if (ownRowBefore)
            exec(m_path, insert, {QStringLiteral("admin"), old, os::ComputerName()});

        FakeHost host;
        fEnter w(host);
        logInAs(w, QStringLiteral("admin"), AdminPwd);
        QVERIFY(host.enter);

        const QString warning = QStringLiteral("admin 已登陆系统或上次登陆后没有正常退出！");
        QCOMPARE(alertTexts().contains(warning), ownRowBefore);
        QCOMPARE(scalar(m_path, QStringLiteral("SELECT COUNT(*) FROM \"NetUser\"")).toInt(), 2);
        QCOMPARE(scalar(m_path, QStringLiteral("SELECT \"Time\" FROM \"NetUser\" WHERE \"Computer\" = 'OTHER-PC'"))
                     .toDateTime(),
                 old);
        const QDateTime own = scalar(m_path, QStringLiteral("SELECT \"Time\" FROM \"NetUser\" WHERE \"Computer\" = ?"),
                                     {os::ComputerName()})
                                  .toDateTime();
        QVERIFY(own > old);
    }

    // No program title yet: the notice and the options window come before the login ends.
    void emptyTitle_data()
    {
        QTest::addColumn<QString>("title"); // "<missing>" = never stored
        QTest::newRow("missing") << QStringLiteral("<missing>");
        QTest::newRow("empty") << QString();
        QTest::newRow("set") << QStringLiteral("药店");
    }

    void emptyTitle()
    {
        QFETCH(QString, title);
        make();
        if (title != QLatin1String("<missing>"))
            saveSetting(QStringLiteral("System"), QStringLiteral("Title"), title);
        FakeHost host;
        fEnter w(host);
        logInAs(w, QStringLiteral("admin"), AdminPwd);
        QVERIFY(host.enter);
        const bool ask = title != QStringLiteral("药店");
        QCOMPARE(host.optionsShown, ask ? 1 : 0);
        QCOMPARE(alertTexts().contains(TitleNotice), ask);
    }

    // Relocation: a file that opens becomes the stored location and fills the window again;
    // one that does not open leaves the file in use as it was; Cancel does nothing.
    void relocation()
    {
        make();
        QVERIFY(QDir(m_home->path()).mkdir(QStringLiteral("branch")));
        const QString branch = make(QStringLiteral("branch/qzData.dat"));
        exec(branch, QStringLiteral("INSERT INTO \"Chain_Store\" (\"连锁店名\", \"上级店名\") VALUES ('分店', '分店')"));
        addOperator(branch, QStringLiteral("李四"), QStringLiteral("2"));
        const QString broken = m_home->filePath(QStringLiteral("broken.dat"));
        {
            QFile f(broken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a data file at all");
        }

        FakeHost host;
        fEnter w(host);
        w.Form_Activate();
        choose(w, QStringLiteral("admin"));

        ui::CommonDialogScript files;
        files.cancel().choose(broken).choose(branch);
        QTest::mouseClick(w.cmdPath, Qt::LeftButton); // cancelled
        QTest::mouseClick(w.cmdPath, Qt::LeftButton); // does not open
        QCOMPARE(data::session().DataFilePath, m_path);
        QCOMPARE(storedDataPath(), m_path);
        QCOMPARE(w.lblPath->text(), m_path);
        QVERIFY(data::Shared().isOpen());

        QTest::mouseClick(w.cmdPath, Qt::LeftButton);
        QCOMPARE(files.shown().size(), 3);
        QCOMPARE(files.shown().first().title, OpenTitle);
        QCOMPARE(files.shown().first().filter, QStringLiteral("数据文件|qzData.dat;*.dat|所有文件|*.*"));
        QCOMPARE(files.shown().first().flags, 260);
        QCOMPARE(data::session().DataFilePath, branch);
        QCOMPARE(storedDataPath(), branch);
        QCOMPARE(w.lblPath->text(), branch);
        QCOMPARE(w.windowTitle(), QStringLiteral("登陆：分店"));
        QCOMPARE(w.lblVer->text(), QStringLiteral("数据库版本：4.7 位置："));
        QCOMPARE(w.cboCZY->count(), 2);
        QCOMPARE(w.cboCZY->currentIndex(), -1);
        QVERIFY(!w.cmdOk->isEnabled());

        logInAs(w, QStringLiteral("李四"), QStringLiteral("2"));
        QVERIFY(host.enter);
        QCOMPARE(scalar(branch, QStringLiteral("SELECT COUNT(*) FROM \"NetUser\"")).toInt(), 1);
        QCOMPARE(scalar(m_path, QStringLiteral("SELECT COUNT(*) FROM \"NetUser\"")).toInt(), 0);
    }

    // The three heights: collapsed 2100, expanded 5160 and back; collapsing reselects the
    // login option; the window is centred vertically each time.
    void expandAndCollapse()
    {
        make();
        saveSetting(os::ProgramFolder(), QStringLiteral("DataPath"), m_path);
        FakeHost host;
        fEnter w(host);
        QCOMPARE(w.heightTwips(), fEnter::CollapsedHeight);
        QVERIFY(w.lblFistTip->isHidden());
        QVERIFY(!w.Frame2->isHidden());
        w.Form_Activate();
        grab(w, QStringLiteral("fEnter-collapsed"));

        QTest::mouseClick(w.cmdOptions, Qt::LeftButton);
        QCOMPARE(w.heightTwips(), fEnter::ExpandedHeight);
        QCOMPARE(w.height(), pixels(5160, &w));
        QCOMPARE(w.cmdOptions->text(), QStringLiteral("∧"));
        const int screenHeight = w.screen()->geometry().height();
        QCOMPARE(w.y(), (screenHeight - w.frameGeometry().height()) / 2);
        // Every control of the expanded window lies inside it.
        for (QWidget* c : {static_cast<QWidget*>(w.Frame2), static_cast<QWidget*>(w.lblPath),
                           static_cast<QWidget*>(w.cmdPath), static_cast<QWidget*>(w.lblVer)})
            QVERIFY(w.rect().contains(c->geometry()));
        w.optDo[2]->setChecked(true);
        choose(w, QStringLiteral("admin"));
        w.txtId->setText(AdminPwd);
        grab(w, QStringLiteral("fEnter-expanded"));
        w.lblPath->setText(QStringLiteral("/home/operator/某某医药连锁有限公司/数据文件/二〇二六年/qzData.dat"));
        grab(w, QStringLiteral("fEnter-longpath"));

        QTest::mouseClick(w.cmdOptions, Qt::LeftButton);
        QCOMPARE(w.heightTwips(), fEnter::CollapsedHeight);
        QCOMPARE(w.height(), pixels(2100, &w));
        QCOMPARE(w.cmdOptions->text(), QStringLiteral("∨"));
        QVERIFY(w.optDo[0]->isChecked());
        QCOMPARE(w.y(), (screenHeight - w.frameGeometry().height()) / 2);
        QVERIFY(w.rect().contains(w.Frame1->geometry()));
    }

    // Cancel leaves the program without a login.
    void cancel()
    {
        make();
        FakeHost host;
        host.enter = true;
        fEnter w(host);
        QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
        QVERIFY(!host.enter);
        QVERIFY(!host.unload);
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }

    // The administrator's reset: refused unless admin with the right password; accepted, the
    // saved location is forgotten and the window loads again as at the first start.
    void adminReset_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("admin, right password") << QStringLiteral("admin") << AdminPwd << true;
        QTest::newRow("admin, wrong password") << QStringLiteral("admin") << QStringLiteral("1") << false;
        QTest::newRow("another operator") << QStringLiteral("张三") << QStringLiteral("1") << false;
        QTest::newRow("nobody chosen") << QString() << AdminPwd << false;
    }

    void adminReset()
    {
        QFETCH(QString, op);
        QFETCH(QString, pwd);
        QFETCH(bool, accepted);
        make();
        QVERIFY(QDir(m_home->path()).mkdir(QStringLiteral("elsewhere")));
        const QString elsewhere = make(QStringLiteral("elsewhere/qzData.dat"));
        addOperator(elsewhere, QStringLiteral("张三"), QStringLiteral("1"));
        saveSetting(os::ProgramFolder(), QStringLiteral("DataPath"), elsewhere);
        FakeHost host;
        fEnter w(host);
        QCOMPARE(w.heightTwips(), fEnter::CollapsedHeight);
        if (!op.isEmpty())
            choose(w, op);
        w.txtId->setText(pwd);
        QTest::mouseDClick(&w, Qt::LeftButton, {}, QPoint(5, w.height() - 5));
        if (!accepted) {
            QCOMPARE(alertTexts(), QStringList{QStringLiteral("请选择操作员为admin并录入其密码！")});
            QCOMPARE(storedDataPath(), elsewhere);
            return;
        }
        QVERIFY(alertTexts().isEmpty());
        QCOMPARE(w.heightTwips(), fEnter::FirstStartHeight);
        QVERIFY(!w.lblFistTip->isHidden());
        QCOMPARE(storedDataPath(), m_path);
        QCOMPARE(data::session().DataFilePath, m_path);
        QCOMPARE(w.cboCZY->count(), 1);
    }

    // The store name in the caption, from Chain_Store.
    void storeName_data()
    {
        QTest::addColumn<QStringList>("rows"); // "店名|上级店名", "-" for Null
        QTest::addColumn<QString>("expected");
        QTest::newRow("no rows") << QStringList{} << QString();
        QTest::newRow("one row, any parent") << QStringList{QStringLiteral("总店|-")} << QStringLiteral("总店");
        QTest::newRow("two, one head") << QStringList{QStringLiteral("一分店|总店"), QStringLiteral("总店|总店")}
                                       << QStringLiteral("总店");
        QTest::newRow("two, no head") << QStringList{QStringLiteral("一分店|总店"), QStringLiteral("二分店|总店")}
                                      << QString();
        QTest::newRow("last head wins") << QStringList{QStringLiteral("甲|甲"), QStringLiteral("乙|乙"), QStringLiteral("丙|甲")}
                                        << QStringLiteral("乙");
        QTest::newRow("Null names are no head") << QStringList{QStringLiteral("-|-"), QStringLiteral("-|-")} << QString();
    }

    void storeName()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, expected);
        make();
        for (const QString& r : rows) {
            const QStringList parts = r.split(u'|');
            auto value = [](const QString& s) { return s == QLatin1String("-") ? QVariant() : QVariant(s); };
            exec(m_path, QStringLiteral("INSERT INTO \"Chain_Store\" (\"连锁店名\", \"上级店名\") VALUES (?, ?)"),
                 {value(parts[0]), value(parts[1])});
        }
        auto db = dao::Database::open(m_path, data::MainPassword());
        QCOMPARE(shell::GetStoreName(*db), expected);
        QVERIFY(alertTexts().isEmpty());

        FakeHost host;
        fEnter w(host);
        QCOMPARE(w.windowTitle(), QStringLiteral("登陆：") + expected);
    }

    void storeNameOldFile()
    {
        make();
        exec(m_path, QStringLiteral("DROP TABLE \"Chain_Store\""));
        FakeHost host;
        fEnter w(host);
        QVERIFY(!w.programEnded());
        QCOMPARE(w.windowTitle(), QStringLiteral("登陆："));
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("此数据版本太低，需升级数据库！")});
    }

    // Shared objects released under the window (as after a repair or a restore): the choice
    // of an operator and OK open the data file again and go on.
    void reopenAfterRelease()
    {
        make();
        saveSetting(QStringLiteral("System"), QStringLiteral("Title"), QStringLiteral("药店"));
        FakeHost host;
        fEnter w(host);
        data::Shared().release();
        choose(w, QStringLiteral("admin"));
        QVERIFY(data::Shared().isOpen());
        QVERIFY(w.cmdOk->isEnabled());
        QVERIFY(alertTexts().isEmpty());

        data::Shared().release();
        w.txtId->setText(AdminPwd);
        QTest::mouseClick(w.cmdOk, Qt::LeftButton);
        QVERIFY(host.enter);
        QVERIFY(data::Shared().isOpen());
        QCOMPARE(scalar(m_path, QStringLiteral("SELECT COUNT(*) FROM \"NetUser\"")).toInt(), 1);
    }

    // A data file that no longer opens: each handler reopens nine times, then gives up (the
    // choice silently, OK with the report), instead of looping.
    void reopenGivesUp()
    {
        make();
        FakeHost host;
        fEnter w(host);
        choose(w, QStringLiteral("admin"));
        data::Shared().release();
        QVERIFY(QFile::rename(m_path, m_path + QStringLiteral(".gone")));

        choose(w, QStringLiteral("admin"));
        QCOMPARE(AlertRecord::entries().size(), 9); // nine failed openings, each reported
        for (const AlertRecord& r : AlertRecord::entries())
            QVERIFY(r.text.startsWith(QStringLiteral("错误号：3024")));
        AlertRecord::clear();
        choose(w, QStringLiteral("admin")); // the choice's openings are spent: silent
        QVERIFY(AlertRecord::entries().isEmpty());

        w.txtId->setText(AdminPwd);
        w.cmdOk_Click();
        // Nine openings, then the report of the stale object.
        QCOMPARE(AlertRecord::entries().size(), 10);
        QVERIFY(AlertRecord::entries().last().text.startsWith(QStringLiteral("错误号：3420")));
        QVERIFY(!host.enter);
    }

    // Repair and compaction chosen at the login: Yes compacts the file in place and reports it;
    // the data objects stay closed until the next choice of operator reopens them.
    void repairCommand_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes") << int(Answer::Yes);
        QTest::newRow("No") << int(Answer::No);
    }

    void repairCommand()
    {
        QFETCH(int, answer);
        const bool yes = Answer(answer) == Answer::Yes;
        make();
        addOperator(m_path, QStringLiteral("张三"), QStringLiteral("1"));
        FakeHost host;
        fEnter w(host);
        QTest::mouseClick(w.cmdOptions, Qt::LeftButton);
        choose(w, QStringLiteral("admin"));
        w.txtId->setText(AdminPwd);
        w.optDo[3]->setChecked(true);
        ui::MessageBoxScript boxes;
        boxes.answer(Answer(answer));
        QTest::mouseClick(w.cmdOk, Qt::LeftButton);

        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().text, RepairAsk);
        QCOMPARE(boxes.shown().first().icon, ui::Exclamation);
        QVERIFY(!host.enter);
        QCOMPARE(data::Shared().isOpen(), !yes);
        if (!yes) {
            QVERIFY(alertTexts().isEmpty());
            QCOMPARE(w.cboCZY->currentText(), QStringLiteral("admin"));
            return;
        }
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("修复压缩数据成功!：") + m_path});
        QCOMPARE(setting(QStringLiteral("Options"), QStringLiteral("Repair")), QStringLiteral("1"));
        QCOMPARE(w.cboCZY->count(), 2);
        QCOMPARE(w.cboCZY->currentIndex(), -1);
        QVERIFY(!w.cmdOk->isEnabled());
        // The data survived, and the next choice opens the file again.
        QCOMPARE(scalar(m_path, QStringLiteral("SELECT COUNT(*) FROM \"Users\"")).toInt(), 2);
        choose(w, QStringLiteral("张三"));
        QVERIFY(data::Shared().isOpen());
        QVERIFY(w.cmdOk->isEnabled());
    }

    // Another computer is logged in: the repair is refused, says why and leaves the data file
    // untouched, and the request for a repair stays.
    void repairRefusedWhileOnline()
    {
        make();
        exec(m_path, QStringLiteral("INSERT INTO \"NetUser\" (\"UserName\", \"Time\", \"Computer\") VALUES (?, ?, ?)"),
             {QStringLiteral("张三"), QDateTime(Today, QTime(9, 0)), QStringLiteral("OTHER-PC")});
        saveSetting(QStringLiteral("Options"), QStringLiteral("Repair"), QStringLiteral("0"));
        FakeHost host;
        fEnter w(host);
        const QByteArray before = fileHash(m_path);
        choose(w, QStringLiteral("admin"));
        w.txtId->setText(AdminPwd);
        w.optDo[3]->setChecked(true);
        ui::MessageBoxScript boxes;
        boxes.answer(Answer::Yes);
        w.cmdOk_Click();

        QCOMPARE(boxes.shown().first().text, RepairAskAfterStop);
        QCOMPARE(AlertRecord::entries().size(), 1);
        QVERIFY(AlertRecord::entries().first().text.contains(QStringLiteral("OTHER-PC")));
        QVERIFY(!alertTexts().first().startsWith(QStringLiteral("修复压缩数据成功")));
        QCOMPARE(fileHash(m_path), before);
        QCOMPARE(setting(QStringLiteral("Options"), QStringLiteral("Repair")), QStringLiteral("0"));
        QCOMPARE(w.cboCZY->currentIndex(), -1);
    }

    // "影射数据。": the repair window runs over the login window with the data file closed;
    // afterwards the file is open again and no operator is chosen.
    void repairWindow()
    {
        make();
        FakeHost host;
        fEnter w(host);
        choose(w, QStringLiteral("admin"));
        w.txtId->setText(AdminPwd);
        w.optDo[1]->setChecked(true);
        ToastCloser toasts;
        QTest::mouseClick(w.cmdOk, Qt::LeftButton);
        QVERIFY(alertTexts().contains(QStringLiteral("数据 '") + m_path + QStringLiteral(" '已修复完毕!")));
        QVERIFY(data::Shared().isOpen());
        QCOMPARE(w.cboCZY->currentIndex(), -1);
        QVERIFY(!w.cmdOk->isEnabled());
        QVERIFY(!host.enter);
        QVERIFY(!w.programEnded());
    }

    // "从备份数据中恢复数据。": the restore window over the login window. Closed without a
    // restore, the data file opens again; a restore ends the program with the backup in place.
    void restoreWindow_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("closed") << false;
        QTest::newRow("restored") << true;
    }

    void restoreWindow()
    {
        QFETCH(bool, restore);
        make();
        QVERIFY(QDir(m_home->path()).mkdir(QStringLiteral("bak")));
        const QString backup = make(QStringLiteral("bak/qzBackUp.dat"));
        addOperator(backup, QStringLiteral("备份里的人"), QStringLiteral("1"));
        FakeHost host;
        data::SetMainFrame(&host);
        fEnter w(host);
        choose(w, QStringLiteral("admin"));
        w.txtId->setText(AdminPwd);
        w.optDo[2]->setChecked(true);
        bool restoreMode = false;
        ToastCloser toasts;
        whenModal<exchange::sBeiFen>([&](exchange::sBeiFen* b) {
            restoreMode = !b->bBeiFen;
            if (restore) {
                b->setFolder(m_home->filePath(QStringLiteral("bak")));
                ui::MessageBoxScript replace; // the question before the data file is replaced
                replace.answer(Answer::Yes);
                QTest::mouseClick(b->CmdAdd, Qt::LeftButton);
            } else {
                QTest::mouseClick(b->CmdCanCel, Qt::LeftButton);
            }
        });
        QTest::mouseClick(w.cmdOk, Qt::LeftButton);
        data::SetMainFrame(nullptr);
        QVERIFY(restoreMode);
        QCOMPARE(w.programEnded(), restore);
        QCOMPARE(host.unload, restore);
        QVERIFY(!host.enter);
        QCOMPARE(data::Shared().isOpen(), !restore);
        QCOMPARE(scalar(m_path, QStringLiteral("SELECT COUNT(*) FROM \"Users\"")).toInt(), restore ? 2 : 1);
        if (!restore) {
            QCOMPARE(w.cboCZY->currentIndex(), -1);
            QVERIFY(!w.cmdOk->isEnabled());
        }
    }

    // Repair = "0" from a damaged-file stop: the window's activation asks at once, as admin.
    // No keeps the request (asked again at the next activation); Yes repairs and clears it.
    void automaticRepair()
    {
        make();
        saveSetting(QStringLiteral("Options"), QStringLiteral("Repair"), QStringLiteral("0"));
        FakeHost host;
        fEnter w(host);
        {
            ui::MessageBoxScript boxes;
            boxes.answer(Answer::No);
            w.show(); // activation follows the first show
            for (int i = 0; i < 10 && boxes.shown().isEmpty(); ++i)
                QCoreApplication::processEvents();
            QCOMPARE(boxes.shown().size(), 1);
            QCOMPARE(boxes.shown().first().text, RepairAskAfterStop);
        }
        QCOMPARE(setting(QStringLiteral("Options"), QStringLiteral("Repair")), QStringLiteral("0"));
        QVERIFY(data::Shared().isOpen());
        QVERIFY(w.optDo[0]->isChecked());
        QVERIFY(w.txtId->text().isEmpty());

        ui::MessageBoxScript boxes;
        boxes.answer(Answer::Yes);
        w.Form_Activate();
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().text, RepairAskAfterStop);
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("修复压缩数据成功!：") + m_path});
        QCOMPARE(setting(QStringLiteral("Options"), QStringLiteral("Repair")), QStringLiteral("1"));
        QVERIFY(w.optDo[0]->isChecked());
        QVERIFY(w.txtId->text().isEmpty());
        QVERIFY(!host.enter);
        w.hide();
    }

    // Without "admin" the automatic repair cannot start and says so.
    void automaticRepairWithoutAdmin()
    {
        make();
        exec(m_path, QStringLiteral("UPDATE \"Users\" SET \"PWD\" = NULL WHERE \"姓名\" = 'admin'"));
        saveSetting(QStringLiteral("Options"), QStringLiteral("Repair"), QStringLiteral("0"));
        FakeHost host;
        fEnter w(host);
        ui::MessageBoxScript boxes;
        w.Form_Activate();
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("自动修复系统失败！请在登陆窗口中点击‘∨’选择修复数据库！")});
    }
};

QTEST_MAIN(tst_fEnter)
#include "tst_fenter.moc"

// The main menu on a real main window: every guarded item refused without its right with the
// exact alert, the admin-only items refused for anyone but exactly "admin", rights granted by a
// data file that lacks their column, the commands that open windows now, the stock look-up
// with a quote in the typed code, the password change, the desktop commands, the view toggles
// and the shutdown's release of the shared menus.
#include "alerts/AlertRecord.h"
#include "alerts/AlertState.h"
#include "alerts/fPopTip.h"
#include "data/opendatafile.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "documents/fCHSalePX.h"
#include "documents/fCHyprk.h"
#include "data/document.h"
#include "data/documentstore.h"
#include "platform/ui/flexgrid.h"
#include "documents/salesmenu.h"
#include "exchange/operators.h"
#include "exchange/sBeiFen.h"
#include "exchange/sCngCZY.h"
#include "exchange/sUser.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/os/programfolder.h"
#include "platform/print/printjob.h"
#include "platform/print/printscript.h"
#include "platform/print/printsetup.h"
#include "platform/print/sharedprinter.h"
#include "platform/ui/messageboxscript.h"
#include "platform/ui/twips.h"
#include "reports/statisticswindow.h"
#include "shell/core/activedocument.h"
#include "shell/core/fmenu.h"
#include "shell/core/optionglobals.h"
#include "shell/core/settingkeys.h"
#include "shell/top/Options.h"
#include "shell/top/fAbout.h"
#include "shell/top/fDaohang.h"
#include "shell/top/fLock.h"
#include "shell/top/fMain.h"
#include "shell/top/mainmenu.h"
#include "support/testhelpers.h"
#include "support/testhome.h"
#include "support/shots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QScopeGuard>
#include <QtTest>

using namespace qz;
using alerts::AlertRecord;
using ui::Answer;
using ui::MessageBoxScript;

namespace {

const QString Refusal = QStringLiteral("对不起，您无%1权限!请通过admin为您设置此权限！");

using test::alertTexts;

using test::logIn;

// Runs act on the next modal window of type T once the event loop turns.
template <class T>
void onModal(std::function<void(T*)> act, bool* seen = nullptr)
{
    QTimer::singleShot(0, [act, seen] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (seen)
            *seen = w != nullptr;
        if (w)
            act(w);
        else if (QWidget* other = QApplication::activeModalWidget())
            other->close();
    });
}

QString storedPassword(const QString& name)
{
    return data::Shared().MainDatabase
        ->scalar(QStringLiteral("SELECT \"PWD\" FROM \"Users\" WHERE \"姓名\" = ?"), {name})
        .toString();
}

// The main window with the login replaced by a signed-on admin.
class TestMain : public shell::fMain {
public:
    using fMain::focusNavigationView;
    using fMain::showNavigationView;

protected:
    void runLogin() override
    {
        data::session().CurrentOperator = QStringLiteral("admin");
        setOperatorPanel(QStringLiteral("admin"));
        setEnter(true);
    }
};

} // namespace

class tst_MainMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestHome> m_home;
    std::unique_ptr<TestMain> m_main;
    QStringList m_ran; // hooks that ran, by name

    TestMain& main() { return *m_main; }

    // Every hook records its name, so a test sees which command reached its window.
    void registerHooks()
    {
        auto& hooks = shell::MenuCommandHooks::instance();
        hooks.clear();
        for (const shell::MainMenuItem& item : shell::MainMenuItems()) {
            if (item.isSeparator())
                continue;
            const QString command = item.commandName();
            hooks.set(command, [this, command] { m_ran << command; });
        }
        hooks.salesWindow = [this](bool retail) { m_ran << (retail ? "sales:retail" : "sales:wholesale"); };
        hooks.summaryDialog = [this](const shell::SummaryKind& kind) {
            m_ran << QStringLiteral("summary:%1:%2:%3")
                         .arg(kind.iTag)
                         .arg(QString::fromUtf8(kind.frameCaption))
                         .arg(kind.unloadFirst ? "unload" : "keep");
        };
        hooks.queryView = [this](const QString& sql, const QString& title) { m_ran << title + "|" + sql; };
        hooks.dataTreeView = [this](bool show) { m_ran << (show ? "tree:show" : "tree:unload"); };
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
    }

    void init()
    {
        m_home = std::make_unique<test::TestHome>();
        os::SetProgramFolder(m_home->path());
        test::resetSession();
        data::session().SettingsAppName = shell::MakeSettingsAppName(m_home->path());
        data::session().DataFilePath = m_home->makeDataFile();
        shell::Options() = {};
        {
            auto db = dao::Database::open(data::session().DataFilePath, data::MainPassword());
            // 张三 holds no right at all.
            QStringList cols = {"\"编号\"", "\"姓名\"", "\"PWD\"", "\"是操作员\""};
            QStringList marks = {"?", "?", "?", "?"};
            for (const QString& r : exchange::RightColumns()) {
                cols << '"' + r + '"';
                marks << "?";
            }
            const QString insert = QStringLiteral("INSERT INTO \"Users\" (%1) VALUES (%2)")
                                       .arg(cols.join(','), marks.join(','));
            auto row = [&](const QString& code, const QString& name, bool rights) {
                QVariantList values = {code, name, QStringLiteral("pw"), true};
                for (int i = 0; i < exchange::RightColumns().size(); ++i)
                    values << rights;
                db->execute(insert, values);
            };
            row("01", QStringLiteral("张三"), false);
            const QString room = QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES (?, ?)");
            db->execute(room, {QStringLiteral("01"), QStringLiteral("西药库")});
            db->execute(room, {QStringLiteral("A'1"), QStringLiteral("引号库")});
        }
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
        logIn(QStringLiteral("admin"));
        m_main = std::make_unique<TestMain>();
        m_main->resize(1024, 700);
        m_main->show();
        m_ran.clear();
        registerHooks();
        test::clearAlerts();
    }

    void cleanup()
    {
        shell::MenuCommandHooks::instance().clear();
        shell::ResetDesktop();
        m_main.reset();
        data::Shared().release();
        data::session().OpenWindowCount = 0;
        os::SetProgramFolder(QString());
        m_home.reset();
    }

    // The menu bar's menus in order, with their captions.
    void menuBar()
    {
        QStringList captions;
        for (QAction* a : main().menuBar()->actions())
            captions << a->text();
        QCOMPARE(captions, QStringList({"【系统 &S】", "【资料 &Z】", "【库存 &K】", "【销售 &P】", "【连锁 &L】",
                                        "【统计 &T】", "【&GSP档案】", "【窗口 &W】", "【帮助 &H】"}));
        // Design state of the items that start otherwise than enabled and unchecked.
        QVERIFY(!main().mnuOptions->isEnabled());
        QVERIFY(!main().mnuLShuizong->isEnabled());
        QVERIFY(!main().mnuLSshangbao->isEnabled());
        QVERIFY(!main().mnuHlpEasy->isVisible());
        QVERIFY(main().mnuStatusBar->isChecked());
        QVERIFY(!main().mnuDaoHang->isChecked());
        QCOMPARE(main().mnuAbout->text(), QStringLiteral("关于 &R"));
    }

    // Each command as 张三, who holds no right: the guarded ones are refused with the right's
    // own alert and reach nothing; the others reach their window's hook. Then as admin, who
    // holds every right, each guarded one reaches its hook.
    void rights_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("right"); // "" = no right asked
        QTest::addColumn<QString>("reached");

        auto row = [](const char* item, const char* caption, const char* shortcut, const char* right,
                      const QString& reached = QString()) {
            QTest::newRow(item) << item << QString::fromUtf8(caption) << shortcut << QString::fromUtf8(right)
                                << (reached.isNull() ? QString::fromLatin1(item) + "_Click" : reached);
        };
        row("mnuDeleteAll", "数据维护 &J", "", "月结数据");
        row("mnuZLRenShu", "人事资料 &R", "Ctrl+R", "基本资料");
        row("mnuZLcangKu", "库房(货位) &K", "Ctrl+K", "基本资料");
        row("mnuZLjiliangdanwei", "计量单位 &J", "Ctrl+J", "基本资料");
        row("mnuKeHu", "客户资料 &K", "Ctrl+H", "基本资料");
        row("mnuZLdanwei", "供货单位 &H", "Ctrl+D", "基本资料");
        row("mnuZLfenLei", "药品分类 &F", "Ctrl+F", "药品名录");
        row("mnuZLyaoPing", "药品名录 &L", "Ctrl+L", "药品名录");
        row("mnuCHjiHua", "采购计划单 &H", "F2", "计划单");
        row("mnuCHruKu", "药品入库单 &R", "F3", "入库单");
        row("mnuCHqingLing", "请领单(出库) &Q", "F4", "请领单");
        row("mnuCHsunHao", "损耗单(出库) &S", "F5", "报损单");
        row("mnuCH", "调拨单(出库) &D", "F6", "调拨单");
        row("mnuCHTZ", "库存退货单 &T", "F7", "入库单");
        row("mnuKcpd", "库存盘点单 &P", "F8", "盘点单");
        row("mnuCHkc", "库存药品资料 &K", "Shift+F2", "入库单");
        row("mnuKcJinXiaoQi", "近效期或过期药品", "Ctrl+X", "资料查看");
        row("mnuSale1", "药品批销 &1", "Shift+F11", "销售单", "sales:wholesale");
        row("mnuSale2", "药品零售 &2", "Shift+F12", "销售单", "sales:retail");
        row("mnuZLJiLu", "药品购进记录查询 &G", "", "资料查看");
        row("mnuZLJiLuSale", "药品销售记录查询 &S", "", "资料查看");
        row("mnuZLView", "资料视图 &V", "", "资料查看", "tree:show");
        row("mnuTongJiRuKu", "入库统计单", "Ctrl+T", "");
        row("mnuDiaoBoTongJi", "调拔统计单", "Ctrl+O", "");
        row("mnuSaleShouKuan", "销售统计单 &3", "Shift+F9", "");
        row("mnuRptKuCun", "药品库存表 &0", "Ctrl+F1", "");
        row("mnuRptCaiGou", "采购计划表 &1", "Ctrl+F2", "", "summary:1::keep");
        row("mnuRptRuKu", "药品入库表 &2", "Ctrl+F3", "", "summary:2:供应商:unload");
        row("mnuRptQingLing", "药品请领表 &3", "Ctrl+F4", "", "summary:3::keep");
        row("mnuRptFenXiao", "药品销售表 &4", "Ctrl+F5", "", "summary:7:客户:unload");
        row("mnuRptSunHao", "药品损报表 &5", "Ctrl+F6", "", "summary:4::keep");
        row("mnuRptDiaoBa", "药品调拨表 &6", "Ctrl+F7", "", "summary:5:目标库房:keep");
        row("mnuRptPanDian", "库存盘点表 &7", "Ctrl+F8", "", "summary:6::keep");
        row("mnuNetUser", "网络联机用户 &U", "", "",
            "网络联机用户|SELECT UserName AS 操作员,Time AS 登陆时间,Computer AS 登陆计算机名称 FROM NetUser");
    }

    void rights()
    {
        QFETCH(QString, item);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(QString, right);
        QFETCH(QString, reached);

        QAction* action = main().menuAction(item);
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), QKeySequence(shortcut));

        logIn(QStringLiteral("张三"));
        action->trigger();
        if (right.isEmpty()) {
            QCOMPARE(m_ran, QStringList{reached});
            QVERIFY(alertTexts().isEmpty());
        } else {
            QVERIFY2(m_ran.isEmpty(), qPrintable(m_ran.join('|')));
            QCOMPARE(alertTexts(), QStringList{Refusal.arg(right)});
            QCOMPARE(AlertRecord::entries().first().sound, 101);
            QCOMPARE(AlertRecord::entries().first().duration, 3000);
        }

        m_ran.clear();
        test::clearAlerts();
        logIn(QStringLiteral("admin"));
        action->trigger();
        QCOMPARE(m_ran, QStringList{reached});
        QVERIFY(alertTexts().isEmpty());
    }

    // A command whose window is not built yet does nothing after its guard when no hook is set.
    void noHook()
    {
        shell::MenuCommandHooks::instance().clear();
        main().mnuCHruKu_Click();
        main().mnuSale2_Click();
        main().mnuRptRuKu_Click();
        main().mnuNetUser_Click();
        main().mnuZLView_Click();
        QVERIFY(!main().mnuZLView->isChecked());
        QVERIFY(alertTexts().isEmpty());
        QCOMPARE(main().mdiArea()->subWindowList().size(), 0);
    }

    // A data file older than a right grants it without a word.
    void missingRightColumn()
    {
        data::Shared().UsersRs = data::Shared().MainDatabase->openRecordset(
            QStringLiteral("SELECT \"编号\", \"姓名\", \"PWD\", \"入库单\" FROM \"Users\" WHERE \"姓名\" = ?"),
            dao::RecordsetType::Dynaset, {QStringLiteral("张三")});
        data::session().CurrentOperator = QStringLiteral("张三");
        main().mnuCHjiHua->trigger();  // 计划单: no such column
        main().mnuCHruKu->trigger();   // 入库单: the column says no
        QCOMPARE(m_ran, QStringList{"mnuCHjiHua_Click"});
        QCOMPARE(alertTexts(), QStringList{Refusal.arg("入库单")});
    }

    // The admin-only items: anyone but exactly "admin" is refused with the item's own alert.
    void adminOnly_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<int>("sound");
        const QString czy = QStringLiteral("对不起，您无此权限!");
        const QString options = QStringLiteral("只有系统管理员‘admin’才能进入此操作！");
        const QString chain = QStringLiteral("只有Admin才有权限执行此操作！请在系统登陆时选择Admin！");
        for (const char* op : {"张三", "Admin", "ADMIN"}) {
            QTest::addRow("mnuCZY %s", op) << "mnuCZY" << QString::fromUtf8(op) << czy << 101;
            QTest::addRow("mnuOptions %s", op) << "mnuOptions" << QString::fromUtf8(op) << options << 102;
            QTest::addRow("mnuLSSetup %s", op) << "mnuLSSetup" << QString::fromUtf8(op) << chain << 102;
            // Replacing the master data from a backup empties every master table: admin only.
            QTest::addRow("mnuIn %s", op) << "mnuIn" << QString::fromUtf8(op) << chain << 102;
        }
    }

    void adminOnly()
    {
        QFETCH(QString, item);
        QFETCH(QString, op);
        QFETCH(QString, alert);
        QFETCH(int, sound);

        // Names compare without regard to case in the data file, so "Admin" stands on admin's
        // own row (every right): only the name decides.
        if (op == QStringLiteral("张三"))
            logIn(op);
        else
            data::session().CurrentOperator = op;
        main().mnuOptions->setEnabled(true); // even when reached, the command asks again
        main().menuAction(item)->trigger();
        QCOMPARE(alertTexts(), QStringList{alert});
        QCOMPARE(AlertRecord::entries().first().sound, sound);
        QVERIFY(m_ran.isEmpty());
        QVERIFY(!shell::top::Options::instance());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The windows that exist now, opened by their commands as admin.
    void options()
    {
        main().mnuOptions->setEnabled(true);
        main().mnuOptions->trigger();
        shell::top::Options* options = shell::top::Options::instance();
        QVERIFY(options);
        QVERIFY(options->isVisible());
        QVERIFY(!options->isModal());
        QCOMPARE(options->parentWidget(), &main());
        options->close();
        QVERIFY(alertTexts().isEmpty());
    }

    void operators()
    {
        bool seen = false;
        onModal<exchange::sUser>([](exchange::sUser* w) { w->reject(); }, &seen);
        main().mnuCZY->trigger();
        QVERIFY(seen);
    }

    void changeOperator()
    {
        data::session().OpenWindowCount = 1;
        main().mnuChangCZY->trigger();
        QCOMPARE(alertTexts(), QStringList{"必须关闭所有窗口!"});
        QCOMPARE(AlertRecord::entries().first().sound, 102);

        data::session().OpenWindowCount = 0;
        bool seen = false;
        onModal<exchange::sCngCZY>([](exchange::sCngCZY* w) { w->CmdCancle->click(); }, &seen);
        main().mnuChangCZY->trigger();
        QVERIFY(seen);
    }

    void lockAndAbout()
    {
        bool locked = false;
        onModal<shell::fLock>(
            [](shell::fLock* w) {
                w->txtPwd->setText(QString::fromLatin1(data::InitialAdminPassword));
                w->cmdOk->click();
            },
            &locked);
        main().mnuSysLock->trigger();
        QVERIFY(locked);

        bool about = false;
        onModal<shell::fAbout>([](shell::fAbout* w) { w->close(); }, &about);
        main().mnuAbout->trigger();
        QVERIFY(about);
    }

    // The backup window: one at a time, modeless, owned by the main window, in backup mode.
    void backupWindow()
    {
        main().mnuSysBeiFen->trigger();
        QPointer<exchange::sBeiFen> backup = main().backupWindow();
        QVERIFY(backup);
        QVERIFY(backup->bBeiFen);
        QVERIFY(backup->isVisible());
        QVERIFY(!backup->isModal());
        QCOMPARE(backup->parentWidget(), &main());
        main().mnuSysBeiFen->trigger();
        QCOMPARE(main().backupWindow(), backup.data());

        // The restore of the navigation view replaces it: restore mode.
        main().ShowBackupWindow(false, &main());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!backup);
        QPointer<exchange::sBeiFen> restore = main().backupWindow();
        QVERIFY(restore);
        QVERIFY(!restore->bBeiFen);
        QCOMPARE(restore->parentWidget(), &main());
        restore->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // 数据备份 from the menu, the folder chosen, 备份 clicked: the backup window closes at once
    // and the alert that the backup is done stays on the screen after it, with the main window
    // as its owner; so does the one of a backup that did not start.
    void backupSaysItIsDone_data()
    {
        QTest::addColumn<bool>("sourceGone");
        QTest::newRow("done") << false;
        QTest::newRow("cancelled") << true;
    }
    void backupSaysItIsDone()
    {
        QFETCH(bool, sourceGone);
        alerts::fPopTip::setInstantSlides(false); // the toast stays up as long as a clerk sees it
        auto instant = qScopeGuard([] { alerts::fPopTip::setInstantSlides(true); });
        QTemporaryDir target;
        main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main()));
        main().mnuSysBeiFen->trigger();
        QPointer<exchange::sBeiFen> backup = main().backupWindow();
        QVERIFY(backup);
        QTRY_COMPARE(QApplication::activeWindow(), backup.data());
        backup->setFolder(target.path());
        if (sourceGone)
            data::session().DataFilePath = m_home->filePath(QStringLiteral("gone.dat"));
        QTest::mouseClick(backup->CmdAdd, Qt::LeftButton);
        QTRY_VERIFY(!backup);
        const QString file = QDir(target.path()).filePath(QStringLiteral("qzBackUp.dat"));
        const QString text = sourceGone ? QStringLiteral("取消备份操作到") + file
                                        : QStringLiteral("备份数据到'") + file + QStringLiteral("'成功!");
        QCOMPARE(alertTexts(), QStringList{text});
        // The window that asked for it is gone; the alert is still there to be read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        alerts::fPopTip* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* tip = qobject_cast<alerts::fPopTip*>(w); tip && tip->isVisible() && tip->lblAlert->text().trimmed() == text)
                shown = tip;
        QVERIFY(shown);
        QCOMPARE(shown->objHost.data(), static_cast<QObject*>(&main()));
        delete shown;
    }

    // 打印设置 from the menu: print to a file chosen there, print once, and the set-up opens on
    // that file again; 取消 there leaves every later run going into it.
    void printerSetup()
    {
        const print::PrintChoice kept = print::CurrentChoice();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("打印.pdf"));
        QString title;
        onModal<print::PrintSetupDialog>([&](print::PrintSetupDialog* d) {
            title = d->windowTitle();
            d->cboPrinter->setCurrentIndex(d->cboPrinter->count() - 1);
            d->txtFile->setText(file);
            d->cmdOK->click();
        });
        main().mnuSysPrintSetup->trigger();
        QCOMPARE(title, QStringLiteral("打印设置"));
        QCOMPARE(print::ChosenDestination().file, file);
        const auto printRun = [](const QString& text) {
            auto job = print::PrintJob::begin(QStringLiteral("库存列表"));
            QVERIFY(job->toPrinterFile());
            job->painter().drawText(QPointF(100, 100), text);
            job->newPage();
            job->painter().drawText(QPointF(100, 100), QStringLiteral("第二页"));
            job->end();
        };
        printRun(QStringLiteral("第一次"));
        QCOMPARE(print::PrintScript::pdfText(file).count(QChar('\f')), 2);

        bool shownFile = false;
        onModal<print::PrintSetupDialog>([&](print::PrintSetupDialog* d) {
            shownFile = d->toFile() && d->txtFile->text() == file;
            d->cmdCancel->click();
        });
        main().mnuSysPrintSetup->trigger();
        QVERIFY(shownFile);
        printRun(QStringLiteral("第二次"));
        QVERIFY(print::PrintScript::pdfText(dir.filePath(QStringLiteral("打印-2.pdf"))).contains(QStringLiteral("第二次")));
        print::SetChoice(kept);
    }

    // The typed room code is a bound value: a quote neither breaks the look-up nor reaches the
    // SQL text, and a code holding a quote is found like any other.
    void stockLookup_data()
    {
        QTest::addColumn<QString>("typed"); // null: the input box is cancelled
        QTest::addColumn<QString>("found"); // null: refused
        QTest::newRow("room") << "01" << "01";
        QTest::newRow("code with a quote") << "A'1" << "A'1";
        QTest::newRow("injection") << "x' OR '1'='1" << QString();
        QTest::newRow("drop") << "01'; DROP TABLE \"库房资料\"; --" << QString();
        QTest::newRow("unknown") << "99" << QString();
        QTest::newRow("cancelled") << QString() << QString();
    }

    void stockLookup()
    {
        QFETCH(QString, typed);
        QFETCH(QString, found);

        shell::Options().DefaultStoreRoom = QStringLiteral("01");
        QWidget picker;
        QString askedFor;
        shell::MenuCommandHooks::instance().drugSearch = [&](const QString& room) {
            askedFor = room;
            return &picker;
        };
        MessageBoxScript script;
        if (typed.isNull())
            script.answer(Answer::Cancel);
        else
            script.answerInput(typed);
        main().mnuToolsFindYP->trigger();

        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().text, QStringLiteral("请输入要检索的库房编号："));
        QCOMPARE(script.shown().first().defaultText, QStringLiteral("01"));
        if (found.isNull()) {
            QCOMPARE(alertTexts(), QStringList{"没有库房'" + typed + "'"});
            QCOMPARE(AlertRecord::entries().first().sound, 102);
            QVERIFY(askedFor.isNull());
        } else {
            QVERIFY(alertTexts().isEmpty());
            QCOMPARE(askedFor, found);
            QCOMPARE(shell::ActiveDocumentForm().window(), &picker);
            QVERIFY(picker.isVisible());
        }
        QCOMPARE(data::Shared().MainDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM \"库房资料\"")).toInt(), 2);
    }

    void changePassword_data()
    {
        QTest::addColumn<QStringList>("typed");    // input answers in turn; "" = empty OK
        QTest::addColumn<QList<int>>("retry");     // the answers to the empty-password question
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("alerts");
        const QString admin = QString::fromLatin1(data::InitialAdminPassword);
        QTest::newRow("new password") << QStringList{"n'ew 1"} << QList<int>{} << "n'ew 1" << QStringList{"成功改变口令!"};
        QTest::newRow("empty, again, then one")
            << QStringList{"", "abc"} << QList<int>{int(Answer::Yes)} << "abc" << QStringList{"成功改变口令!"};
        QTest::newRow("empty, give up") << QStringList{""} << QList<int>{int(Answer::No)} << admin << QStringList{};
        // The box takes no more than the column holds: the 21st character is never typed.
        QTest::newRow("longer than the column")
            << QStringList{"123456789012345678901"} << QList<int>{} << "12345678901234567890" << QStringList{"成功改变口令!"};
    }

    void changePassword()
    {
        QFETCH(QStringList, typed);
        QFETCH(QList<int>, retry);
        QFETCH(QString, stored);
        QFETCH(QStringList, alerts);

        MessageBoxScript script;
        for (int i = 0; i < typed.size(); ++i) {
            script.answerInput(typed[i]);
            if (i < retry.size())
                script.answer(Answer(retry[i]));
        }
        main().mnuSysID->trigger();
        QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join('|')));
        QCOMPARE(script.pending(), 0);
        QCOMPARE(script.shown().first().text, QStringLiteral("请输入新口令:"));
        if (!retry.isEmpty()) {
            QCOMPARE(script.shown().at(1).text, QStringLiteral("口令为空,没有改变口令，重输吗?"));
            QCOMPARE(script.shown().at(1).defaultAnswer, Answer::Yes);
        }
        QCOMPARE(storedPassword("admin"), stored);
        QCOMPARE(alertTexts(), alerts);
        // The operator's row stays the current one and is not left in an edit.
        QCOMPARE(data::Shared().UsersRs->editMode(), dao::EditMode::None);
        QCOMPARE(data::Shared().UsersRs->field(QStringLiteral("姓名")).toString(), QStringLiteral("admin"));
    }

    void gspFolders_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("folder");
        QTest::newRow("Word") << "mnuGSPWord" << "GSP2";
        QTest::newRow("Word2") << "mnuGSPWord2" << "GSP3";
        QTest::newRow("Excel") << "mnuGSPExcel" << "GSP1";
    }

    void gspFolders()
    {
        QFETCH(QString, item);
        QFETCH(QString, folder);

        QList<QUrl> opened;
        shell::Desktop().openUrl = [&](const QUrl& url) {
            opened << url;
            return true;
        };
        const QString path = m_home->path() + '/' + folder;
        main().menuAction(item)->trigger();
        QVERIFY(opened.isEmpty());
        QCOMPARE(alertTexts(), QStringList{"找不到文件夹:" + path});

        QVERIFY(QDir().mkpath(path));
        main().menuAction(item)->trigger();
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    }

    // Run from a build folder the forms live in the data folder; a folder an earlier version
    // left beside the program is still found while the data folder has none of its own.
    void gspFolderBesideProgram()
    {
        QTemporaryDir data;
        const QByteArray xdg = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        const QString cache = m_home->path() + "/CMakeCache.txt";
        auto restore = qScopeGuard([&] {
            QFile::remove(cache);
            if (xdg.isNull())
                qunsetenv("XDG_DATA_HOME");
            else
                qputenv("XDG_DATA_HOME", xdg);
        });
        QFile build(cache);
        QVERIFY(build.open(QIODevice::WriteOnly));
        build.close();
        QList<QUrl> opened;
        shell::Desktop().openUrl = [&](const QUrl& url) {
            opened << url;
            return true;
        };
        const QString beside = m_home->path() + "/GSP1";
        QVERIFY(QDir().mkpath(beside));
        main().menuAction("mnuGSPExcel")->trigger();
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(beside)});
        const QString own = data.path() + "/qzgsp/GSP1";
        QVERIFY(QDir().mkpath(own));
        main().menuAction("mnuGSPExcel")->trigger();
        QCOMPARE(opened.last(), QUrl::fromLocalFile(own));
        QVERIFY(alertTexts().isEmpty());
    }

    // The menu bar from the keyboard wherever the clerk is: F10 opens 系统 from the main window,
    // from a document window (whose buttons own Alt+S and Alt+P, the letters of 系统 and 销售)
    // and from a statistics window, a window of its own; the menu's keys reach the menu from
    // there too (Ctrl+O: 调拔统计单).
    void menuFromAnyWindow_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("main window") << "main";
        QTest::newRow("document window") << "document";
        QTest::newRow("statistics window") << "statistics";
    }
    void menuFromAnyWindow()
    {
        QFETCH(QString, where);
        main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main()));
        std::unique_ptr<QWidget> statistics;
        if (where == "document") {
            auto* doc = new documents::fCHyprk(*data::Shared().MainDatabase);
            documents::DocumentWindowBase::PlaceInWorkArea(doc);
            documents::DocumentWindowBase::ShowInWorkArea(doc);
            doc->cmdNew()->setFocus();
            QTRY_VERIFY(doc->isAncestorOf(QApplication::focusWidget()));
        } else if (where == "statistics") {
            statistics = std::make_unique<reports::StatisticsWindow>(reports::StatisticsKindId::Sale, &main());
            statistics->show();
            statistics->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), statistics.get());
            statistics->findChild<QComboBox*>(QStringLiteral("cboOptions"))->setFocus();
            QVERIFY(statistics->isAncestorOf(QApplication::focusWidget()));
        }
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keyClick(focus, Qt::Key_F10);
        QTRY_COMPARE(QApplication::activePopupWidget(), main().mnuSys);
        QApplication::activePopupWidget()->close();
        if (statistics) {
            statistics->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), statistics.get());
            QVERIFY(statistics->isAncestorOf(QApplication::focusWidget()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
            QCOMPARE(m_ran, QStringList{"mnuDiaoBoTongJi_Click"});
        }
    }

    // A day typed into a document's 日期 that cannot be read holds the key or click that would
    // save (Alt+O, F3, a click on 确定): the keyboard stays in the box with its text selected, and
    // no menu of the main window is armed or open, also after Alt's own press and release around
    // the letter, which arm the menu bar's keyboard walk under a window manager. The day typed
    // next and Enter go into the box, and the document is saved with that day. A new stock-in,
    // its edit and the till, in the main window.
    void heldDayKeyLeavesTheKeyboard_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("held"); // "alt+o", "alt first+o" (Alt let go first), "F3" or "click" (on 确定)
        for (const char* document : {"stock-in", "stock-in edit", "till"})
            for (const char* held : {"alt+o", "alt first+o", "F3", "click"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(document), QLatin1String(held))))
                    << QString::fromLatin1(document) << QString::fromLatin1(held);
    }
    void heldDayKeyLeavesTheKeyboard()
    {
        QFETCH(QString, document);
        QFETCH(QString, held);
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (QGuiApplication::platformName() != QLatin1String("xcb") || xdotool.isEmpty())
            QSKIP("real keys and clicks: run under tests/support/underwm.sh with xdotool");
        // Each key on the X server's keyboard; an Alt+letter as Alt's own press and release
        // around the letter's, or ("alt first+") with Alt let go before the letter.
        auto keys = [&](const QStringList& names) {
            QStringList args;
            for (const QString& name : names) {
                if (name.startsWith(QLatin1String("alt+")))
                    args << QStringLiteral("keydown") << QStringLiteral("Alt_L") << QStringLiteral("key") << name.mid(4)
                         << QStringLiteral("keyup") << QStringLiteral("Alt_L");
                else if (name.startsWith(QLatin1String("alt first+")))
                    args << QStringLiteral("keydown") << QStringLiteral("Alt_L") << QStringLiteral("keydown") << name.mid(10)
                         << QStringLiteral("keyup") << QStringLiteral("Alt_L") << QStringLiteral("keyup") << name.mid(10);
                else
                    args << QStringLiteral("key") << name;
            }
            QCOMPARE(QProcess::execute(xdotool, args), 0);
        };
        auto typed = [](const QString& text) {
            QStringList names;
            for (QChar c : text)
                names << (c == QLatin1Char('-') ? QStringLiteral("minus") : QString(c));
            return names;
        };
        dao::Database& db = *data::Shared().MainDatabase;
        db.execute(QStringLiteral("INSERT INTO \"供货单位\"(\"编号\",\"名称\") VALUES('G1','供货甲')"));
        db.execute(QStringLiteral("INSERT INTO \"分销客户\"(\"编号\",\"名称\") VALUES('K1','客户甲')"));
        db.execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\",\"进价\",\"售价\")"
                                  " VALUES('2030011','阿莫西林胶囊','0.25g','盒','粒',10,1.2,1.5)"));
        db.execute(QStringLiteral("INSERT INTO \"FCKC\"(\"Index\",\"库房\",\"编号\",\"名称\",\"单位\",\"批号\",\"数量\",\"进价\",\"售价\","
                                  "\"零售价\",\"效期\") VALUES('012030011K05081.2','01','2030011','阿莫西林胶囊','粒','K0508',100,"
                                  "1.2,1.5,1.8,'2027-06-30 00:00:00')"));
        const bool till = document == QLatin1String("till");
        const QString headerTable = till ? QStringLiteral("药品销售") : QStringLiteral("入库资料");
        if (document == QLatin1String("stock-in edit")) {
            data::Document d;
            d.kind = data::DocumentKind::StockIn;
            d.header = {{QStringLiteral("单号"), QStringLiteral("RK2603010")}, {QStringLiteral("日期"), QDate(2026, 3, 1)},
                        {QStringLiteral("库房"), QStringLiteral("01")},
                        {QStringLiteral("供货商"), QStringLiteral("供货甲")}, {QStringLiteral("行数"), 1}};
            data::DocumentLine l;
            l.dindex = 1;
            l.cells = {{QStringLiteral("Dindex"), 1},
                       {QStringLiteral("编号"), QStringLiteral("2030011")}, {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")},
                       {QStringLiteral("单位"), QStringLiteral("盒")},      {QStringLiteral("数量"), 2},
                       {QStringLiteral("进价"), 12},                        {QStringLiteral("售价"), 15},
                       {QStringLiteral("批号"), QStringLiteral("B")},
                       {QStringLiteral("效期"), QDate(2027, 6, 30)}};
            d.lines << l;
            const data::StoreOutcome stored = data::SaveNewDocument(db, d);
            QVERIFY2(stored.stored, qPrintable(stored.alerts.join(QLatin1Char('|'))));
        }

        shell::Options().ShowDocumentStatus = true;
        main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main()));
        documents::DocumentWindowBase* doc = nullptr;
        if (till)
            doc = new documents::fCHSalePX(db);
        else
            doc = new documents::fCHyprk(db);
        QPointer<documents::DocumentWindowBase> guard(doc);
        auto closeDoc = qScopeGuard([&] {
            if (guard) {
                guard->bEdit() = false;
                QWidget* frame = guard->parentWidget() ? guard->parentWidget() : guard.data();
                delete frame;
            }
        });
        documents::DocumentWindowBase::PlaceInWorkArea(doc);
        documents::DocumentWindowBase::ShowInWorkArea(doc);
        QTRY_VERIFY(doc->isAncestorOf(QApplication::focusWidget()));
        QPushButton* ok = doc->cmdNew();
        if (till) {
            auto* sale = static_cast<documents::fCHSalePX*>(doc);
            sale->SetRetail(true);
            QTest::mouseClick(doc->cmdNew(), Qt::LeftButton);
            static_cast<QComboBox*>(doc->control(QStringLiteral("cboKF")))->setEditText(QStringLiteral("01"));
            static_cast<QComboBox*>(doc->control(QStringLiteral("cboKeHu")))->setEditText(QStringLiteral("客户甲"));
            ui::FlexGrid& g = *doc->mfG();
            g.setRow(1);
            g.setTextMatrix(1, 1, QStringLiteral("2030011"));
            g.setTextMatrix(1, 9, QStringLiteral("K0508"));
            g.setTextMatrix(1, 6, QStringLiteral("1"));
            QVERIFY(sale->FindYaoPingZiLiao());
            sale->CeckMoney();
        } else if (document == QLatin1String("stock-in")) {
            auto* in = static_cast<documents::fCHyprk*>(doc);
            QTest::mouseClick(doc->cmdNew(), Qt::LeftButton);
            in->cboKF()->setEditText(QStringLiteral("01"));
            in->cboGHS()->setEditText(QStringLiteral("供货甲"));
            in->txtCaiGouYuan()->setText(QStringLiteral("王"));
            const QStringList cells{"2030011", "阿莫西林胶囊", "", "", "盒", "1", "12", "", "15", "", "", "B", "2027-01-01"};
            for (int c = 0; c < cells.size(); ++c)
                doc->mfG()->setTextMatrix(1, c + 1, cells.at(c));
        } else {
            QTest::mouseClick(doc->cmdEdit(), Qt::LeftButton);
            QCOMPARE(doc->mode(), 2);
            ok = doc->cmdEdit();
        }
        const int mode = doc->mode();
        QVERIFY(mode != 0);
        QDateEdit* day = doc->dtpDate();
        const QDate before = day->date();
        QTest::mouseClick(day->findChild<QLineEdit*>(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), day);
        keys(QStringList{QStringLiteral("Home")} + typed(QStringLiteral("2026-02-30")));
        QTRY_COMPARE(day->findChild<QLineEdit*>()->text(), QStringLiteral("2026-02-30"));
        test::clearAlerts();
        if (held == QLatin1String("click")) {
            const QPoint at = ok->mapToGlobal(ok->rect().center());
            QCOMPARE(QProcess::execute(xdotool, {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                                 QStringLiteral("click"), QStringLiteral("1")}),
                     0);
        } else {
            keys({held});
        }
        QTRY_COMPARE(alertTexts(), QStringList{QStringLiteral("“2026-02-30”不是日期，请按2027-09-30的样式填写。")});
        QCOMPARE(doc->mode(), mode);
        QCOMPARE(day->date(), before);
        QCOMPARE(QApplication::focusWidget(), day);
        QCOMPARE(day->findChild<QLineEdit*>()->selectedText(), day->findChild<QLineEdit*>()->text());
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY2(!main().menuBar()->activeAction(), qPrintable(main().menuBar()->activeAction()
                                                                    ? main().menuBar()->activeAction()->text()
                                                                    : QString()));

        keys(typed(QStringLiteral("2026-12-13")) + QStringList{QStringLiteral("Return")});
        QTRY_COMPARE(day->date(), QDate(2026, 12, 13));
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(!main().menuBar()->activeAction());

        // 确定 until saved: the walk may stop at a box or two first, each press moving on.
        ui::MessageBoxScript script; // the print question and the like: their defaults
        QTemporaryDir printed;
        print::PrintScript prints(printed.path());
        for (int press = 0; press < 8 && doc->mode() != 0; ++press) {
            QWidget* at = QApplication::focusWidget();
            keys({QStringLiteral("alt+o")});
            QTRY_VERIFY2(doc->mode() == 0 || QApplication::focusWidget() != at, qPrintable(alertTexts().join(QLatin1Char('|'))));
            QVERIFY(!QApplication::activePopupWidget());
            QVERIFY(!main().menuBar()->activeAction());
        }
        QCOMPARE(doc->mode(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT substr(\"日期\", 1, 10) FROM \"%1\"").arg(headerTable)).toString(),
                 QStringLiteral("2026-12-13"));
    }

    // 药品零售 from its key, Ctrl+W closes it, 药品批销 from its key at once: the window comes
    // up in the wholesale mode (no till, wholesale prices), as the menu says each time it
    // opens it; and the other way round.
    void salesModeEachOpening_data()
    {
        QTest::addColumn<QKeySequence>("first");
        QTest::addColumn<QKeySequence>("second");
        QTest::addColumn<bool>("retail");
        QTest::newRow("零售, then 批销") << QKeySequence(QStringLiteral("Shift+F12")) << QKeySequence(QStringLiteral("Shift+F11")) << false;
        QTest::newRow("批销, then 零售") << QKeySequence(QStringLiteral("Shift+F11")) << QKeySequence(QStringLiteral("Shift+F12")) << true;
    }
    void salesModeEachOpening()
    {
        QFETCH(QKeySequence, first);
        QFETCH(QKeySequence, second);
        QFETCH(bool, retail);
        shell::MenuCommandHooks::instance().salesWindow = nullptr;
        documents::RegisterSalesWindow([](std::function<void(bool)> open) {
            shell::MenuCommandHooks::instance().salesWindow = std::move(open);
        });
        auto closeSales = qScopeGuard([] {
            if (auto* w = documents::fCHSalePX::instance(false)) {
                w->bEdit() = false;
                QWidget* frame = w->parentWidget() ? w->parentWidget() : w;
                delete frame;
            }
        });
        main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main()));
        QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : &main(), first);
        QPointer<documents::fCHSalePX> sales = documents::fCHSalePX::instance(false);
        QVERIFY(sales);
        QTRY_VERIFY(sales->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(sales->Cek()->isChecked(), !retail);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
        QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : &main(), second);
        // The window the clerk has now, once the closing has run its course.
        QTRY_VERIFY((sales = documents::fCHSalePX::instance(false)) && sales->isVisible()
                    && sales->isAncestorOf(QApplication::focusWidget()));
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sales = documents::fCHSalePX::instance(false);
        QVERIFY(sales && sales->isVisible());
        QCOMPARE(sales->Cek()->isChecked(), retail);
        QCOMPARE(sales->txtJiaoLai()->isVisible(), retail);
        QCOMPARE(sales->txtZhaoShu()->isVisible(), retail);
    }

    void calculator()
    {
        QStringList started;
        shell::Desktop().startDetached = [&](const QString& program, const QStringList&) {
            started << program;
            return true;
        };
        shell::Desktop().findProgram = [](const QString&) { return QString(); };
        main().mnuViewCalc->trigger();
        QVERIFY(started.isEmpty());
        QCOMPARE(alertTexts().size(), 1);
        QVERIFY(alertTexts().first().startsWith("错误号：53\n找不到计算器程序"));

        shell::Desktop().findProgram = [](const QString& name) {
            return name == "xcalc" ? QStringLiteral("/usr/bin/xcalc") : QString();
        };
        main().mnuViewCalc->trigger();
        QCOMPARE(started, QStringList{"/usr/bin/xcalc"});
    }

    void help()
    {
        QList<QUrl> opened;
        shell::Desktop().openUrl = [&](const QUrl& url) {
            opened << url;
            return true;
        };
        const QString file = m_home->path() + "/his.chm";
        main().mnuHlpIndex->trigger();
        QCOMPARE(alertTexts(), QStringList{"找不到帮助文件:" + file});
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        main().mnuHlpIndex->trigger();
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(file)});
        // No address of the demonstration download is known: nothing opens.
        main().mnuHlpTopic->trigger();
        QCOMPARE(opened.size(), 1);
    }

    void statusStrip()
    {
        QVERIFY(main().Pic->isVisible());
        main().mnuStatusBar->trigger();
        QVERIFY(!main().mnuStatusBar->isChecked());
        QVERIFY(!main().Pic->isVisible());
        main().mnuStatusBar_Click();
        QVERIFY(main().mnuStatusBar->isChecked());
        QVERIFY(main().Pic->isVisible());
    }

    // The data tree view's check mark follows the command; the view clears it when it closes.
    void dataTreeViewMark()
    {
        main().mnuZLView->trigger();
        QVERIFY(main().mnuZLView->isChecked());
        main().mnuZLView_Click();
        QVERIFY(!main().mnuZLView->isChecked());
        QCOMPARE(m_ran, QStringList({"tree:show", "tree:unload"}));
    }

    // At start the view is open and the item unchecked; the first use checks it and leaves the
    // view open, the second closes it, and closing the view clears the mark.
    void navigationToggle()
    {
        main().Form_Load();
        QVERIFY(main().bEnter);
        QPointer<shell::fDaohang> first = main().navigationView();
        QVERIFY(first);
        QVERIFY(!main().mnuDaoHang->isChecked());
        QCOMPARE(main().mdiArea()->activeSubWindow()->widget(), first.data());
        QVERIFY(main().optionsEnabled());

        main().mnuDaoHang->trigger();
        QVERIFY(main().mnuDaoHang->isChecked());
        QCOMPARE(main().navigationView(), first.data());
        QCOMPARE(main().mdiArea()->subWindowList().size(), 1);

        main().mnuDaoHang->trigger();
        QVERIFY(!main().mnuDaoHang->isChecked());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!main().navigationView());

        main().mnuDaoHang->trigger();
        QVERIFY(main().mnuDaoHang->isChecked());
        QPointer<shell::fDaohang> view = main().navigationView();
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QCOMPARE(main().mdiArea()->subWindowList().size(), 1);
        // Placed at 600, 500 twips, one fixed size.
        QMdiSubWindow* sub = main().mdiArea()->subWindowList().first();
        const double tpp = ui::TwipsPerPixel(&main());
        QCOMPARE(sub->pos(), QPoint(ui::TwipsToPixels(600, tpp), ui::TwipsToPixels(500, tpp)));
        QCOMPARE(sub->minimumSize(), sub->maximumSize());

        sub->close();
        QVERIFY(!main().mnuDaoHang->isChecked());
    }

    void windowArrangement()
    {
        QMdiArea* area = main().mdiArea();
        QList<QMdiSubWindow*> subs;
        for (int i = 0; i < 2; ++i) {
            auto* w = new QWidget;
            w->setWindowTitle(QStringLiteral("窗口%1").arg(i + 1));
            subs << area->addSubWindow(w);
            subs.last()->show();
        }
        const QRect r = area->viewport()->rect();
        main().mnuWindowTileVertical->trigger();
        QCOMPARE(subs[0]->geometry(), QRect(0, 0, r.width() / 2, r.height()));
        QCOMPARE(subs[1]->geometry().left(), r.width() / 2);
        main().mnuWindowTileHorizontal->trigger();
        QCOMPARE(subs[0]->geometry(), QRect(0, 0, r.width(), r.height() / 2));
        QCOMPARE(subs[1]->geometry().top(), r.height() / 2);
        main().mnuWindowCascade->trigger();
        QVERIFY(subs[1]->pos() != subs[0]->pos());
        subs[0]->showMinimized();
        subs[1]->showMinimized();
        main().mnuWindowArrangeIcons->trigger();
        QCOMPARE(subs[0]->geometry().bottom(), r.bottom());
        QCOMPARE(subs[1]->geometry().left(), subs[0]->geometry().right() + 1);

        // The window menu ends with the open child windows.
        emit main().mnuWindow->aboutToShow();
        QStringList texts;
        for (QAction* a : main().mnuWindow->actions())
            texts << a->text();
        QVERIFY(texts.contains("&1 窗口1"));
        QVERIFY(texts.contains("&2 窗口2"));
    }

    // The exit releases the shared pop-up menus with the data objects.
    void shutdownReleasesMenus()
    {
        shell::fmenu::instance();
        QVERIFY(shell::fmenu::exists());
        main().bEnter = true;
        MessageBoxScript script;
        script.answer(Answer::Yes);
        int cancel = 0;
        main().MDIForm_Unload(cancel);
        QCOMPARE(cancel, 0);
        QVERIFY(!shell::fmenu::exists());
    }

    // Pictures to look at: the main window with the system menu open, and each menu.
    void grabMenus()
    {
        main().showNavigationView();
        main().grab().save(qz::test::shotPath(QStringLiteral("fmain_menubar.png")));
        const QList<QMenu*> menus = {main().mnuSys, main().mnuZL, main().mnuCunHuo, main().mnuSale, main().mnuLS,
                                     main().mnuReport, main().mnuGSP, main().mnuWindow, main().mnuHelp};
        for (QMenu* menu : menus) {
            menu->popup(main().mapToGlobal(QPoint(20, 30)));
            QVERIFY(menu->isVisible());
            const QPixmap pm = menu->grab();
            QVERIFY(!pm.isNull());
            pm.save(qz::test::shotPath(QStringLiteral("mainmenu_%1.png").arg(menu->objectName())));
            menu->hide();
        }
    }
};

QTEST_MAIN(tst_MainMenu)
#include "tst_mainmenu.moc"

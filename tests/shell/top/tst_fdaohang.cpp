// The navigation view: group hover and click, link hover with its status texts and sound,
// the page background resetting the links, every link running the main window's own command
// (with that command's guard), and a fresh board on every opening.
#include "alerts/AlertRecord.h"
#include "alerts/AlertState.h"
#include "alerts/fPopTip.h"
#include "data/opendatafile.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "exchange/sBeiFen.h"
#include "exchange/sUser.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/os/programfolder.h"
#include "platform/print/printsetup.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/settingkeys.h"
#include "shell/top/fDaohang.h"
#include "shell/top/fMain.h"
#include "shell/top/mainmenu.h"
#include "support/testhelpers.h"
#include "support/testhome.h"
#include "support/shots.h"

#include <QEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWindow>
#include <QtTest>

using namespace qz;
using alerts::AlertRecord;
using shell::fDaohang;
using ui::Answer;
using ui::MessageBoxScript;

namespace {

const QColor Navy(0, 0, 128);
const QColor Red(255, 0, 0);
const QColor Green(0, 192, 0);
const QColor White(255, 255, 255);

class TestMain : public shell::fMain {
public:
    using fMain::showNavigationView;
};

// The view with its click sound counted instead of played.
class CountingView : public fDaohang {
public:
    using fDaohang::fDaohang;
    int sounds = 0;

protected:
    void PlayClickSound() override { ++sounds; }
};

void hover(QWidget* w)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(w, &enter);
}

QColor textOf(const QLabel* l) { return l->palette().color(QPalette::Active, QPalette::WindowText); }
QColor backOf(const QLabel* l) { return l->palette().color(QPalette::Active, QPalette::Window); }

using test::alertTexts;

using test::logIn;

} // namespace

class tst_fDaohang : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestHome> m_home;
    std::unique_ptr<TestMain> m_main;
    QStringList m_ran;

    TestMain& main() { return *m_main; }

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
        {
            auto db = dao::Database::open(data::session().DataFilePath, data::MainPassword());
            db->execute(QStringLiteral("INSERT INTO \"Users\" (\"编号\", \"姓名\", \"是操作员\") VALUES ('01', '张三', 1)"));
        }
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
        logIn(QStringLiteral("admin"));
        m_main = std::make_unique<TestMain>();
        m_main->resize(1000, 700);
        m_main->show();

        m_ran.clear();
        auto& hooks = shell::MenuCommandHooks::instance();
        hooks.clear();
        for (const shell::MainMenuItem& item : shell::MainMenuItems()) {
            if (!item.isSeparator())
                hooks.set(item.commandName(), [this, c = item.commandName()] { m_ran << c; });
        }
        hooks.salesWindow = [this](bool retail) { m_ran << (retail ? "sales:retail" : "sales:wholesale"); };
        hooks.summaryDialog = [this](const shell::SummaryKind& k) { m_ran << QStringLiteral("summary:%1").arg(k.iTag); };
        hooks.queryView = [this](const QString&, const QString& title) { m_ran << "query:" + title; };
        hooks.dataTreeView = [this](bool show) { m_ran << (show ? "tree:show" : "tree:unload"); };
        test::clearAlerts();
    }

    void cleanup()
    {
        shell::MenuCommandHooks::instance().clear();
        m_main.reset();
        data::Shared().release();
        os::SetProgramFolder(QString());
        m_home.reset();
    }

    // The board as designed: group 0 marked and its page in front, every link on its page.
    void designState()
    {
        CountingView view(main());
        view.show();
        QCOMPARE(view.currentGroup(), 0);
        QCOMPARE(view.markedLink(), -1);
        QCOMPARE(view.frontPage(), 0);
        QCOMPARE(view.lblClick[0]->text(), QStringLiteral("\n基本资料"));
        QCOMPARE(view.lblClick[5]->text(), QStringLiteral("\n财务管理"));
        QVERIFY(!view.lblClick[5]->isEnabled());
        QVERIFY(view.lblClick[4]->y() > view.lblClick[5]->y()); // 系统设置 stands below 财务管理
        QCOMPARE(backOf(view.lblClick[0]), Green);
        QCOMPARE(textOf(view.lblClick[0]), Red);
        QVERIFY(view.lblClick[0]->font().underline());
        QVERIFY(!view.lblFont[6]->font().underline());
        QVERIFY(view.lblFont[7]->font().underline());
        for (int k = 0; k < fDaohang::LinkCount; ++k) {
            QLabel* link = view.lblFont[size_t(k)];
            const QWidget* page = view.pic[size_t(fDaohang::Links()[size_t(k)].page)];
            QCOMPARE(link->parentWidget(), page);
            QVERIFY2(page->rect().contains(link->geometry()), qPrintable(link->text()));
            QVERIFY2(link->sizeHint().width() <= link->width(), qPrintable(link->text())); // nothing cut off
        }
        for (QFrame* page : view.pic)
            QVERIFY(view.rect().contains(page->geometry()));
        QCOMPARE(view.sounds, 0);
    }

    // 基本资料 → 销售管理: page 3 in front, 销售管理 green with red underlined text, the others
    // white and navy; one sound, none for hovering the same group again.
    void groupHover()
    {
        CountingView view(main());
        view.show();
        hover(view.lblClick[3]);
        QCOMPARE(view.frontPage(), 3);
        QCOMPARE(view.currentGroup(), 3);
        QCOMPARE(backOf(view.lblClick[3]), Green);
        QCOMPARE(textOf(view.lblClick[3]), Red);
        QVERIFY(view.lblClick[3]->font().underline());
        for (int i : {0, 1, 2, 4}) {
            QCOMPARE(backOf(view.lblClick[size_t(i)]), White);
            QCOMPARE(textOf(view.lblClick[size_t(i)]), Navy);
            QVERIFY(!view.lblClick[size_t(i)]->font().underline());
        }
        QCOMPARE(view.sounds, 1);
        hover(view.lblClick[3]);
        QCOMPARE(view.sounds, 1);
        hover(view.lblClick[0]);
        QCOMPARE(view.frontPage(), 0);
        QCOMPARE(view.sounds, 2);
        // The disabled group is never marked.
        view.lblClick_MouseMove(5);
        QCOMPARE(view.currentGroup(), 0);
        QCOMPARE(view.sounds, 2);
    }

    // A click only changes the labels' look: colours of the text and the front page stay.
    void groupClick()
    {
        CountingView view(main());
        view.show();
        QTest::mouseClick(view.lblClick[2], Qt::LeftButton);
        QCOMPARE(backOf(view.lblClick[2]), Green);
        QVERIFY(view.lblClick[2]->font().underline());
        QCOMPARE(backOf(view.lblClick[0]), White);
        QVERIFY(!view.lblClick[0]->font().underline());
        QCOMPARE(textOf(view.lblClick[0]), Red);
        QCOMPARE(view.frontPage(), 0);
    }

    void linkHover()
    {
        hover(main().Pic); // nothing
        CountingView view(main());
        view.show();
        hover(view.lblClick[4]);
        QCOMPARE(view.sounds, 1);
        QLabel* status = main().StatusPanel();

        hover(view.lblFont[18]);
        QCOMPARE(status->text(), "备份当前数据:" + data::session().DataFilePath);
        QCOMPARE(textOf(view.lblFont[18]), Red);
        QVERIFY(view.lblFont[18]->font().underline());
        QCOMPARE(textOf(view.lblFont[16]), Navy);
        QVERIFY(!view.lblFont[16]->font().underline());
        QCOMPARE(view.markedLink(), 18);
        QCOMPARE(view.sounds, 2);
        hover(view.lblFont[18]);
        QCOMPARE(view.sounds, 2);

        // Onto the page: every link navy and plain, none marked, "就绪".
        hover(view.pic[4]);
        QCOMPARE(view.markedLink(), -1);
        QCOMPARE(status->text(), QStringLiteral("就绪"));
        for (QLabel* link : view.lblFont) {
            QCOMPARE(textOf(link), Navy);
            QVERIFY(!link->font().underline());
        }

        // Links 21 to 32 leave the status panel as it was.
        status->setText(QStringLiteral("别的"));
        hover(view.lblFont[30]);
        QCOMPARE(status->text(), QStringLiteral("别的"));
        QCOMPARE(view.markedLink(), 30);
        QCOMPARE(view.sounds, 3);
        hover(view.lblFont[17]);
        QCOMPARE(status->text(), QStringLiteral("更改当前操作员密码"));
    }

    // The same through the pointer: moves sent to the main window's native window travel the
    // platform's way (the widget under the pointer, enter and leave), so a link must hold its
    // mark against the moves that its page also sees.
    void linkHoverByMouse()
    {
        main().showNavigationView();
        fDaohang* view = main().navigationView();
        QVERIFY(view);
        QWindow* window = main().windowHandle();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QLabel* status = main().StatusPanel();
        auto moveOnto = [window](QWidget* w, QPoint at) {
            QTest::mouseMove(window, window->mapFromGlobal(w->mapToGlobal(at)));
        };
        auto moveOver = [&](QWidget* w) {
            // Two steps inside it: the first enters, the second is a move within.
            moveOnto(w, w->rect().center() - QPoint(2, 0));
            moveOnto(w, w->rect().center());
        };

        moveOver(view->lblClick[4]);
        QCOMPARE(view->frontPage(), 4);

        // Across the page onto link 18: red, underlined, its status text.
        moveOnto(view->pic[4], QPoint(5, 5));
        QCOMPARE(status->text(), QStringLiteral("就绪"));
        moveOver(view->lblFont[18]);
        QCOMPARE(view->markedLink(), 18);
        QCOMPARE(textOf(view->lblFont[18]), Red);
        QVERIFY(view->lblFont[18]->font().underline());
        QCOMPARE(status->text(), "备份当前数据:" + data::session().DataFilePath);

        // Off the link onto the background: all reset, "就绪".
        moveOnto(view->pic[4], QPoint(5, 5));
        QCOMPARE(view->markedLink(), -1);
        QCOMPARE(textOf(view->lblFont[18]), Navy);
        QVERIFY(!view->lblFont[18]->font().underline());
        QCOMPARE(status->text(), QStringLiteral("就绪"));

        // A link below the lines keeps the status panel's text, and is marked all the same.
        moveOver(view->lblFont[30]);
        QCOMPARE(view->markedLink(), 30);
        QCOMPARE(textOf(view->lblFont[30]), Red);
        QCOMPARE(status->text(), QStringLiteral("就绪"));
    }

    // Every link runs the main window's command, through the real view in the frame.
    void linkClicks_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("ran");
        const QStringList expected = {
            "mnuZLRenShu_Click", "mnuZLcangKu_Click", "mnuKeHu_Click", "mnuZLdanwei_Click", "mnuZLfenLei_Click",
            "mnuZLyaoPing_Click", "tree:show", "mnuCHjiHua_Click", "mnuCHruKu_Click", "mnuCHTZ_Click",
            "sales:wholesale", "mnuCHTZ_Click", "sales:retail", "mnuCHsunHao_Click", "mnuCH_Click",
            "mnuKcpd_Click", "window:sUser", "box:请输入新口令:", "window:backup", "window:restore",
            "mnuDeleteAll_Click", "mnuTongJiRuKu_Click", "mnuZLJiLu_Click", "summary:2", "mnuSaleShouKuan_Click",
            "mnuZLJiLuSale_Click", "mnuCHkc_Click", "mnuDiaoBoTongJi_Click", "summary:5", "summary:6",
            "query:网络联机用户", "window:printer", "box:退出系统吗",
        };
        for (int k = 0; k < expected.size(); ++k)
            QTest::addRow("%d %s", k, fDaohang::Links()[size_t(k)].caption) << k << expected[k];
    }

    void linkClicks()
    {
        QFETCH(int, link);
        QFETCH(QString, ran);

        main().showNavigationView();
        fDaohang* view = main().navigationView();
        QVERIFY(view);
        view->lblClick_MouseMove(fDaohang::Links()[size_t(link)].page);
        QVERIFY(view->lblFont[size_t(link)]->isVisible());

        main().bEnter = true; // the exit asks; the answer No keeps the window open
        MessageBoxScript script;
        if (link == 17)
            script.answer(Answer::Cancel).answer(Answer::No); // no password, and no second try
        if (link == 32)
            script.answer(Answer::No);
        QTimer::singleShot(0, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* users = qobject_cast<exchange::sUser*>(modal)) {
                m_ran << "window:sUser";
                users->reject();
            } else if (auto* printer = qobject_cast<print::PrintSetupDialog*>(modal)) {
                m_ran << "window:printer";
                printer->reject();
            } else if (modal) {
                modal->close();
            }
        });
        QTest::mouseClick(view->lblFont[size_t(link)], Qt::LeftButton);
        QCoreApplication::processEvents();

        for (const auto& box : script.shown()) {
            if (box.text == QStringLiteral("请输入新口令:") || box.text == QStringLiteral("退出系统吗"))
                m_ran << "box:" + box.text;
        }
        if (exchange::sBeiFen* w = main().backupWindow()) {
            m_ran << (w->bBeiFen ? "window:backup" : "window:restore");
            QCOMPARE(w->parentWidget(), static_cast<QWidget*>(&main())); // kept above the main window
            w->close();
        }
        QCOMPARE(m_ran, QStringList{ran});
        QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join('|')));
        QVERIFY2(alertTexts().isEmpty(), qPrintable(alertTexts().join('|')));
        main().bEnter = false;
    }

    // A link keeps its command's guard.
    void linksKeepGuards()
    {
        logIn(QStringLiteral("张三"));
        main().showNavigationView();
        fDaohang* view = main().navigationView();
        view->lblFont_Click(7);
        alerts::AlertState::reset();
        view->lblFont_Click(16);
        QCOMPARE(alertTexts(), QStringList({"对不起，您无计划单权限!请通过admin为您设置此权限！", "对不起，您无此权限!"}));
        QVERIFY(m_ran.isEmpty());
        view->lblFont_Click(33); // beyond the last link: nothing
        QVERIFY(m_ran.isEmpty());
    }

    // Each opening starts from the design state; closing clears the menu's check mark.
    void reopenStartsFresh()
    {
        main().mnuDaoHang_Click();
        QPointer<fDaohang> view = main().navigationView();
        QVERIFY(main().mnuDaoHang->isChecked());
        view->lblClick_MouseMove(2);
        view->lblFont_MouseMove(13);
        main().mdiArea()->subWindowList().first()->close();
        QVERIFY(!main().mnuDaoHang->isChecked());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!view);

        main().mnuDaoHang_Click();
        view = main().navigationView();
        QCOMPARE(view->currentGroup(), 0);
        QCOMPARE(view->frontPage(), 0);
        QCOMPARE(view->markedLink(), -1);
    }

    // A maximised child window closed: the work area activates the board, which keeps its own
    // size and place instead of being drawn maximised.
    void boardAfterMaximisedWindowCloses()
    {
        main().showNavigationView();
        QMdiSubWindow* board = main().mdiArea()->subWindowList().first();
        const QRect before = board->geometry();
        auto* other = main().mdiArea()->addSubWindow(new QLabel(QStringLiteral("单据")));
        other->setAttribute(Qt::WA_DeleteOnClose);
        other->showMaximized();
        main().mdiArea()->setActiveSubWindow(other);
        QTRY_VERIFY(other->isMaximized());
        other->close();
        QTRY_COMPARE(main().mdiArea()->activeSubWindow(), board);
        QTRY_VERIFY(!board->isMaximized());
        QCOMPARE(board->geometry(), before);
    }

    // Pictures to look at: each page of the board inside the frame.
    void grabPages()
    {
        main().showNavigationView();
        fDaohang* view = main().navigationView();
        QMdiSubWindow* sub = main().mdiArea()->subWindowList().first();
        for (int g = 0; g < fDaohang::PageCount; ++g) {
            view->lblClick_MouseMove(g);
            QVERIFY(sub->grab().save(qz::test::shotPath(QStringLiteral("fdaohang_page%1.png").arg(g))));
        }
    }
};

QTEST_MAIN(tst_fDaohang)
#include "tst_fdaohang.moc"

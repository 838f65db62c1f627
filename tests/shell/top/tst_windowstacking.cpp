// The windows the program opens beside the main window stay above it under a window manager:
// a clerk who goes back to the main window (its menu, its navigation view) never loses one
// behind it, to be told later by 更换操作员 that windows are still open. A dialog the main
// window owns, asked for by another window, gives the keyboard back to the window that asked:
// after 过滤 in a record window the clerk's next keys act there, never in the main window
// behind it (where Alt+S would open 【系统 S】); so does a document window that closes while a
// record window stands in front of the main window. Runs on X11 with a window manager
// (tests/support/underwm.sh), which alone decides the stacking and which window has the
// keyboard; both are read from it (_NET_CLIENT_LIST_STACKING, bottom first; _NET_ACTIVE_WINDOW),
// and keys go to its X server as the clerk types them.
#include "data/documentkinds.h"
#include "data/documentstore.h"
#include "data/opendatafile.h"
#include "data/reopenoffer.h"
#include "data/shareddata.h"
#include "lists/fFind.h"
#include "lists/recordwindow.h"
#include "masterdata/fZLFenLei.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/os/programfolder.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/settingkeys.h"
#include "shell/top/applicationsetup.h"
#include "shell/top/fDaohang.h"
#include "shell/top/fMain.h"
#include "support/testhelpers.h"
#include "support/testhome.h"
#include "support/windowmanager.h"

#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>

using namespace qz;
using test::activeWindowId;
using test::altKey;
using test::click;
using test::hasKeyboard;
using test::rootWindows;
using test::xdotool;

namespace {

class TestMain : public shell::fMain {
public:
    using fMain::showNavigationView;

protected:
    void runLogin() override
    {
        data::session().CurrentOperator = QStringLiteral("admin");
        setOperatorPanel(QStringLiteral("admin"));
        setEnter(true);
    }
};

// The program's windows the clerk can see, without the alert balloons (tool windows that float
// over everything by themselves).
QSet<QWidget*> shownWindows()
{
    QSet<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() != Qt::Tool && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
            shown << w;
    return shown;
}

// Acts once on the modal window of class T, from inside the loop that shows it, as soon as it
// has the keyboard. Arm it before the code that shows the window.
template <class T>
class OnceItHasTheKeyboard {
public:
    explicit OnceItHasTheKeyboard(std::function<void(T*)> act)
    {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, [this, act = std::move(act)] {
            auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!w || !hasKeyboard(w))
                return;
            m_poll.stop();
            m_done = true;
            act(w);
        });
        m_poll.start();
    }
    bool done() const { return m_done; }

private:
    QTimer m_poll;
    bool m_done = false;
};

// Two drugs, 2030011 and 2030012, each with a batch in room 01.
void addTwoDrugsInStock(dao::Database& db)
{
    db.execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\",\"进价\",\"售价\")"
                              " VALUES('2030011','阿莫西林胶囊','0.25g','盒','粒',10,1.2,1.5),"
                              "('2030012','头孢氨苄胶囊','0.125g','盒','粒',10,2,2.5)"));
    db.execute(QStringLiteral("INSERT INTO \"FCKC\"(\"Index\",\"库房\",\"编号\",\"名称\",\"单位\",\"批号\",\"数量\",\"进价\",\"售价\","
                              "\"零售价\",\"效期\") VALUES"
                              "('012030011K05081.2','01','2030011','阿莫西林胶囊','粒','K0508',100,1.2,1.5,1.8,'2027-06-30 00:00:00'),"
                              "('012030012T01012.','01','2030012','头孢氨苄胶囊','粒','T0101',50,2,2.5,3,'2027-08-31 00:00:00')"));
}

QString shownCode(lists::RecordWindow* w)
{
    dao::Recordset* rs = w->recordset();
    if (!rs || rs->bof() || rs->eof())
        return {};
    return rs->field(QStringLiteral("编号")).value().toString();
}

} // namespace

class tst_WindowStacking : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestHome> m_home;
    std::unique_ptr<TestMain> m_main;

    // The record window a menu command opens, once it has the keyboard; null when none opened.
    lists::RecordWindow* openFromMenu(const QString& command)
    {
        const QSet<QWidget*> before = shownWindows();
        m_main->menuAction(command)->trigger();
        const QSet<QWidget*> opened = shownWindows() - before;
        auto* window = opened.size() == 1 ? qobject_cast<lists::RecordWindow*>(*opened.begin()) : nullptr;
        if (window && !QTest::qWaitFor([window] { return hasKeyboard(window); }, 30000))
            return nullptr;
        return window;
    }

    // A point of the main window's work area that no other window of the program covers; null
    // when there is none.
    QPoint spotOfMainAlone() const
    {
        const QRect area(m_main->mdiArea()->mapToGlobal(QPoint(0, 0)), m_main->mdiArea()->size());
        for (int y = area.bottom() - 10; y > area.top(); y -= 20)
            for (int x = area.right() - 10; x > area.left(); x -= 20) {
                bool covered = false;
                for (QWidget* w : QApplication::topLevelWidgets())
                    covered = covered || (w != m_main.get() && w->isVisible() && w->frameGeometry().contains(x, y));
                if (!covered)
                    return {x, y};
            }
        return {};
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("the stacking is the window manager's: run under tests/support/underwm.sh");
        QVERIFY2(!rootWindows("_NET_SUPPORTING_WM_CHECK").isEmpty(), "no window manager on this display");
        shell::SetUpApplication(*qApp); // as the program starts
    }

    void init()
    {
        m_home = std::make_unique<test::TestHome>();
        os::SetProgramFolder(m_home->path());
        test::resetSession();
        data::session().SettingsAppName = shell::MakeSettingsAppName(m_home->path());
        data::session().DataFilePath = m_home->makeDataFile();
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
        test::logIn(QStringLiteral("admin"));
        m_main = std::make_unique<TestMain>();
        m_main->resize(1024, 700);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    }

    void cleanup()
    {
        m_main.reset();
        data::Shared().release();
        data::session().OpenWindowCount = 0;
        os::SetProgramFolder(QString());
        m_home.reset();
    }

    // A window of each kind the menus and the navigation view open beside the main window.
    void staysAboveMain_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("record window") << "mnuZLRenShu";
        QTest::newRow("statistics window") << "mnuTongJiRuKu";
        QTest::newRow("stock window") << "mnuCHkc";
        QTest::newRow("stock report") << "mnuRptKuCun";
        QTest::newRow("record query") << "mnuZLJiLu";
        QTest::newRow("backup") << "mnuSysBeiFen";
        QTest::newRow("restore from the navigation view") << "navigation"; // its link 19, 数据恢复
    }
    void staysAboveMain()
    {
        QFETCH(QString, command);
        m_main->showNavigationView();
        const QSet<QWidget*> before = shownWindows();
        if (command == QLatin1String("navigation")) {
            m_main->navigationView()->lblFont_Click(19);
        } else
            m_main->menuAction(command)->trigger();
        QSet<QWidget*> opened = shownWindows() - before;
        QCOMPARE(opened.size(), 1);
        QWidget* window = *opened.begin();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY_WITH_TIMEOUT(rootWindows("_NET_CLIENT_LIST_STACKING").contains(window->winId()), 30000);

        // The clerk clicks the main window beside the opened one: a real click, which the window
        // manager answers by activating and raising the main window.
        QPoint spot = m_main->geometry().bottomRight() - QPoint(8, 40);
        QVERIFY2(!window->frameGeometry().contains(spot), "the click would land on the opened window");
        QVERIFY(click(spot));
        QTRY_COMPARE_WITH_TIMEOUT(rootWindows("_NET_ACTIVE_WINDOW").value(0), m_main->winId(), 30000);
        const QList<WId> order = rootWindows("_NET_CLIENT_LIST_STACKING");
        QVERIFY2(order.indexOf(window->winId()) > order.indexOf(m_main->winId()),
                 qPrintable(window->windowTitle() + QStringLiteral(" went behind the main window")));
        window->close();
    }

    // 过滤 of each kind of record window, the query designer closed each way the clerk can;
    // the designer finds rows on 编号 "first" and none on "none".
    void filterGivesKeyboardBack_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("first");  // the code shown when the window opens
        QTest::addColumn<QString>("second"); // the code 定位 then asks for
        QTest::addColumn<QString>("closing");
        const struct {
            const char* name;
            const char* command;
            const char* first;
            const char* second;
        } windows[] = {
            {"stock window", "mnuCHkc", "2030011", "2030012"},
            {"客户资料", "mnuKeHu", "K1", "K2"},
            {"药品分类", "mnuZLfenLei", "1", "2"},
        };
        for (const auto& w : windows)
            for (const char* closing : {"确定 with rows", "确定 without rows", "取消", "close box"})
                QTest::newRow(qPrintable(QString::fromUtf8(w.name) + QStringLiteral(", ") + QString::fromUtf8(closing)))
                    << QString::fromLatin1(w.command) << QString::fromLatin1(w.first) << QString::fromLatin1(w.second)
                    << QString::fromUtf8(closing);
    }
    void filterGivesKeyboardBack()
    {
        QFETCH(QString, command);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, closing);
        test::clearAlerts();
        dao::Database& db = *data::Shared().MainDatabase;
        db.execute(QStringLiteral("INSERT INTO \"分销客户\"(\"编号\",\"名称\") VALUES('K1','客户甲'),('K2','客户乙')"));
        db.execute(QStringLiteral("INSERT INTO \"Prod_Dept\"(\"编号\",\"名称\") VALUES('1','西药'),('2','中药')"));
        addTwoDrugsInStock(db);

        lists::RecordWindow* window = openFromMenu(command);
        QVERIFY(window);
        QCOMPARE(shownCode(window), first);

        OnceItHasTheKeyboard<lists::fFind> drive([&](lists::fFind* find) {
            QCOMPARE(find->parentWidget(), m_main.get()); // the main window's, as ever
            if (closing == QStringLiteral("close box")) {
                QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")})); // the window manager's own close
                return;
            }
            if (closing == QStringLiteral("取消")) {
                QTest::mouseClick(find->CmdCanCel, Qt::LeftButton);
                return;
            }
            const auto field = find->ListFindItem->findItems(QStringLiteral("编号"), Qt::MatchExactly);
            QVERIFY(!field.isEmpty());
            QTest::mouseClick(find->ListFindItem->viewport(), Qt::LeftButton, {},
                              find->ListFindItem->visualItemRect(field.first()).center());
            QTest::keyClicks(find->TxtTiaoJianZhi, closing == QStringLiteral("确定 without rows") ? QStringLiteral("none") : first);
            QTest::mouseClick(find->CmdFindAdd, Qt::LeftButton);
            QTest::mouseClick(find->CmdFind, Qt::LeftButton);
        });
        QTest::mouseClick(window->cmdFind, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(drive.done() && !QApplication::activeModalWidget(), 30000);
        QCOMPARE(shownCode(window), first);
        const bool found = closing == QStringLiteral("确定 with rows");
        QCOMPARE(window->CaptionPrefix, found ? QStringLiteral("查询结果:") : QString());
        QCOMPARE(test::alertTexts().contains(QStringLiteral("没有找到记录!")), closing == QStringLiteral("确定 without rows"));

        // The keyboard is the record window's, and its 定位 (Alt+S) acts there.
        QTRY_COMPARE_WITH_TIMEOUT(activeWindowId(), window->winId(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), window, 30000);
        ui::MessageBoxScript script;
        script.answerInput(second);
        QVERIFY(altKey(QStringLiteral("s")));
        QTRY_COMPARE_WITH_TIMEOUT(shownCode(window), second, 30000);
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().kind, ui::ShownBox::Input); // 定位's question
        QVERIFY2(!QApplication::activePopupWidget(), "a menu opened");
        QCOMPARE(QApplication::activeWindow(), window);
        window->close();
    }

    // A document window closes while the stock window stands in front of the main window: by
    // the clerk's Ctrl+W, or by the reopen of the data file, which closes the document windows.
    // The reopen as the clerk meets it: the file replaced by a second process, the document
    // window's 冲销 refused on it, the offer answered 是 in its real box, and the reopen run as
    // the box goes, while the window system has not yet handed the keyboard back to the window
    // the box was asked from. Either way the keyboard goes to the stock window, and its 定位
    // (Alt+S) acts there, not the main window's 【系统 S】 behind it.
    void documentClosedLeavesKeyboardInFront_data()
    {
        QTest::addColumn<bool>("reopen"); // else Ctrl+W
        QTest::newRow("Ctrl+W") << false;
        QTest::newRow("the reopen") << true;
    }
    void documentClosedLeavesKeyboardInFront()
    {
        QFETCH(bool, reopen);
        dao::Database& db = *data::Shared().MainDatabase;
        addTwoDrugsInStock(db);
        QString replacement;
        if (reopen) {
            // A stored stock-in, which the window opens on and the clerk voids.
            db.execute(QStringLiteral("INSERT INTO \"库房资料\"(\"编号\",\"名称\") VALUES('01','一库'),('02','二库')"));
            db.execute(QStringLiteral("INSERT INTO \"供货单位\"(\"编号\",\"名称\") VALUES('1','供货甲')"));
            const QVariantMap line{{QStringLiteral("Dindex"), 1},         {QStringLiteral("编号"), QStringLiteral("2030011")},
                                   {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")}, {QStringLiteral("单位"), QStringLiteral("粒")},
                                   {QStringLiteral("批号"), QStringLiteral("K0508")}, {QStringLiteral("进价"), 1.2},
                                   {QStringLiteral("售价"), 1.5}};
            const data::StoreOutcome stored =
                data::SaveNewDocument(db, test::oneLineDocument(data::DocumentKind::StockIn, line, 1));
            QVERIFY2(stored.stored, qPrintable(stored.alerts.join(QLatin1Char('|'))));
            replacement = m_home->path() + QStringLiteral("/replacement.dat");
            QVERIFY(test::writeReplacement(replacement, {}));
        }
        // As the program loads it: the navigation view in the work area, the reopen installed.
        m_main->Form_Load();
        lists::RecordWindow* stock = openFromMenu(QStringLiteral("mnuCHkc"));
        QVERIFY(stock);

        // The clerk goes to the main window (a click beside the stock window) and opens the
        // stock-in window there (F3).
        const QPoint spot = spotOfMainAlone();
        QVERIFY2(!spot.isNull(), "the stock window covers the main window");
        QVERIFY(click(spot));
        QTRY_VERIFY_WITH_TIMEOUT(hasKeyboard(m_main.get()), 30000);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("F3")}));
        QMdiSubWindow* document = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((document = m_main->mdiArea()->currentSubWindow()) && document->widget()
                                     && document->widget()->windowTitle() == QStringLiteral("药品入库")
                                     && hasKeyboard(m_main.get()) && document->isAncestorOf(QApplication::focusWidget()),
                                 30000);
        const QPointer<QMdiSubWindow> gone = document;

        if (reopen) {
            QVERIFY(test::replaceDataFileWith(replacement));
            test::clearAlerts();
            // 冲销 (Alt+I) and its question, then the offer, each answered 是 from the keyboard.
            test::KeyForRealBox voiding([](const QString& text) { return text.startsWith(QStringLiteral("冲销该单")); }, Qt::Key_Y);
            test::KeyForRealBox offer(data::ReopenQuestion(), Qt::Key_Y);
            QVERIFY(altKey(QStringLiteral("i")));
            QTRY_VERIFY_WITH_TIMEOUT(test::alertTexts().contains(QStringLiteral("数据文件已重新打开。")), 60000);
            QVERIFY(voiding.closedByTheKey());
            QVERIFY(offer.closedByTheKey());
        } else {
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+w")}));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!gone || !gone->isVisible(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(activeWindowId(), stock->winId(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), stock, 30000);
        ui::MessageBoxScript script;
        script.answerInput(QStringLiteral("2030012"));
        QVERIFY(altKey(QStringLiteral("s")));
        QTRY_COMPARE_WITH_TIMEOUT(shownCode(stock), QStringLiteral("2030012"), 30000);
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().kind, ui::ShownBox::Input); // 定位's question
        QVERIFY2(!QApplication::activePopupWidget(), "a menu opened");
        stock->close();
    }

    // Not the designer alone: the drug catalogue's code picker (the category window, shown modal
    // and owned by the main window) closed while a drug is being added gives the keyboard back
    // to the catalogue, without the question a clerk leaving an unfinished drug would get.
    void codePickerGivesKeyboardBack()
    {
        data::Shared().MainDatabase->execute(
            QStringLiteral("INSERT INTO \"Prod_Dept\"(\"编号\",\"名称\") VALUES('1','西药'),('2','中药')"));
        lists::RecordWindow* catalogue = openFromMenu(QStringLiteral("mnuZLyaoPing"));
        QVERIFY(catalogue);
        QTest::mouseClick(catalogue->cmdNew, Qt::LeftButton);
        QCOMPARE(catalogue->mode(), lists::RecordWindow::Adding);

        ui::MessageBoxScript script;
        OnceItHasTheKeyboard<masterdata::fZLFenLei> drive([&](masterdata::fZLFenLei* picker) {
            QCOMPARE(picker->parentWidget(), m_main.get());
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}));
        });
        QTest::mouseClick(catalogue->findChild<QPushButton*>(QStringLiteral("cmdCheckBanHao")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(drive.done() && !QApplication::activeModalWidget(), 30000);

        QTRY_COMPARE_WITH_TIMEOUT(activeWindowId(), catalogue->winId(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), catalogue, 30000);
        // Its 取消 (Alt+C) acts there.
        QVERIFY(altKey(QStringLiteral("c")));
        QTRY_COMPARE_WITH_TIMEOUT(catalogue->mode(), lists::RecordWindow::Browse, 30000);
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.shown().value(0).text));
        QVERIFY2(!QApplication::activePopupWidget(), "a menu opened");
        catalogue->close();
    }
};

QTEST_MAIN(tst_WindowStacking)
#include "tst_windowstacking.moc"

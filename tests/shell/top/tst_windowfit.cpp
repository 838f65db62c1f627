// Every window the main menu opens, as the clerk sees it on the screen the test runs on (ctest
// runs this at 800×600 and 1280×800 too), with the program's application set-up and a data file
// that holds wide figures (a drug and its batch at eight-decimal prices, partners of thirty
// characters with a turnover in the tens of millions): each window, child window and dialog is
// grabbed into the shots folder (windowfit/<command>-<window>-<W>x<H>.png) and checked: every
// caption whole and off its neighbours' boxes, every figure box whole, the window inside the free
// screen area.
#include "data/opendatafile.h"
#include "exchange/sRepair.h"
#include "lists/fFind.h"
#include "shell/core/fSel.h"
#include "shell/top/fDaohang.h"
#include "shell/top/fLock.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/os/programfolder.h"
#include "shell/core/optionglobals.h"
#include "shell/top/Options.h"
#include "shell/top/applicationsetup.h"
#include "shell/top/fMain.h"
#include "shell/top/listhooks.h"
#include "shell/top/mainmenu.h"
#include "support/fitcheck.h"
#include "support/testhelpers.h"
#include "support/testhome.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using namespace qz;

namespace {

class TestMain : public shell::fMain {
protected:
    void runLogin() override
    {
        data::session().CurrentOperator = QStringLiteral("admin");
        setOperatorPanel(QStringLiteral("admin"));
        setEnter(true);
    }
};

// Commands that leave the program, start other programs or only arrange what is open.
bool surveyed(const QString& name)
{
    static const QStringList skipped = {
        QStringLiteral("mnuSysExit"),   QStringLiteral("mnuGSPWord"),      QStringLiteral("mnuGSPWord2"),
        QStringLiteral("mnuGSPExcel"),  QStringLiteral("mnuViewCalc"),     QStringLiteral("mnuHlpTopic"),
        QStringLiteral("mnuHlpIndex"),  QStringLiteral("mnuStatusBar"),    QStringLiteral("mnuWindowCascade"),
        QStringLiteral("mnuWindowTileHorizontal"), QStringLiteral("mnuWindowTileVertical"),
        QStringLiteral("mnuWindowArrangeIcons"),   QStringLiteral("mnuSysPrintSetup"), QStringLiteral("mnuDaoHang"),
        QStringLiteral("mnuSysID"), // asks the password again until a person answers
        QStringLiteral("mnuSysLock"), // closes only on the password (its own test shows it)
    };
    return !skipped.contains(name);
}

QString windowName(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

} // namespace

class tst_WindowFit : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestHome> m_home;
    std::unique_ptr<TestMain> m_main;
    QStringList m_found;
    QString m_command;

    // The window as it opens and, for a window of tab pages (the settings), with each page.
    void check(QWidget* w)
    {
        const QString name = QStringLiteral("windowfit/%1-%2").arg(m_command, windowName(w));
        for (const QString& f : test::misfits(w, name))
            m_found << QStringLiteral("%1 %2: %3").arg(m_command, windowName(w), f);
        for (QTabWidget* tabs : w->findChildren<QTabWidget*>()) {
            if (!tabs->isVisibleTo(w))
                continue;
            const int shown = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (i == shown)
                    continue;
                tabs->setCurrentIndex(i);
                const QString page = QStringLiteral("%1-page%2").arg(windowName(w)).arg(i);
                for (const QString& f : test::misfits(w, QStringLiteral("windowfit/%1-%2").arg(m_command, page)))
                    m_found << QStringLiteral("%1 %2: %3").arg(m_command, page, f);
            }
            tabs->setCurrentIndex(shown);
        }
    }

private slots:
    void initTestCase()
    {
        shell::SetUpApplication(*qApp); // as the program starts
        test::useScriptedBoxes();
        m_home = std::make_unique<test::TestHome>();
        os::SetProgramFolder(m_home->path());
        test::resetSession();
        data::session().SettingsAppName = shell::MakeSettingsAppName(m_home->path());
        data::session().DataFilePath = m_home->makeDataFile();
        shell::Options() = {};
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
        // The widest figures a desk meets, for the record windows to show first.
        dao::Database& db = data::SharedDatabase();
        db.execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\",\"进价\",\"售价\","
                                  "\"售价2\",\"零售价\") VALUES ('7001399','头孢克肟分散片','0.1g×7片','盒','片',7,?,?,?,?)"),
                   {999 / 7.0, 1299 / 7.0, 1350 / 7.0, 1399 / 7.0});
        db.execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\",\"库房\",\"编号\",\"批号\",\"数量\",\"单位\",\"进价\",\"售价\",\"售价2\","
                                  "\"零售价\",\"效期\",\"进货日期\") VALUES ('01700139920261201','01','7001399','20261201',912,'片',?,?,?,?,?,?)"),
                   {999 / 7.0, 1299 / 7.0, 1350 / 7.0, 1399 / 7.0, QDate(2027, 3, 31), QDate(2026, 12, 1)});
        for (const QString& table : {QStringLiteral("供货单位"), QStringLiteral("分销客户")})
            db.execute(QStringLiteral("INSERT INTO \"%1\" (\"编号\",\"名称\",\"电话\",\"发生金额\") VALUES ('P1',?,'0571-88886666',17946380.7)").arg(table),
                       {QStringLiteral("湖北省武汉市江汉区九州通达医药股份有限公司第一批发分公司")});
        test::logIn(QStringLiteral("admin"));
        shell::RegisterListViewerHooks();
        m_main = std::make_unique<TestMain>();
        m_main->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    }

    void cleanupTestCase()
    {
        shell::MenuCommandHooks::instance().clear();
        shell::ResetDesktop();
        m_main.reset();
        data::Shared().release();
        os::SetProgramFolder(QString());
        m_home.reset();
    }

    // The windows and dialogs no menu item opens by itself: the lock window, the query designer,
    // the repair dialog, the room chooser and the navigation view.
    void otherWindows()
    {
        m_found.clear();
        m_command = QStringLiteral("other");
        {
            shell::fLock w(m_main.get());
            w.show();
            check(&w);
        }
        {
            lists::fFind w(m_main.get());
            w.show();
            check(&w);
        }
        {
            exchange::sRepair w(m_main.get());
            w.show();
            check(&w);
        }
        {
            shell::fSel w(m_main.get());
            w.show();
            check(&w);
        }
        {
            shell::fDaohang w(*m_main);
            w.show();
            check(&w);
        }
        QVERIFY2(m_found.isEmpty(), qPrintable(m_found.join(QStringLiteral("\n   "))));
    }

    void everyWindow()
    {
        m_found.clear();
        // A modal dialog is checked and cancelled as soon as it shows.
        QTimer modal;
        modal.setInterval(20);
        connect(&modal, &QTimer::timeout, this, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                check(w);
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->done(QDialog::Rejected); // even the lock window, which refuses Escape
                else
                    w->close();
            }
        });
        modal.start();
        for (const shell::MainMenuItem& item : shell::MainMenuItems()) {
            if (item.isSeparator() || !surveyed(QString::fromLatin1(item.name)))
                continue;
            m_command = QString::fromLatin1(item.name);
            const QWidgetList before = QApplication::topLevelWidgets();
            qInfo("%s", qPrintable(m_command));
            m_main->runCommand(m_command);
            QTest::qWait(30);
            for (QMdiSubWindow* sub : m_main->mdiArea()->subWindowList()) {
                if (sub->widget() && sub->isVisible())
                    check(sub->widget());
            }
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w != m_main.get() && w->isVisible() && !before.contains(w) && !qobject_cast<QMenu*>(w))
                    check(w);
            }
            for (QMdiSubWindow* sub : m_main->mdiArea()->subWindowList())
                sub->close();
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w != m_main.get() && w->isVisible() && !before.contains(w))
                    w->close();
            }
            QTest::qWait(10);
        }
        m_found.removeDuplicates();
        QVERIFY2(m_found.isEmpty(), qPrintable(QString::number(m_found.size()) + QStringLiteral(" misfits:\n   ")
                                               + m_found.join(QStringLiteral("\n   "))));
    }
};

QTEST_MAIN(tst_WindowFit)
#include "tst_windowfit.moc"

// The splash window: the settings name, the title rules, the version line, the size rule, and
// the timer (driven tick by tick here) that loads the main window and closes at the tenth tick.
#include "alerts/fPopTip.h"
#include "data/shareddata.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/settingkeys.h"
#include "shell/top/fSplash.h"
#include "support/testhelpers.h"
#include "support/testhome.h"
#include "support/shots.h"

#include <QApplication>
#include <QFileInfo>
#include <QtTest>
#include <stdexcept>

using namespace qz;
using shell::fSplash;

class tst_fSplash : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestHome> m_home;
    int m_loads = 0;

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
    }

    void init()
    {
        m_home = std::make_unique<test::TestHome>();
        data::session() = {};
        m_loads = 0;
        fSplash::setMainLoader([this] { ++m_loads; });
    }

    void cleanup()
    {
        fSplash::setMainLoader({});
        m_home.reset();
    }

    void load_data()
    {
        QTest::addColumn<QString>("title"); // null: no setting
        QTest::addColumn<QString>("programTitle");
        QTest::newRow("no setting: the product title") << QString() << shell::ProductTitle();
        // Qt holds no empty application name: the program's file name stands in, never the
        // product title.
        QTest::newRow("empty: not the product title") << "" << QFileInfo(QCoreApplication::applicationFilePath()).baseName();
        QTest::newRow("own title") << "城东药店" << "城东药店";
    }

    void load()
    {
        QFETCH(QString, title);
        QFETCH(QString, programTitle);
        const QString appName = shell::ProductTitle() + m_home->path();
        if (!title.isNull())
            settings::SaveSetting(appName, QStringLiteral("System"), QStringLiteral("Title"), title);

        fSplash splash;
        QVERIFY(splash.Form_Load());
        splash.Timer1->stop(); // the test is the clock
        QCOMPARE(data::session().SettingsAppName, appName);
        QCOMPARE(QApplication::applicationDisplayName(), programTitle); // message boxes' caption
        // No display name of its own, which Qt would append to every window's caption ("登陆："
        // would read "登陆： — " and the title): the name shown follows the application name.
        QCoreApplication::setApplicationName(QStringLiteral("probe"));
        QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("probe"));
        QCOMPARE(splash.lblVer->text(), QStringLiteral("2007.03 Ver:4.7.0"));
        QVERIFY(splash.isVisible());
        QCOMPARE(splash.Timer1->interval(), 500);
        QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(m_loads, 0); // the main window comes with the first tick, not with the load
        splash.grab().save(qz::test::shotPath(QStringLiteral("fsplash.png")));
    }

    void sizeRule_data()
    {
        QTest::addColumn<int>("twipsPerPixel");
        QTest::addColumn<QSize>("twips");
        QTest::newRow("96 dpi") << 15 << QSize(6315, 4110);
        QTest::newRow("120 dpi") << 12 << QSize(4680, 3768);
        QTest::newRow("other: as designed") << 10 << QSize(6315, 4110);
    }

    void sizeRule()
    {
        QFETCH(int, twipsPerPixel);
        QFETCH(QSize, twips);
        QCOMPARE(fSplash::sizeForTwipsPerPixel(twipsPerPixel), twips);
    }

    void ticks()
    {
        fSplash splash;
        QVERIFY(splash.Form_Load());
        splash.Timer1->stop();
        // A main window that fails to load: its errors stay inside the tick.
        fSplash::setMainLoader([this] {
            ++m_loads;
            throw std::runtime_error("no main window");
        });
        for (int i = 1; i <= 9; ++i) {
            splash.Timer1_Timer();
            QVERIFY2(splash.isVisible(), qPrintable(QString::number(i)));
        }
        QCOMPARE(m_loads, 9);
        splash.Timer1_Timer();
        QVERIFY(!splash.isVisible());
        QCOMPARE(splash.tickCount(), 10);
        QCOMPARE(m_loads, 10);
    }

    void clickAndKey_data()
    {
        QTest::addColumn<bool>("bUnload");
        QTest::addColumn<bool>("key");
        QTest::newRow("click while False") << false << false;
        QTest::newRow("key while False") << false << true;
        QTest::newRow("click while True") << true << false;
        QTest::newRow("key while True") << true << true;
    }

    void clickAndKey()
    {
        QFETCH(bool, bUnload);
        QFETCH(bool, key);
        fSplash splash;
        QVERIFY(splash.Form_Load());
        splash.Timer1->stop();
        splash.bUnload = bUnload;
        if (key)
            QTest::keyClick(&splash, Qt::Key_Space);
        else
            QTest::mouseClick(&splash, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(splash.isVisible(), !bUnload);
    }
};

QTEST_MAIN(tst_fSplash)
#include "tst_fsplash.moc"

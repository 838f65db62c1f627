// The statistics-sheet settings window: what each way of closing it leaves in the store.
#include "data/shareddata.h"
#include "platform/settings/settingsstore.h"
#include "reports/fSaleSetup.h"
#include "shell/core/settingkeys.h"
#include "support/testhelpers.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <memory>

using namespace qz;
using reports::fSaleSetup;

namespace {

// Passed as the default when a key is read, so a key that was never written can be told from one
// stored as empty text.
const QString Missing = QStringLiteral("<missing>");

// The stored text, or Missing when the key was never written.
QString stored(const char* section, const char* key)
{
    return settings::GetSetting(data::session().SettingsAppName, QString::fromLatin1(section),
                                QString::fromLatin1(key), Missing);
}

} // namespace

// Each test function, and each data row, gets a fresh TestHome and a settings name made from its
// path, so a key counts as missing or stored only through what that one run did.
class tst_fsalesetup : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestHome> m_home;

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init()
    {
        m_home = std::make_unique<test::TestHome>();
        // The name is built from the new home's path, so the home has to be created first.
        data::session().SettingsAppName = shell::MakeSettingsAppName(m_home->path());
    }
    void cleanup() { m_home.reset(); }

    void opensOnSalesWithDefaults()
    {
        fSaleSetup w;
        QCOMPARE(w.windowTitle(), QStringLiteral("设置统计单内容"));
        QCOMPARE(w.Tab1->count(), 6);
        QCOMPARE(w.Tab1->tabText(5), QStringLiteral("退货统计单"));
        QCOMPARE(w.section(), QStringLiteral("PrintSaleTongJi"));
        QCOMPARE(w.cboSaleGeShi->currentText(), QStringLiteral("10"));
        QCOMPARE(w.cboSaleGeShi->count(), 3);
        QCOMPARE(w.cboSaleGeShi->itemText(2), QStringLiteral("20"));
        QCOMPARE(w.txtSaleTitle->toPlainText(), QStringLiteral("XX医药有限公司统计单(此标题可设置)"));
        QCOMPARE(w.txtSaleShuoMing2->toPlainText(), QStringLiteral("单据说明2：(此说明可设置) "));
        if (qEnvironmentVariableIsSet("QZ_GRAB_DIR")) {
            w.show();
            w.grab().save(qEnvironmentVariable("QZ_GRAB_DIR") + QStringLiteral("/fSaleSetup.png"));
        }
    }

    // Which sections each way of opening and closing writes.
    void closing_data()
    {
        // A nonzero tab is selected while the window is still hidden, and that change alone
        // already stores the section being left.
        QTest::addColumn<int>("callerTab"); // selected before showing, as the statistics windows do
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("salesTitle");
        QTest::addColumn<QString>("stockInTitle");
        const QString def = QStringLiteral("XX医药有限公司统计单(此标题可设置)");
        QTest::newRow("open, cancel") << 0 << false << Missing << Missing;
        QTest::newRow("open, ok") << 0 << true << def << Missing;
        // Traced: the window opens on tab 0, the change to tab 1 stores the sales defaults, and
        // Cancel then drops tab 1, so the sales title is the default and the stock-in title stays
        // missing.
        QTest::newRow("stock-in tab, cancel") << 1 << false << def << Missing;
        QTest::newRow("stock-in tab, ok") << 1 << true << def << def;
    }

    void closing()
    {
        QFETCH(int, callerTab);
        QFETCH(bool, ok);
        QFETCH(QString, salesTitle);
        QFETCH(QString, stockInTitle);
        {
            fSaleSetup w;
            if (callerTab)
                w.Tab1->setCurrentIndex(callerTab);
            w.show();
            QTest::mouseClick(ok ? w.cmdOk : w.cmdCancel, Qt::LeftButton);
            QVERIFY(!w.isVisible());
        }
        // Read after the window's scope has ended, so the result covers its destruction as well as
        // the click.
        QCOMPARE(stored("PrintSaleTongJi", "Title"), salesTitle);
        QCOMPARE(stored("PrintRuKuTongJi", "Title"), stockInTitle);
    }

    // Edits of a tab left earlier are kept; those of the tab shown at Cancel are dropped; text is
    // stored as typed (an empty title stays empty, rows "abc" stay "abc").
    void leavingTabSavesIt()
    {
        {
            fSaleSetup w;
            // The tabs share one set of edit fields: this change stores the sales section and
            // loads the stock-in one, so the edits below belong to PrintRuKuTongJi.
            w.Tab1->setCurrentIndex(1);
            w.txtSaleTitle->setPlainText(QString());
            w.cboSaleGeShi->setEditText(QStringLiteral("abc"));
            w.txtSaleShuoMing1->setPlainText(QStringLiteral("O'Neil 说明"));
            w.Tab1->setCurrentIndex(3);
            QCOMPARE(w.section(), QStringLiteral("PrintSunHaoTongJi"));
            // The default title in place of the emptied one shows that the shared fields were
            // reloaded for the new section.
            QCOMPARE(w.txtSaleTitle->toPlainText(), QStringLiteral("XX医药有限公司统计单(此标题可设置)"));
            w.txtSaleTitle->setPlainText(QStringLiteral("损耗"));
            QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
        }
        // A null QString equals an empty one, so this passes for a stored empty title but fails
        // for a key never written, which would read as Missing.
        QCOMPARE(stored("PrintRuKuTongJi", "Title"), QString());
        QCOMPARE(stored("PrintRuKuTongJi", "GeShi"), QStringLiteral("abc"));
        QCOMPARE(stored("PrintRuKuTongJi", "Title2"), QStringLiteral("O'Neil 说明"));
        QCOMPARE(stored("PrintSunHaoTongJi", "Title"), Missing);

        // A second window has to take its texts from the store: the emptied title must come back
        // empty, not as the default, while the third note, never edited, still shows its default.
        fSaleSetup again;
        again.Tab1->setCurrentIndex(1);
        QCOMPARE(again.txtSaleTitle->toPlainText(), QString());
        QCOMPARE(again.cboSaleGeShi->currentText(), QStringLiteral("abc"));
        QCOMPARE(again.txtSaleShuoMing3->toPlainText(), shell::keys::PrintRuKuTongJi.ShuoMing3.defaultValue());
    }
};

QTEST_MAIN(tst_fsalesetup)
#include "tst_fsalesetup.moc"

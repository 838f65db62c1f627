// The options window, driven for real: what it shows on an empty and on a changed store, the
// keys and value forms OK and Apply write, the caption and the option globals after a save,
// the format, row and room rules, the closing refusal, and the three clearing commands as
// single transactions that say what they kept.
#include "alerts/AlertRecord.h"
#include "alerts/AlertState.h"
#include "alerts/cMsg.h"
#include "alerts/fPopTip.h"
#include "data/mainframe.h"
#include "data/opendatafile.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/commondialogscript.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/optionglobals.h"
#include "shell/core/optionswriter.h"
#include "shell/core/settingkeys.h"
#include "shell/top/Options.h"
#include "support/standinframe.h"
#include "support/testhelpers.h"
#include "support/testhome.h"
#include "support/shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace qz;
using alerts::AlertRecord;
using shell::top::Options;
using ui::Answer;

namespace {

// Passed as the default when a setting is read, so a key that was never written can be told from
// one stored as empty text. The tests need both cases: an empty title or room is a real stored
// value.
const QString Unset = QStringLiteral("<unset>");

// Reads straight from the settings store with Unset as the default, not the key's own default. A
// check therefore sees what was really written, and a key the window forgot to save cannot pass by
// falling back to its default. A Seat must have set SettingsAppName first.
QString stored(const shell::SettingKey& key)
{
    return settings::GetSetting(data::session().SettingsAppName, key.sectionName(), key.keyName(), Unset);
}

using test::alertTexts;

using test::fileHash;

class FrameStandIn : public test::StandInFrame {
public:
    QWidget* window() override { return &main; }
    QWidget main;
};

// A program folder with its settings; with data, also a data file holding two store rooms,
// five drugs and documents that name three of them, opened as the shared data objects.
class Seat {
public:
    // Without data only the settings name, the frame and an empty alert record are set up. An
    // Options window has to be created after the Seat, because it reads the settings, and the
    // rooms if there are any, from what is prepared here.
    explicit Seat(bool withData = false)
    {
        // The name is derived from the test home's path and has to be in place before any setting
        // is read or saved.
        data::session().SettingsAppName = shell::MakeSettingsAppName(home.path());
        if (withData) {
            path = home.makeDataFile();
            {
                // The rows go in through a separate connection, which is closed and leaves its
                // scope before OpenDataFile opens the same file as the shared database.
                auto db = dao::Database::open(path, data::MainPassword());
                const QString room = QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES (?, ?)");
                db->execute(room, {QStringLiteral("01"), QStringLiteral("中心库房")});
                db->execute(room, {QStringLiteral("02"), QStringLiteral("门诊药房")});
                // D1 is named by the stock row, D2 by the stock-in line and D3 by the sales line
                // below, while D4 and D5 stay unused. clearCatalogue depends on this split of
                // three used and two free drugs, so a change here changes the numbers in its
                // message.
                for (const char* code : {"D1", "D2", "D3", "D4", "D5"})
                    db->execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES (?, '药')"),
                                {QString::fromLatin1(code)});
                db->execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"数量\") "
                                           "VALUES ('01D1', '01', 'D1', 5)"));
                db->execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\") VALUES ('RK1')"));
                db->execute(QStringLiteral("INSERT INTO \"入库药品\" (\"单号\", \"Dindex\", \"编号\") VALUES ('RK1', 1, 'D2')"));
                db->execute(QStringLiteral("INSERT INTO \"药品销售\" (\"单号\") VALUES ('XS1')"));
                db->execute(QStringLiteral("INSERT INTO \"销售药品\" (\"单号\", \"Dindex\", \"编号\") VALUES ('XS1', 1, 'D3')"));
                db->close();
            }
            data::session().DataFilePath = path;
            // Ends the whole run on purpose: a QVERIFY here would only return from the
            // constructor, and the test would go on without its database.
            if (data::OpenDataFile() != data::OpenResult::Opened)
                qFatal("the test data file did not open");
        }
        data::SetMainFrame(&frame);
        test::clearAlerts();
    }
    // The body runs before the members are destroyed, so the global frame pointer is cleared while
    // the frame still exists, and the shared data objects are released before the home goes. A
    // window declared after the Seat is destroyed before any of this.
    ~Seat()
    {
        data::SetMainFrame(nullptr);
        data::Shared().release();
    }

    // Counts through the shared connection, the one the window's commands work on. The table name
    // is put into the SQL as a quoted identifier, so pass only fixed names without a double quote.
    int rows(const QString& table)
    {
        return data::Shared().MainDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toInt();
    }

    // Declared first and so destroyed last, after the frame and the path.
    test::TestHome home;
    FrameStandIn frame;
    QString path;
};

// Focus events reach only an active window, so tests that depend on entering or leaving a box call
// this first. A failing QVERIFY returns from this helper alone: the failure is recorded, but the
// calling test carries on.
void showActive(Options& w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Moves the focus on by Tab, as a person leaving a box does.
void leaveTo(QWidget* next)
{
    // Whatever the focus change has queued gets its turn in processEvents before the caller checks
    // the result.
    next->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
}

} // namespace

// Each test that opens the window builds its own Seat first, so the tests do not rely on each
// other's settings or data and can be run singly. Locals are destroyed in reverse order, so a
// window on the stack goes before the Seat it works on.
class tst_Options : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other tests. Message boxes are then answered by scripts and the common
    // dialogs do not block, so no test waits for a person.
    void initTestCase()
    {
        test::useScriptedBoxes();
        ui::CommonDialogScript::setNonBlocking(true);
    }

    // On an empty store the window shows, for every key, the default the program acts on:
    // saved untouched, it stores exactly those defaults and the option globals do not move.
    void emptyStoreShowsTheDefaultsTheProgramActsOn()
    {
        Seat seat;
        shell::OptionGlobals before;
        // The globals as the program derives them from an empty store, taken before the window
        // exists. They are the yardstick for the comparison after Apply.
        shell::DoGetSet(before);

        Options w;
        QCOMPARE(w.windowTitle(), QStringLiteral("系统设置选项"));
        QCOMPARE(w.tbsOptions->currentIndex(), 0);
        QCOMPARE(w.txtTitle->text(), QStringLiteral("瑞远医药进销存及GSP达标软件"));
        QVERIFY(w.cekAutoBackUp->isChecked());  // backup at exit while nothing is stored
        QVERIFY(w.cekPrintSetup->isChecked());  // print set-up allowed while nothing is stored
        QVERIFY(w.cekAutoPrintSetup->isChecked());
        QVERIFY(w.cekPrintXiaoQi->isChecked());
        QCOMPARE(w.txtGridRows->text(), QStringLiteral("11"));
        QCOMPARE(w.txtRows->text(), QStringLiteral("10"));
        for (QLineEdit* markup : {w.txtShuJia, w.txtShuJia2, w.txtLingShuJia})
            QCOMPARE(markup->text(), QStringLiteral("0.00"));
        for (QComboBox* format : {w.cboRuKuGeShi, w.cboSaleGeShi, w.cboLinShuGeShi, w.cboDiaoBoGeShi, w.cboQingLingGeShi,
                                  w.cboSunHaoGeShi, w.cboPanDianGeShi, w.cboCaiGouGeShi, w.cboTuiHuoGeShi})
            QCOMPARE(format->currentText(), QStringLiteral("1-标准(24cm*14cm)"));
        // Only the current page's frame is enabled, and page 0 is showing, so isEnabled would be
        // false for this box whatever its own state. isEnabledTo leaves the frame itself out of
        // account and tells whether the format rule has disabled the box.
        QVERIFY(w.txtRuKuTitle->isEnabledTo(w.fraSample1[2]));
        QCOMPARE(w.txtRuKuShuoMing2->toPlainText(),
                 QStringLiteral("验收结论：以上药品质量均为合格，准予进仓。           验收人：       仓管员： "));
        QCOMPARE(w.txtSaleTitle2->toPlainText(), QStringLiteral("(只作发票附件)  注：本单未加销货单位章无效"));
        QCOMPARE(w.cboKF->currentText(), QString());

        QTest::mouseClick(w.cmdApply, Qt::LeftButton);
        // Walks the program's own save order, so a key added there is checked without a change
        // here. An unwritten key reads as Unset and fails, and the message names its section and
        // key.
        for (const shell::SettingKey& key : shell::OptionsSaveOrder())
            QVERIFY2(stored(key) == key.defaultValue(),
                     qPrintable(key.sectionName() + QLatin1Char('/') + key.keyName() + QStringLiteral(": ") + stored(key)));
        QCOMPARE(stored(shell::keys::Repair), Unset); // not the window's key

        // shell::Options() is the function that returns the current option globals; the
        // unqualified Options in these tests is the window class.
        const shell::OptionGlobals& after = shell::Options();
        QCOMPARE(after.PrintSetupAllowed, before.PrintSetupAllowed);
        QCOMPARE(after.ExpiryFormat, before.ExpiryFormat);
        QCOMPARE(after.StoreRoomLocked, before.StoreRoomLocked);
        QCOMPARE(after.MinGridRows, before.MinGridRows);
        QCOMPARE(after.ShowDocumentStatus, before.ShowDocumentStatus);
        QCOMPARE(after.AllowNonStockInPrices, before.AllowNonStockInPrices);
        QCOMPARE(after.ForbidBelowCost, before.ForbidBelowCost);
        QCOMPARE(after.DefaultMarkup, before.DefaultMarkup);
        QCOMPARE(seat.frame.main.windowTitle(), QStringLiteral("瑞远医药进销存及GSP达标软件"));
    }

    // A changed store is shown as stored; what the user changes is written in its value form,
    // the caption follows the title and the globals are read again.
    void changedStoreShownAndWritten()
    {
        Seat seat(true);
        // These values must be stored before the window is constructed, since the checks right
        // after construction expect to find them in its boxes.
        shell::SaveSetting(shell::keys::GridRows, QStringLiteral("15"));
        shell::SaveSetting(shell::keys::cekHeJia, QStringLiteral("1"));
        shell::SaveSetting(shell::keys::AutoBackUp, QStringLiteral("1"));
        shell::SaveSetting(shell::keys::txtYF, QStringLiteral("02"));
        shell::SaveSetting(shell::keys::PrintSaleDan::GeShi, QStringLiteral("2-格式2(24.1cm*9.3cm)(推荐)"));
        shell::SaveSetting(shell::keys::PrintTuiHuo::ShuoMing3, QStringLiteral("甲\n乙"));
        // Stored as empty, which is not the same as never stored: an unset title shows the default
        // name, as the empty-store test checks, while this one has to come up blank.
        shell::SaveSetting(shell::keys::Title, QString());

        Options w;
        QCOMPARE(w.txtGridRows->text(), QStringLiteral("15"));
        QVERIFY(w.cekHeJia->isChecked());
        QVERIFY(w.cekAutoBackUp->isChecked());
        QCOMPARE(w.cboKF->currentText(), QStringLiteral("02")); // kept although the rooms were listed after it
        QCOMPARE(w.cboKF->count(), 2);
        QCOMPARE(w.cboSaleGeShi->currentIndex(), 2);
        QCOMPARE(w.txtTuiHuoShuoMing3->toPlainText(), QStringLiteral("甲\n乙"));
        QCOMPARE(w.txtTitle->text(), QString()); // an empty title stays empty

        // Needed for the room box below, which shortens its text only when it really loses the
        // focus.
        showActive(w);
        w.txtTitle->setText(QStringLiteral("康宁医药 O'Neil"));
        w.cekAutoBackUp->setChecked(false);
        w.txtPath->setText(QStringLiteral("/srv/备份"));
        w.cekPrintSetup->setChecked(false);
        w.cekPrintXiaoQi->setChecked(false);
        // The room box has to be on the current page to take the focus, because the frames of the
        // other pages are disabled.
        w.tbsOptions->setCurrentIndex(Options::EntryPage);
        // The check box and its key have opposite-sounding names, but checked is stored as 1 under
        // cekNoEditYF and the room then counts as locked.
        w.cekEditYF->setChecked(true);
        w.cboKF->setFocus(Qt::TabFocusReason);
        w.cboKF->setCurrentIndex(0);
        QCOMPARE(w.cboKF->currentText(), QStringLiteral("01—中心库房"));
        // Leaving the box cuts the chosen entry down to its code: "01—中心库房" becomes "01", which is
        // the form the settings hold.
        leaveTo(w.txtGridRows);
        QCOMPARE(w.cboKF->currentText(), QStringLiteral("01"));
        // The text is stored as typed, while the global is a whole number: 13.5 becomes 14.
        // Rounding half up and rounding half to even both give 14, so this value does not tell the
        // two apart.
        w.txtGridRows->setText(QStringLiteral("13.5"));
        w.txtShuJia->setText(QStringLiteral("0.1"));
        w.cekZheKou->setChecked(true);
        // Entry 0 disables the stock-in text boxes, as formatBoxes shows, yet the text put into
        // one of them on the next line is still expected in the store. A disabled box is saved
        // like any other.
        w.cboRuKuGeShi->setCurrentIndex(0);
        w.txtRuKuShuoMing1->setPlainText(QStringLiteral("第一行\n第二行"));

        QTest::mouseClick(w.cmdApply, Qt::LeftButton);
        QVERIFY(w.isVisible());
        QCOMPARE(stored(shell::keys::Title), QStringLiteral("康宁医药 O'Neil"));
        QCOMPARE(stored(shell::keys::AutoBackUp), QStringLiteral("0"));
        QCOMPARE(stored(shell::keys::BackUpPath), QStringLiteral("/srv/备份"));
        QCOMPARE(stored(shell::keys::PrintSetup), QStringLiteral("0"));
        QCOMPARE(stored(shell::keys::cekPrintXiaoQi), QStringLiteral("0"));
        QCOMPARE(stored(shell::keys::cekNoEditYF), QStringLiteral("1"));
        QCOMPARE(stored(shell::keys::txtYF), QStringLiteral("01"));
        QCOMPARE(stored(shell::keys::GridRows), QStringLiteral("13.5"));
        QCOMPARE(stored(shell::keys::DefaulShuJia), QStringLiteral("0.1"));
        QCOMPARE(stored(shell::keys::cekZheKou), QStringLiteral("1"));
        // This key and the two read back further down for the sales format and the return text
        // were not touched in the window. They must survive the save exactly as they were loaded,
        // including the line break in the text.
        QCOMPARE(stored(shell::keys::cekHeJia), QStringLiteral("1"));
        QCOMPARE(stored(shell::keys::PrintRuKuDan::GeShi), QStringLiteral("0-自定义格式(不推荐)"));
        QCOMPARE(stored(shell::keys::PrintRuKuDan::ShuoMing), QStringLiteral("第一行\n第二行"));
        QCOMPARE(stored(shell::keys::PrintSaleDan::GeShi), QStringLiteral("2-格式2(24.1cm*9.3cm)(推荐)"));
        QCOMPARE(stored(shell::keys::PrintTuiHuo::ShuoMing3), QStringLiteral("甲\n乙"));

        QCOMPARE(seat.frame.main.windowTitle(), QStringLiteral("康宁医药 O'Neil"));
        const shell::OptionGlobals& g = shell::Options();
        QCOMPARE(g.MinGridRows, qint16(14));
        QCOMPARE(g.DefaultStoreRoom, QStringLiteral("01"));
        QCOMPARE(g.StoreRoomLocked, true);
        QCOMPARE(g.PrintSetupAllowed, false);
        // The cleared expiry check box is stored as 0 and turns the format into year and month
        // only.
        QCOMPARE(g.ExpiryFormat, QStringLiteral("yyyy-MM"));
        QCOMPARE(g.DefaultMarkup, 0.1f);
        QCOMPARE(g.AllowNonStockInPrices, true);

        // OK saves as well, tells that some settings wait for the next start, and closes.
        w.txtRows->setText(QStringLiteral("12"));
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        QCOMPARE(stored(shell::keys::Rows), QStringLiteral("12"));
        // This is the whole record since the Seat cleared it, so it also shows that the earlier
        // Apply raised no message.
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("您的有些设置须在下次启动才有效！")});
        QVERIFY(!w.isVisible());
    }

    // Each row picks a page and a format entry and names the boxes that must then be disabled or
    // enabled. Boxes are given by name because no window exists yet when the rows are built. Entry
    // 0 does not act alike on all pages: on the purchase plan and return pages the listed boxes
    // stay enabled, and on the sales page two of them do.
    void formatBoxes_data()
    {
        // Used both as the tab index and as the index into fraSample1, so the two must keep the
        // same order.
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QStringList>("disabled");
        QTest::addColumn<QStringList>("enabled");
        QTest::newRow("stock-in 0") << 2 << 0 << QStringList{"txtRuKuTitle", "txtRuKuShuoMing1", "txtRuKuShuoMing2"}
                                    << QStringList{};
        QTest::newRow("stock-in 3") << 2 << 3 << QStringList{}
                                    << QStringList{"txtRuKuTitle", "txtRuKuShuoMing1", "txtRuKuShuoMing2"};
        QTest::newRow("sales 0") << 3 << 0
                                 << QStringList{"txtSaleTitle", "txtSaleShuoMing1", "txtSaleShuoMing2", "txtSaleShuoMing3"}
                                 << QStringList{"txtSaleTitle2", "txtSaleShuoMing4"};
        QTest::newRow("transfer 0") << 5 << 0 << QStringList{"txtDiaoBoTitle", "txtDiaoBoShuoMing2"} << QStringList{};
        QTest::newRow("purchase plan 0") << 9 << 0 << QStringList{}
                                         << QStringList{"txtCaiGouTitle", "txtCaiGouShuoMing1", "txtCaiGouShuoMing2"};
        QTest::newRow("return 0") << 10 << 0 << QStringList{} << QStringList{"txtTuiHuoTitle", "txtTuiHuoShuoMing3"};
    }
    void formatBoxes()
    {
        QFETCH(int, page);
        QFETCH(int, entry);
        QFETCH(QStringList, disabled);
        QFETCH(QStringList, enabled);
        Seat seat;
        Options w;
        // Turns the names from the data rows into widgets of this window. A name not listed here
        // yields a null pointer that the checks would dereference, so a box added to a data row
        // has to be added here too.
        const QHash<QString, QWidget*> boxes = {
            {"txtRuKuTitle", w.txtRuKuTitle},         {"txtRuKuShuoMing1", w.txtRuKuShuoMing1},
            {"txtRuKuShuoMing2", w.txtRuKuShuoMing2}, {"txtSaleTitle", w.txtSaleTitle},
            {"txtSaleShuoMing1", w.txtSaleShuoMing1}, {"txtSaleShuoMing2", w.txtSaleShuoMing2},
            {"txtSaleShuoMing3", w.txtSaleShuoMing3}, {"txtSaleTitle2", w.txtSaleTitle2},
            {"txtSaleShuoMing4", w.txtSaleShuoMing4}, {"txtDiaoBoTitle", w.txtDiaoBoTitle},
            {"txtDiaoBoShuoMing2", w.txtDiaoBoShuoMing2}, {"txtCaiGouTitle", w.txtCaiGouTitle},
            {"txtCaiGouShuoMing1", w.txtCaiGouShuoMing1}, {"txtCaiGouShuoMing2", w.txtCaiGouShuoMing2},
            {"txtTuiHuoTitle", w.txtTuiHuoTitle},     {"txtTuiHuoShuoMing3", w.txtTuiHuoShuoMing3},
        };
        // The page has to be current before isEnabled is asked, because a box inside a disabled
        // frame reports itself as disabled.
        w.tbsOptions->setCurrentIndex(page);
        // Takes the first combo box found in the page's frame, so the format box must be the one
        // that comes first there.
        auto* format = w.fraSample1[page]->findChild<QComboBox*>();
        QVERIFY(format);
        // On an empty store the box starts at the entry that begins with 1, so 0 and 3 are both
        // real changes. Setting the index it already has would send no signal and test nothing.
        format->setCurrentIndex(entry);
        for (const QString& name : disabled)
            QVERIFY2(!boxes.value(name)->isEnabled(), qPrintable(name));
        for (const QString& name : enabled)
            QVERIFY2(boxes.value(name)->isEnabled(), qPrintable(name));
        // Typing a format works like choosing one; a text that reads as 1 enables again.
        format->setEditText(QStringLiteral(" 1 自己的"));
        // Only the boxes that were disabled before are checked; for rows with an empty list this
        // loop does nothing. The typed text has a leading blank and words after the digit, so the
        // number is read from the front of the text and not by matching a list entry.
        for (const QString& name : disabled)
            QVERIFY2(boxes.value(name)->isEnabled(), qPrintable(name));
    }

    // The rows sit on both sides of the limit: 1.5 is still too few and 2 is enough. Text without
    // a number is refused like a small one, while "2行" passes on its leading number.
    void rowsBoxes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1") << "1" << false;
        QTest::newRow("1.5") << "1.5" << false;
        QTest::newRow("no number") << "abc" << false;
        QTest::newRow("2") << "2" << true;
        QTest::newRow("2 and text") << "2行" << true;
    }
    void rowsBoxes()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        Seat seat;
        Options w;
        showActive(w);
        w.tbsOptions->setCurrentIndex(Options::EntryPage);
        for (QLineEdit* box : {w.txtGridRows, w.txtRows}) {
            // Both boxes are tried in the same window, so the first box's message must not be
            // counted for the second.
            test::clearAlerts();
            QApplication::setActiveWindow(&w); // offscreen, a toast takes the activation
            box->setFocus(Qt::TabFocusReason);
            box->setText(text);
            // Moving on is what sets off the check; setting the text alone does not.
            leaveTo(w.cekZheKou);
            QCOMPARE(alertTexts(), accepted ? QStringList{} : QStringList{QStringLiteral("行数太少了！")});
            // A refused text pulls the focus back into its box, an accepted one lets it go.
            // focusWidget reports the window's own focus child even while another window is
            // active, so a toast does not disturb this check.
            QCOMPARE(w.focusWidget() == box, !accepted);
            // Puts in an accepted number before the loop moves on. Otherwise leaving this box for
            // the next would be refused again, adding a message and taking the focus back.
            box->setText(QStringLiteral("11"));
        }
    }

    // The room comes from the list: typing does nothing, and a locked room must be chosen
    // before the window closes by any way (after OK the settings are saved already).
    void roomBoxAndClosingRefusal()
    {
        Seat seat(true);
        Options w;
        showActive(w);
        w.tbsOptions->setCurrentIndex(Options::EntryPage);
        w.cboKF->setFocus(Qt::TabFocusReason);
        // Digits, letters, blanks and Backspace are all tried, and the box has to stay empty.
        QTest::keyClicks(w.cboKF, QStringLiteral("9x "));
        QTest::keyClick(w.cboKF, Qt::Key_Backspace);
        QCOMPARE(w.cboKF->currentText(), QString());

        w.cekEditYF->setChecked(true);
        // OK saves first and closes second. The lock is therefore already stored, and the restart
        // message already recorded, when the close is refused for want of a room.
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        QCOMPARE(stored(shell::keys::cekNoEditYF), QStringLiteral("1"));
        QCOMPARE(alertTexts(), (QStringList{QStringLiteral("您的有些设置须在下次启动才有效！"), QStringLiteral("请输入库房！")}));
        QVERIFY(w.isVisible());
        // Resets the alert state but not the record of texts: the count below still includes the
        // refusal from OK.
        alerts::AlertState::reset();
        QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
        QVERIFY(w.isVisible());
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        // One refusal each for OK, Cancel and Escape.
        QCOMPARE(alertTexts().count(QStringLiteral("请输入库房！")), 3);

        // A chosen room is enough to let the window close; it need not have been saved.
        w.cboKF->setCurrentIndex(1);
        QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        // Empty and not Unset, because the earlier OK wrote the key with no room in it. The room
        // 02 chosen since then was not saved by Cancel.
        QCOMPARE(stored(shell::keys::txtYF), QString()); // Cancel saves nothing
    }

    // A room picked from the list and saved at once with Enter, the focus still in the room
    // box, is stored as its bare code, not as the code—name the list shows.
    void roomPickedThenEnterStoresTheCode()
    {
        Seat seat(true);
        Options w;
        showActive(w);
        w.tbsOptions->setCurrentIndex(Options::EntryPage);
        w.cboKF->setFocus(Qt::TabFocusReason);
        w.cboKF->setCurrentIndex(1);
        QCOMPARE(w.cboKF->currentText(), QStringLiteral("02—门诊药房"));
        // Enter in the box acts as OK while the focus has not left it, so the shortening done on
        // leaving cannot be relied on. Saving has to cut "02—门诊药房" to "02" by itself.
        QTest::keyClick(w.cboKF, Qt::Key_Return);
        QVERIFY(!w.isVisible());
        QCOMPARE(stored(shell::keys::txtYF), QStringLiteral("02"));
        QCOMPARE(shell::Options().DefaultStoreRoom, QStringLiteral("02"));
    }

    // Page 10 is the last, so Ctrl+Tab goes round to page 0, and from there to 1. The enabled
    // frame has to move along with the page, which is what keeps the boxes of hidden pages out of
    // reach.
    void ctrlTabWalksThePages()
    {
        Seat seat;
        Options w;
        showActive(w);
        w.tbsOptions->setCurrentIndex(10);
        QVERIFY(w.fraSample1[10]->isEnabled());
        QVERIFY(!w.fraSample1[0]->isEnabled());
        w.txtTuiHuoShuoMing3->setFocus(Qt::TabFocusReason);
        // Sent to a multi-line text box, to show that the box does not keep the key for itself.
        QTest::keyClick(w.txtTuiHuoShuoMing3, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(w.tbsOptions->currentIndex(), 0);
        QVERIFY(w.fraSample1[0]->isEnabled());
        QVERIFY(!w.fraSample1[10]->isEnabled());
        QTest::keyClick(&w, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(w.tbsOptions->currentIndex(), 1);
    }

    void backupFolder()
    {
        Seat seat;
        Options w;
        ui::CommonDialogScript dialogs;
        // The answers are used in order: the first click gets a folder, the second is cancelled.
        // Cancelling empties the path and does not keep the earlier one.
        dialogs.choose(QStringLiteral("/srv/qz 备份")).cancel();
        QTest::mouseClick(w.cmdPath, Qt::LeftButton);
        QCOMPARE(w.txtPath->text(), QStringLiteral("/srv/qz 备份"));
        QTest::mouseClick(w.cmdPath, Qt::LeftButton);
        QCOMPARE(w.txtPath->text(), QString());
        QCOMPARE(dialogs.shown().size(), 2);
        QCOMPARE(dialogs.shown().at(0).kind, ui::ShownDialog::Folder);
        QCOMPARE(dialogs.shown().at(0).title, QStringLiteral("请选择软件自动备份目录："));
    }

    // 清除单据及库存 answered Yes, then No nine times: done, and nothing deleted.
    void clearAnsweredNo()
    {
        Seat seat(true);
        Options w;
        const QByteArray before = fileHash(seat.path);
        ui::MessageBoxScript boxes;
        // Ten answers in all: the opening question, eight kinds of document, and the stock last.
        // They have to be queued before the click, which runs through all the boxes.
        boxes.answer(Answer::Yes);
        for (int i = 0; i < 9; ++i)
            boxes.answer(Answer::No);
        QTest::mouseClick(w.cmdClear, Qt::LeftButton);
        // Together with the next check this fixes the number of questions: an unused answer would
        // stay pending, and a box beyond the tenth would be unexpected.
        QCOMPARE(boxes.pending(), 0);
        QVERIFY(boxes.unexpected().isEmpty());
        const QList<ui::ShownBox>& shown = boxes.shown();
        QCOMPARE(shown.at(0).text,
                 QStringLiteral("此操作将清除所有库存信息及各种库存单据，并且其它联机操作的系统要退出，真的要清空数据吗？"));
        QCOMPARE(shown.at(1).text, QStringLiteral("清除所有采购计划单？"));
        QCOMPARE(shown.at(8).text, QStringLiteral("清除所有库存退货单？"));
        QCOMPARE(shown.at(9).text, QStringLiteral("清除所有药品库存数信息？"));
        // The opening question is included: each box warns and has No as its default, so pressing
        // Enter without choosing deletes nothing.
        for (const ui::ShownBox& b : shown) {
            QCOMPARE(b.icon, ui::Exclamation);
            QCOMPARE(b.defaultAnswer, Answer::No);
        }
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("操作已完成!")});
        // Compares the bytes of the file, which also catches a change in a table that no row count
        // here looks at.
        QCOMPARE(fileHash(seat.path), before);

        // No to the first question: nothing else is asked.
        ui::MessageBoxScript first;
        // This script is made while the earlier one is still in scope; the box goes to the newer
        // one, as its own count shows.
        first.answer(Answer::No);
        QTest::mouseClick(w.cmdClear, Qt::LeftButton);
        QCOMPARE(first.shown().size(), 1);
    }

    // The chosen documents and the stock go together, or, when any part fails, nothing goes.
    void clearIsOneTransaction()
    {
        Seat seat(true);
        Options w;
        // Makes the stock part fail at will. The trigger fires for each row deleted, so it needs
        // the one stock row that the Seat put in.
        data::Shared().MainDatabase->execute(QStringLiteral(
            "CREATE TRIGGER keep_stock BEFORE DELETE ON \"FCKC\" BEGIN SELECT RAISE(ABORT, 'kept'); END"));
        // Taken after the trigger is created, since creating it changes the file as well.
        const QByteArray before = fileHash(seat.path);
        {
            ui::MessageBoxScript boxes;
            boxes.answer(Answer::Yes);
            for (int i = 0; i < 8; ++i)
                boxes.answer(Answer::Yes);
            boxes.answer(Answer::Yes);
            QTest::mouseClick(w.cmdClear, Qt::LeftButton);
            QCOMPARE(boxes.pending(), 0);
        }
        // A single message, the error, so the failed run does not also report that it was done.
        QCOMPARE(alertTexts().size(), 1);
        QVERIFY2(alertTexts().at(0).startsWith(QStringLiteral("错误号：")), qPrintable(alertTexts().at(0)));
        QCOMPARE(fileHash(seat.path), before);
        QCOMPARE(seat.rows("入库资料"), 1);
        QCOMPARE(seat.rows("销售药品"), 1);

        // With the trigger gone the same window can go through the command again, which shows that
        // the failed run left the connection usable.
        data::Shared().MainDatabase->execute(QStringLiteral("DROP TRIGGER keep_stock"));
        test::clearAlerts();
        {
            ui::MessageBoxScript boxes;
            boxes.answer(Answer::Yes).answer(Answer::No).answer(Answer::Yes); // 采购计划 no, 入库 yes
            for (int i = 0; i < 6; ++i)
                boxes.answer(Answer::No);
            boxes.answer(Answer::Yes);
            QTest::mouseClick(w.cmdClear, Qt::LeftButton);
        }
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("操作已完成!")});
        // Stock-in was chosen, so its heads and its lines both go, and the stock with them. The
        // sales documents were answered No and keep both their tables.
        QCOMPARE(seat.rows("入库资料"), 0);
        QCOMPARE(seat.rows("入库药品"), 0);
        QCOMPARE(seat.rows("FCKC"), 0);
        QCOMPARE(seat.rows("药品销售"), 1);
        QCOMPARE(seat.rows("销售药品"), 1);
    }

    // This command has no opening question and none about the stock: eight boxes, one for each
    // kind of document. Only the kind answered Yes may lose rows, and the stock must stay as it
    // is.
    void clearDocumentsOnly()
    {
        Seat seat(true);
        Options w;
        ui::MessageBoxScript boxes;
        for (int i = 0; i < 8; ++i)
            boxes.answer(i == 4 ? Answer::Yes : Answer::No); // the fifth: 药品销售
        QTest::mouseClick(w.cmdClearDan, Qt::LeftButton);
        QCOMPARE(boxes.shown().size(), 8);
        QCOMPARE(boxes.shown().at(4).text, QStringLiteral("清除所有药品销售单？"));
        QCOMPARE(seat.rows("药品销售"), 0);
        QCOMPARE(seat.rows("销售药品"), 0);
        QCOMPARE(seat.rows("入库资料"), 1);
        QCOMPARE(seat.rows("FCKC"), 1);
        QCOMPARE(alertTexts(), QStringList{}); // no message follows
    }

    // Drugs still named by documents or stock stay, and the message says how many; once
    // nothing names them the catalogue empties with the old message.
    void clearCatalogue()
    {
        Seat seat(true);
        Options w;
        {
            ui::MessageBoxScript boxes;
            // A single question, and unlike the other clearing command it shows no icon and has
            // Yes as its default.
            boxes.answer(Answer::Yes);
            QTest::mouseClick(w.ClearYp, Qt::LeftButton);
            QCOMPARE(boxes.shown().at(0).text,
                     QStringLiteral("此操作将清除所有药品名录资料，并且其它联机操作的系统要退出，真的要清空药品名录资料吗？"));
            QCOMPARE(boxes.shown().at(0).icon, ui::NoIcon);
            QCOMPARE(boxes.shown().at(0).defaultAnswer, Answer::Yes);
        }
        // Of the five drugs, D4 and D5 are free and go; D1 in stock, D2 in the stock-in and D3 in
        // the sale stay. That gives 2 cleared and 3 kept.
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("已清除药品 2 种；另有 3 种药品仍被单据或库存使用，未清除。")});
        QCOMPARE(AlertRecord::entries().at(0).sound, int(alerts::AlertSoundWarning));
        QCOMPARE(seat.rows("药品名录"), 3);

        {
            ui::MessageBoxScript boxes;
            boxes.answer(Answer::No);
            QTest::mouseClick(w.ClearYp, Qt::LeftButton);
        }
        QCOMPARE(seat.rows("药品名录"), 3);

        // These three deletes take away what held D2, D3 and D1, in that order, so the next run is
        // expected to clear all the drugs that are left.
        data::Shared().MainDatabase->execute(QStringLiteral("DELETE FROM \"入库资料\""));
        data::Shared().MainDatabase->execute(QStringLiteral("DELETE FROM \"药品销售\""));
        data::Shared().MainDatabase->execute(QStringLiteral("DELETE FROM \"FCKC\""));
        AlertRecord::clear();
        {
            ui::MessageBoxScript boxes;
            boxes.answer(Answer::Yes);
            QTest::mouseClick(w.ClearYp, Qt::LeftButton);
        }
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("成功清除药品名录!")});
        QCOMPARE(seat.rows("药品名录"), 0);
    }

    // The sales window opens it modal on the 销售单 page; from the menu there is one window.
    void openings()
    {
        Seat seat;
        QWidget owner;
        int shownPage = -1;
        bool modal = false;
        // Queued before the modal call, because that call does not return until the window closes;
        // the timer fires inside its event loop. The findings go into locals and are checked
        // afterwards, since a QVERIFY in here would only leave the lambda.
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<Options*>(QApplication::activeModalWidget());
            if (!w)
                return;
            modal = w->isModal();
            shownPage = w->tbsOptions->currentIndex();
            // Ends the modal loop; without this click the call below would not return.
            QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
        });
        shell::ShowOptionsModal(&owner, Options::SalesPage);
        QVERIFY(modal);
        // The starting value of -1 would show that the lambda never reached the window.
        QCOMPARE(shownPage, 3);
        QVERIFY(!Options::instance());

        Options* first = shell::ShowOptions(&owner);
        QVERIFY(!first->isModal());
        QCOMPARE(shell::ShowOptions(&owner), first);
        // A QPointer turns null when its object is deleted, so the check at the end does not touch
        // a dead window.
        QPointer<Options> guard(first);
        QTest::mouseClick(first->cmdCancel, Qt::LeftButton);
        // Deferred deletions normally wait for control to return to the event loop, which does not
        // happen inside a test function, so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard); // a closed modeless window goes away
    }

    // Every page as a picture, to look at.
    void grabPages()
    {
        // Checks only that each picture could be saved; how the pages look is left to the eye. The
        // data file gives the room list something to show.
        Seat seat(true);
        Options w;
        w.cboRuKuGeShi->setCurrentIndex(0);  // its boxes disabled
        w.cboSaleGeShi->setCurrentIndex(4);  // the longest entry
        w.show();
        for (int i = 0; i < w.tbsOptions->count(); ++i) {
            w.tbsOptions->setCurrentIndex(i);
            // The page number is padded to two digits, as in options_page03.png, so that page 10
            // sorts after page 9.
            QVERIFY(w.grab().save(qz::test::shotPath(QStringLiteral("options_page%1.png").arg(i, 2, 10, QLatin1Char('0')))));
        }
    }
};

// Supplies main with a QApplication and runs the private slots. The moc file has to be included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_Options)
#include "tst_options.moc"

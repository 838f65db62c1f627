// The main window's life: the load around a stand-in login outcome, the exit question, the
// sign-off of this seat only, the exit backup (never over a good old backup with a bad new
// one), the compaction in place (refused while another seat is signed on) and the reopening of
// a data file replaced under the program, record windows and all, beside document windows.
#include "alerts/AlertRecord.h"
#include "alerts/AlertState.h"
#include "alerts/cMsg.h"
#include "alerts/fPopTip.h"
#include "data/documentkinds.h"
#include "data/documentstore.h"
#include "data/errorreport.h"
#include "data/filemaintenance.h"
#include "data/mainframe.h"
#include "data/opendatafile.h"
#include "data/passwords.h"
#include "data/reopenoffer.h"
#include "data/shareddata.h"
#include "documents/documentwindowbase.h"
#include "lists/fCHKc.h"
#include "lists/listrouting.h"
#include "lists/recordwindow.h"
#include "masterdata/fZLKeHu.h"
#include "masterdata/fZLcangKu.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "platform/ui/recordbinder.h"
#include "platform/dao/waithook.h"
#include "platform/ui/flexgrid.h"
#include "platform/os/computername.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/overflowerror.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/looptop.h"
#include "platform/ui/messageboxscript.h"
#include "platform/ui/twips.h"
#include "platform/ui/waitnotice.h"
#include "shell/core/optionglobals.h"
#include "shell/core/settingkeys.h"
#include "shell/top/fEnter.h"
#include "shell/top/fMain.h"
#include "shell/top/fSplash.h"
#include "support/testhelpers.h"
#include "support/windowmanager.h"
#include "widgets/gridhelpers.h"
#include "support/testhome.h"
#include "support/shots.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMessageBox>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cstdio>

using namespace qz;
using alerts::AlertRecord;
using ui::Answer;
using ui::MessageBoxScript;

namespace {

const QDate Today(2026, 3, 9);
const QString OtherComputer = QStringLiteral("OTHER-PC");

// The main window with the login replaced by a scripted outcome.
class TestMain : public shell::fMain {
public:
    std::function<void(TestMain&)> login;
    int navigationShown = 0;

protected:
    void runLogin() override
    {
        if (login)
            login(*this);
    }
    void showNavigationView() override { ++navigationShown; }
};

// What a successful login leaves behind: the operator, the status panel, the seat's row.
void signOn(TestMain& w, const QString& op)
{
    data::session().CurrentOperator = op;
    w.setOperatorPanel(op);
    data::Shared().MainDatabase->execute(
        QStringLiteral("INSERT INTO \"NetUser\" (\"UserName\", \"Time\", \"Computer\") VALUES (?, ?, ?)"),
        {op, QDateTime::currentDateTime(), os::ComputerName()});
    w.setEnter(true);
}

void addSeat(const QString& dataFile, const QString& op, const QString& computer)
{
    auto db = dao::Database::open(dataFile, data::MainPassword());
    db->execute(QStringLiteral("INSERT INTO \"NetUser\" (\"UserName\", \"Time\", \"Computer\") VALUES (?, ?, ?)"),
                {op, QDateTime::currentDateTime(), computer});
}

int seats(const QString& dataFile, const QString& op, const QString& computer)
{
    auto db = dao::Database::open(dataFile, data::MainPassword());
    return db->scalar(QStringLiteral("SELECT COUNT(*) FROM \"NetUser\" WHERE \"UserName\" = ? AND \"Computer\" = ?"),
                      {op, computer})
        .toInt();
}

QStringList boxTexts(const MessageBoxScript& script)
{
    QStringList out;
    for (const auto& box : script.shown())
        out << box.text;
    return out;
}

using test::alertTexts;

// Whether a toast showing the text stands on screen.
bool toastShowing(const QString& text)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* tip = qobject_cast<alerts::fPopTip*>(top); tip && tip->isVisible() && tip->lblAlert->text().contains(text))
            return true;
    return false;
}

using test::replaceDataFileWith;
using test::writeReplacement;

// A document begun through its window as a clerk begins one: 新增, the room's list (where it
// lists any) opened and shut again, the first line's code typed into its cell.
void beginDocument(documents::DocumentWindowBase& doc)
{
    QTest::mouseClick(doc.cmdNew(), Qt::LeftButton);
    QCOMPARE(doc.mode(), 1);
    if (QComboBox* room = doc.cboKF(); room && room->count() > 0) {
        QTest::mouseClick(room, Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }
    ui::FlexGrid& grid = *doc.mfG();
    QWidget* viewport = grid.view()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFrom(&grid, grid.cellRect(1, 1).center()));
    QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2030011"));
    QCOMPARE(doc.mode(), 1);
}

using test::fileHash;

// The document window as the menu opens it, in the main window the clerk works in, with the
// keyboard.
void openFromMenu(QWidget& main, const lists::ListRoute& route, QPointer<documents::DocumentWindowBase>& doc)
{
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    route.show();
    doc = dynamic_cast<documents::DocumentWindowBase*>(route.document());
    QVERIFY(doc);
    QTRY_VERIFY(doc->isAncestorOf(QApplication::focusWidget()));
}

// The reopen, offered once and answered 是, held by the document being entered (its first line's
// code typed): said in words, nothing closed, the old file still open. The clerk presses 确定 again
// (pressAgain) while it is held: refused again, offered again, 是, held again, in words again.
// 取消 brings the offer once more.
void heldUntilCancelled(const QPointer<documents::DocumentWindowBase>& doc, const QString& held,
                        const dao::Database* old, const MessageBoxScript& script, const std::function<void()>& pressAgain)
{
    QTRY_VERIFY(alertTexts().contains(held));
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* tip = qobject_cast<alerts::fPopTip*>(top); tip && tip->isVisible() && tip->lblAlert->text().contains(held))
            tip->grab().save(test::shotPath(QStringLiteral("reopen-held.png")));
    QVERIFY(!alertTexts().contains(QStringLiteral("数据文件已重新打开。")));
    QVERIFY(data::Shared().MainDatabase == old);
    QVERIFY(doc && doc->isVisible());
    QCOMPARE(doc->mode(), 1);
    QCOMPARE(doc->mfG()->textMatrix(1, 1), QStringLiteral("2030011"));
    QCOMPARE(boxTexts(script).count(data::ReopenQuestion()), 1);
    pressAgain();
    QTRY_COMPARE(boxTexts(script).count(data::ReopenQuestion()), 2);
    QTRY_COMPARE(alertTexts().count(held), 2);
    QVERIFY(data::Shared().MainDatabase == old);
    QVERIFY(doc && doc->isVisible());
    QCOMPARE(doc->mode(), 1);
    QTest::mouseClick(doc->cmdCancel(), Qt::LeftButton);
    QTRY_COMPARE(boxTexts(script).count(data::ReopenQuestion()), 3);
}

// A customer, a supplier, two rooms, a drug and a batch of it in room 01, in the open data file.
void fillShop()
{
    for (const char* sql :
         {"INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"备注\") VALUES ('1', '客户甲', '旧')",
          "INSERT INTO \"供货单位\" (\"编号\", \"名称\") VALUES ('1', '供货甲')",
          "INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '一库'), ('02', '二库')",
          "INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"商品名\", \"拼音码\", \"剂型\", \"规格\", \"包装规格\", "
          "\"批准文号\", \"生产企业\", \"产地\", \"整量单位\", \"散量单位\", \"整散比\", \"中包装\", \"进价\", \"售价\", "
          "\"售价2\", \"零售价\") VALUES ('2030011', '阿莫西林胶囊', '阿莫仙', 'AMXL', '胶囊', '0.25g', '10粒', "
          "'国药准字H1', '某药厂', '广州', '盒', '粒', 10, 1, 1.2, 1.5, 1.5, 1.8)",
          "INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"单位\", \"批号\", \"数量\", \"进价\", "
          "\"售价\", \"效期\") VALUES ('012030011K05081.2', '01', '2030011', '阿莫西林胶囊', '粒', 'K0508', 100, 1.2, "
          "1.5, '2027-06-30 00:00:00')"})
        data::Shared().MainDatabase->execute(QString::fromUtf8(sql));
}

// A document of the kind, one 粒 of the shop's batch (stock-taking: counted at 1), stored by the
// rules as a window stores one.
bool storeDocumentOf(data::DocumentKind kind)
{
    QVariantMap line{{QStringLiteral("Dindex"), 1},
                     {QStringLiteral("编号"), QStringLiteral("2030011")},
                     {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")},
                     {QStringLiteral("单位"), QStringLiteral("粒")},
                     {QStringLiteral("进价"), 1.2},
                     {kind == data::DocumentKind::Sale ? QStringLiteral("单价") : QStringLiteral("售价"), 1.5}};
    if (data::KindInfo(kind).linesCarryBatch)
        line.insert(QStringLiteral("批号"), QStringLiteral("K0508"));
    const data::StoreOutcome stored =
        data::SaveNewDocument(*data::Shared().MainDatabase, test::oneLineDocument(kind, line, 1));
    if (!stored.stored)
        qWarning("%s", qPrintable(data::KindInfo(kind).caption + QLatin1Char(':') + stored.alerts.join(QLatin1Char('|'))));
    return stored.stored;
}

// What a document window shows, as a clerk would type it again: the texts of its boxes outside
// the grid, and the first line.
struct ShownEntry {
    QList<QPair<QPointer<QComboBox>, QString>> combos;
    QList<QPair<QPointer<QLineEdit>, QString>> boxes;
    QList<QStringList> gridRow; // row 1 of mfG, then of mfg2 where the kind has one
};

ShownEntry shownEntry(documents::DocumentWindowBase& doc)
{
    ShownEntry e;
    for (QComboBox* c : doc.findChildren<QComboBox*>())
        if (!doc.mfG()->isAncestorOf(c))
            e.combos.append({c, c->currentText()});
    for (QLineEdit* b : doc.findChildren<QLineEdit*>())
        if (!doc.mfG()->isAncestorOf(b) && b != doc.txtDanHao() && !qobject_cast<QComboBox*>(b->parentWidget())
            && !qobject_cast<QAbstractSpinBox*>(b->parentWidget()))
            e.boxes.append({b, b->text()});
    for (ui::FlexGrid* g : {doc.mfG(), doc.mfg2()}) {
        QStringList cells;
        for (int c = 0; g && c < g->cols(); ++c)
            cells << g->textMatrix(1, c);
        e.gridRow << cells;
    }
    return e;
}

// Types a shown document again into a new one, into the boxes a new document offers (the cell
// editors stay hidden): the listed choices first (a return's type refills its partner box), then
// the typed texts, the line's cells, the sign-off boxes marked visited.
void typeEntryAgain(documents::DocumentWindowBase& doc, const ShownEntry& e)
{
    for (bool listed : {true, false})
        for (const auto& [combo, text] : e.combos) {
            if (!combo || !combo->isVisible() || !combo->isEnabled())
                continue;
            if (listed && !combo->isEditable())
                combo->setCurrentIndex(combo->findText(text));
            else if (!listed && combo->isEditable())
                combo->setEditText(text);
        }
    for (const auto& [box, text] : e.boxes)
        if (box && box->isVisible() && box->isEnabled())
            box->setText(text);
    const QList<ui::FlexGrid*> grids{doc.mfG(), doc.mfg2()};
    for (qsizetype g = 0; g < grids.size(); ++g)
        for (qsizetype c = 0; grids[g] && c < e.gridRow[g].size(); ++c)
            if (c > 0)
                grids[g]->setTextMatrix(1, int(c), e.gridRow[g][c]);
    for (const documents::SignOffBox& b : doc.kindUi().signOffBoxes)
        widgets::SetControlTag(doc.control(b.box), QStringLiteral("T"));
    doc.CeckMoney();
}

void saveOption(const char* key, const QString& value)
{
    settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("Options"), QString::fromLatin1(key), value);
}

} // namespace

class tst_fMain : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestHome> m_home;
    // What another program puts in place of the data file in the reopening cases: written once,
    // from the first case's file, for all of them.
    QTemporaryDir m_replacements;

    QString home() const { return m_home->path(); }

    // A main window loaded with "admin" logged in on this computer.
    void loadSignedOn(TestMain& w, const QString& op = QStringLiteral("admin"))
    {
        w.login = [op](TestMain& m) { signOn(m, op); };
        w.Form_Load();
        QVERIFY(w.isVisible());
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
    }

    void init()
    {
        m_home = std::make_unique<test::TestHome>();
        test::resetSession();
        data::session().SettingsAppName = shell::MakeSettingsAppName(home());
        data::session().DataFilePath = m_home->makeDataFile();
        shell::Options() = {};
        rt::SetTodayForTesting(Today);
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
        test::clearAlerts();
    }

    void cleanup()
    {
        data::Shared().release();
        m_home.reset();
        rt::ResetToday();
    }

    void load_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<bool>("unload");
        QTest::addColumn<QString>("title"); // null: no setting
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("options");
        QTest::addColumn<QString>("caption");

        const QString product = shell::ProductTitle();
        QTest::newRow("admin, no title") << "admin" << true << false << QString() << true << true << product;
        QTest::newRow("title set") << "admin" << true << false << "城东药店" << true << true << "城东药店";
        QTest::newRow("Admin is not admin") << "Admin" << true << false << QString() << true << false << product;
        QTest::newRow("ADMIN is not admin") << "ADMIN" << true << false << QString() << true << false << product;
        QTest::newRow("other operator") << "张三" << true << false << QString() << true << false << product;
        QTest::newRow("login cancelled") << "" << false << false << QString() << false << false << product;
        QTest::newRow("login gave up") << "" << false << true << QString() << false << false << product;
    }

    void load()
    {
        QFETCH(QString, op);
        QFETCH(bool, enter);
        QFETCH(bool, unload);
        QFETCH(QString, title);
        QFETCH(bool, running);
        QFETCH(bool, options);
        QFETCH(QString, caption);

        if (!title.isNull())
            settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("System"), QStringLiteral("Title"),
                                  title);
        shell::fSplash splash;
        splash.show();
        saveOption("AutoBackUp", QStringLiteral("1")); // a closing that is no exit must not back up

        MessageBoxScript script;
        TestMain w;
        QCOMPARE(data::GetMainFrame(), static_cast<data::MainFrame*>(&w));
        w.login = [&](TestMain& m) {
            // The login runs with the frame up and the splash gone.
            QVERIFY(m.isVisible());
            QVERIFY(!splash.isVisible());
            if (!op.isEmpty())
                signOn(m, op);
            m.setEnter(enter);
            m.setUnload(unload);
        };
        w.Form_Load();

        QCOMPARE(w.isVisible(), running);
        QCOMPARE(w.windowTitle(), caption);
        QCOMPARE(w.optionsEnabled(), options);
        QCOMPARE(w.navigationShown, 1);
        QCOMPARE(data::session().LoginDay, Today);
        QCOMPARE(w.helpFile(), home() + "/his.chm");
        QVERIFY(shell::Options().AutoPrintSaveFlag);
        // The option globals are read only for a seat that logged in.
        QCOMPARE(shell::Options().MinGridRows, qint16(running ? 11 : 0));
        // Closing a window nobody logged into asks nothing and writes nothing.
        QVERIFY2(script.shown().isEmpty(), qPrintable(boxTexts(script).join('|')));
        QVERIFY(!QFile::exists(home() + "/qzBackUp.dat"));

        if (running) {
            QVERIFY(w.isMaximized());
            QCOMPARE(w.StatusBAR->panelText(1), QStringLiteral("就绪"));
            QCOMPARE(w.StatusBAR->panelText(2), QStringLiteral("当前操作员:"));
            QCOMPARE(w.StatusBAR->panelText(3), op);
            QCOMPARE(w.StatusBAR->panelText(4), QStringLiteral("2026-03-09"));
            QCOMPARE(w.StatusBAR->panelText(6), QStringLiteral("CAPS"));
            QCOMPARE(w.StatusBAR->panelText(7), QStringLiteral("NUM"));
            QCOMPARE(w.StatusPanel(), w.StatusBAR->panel(1));
            const double tpp = ui::TwipsPerPixel(&w);
            QCOMPARE(w.StatusBAR->panel(1)->width(), ui::TwipsToPixels(5500, tpp));
            QCOMPARE(w.StatusBAR->panel(7)->width(), ui::TwipsToPixels(700, tpp));
            QCOMPARE(w.StatusBAR->width(), w.Pic->width());
            QVERIFY(!w.Prb->isVisible());
            w.grab().save(qz::test::shotPath(QStringLiteral("fmain.png")));
        }
    }

    // The real login window, shown modally by the load and answered as a person would.
    void realLogin()
    {
        settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("System"), QStringLiteral("Title"),
                              QStringLiteral("城东药店"));
        data::Shared().release();
        shell::fMain w;
        bool answered = false;
        QTimer::singleShot(0, this, [&] {
            auto* login = qobject_cast<shell::fEnter*>(QApplication::activeModalWidget());
            QVERIFY(login);
            login->grab().save(qz::test::shotPath(QStringLiteral("fenter-over-fmain.png")));
            login->cboCZY->setCurrentIndex(login->cboCZY->findText(QStringLiteral("admin")));
            login->cboCZY_Click();
            login->txtId->setText(QString::fromLatin1(data::InitialAdminPassword));
            QTest::mouseClick(login->cmdOk, Qt::LeftButton);
            answered = true;
        });
        w.Form_Load();
        QVERIFY(answered);
        QVERIFY(w.isVisible());
        QVERIFY(w.bEnter);
        QVERIFY(w.optionsEnabled());
        QCOMPARE(w.windowTitle(), QStringLiteral("城东药店"));
        QCOMPARE(w.StatusBAR->panelText(3), QStringLiteral("admin"));
        QCOMPARE(seats(data::session().DataFilePath, "admin", os::ComputerName()), 1);
        w.grab().save(qz::test::shotPath(QStringLiteral("fmain-after-login.png")));
        MessageBoxScript script;
        script.answer(Answer::Yes);
        QVERIFY(w.close());
        QCOMPARE(seats(data::session().DataFilePath, "admin", os::ComputerName()), 0);
    }

    void exitQuestionNoKeepsSeat()
    {
        TestMain w;
        loadSignedOn(w);
        MessageBoxScript script;
        script.answer(Answer::No);
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown()[0].text, QStringLiteral("退出系统吗"));
        QCOMPARE(script.shown()[0].icon, ui::Question);
        QCOMPARE(script.shown()[0].defaultAnswer, Answer::No);
        QVERIFY(data::Shared().isOpen());
        QCOMPARE(seats(data::session().DataFilePath, "admin", os::ComputerName()), 1);
    }

    void exitSignsOffThisSeatOnly()
    {
        const QString file = data::session().DataFilePath;
        addSeat(file, QStringLiteral("admin"), OtherComputer);
        addSeat(file, QStringLiteral("张三"), os::ComputerName());
        TestMain w;
        loadSignedOn(w);
        MessageBoxScript script;
        script.answer(Answer::Yes);
        QVERIFY(w.close());
        QVERIFY(!data::Shared().isOpen());
        QCOMPARE(seats(file, "admin", os::ComputerName()), 0);
        QCOMPARE(seats(file, "admin", OtherComputer), 1);
        QCOMPARE(seats(file, QStringLiteral("张三"), os::ComputerName()), 1);
    }

    void exitBackup_data()
    {
        QTest::addColumn<QString>("autoBackUp"); // null: no setting
        QTest::addColumn<QString>("backUpPath"); // relative to the program folder; null: no setting
        QTest::addColumn<int>("answer");         // to "备份数据吗？"; 0: not asked
        QTest::addColumn<QString>("written");    // relative path of the backup; empty: none

        QTest::newRow("no setting: asked, Yes") << QString() << QString() << int(Answer::Yes) << "qzBackUp.dat";
        QTest::newRow("off") << "0" << QString() << 0 << "";
        QTest::newRow("unreadable counts as off") << "ja" << QString() << 0 << "";
        QTest::newRow("on, No") << "1" << QString() << int(Answer::No) << "";
        QTest::newRow("on, Yes, program folder") << "1" << QString() << int(Answer::Yes) << "qzBackUp.dat";
        QTest::newRow("on, Yes, empty folder setting") << "1" << "" << int(Answer::Yes) << "qzBackUp.dat";
        QTest::newRow("on, Yes, folder") << "1" << "bak" << int(Answer::Yes) << "bak/qzBackUp.dat";
        QTest::newRow("on, Yes, folder with slash") << "1" << "bak/" << int(Answer::Yes) << "bak/qzBackUp.dat";
    }

    void exitBackup()
    {
        QFETCH(QString, autoBackUp);
        QFETCH(QString, backUpPath);
        QFETCH(int, answer);
        QFETCH(QString, written);

        if (!autoBackUp.isNull())
            saveOption("AutoBackUp", autoBackUp);
        QDir(home()).mkdir(QStringLiteral("bak"));
        if (!backUpPath.isNull())
            saveOption("BackUpPath", backUpPath.isEmpty() ? QString() : home() + "/" + backUpPath);
        const QString file = data::session().DataFilePath;
        addSeat(file, QStringLiteral("记号"), OtherComputer); // a row the backup must carry
        const QStringList before = QDir(home()).entryList(QDir::Files) + QDir(home() + "/bak").entryList(QDir::Files);

        TestMain w;
        loadSignedOn(w);
        MessageBoxScript script;
        script.answer(Answer::Yes);
        if (answer != 0)
            script.answer(Answer(answer));
        // The success alert says "按确定": it waits with its 确定 button, which the user presses.
        int pressed = 0;
        QTimer presser;
        presser.setInterval(5);
        connect(&presser, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* tip = qobject_cast<alerts::fPopTip*>(top); tip && tip->isVisible() && tip->cmdOk->isVisible()) {
                    ++pressed;
                    QTest::mouseClick(tip->cmdOk, Qt::LeftButton);
                }
        });
        presser.start();
        QVERIFY(w.close());
        presser.stop();

        QStringList expectedBoxes{QStringLiteral("退出系统吗")};
        if (answer != 0)
            expectedBoxes << QStringLiteral("备份数据吗？");
        QCOMPARE(boxTexts(script), expectedBoxes);
        if (answer != 0)
            QCOMPARE(script.shown()[1].defaultAnswer, Answer::Yes);

        QStringList after = QDir(home()).entryList(QDir::Files) + QDir(home() + "/bak").entryList(QDir::Files);
        if (written.isEmpty()) {
            QCOMPARE(after, before);
            return;
        }
        const QString target = QDir(home()).filePath(written);
        QVERIFY(QFile::exists(target));
        // Nothing else is left beside it: no staging copy anywhere.
        after.removeOne(QStringLiteral("qzBackUp.dat"));
        QCOMPARE(after, before);
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("备份数据至：") + target + QStringLiteral("完成。按确定后您可以退出了。")});
        QCOMPARE(pressed, 1);
        QCOMPARE(AlertRecord::entries()[0].sound, 103);
        QCOMPARE(seats(target, QStringLiteral("记号"), OtherComputer), 1);
        QCOMPARE(seats(target, "admin", os::ComputerName()), 0); // taken after the sign-off
    }

    void backupOverAnOldOne_data()
    {
        QTest::addColumn<bool>("sourceReadable");
        QTest::newRow("new backup complete: replaces the old") << true;
        QTest::newRow("new backup fails: old one kept") << false;
    }

    void backupOverAnOldOne()
    {
        QFETCH(bool, sourceReadable);
        saveOption("AutoBackUp", QStringLiteral("1"));
        const QString target = home() + "/qzBackUp.dat";
        m_home->makeDataFile(QString(), QStringLiteral("qzBackUp.dat"));
        addSeat(target, QStringLiteral("旧备份"), OtherComputer);
        addSeat(data::session().DataFilePath, QStringLiteral("新数据"), OtherComputer);
        const QByteArray oldHash = fileHash(target);

        TestMain w;
        loadSignedOn(w);
        if (!sourceReadable) {
            // The data file went bad under the seat: nothing readable to back up.
            const QString broken = home() + "/broken.dat";
            QFile f(broken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'x'));
            f.close();
            data::session().DataFilePath = broken;
        }
        const QStringList before = QDir(home()).entryList(QDir::Files);
        MessageBoxScript script;
        script.answer(Answer::Yes).answer(Answer::Yes);
        QVERIFY(w.close());
        QCOMPARE(QDir(home()).entryList(QDir::Files), before);

        if (sourceReadable) {
            QCOMPARE(seats(target, QStringLiteral("新数据"), OtherComputer), 1);
            QCOMPARE(seats(target, QStringLiteral("旧备份"), OtherComputer), 0);
        } else {
            QCOMPARE(fileHash(target), oldHash);
            QVERIFY(!AlertRecord::entries().isEmpty());
            QCOMPARE(AlertRecord::entries()[0].text, QStringLiteral("取消备份操作到") + target);
            QCOMPARE(AlertRecord::entries()[0].sound, 102);
            QVERIFY(!alertTexts().contains(QStringLiteral("备份数据至：") + target + QStringLiteral("完成。按确定后您可以退出了。")));
        }
    }

    // A wait for another seat that lasts says so on the status line at once, and that line is
    // all that is drawn meanwhile: no timer, no input and no other window runs while this seat
    // may hold the write lock. Once the event loop runs again the line says 就绪.
    void waitNoticeDrawsOnlyTheStatusLine()
    {
        TestMain w;
        loadSignedOn(w);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QLabel* line = w.StatusBAR->panel(1);
        auto other = dao::Database::open(data::session().DataFilePath, data::MainPassword());
        other->beginTrans();
        other->execute(QStringLiteral("UPDATE \"AutoNum\" SET \"Date\" = \"Date\""));

        struct Delivered : QObject {
            QList<QPair<QObject*, QEvent::Type>> events;
            bool eventFilter(QObject* to, QEvent* e) override
            {
                events << qMakePair(to, e->type());
                return false;
            }
        } delivered;
        int ticks = 0;
        QTimer ticking;
        connect(&ticking, &QTimer::timeout, this, [&] { ++ticks; });
        ticking.start(0);
        QString shown;
        int rounds = 0;
        const dao::WaitHook notice = dao::SetWaitHook({});
        QVERIFY(notice);
        dao::SetWaitHook([&](std::chrono::milliseconds waited) {
            notice(waited + ui::WaitNoticeAfter); // as if it had waited that long
            if (++rounds < 3)
                return;
            if (shown.isNull())
                shown = line->text();
            other->rollback();
        });
        qApp->installEventFilter(&delivered);
        data::SharedDatabase().execute(QStringLiteral("UPDATE \"AutoNum\" SET \"Date\" = \"Date\""));
        qApp->removeEventFilter(&delivered);
        dao::SetWaitHook(notice);

        QCOMPARE(shown, ui::WaitingText());
        QCOMPARE(ticks, 0);
        QVERIFY(delivered.events.contains(qMakePair(static_cast<QObject*>(line), QEvent::Paint)));
        QStringList others; // anything but the painting of what changed
        for (const auto& [to, type] : std::as_const(delivered.events))
            if (type != QEvent::Paint && type != QEvent::UpdateRequest)
                others << QStringLiteral("%1 to %2").arg(int(type)).arg(to->metaObject()->className());
        QCOMPARE(others, QStringList());
        QCoreApplication::processEvents();
        QVERIFY(ticks > 0);
        QCOMPARE(line->text(), QStringLiteral("就绪"));
    }

    void forcedStopAsksNothing()
    {
        saveOption("AutoBackUp", QStringLiteral("1"));
        TestMain w;
        loadSignedOn(w);
        MessageBoxScript script;
        w.setUnload(true);
        QVERIFY(w.close());
        QVERIFY(script.shown().isEmpty());
        QCOMPARE(seats(data::session().DataFilePath, "admin", os::ComputerName()), 1);
        QVERIFY(data::Shared().isOpen());
        QVERIFY(!QFile::exists(home() + "/qzBackUp.dat"));
    }

    // Another program replaced the data file without holding it (an earlier version's
    // compaction): a write fails as read-only, and the clerk is offered to reopen the file at
    // once; Yes opens the new file, signs the seat on there, and saving works again.
    void replacedFileIsReopenedOnRequest()
    {
        TestMain w;
        loadSignedOn(w);
        const QString file = data::session().DataFilePath;
        const QString copy = home() + "/copy.dat";
        QVERIFY(data::BackupDataFile(file, copy).ok);
        dao::Database::open(copy, data::MainPassword())->execute(QStringLiteral("DELETE FROM \"NetUser\""));
        QCOMPARE(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()), 0);

        MessageBoxScript script;
        script.answer(ui::Answer::Yes);
        const QString insert = QStringLiteral("INSERT INTO \"计量单位\" (\"名称\") VALUES (?)");
        try {
            data::Shared().MainDatabase->execute(insert, {QStringLiteral("甲")});
            QFAIL("stored into the replaced file");
        } catch (const dao::EngineError& e) {
            QCOMPARE(e.number(), dao::ErrorNumber::ReadOnly);
            data::ShowError(0, {e.number(), e.text()});
        }
        QVERIFY(script.shown().isEmpty()); // asked once the failing command is over
        QCoreApplication::processEvents();
        QCOMPARE(boxTexts(script), QStringList{data::ReopenQuestion()});
        QVERIFY(data::Shared().isOpen());
        data::Shared().MainDatabase->execute(insert, {QStringLiteral("乙")});
        auto check = dao::Database::open(file, data::MainPassword());
        QCOMPARE(check->scalar(QStringLiteral("SELECT count(*) FROM \"计量单位\" WHERE \"名称\" = '乙'")).toInt(), 1);
        QCOMPARE(seats(file, "admin", os::ComputerName()), 1);
        QVERIFY(alertTexts().contains(QStringLiteral("数据文件已重新打开。")));
    }

    void childWindowRefusingKeepsEverything()
    {
        TestMain w;
        loadSignedOn(w);
        // A document being edited refuses to close.
        class Busy : public QWidget {
        protected:
            void closeEvent(QCloseEvent* e) override { e->ignore(); }
        };
        w.mdiArea()->addSubWindow(new Busy)->show();
        MessageBoxScript script;
        QVERIFY(!w.close());
        QVERIFY(script.shown().isEmpty());
        QCOMPARE(seats(data::session().DataFilePath, "admin", os::ComputerName()), 1);
    }

    // The data file replaced by another program (a second process moves a copy over it) under
    // a customer window and the stock window, one of them editing a row: its 确定 fails on the
    // replaced file, the reopen is offered and answered 是. Both windows then hold rows of the
    // new file (the edit dropped, in words), 修改 stores there, and the program closes.
    void reopenUnderRecordWindows_data()
    {
        QTest::addColumn<bool>("stockEditing"); // else the customer window edits
        QTest::newRow("customer window editing") << false;
        QTest::newRow("stock window editing") << true;
    }
    void reopenUnderRecordWindows()
    {
        QFETCH(bool, stockEditing);
        dao::Database& old = *data::Shared().MainDatabase;
        old.execute(QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"备注\") VALUES ('1', '客户甲', '旧')"));
        old.execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\") "
                                   "VALUES ('1010001', '阿莫西林', '盒', '粒', 10)"));
        old.execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\", "
                                   "\"进价\", \"单位\", \"备注\") VALUES ('011010001B12', '01', '1010001', '阿莫西林', "
                                   "'B1', 100, 2, '粒', '旧')"));
        TestMain w;
        loadSignedOn(w);
        QPointer<masterdata::fZLKeHu> customers = new masterdata::fZLKeHu(&w);
        QPointer<lists::fCHKc> stock = new lists::fCHKc(&w);
        for (QWidget* r : {static_cast<QWidget*>(customers), static_cast<QWidget*>(stock)}) {
            r->setAttribute(Qt::WA_DeleteOnClose);
            r->show();
            QVERIFY(QTest::qWaitForWindowExposed(r));
        }
        lists::RecordWindow* editing = stockEditing ? static_cast<lists::RecordWindow*>(stock) : customers;
        QLineEdit* remark = stockEditing ? stock->txtBeiZhu : customers->txtBeiZhu;
        auto retype = [&](const QString& text) {
            editing->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(editing));
            QTest::mouseClick(remark, Qt::LeftButton);
            QTest::keyClick(remark, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(remark, text);
        };
        QTest::mouseClick(editing->cmdEdit, Qt::LeftButton);
        QCOMPARE(editing->mode(), lists::RecordWindow::Editing);
        retype(QStringLiteral("typed"));

        const QString file = data::session().DataFilePath;
        const QString copy = home() + "/copy.dat";
        QVERIFY(writeReplacement(copy, {QStringLiteral("UPDATE \"分销客户\" SET \"备注\" = '新'"),
                                        QStringLiteral("UPDATE \"FCKC\" SET \"备注\" = '新'")}));
        QVERIFY(replaceDataFileWith(copy));

        {
            // Where an alert takes the activation (offscreen), the window's question about
            // leaving an edit comes first: it is answered Yes too, back to the window.
            MessageBoxScript script;
            script.answer(Answer::Yes).answer(Answer::Yes);
            QTest::mouseClick(editing->cmdEdit, Qt::LeftButton); // 确定: the replaced file refuses
            QTRY_VERIFY(boxTexts(script).contains(data::ReopenQuestion()));
            QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(QLatin1Char('|'))));
        }
        QVERIFY(alertTexts().contains(QStringLiteral("数据文件已重新打开。")));
        QVERIFY(alertTexts().contains(lists::ReopenedWhileEditingText));
        for (lists::RecordWindow* r : {static_cast<lists::RecordWindow*>(customers), static_cast<lists::RecordWindow*>(stock)}) {
            QVERIFY(r && r->isVisible());
            QCOMPARE(r->mode(), lists::RecordWindow::Browse);
            QVERIFY(r->recordset() && r->recordset()->database() == data::Shared().MainDatabase);
            QCOMPARE(r->binder->shownValue(QStringLiteral("备注")).toString(), QStringLiteral("新"));
        }
        QCOMPARE(remark->text(), QStringLiteral("新"));

        test::clearAlerts();
        QTest::mouseClick(editing->cmdEdit, Qt::LeftButton);
        QCOMPARE(editing->mode(), lists::RecordWindow::Editing);
        retype(QStringLiteral("stored"));
        QTest::mouseClick(editing->cmdEdit, Qt::LeftButton);
        QCOMPARE(editing->mode(), lists::RecordWindow::Browse);
        QCOMPARE(alertTexts(), QStringList());
        auto check = dao::Database::open(file, data::MainPassword());
        QCOMPARE(check->scalar(stockEditing ? QStringLiteral("SELECT \"备注\" FROM \"FCKC\"")
                                            : QStringLiteral("SELECT \"备注\" FROM \"分销客户\""))
                     .toString(),
                 QStringLiteral("stored"));

        MessageBoxScript script;
        script.answer(Answer::Yes);
        QVERIFY(w.close());
        QVERIFY(!customers || !customers->isVisible());
        QVERIFY(!stock || !stock->isVisible());
    }

    // The data file replaced by another program under a customer window editing a row and a
    // document window: open and unused; used for a document (its room's list opened, a line's
    // code typed) that was cancelled; used so and closed; or holding a document being entered.
    // The customer window's 确定 fails on the replaced file, the reopen is offered and answered
    // 是. A document being entered holds the reopen up before anything closes, in words, and the
    // reopen is offered again once it is cancelled. Then the file opens again and the customer
    // window reads the new file. Three runs in a row on one main window, which then closes: the
    // windows released while a notice ran the event loop varied from run to run.
    void reopenBesideDocumentWindows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("state"); // "unused", "used", "used and closed", "entering"
        for (const data::DocumentKindInfo& k : data::DocumentKinds())
            for (const char* state : {"unused", "used", "used and closed", "entering"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(k.caption, QLatin1String(state))))
                    << int(k.kind) << QString::fromLatin1(state);
    }
    void reopenBesideDocumentWindows()
    {
        QFETCH(int, kind);
        QFETCH(QString, state);
        const data::DocumentKindInfo& info = data::KindInfo(data::DocumentKind(kind));
        const bool entering = state == QLatin1String("entering");
        const QString held = data::ReopenHeldByEntryText(info.caption);
        const QString reopened = QStringLiteral("数据文件已重新打开。");
        saveOption("AutoBackUp", QStringLiteral("0")); // the exit asks nothing else
        fillShop();
        const QString replacement = m_replacements.filePath(QStringLiteral("replacement.dat"));
        if (!QFile::exists(replacement))
            QVERIFY(writeReplacement(replacement, {QStringLiteral("UPDATE \"分销客户\" SET \"备注\" = '新'")}));
        TestMain w;
        loadSignedOn(w);
        QPointer<masterdata::fZLKeHu> customers = new masterdata::fZLKeHu(&w);
        customers->setAttribute(Qt::WA_DeleteOnClose);
        customers->show();
        QVERIFY(QTest::qWaitForWindowExposed(customers));
        const lists::ListRoute* route = lists::FindListRoute(info.headerTable);
        QVERIFY(route && route->show && route->document);

        for (int run = 1; run <= 3; ++run) {
            const dao::Database* old = data::Shared().MainDatabase;
            QPointer<documents::DocumentWindowBase> doc;
            openFromMenu(w, *route, doc);
            if (QTest::currentTestFailed())
                return;
            if (state != QLatin1String("unused")) {
                ui::MessageBoxScript script; // what the document asks on the way: its defaults
                beginDocument(*doc);
                if (QTest::currentTestFailed())
                    return;
                if (!entering) {
                    QTest::mouseClick(doc->cmdCancel(), Qt::LeftButton);
                    QCOMPARE(doc->mode(), 0);
                }
                if (state == QLatin1String("used and closed")) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
                    QTRY_VERIFY(!doc || !doc->isVisible());
                }
            }

            // The customer window's row opened for editing, from the main window as it stands:
            // the clicks and keys go to its controls.
            QTest::mouseClick(customers->cmdEdit, Qt::LeftButton);
            QCOMPARE(customers->mode(), lists::RecordWindow::Editing);
            QTest::keyClick(customers->txtBeiZhu, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(customers->txtBeiZhu, QStringLiteral("typed"));

            QVERIFY(replaceDataFileWith(replacement));
            test::clearAlerts();
            {
                // Yes to the reopen, and to a question about leaving the document where the
                // platform moves the activation.
                ui::MessageBoxScript script;
                for (int i = 0; i < 6; ++i)
                    script.answer(Answer::Yes);
                QTest::mouseClick(customers->cmdEdit, Qt::LeftButton); // 确定: the replaced file refuses
                QTRY_VERIFY(boxTexts(script).contains(data::ReopenQuestion()));
                if (entering) {
                    heldUntilCancelled(doc, held, old, script,
                                       [&] { QTest::mouseClick(customers->cmdEdit, Qt::LeftButton); }); // 确定 again
                    if (QTest::currentTestFailed())
                        return;
                }
                QTRY_VERIFY(alertTexts().contains(reopened));
                QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(QLatin1Char('|'))));
            }
            QCOMPARE(alertTexts().contains(held), entering);
            // The words that said the file was not reopened do not stand beside the words that
            // say it was.
            QVERIFY2(!toastShowing(held), "the held words still stand after the reopen");
            QVERIFY(data::Shared().MainDatabase != old);
            QTRY_VERIFY(!doc);
            QVERIFY(customers && customers->isVisible());
            QCOMPARE(customers->mode(), lists::RecordWindow::Browse);
            QVERIFY(customers->recordset() && customers->recordset()->database() == data::Shared().MainDatabase);
            QCOMPARE(customers->txtBeiZhu->text(), QStringLiteral("新"));
        }

        ui::MessageBoxScript script;
        script.answer(Answer::Yes);
        QVERIFY(w.close());
        QCOMPARE(boxTexts(script).join(QLatin1Char('|')), QStringLiteral("退出系统吗"));
    }

    // A document window's own write is the first to meet a data file another program replaced
    // (a separate process moves a copy over it): 冲销 (删除 for the plan) of the stored document
    // it shows, 修改 then 确定, or 新增 with a line then 确定, in each kind's window as the menu
    // opens it. The refusal is told whole first (the engine's error, the kind's words, the list
    // read again), and only then, with no handler of any document window running and no loop
    // turned by the program, is the reopen offered. 是 reopens (a document being entered holds
    // it, in words, until 取消), three runs in one program, which then closes; 否 leaves the
    // program on the old file and the new one as it was.
    void reopenAfterDocumentWrite_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("action"); // "remove", "edit", "new"
        QTest::addColumn<bool>("yes");
        for (const data::DocumentKindInfo& k : data::DocumentKinds())
            for (const char* action : {"remove", "edit", "new"}) {
                const bool plan = k.kind == data::DocumentKind::PurchasePlan;
                const QString shown = QString::fromLatin1(action) == QLatin1String("remove")
                    ? (plan ? QStringLiteral("删除") : QStringLiteral("冲销"))
                    : QString::fromLatin1(action) == QLatin1String("edit") ? QStringLiteral("修改") : QStringLiteral("新增");
                for (bool yes : {true, false})
                    if (yes || plan || k.kind == data::DocumentKind::StockIn)
                        QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(k.caption, shown, yes ? "是" : "否")))
                            << int(k.kind) << QString::fromLatin1(action) << yes;
            }
    }
    void reopenAfterDocumentWrite()
    {
        QFETCH(int, kind);
        QFETCH(QString, action);
        QFETCH(bool, yes);
        const data::DocumentKind k = data::DocumentKind(kind);
        const data::DocumentKindInfo& info = data::KindInfo(k);
        const bool moves = info.effect != data::StockEffect::None;
        const QString reopened = QStringLiteral("数据文件已重新打开。");
        const QString listAgain = QStringLiteral("数据表已被重新打开！");
        // What can and cannot be done about the document being entered, said as it is.
        const QString held = QStringLiteral("数据文件没有重新打开：“%1”窗口中正在录入或修改的单据已不能保存到旧文件。"
                                            "请记下单据内容后按“取消”，本程序随即再次询问是否重新打开；"
                                            "重新打开后再重新录入该单据。")
                                 .arg(info.caption);
        saveOption("AutoBackUp", QStringLiteral("0")); // the exit asks nothing else
        fillShop();
        for (const data::DocumentKindInfo& each : data::DocumentKinds())
            QVERIFY(storeDocumentOf(each.kind));
        // Opened again: the shared lists (the rooms' among them) are read when the file opens.
        data::Shared().release();
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
        const QString replacement = m_replacements.filePath(QStringLiteral("documents.dat"));
        if (!QFile::exists(replacement))
            QVERIFY(writeReplacement(replacement, {}));
        const QByteArray asReplaced = fileHash(replacement);
        TestMain w;
        loadSignedOn(w);

        // The reopen as the main window installed it, watched: what runs around it when it runs.
        const std::function<void()> reopen = data::DataFileReopener();
        QVERIFY(reopen);
        QStringList faults;
        QStringList toldBefore;
        data::SetDataFileReopener([&] {
            if (documents::DocumentWindowBase::HandlersRunning() != 0)
                faults << QStringLiteral("reopened inside a document window's handler");
            if (QThread::currentThread()->loopLevel() != 0 || ui::EventLoopTurns() != 0)
                faults << QStringLiteral("reopened inside a loop turned by the program");
            toldBefore = alertTexts();
            reopen();
        });
        const auto restore = qScopeGuard([reopen] { data::SetDataFileReopener(reopen); });

        // What the refusal tells, in order: the engine's error, then the kind's own words.
        const QString refused = QStringLiteral("错误号：") + QString::number(dao::ErrorNumber::ReadOnly);
        QStringList words{refused};
        if (action == QLatin1String("remove") && moves)
            words << data::VoidRefusedText(k);
        if (action == QLatin1String("edit")) {
            if (moves)
                words << data::EditStockFailedText(QStringLiteral("01"), QStringLiteral("阿莫西林胶囊"));
            words << listAgain;
        }
        const auto told = [&](const QStringList& alerts) {
            QStringList seen;
            for (const QString& a : alerts) {
                const QString as = a.startsWith(refused) ? refused : a;
                if (seen.size() < words.size() && as == words.at(seen.size()))
                    seen << as;
            }
            return seen == words;
        };

        const lists::ListRoute* route = lists::FindListRoute(info.headerTable);
        QVERIFY(route && route->show && route->document);
        for (int run = 1; run <= (yes ? 3 : 1); ++run) {
            const dao::Database* old = data::Shared().MainDatabase;
            QPointer<documents::DocumentWindowBase> doc;
            openFromMenu(w, *route, doc);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(doc->mode(), 0);
            QVERIFY2(!doc->txtDanHao()->text().isEmpty(), "no stored document shown");
            const ShownEntry entry = shownEntry(*doc);

            QVERIFY(replaceDataFileWith(replacement));
            test::clearAlerts();
            faults.clear();
            toldBefore.clear();
            {
                ui::MessageBoxScript script; // the window's own question, 是
                script.answer(Answer::Yes);
                if (action == QLatin1String("remove")) {
                    auto* remove = qobject_cast<QAbstractButton*>(doc->control(doc->kindUi().removeButton));
                    QVERIFY(remove && remove->isEnabled());
                    QTest::mouseClick(remove, Qt::LeftButton);
                } else if (action == QLatin1String("edit")) {
                    QTest::mouseClick(doc->cmdEdit(), Qt::LeftButton);
                    QCOMPARE(doc->mode(), 2);
                    QTest::mouseClick(doc->cmdEdit(), Qt::LeftButton); // 确定
                } else {
                    QTest::mouseClick(doc->cmdNew(), Qt::LeftButton);
                    QCOMPARE(doc->mode(), 1);
                    typeEntryAgain(*doc, entry);
                    for (int press = 0; press < 4 && doc && doc->mode() == 1 && !told(alertTexts()); ++press)
                        QTest::mouseClick(doc->cmdNew(), Qt::LeftButton); // 确定
                }
            }
            QVERIFY2(told(alertTexts()), qPrintable(alertTexts().join(QLatin1Char('|'))));
            QVERIFY(doc);
            QCOMPARE(doc->mode(), action == QLatin1String("new") ? 1 : 0);

            ui::MessageBoxScript script;
            script.answer(yes ? Answer::Yes : Answer::No);
            for (int i = 0; i < 5; ++i) // a question about leaving the document, where the platform moves the activation
                script.answer(Answer::Yes);
            QTRY_VERIFY(boxTexts(script).contains(data::ReopenQuestion()));
            if (!yes) {
                QVERIFY(data::Shared().MainDatabase == old);
                QVERIFY(doc && doc->isVisible());
                QCOMPARE(doc->mode(), action == QLatin1String("new") ? 1 : 0);
                if (action == QLatin1String("new")) {
                    QCOMPARE(doc->mfG()->textMatrix(1, 1), QStringLiteral("2030011"));
                    QTest::mouseClick(doc->cmdCancel(), Qt::LeftButton);
                    QCOMPARE(doc->mode(), 0);
                }
                QVERIFY(!alertTexts().contains(reopened));
                QCOMPARE(fileHash(data::session().DataFilePath), asReplaced);
                QCOMPARE(boxTexts(script).count(data::ReopenQuestion()), 1);
                QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('|'))));
                return;
            }
            if (action == QLatin1String("new")) {
                heldUntilCancelled(doc, held, old, script, [&] { QTest::mouseClick(doc->cmdNew(), Qt::LeftButton); }); // 确定 again
                if (QTest::currentTestFailed())
                    return;
            }
            QTRY_VERIFY(alertTexts().contains(reopened));
            QVERIFY2(!toastShowing(held), "the held words still stand after the reopen");
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('|'))));
            QVERIFY2(told(toldBefore), qPrintable(toldBefore.join(QLatin1Char('|'))));
            QVERIFY(data::Shared().MainDatabase != old);
            QTRY_VERIFY(!doc);
            QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(QLatin1Char('|'))));
        }

        ui::MessageBoxScript script;
        script.answer(Answer::Yes);
        QVERIFY(w.close());
        QCOMPARE(boxTexts(script).join(QLatin1Char('|')), QStringLiteral("退出系统吗"));
    }

    // The reopen offer, held back by the customer window's refused 确定 (its notice turned the
    // loop), finds a question box or the query designer up: it waits for it to close and comes
    // then, as the event loop runs again. A notice standing on screen until the clerk presses its
    // 确定 (a printer's) holds nothing: neither does any window that is not modal.
    void reopenOfferWaitsForBoxes_data()
    {
        QTest::addColumn<QString>("up"); // "question", "query designer", "notice"
        QTest::newRow("question") << "question";
        QTest::newRow("query designer") << "query designer";
        QTest::newRow("notice waiting for 确定") << "notice";
    }
    void reopenOfferWaitsForBoxes()
    {
        QFETCH(QString, up);
        fillShop();
        QVERIFY(storeDocumentOf(data::DocumentKind::StockIn)); // 过滤 has a list to filter
        data::Shared().release();
        QCOMPARE(data::OpenDataFile(), data::OpenResult::Opened);
        const QString replacement = m_replacements.filePath(QStringLiteral("boxes.dat"));
        if (!QFile::exists(replacement))
            QVERIFY(writeReplacement(replacement, {}));
        TestMain w;
        loadSignedOn(w);
        QPointer<masterdata::fZLKeHu> customers = new masterdata::fZLKeHu(&w);
        customers->setAttribute(Qt::WA_DeleteOnClose);
        customers->show();
        QVERIFY(QTest::qWaitForWindowExposed(customers));
        QPointer<documents::DocumentWindowBase> doc;
        if (up == QLatin1String("query designer")) {
            const lists::ListRoute* route = lists::FindListRoute(QStringLiteral("入库资料"));
            QVERIFY(route && route->show && route->document);
            route->show();
            doc = dynamic_cast<documents::DocumentWindowBase*>(route->document());
            QVERIFY(doc && doc->cmdFind()->isEnabled());
        }
        QPointer<alerts::fPopTip> notice;
        if (up == QLatin1String("notice")) {
            notice = alerts::cMsg::instance().ShowNotice(data::fMain(), QStringLiteral("打印机“前台”已暂停，单据尚未打印。"), 0,
                                                         alerts::AlertSoundWarning);
            QVERIFY(notice && notice->isVisible());
        }
        QTest::mouseClick(customers->cmdEdit, Qt::LeftButton);
        QCOMPARE(customers->mode(), lists::RecordWindow::Editing);
        QTest::keyClick(customers->txtBeiZhu, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(customers->txtBeiZhu, QStringLiteral("typed"));
        QVERIFY(replaceDataFileWith(replacement));

        // What stands when the reopen runs.
        const std::function<void()> reopen = data::DataFileReopener();
        QVERIFY(reopen);
        QStringList atReopen;
        data::SetDataFileReopener([&] {
            if (QApplication::activeModalWidget())
                atReopen << QStringLiteral("modal window up");
            if (QThread::currentThread()->loopLevel() != 0 || ui::EventLoopTurns() != 0)
                atReopen << QStringLiteral("inside a loop");
            if (notice && notice->isVisible())
                atReopen << QStringLiteral("notice up");
            reopen();
        });
        const auto restore = qScopeGuard([reopen] { data::SetDataFileReopener(reopen); });

        ui::MessageBoxScript script;
        for (int i = 0; i < 4; ++i)
            script.answer(Answer::Yes);
        QTest::mouseClick(customers->cmdEdit, Qt::LeftButton); // 确定: the replaced file refuses
        // The box stays up for a few of the offer's looks, then goes as the clerk would close it.
        bool askedWhileUp = false;
        const auto closeLater = [&](QDialog* box) {
            QTimer::singleShot(3 * ui::LookAgainEvery, box, [&, box] {
                askedWhileUp = boxTexts(script).contains(data::ReopenQuestion());
                box->reject();
            });
        };
        if (up == QLatin1String("question")) {
            QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("是否打印该单据？"),
                            QMessageBox::Yes | QMessageBox::No, &w);
            closeLater(&box);
            box.exec();
            QVERIFY(!askedWhileUp);
        } else if (up == QLatin1String("query designer")) {
            QTimer::singleShot(0, &w, [&] {
                auto* designer = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                QVERIFY(designer);
                closeLater(designer);
            });
            QTest::mouseClick(doc->cmdFind(), Qt::LeftButton);
            QVERIFY(!askedWhileUp);
        }
        QTRY_VERIFY(boxTexts(script).contains(data::ReopenQuestion()));
        QTRY_VERIFY(alertTexts().contains(QStringLiteral("数据文件已重新打开。")));
        QCOMPARE(atReopen, up == QLatin1String("notice") ? QStringList{QStringLiteral("notice up")} : QStringList());
        QVERIFY(customers && customers->recordset()->database() == data::Shared().MainDatabase);
        if (notice)
            notice->dismiss();
    }

    // A record window of the main window adding a row refuses to close, and keeps the whole
    // program open before anything is asked, as a document window does; back in browse mode it
    // closes with the program.
    void recordWindowAddingKeepsTheProgramOpen()
    {
        TestMain w;
        loadSignedOn(w);
        QPointer<masterdata::fZLcangKu> rooms = new masterdata::fZLcangKu(&w);
        rooms->setAttribute(Qt::WA_DeleteOnClose);
        rooms->show();
        QVERIFY(QTest::qWaitForWindowExposed(rooms));
        QTest::mouseClick(rooms->cmdNew, Qt::LeftButton);
        QCOMPARE(rooms->mode(), lists::RecordWindow::Adding);
        test::clearAlerts();
        {
            MessageBoxScript script;
            QVERIFY(!w.close());
            QVERIFY(script.shown().isEmpty());
        }
        QVERIFY(w.isVisible());
        QVERIFY(rooms && rooms->isVisible());
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("在增加或修改数据时,必须确定此操作再执行其它操作或退出!"
                                                          "您可以按下‘取消’或‘确定’按扭。")});
        QCOMPARE(seats(data::session().DataFilePath, "admin", os::ComputerName()), 1);

        QTest::mouseClick(rooms->cmdCancel, Qt::LeftButton);
        MessageBoxScript script;
        script.answer(Answer::Yes);
        QVERIFY(w.close());
        QVERIFY(!rooms || !rooms->isVisible());
    }

    // A record window's 确定 of an edit that the data file itself refuses, whatever the row holds:
    // a file replaced under the program whose reopen is answered 否, a replacement the reopen
    // (是) cannot open (another key, an empty file), a full file system (no page more). The row
    // stays open with what was typed and 确定 enabled; 取消 is enabled and leads back to the row
    // as stored, saying that the edit was not saved; with a refused row open the program closes,
    // saying the same, instead of holding the clerk there; and once space is freed 确定 saves.
    void refusedRowCanBeLeft_data()
    {
        QTest::addColumn<bool>("rooms");       // 库房资料, else 客户资料
        QTest::addColumn<QString>("refusal");  // "replaced", "other key", "empty", "full", "full, freed"
        QTest::addColumn<QStringList>("told"); // the refusal's alerts; %1 the data file
        const QString replaced =
            QStringLiteral("错误号：3027\n数据文件是只读的或已被其他程序替换，不能写入。请关闭本程序后重新打开。");
        const QString unopened = QStringLiteral("'%1'不是本系统的数据文件，或是用其他密码加密的，或文件开头已损坏");
        const QString full = QStringLiteral("错误号：3000\n磁盘已满，数据没有保存。");
        for (const bool rooms : {false, true}) {
            const QString window = rooms ? QStringLiteral("库房资料, ") : QStringLiteral("客户资料, ");
            QTest::newRow(qPrintable(window + "replaced, 否")) << rooms << "replaced" << QStringList{replaced};
            QTest::newRow(qPrintable(window + "replacement of another key"))
                << rooms << "other key" << QStringList{replaced, QStringLiteral("错误号：3031\n") + unopened};
            QTest::newRow(qPrintable(window + "empty replacement"))
                << rooms << "empty" << QStringList{replaced, QStringLiteral("错误号：3343\n") + unopened};
            QTest::newRow(qPrintable(window + "full file system")) << rooms << "full" << QStringList{full};
            QTest::newRow(qPrintable(window + "full file system, space freed")) << rooms << "full, freed" << QStringList{full};
        }
    }
    void refusedRowCanBeLeft()
    {
        QFETCH(bool, rooms);
        QFETCH(QString, refusal);
        QFETCH(QStringList, told);
        for (QString& t : told)
            t = t.contains(QLatin1String("%1")) ? t.arg(data::session().DataFilePath) : t;
        const bool full = refusal.startsWith(QLatin1String("full"));
        const QString table = rooms ? QStringLiteral("库房资料") : QStringLiteral("分销客户");
        saveOption("AutoBackUp", QStringLiteral("0")); // the exit asks nothing else
        dao::Database& db = *data::Shared().MainDatabase;
        db.execute(QStringLiteral("DELETE FROM \"%1\"").arg(table));
        db.execute(QStringLiteral("INSERT INTO \"%1\" (\"编号\", \"名称\", \"备注\") VALUES ('01', '甲', '旧')").arg(table));
        if (full) {
            // Rows after it, each added at the end, leave every page of the table but the last
            // as full as a row of theirs allows: a remark of 255 characters no longer fits the
            // page of the row edited, nor its neighbours, and needs a page more.
            for (int i = 2; i < 60; ++i)
                db.execute(QStringLiteral("INSERT INTO \"%1\" (\"编号\", \"名称\", \"备注\") VALUES (?, ?, ?)").arg(table),
                           {QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("填充%1").arg(i),
                            QString(60, QChar(0x586B))});
        }
        const auto stored = [&] {
            return data::Shared().MainDatabase->scalar(QStringLiteral("SELECT \"备注\" FROM \"%1\" WHERE \"编号\" = '01'").arg(table))
                .toString();
        };

        TestMain w;
        loadSignedOn(w);
        QPointer<lists::RecordWindow> window;
        QLineEdit* remark = nullptr;
        if (rooms) {
            auto* r = new masterdata::fZLcangKu(&w);
            remark = r->txtBeiZhu;
            window = r;
        } else {
            auto* c = new masterdata::fZLKeHu(&w);
            remark = c->txtBeiZhu;
            window = c;
        }
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(remark->text(), QStringLiteral("旧"));

        if (full) {
            // The file may grow by no page (the engine's own limit, as a full file system stops it).
            QCOMPARE(db.scalar(QStringLiteral("PRAGMA freelist_count")).toInt(), 0);
            db.execute(QStringLiteral("PRAGMA max_page_count = %1").arg(db.scalar(QStringLiteral("PRAGMA page_count")).toInt()));
        } else {
            const QString copy = home() + "/copy.dat";
            if (refusal == QLatin1String("replaced")) {
                QVERIFY(writeReplacement(copy, {}));
            } else if (refusal == QLatin1String("other key")) {
                dao::Database::create(copy, QStringLiteral("别的密码"))->execute(QStringLiteral("CREATE TABLE t(a)"));
            } else {
                QFile f(copy);
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
            QVERIFY(replaceDataFileWith(copy));
        }

        MessageBoxScript script;
        for (int i = 0; i < 2; ++i) // the reopen, offered at each refusal: 是 where it cannot open
            script.answer(refusal == QLatin1String("replaced") ? Answer::No : Answer::Yes);
        // The remark retyped as a clerk does: a click into it, its text selected and replaced.
        const auto type = [&](const QString& text) {
            if (QGuiApplication::platformName() == QLatin1String("xcb")) {
                // A real click, as the clerk's: the window manager gives the window the keyboard
                // whichever window it gave it last.
                QVERIFY(test::click(remark->mapToGlobal(remark->rect().center())));
                QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(remark), 30000);
            } else {
                window->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(window));
                QTest::mouseClick(remark, Qt::LeftButton);
                QCOMPARE(QApplication::focusWidget(), remark);
            }
            QTest::keyClick(remark, Qt::Key_A, Qt::ControlModifier);
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(remark->text(), text);
        };
        int offers = 0;
        const auto refusedEdit = [&](const QString& text) {
            QTest::mouseClick(window->cmdEdit, Qt::LeftButton);
            QCOMPARE(window->mode(), lists::RecordWindow::Editing);
            type(text);
            if (QTest::currentTestFailed())
                return;
            test::clearAlerts();
            QTest::mouseClick(window->cmdEdit, Qt::LeftButton); // 确定
            if (!full) {
                ++offers;
                QTRY_COMPARE(boxTexts(script).count(data::ReopenQuestion()), offers);
            }
            QTRY_COMPARE(alertTexts(), told);
            QCOMPARE(window->mode(), lists::RecordWindow::Editing);
            QCOMPARE(remark->text(), text);
            QVERIFY(window->cmdEdit->isEnabled());
            QVERIFY(window->cmdCancel->isEnabled());
            QCOMPARE(stored(), QStringLiteral("旧"));
        };
        const QString notSaved = QStringLiteral("正在修改的记录没有保存。");
        const QString typed = QString(255, QChar(0x6EE1));
        refusedEdit(typed);
        if (QTest::currentTestFailed())
            return;
        window->grab().save(test::shotPath(QStringLiteral("refusedrow/%1%2.png").arg(rooms ? "rooms-" : "customers-", refusal)));

        test::clearAlerts();
        QTest::mouseClick(window->cmdCancel, Qt::LeftButton);
        QCOMPARE(window->mode(), lists::RecordWindow::Browse);
        QCOMPARE(remark->text(), QStringLiteral("旧"));
        QCOMPARE(alertTexts(), QStringList{notSaved});
        QVERIFY(!window->cmdCancel->isEnabled());

        refusedEdit(typed);
        if (QTest::currentTestFailed())
            return;
        if (refusal == QLatin1String("full, freed")) {
            db.execute(QStringLiteral("PRAGMA max_page_count = 1073741823"));
            test::clearAlerts();
            QTest::mouseClick(window->cmdEdit, Qt::LeftButton); // 确定, the same row again
            QCOMPARE(window->mode(), lists::RecordWindow::Browse);
            QCOMPARE(alertTexts(), QStringList());
            QCOMPARE(stored(), typed);
            QCOMPARE(remark->text(), typed);
        }

        const bool rowOpen = refusal != QLatin1String("full, freed");
        if (rowOpen) {
            // Nothing typed is dropped before the clerk decides. Another record window adding a
            // row, opened after this one, still refuses the close before anything is asked.
            {
                // Going to another window, the clerk may be asked back to the row: 否.
                MessageBoxScript leave;
                for (int i = 0; i < 3; ++i)
                    leave.answer(Answer::No);
                QPointer<lists::RecordWindow> other;
                if (rooms)
                    other = new masterdata::fZLKeHu(&w);
                else
                    other = new masterdata::fZLcangKu(&w);
                other->setAttribute(Qt::WA_DeleteOnClose);
                other->show();
                QVERIFY(QTest::qWaitForWindowExposed(other));
                QTest::mouseClick(other->cmdNew, Qt::LeftButton);
                QCOMPARE(other->mode(), lists::RecordWindow::Adding);
                test::clearAlerts();
                QVERIFY(!w.close());
                QVERIFY2(!boxTexts(leave).contains(QStringLiteral("退出系统吗")), "the exit was asked");
                QVERIFY(other && other->isVisible());
                QTest::mouseClick(other->cmdCancel, Qt::LeftButton);
                QCOMPARE(other->mode(), lists::RecordWindow::Browse);
            }
            QVERIFY(window && window->isVisible());
            QCOMPARE(window->mode(), lists::RecordWindow::Editing);
            QCOMPARE(remark->text(), typed);
            QVERIFY(!alertTexts().contains(notSaved));

            // The exit question comes before the refused row is dropped: 否 keeps the program
            // open and the row as typed.
            {
                MessageBoxScript exit;
                exit.answer(Answer::No);
                test::clearAlerts();
                QVERIFY(!w.close());
                QCOMPARE(boxTexts(exit), QStringList{QStringLiteral("退出系统吗")});
            }
            QVERIFY(w.isVisible());
            QVERIFY(window && window->isVisible());
            QCOMPARE(window->mode(), lists::RecordWindow::Editing);
            QCOMPARE(remark->text(), typed);
            QVERIFY(window->cmdEdit->isEnabled());
            QCOMPARE(alertTexts(), QStringList());
            QCOMPARE(stored(), QStringLiteral("旧"));
        }

        // 是: the row is dropped, in words, and the program ends.
        MessageBoxScript exit;
        exit.answer(Answer::Yes); // 退出系统吗
        test::clearAlerts();
        QVERIFY(w.close());
        QVERIFY(!window || !window->isVisible());
        QCOMPARE(alertTexts(), rowOpen ? QStringList{notSaved} : QStringList());
        QCOMPARE(boxTexts(exit), QStringList{QStringLiteral("退出系统吗")});
        QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(QLatin1Char('|'))));
        QVERIFY2(exit.unexpected().isEmpty(), qPrintable(exit.unexpected().join(QLatin1Char('|'))));
    }

    void compactionThatLosesRows_data()
    {
        QTest::addColumn<bool>("keep"); // the answer to the question whether to keep the rebuilt file
        QTest::newRow("rebuilt file kept") << true;
        QTest::newRow("original put back") << false;
    }

    // A compaction that could not bring back every row asks which file stays, and the program
    // stops. Kept, its seat is signed off in the rebuilt file; put back, nothing is written into
    // the original, which stays byte for byte as it was.
    void compactionThatLosesRows()
    {
        QFETCH(bool, keep);
        const QString file = data::session().DataFilePath;
        TestMain w;
        loadSignedOn(w);
        test::AddSaleBeyondTheMoneyRange(file);
        const QByteArray damaged = fileHash(file);
        MessageBoxScript script;
        script.answer(keep ? Answer::Yes : Answer::No);
        w.BackUp(true);

        QVERIFY(script.unexpected().isEmpty());
        QCOMPARE(boxTexts(script).size(), 1);
        QVERIFY2(boxTexts(script).first().contains(QStringLiteral("表'药品销售'：单号=XS2603010，")),
                 qPrintable(boxTexts(script).first()));
        QVERIFY(!w.isVisible());
        QVERIFY(w.unloadRequested());
        if (keep) {
            QCOMPARE(seats(file, "admin", os::ComputerName()), 0);
            QVERIFY(data::CheckDataFile(file).isEmpty());
        } else {
            QCOMPARE(fileHash(file), damaged);
        }
    }

    // Whatever stops a compaction, the clerk learns why in the system's words, not by an error
    // number; the file is as it was and the program carries on with it.
    void compactionStoppedSaysWhy()
    {
        const QString file = data::session().DataFilePath;
        TestMain w;
        loadSignedOn(w);
        data::SetMaintenanceHeldHook([] { throw rt::OverflowError(); });
        const auto unhook = qScopeGuard([] { data::SetMaintenanceHeldHook({}); });
        MessageBoxScript script;
        w.BackUp(true);
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("压缩数据失败，数据文件未改动：有数值超出本系统的范围（溢出）")});
        QVERIFY(w.isVisible());
        QVERIFY(!w.unloadRequested());
        QVERIFY(data::Shared().isOpen());
        QCOMPARE(seats(file, "admin", os::ComputerName()), 1);
    }

    void compaction_data()
    {
        QTest::addColumn<bool>("otherSeat");
        QTest::addColumn<bool>("clear"); // the answer to the question about the other seat
        QTest::newRow("alone: compacted") << false << false;
        QTest::newRow("another seat listed, kept: refused") << true << false;
        QTest::newRow("another seat listed, cleared: compacted") << true << true;
    }

    // The other seat's row is no program's (nothing else has the file open): the operator is
    // asked whether to clear it. Kept, the compaction is refused and the program carries on
    // with its seat; done, the program stops with its seat signed off in the new file.
    void compaction()
    {
        QFETCH(bool, otherSeat);
        QFETCH(bool, clear);
        const QString file = data::session().DataFilePath;
        addSeat(file, QStringLiteral("记号"), QStringLiteral("记号机"));
        if (!otherSeat) // the marker row is another seat too: take it out again for this case
            dao::Database::open(file, data::MainPassword())
                ->execute(QStringLiteral("UPDATE \"NetUser\" SET \"Computer\" = ? WHERE \"UserName\" = ?"),
                          {os::ComputerName(), QStringLiteral("记号")});
        // A backup from earlier is no part of a compaction.
        const QString backup = home() + "/qzBackUp.dat";
        m_home->makeDataFile(QString(), QStringLiteral("qzBackUp.dat"));
        const QByteArray backupHash = fileHash(backup);

        TestMain w;
        loadSignedOn(w);
        MessageBoxScript script;
        if (otherSeat)
            script.answer(clear ? ui::Answer::Yes : ui::Answer::No);
        w.BackUp(true);

        if (otherSeat) {
            QCOMPARE(boxTexts(script).size(), 1);
            QVERIFY2(boxTexts(script).first().startsWith(QStringLiteral("其他计算机上的操作员：记号（记号机）")),
                     qPrintable(boxTexts(script).first()));
        } else {
            QVERIFY(script.shown().isEmpty());
        }
        QCOMPARE(fileHash(backup), backupHash);
        QCOMPARE(AlertRecord::entries().size(), 1);
        if (otherSeat && !clear) {
            // Nothing was done: the program carries on with the file, its seat signed on.
            QVERIFY(w.isVisible());
            QVERIFY(!w.unloadRequested());
            QVERIFY(data::Shared().isOpen());
            QCOMPARE(AlertRecord::entries()[0].sound, 102);
            QVERIFY2(AlertRecord::entries()[0].text.contains(QStringLiteral("记号机")),
                     qPrintable(AlertRecord::entries()[0].text));
            QCOMPARE(seats(file, "admin", os::ComputerName()), 1);
            QCOMPARE(seats(file, QStringLiteral("记号"), QStringLiteral("记号机")), 1);
        } else {
            // The program stops, its seat signed off in the compacted file.
            QVERIFY(!w.isVisible());
            QVERIFY(w.unloadRequested());
            QCOMPARE(alertTexts(), QStringList{QStringLiteral("成功压缩数据!")});
            QCOMPARE(AlertRecord::entries()[0].sound, 103);
            QCOMPARE(seats(file, "admin", os::ComputerName()), 0);
            QCOMPARE(seats(file, QStringLiteral("记号"), otherSeat ? QStringLiteral("记号机") : os::ComputerName()),
                     otherSeat ? 0 : 1);
        }
    }
};

QTEST_MAIN(tst_fMain)
#include "tst_fmain.moc"

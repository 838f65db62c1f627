// The return window for real, offscreen: a return of each type typed through the window, the
// document value it hands to the store, then saved, edited and voided down to the batch stock
// (golden folders window-return-*); the modes, the type box and the partner label, the
// partner search with quotes and wildcards, and the key walk of the editors as a table.
#include "documents/goldenjson.h"
#include "documents/fCHkctz.h"
#include "data/document.h"
#include "data/shareddata.h"
#include "widgets/gridhelpers.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/dates.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/optionglobals.h"
#include "support/testhelpers.h"
#include "support/shots.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qz;
using qz::test::readJson;
using qz::test::same;
using namespace qz::documents;

namespace {

} // namespace

// Drives one fCHkctz window at a time against a freshly seeded data file, using clicks, key events
// and direct grid writes, then checks both the window and the rows left in the database. Before
// each test init() builds the file and openWindow() puts the window on it; cleanup() destroys them
// in the reverse order. An observer installed once for the whole run copies each document on its
// way to the store into m_handed, so a test can tell "never handed over" from "handed over and
// refused". The print and key tests are tables of small cases that use the same file and window
// set-up.
class tst_fCHkctz : public QObject {
    Q_OBJECT

private:
    // Declared before the window on purpose: members are destroyed in reverse order, so the window
    // goes before the database it was built on.
    std::unique_ptr<test::SharedDataFile> m_file;
    std::unique_ptr<fCHkctz> m_w;
    // Filled by the store observer and emptied in init(); an empty value means that no save in the
    // current test has reached the store.
    std::optional<data::Document> m_handed;

    dao::Database& db() { return m_file->db(); }
    ui::FlexGrid& grid() { return *m_w->mfG(); }

    // The old window is dropped first because it was built on the database of the file that is
    // replaced next. Everything is seeded before the shared recordsets are opened.
    void freshFile()
    {
        m_w.reset();
        m_file = std::make_unique<test::SharedDataFile>();
        auto& d = db();
        // The room table is cleared so that 01 is the only room a test can choose.
        d.execute(QStringLiteral("DELETE FROM \"库房资料\""));
        d.execute(QStringLiteral("INSERT INTO \"库房资料\"(\"编号\",\"名称\") VALUES('01','药库')"));
        // The odd names serve partnerSearch: one holds a percent sign, and in the customer insert
        // below the doubled quote stores O'Neil诊所. The amounts 100 and 7 are not zero, so a return
        // that wrongly touched or cleared them would show.
        d.execute(QStringLiteral("INSERT INTO \"供货单位\"(\"编号\",\"名称\",\"联系人\",\"发生金额\") VALUES"
                                 "('G1','供货甲','赵',100),('G2','华北(50%)公司','钱',0)"));
        d.execute(QStringLiteral("INSERT INTO \"分销客户\"(\"编号\",\"名称\",\"联系人\",\"发生金额\") VALUES"
                                 "('K1','张三药店','张',7),('K2','O''Neil诊所','李',0)"));
        d.execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\","
                                 "\"进价\",\"售价\",\"无批号\") VALUES('2030011','阿莫西林胶囊','0.25g','盒','粒',10,1.2,1.5,0)"));
        // The one batch row, 100 in stock. Its Index is room 01, code 2030011, batch K0508 and
        // cost 12 run together, which gives 012030011K050812; change one of these and stock() must
        // change with it.
        d.execute(QStringLiteral("INSERT INTO \"FCKC\"(\"Index\",\"库房\",\"编号\",\"名称\",\"规格\",\"单位\",\"批号\",\"数量\","
                                 "\"进价\",\"售价\",\"效期\") VALUES('012030011K050812','01','2030011','阿莫西林胶囊',"
                                 "'0.25g','粒','K0508',100,12,15,'2027-06-30')"));
        auto& s = data::Shared();
        // Opened only now, after the inserts, so that the look-ups work on the seeded rows.
        s.openLookupRecordsets(d);
        data::session().CurrentOperator = QStringLiteral("操作员");
        // This is the pinned day, since initTestCase() has already run when init() gets here.
        data::session().LoginDay = rt::Today();
    }

    void openWindow()
    {
        m_w = std::make_unique<fCHkctz>(db());
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    }

    // Reads the quantity by the full key of the seeded batch, so a posting to another room, batch
    // or cost leaves this number unchanged.
    double stock()
    {
        return db().scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"Index\"='012030011K050812'")).toDouble();
    }

    // Tags the three sign-off boxes so that the next click on the confirm button goes through to
    // the store in one press instead of stopping at them.
    void markSignOffs()
    {
        for (QWidget* w : {static_cast<QWidget*>(m_w->txtYaoPingKaiJi()), static_cast<QWidget*>(m_w->txtCangGuanYuan()),
                           static_cast<QWidget*>(m_w->txtQingLingRen())})
            widgets::SetControlTag(w, QStringLiteral("T"));
    }

    // Must be called before the search that opens the list: the modal dialog blocks its caller,
    // and the queued timer fires inside the dialog's own event loop. The flag is set only if a
    // dialog was up at that moment. The pointer has to stay valid until the timer has run.
    void answerNextList(bool accept, bool* shown)
    {
        QTimer::singleShot(0, [accept, shown] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                *shown = true;
                // No row is picked first, so accepting takes whatever the dialog has as its
                // current choice.
                accept ? dlg->accept() : dlg->reject();
            }
        });
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        // Pins the day that document numbers are made from; without it the expected TH2603090
        // would hold on one date only.
        rt::SetTodayForTesting(QDate(2026, 3, 9));
        // The observer is shared by the window class and captures this object, which is why
        // cleanupTestCase() takes it out again.
        DocumentWindowBase::StoreObserver() = [this](const data::Document& d) { m_handed = d; };
    }
    void init()
    {
        // The options are global, so they are put back to their defaults before each test and no
        // setting carries over from the one before.
        shell::Options() = shell::OptionGlobals();
        shell::Options().ShowDocumentStatus = true;
        // Eleven rows counting the heading row, so the last line is row 10; the key walk case that
        // adds a row depends on this.
        shell::Options().MinGridRows = 11;
        freshFile();
        m_handed.reset();
        test::clearAlerts();
    }
    void cleanup()
    {
        // A test may stop in the middle of an entry, so the edit flag is lowered before the window
        // is destroyed.
        if (m_w)
            m_w->bEdit() = false;
        m_w.reset();
        m_file.reset();
    }
    void cleanupTestCase()
    {
        DocumentWindowBase::StoreObserver() = nullptr;
        rt::ResetToday();
    }

    // Makes one run per golden folder, named after the folder, so a new case needs only a
    // directory with a case.json.
    void saveEditVoid_data()
    {
        QTest::addColumn<QString>("folder");
        const QDir dir(QStringLiteral(QZ_FIXTURES));
        for (const QString& c : dir.entryList({QStringLiteral("window-return-*")}, QDir::Dirs))
            QTest::newRow(qPrintable(c)) << dir.filePath(c);
    }
    // A return typed in, saved, edited (quantity typed over) and voided through the window; the
    // store posts in the type's direction and the window never writes a row itself.
    void saveEditVoid()
    {
        QFETCH(QString, folder);
        const QJsonObject c = readJson(folder + QStringLiteral("/case.json"));
        QVERIFY(!c.isEmpty());
        openWindow();
        QVERIFY(m_w->cmdFindKeHu()->isEnabled()); // empty window: 过滤 off, search on
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QCOMPARE(m_w->mode(), 1);
        // TH, then the pinned day as 260309, then 0 for the first return of that day.
        QCOMPARE(m_w->txtDanHao()->text(), QStringLiteral("TH2603090"));
        m_w->cboKF()->setEditText(QStringLiteral("01"));
        const QString type = c.value(QStringLiteral("type")).toString();
        // The type is set before the partner because a change of type reloads the partner list and
        // empties its box.
        m_w->cboLeiXing()->setCurrentIndex(m_w->cboLeiXing()->findText(type));
        QCOMPARE(m_w->lblGYS()->text(), type == data::ReturnToSupplier ? QStringLiteral("供货商") : QStringLiteral("客户"));
        // Two suppliers and two customers are seeded, so either type must offer at least two.
        QVERIFY(m_w->cboGYS()->count() >= 2); // the type's partners
        m_w->cboGYS()->setEditText(c.value(QStringLiteral("partner")).toString());
        const QJsonObject rows = c.value(QStringLiteral("rows")).toObject();
        int row = 0;
        // Each key is the grid row as text, and its array holds the cells from column 1 on; column
        // 0 is never written.
        for (auto r = rows.begin(); r != rows.end(); ++r) {
            row = r.key().toInt();
            const QJsonArray cells = r.value().toArray();
            for (int i = 0; i < cells.size(); ++i)
                grid().setTextMatrix(row, i + 1, cells.at(i).toString());
        }
        // The cells were written straight into the grid, past the editors, so the recalculation is
        // called by hand before the save.
        m_w->CeckMoney();
        markSignOffs();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        // Only shows that the document was handed over; whether the store accepted it is checked
        // further down through lastOutcome(). The alerts are printed on failure because they tell
        // what stopped the save.
        QVERIFY2(m_handed.has_value(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        const QJsonObject want = c.value(QStringLiteral("document")).toObject();
        QCOMPARE(m_handed->kind, data::DocumentKind::Return);
        const QJsonObject h = want.value(QStringLiteral("header")).toObject();
        // Only the fields named in the golden file are compared, so an extra header field in the
        // document passes unnoticed.
        for (auto it = h.begin(); it != h.end(); ++it)
            QVERIFY2(same(m_handed->header.value(it.key()), it.value()), qPrintable(it.key()));
        const QJsonArray lines = want.value(QStringLiteral("lines")).toArray();
        // The number of lines must match exactly, while within a line again only the listed fields
        // count.
        QCOMPARE(m_handed->lines.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            const QJsonObject l = lines.at(i).toObject();
            for (auto it = l.begin(); it != l.end(); ++it)
                QVERIFY2(same(m_handed->lines.at(i).value(it.key()), it.value()), qPrintable(it.key()));
        }
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(m_w->lastOutcome().alerts.join(QLatin1Char('|'))));
        QCOMPARE(m_w->mode(), 0);
        QCOMPARE(stock(), c.value(QStringLiteral("stockAfterSave")).toDouble());
        // No WHERE is needed, since this return is the only one in the file.
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"单据类型\" FROM \"库存退货\"")).toString(), type);
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"退货单位\" FROM \"库存退货\"")).toString(),
                 c.value(QStringLiteral("partner")).toString());
        // Fixed at one line for each golden case; a case with more rows would have to bring its
        // own count.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"退货药品\"")).toInt(), 1);
        // A return of either type leaves the partners' running amounts at their seeded 100 and 7.
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"发生金额\" FROM \"供货单位\" WHERE \"编号\"='G1'")).toDouble(), 100.0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"发生金额\" FROM \"分销客户\" WHERE \"编号\"='K1'")).toDouble(), 7.0);
        QVERIFY(!m_w->cmdFindKeHu()->isEnabled()); // documents loaded: 过滤 on
        QCOMPARE(m_w->cboLeiXing()->currentText(), type);
        QCOMPARE(m_w->lblGYS()->text(), type == data::ReturnToSupplier ? QStringLiteral("供货商") : QStringLiteral("客户"));
        m_w->grab().save(qz::test::shotPath(QStringLiteral("fchkctz.png")));

        // edit: the type stays fixed, the quantity is typed over (the stored document is shown
        // again after the save: its line is the first row)
        QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);
        QCOMPARE(m_w->mode(), 2);
        QVERIFY(!m_w->cboLeiXing()->isEnabled());
        QVERIFY(m_w->cboGYS()->isEnabled());
        QVERIFY(m_w->cmdFindKeHu()->isEnabled());
        QCOMPARE(grid().textMatrix(1, fCHkctz::ColCode), QStringLiteral("2030011"));
        grid().setRow(1);
        grid().setCol(fCHkctz::ColQty);
        // Moving the current cell may already have opened the editor; EnterCell() is called only
        // when it has not.
        if (!m_w->lineGrid().visibleEditor())
            m_w->lineGrid().EnterCell();
        QLineEdit* ed = m_w->lineGrid().txtMoney();
        QVERIFY(ed->isVisible());
        // Selected first so that the typed digits replace the old quantity; without this, typing 3
        // over 5 could give 53 or 35.
        ed->selectAll();
        QTest::keyClicks(ed, c.value(QStringLiteral("editQuantity")).toString());
        // The editor is still open here, so this click also checks that a quantity not yet left is
        // taken into the save.
        QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(m_w->lastOutcome().alerts.join(QLatin1Char('|'))));
        QCOMPARE(m_w->mode(), 0);
        QCOMPARE(stock(), c.value(QStringLiteral("stockAfterEdit")).toDouble());
        // An edit keeps the document number and does not take a new one.
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"单号\" FROM \"库存退货\"")).toString(), QStringLiteral("TH2603090"));

        // void
        {
            // The answer is queued before the click because the question is asked while the click
            // is being handled.
            ui::MessageBoxScript script;
            script.answer(ui::Answer::Yes);
            QTest::mouseClick(m_w->cmdChongXiao(), Qt::LeftButton);
        }
        QCOMPARE(stock(), c.value(QStringLiteral("stockAfterVoid")).toDouble());
        // A void removes the document and its lines from the tables, it does not just mark them.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"库存退货\"")).toInt(), 0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"退货药品\"")).toInt(), 0);
    }

    // An empty type or partner: focus on that box, nothing handed to the store; typing into
    // the type box does nothing; another type empties the partner.
    void typeAndPartnerRequired()
    {
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        m_w->cboKF()->setEditText(QStringLiteral("01"));
        // A coded line is present, so that an empty grid is not the reason for the refusals below.
        grid().setTextMatrix(1, 1, QStringLiteral("2030011"));
        QTest::keyClicks(m_w->cboLeiXing(), QStringLiteral("x"));
        QCOMPARE(m_w->cboLeiXing()->currentText(), QString());
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY(!m_handed);
        // The window's own focusWidget() remembers its focus child even when the window is not
        // active, so this test needs no activation. The type is asked for before the partner,
        // though both are empty here.
        QCOMPARE(m_w->focusWidget(), static_cast<QWidget*>(m_w->cboLeiXing()));
        m_w->cboLeiXing()->setCurrentIndex(m_w->cboLeiXing()->findText(data::ReturnFromCustomer));
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY(!m_handed);
        // Either is accepted, as an editable combo box and its line edit share the focus.
        QVERIFY(m_w->focusWidget() == m_w->cboGYS() || m_w->focusWidget() == m_w->cboGYS()->lineEdit());
        // The partner is filled in first so that the change of type has something to empty.
        m_w->cboGYS()->setEditText(QStringLiteral("张三药店"));
        m_w->cboLeiXing()->setCurrentIndex(m_w->cboLeiXing()->findText(data::ReturnToSupplier));
        QCOMPARE(m_w->cboGYS()->currentText(), QString());
        QCOMPARE(m_w->lblGYS()->text(), QStringLiteral("供货商"));
    }

    // The header walked from the keyboard: room, Tab, the type chosen with Down (a typed
    // character does nothing there), Tab on to the partner. The type box drops characters, not
    // the keys that leave it.
    void headerWalkedWithKeys()
    {
        openWindow();
        m_w->activateWindow();
        // Needed because QApplication::focusWidget() is null while no window of the program is
        // active, and each step below sends its keys there.
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier); // 新增 &N
        QCOMPARE(m_w->mode(), 1);
        QTest::mouseClick(m_w->cboKF()->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("01"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_w->cboLeiXing()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        QCOMPARE(m_w->cboLeiXing()->currentText(), QString());
        // Nothing is chosen yet, so Down takes the first entry, the return to a supplier.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(m_w->cboLeiXing()->currentText(), data::ReturnToSupplier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_w->cboGYS()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("G1"));
        // Two typed characters complete to the whole entry, code and name; that G1 is found also
        // shows that the list followed the type to the suppliers.
        QCOMPARE(m_w->cboGYS()->currentText(), QStringLiteral("G1—供货甲"));
        // Back again with Shift+Tab: the partner box with its completed text and the type box must
        // both let the focus go.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_w->cboLeiXing()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_w->cboKF()));
    }

    // The partner search by type: quotes and wildcards literal; 取消 keeps the typed text.
    void partnerSearch()
    {
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        m_w->cboLeiXing()->setCurrentIndex(m_w->cboLeiXing()->findText(data::ReturnFromCustomer));
        bool shown = false;
        m_w->cboGYS()->setEditText(QStringLiteral("O'Neil"));
        answerNextList(true, &shown);
        m_w->OnFindKeHu();
        QVERIFY(shown);
        QCOMPARE(m_w->cboGYS()->currentText(), QStringLiteral("O'Neil诊所"));

        m_w->cboGYS()->setEditText(QStringLiteral("张"));
        shown = false;
        answerNextList(false, &shown);
        m_w->OnFindKeHu();
        QVERIFY(shown);
        QCOMPARE(m_w->cboGYS()->currentText(), QStringLiteral("张")); // cancelled: as it was

        // As a wildcard this would match both customers and open the list; taken literally it
        // matches neither.
        m_w->cboGYS()->setEditText(QStringLiteral("%"));
        shown = false;
        answerNextList(false, &shown);
        m_w->OnFindKeHu();
        QVERIFY(!shown); // no customer holds a literal %
        // No dialog ran an event loop, so the timer queued for this search may still be waiting.
        // It is let go here, while nothing is open; otherwise it could reject the dialog of the
        // next search.
        QCoreApplication::processEvents();

        m_w->cboLeiXing()->setCurrentIndex(m_w->cboLeiXing()->findText(data::ReturnToSupplier));
        // Set after the type, since the change of type empties the box. The literal 50% is found
        // inside the supplier's name.
        m_w->cboGYS()->setEditText(QStringLiteral("50%"));
        shown = false;
        answerNextList(true, &shown);
        m_w->OnFindKeHu();
        QVERIFY(shown);
        QCOMPARE(m_w->cboGYS()->currentText(), QStringLiteral("华北(50%)公司"));
    }

    // A void whose batch row is gone is refused with the return's own text; the document and
    // its lines stay.
    void voidRefused()
    {
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        m_w->cboKF()->setEditText(QStringLiteral("01"));
        m_w->cboLeiXing()->setCurrentIndex(m_w->cboLeiXing()->findText(data::ReturnFromCustomer));
        m_w->cboGYS()->setEditText(QStringLiteral("张三药店"));
        // Columns 1 to 11 in order: quantity 5 in column 5, cost 12 and sale price 15 in 6 and 7,
        // three cells left empty, and the batch in 11. Cost and batch must fit the seeded row's
        // key for the posting to land on it.
        const QStringList cells{QStringLiteral("2030011"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("0.25g"),
                                QStringLiteral("粒"), QStringLiteral("5"), QStringLiteral("12"), QStringLiteral("15"),
                                QString(), QString(), QString(), QStringLiteral("K0508")};
        for (int i = 0; i < cells.size(); ++i)
            grid().setTextMatrix(1, i + 1, cells.at(i));
        m_w->CeckMoney();
        markSignOffs();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        // A customer's return adds to stock: 100 + 5 = 105.
        QCOMPARE(stock(), 105.0);
        // Takes the batch away behind the window's back, so that the void has no row to post
        // against.
        db().execute(QStringLiteral("DELETE FROM \"FCKC\""));
        test::clearAlerts();
        {
            ui::MessageBoxScript script;
            // The answers are used in the order given, so the second one belongs to the question
            // about the batch.
            script.answer(ui::Answer::Yes).answer(ui::Answer::No); // void it; do not rebuild the batch
            QTest::mouseClick(m_w->cmdChongXiao(), Qt::LeftButton);
        }
        const QString refused = QStringLiteral("由于批号药品的库存数据已删除，此单不能作废！不能返回退货前状态!");
        QVERIFY2(test::alertTexts().contains(refused), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"库存退货\"")).toInt(), 1);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"退货药品\"")).toInt(), 1);
    }

    // The print section and its modes.
    void printRoute_data()
    {
        QTest::addColumn<QString>("geShi");
        QTest::addColumn<bool>("gridList");
        QTest::addColumn<int>("mode");
        QTest::newRow("0 grid list") << QStringLiteral("0") << true << 0;
        // The format is read by its leading number, so "1 退货单" counts as 1 and gives mode 140.
        QTest::newRow("1 slip") << QStringLiteral("1 退货单") << false << 140;
        // Neither a grid list nor a mode: this format prints nothing.
        QTest::newRow("2 nothing") << QStringLiteral("2") << false << 0;
        QTest::newRow("3 no layout") << QStringLiteral("3") << false << 143;
        // An unset format behaves like 0 and prints the grid list.
        QTest::newRow("empty") << QString() << true << 0;
    }
    void printRoute()
    {
        QFETCH(QString, geShi);
        QFETCH(bool, gridList);
        QFETCH(int, mode);
        openWindow();
        QCOMPARE(m_w->kindUi().printSection, QStringLiteral("PrintTuiHuo"));
        // The route is worked out from the kind's settings and the format text alone, so nothing
        // is printed here.
        const PrintRoute r = RoutePrintFormat(m_w->kindUi(), geShi);
        QCOMPARE(r.gridList, gridList);
        QCOMPARE(r.mode, mode);
    }

    // The key walk of the editors: 1, 4, 5, 6, 7, 11, then the next row's code.
    void keyWalk_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<int>("toCol");
        QTest::newRow("code Left row 1 dropped") << 1 << 1 << int(Qt::Key_Left) << 1 << 1;
        // Going back past the code wraps to the last stop of the row above, the batch in column
        // 11; in row 1 there is no row above, so the case before stays where it is.
        QTest::newRow("code Left row 2 → batch above") << 2 << 1 << int(Qt::Key_Left) << 1 << 11;
        // The walk is not symmetric: Right from the code skips the name, while Left from the unit
        // stops at it.
        QTest::newRow("code Right → unit") << 1 << 1 << int(Qt::Key_Right) << 1 << 4;
        QTest::newRow("name Left → code") << 1 << 2 << int(Qt::Key_Left) << 1 << 1;
        QTest::newRow("name Right → quantity") << 1 << 2 << int(Qt::Key_Right) << 1 << 5;
        QTest::newRow("unit Left → name") << 1 << 4 << int(Qt::Key_Left) << 1 << 2;
        QTest::newRow("unit Right → quantity") << 1 << 4 << int(Qt::Key_Right) << 1 << 5;
        QTest::newRow("quantity Left → unit") << 1 << 5 << int(Qt::Key_Left) << 1 << 4;
        QTest::newRow("cost Right → sale") << 1 << 6 << int(Qt::Key_Right) << 1 << 7;
        QTest::newRow("sale Right → batch") << 1 << 7 << int(Qt::Key_Right) << 1 << 11;
        QTest::newRow("batch Left → sale") << 1 << 11 << int(Qt::Key_Left) << 1 << 7;
        QTest::newRow("batch Right → next code") << 1 << 11 << int(Qt::Key_Right) << 2 << 1;
        // Row 10 is the last of the eleven rows, so Down has to append row 11 before it can move
        // there, keeping the column.
        QTest::newRow("quantity Down last row adds") << 10 << 5 << int(Qt::Key_Down) << 11 << 5;
        QTest::newRow("quantity Up row 1 stays") << 1 << 5 << int(Qt::Key_Up) << 1 << 5;
    }
    void keyWalk()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(int, key);
        QFETCH(int, toRow);
        QFETCH(int, toCol);
        openWindow();
        // The walk is tested in new mode, where the cells can be edited.
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        grid().setRow(row);
        grid().setCol(col);
        if (!m_w->lineGrid().visibleEditor())
            m_w->lineGrid().EnterCell();
        QWidget* ed = m_w->lineGrid().visibleEditor();
        QVERIFY(ed);
        if (auto* le = qobject_cast<QLineEdit*>(ed))
            le->end(false);
        QTest::keyClick(ed, Qt::Key(key));
        // The grid's current cell is what counts, so the test holds whichever editor opens at the
        // target.
        QCOMPARE(grid().row(), toRow);
        QCOMPARE(grid().col(), toCol);
    }
};

// The Q_OBJECT class lives in this source file, so its generated moc code has to be included after
// it.
QTEST_MAIN(tst_fCHkctz)
#include "tst_fchkctz.moc"

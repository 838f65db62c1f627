// The stock-taking window for real, offscreen: a count typed through the editors with the
// before-count proposed from the line's own batch (also after a unit change), saved, edited and
// voided down to the batch stock (golden folders window-stocktaking-*); two lines naming one
// batch refused at the line check; the print section; the key walk as a table.
#include "documents/goldenjson.h"
#include "alerts/AlertRecord.h"
#include "documents/fCHkcpd.h"
#include "documents/pickerrules.h"
#include "data/document.h"
#include "data/documentstore.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "widgets/gridhelpers.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/optionglobals.h"
#include "support/testhelpers.h"
#include "support/shots.h"

#include <QApplication>
#include <QComboBox>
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

// Every test gets its own database file and builds its own window on it. init() makes the file,
// the test calls openWindow(), and cleanup() takes both away. The tests move through the grid with
// enter() and type with typeLine() and typeCount(). They then judge the result in three places:
// the document passed to the store observer, the window's lastOutcome(), and the tables
// themselves.
class tst_fCHkcpd : public QObject {
    Q_OBJECT

private:
    // Declared before m_w because members are destroyed in reverse order, so the window goes
    // before the database it was built on. The explicit resets in freshFile() and cleanup() keep
    // the same order.
    std::unique_ptr<test::SharedDataFile> m_file;
    std::unique_ptr<fCHkcpd> m_w;
    // Filled by the observer set in initTestCase() and emptied in init(). While it is empty, no
    // document has been handed over in this test, which is how a refusal at the line check is told
    // from one by the store.
    std::optional<data::Document> m_handed;

    // Usable only after freshFile(), which creates m_file. The reference belongs to that one file
    // and must not be kept over a reset.
    dao::Database& db() { return m_file->db(); }
    ui::FlexGrid& grid() { return *m_w->mfG(); }

    // Builds the stock every test starts from: one room, 01, and one drug in two batches, P3 with
    // 6 片 and P4 with 30 片. The window is dropped first because it was built on the database of
    // the file about to be replaced.
    void freshFile()
    {
        m_w.reset();
        m_file = std::make_unique<test::SharedDataFile>();
        auto& d = db();
        // Rooms already in the new file are removed so that 01 is the only one.
        d.execute(QStringLiteral("DELETE FROM \"库房资料\""));
        d.execute(QStringLiteral("INSERT INTO \"库房资料\"(\"编号\",\"名称\") VALUES('01','药库')"));
        // The ratio is 3 片 to the 盒, and 进价 is the cost of one 片: typeLine() expects 12.000 on a
        // line counted in 片.
        d.execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\","
                                 "\"进价\",\"售价\",\"无批号\") VALUES('2030022','三片装','1g','盒','片',3,12,15,0)"));
        // two batches of the drug: only P3 is counted
        d.execute(QStringLiteral("INSERT INTO \"FCKC\"(\"Index\",\"库房\",\"编号\",\"名称\",\"单位\",\"批号\",\"数量\",\"进价\") VALUES"
                                 "('012030022P312','01','2030022','三片装','片','P3',6,12),"
                                 "('012030022P412','01','2030022','三片装','片','P4',30,12)"));
        // The shared recordsets and session outlive a test, so they are pointed at the new
        // database each time. They are opened after the inserts because the room list is a
        // snapshot, which shows the rows as they were when it was opened.
        auto& s = data::Shared();
        s.StoreRoomRs = d.openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
        s.DrugCatalogRs = d.openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        s.StockRs = d.openRecordset(QStringLiteral("FCKC"), dao::RecordsetType::Table);
        data::session().CurrentOperator = QStringLiteral("操作员");
        data::session().LoginDay = rt::Today();
    }

    void openWindow()
    {
        m_w = std::make_unique<fCHkcpd>(db());
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    }

    // Makes a cell current and sees to it that its editor is up. EnterCell() is called only if the
    // move left no editor visible, so an editor that did open is not entered twice. Callers also
    // use the move to leave the previous cell, which is what brings the before-count up to date
    // after a batch or unit change.
    void enter(int row, int col)
    {
        grid().setRow(row);
        grid().setCol(col);
        if (!m_w->lineGrid().visibleEditor())
            m_w->lineGrid().EnterCell();
    }

    // Finds the row by batch number alone, which is enough while no two stock rows share a batch
    // number. A test that must hit one exact row asks by "Index" instead.
    double stock(const QString& batch)
    {
        return db().scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"批号\"=?"), {batch}).toDouble();
    }

    // Types a line as a clerk does: the code (the look-up fills the row), the batch, then on.
    void typeLine(int row, const QString& batch, const QString& cost = QStringLiteral("12.000"))
    {
        enter(row, fCHkcpd::ColCode);
        // No Enter is sent after the code. The comparisons that follow need the look-up to have
        // filled the row by the time the last digit is typed.
        QTest::keyClicks(m_w->lineGrid().txtBianMa(), QStringLiteral("2030022"));
        QCOMPARE(grid().textMatrix(row, fCHkcpd::ColName), QStringLiteral("三片装"));
        QCOMPARE(grid().textMatrix(row, fCHkcpd::ColUnit), QStringLiteral("片"));
        QCOMPARE(grid().textMatrix(row, fCHkcpd::ColCost), cost);
        QCOMPARE(grid().textMatrix(row, fCHkcpd::ColBefore), QString()); // no batch yet: nothing proposed
        enter(row, fCHkcpd::ColBatch);
        QTest::keyClicks(m_w->lineGrid().txtGuiGe(), batch);
        enter(row, fCHkcpd::ColBefore); // leaving the batch cell
    }

    // Takes the place of the three sign-off visits. With the tags set, the next click on cmdNew()
    // goes straight to the line check and the store, whereas saveEditVoid() leaves them unset and
    // needs three clicks before the one that hands the document over.
    void markSignOffs()
    {
        for (QLineEdit* e : {m_w->txtYaoPingKaiJi(), m_w->txtCangGuanYuan(), m_w->txtQingLingRen()})
            widgets::SetControlTag(e, QStringLiteral("T"));
    }

    // Replaces the proposed count. Without selectAll() the digits would join the ones already
    // there, so typing 4 over a proposed 6 would not give 4. The editor is still open on return,
    // and a caller that wants the cell left must move on itself.
    void typeCount(int row, const QString& count)
    {
        enter(row, fCHkcpd::ColAfter);
        QLineEdit* ed = m_w->lineGrid().txtMoney();
        QVERIFY(ed->isVisible());
        ed->selectAll();
        QTest::keyClicks(ed, count);
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        // The fixed day makes the document number predictable: 9 March 2026 gives PD2603090, which
        // is PD, then 260309, then 0.
        rt::SetTodayForTesting(QDate(2026, 3, 9));
        // The observer is shared by all document windows and holds this object's address, so
        // cleanupTestCase() must clear it before the object is gone.
        DocumentWindowBase::StoreObserver() = [this](const data::Document& d) { m_handed = d; };
    }
    void init()
    {
        // The options are global, so they are put back to their defaults before this suite's own
        // two are set, and nothing carries over from one test to the next.
        shell::Options() = shell::OptionGlobals();
        shell::Options().ShowDocumentStatus = true;
        // Eleven rows with the heading as row 0 leave rows 1 to 10 for lines. The last row of
        // keyWalk_data() counts on this: Down from row 10 has to add row 11.
        shell::Options().MinGridRows = 11;
        freshFile();
        m_handed.reset();
        // Cleared last, so that alerts raised while the file was being prepared are not counted
        // against the test.
        test::clearAlerts();
    }
    void cleanup()
    {
        // Some tests end in the middle of an entry, oneBatchTwiceRefused() for one, so the edit
        // flag is dropped before the window is destroyed.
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

    // Each matching folder becomes one data row named after it, so a new golden case needs a
    // folder and no change here.
    void saveEditVoid_data()
    {
        QTest::addColumn<QString>("folder");
        const QDir dir(QStringLiteral(QZ_FIXTURES));
        for (const QString& c : dir.entryList({QStringLiteral("window-stocktaking-*")}, QDir::Dirs))
            QTest::newRow(qPrintable(c)) << dir.filePath(c);
    }
    // Takes one golden case through save, edit and void. case.json gives the count and the edited
    // count, the texts expected in the grid and the totals, the document expected at the store,
    // and P3's stock after each of the three steps. The key "unit" is optional, and without it the
    // line stays in 片.
    void saveEditVoid()
    {
        QFETCH(QString, folder);
        const QJsonObject c = readJson(folder + QStringLiteral("/case.json"));
        // An empty object would let the loops over its keys further down pass without comparing
        // anything.
        QVERIFY(!c.isEmpty());
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        // The modes seen here are 1 while a new document is entered, 2 while a stored one is
        // edited, and 0 once it is saved.
        QCOMPARE(m_w->mode(), 1);
        QCOMPARE(m_w->txtDanHao()->text(), QStringLiteral("PD2603090"));
        // The room is set before any line is typed, since its code is the first part of a batch's
        // stock key: 01, 2030022, P3 and 12 run together for the first batch.
        m_w->cboKF()->setEditText(QStringLiteral("01"));
        typeLine(1, QStringLiteral("P3"));
        // The batch holds 6 片, and the count is proposed as the same 6, so a line whose count is
        // left alone shows no gain or loss.
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColBefore), QStringLiteral("6"));
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColAfter), QStringLiteral("6"));
        if (c.value(QStringLiteral("unit")).isString()) {
            enter(1, fCHkcpd::ColUnit);
            QComboBox* units = m_w->lineGrid().cboDanWei();
            QVERIFY(units->isVisible());
            // setCurrentIndex() does not emit activated() as a user's choice does, so the chosen
            // text is written into the cell by hand. By the ratio of 3, the 6 片 of P3 come to 2 盒.
            // The route by real keys is covered in unitThereAndBackKeepsTheCost().
            units->setCurrentIndex(units->findText(c.value(QStringLiteral("unit")).toString()));
            grid().setTextMatrix(1, fCHkcpd::ColUnit, units->currentText());
            enter(1, fCHkcpd::ColBefore); // leaving the unit cell recomputes the proposal
        }
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColBefore), c.value(QStringLiteral("before")).toString());
        typeCount(1, c.value(QStringLiteral("count")).toString());
        // The keys of "shown" are grid column numbers written as text, and only the columns listed
        // there are compared.
        const QJsonObject shown = c.value(QStringLiteral("shown")).toObject();
        for (auto it = shown.begin(); it != shown.end(); ++it)
            QCOMPARE(grid().textMatrix(1, it.key().toInt()), it.value().toString());
        const QJsonArray totals = c.value(QStringLiteral("totals")).toArray();
        QCOMPARE(m_w->lblRuKuSum()->text(), totals.at(0).toString());
        QCOMPARE(m_w->lblChuKuSum()->text(), totals.at(1).toString());
        QCOMPARE(m_w->lblMoney()->text(), totals.at(2).toString());

        // the sign-off visits: the accountant, the storekeeper, the person responsible
        for (int i = 0; i < 3; ++i) {
            // Each of these three clicks stops at a sign-off and must hand nothing over. Only the
            // fourth click does.
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
            QVERIFY(!m_handed);
        }
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY2(m_handed.has_value(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(m_handed->kind, data::DocumentKind::StockTaking);
        const QJsonObject want = c.value(QStringLiteral("document")).toObject();
        const QJsonObject h = want.value(QStringLiteral("header")).toObject();
        // The comparison runs over the golden file's keys, so a header or line field the window
        // adds beyond them goes unnoticed here. The line counts are compared first, which keeps
        // lines.at(i) within range.
        for (auto it = h.begin(); it != h.end(); ++it)
            QVERIFY2(same(m_handed->header.value(it.key()), it.value()), qPrintable(it.key()));
        const QJsonArray lines = want.value(QStringLiteral("lines")).toArray();
        QCOMPARE(m_handed->lines.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            const QJsonObject l = lines.at(i).toObject();
            for (auto it = l.begin(); it != l.end(); ++it)
                QVERIFY2(same(m_handed->lines.at(i).value(it.key()), it.value()), qPrintable(it.key()));
        }
        // A document in m_handed shows only that the window passed it on. Whether the store
        // accepted it is known from lastOutcome().
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(m_w->lastOutcome().alerts.join(QLatin1Char('|'))));
        QCOMPARE(m_w->mode(), 0);
        QCOMPARE(stock(QStringLiteral("P3")), c.value(QStringLiteral("stockAfterSave")).toDouble());
        // P4 belongs to the same drug but is not on the document, so its 30 must survive the save
        // here and the void below.
        QCOMPARE(stock(QStringLiteral("P4")), 30.0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"盘点行数\" FROM \"库存盘点\"")).toInt(), 1);
        QCOMPARE(m_w->lblMoney()->text(), totals.at(2).toString()); // the stored total shown
        QVERIFY(!test::alertTexts().contains(QStringLiteral("该单数据不完整!")));
        m_w->grab().save(qz::test::shotPath(QStringLiteral("fchkcpd.png")));

        // The first click on cmdEdit() opens the stored document in mode 2 and the second one
        // stores the change. The sign-offs are not asked for again.
        QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);
        QCOMPARE(m_w->mode(), 2);
        typeCount(1, c.value(QStringLiteral("editCount")).toString());
        QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(m_w->lastOutcome().alerts.join(QLatin1Char('|'))));
        QCOMPARE(stock(QStringLiteral("P3")), c.value(QStringLiteral("stockAfterEdit")).toDouble());

        {
            // The answer is queued before the click, because the question comes up while the click
            // is being handled. The block ends the script right after it.
            ui::MessageBoxScript script;
            script.answer(ui::Answer::Yes);
            QTest::mouseClick(m_w->cmdChongXiao(), Qt::LeftButton);
        }
        QCOMPARE(stock(QStringLiteral("P3")), c.value(QStringLiteral("stockAfterVoid")).toDouble());
        QCOMPARE(stock(QStringLiteral("P4")), 30.0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"库存盘点\"")).toInt(), 0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"盘点明细\"")).toInt(), 0);
    }

    // The two values shown differ by exactly the profit or loss shown, and are stored so: at
    // 1.005 a 片 each line's value before the count is a half cent, which rounded per line made
    // 2.02 before and 2.01 after a count that neither gained nor lost.
    void totalsDifferByTheLoss()
    {
        // The catalog cost and the stock must change together. The cost is part of a batch's key,
        // so the two stock rows are built anew with keys for 1.005 instead of having their cost
        // updated under keys made for 12.
        db().execute(QStringLiteral("UPDATE \"药品名录\" SET \"进价\"=1.005"));
        db().execute(QStringLiteral("DELETE FROM \"FCKC\""));
        for (const QString& batch : {QStringLiteral("P3"), QStringLiteral("P4")})
            db().execute(QStringLiteral("INSERT INTO \"FCKC\"(\"Index\",\"库房\",\"编号\",\"名称\",\"单位\",\"批号\",\"数量\",\"进价\") "
                                        "VALUES(?,'01','2030022','三片装','片',?,1,1.005)"),
                         {data::StockBatchKey(QStringLiteral("01"), QStringLiteral("2030022"), batch, 1.005), batch});
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        m_w->cboKF()->setEditText(QStringLiteral("01"));
        typeLine(1, QStringLiteral("P3"), QStringLiteral("1.005"));
        typeLine(2, QStringLiteral("P4"), QStringLiteral("1.005"));
        // P3 goes from 1 to 0 and P4 from 1 to 2, so the differences are -1.005 and 1.005, shown
        // as -1.01 and 1.01 and adding up to nothing. The value before is 2 × 1.005 = 2.01, and
        // after the count it is 0 + 2.01.
        typeCount(1, QStringLiteral("0"));
        typeCount(2, QStringLiteral("2"));
        enter(1, fCHkcpd::ColBefore);
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColDiffAmount), QStringLiteral("-1.01"));
        QCOMPARE(grid().textMatrix(2, fCHkcpd::ColDiffAmount), QStringLiteral("1.01"));
        const QStringList shown{QStringLiteral("2.01"), QStringLiteral("2.01"), QStringLiteral("0.00")};
        QCOMPARE((QStringList{m_w->lblRuKuSum()->text(), m_w->lblChuKuSum()->text(), m_w->lblMoney()->text()}), shown);
        markSignOffs();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(m_w->lastOutcome().alerts.join(QLatin1Char('|'))));
        // The column names are Chinese literals passed as char pointers, hence fromUtf8().
        const auto stored = [&](const char* column) {
            return db().scalar(QStringLiteral("SELECT \"%1\" FROM \"库存盘点\"").arg(QString::fromUtf8(column))).toDouble();
        };
        QCOMPARE(stored("盘点前货值"), 2.01);
        QCOMPARE(stored("盘点后货值"), 2.01);
        // QCOMPARE allows doubles a relative tolerance, which shrinks to nothing against 0.0. The
        // stored loss must therefore be exactly zero, and a tiny remainder from adding the lines
        // would fail.
        QCOMPARE(stored("损益合计"), 0.0);
        QCOMPARE((QStringList{m_w->lblRuKuSum()->text(), m_w->lblChuKuSum()->text(), m_w->lblMoney()->text()}), shown);
    }

    // A count line whose unit goes to the whole unit and back keeps its batch's loose cost with
    // every digit: cut to eight decimals the batch was no longer found by it, the before-count
    // stayed the whole units' and the count was stored against it.
    void unitThereAndBackKeepsTheCost_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("boxPrice");
        QTest::addColumn<QString>("loose"); // the batch's cost a 片, as a receipt of a 盒 divides it
        QTest::addColumn<QString>("box");   // that cost a 盒
        // 0.335 / 24 and 15 / 7 do not end, so the text carries 15 significant digits. Eight
        // decimals would leave 0.01395833 of the first, which is a different cost and so a
        // different batch key.
        QTest::newRow("24 at 0.335") << 24.0 << 0.335 << "0.0139583333333333" << "0.335";
        QTest::newRow("7 at 15") << 7.0 << 15.0 << "2.14285714285714" << "15";
    }
    void unitThereAndBackKeepsTheCost()
    {
        QFETCH(double, ratio);
        QFETCH(double, boxPrice);
        QFETCH(QString, loose);
        QFETCH(QString, box);
        // Checks the table itself: the loose cost written there must be what NumberText() makes of
        // the division.
        QCOMPARE(rt::NumberText(boxPrice / ratio), loose);
        const QString code = QStringLiteral("2030077");
        db().execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\",\"进价\",\"售价\",\"无批号\")"
                                    " VALUES(?,'头孢散片','0.1g','盒','片',?,?,?,0)"),
                     {code, ratio, loose.toDouble(), loose.toDouble()});
        // The catalog, the stock row and its key all take the cost from the same text, so they
        // hold the identical number. The batch has two whole units in stock, 48 片 or 14 片.
        const QString key = data::StockBatchKey(QStringLiteral("01"), code, QStringLiteral("P9"), loose.toDouble());
        db().execute(QStringLiteral("INSERT INTO \"FCKC\"(\"Index\",\"库房\",\"编号\",\"名称\",\"单位\",\"批号\",\"数量\",\"进价\") "
                                    "VALUES(?,'01',?,'头孢散片','片','P9',?,?)"),
                     {key, code, 2 * ratio, loose.toDouble()});
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        m_w->cboKF()->setEditText(QStringLiteral("01"));
        enter(1, fCHkcpd::ColCode);
        QTest::keyClicks(m_w->lineGrid().txtBianMa(), code);
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColCost), loose);
        enter(1, fCHkcpd::ColBatch);
        QTest::keyClicks(m_w->lineGrid().txtGuiGe(), QStringLiteral("P9"));
        enter(1, fCHkcpd::ColBefore);
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColBefore), rt::NumberText(2 * ratio));

        // The unit cell as a clerk works it: Up to the 盒, Right out of it; then Down to the 片.
        // Each key is released where the keyboard then is, as a real one is.
        const auto unitBy = [&](Qt::Key key) {
            enter(1, fCHkcpd::ColUnit);
            // The keys below go to whichever widget has the focus, so the unit list must have it
            // first.
            QCOMPARE(QApplication::focusWidget(), m_w->lineGrid().cboDanWei());
            for (Qt::Key k : {key, Qt::Key_Right}) {
                QTest::keyPress(QApplication::focusWidget(), k);
                QTest::keyRelease(QApplication::focusWidget(), k);
            }
            QCOMPARE(grid().col(), int(fCHkcpd::ColBefore));
        };
        unitBy(Qt::Key_Up);
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColUnit), QStringLiteral("盒"));
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColBefore), QStringLiteral("2"));
        // Compared as a number, so the decimals the cell shows for the 盒 do not matter. The loose
        // cost further down is compared as text, because there every digit counts.
        QCOMPARE(BoxValue(grid().textMatrix(1, fCHkcpd::ColCost)), box.toDouble());
        unitBy(Qt::Key_Down);
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColUnit), QStringLiteral("片"));
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColCost), loose);
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColBefore), rt::NumberText(2 * ratio));

        // One 片 fewer than the stock, 47 of 48 or 13 of 14, so the loss is the cost of a single 片
        // in whole cents: -0.01 for the first row and -2.14 for the second.
        typeCount(1, rt::NumberText(2 * ratio - 1));
        markSignOffs();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(m_w->lastOutcome().alerts.join(QLatin1Char('|'))));
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"进价\" FROM \"盘点明细\"")).toDouble(), loose.toDouble());
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"盘点前库存数\" FROM \"盘点明细\"")).toDouble(), 2 * ratio);
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"盘点损益金额\" FROM \"盘点明细\"")).toDouble(),
                 -rt::CentsOf(loose.toDouble()).toDouble());
        // Still one stock row for the drug, and the next check finds it under its original key
        // with the counted quantity. A cost that had lost digits would not lead back to that row.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"FCKC\" WHERE \"编号\" = ?"), {code}).toInt(), 1);
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"Index\" = ?"), {key}).toDouble(), 2 * ratio - 1);
    }

    // The unit cell turned to the whole unit of a drug whose ratio nobody set: the refusal's own
    // words, and no before-count of the loose unit left standing for the boxes.
    void wholeUnitWithoutRatioRefusedByName()
    {
        // A drug of its own with a NULL ratio. Its batch Q1 holds 70 粒 at a cost of 2, and the
        // before-count of 70 is checked while the line is still in 粒.
        const QString code = QStringLiteral("2030088");
        db().execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\",\"进价\",\"售价\",\"无批号\")"
                                    " VALUES(?,'无比胶囊','0.2g','盒','粒',NULL,2,3,0)"),
                     {code});
        const QString key = data::StockBatchKey(QStringLiteral("01"), code, QStringLiteral("Q1"), 2.0);
        db().execute(QStringLiteral("INSERT INTO \"FCKC\"(\"Index\",\"库房\",\"编号\",\"名称\",\"单位\",\"批号\",\"数量\",\"进价\") "
                                    "VALUES(?,'01',?,'无比胶囊','粒','Q1',70,2)"),
                     {key, code});
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        m_w->cboKF()->setEditText(QStringLiteral("01"));
        enter(1, fCHkcpd::ColCode);
        QTest::keyClicks(m_w->lineGrid().txtBianMa(), code);
        enter(1, fCHkcpd::ColBatch);
        QTest::keyClicks(m_w->lineGrid().txtGuiGe(), QStringLiteral("Q1"));
        enter(1, fCHkcpd::ColBefore);
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColBefore), QStringLiteral("70"));

        // Cleared here because the alert list is compared as a whole below: leaving the unit cell
        // must raise this one message and no other.
        test::clearAlerts();
        enter(1, fCHkcpd::ColUnit);
        QCOMPARE(QApplication::focusWidget(), m_w->lineGrid().cboDanWei());
        for (Qt::Key k : {Qt::Key_Up, Qt::Key_Right}) {
            QTest::keyPress(QApplication::focusWidget(), k);
            QTest::keyRelease(QApplication::focusWidget(), k);
        }
        // The cell keeps the 盒 the clerk chose. Only the two counts are emptied, since 70 粒 cannot
        // be turned into 盒 without a ratio and a 70 left standing would read as 70 盒.
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColUnit), QStringLiteral("盒"));
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("药品'无比胶囊'的整散比未设置，请先在药品名录中设置")});
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColBefore), QString());
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColAfter), QString());
    }

    // Two lines naming one batch: the later one is refused with the chooser's text, the cursor
    // on its batch cell, and nothing reaches the store.
    void oneBatchTwiceRefused()
    {
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        m_w->cboKF()->setEditText(QStringLiteral("01"));
        typeLine(1, QStringLiteral("P3"));
        // P4 stands between the two P3 lines, so the check has to find a repeat that is not on the
        // next line.
        typeLine(2, QStringLiteral("P4"));
        QCOMPARE(grid().textMatrix(2, fCHkcpd::ColBefore), QStringLiteral("30"));
        typeLine(3, QStringLiteral("P3"));
        markSignOffs();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY(!m_handed);
        QCOMPARE(test::alertTexts().last(), data::DuplicateBatchText);
        QCOMPARE(grid().row(), 3);
        QCOMPARE(grid().col(), int(fCHkcpd::ColBatch));
        QCOMPARE(m_w->mode(), 1);
        QCOMPARE(stock(QStringLiteral("P3")), 6.0);
    }

    // A void whose batch row is gone is refused with the store's text and the warning sound of
    // the stock-taking; the document and its lines stay.
    void voidRefused()
    {
        openWindow();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        m_w->cboKF()->setEditText(QStringLiteral("01"));
        typeLine(1, QStringLiteral("P3"));
        typeCount(1, QStringLiteral("4"));
        markSignOffs();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        // Removes the batch behind the window's back, after the count of 4 was stored, so that the
        // void has no stock row to put right.
        db().execute(QStringLiteral("DELETE FROM \"FCKC\" WHERE \"批号\"='P3'"));
        test::clearAlerts();
        {
            ui::MessageBoxScript script;
            // Two questions come up in this order, so the answers must be queued in the same
            // order.
            script.answer(ui::Answer::Yes).answer(ui::Answer::No); // void it; do not rebuild the batch
            QTest::mouseClick(m_w->cmdChongXiao(), Qt::LeftButton);
        }
        const QString refused = QStringLiteral("由于批号药品的库存数据已删除，此单不能作废！");
        QVERIFY2(test::alertTexts().contains(refused), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        // The check before this loop has made sure the text is among the alerts, so the loop
        // cannot pass simply by finding no match.
        for (const alerts::AlertRecord& r : alerts::AlertRecord::entries())
            if (r.text == refused)
                QCOMPARE(r.sound, int(data::KindInfo(data::DocumentKind::StockTaking).voidRefusedSound));
        // The loop compares the sound with the kind's own table entry. This line pins that entry
        // to 102, so a change to the table is noticed as well.
        QCOMPARE(int(data::KindInfo(data::DocumentKind::StockTaking).voidRefusedSound), 102);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"库存盘点\"")).toInt(), 1);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"盘点明细\"")).toInt(), 1);
        QCOMPARE(stock(QStringLiteral("P4")), 30.0);
    }

    // "2 盘点表" shows that the format may carry a name after its digit and still take the route of
    // 2. Formats 0 and 3 both give mode 0, and only gridList tells the list from printing nothing.
    void printRoute_data()
    {
        QTest::addColumn<QString>("geShi");
        QTest::addColumn<bool>("gridList");
        QTest::addColumn<int>("mode");
        QTest::newRow("0 grid list") << QStringLiteral("0") << true << 0;
        QTest::newRow("1 slip") << QStringLiteral("1") << false << 130;
        QTest::newRow("2 slip") << QStringLiteral("2 盘点表") << false << 131;
        QTest::newRow("3 nothing") << QStringLiteral("3") << false << 0;
    }
    void printRoute()
    {
        QFETCH(QString, geShi);
        QFETCH(bool, gridList);
        QFETCH(int, mode);
        openWindow();
        QCOMPARE(m_w->kindUi().printSection, QStringLiteral("PrintPanDian"));
        // Only the choice of route is tested, from the window's kind and the format text. Nothing
        // is sent to a printer.
        const PrintRoute r = RoutePrintFormat(m_w->kindUi(), geShi);
        QCOMPARE(r.gridList, gridList);
        QCOMPARE(r.mode, mode);
    }

    // The walk: 1, 4, 5, 6, 8, 10, then the next row's code; 7 and 9 are stepped over.
    void keyWalk_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<int>("toCol");
        QTest::newRow("code Left row 1 dropped") << 1 << 1 << int(Qt::Key_Left) << 1 << 1;
        QTest::newRow("code Left row 2 → batch above") << 2 << 1 << int(Qt::Key_Left) << 1 << 10;
        QTest::newRow("code Right → unit") << 1 << 1 << int(Qt::Key_Right) << 1 << 4;
        // The name column is off the usual walk and does not mirror it. Right from the code goes
        // to the unit and passes the name by, Left from the unit does stop at the name, and Right
        // from the name goes on to the before-count, not back to the unit.
        QTest::newRow("name Right → before") << 1 << 2 << int(Qt::Key_Right) << 1 << 5;
        QTest::newRow("unit Left → name") << 1 << 4 << int(Qt::Key_Left) << 1 << 2;
        QTest::newRow("unit Right → before") << 1 << 4 << int(Qt::Key_Right) << 1 << 5;
        QTest::newRow("before Left → unit") << 1 << 5 << int(Qt::Key_Left) << 1 << 4;
        QTest::newRow("before Right → count") << 1 << 5 << int(Qt::Key_Right) << 1 << 6;
        QTest::newRow("count Right skips 7") << 1 << 6 << int(Qt::Key_Right) << 1 << 8;
        QTest::newRow("price Left skips 7") << 1 << 8 << int(Qt::Key_Left) << 1 << 6;
        QTest::newRow("price Right skips 9") << 1 << 8 << int(Qt::Key_Right) << 1 << 10;
        QTest::newRow("batch Left skips 9") << 1 << 10 << int(Qt::Key_Left) << 1 << 8;
        QTest::newRow("batch Right → next code") << 1 << 10 << int(Qt::Key_Right) << 2 << 1;
        // Row 10 is the last one only because init() sets MinGridRows to 11.
        QTest::newRow("count Down last row adds") << 10 << 6 << int(Qt::Key_Down) << 11 << 6;
    }
    void keyWalk()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(int, key);
        QFETCH(int, toRow);
        QFETCH(int, toCol);
        openWindow();
        // The walk is tested in a new document, where the cells open editors. The key goes to the
        // editor and not to the grid, as it would for a clerk.
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        enter(row, col);
        QWidget* ed = m_w->lineGrid().visibleEditor();
        QVERIFY(ed);
        // Puts the caret at the end with nothing selected, so each line editor starts from the
        // same state whatever its cell holds. The unit's combo box has no caret to place and is
        // left as it is.
        if (auto* le = qobject_cast<QLineEdit*>(ed))
            le->end(false);
        QTest::keyClick(ed, Qt::Key(key));
        QCOMPARE(grid().row(), toRow);
        QCOMPARE(grid().col(), toCol);
    }
};

// The windows need a QApplication, which QTEST_MAIN creates. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_fCHkcpd)
#include "tst_fchkcpd.moc"

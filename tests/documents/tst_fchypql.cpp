// The requisition window for real, offscreen: golden cases, a requisition saved, edited and
// voided through its controls down to the batch rows, its modes, the key walk of its editors,
// the displays that fail and the store's refusal of a void.
#include "documents/stockoutkinds.h"
#include "stockoutfixture.h"
#include "support/shots.h"

#include <QCloseEvent>

using namespace stockout_test;

// Each case runs against a fresh database that init prepares, opens the window itself through
// openWindow, and acts with clicks and keys instead of calling the save code directly. Results are
// read from three places: the window's controls and grid, the alert texts, and the rows left in
// the database. The member f is shared by all the cases and carries the window, the file and the
// last document the store observer was given. typeAndSave is the common start for the cases that
// need a stored requisition, and it leaves batch stock at 97 of 100.
class tst_fCHypql : public QObject {
    Q_OBJECT

    Fixture f;

    // Kept apart from init so that a case can alter stored rows, drop the window and open it again
    // on the same data, as displays does.
    void openWindow()
    {
        f.w = std::make_unique<fCHypql>(f.db());
        f.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    }

    // A requisition of 3 粒 of K0508 typed through the editors and saved with the four presses.
    void typeAndSave()
    {
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        // The expected number carries the pinned day, 2026-03-09 as 260309, so it holds only with
        // the date set in initTestCase.
        QCOMPARE(f.w->txtDanHao()->text(), QStringLiteral("QL2603090"));
        f.w->cboKF()->setEditText(QStringLiteral("01"));
        f.enter(1, 1);
        QLineEdit* code = f.w->lineGrid().txtBianMa();
        QVERIFY(code->isVisible());
        QTest::keyClicks(code, QStringLiteral("2030011"));
        // The checks follow the last key directly, so name, unit and price must be filled in while
        // the code is typed, before the cell is left.
        QCOMPARE(f.grid().textMatrix(1, 2), QStringLiteral("阿莫西林胶囊"));
        QCOMPARE(f.grid().textMatrix(1, 4), QStringLiteral("粒"));      // the loose unit
        QCOMPARE(f.grid().textMatrix(1, 6), QStringLiteral("1.200"));   // catalogue price, "0.000"
        QCOMPARE(f.w->lineGrid().cboDanWei()->count(), 2);
        f.enter(1, 6);
        // The cell already holds 1.200 from the catalogue; without the selection the new keys
        // would be added to that text.
        f.w->lineGrid().txtMoney()->selectAll();
        QTest::keyClicks(f.w->lineGrid().txtMoney(), QStringLiteral("1.2")); // the batch's cost per 粒
        f.enter(1, 5);
        QTest::keyClicks(f.w->lineGrid().txtMoney(), QStringLiteral("3"));
        // 3 at 1.2 gives 3.60, and with a single line the total label must show the same figure.
        QCOMPARE(f.grid().textMatrix(1, 8), QStringLiteral("3.60"));
        QCOMPARE(f.w->lblRuKuSum()->text(), QStringLiteral("3.60"));
        f.enter(1, 11);
        QTest::keyClicks(f.w->lineGrid().txtGuiGe(), QStringLiteral("K0508"));

        // three presses visit the sign-off boxes, the fourth saves
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        // The first two presses each propose the operator's name for a box. The third box gets no
        // proposal, so it is filled by hand before the third press.
        QCOMPARE(f.w->txtYaoPingKaiJi()->text(), QStringLiteral("操作员"));
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        QCOMPARE(f.w->txtCangGuanYuan()->text(), QStringLiteral("操作员"));
        f.w->thirdSignOff()->setText(QStringLiteral("王医生"));
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        QCOMPARE(f.w->thirdSignOff()->text(), QStringLiteral("王医生")); // no proposal for 请领人
        // Still in entry mode with nothing handed to the observer, which proves that the third
        // press has not stored anything yet.
        QCOMPARE(f.w->mode(), 1);
        QVERIFY(!f.handed);
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        // The collected alert texts become the failure message, so a refused save shows its
        // reason.
        QVERIFY2(f.w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        rt::SetTodayForTesting(QDate(2026, 3, 9));
        // The observer keeps a copy of the stored document in f.handed, and an empty handed
        // therefore means nothing was stored. The lambda captures this object, so cleanupTestCase
        // has to take it out again.
        DocumentWindowBase::StoreObserver() = [this](const data::Document& d) { f.handed = d; };
    }
    void init()
    {
        shell::Options() = shell::OptionGlobals();
        shell::Options().ShowDocumentStatus = true;
        // The count includes row 0, so entry rows run from 1 to 10. The key walk case that leaves
        // row 10 and expects a new row 11 depends on this value.
        shell::Options().MinGridRows = 11;
        f.fresh();
        f.handed.reset();
        // Alerts pile up across steps; clearing them here keeps one case from matching a text
        // raised by another.
        test::clearAlerts();
    }
    void cleanup()
    {
        if (f.w)
            f.w->bEdit() = false; // let the window close at the end of a case
        // The window was built on f.db(), so it is destroyed before the file is released.
        f.w.reset();
        f.file.reset();
    }
    void cleanupTestCase()
    {
        DocumentWindowBase::StoreObserver() = nullptr;
        rt::ResetToday();
    }

    void golden_data()
    {
        QTest::addColumn<QString>("folder");
        // Each matching folder becomes a data row named after it, so a new golden case needs only
        // a new folder.
        for (const QString& c : QDir(fixtures()).entryList({QStringLiteral("window-requisition-*")}, QDir::Dirs))
            QTest::newRow(qPrintable(c)) << c;
    }
    void golden()
    {
        QFETCH(QString, folder);
        openWindow();
        f.runGolden(folder);
    }

    // The modes: an empty file offers 新增 only (全部 stays greyed until a filter); new mode
    // offers 确定 and 取消; 取消 returns to browse; a stored document enables 修改 and 冲销.
    void modes()
    {
        openWindow();
        // Mode 0 is browsing, 1 is entering a new document and 2 is editing a stored one.
        QCOMPARE(f.w->mode(), 0);
        QVERIFY(f.w->cmdNew()->isEnabled());
        for (QPushButton* b : {f.w->cmdCancel(), f.w->cmdEdit(), f.w->cmdChongXiao(), f.w->cmdDelete(), f.w->cmdFind(),
                               f.w->cmdFindBanHao(), f.w->cmdAllButton(), f.w->cmdList(), f.w->cmdPrint(),
                               f.w->cmdPreview(), f.w->cmdPrintSet()})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        QCOMPARE(f.w->mode(), 1);
        // The button that starts a new document is also the one that confirms it, which is why
        // typeAndSave presses cmdNew throughout.
        QCOMPARE(f.w->cmdNew()->text(), QStringLiteral("确定 &O"));
        QVERIFY(f.w->cmdCancel()->isEnabled());
        QVERIFY(f.w->cboKF()->isEnabled());
        QVERIFY(f.w->bEdit());
        // closing while entering is refused, also once the flag was released
        f.w->bEdit() = false;
        QCloseEvent ev;
        // sendEvent delivers at once, so the result can be read on the next line. A close event
        // starts out accepted, so finding it not accepted means the window refused it.
        QApplication::sendEvent(f.w.get(), &ev);
        QVERIFY(!ev.isAccepted());
        QTest::mouseClick(f.w->cmdCancel(), Qt::LeftButton);
        QCOMPARE(f.w->mode(), 0);
        QVERIFY(!f.w->cboKF()->isEnabled());
        QVERIFY(!f.w->cmdAllButton()->isEnabled());
    }

    // Saved, edited and voided through the window: the batch stock follows each step.
    void saveEditVoid()
    {
        openWindow();
        typeAndSave();
        QCOMPARE(f.w->mode(), 0);
        QCOMPARE(f.w->rLines().size(), 1);
        QCOMPARE(f.handed->headerText(QStringLiteral("请领人")), QStringLiteral("王医生"));
        // Two table names differ only in word order: 请领药品 holds the lines, 药品请领 the document with
        // its line count 行数.
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"请领数量\" FROM \"请领药品\" WHERE \"单号\"='QL2603090'")).toDouble(), 3.0);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"行数\" FROM \"药品请领\"")).toInt(), 1);
        QCOMPARE(f.batchQty(), 97.0);
        QVERIFY(f.w->cmdEdit()->isEnabled() && f.w->cmdChongXiao()->isEnabled());
        f.w->grab().save(qz::test::shotPath(QStringLiteral("fchypql.png")));

        QTest::mouseClick(f.w->cmdEdit(), Qt::LeftButton);
        QCOMPARE(f.w->mode(), 2);
        f.enter(1, 5);
        f.w->lineGrid().txtMoney()->selectAll();
        QTest::keyClicks(f.w->lineGrid().txtMoney(), QStringLiteral("7"));
        QTest::mouseClick(f.w->cmdEdit(), Qt::LeftButton);
        QVERIFY2(f.w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(f.w->mode(), 0);
        // The edit gives back the old 3 before taking 7: 97 + 3 - 7 = 93. Taking 7 on top of the
        // first save would leave 90.
        QCOMPARE(f.batchQty(), 93.0);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"请领数量\" FROM \"请领药品\"")).toDouble(), 7.0);

        {
            ui::MessageBoxScript script;
            // The answer is queued before the click because the question comes up while mouseClick
            // is still running. The block ends the script's life before the checks.
            script.answer(ui::Answer::Yes);
            QTest::mouseClick(f.w->cmdChongXiao(), Qt::LeftButton);
        }
        // The void returns the edited quantity, 93 + 7 = 100, and removes both the document and
        // its line.
        QCOMPARE(f.batchQty(), 100.0);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"药品请领\"")).toInt(), 0);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"请领药品\"")).toInt(), 0);
    }

    // A void whose batch is gone is refused with its text; the document stays.
    void voidRefused()
    {
        openWindow();
        typeAndSave();
        // With the batch row gone, the void has no stock to return the 3 to.
        f.db().execute(QStringLiteral("DELETE FROM \"FCKC\""));
        test::clearAlerts();
        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::Yes).answer(ui::Answer::No); // void it; do not rebuild the batch
            QTest::mouseClick(f.w->cmdChongXiao(), Qt::LeftButton);
        }
        QVERIFY2(test::alertTexts().contains(QStringLiteral("由于批号药品的库存数据已删除，此单不能作废！")),
                 qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"药品请领\"")).toInt(), 1);
        // Reads the kind's table entry only; no sound is observed here.
        QCOMPARE(int(data::KindInfo(data::DocumentKind::Requisition).voidRefusedSound), 101);
    }

    // The line check and the room check keep the entry on screen in new mode.
    void refusedSaveKeepsEntry_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QString>("alert");
        QTest::newRow("batch not in the room") << "01" << "NOPE" << "没有找到该批号的库存数据！请确认药品编号或批号是否正确！";
        // As a pattern K05% would match the existing K0508, so this row demands that the batch is
        // compared literally.
        QTest::newRow("batch with wildcard") << "01" << "K05%" << "没有找到该批号的库存数据！请确认药品编号或批号是否正确！";
        // An empty alert means no text is checked; the case still requires that nothing is stored
        // and the entry stays.
        QTest::newRow("no such room") << "09" << "K0508" << "";
    }
    void refusedSaveKeepsEntry()
    {
        QFETCH(QString, room);
        QFETCH(QString, batch);
        QFETCH(QString, alert);
        openWindow();
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        // With all three sign-off boxes filled beforehand, a single press goes straight to the
        // save checks.
        f.setHeader({{QStringLiteral("txtYaoPingKaiJi"), QStringLiteral("甲")},
                     {QStringLiteral("txtCangGuanYuan"), QStringLiteral("乙")},
                     {QStringLiteral("txtQingLingRen"), QStringLiteral("丙")}});
        f.w->cboKF()->setEditText(room);
        const QStringList cells{QStringLiteral("2030011"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("0.25g"),
                                QStringLiteral("盒"), QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("15"),
                                QString(), QString(), QString(), batch};
        // Cell c goes to column c + 1, so the batch at index 10 lands in column 11. Writing to the
        // grid directly bypasses the editors.
        for (int c = 0; c < cells.size(); ++c)
            f.grid().setTextMatrix(1, c + 1, cells.at(c));
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        QVERIFY(!f.handed);
        QCOMPARE(f.w->mode(), 1);
        QCOMPARE(f.grid().textMatrix(1, 1), QStringLiteral("2030011"));
        if (!alert.isEmpty())
            QVERIFY2(test::alertTexts().contains(alert), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(f.batchQty(), 100.0);
    }

    // Displays that fail: too few lines is told and shown; no lines is told, shown empty, and
    // leaves nothing to edit or void.
    void displays()
    {
        openWindow();
        typeAndSave();
        f.w.reset();
        // The document now claims 3 lines while one is stored, which is what the incomplete alert
        // reports.
        f.db().execute(QStringLiteral("UPDATE \"药品请领\" SET \"行数\" = 3"));
        test::clearAlerts();
        openWindow();
        QCOMPARE(f.w->txtDanHao()->text(), QStringLiteral("QL2603090"));
        QVERIFY(test::alertTexts().contains(QStringLiteral("该请领单数据不完整!")));
        QCOMPARE(f.grid().textMatrix(1, 1), QStringLiteral("2030011"));

        f.w.reset();
        // 行数 still says 3, yet with no lines at all the other text is expected.
        f.db().execute(QStringLiteral("DELETE FROM \"请领药品\""));
        test::clearAlerts();
        openWindow();
        QVERIFY(test::alertTexts().contains(QStringLiteral("找不到该单药品名录!")));
        QCOMPARE(f.grid().textMatrix(1, 1), QString());
        QVERIFY(f.w->rLines().isEmpty());
        QVERIFY(!f.w->cmdEdit()->isEnabled());
        QVERIFY(!f.w->cmdChongXiao()->isEnabled());
    }

    // The key walk: 1 → 4 → 5 → 6 → 7 → 11 → next row's 1, and back.
    void keyWalk_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<int>("toCol");
        QTest::newRow("code Right → unit") << 1 << 1 << int(Qt::Key_Right) << 1 << 4;
        QTest::newRow("code Left row 1 dropped") << 1 << 1 << int(Qt::Key_Left) << 1 << 1;
        QTest::newRow("code Left row 2 → batch above") << 2 << 1 << int(Qt::Key_Left) << 1 << 11;
        // The walk is not symmetric: Right from the code jumps over the name to the unit, Left
        // from the unit stops at the name, and Right from the name jumps over the unit to the
        // quantity.
        QTest::newRow("name Right → quantity") << 1 << 2 << int(Qt::Key_Right) << 1 << 5;
        QTest::newRow("name Left → code") << 1 << 2 << int(Qt::Key_Left) << 1 << 1;
        QTest::newRow("unit Right → quantity") << 1 << 4 << int(Qt::Key_Right) << 1 << 5;
        QTest::newRow("unit Left → name") << 1 << 4 << int(Qt::Key_Left) << 1 << 2;
        QTest::newRow("quantity Right → cost") << 1 << 5 << int(Qt::Key_Right) << 1 << 6;
        QTest::newRow("quantity Left → unit") << 1 << 5 << int(Qt::Key_Left) << 1 << 4;
        QTest::newRow("cost Right → sale") << 1 << 6 << int(Qt::Key_Right) << 1 << 7;
        QTest::newRow("sale Right skips amounts") << 1 << 7 << int(Qt::Key_Right) << 1 << 11;
        QTest::newRow("batch Left skips amounts") << 1 << 11 << int(Qt::Key_Left) << 1 << 7;
        QTest::newRow("batch Right → next row's code") << 1 << 11 << int(Qt::Key_Right) << 2 << 1;
        QTest::newRow("batch Right last row adds") << 10 << 11 << int(Qt::Key_Right) << 11 << 1;
        QTest::newRow("number Up row 1 stays") << 1 << 5 << int(Qt::Key_Up) << 1 << 5;
        QTest::newRow("number Down") << 1 << 6 << int(Qt::Key_Down) << 2 << 6;
    }
    void keyWalk()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(int, key);
        QFETCH(int, toRow);
        QFETCH(int, toCol);
        openWindow();
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        f.enter(row, col);
        QWidget* ed = f.w->lineGrid().visibleEditor();
        QVERIFY(ed);
        // The cursor goes to the end with nothing selected, so Right has no text left to cross and
        // must leave the cell. The unit's combo box fails the cast and skips this.
        if (auto* le = qobject_cast<QLineEdit*>(ed))
            le->end(false);
        QTest::keyClick(ed, Qt::Key(key));
        QCOMPARE(f.grid().row(), toRow);
        QCOMPARE(f.grid().col(), toCol);
        // Only the added row is checked for its number in column 0.
        if (toRow == 11)
            QCOMPARE(f.grid().textMatrix(11, 0), QStringLiteral("11"));
    }

    // Print routes and the list print's fields.
    void printing()
    {
        const DocumentKindUi& ui = KindUi(data::DocumentKind::Requisition);
        QVERIFY(RoutePrintFormat(ui, QStringLiteral("0")).gridList);
        QCOMPARE(RoutePrintFormat(ui, QStringLiteral("1")).mode, 110);
        QCOMPARE(RoutePrintFormat(ui, QStringLiteral("2")).mode, 111);
        QCOMPARE(ui.printSection, QStringLiteral("PrintQingLing"));
        QCOMPARE(ui.listTitle, QStringLiteral("药品请领单"));
        openWindow();
        typeAndSave();
        const auto fields = f.w->BuildPrintFields();
        QCOMPARE(fields.names.size(), 10);
        QCOMPARE(fields.names.last(), QStringLiteral("请领库房"));
        // The room was typed as 01, but the print field carries its name.
        QCOMPARE(fields.values.last(), QStringLiteral("药库"));
        QCOMPARE(fields.values.at(5), QStringLiteral("王医生"));
    }
};

// Supplies main for the test program. The moc include below is needed because the Q_OBJECT class
// is declared in a .cpp.
QTEST_MAIN(tst_fCHypql)
#include "tst_fchypql.moc"

// The loss window for real, offscreen: golden cases (a loss in the whole unit), an edit and a
// void through the window down to the batch rows, and where it differs from the requisition:
// 全部 offered in browse, catalogue prices "0.00", 审核, its print routes and room field.
#include "documents/fAddToGrd.h"
#include "documents/fAddToGrdSel.h"
#include "documents/stockoutkinds.h"
#include "stockoutfixture.h"
#include "platform/settings/settingsstore.h"
#include "support/shots.h"

#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using namespace stockout_test;

// Drives the loss window with clicks and keys against a real database and checks what reaches the
// stock rows in FCKC. A fresh database is laid out before every test, and openWindow then builds
// the window on it, so whatever a test wants in stock or already stored goes in first. Stored
// quantities are read back by SQL in the loose unit, while lines may be entered in 盒 of ten.
// Questions are answered by scripts put in place before the click that raises them. The window,
// the stored file and the document last handed to the store observer are shared through the
// fixture f.
class tst_fCHypsh : public QObject {
    Q_OBJECT

    Fixture f;

    // Call this after the test has stored its own documents: the window opens on what the database
    // holds at that moment.
    void openWindow()
    {
        f.w = std::make_unique<fCHypsh>(f.db());
        f.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    }

private slots:
    void initTestCase()
    {
        // Message boxes are answered by script and their texts collected, so no box waits for a
        // clerk and a failed store can report what was said.
        test::useScriptedBoxes();
        rt::SetTodayForTesting(QDate(2026, 3, 9));
        // The observer is one hook for the whole program and captures this object, so
        // cleanupTestCase has to take it away again.
        DocumentWindowBase::StoreObserver() = [this](const data::Document& d) { f.handed = d; };
    }
    void init()
    {
        // Options are global too. Starting from a default set keeps one test's changes out of the
        // next.
        shell::Options() = shell::OptionGlobals();
        // With this option a window opens on its last document, which is what lets
        // editOnThreeDecimalBatch press 修改 straight after opening.
        shell::Options().ShowDocumentStatus = true;
        shell::Options().MinGridRows = 11;
        f.fresh();
        f.handed.reset();
        test::clearAlerts();
    }
    void cleanup()
    {
        // A window left in the middle of an entry by a failed check would otherwise still count as
        // being edited when it is destroyed.
        if (f.w)
            f.w->bEdit() = false;
        // The window works on the database of f.file, so it has to go first.
        f.w.reset();
        f.file.reset();
    }
    void cleanupTestCase()
    {
        DocumentWindowBase::StoreObserver() = nullptr;
        rt::ResetToday();
    }

    // One row per window-loss-* folder: a new golden case needs a new folder and no code here.
    void golden_data()
    {
        QTest::addColumn<QString>("folder");
        for (const QString& c : QDir(fixtures()).entryList({QStringLiteral("window-loss-*")}, QDir::Dirs))
            QTest::newRow(qPrintable(c)) << c;
    }
    void golden()
    {
        QFETCH(QString, folder);
        openWindow();
        f.runGolden(folder);
    }

    // After the golden loss (3 盒 out): an edit to 1 盒, then the void, through the window.
    void editAndVoid()
    {
        openWindow();
        QVERIFY(f.w->cmdAllButton()->isEnabled()); // browse offers 全部 here
        f.runGolden(QStringLiteral("window-loss-whole-unit"));
        // The batch starts at 100 粒 and a 盒 holds 10, so 3 盒 out leaves 100 - 30 = 70.
        QCOMPARE(f.batchQty(), 70.0);
        QCOMPARE(f.grid().textMatrix(1, 6), QStringLiteral("12.000"));
        f.w->grab().save(qz::test::shotPath(QStringLiteral("fchypsh.png")));

        // The same button starts the edit and, clicked a second time below, stores it.
        QTest::mouseClick(f.w->cmdEdit(), Qt::LeftButton);
        QCOMPARE(f.w->mode(), 2);
        QVERIFY(!f.w->cmdAllButton()->isEnabled());
        f.enter(1, 5);
        // Selecting the old quantity first makes the typed 1 replace the 3 instead of joining it.
        f.w->lineGrid().txtMoney()->selectAll();
        QTest::keyClicks(f.w->lineGrid().txtMoney(), QStringLiteral("1"));
        QTest::mouseClick(f.w->cmdEdit(), Qt::LeftButton);
        QVERIFY2(f.w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        // An edit gives back the old line before taking the new one: 70 + 30 - 10 = 90.
        QCOMPARE(f.batchQty(), 90.0);
        {
            // The script must exist before the click, since the question comes up while the click
            // is being handled. Its block ends with the void, so the answer cannot serve a later
            // question.
            ui::MessageBoxScript script;
            script.answer(ui::Answer::Yes);
            QTest::mouseClick(f.w->cmdChongXiao(), Qt::LeftButton);
        }
        // The void returns the remaining 1 盒, 90 + 10 = 100, and the loss itself is gone from its
        // table.
        QCOMPARE(f.batchQty(), 100.0);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"库存损耗\"")).toInt(), 0);
    }

    // A loss on a batch bought at 0.123 a 粒, edited from the keyboard: the grid shows the batch
    // price whole, so the edit posts back to that batch instead of looking for one at 0.12.
    void editOnThreeDecimalBatch()
    {
        // The stock and the first loss are saved directly through the data layer. Only the edit,
        // which is what is being tested, goes through the window.
        data::Document in;
        in.kind = data::DocumentKind::StockIn;
        in.header = {{QStringLiteral("单号"), QStringLiteral("RK2603011")}, {QStringLiteral("日期"), QDate(2026, 3, 1)},
                     {QStringLiteral("库房"), QStringLiteral("01")}, {QStringLiteral("供货商"), QStringLiteral("供货甲")},
                     {QStringLiteral("行数"), 1}};
        data::DocumentLine l;
        l.dindex = 1;
        l.cells = {{QStringLiteral("Dindex"), 1}, {QStringLiteral("编号"), QStringLiteral("2030011")},
                   {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")}, {QStringLiteral("单位"), QStringLiteral("粒")},
                   {QStringLiteral("数量"), 100}, {QStringLiteral("进价"), 0.123}, {QStringLiteral("售价"), 0.2},
                   {QStringLiteral("批号"), QStringLiteral("P0123")}, {QStringLiteral("效期"), QDate(2027, 6, 30)}};
        in.lines << l;
        QVERIFY(data::SaveNewDocument(f.db(), in).stored);
        data::Document loss;
        loss.kind = data::DocumentKind::Loss;
        loss.header = {{QStringLiteral("单号"), QStringLiteral("SH2603090")}, {QStringLiteral("日期"), QDate(2026, 3, 9)},
                       {QStringLiteral("库房"), QStringLiteral("01")}, {QStringLiteral("行数"), 1}};
        // The line is reused with its Dindex of 1, but its cells are replaced as a whole. The
        // money is rounded to cents: 5 × 0.123 = 0.615 gives 0.62, and 1.0 - 0.615 = 0.385 gives
        // 0.39.
        l.cells = {{QStringLiteral("Dindex"), 1}, {QStringLiteral("编号"), QStringLiteral("2030011")},
                   {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")}, {QStringLiteral("单位"), QStringLiteral("粒")},
                   {QStringLiteral("损耗数量"), 5}, {QStringLiteral("进价"), 0.123}, {QStringLiteral("售价"), 0.2},
                   {QStringLiteral("进价合计"), 0.62}, {QStringLiteral("售价合计"), 1.0}, {QStringLiteral("进销差价"), 0.39},
                   {QStringLiteral("批号"), QStringLiteral("P0123")}};
        loss.lines << l;
        QVERIFY(data::SaveNewDocument(f.db(), loss).stored);
        // The batch number alone finds the row, because P0123 came in once.
        auto qty = [this] {
            return f.db().scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"批号\" = 'P0123'")).toDouble();
        };
        QCOMPARE(qty(), 95.0);

        openWindow();
        // QApplication::focusWidget() is null unless a window of the program is active, and the
        // keystrokes below are sent to whatever it returns.
        f.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier); // 修改 &E
        QCOMPARE(f.w->mode(), 2);
        QWidget* viewport = f.grid().view()->viewport();
        // cellRect is in the grid's coordinates, but the click goes to the inner view's viewport,
        // so the point is mapped across.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFrom(&f.grid(), f.grid().cellRect(1, 5).center()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
        QCOMPARE(f.grid().textMatrix(1, 5), QStringLiteral("2"));
        test::clearAlerts();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier); // 确定 &O
        QVERIFY2(f.w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        // 95 + 5 given back - 2 taken = 98. Had the price been cut to 0.12, the edit could not
        // have matched the batch at 0.123.
        QCOMPARE(qty(), 98.0);
        // 2 × 0.123 = 0.246, stored as 0.25.
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"进价合计\" FROM \"库存损耗\"")).toDouble(), 0.25);
        QCOMPARE(f.grid().textMatrix(1, 6), QStringLiteral("0.123"));
    }

    // Through the picker and the batch chooser for real: batch Z came in twice, 10 盒 at 1.2346
    // (0.12346 a 粒) and 10 盒 at 1.24. The clerk chooses the first row, whose price rounded to
    // three decimals (1.235 a 盒) would key nearer the other row. The loss takes from the row
    // chosen, and its void gives back to that row.
    void chosenBatchRowIsPosted()
    {
        int n = 0;
        for (double price : {1.2346, 1.24}) {
            data::Document in;
            in.kind = data::DocumentKind::StockIn;
            in.header = {{QStringLiteral("单号"), QStringLiteral("RK260302%1").arg(n++)}, {QStringLiteral("日期"), QDate(2026, 3, 2)},
                         {QStringLiteral("库房"), QStringLiteral("01")}, {QStringLiteral("供货商"), QStringLiteral("供货甲")},
                         {QStringLiteral("行数"), 1}};
            data::DocumentLine l;
            l.dindex = 1;
            l.cells = {{QStringLiteral("Dindex"), 1}, {QStringLiteral("编号"), QStringLiteral("2030011")},
                       {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")}, {QStringLiteral("单位"), QStringLiteral("盒")},
                       {QStringLiteral("数量"), 10}, {QStringLiteral("进价"), price}, {QStringLiteral("售价"), 2},
                       {QStringLiteral("批号"), QStringLiteral("Z")}, {QStringLiteral("效期"), QDate(2027, 6, 30)}};
            in.lines << l;
            // Made anew for each of the two saves, so each has its own pair of answers.
            ui::MessageBoxScript script; // the catalogue's default price stays
            script.answer(ui::Answer::No).answer(ui::Answer::No);
            QVERIFY(data::SaveNewDocument(f.db(), in).stored);
        }
        // Both rows carry batch Z, so the price per 粒 tells them apart. The small tolerance allows
        // for floating-point division: 1.2346 / 10 is looked for as 0.12346.
        const auto qty = [this](double price) {
            return f.db()
                .scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"批号\" = 'Z' AND abs(\"进价\" - ?) < 1e-9"), {price})
                .toDouble();
        };
        QCOMPARE(qty(0.12346), 100.0);
        QCOMPARE(qty(0.124), 100.0);

        openWindow();
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        f.setHeader(QJsonObject{{QStringLiteral("cboKF"), QStringLiteral("01")},
                                {QStringLiteral("txtYaoPingKaiJi"), QStringLiteral("张会计")},
                                {QStringLiteral("txtCangGuanYuan"), QStringLiteral("李仓管")},
                                {QStringLiteral("txtShenhe"), QStringLiteral("赵审核")}});
        f.enter(1, 1);
        QTest::keyClicks(f.w->lineGrid().txtBianMa(), QStringLiteral("+"));
        // A guarded pointer, which turns null should the picker be deleted while the test still
        // holds it.
        QPointer<fAddToGrd> picker = fAddToGrd::instance(false);
        QVERIFY(picker);
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        picker->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(picker));
        // Return goes to the field that has the focus at that moment, so repeated calls walk
        // through the picker's stops as a clerk would.
        const auto enter = [&] {
            QWidget* w = picker->focusWidget();
            QTest::keyClick(w ? w : picker.data(), Qt::Key_Return);
        };
        picker->txtEnter->setFocus();
        QTest::keyClicks(picker->txtEnter, QStringLiteral("2030011"));
        enter();
        enter(); // the unit stop
        // Pins where the walk has got to, so that a changed order of stops fails here and not at
        // some later figure.
        QCOMPARE(picker->focusWidget(), picker->cboDanWei);
        picker->cboDanWei->setCurrentText(QStringLiteral("盒"));
        QString chosenPrice;
        // Queued before the Return that opens the chooser, because that call does not come back
        // until the chooser is done. The timer fires inside the chooser's own event loop and plays
        // the clerk there.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* chooser = qobject_cast<fAddToGrdSel*>(w);
                if (!chooser || !chooser->isVisible())
                    continue;
                for (int i = 0; i < chooser->Lvw->topLevelItemCount(); ++i) {
                    QTreeWidgetItem* item = chooser->Lvw->topLevelItem(i);
                    // The item's data holds the full price per 粒, while its text is what the clerk
                    // sees. Matching on the data picks the row without depending on rounding or on
                    // the order of the list.
                    if (std::abs(item->data(8, Qt::UserRole).toDouble() - 0.12346) < 1e-9) {
                        QTest::mouseClick(chooser->Lvw->viewport(), Qt::LeftButton, {},
                                          chooser->Lvw->visualItemRect(item).center());
                        chosenPrice = item->text(8);
                    }
                }
                QTest::keyClick(chooser->txtKC, Qt::Key_Return); // arms
                QTest::keyClicks(chooser->txtKC, QStringLiteral("2"));
                QTest::keyClick(chooser->txtKC, Qt::Key_Return); // writes back
                return;
            }
            // This ends the timer's function but not the test. The check on chosenPrice after the
            // Return stops the test itself, also when no row matched.
            QFAIL("no batch chooser shown");
        });
        enter();
        QVERIFY(!chosenPrice.isEmpty());
        // The price of the chosen row per 盒, 0.12346 × 10, with its fourth decimal kept.
        QCOMPARE(picker->txtRuKuJia->text(), QStringLiteral("1.2346"));
        // Two more Returns finish the picker's walk and put the line into the window's grid.
        enter();
        enter();
        QCOMPARE(f.grid().textMatrix(1, 11), QStringLiteral("Z"));
        // The line shows the chosen row's price with the decimals it has.
        QCOMPARE(f.grid().textMatrix(1, 6), QStringLiteral("1.2346"));
        picker->close();
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        QVERIFY2(f.w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        // 2 盒 are 20 粒: the chosen row falls from 100 to 80 and its twin in the same batch stays
        // at 100.
        QCOMPARE(qty(0.12346), 80.0);
        QCOMPARE(qty(0.124), 100.0);
        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::Yes);
            QTest::mouseClick(f.w->cmdChongXiao(), Qt::LeftButton);
        }
        QCOMPARE(qty(0.12346), 100.0);
        QCOMPARE(qty(0.124), 100.0);
    }

    // The look-up writes catalogue prices with "0.00" and the loose unit into empty cells.
    void lookUp()
    {
        openWindow();
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        f.enter(1, 1);
        // The seventh digit completes the code and the cells are filled without a Return.
        QTest::keyClicks(f.w->lineGrid().txtBianMa(), QStringLiteral("2030011"));
        QCOMPARE(f.grid().textMatrix(1, 4), QStringLiteral("粒"));
        QCOMPARE(f.grid().textMatrix(1, 6), QStringLiteral("1.20"));
        QCOMPARE(f.grid().textMatrix(1, 7), QStringLiteral("1.50"));
    }

    // A picker hands bEdit back when it loses activation, also after a cancel: a window back
    // in browsing closes all the same and asks nothing when it is left.
    void staleEditFlagDoesNotHoldTheWindow()
    {
        openWindow();
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        QTest::mouseClick(f.w->cmdCancel(), Qt::LeftButton);
        QCOMPARE(f.w->mode(), 0);
        // Set by hand, as a picker would leave it after the cancel.
        f.w->bEdit() = true;
        // Emptied here so that the check at the end sees just what the close itself said.
        test::clearAlerts();
        f.w->close();
        QVERIFY(!f.w->isVisible());
        QVERIFY(test::alertTexts().isEmpty());
    }

    // A close refused in new mode still keeps the widths the user dragged.
    void refusedCloseKeepsWidths()
    {
        QTemporaryDir dir;
        // The widths go to a settings file in a temporary folder, which is removed at the end of
        // the test, so the path is cleared again before that.
        settings::SetSettingsFilePath(dir.filePath(QStringLiteral("settings.ini")));
        data::session().SettingsAppName = QStringLiteral("qzgsp");
        openWindow();
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        f.grid().setColWidth(2, 2345);
        f.w->close();
        // Still visible means the close was refused, and yet the width must already be in the
        // settings file, under the grid's tag and the column's number.
        QVERIFY(f.w->isVisible());
        QCOMPARE(settings::GetSetting(data::session().SettingsAppName, f.grid().tag(), QStringLiteral("Col2"), QString()),
                 QStringLiteral("2345"));
        // Lowered so that the window, still in new mode, can be taken down without counting as an
        // entry in progress.
        f.w->bEdit() = false;
        f.w.reset();
        settings::SetSettingsFilePath(QString());
    }

    void printing()
    {
        const DocumentKindUi& ui = KindUi(data::DocumentKind::Loss);
        // Format 0 prints the grid as a list, while 1 and 2 lead to print modes of their own.
        QVERIFY(RoutePrintFormat(ui, QStringLiteral("0")).gridList);
        QCOMPARE(RoutePrintFormat(ui, QStringLiteral("1")).mode, 120);
        QCOMPARE(RoutePrintFormat(ui, QStringLiteral("2")).mode, 121);
        QCOMPARE(ui.printSection, QStringLiteral("PrintSunHao"));
        QCOMPARE(ui.listTitle, QStringLiteral("药品损耗单"));
        QCOMPARE(int(data::KindInfo(data::DocumentKind::Loss).voidRefusedSound), 102);
        openWindow();
        // The code is typed as text, and the last print field must come out as the room's name,
        // 门市, not as 02.
        f.w->cboKF()->setEditText(QStringLiteral("02"));
        const auto fields = f.w->BuildPrintFields();
        QCOMPARE(fields.names.at(5), QStringLiteral("审核"));
        QCOMPARE(fields.names.last(), QStringLiteral("报损库房"));
        QCOMPARE(fields.values.last(), QStringLiteral("门市"));
    }
};

// The test class is declared in this source file, so its generated meta-object code has to be
// included after it.
QTEST_MAIN(tst_fCHypsh)
#include "tst_fchypsh.moc"

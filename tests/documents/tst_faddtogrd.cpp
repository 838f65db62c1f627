// The shared picker against stand-in document windows of each mode: a stock-out pick through
// the batch chooser, the stock refusals, a return that offers empty batches, a plan pick, the
// drug search that only shows, following the active window, and the zero-stock box setting;
// and from the real return, loss and transfer windows, the whole unit's cost of a row kept per
// loose unit, down to the stored line.
#include "documents/fAddToGrd.h"
#include "documents/fCHkctz.h"
#include "documents/stockoutkinds.h"
#include "documents/fAddToGrdSel.h"
#include "documents/pickerfixture.h"
#include "documents/pickermenu.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "widgets/gridhelpers.h"
#include "platform/dao/database.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/dates.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageboxscript.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/settings/settingsstore.h"
#include "shell/core/optionglobals.h"
#include "support/testhelpers.h"
#include "support/shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace qz;
using namespace qz::documents;

namespace {

// Runs act on the batch chooser once its modal loop is up.
void whenChooserShown(std::function<void(fAddToGrdSel*)> act)
{
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* chooser = qobject_cast<fAddToGrdSel*>(w); chooser && chooser->isVisible()) {
                act(chooser);
                return;
            }
        QFAIL("no batch chooser shown");
    });
}

} // namespace

class tst_fAddToGrd : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::SharedDataFile> m_file;
    std::unique_ptr<test::PickerDocumentWindow> m_doc;
    QPointer<fAddToGrd> m_picker;

    void enter()
    {
        QWidget* w = m_picker->focusWidget();
        QTest::keyClick(w ? w : m_picker.data(), Qt::Key_Return);
    }
    void openFor(const QString& caption, int cols = 12, const QString& room = QStringLiteral("01"))
    {
        m_doc = std::make_unique<test::PickerDocumentWindow>(caption, cols, room);
        m_doc->show();
        shell::SetActiveDocumentForm(*m_doc);
        m_picker = new fAddToGrd;
        m_picker->show();
        m_picker->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_picker));
    }
    void search(const QString& text)
    {
        m_picker->txtEnter->setFocus();
        m_picker->txtEnter->clear();
        QTest::keyClicks(m_picker->txtEnter, text);
        enter();
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        m_file = std::make_unique<test::SharedDataFile>();
        data::session().SettingsAppName = QStringLiteral("pickers");
        settings::SetSettingsFilePath(m_file->home.filePath(QStringLiteral("settings.ini")));
        test::FillPickerCatalogue(m_file->db());
        test::AddBatch(m_file->db(), QStringLiteral("01"), QStringLiteral("10010502"), QStringLiteral("B1"), 25, QStringLiteral("粒"), 0.15, 0.2);
        test::AddBatch(m_file->db(), QStringLiteral("01"), QStringLiteral("10010503"), QStringLiteral("B0"), 0, QStringLiteral("片"), 0.5, 0.6);
        test::AddBatch(m_file->db(), QStringLiteral("02"), QStringLiteral("10010503"), QStringLiteral("B7"), 40, QStringLiteral("片"), 0.5, 0.6);
        test::AddBatch(m_file->db(), QStringLiteral("01"), QStringLiteral("20010001"), QStringLiteral("T1"), 20, QStringLiteral("瓶"), 8, 10);
        // The later expiry stored first.
        test::AddBatch(m_file->db(), QStringLiteral("01"), QStringLiteral("30000002"), QStringLiteral("A2502"), 10, QStringLiteral("瓶"), 3, 4,
                       QDate(2028, 9, 30));
        test::AddBatch(m_file->db(), QStringLiteral("01"), QStringLiteral("30000002"), QStringLiteral("A2501"), 10, QStringLiteral("瓶"), 3, 4,
                       QDate(2027, 6, 30));
    }
    void cleanup()
    {
        delete m_picker.data();
        m_doc.reset();
        test::clearAlerts();
    }
    void cleanupTestCase() { m_file.reset(); }

    // Requisition: search, unit stop, batch chooser (quantity 2, confirmed with two Enters),
    // then 进价 and 售价 as the batch has them, then the line with its batch.
    void stockOutPick()
    {
        openFor(QStringLiteral("药品请领"));
        QCOMPARE(m_picker->sKF, QStringLiteral("01"));
        QVERIFY(m_doc->hides > 0);
        search(QStringLiteral("amxljn"));
        QCOMPARE(m_picker->lstBeiXuan->item(0)->text(), QStringLiteral("阿莫西林胶囊[华北制药]"));
        QCOMPARE(m_picker->lblKc->text(), QStringLiteral("2.5盒(库房:01)"));
        enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->cboDanWei);
        QStringList listed;
        whenChooserShown([&](fAddToGrdSel* chooser) {
            listed << chooser->Lvw->topLevelItem(0)->text(5);
            QCOMPARE(chooser->lblDanWei->text(), QStringLiteral("盒"));
            QTest::keyClicks(chooser->txtKC, QStringLiteral("2"));
            QTest::keyClick(chooser->txtKC, Qt::Key_Return); // arms
            QVERIFY(chooser->isVisible());
            QTest::keyClick(chooser->txtKC, Qt::Key_Return); // writes back and closes
        });
        enter();
        QCOMPARE(listed, QStringList{QStringLiteral("B1")});
        QCOMPARE(m_picker->txtValue->text(), QStringLiteral("2"));
        QCOMPARE(m_picker->lblRuKuJia->text(), QStringLiteral("实际进价"));
        QCOMPARE(m_picker->focusWidget(), m_picker->txtRuKuJia);
        enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->txtChuKuJia);
        enter();
        const QStringList row = m_doc->rowCells(1);
        QCOMPARE(row.at(1), QStringLiteral("10010502"));
        QCOMPARE(row.at(4), QStringLiteral("盒"));
        QCOMPARE(row.at(5), QStringLiteral("2"));
        // The batch's 0.15 / 0.20 a 粒 per 盒 of 10 粒.
        QCOMPARE(row.at(6), QStringLiteral("1.500"));
        QCOMPARE(row.at(7), QStringLiteral("2.000"));
        QCOMPARE(row.at(11), QStringLiteral("B1"));
        QCOMPARE(m_doc->moneyCalls, 1);
        QCOMPARE(m_picker->lblRuKuJia->text(), QStringLiteral("预设进价"));
        QVERIFY(!m_picker->bChoosingBatch);
    }

    // Every stock-out and return window: the batch chosen from the keyboard, the picker has
    // the keyboard again (Enter walks on, Esc closes it), and closing it hands the keyboard
    // back to the document window.
    void keyboardStaysInPicker_data()
    {
        QTest::addColumn<QString>("caption");
        for (const char* c : {"药品请领", "药品损耗", "库存调拨", "库存退货"})
            QTest::newRow(c) << QString::fromUtf8(c);
    }
    void keyboardStaysInPicker()
    {
        QFETCH(QString, caption);
        openFor(caption);
        using test::PressFocused;
        QCOMPARE(QApplication::focusWidget(), m_picker->txtEnter);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("amxljn"));
        PressFocused(Qt::Key_Return); // search
        PressFocused(Qt::Key_Return); // unit stop
        QVERIFY(test::EnterAndTakeBatchFromKeyboard(QStringLiteral("2")));
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(m_picker.data()));
        QCOMPARE(QApplication::focusWidget(), m_picker->txtRuKuJia);
        PressFocused(Qt::Key_Return);
        PressFocused(Qt::Key_Return);
        QCOMPARE(m_doc->rowCells(1).at(1), QStringLiteral("10010502"));
        QCOMPARE(m_doc->rowCells(1).at(5), QStringLiteral("2"));
        QCOMPARE(QApplication::focusWidget(), m_picker->txtEnter);
        PressFocused(Qt::Key_Escape);
        QTRY_VERIFY(!m_picker || m_picker->isHidden());
        QTRY_COMPARE(QApplication::activeWindow(), m_doc->window());
        QVERIFY(m_doc->isAncestorOf(QApplication::focusWidget()));
    }

    // One batch number with a row per price: 10 瓶 of W at 12.32 / 24 and 10 at 0.51333333,
    // whose costs show alike to eight decimals. The chooser shows them apart, and a line of
    // one row neither refuses (return) nor shortens (requisition) a line of the other.
    void oneBatchNumberTwoRows_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("requisition") << QStringLiteral("药品请领");
        QTest::newRow("return") << QStringLiteral("库存退货");
    }
    void oneBatchNumberTwoRows()
    {
        QFETCH(QString, caption);
        const QString room = QStringLiteral("03"), code = QStringLiteral("30000002"), batch = QStringLiteral("W");
        const double first = 12.32 / 24, second = 0.51333333;
        m_file->db().execute(QStringLiteral("DELETE FROM \"FCKC\" WHERE \"库房\" = ?"), {room});
        for (double cost : {first, second})
            m_file->db().execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\",\"库房\",\"编号\",\"批号\",\"数量\",\"单位\",\"进价\",\"售价\") "
                                                "VALUES (?,?,?,?,10,'瓶',?,1)"),
                                 {data::StockBatchKey(room, code, batch, cost), room, code, batch, cost});
        openFor(caption, 12, room);
        ui::MessageBoxScript boxes;
        // Takes quantity of the row at cost, listing the chooser's costs.
        const auto take = [&](double cost, const QString& quantity, QStringList* shown) {
            whenChooserShown([=](fAddToGrdSel* chooser) {
                for (int i = 0; i < chooser->Lvw->topLevelItemCount(); ++i) {
                    QTreeWidgetItem* item = chooser->Lvw->topLevelItem(i);
                    if (shown)
                        *shown << item->text(8);
                    if (item->data(8, Qt::UserRole).toDouble() == cost)
                        chooser->Lvw->setCurrentItem(item);
                }
                chooser->txtKC->setText(quantity);
                QTest::keyClick(chooser->txtKC, Qt::Key_Return); // arms
                QTest::keyClick(chooser->txtKC, Qt::Key_Return); // writes back and closes
                if (chooser->isVisible())
                    chooser->cancel();
            });
            enter(); // no unit stop: the chooser
            if (m_picker->focusWidget() != m_picker->txtRuKuJia)
                return false; // nothing taken
            enter(); // 进价
            enter(); // 售价: the line
            return true;
        };
        QStringList shown;
        search(QStringLiteral("wssb50p"));
        QVERIFY(take(first, QStringLiteral("7"), &shown));
        QVERIFY2(take(second, QStringLiteral("9"), nullptr), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QVERIFY2(test::alertTexts().isEmpty(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QVERIFY(boxes.shown().isEmpty());
        shown.sort();
        QCOMPARE(shown, (QStringList{QStringLiteral("0.51333333"), QStringLiteral("0.513333333")}));
        QCOMPARE(m_doc->rowCells(1).at(5), QStringLiteral("7"));
        QCOMPARE(m_doc->rowCells(2).at(5), QStringLiteral("9"));
        QCOMPARE(m_doc->rowCells(2).at(11), batch);
        // Each line carries its row's cost with every digit the row keeps, not cut to eight
        // decimals (which would make the first row's cost the second's).
        QCOMPARE(m_doc->rowCells(1).at(6), QStringLiteral("0.513333333333333"));
        QCOMPARE(m_doc->rowCells(2).at(6), QStringLiteral("0.51333333"));
        QCOMPARE(widgets::LineBatchKey(*m_doc->mfG(), 1, 11), data::StockBatchKey(room, code, batch, first));
        QCOMPARE(widgets::LineBatchKey(*m_doc->mfG(), 2, 11), data::StockBatchKey(room, code, batch, second));
    }

    // Enter opens the batch chooser; Enter (arms its quantity box), "5" and Enter (writes
    // back) typed right after it, before the window manager has given the chooser the
    // keyboard, all reach the chooser: the line holds 5.
    void keysTypedWhileTheChooserOpens()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("keys through a window manager: run under tests/support/underwm.sh");
        openFor(QStringLiteral("药品请领"));
        using test::PressFocused;
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("tbab"));
        PressFocused(Qt::Key_Return); // search
        QCOMPARE(QApplication::focusWidget(), m_picker->lstBeiXuan);
        test::CloseStuckChooser guard;
        if (!test::TypeAtOnce({QStringLiteral("Return"), QStringLiteral("Return"), QStringLiteral("5"), QStringLiteral("Return")}))
            QSKIP("xdotool is not installed");
        QTRY_COMPARE(QApplication::focusWidget(), m_picker->txtRuKuJia);
        QCOMPARE(m_picker->txtValue->text(), QStringLiteral("5"));
        PressFocused(Qt::Key_Return);
        PressFocused(Qt::Key_Return);
        QCOMPARE(m_doc->rowCells(1).at(1), QStringLiteral("20010001"));
        QCOMPARE(m_doc->rowCells(1).at(5), QStringLiteral("5"));
        QCOMPARE(m_doc->rowCells(1).at(11), QStringLiteral("T1"));
    }

    // A return's quantity typed at the batch chooser arrives whole in every rhythm, with and
    // without a stop at the unit: digits typed on its list go into its quantity box, an Enter on
    // the empty box keeps it open, and the walk goes on at the cost with the quantity handed back.
    void chooserInAnyRhythm_data() { test::AddChooserRhythmRows(); }
    void chooserInAnyRhythm()
    {
        QFETCH(bool, unitStop);
        QFETCH(int, ms);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("keys through a window manager: run under tests/support/underwm.sh");
        openFor(QStringLiteral("库存退货"));
        search(unitStop ? QStringLiteral("amxljn") : QStringLiteral("tbab"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_picker->lstBeiXuan));
        const QString why = test::PickFromChooserInRhythm(unitStop, ms, m_picker->txtRuKuJia);
        if (why == test::NoKeyboardToType)
            QSKIP("xdotool is not installed");
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QCOMPARE(m_picker->txtValue->text(), QStringLiteral("2"));
        QCOMPARE(m_picker->cboDanWei->currentText(), unitStop ? QStringLiteral("粒") : QStringLiteral("瓶"));
        QVERIFY(test::alertTexts().isEmpty());
    }

    // The chooser lists the batch that expires first at the top and starts on it: Enter, the
    // quantity, Enter takes A2501 (2027-06) before A2502 (2028-09), whatever order the batches
    // were stored in.
    void firstToExpireFirst()
    {
        openFor(QStringLiteral("药品请领"));
        using test::PressFocused;
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("wssb50p"));
        PressFocused(Qt::Key_Return); // search
        QStringList listed;
        QString current;
        QTimer::singleShot(0, this, [&] {
            if (auto* chooser = qobject_cast<fAddToGrdSel*>(QApplication::activeModalWidget())) {
                for (int i = 0; i < chooser->Lvw->topLevelItemCount(); ++i)
                    listed << chooser->Lvw->topLevelItem(i)->text(5);
                current = chooser->Lvw->currentItem() ? chooser->Lvw->currentItem()->text(5) : QString();
            }
        });
        QVERIFY(test::EnterAndTakeBatchFromKeyboard(QStringLiteral("1")));
        QCOMPARE(listed, (QStringList{QStringLiteral("A2501"), QStringLiteral("A2502")}));
        QCOMPARE(current, QStringLiteral("A2501"));
        QTRY_COMPARE(QApplication::focusWidget(), m_picker->txtRuKuJia);
        PressFocused(Qt::Key_Return);
        PressFocused(Qt::Key_Return);
        QCOMPARE(m_doc->rowCells(1).at(1), QStringLiteral("30000002"));
        QCOMPARE(m_doc->rowCells(1).at(11), QStringLiteral("A2501"));
    }

    void stockRefusals()
    {
        openFor(QStringLiteral("药品损耗"));
        search(QStringLiteral("amxlp")); // no stock in room 01
        enter();
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("没有库存,不能继续！")});
        QCOMPARE(m_picker->focusWidget(), m_picker->txtEnter);

        test::clearAlerts();
        search(QStringLiteral("amxljn"));
        m_picker->txtValue->setText(QStringLiteral("3")); // 3 boxes, 2.5 in stock
        enter();                                          // unit
        enter();
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("库存数小于您输入的数量,不能继续！")});
        QCOMPARE(m_picker->focusWidget(), m_picker->txtValue);
        QVERIFY(m_doc->rowCells(1).at(1).isEmpty());
    }

    // A return offers batches without stock; cancelling the chooser writes nothing and goes
    // back to the search box, and the next Enter opens it again.
    void returnOffersEmptyBatches()
    {
        openFor(QStringLiteral("库存退货"));
        search(QStringLiteral("amxlp"));
        enter(); // unit
        QStringList listed;
        int iOp = -1;
        whenChooserShown([&](fAddToGrdSel* chooser) {
            listed << chooser->Lvw->topLevelItem(0)->text(5);
            iOp = chooser->iOpration;
            QTest::keyClick(chooser->Lvw, Qt::Key_Escape);
        });
        enter();
        QCOMPARE(listed, QStringList{QStringLiteral("B0")});
        QCOMPARE(iOp, 8);
        QVERIFY(test::alertTexts().isEmpty());
        QCOMPARE(m_picker->focusWidget(), m_picker->txtEnter);
        QVERIFY(m_doc->rowCells(1).at(1).isEmpty());
        whenChooserShown([&](fAddToGrdSel* chooser) { chooser->cancel(); });
        enter();
        QVERIFY(m_doc->rowCells(1).at(1).isEmpty());
    }

    // A plan needs no stock and no batch; the quantity box proposes 1.
    void planPick()
    {
        openFor(QStringLiteral("采购计划"), 11);
        m_doc->noRoom = true;
        QVERIFY(!m_picker->cek->isEnabled());
        search(QStringLiteral("tbab"));
        enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->txtValue);
        QCOMPARE(m_picker->txtValue->text(), QStringLiteral("1"));
        enter();
        enter();
        enter();
        const QStringList row = m_doc->rowCells(1);
        QCOMPARE(row.at(1), QStringLiteral("20010001"));
        QCOMPARE(row.at(5), QStringLiteral("1"));
        QCOMPARE(row.at(6), QStringLiteral("8.000"));
        QCOMPARE(row.size(), 11);
        QVERIFY(test::alertTexts().isEmpty());
    }

    // A pick lands in the first row without a code; the grid keeps a free row after the last
    // line, growing for a full one.
    void landingRow_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("rows");
        QTest::newRow("empty grid") << QStringList{} << 1 << 5;
        QTest::newRow("gap above used rows") << QStringList{"A", "", "B"} << 2 << 5;
        QTest::newRow("only the last row free") << QStringList{"A", "B", "C"} << 4 << 6;
        QTest::newRow("ten full rows") << QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"} << 11 << 13;
    }
    void landingRow()
    {
        QFETCH(QStringList, codes);
        QFETCH(int, row);
        QFETCH(int, rows);
        openFor(QStringLiteral("采购计划"), 11);
        m_doc->noRoom = true;
        m_doc->setLines(codes);
        search(QStringLiteral("tbab"));
        for (int i = 0; i < 4; ++i)
            enter();
        QCOMPARE(m_doc->rowCells(row).at(1), QStringLiteral("20010001"));
        QCOMPARE(m_doc->rowCells(row).at(0), QString::number(row));
        QCOMPARE(m_doc->mfG()->rows(), rows);
        QCOMPARE(m_doc->rowCells(rows - 1).at(0), QString::number(rows - 1));
        QVERIFY(m_doc->rowCells(rows - 1).at(1).isEmpty());
    }

    // The drug search: the picker is the active document, shows stock, writes nothing.
    void drugSearchShowsOnly()
    {
        m_doc = std::make_unique<test::PickerDocumentWindow>(QStringLiteral("药品请领"));
        m_picker = qobject_cast<fAddToGrd*>(DrugSearchPicker(QStringLiteral("02")));
        QVERIFY(m_picker);
        shell::SetActiveDocumentForm(m_picker.data());
        m_picker->show();
        search(QStringLiteral("amxlp"));
        QCOMPARE(m_picker->lblKc->text(), QStringLiteral("2盒(库房:02)"));
        for (int i = 0; i < 4; ++i)
            enter();
        QCOMPARE(m_picker->mode(), PickerMode::ShowOnly);
        QVERIFY(m_doc->rowCells(1).at(1).isEmpty());
        QVERIFY(test::alertTexts().isEmpty());
        m_picker->grab().save(qz::test::shotPath(QStringLiteral("pickers/fAddToGrd.png")));
    }

    // A drug whose 整散比 is empty (a drug a repair stood in for) has no figure in its whole
    // unit: the picker shows its stock in the loose unit, and no ratio.
    void stockOfADrugWithoutPackRatio()
    {
        const QString code = QStringLiteral("10010502");
        m_file->db().execute(QStringLiteral("UPDATE \"药品名录\" SET \"整散比\" = NULL WHERE \"编号\" = ?"), {code});
        const auto restore = qScopeGuard([&] {
            m_file->db().execute(QStringLiteral("UPDATE \"药品名录\" SET \"整散比\" = 10 WHERE \"编号\" = ?"), {code});
        });
        openFor(QStringLiteral("药品请领"));
        search(QStringLiteral("amxljn"));
        QCOMPARE(m_picker->cboDanWei->currentText(), QStringLiteral("盒"));
        QCOMPARE(m_picker->lblKc->text(), QStringLiteral("25粒(库房:01)"));
        QCOMPARE(m_picker->lblZhenSanBi->text(), QString());
    }

    // Another document window activated: the next activation takes its room and grid.
    void followsActiveWindow()
    {
        openFor(QStringLiteral("药品请领"));
        search(QStringLiteral("amxlp"));
        QCOMPARE(m_picker->lblKc->text(), QStringLiteral("0盒(库房:01)"));
        test::PickerDocumentWindow loss(QStringLiteral("药品损耗"), 12, QStringLiteral("02"));
        loss.show();
        loss.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&loss));
        shell::SetActiveDocumentForm(loss);
        m_picker->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_picker));
        QCOMPARE(m_picker->sKF, QStringLiteral("02"));
        QCOMPARE(m_picker->lblKc->text(), QStringLiteral("2盒(库房:02)"));
        QCOMPARE(loss.editing, false);
    }

    // A batch received at 5.80 or 10.00 a 盒 keeps its cost per 片 to fifteen digits; taken by
    // the 盒 in the return, loss and transfer windows, the chooser's 实际进价 is the 盒's price
    // that cost was divided from (5.8, 10), not the 片's multiplied out (5.80000000000001 at 24,
    // 10.00000000000001 at 7): the line shows and stores it, and still posts to the row chosen.
    // Its 售价 per 片 is a 盒's price shared out and rounded up (0.335 a 盒 of 24, 10.125 of 7):
    // the line's is that 盒's price, not 0.335000000000002 or 10.1250000000001, and a transfer's
    // target row keeps the source row's very 售价.
    void wholeUnitCostOfALooseRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("perBox");
        const std::pair<data::DocumentKind, const char*> kinds[] = {
            {data::DocumentKind::Return, "return"}, {data::DocumentKind::Loss, "loss"}, {data::DocumentKind::Transfer, "transfer"}};
        for (const auto& [kind, name] : kinds)
            for (double ratio : {24.0, 7.0})
                for (double perBox : {5.80, 10.00})
                    QTest::addRow("%s, %.2f a 盒 of %g", name, perBox, ratio) << int(kind) << ratio << perBox;
    }
    void wholeUnitCostOfALooseRow()
    {
        QFETCH(int, kind);
        QFETCH(double, ratio);
        QFETCH(double, perBox);
        dao::Database& db = m_file->db();
        const QString code = QStringLiteral("60000%1").arg(int(ratio), 2, 10, QLatin1Char('0'));
        const QString batch = QStringLiteral("R1");
        const double loose = rt::NumberText(perBox / ratio).toDouble(); // as a receipt of 盒 keys and keeps it
        const double salePerBox = ratio == 24 ? 0.335 : 10.125;
        const double looseSale = rt::PriceShare(salePerBox, ratio); // as a sale price is shared out
        const QString key = data::StockBatchKey(QStringLiteral("01"), code, batch, loose);
        db.execute(QStringLiteral("INSERT OR IGNORE INTO \"药品名录\" (\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\","
                                  "\"进价\",\"售价\",\"无批号\") VALUES (?,?,'0.1g','盒','片',?,?,?,0)"),
                   {code, QStringLiteral("复方片") + code, ratio, loose, looseSale});
        db.execute(QStringLiteral("DELETE FROM \"FCKC\" WHERE \"编号\" = ?"), {code});
        db.execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\",\"库房\",\"编号\",\"名称\",\"规格\",\"批号\",\"数量\",\"单位\",\"进价\","
                                  "\"售价\",\"效期\") VALUES (?,'01',?,?,'0.1g',?,?,'片',?,?,?)"),
                   {key, code, QStringLiteral("复方片") + code, batch, 10 * ratio, loose, looseSale, QDate(2027, 6, 30)});
        db.execute(QStringLiteral("INSERT OR IGNORE INTO \"库房资料\" (\"编号\",\"名称\") VALUES ('01','药库'),('02','门市')"));
        db.execute(QStringLiteral("INSERT OR IGNORE INTO \"供货单位\" (\"编号\",\"名称\",\"发生金额\") VALUES ('G1','供货甲',0)"));
        auto& shared = data::Shared();
        shared.StoreRoomRs = db.openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
        shared.SupplierRs = db.openRecordset(QStringLiteral("供货单位"), dao::RecordsetType::Table);
        shared.DrugCatalogRs = db.openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        shared.StockRs = db.openRecordset(QStringLiteral("FCKC"), dao::RecordsetType::Table);
        data::session().CurrentOperator = QStringLiteral("操作员");
        data::session().LoginDay = rt::Today();
        const shell::OptionGlobals options = shell::Options();
        shell::Options().MinGridRows = 11;

        std::unique_ptr<DocumentWindowBase> w;
        const auto doc = data::DocumentKind(kind);
        if (doc == data::DocumentKind::Return)
            w = std::make_unique<fCHkctz>(db);
        else if (doc == data::DocumentKind::Loss)
            w = std::make_unique<fCHypsh>(db);
        else
            w = std::make_unique<fCHkctb>(db);
        const auto closeWindow = qScopeGuard([&] {
            delete m_picker.data();
            w->bEdit() = false;
            w.reset();
            shell::Options() = options;
        });
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        shell::SetActiveDocumentForm(*w);
        QTest::mouseClick(w->cmdNew(), Qt::LeftButton);
        QCOMPARE(w->mode(), 1);
        w->cboKF()->setEditText(QStringLiteral("01"));
        if (auto* returns = dynamic_cast<fCHkctz*>(w.get())) {
            returns->cboLeiXing()->setCurrentIndex(returns->cboLeiXing()->findText(QStringLiteral("入库退货")));
            returns->cboGYS()->setEditText(QStringLiteral("供货甲"));
        }
        if (auto* out = dynamic_cast<StockOutWindow*>(w.get()); out && out->cboMuBiao())
            out->cboMuBiao()->setEditText(QStringLiteral("02"));

        // "+" in the code cell opens the picker beside the window.
        w->mfG()->setRow(1);
        w->mfG()->setCol(1);
        w->lineGrid().EnterCell();
        QTest::keyClick(w->lineGrid().txtBianMa(), Qt::Key_Plus);
        m_picker = fAddToGrd::instance(false);
        QVERIFY(m_picker && m_picker->isVisible());
        m_picker->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_picker));
        search(code);
        enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->cboDanWei); // the 盒, as offered
        QCOMPARE(m_picker->cboDanWei->currentText(), QStringLiteral("盒"));
        whenChooserShown([](fAddToGrdSel* chooser) {
            chooser->txtKC->setText(QStringLiteral("1"));
            QTest::keyClick(chooser->txtKC, Qt::Key_Return); // arms
            QTest::keyClick(chooser->txtKC, Qt::Key_Return); // writes back and closes
        });
        enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->txtRuKuJia);
        // Compared as texts: 5.80000000000001 is no 5.8 to a clerk, however near to a double.
        const QString price = rt::NumberText(perBox);
        QCOMPARE(rt::NumberText(BoxValue(m_picker->txtRuKuJia->text())), price);
        enter();
        enter(); // the line
        QCOMPARE(w->mfG()->textMatrix(1, StockOutWindow::ColCode), code);
        QCOMPARE(rt::NumberText(BoxValue(w->mfG()->textMatrix(1, StockOutWindow::ColCost))), price);
        m_picker->close();

        ui::MessageBoxScript boxes;
        for (int press = 0; press < 5 && w->mode() != 0; ++press)
            QTest::mouseClick(w->cmdNew(), Qt::LeftButton);
        QVERIFY2(w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        const data::DocumentKindInfo& info = data::KindInfo(doc);
        const auto stored = [&](const char* column) {
            return rt::NumberText(db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE \"单号\" = ?")
                                                .arg(dao::quoteIdentifier(QString::fromUtf8(column)),
                                                     dao::quoteIdentifier(info.lineTable)),
                                            {w->lastOutcome().number})
                                      .toDouble());
        };
        QCOMPARE(stored("进价"), price);
        QCOMPARE(stored("售价"), rt::NumberText(salePerBox));
        QCOMPARE(db.scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"Index\" = ?"), {key}).toDouble(), 9 * ratio);
        if (doc == data::DocumentKind::Transfer)
            QCOMPARE(rt::NumberText(db.scalar(QStringLiteral("SELECT \"售价\" FROM \"FCKC\" WHERE \"库房\" = '02' AND \"编号\" = ?"),
                                              {code})
                                        .toDouble()),
                     rt::NumberText(looseSale));
    }

    // The zero-stock box lists only drugs with stock and keeps its state in the settings.
    void zeroStockBox()
    {
        openFor(QStringLiteral("药品请领"));
        m_picker->cek->setChecked(true);
        search(QStringLiteral("amx"));
        QCOMPARE(m_picker->lstBeiXuan->count(), 1);
        m_picker->close();
        QCOMPARE(settings::GetSetting(QStringLiteral("pickers"), QStringLiteral("System"), QStringLiteral("CekNoSplash0")),
                 QStringLiteral("1"));
        QCOMPARE(m_doc->editing, true);
    }
};

QTEST_MAIN(tst_fAddToGrd)
#include "tst_faddtogrd.moc"

// The batch chooser: arm then confirm, disarming by another row, the refusal of a batch already
// in a return's grid, the shortage question in loose units with both answers, cancel and the
// close box, the return hint, and its stored place and column widths.
#include "documents/fAddToGrdSel.h"
#include "documents/pickerfixture.h"
#include "documents/pickerrules.h"
#include "data/shareddata.h"
#include "widgets/listfill.h"
#include "platform/dao/recordset.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/messageboxscript.h"
#include "platform/ui/twips.h"
#include "support/testhelpers.h"
#include "support/shots.h"

#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QPushButton>
#include <QScreen>
#include <QApplication>
#include <QtTest>

using namespace qz;
using namespace qz::documents;

class tst_fAddToGrdSel : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::SharedDataFile> m_file;
    std::unique_ptr<test::PickerDocumentWindow> m_doc;
    std::unique_ptr<fAddToGrdSel> m_sel;
    QLineEdit m_qty, m_cost, m_sale;

    // The chooser over the drug's batches in room 01, for a grid with these lines (code, unit,
    // quantity, batch, 进价 per the unit). The lines name no row, as those of a document stored
    // before lines kept it: each takes the row of its 进价.
    void open(int iOpration, const QString& unit, const QList<QStringList>& lines = {})
    {
        m_doc = std::make_unique<test::PickerDocumentWindow>(QStringLiteral("药品请领"), 12);
        m_doc->mfG()->setRows(std::max(5, int(lines.size()) + 1));
        for (int i = 0; i < lines.size(); ++i) {
            m_doc->mfG()->setTextMatrix(i + 1, 1, lines[i].at(0));
            m_doc->mfG()->setTextMatrix(i + 1, 4, lines[i].at(1));
            m_doc->mfG()->setTextMatrix(i + 1, 5, lines[i].at(2));
            m_doc->mfG()->setTextMatrix(i + 1, 6, lines[i].at(4));
            m_doc->mfG()->setTextMatrix(i + 1, 11, lines[i].at(3));
        }
        m_sel = std::make_unique<fAddToGrdSel>();
        const BoundQuery q = BatchQuery(QStringLiteral("10010502"), QStringLiteral("01"), false);
        auto rs = m_file->db().openRecordset(q.sql, dao::RecordsetType::Snapshot, q.values);
        widgets::HiddenColumns() = QList<bool>(rs->fieldCount(), false);
        QVERIFY(widgets::FillListView(*rs, m_sel->Lvw));
        m_sel->txtCtl = &m_qty;
        m_sel->mfG = m_doc->mfG();
        m_sel->txtJingJia = &m_cost;
        m_sel->txtShuJia = &m_sale;
        m_sel->iOpration = qint16(iOpration);
        m_sel->sKF = QStringLiteral("01");
        m_sel->iCostIndex = 6;
        m_sel->lblDanWei->setText(unit);
        m_sel->doWidth();
        m_sel->show();
        // The engine returns the batches in no set order: the tests choose B1.
        for (int i = 0; i < m_sel->Lvw->topLevelItemCount(); ++i)
            if (m_sel->Lvw->topLevelItem(i)->text(5) == QStringLiteral("B1"))
                m_sel->Lvw->setCurrentItem(m_sel->Lvw->topLevelItem(i));
        m_qty.setText(QStringLiteral("unchanged"));
    }
    void enter() { QTest::keyClick(m_sel->txtKC, Qt::Key_Return); }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        m_file = std::make_unique<test::SharedDataFile>();
        data::session().SettingsAppName = QStringLiteral("pickers");
        settings::SetSettingsFilePath(m_file->home.filePath(QStringLiteral("settings.ini")));
        test::FillPickerCatalogue(m_file->db());
        // 25 and 8 loose units (粒, 10 to the box) in two batches.
        test::AddBatch(m_file->db(), QStringLiteral("01"), QStringLiteral("10010502"), QStringLiteral("B1"), 25, QStringLiteral("粒"), 0.15, 0.2);
        test::AddBatch(m_file->db(), QStringLiteral("01"), QStringLiteral("10010502"), QStringLiteral("B2'"), 8, QStringLiteral("粒"), 0.16, 0.21);
    }
    void cleanup()
    {
        m_sel.reset();
        m_doc.reset();
        test::clearAlerts();
    }
    void cleanupTestCase() { m_file.reset(); }

    void armThenConfirm()
    {
        open(0, QStringLiteral("盒"));
        QCOMPARE(m_sel->lblTip->text(), QStringLiteral("录入所选批号药品实际出库的数量："));
        m_sel->txtKC->setText(QStringLiteral("2"));
        enter();
        QVERIFY(m_sel->isVisible()); // the first Enter only arms
        // Another row disarms: the next Enter arms again.
        QTreeWidgetItem* b1 = m_sel->Lvw->currentItem();
        m_sel->Lvw->setCurrentItem(m_sel->Lvw->itemBelow(b1) ? m_sel->Lvw->itemBelow(b1) : m_sel->Lvw->itemAbove(b1));
        m_sel->Lvw->setCurrentItem(b1);
        enter();
        QVERIFY(m_sel->isVisible());
        enter();
        QVERIFY(!m_sel->isVisible());
        QCOMPARE(m_qty.text(), QStringLiteral("2"));
        QCOMPARE(m_qty.toolTip(), QStringLiteral("B1"));
        // The batch keeps 0.15 / 0.20 a 粒; the quantity is in 盒 of 10 粒.
        QCOMPARE(m_cost.text(), QStringLiteral("1.50"));
        QCOMPARE(m_sale.text(), QStringLiteral("2.00"));
    }

    // The quantity goes into its box whatever part of the chooser has the focus (on the list a
    // digit would only jump to a row), and an Enter on the empty box, armed or not, keeps the
    // chooser open at the box; a stock-taking the same.
    void quantityWhereverTheFocusIs_data()
    {
        QTest::addColumn<int>("op");
        QTest::newRow("stock-out") << 0;
        QTest::newRow("stock-taking") << 8;
    }
    void quantityWhereverTheFocusIs()
    {
        QFETCH(int, op);
        open(op, QStringLiteral("粒"));
        m_sel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_sel.get()));
        m_sel->Lvw->setFocus();
        QTreeWidgetItem* chosen = m_sel->Lvw->currentItem();
        auto press = [](int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); };
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1"));
        QCOMPARE(m_sel->txtKC->text(), QStringLiteral("1"));
        QCOMPARE(m_sel->Lvw->currentItem(), chosen);
        press(Qt::Key_Return); // arms
        QCOMPARE(QApplication::focusWidget(), m_sel->txtKC);
        press(Qt::Key_Backspace);
        press(Qt::Key_Return); // armed, nothing typed: stays
        QVERIFY(m_sel->isVisible());
        QCOMPARE(QApplication::focusWidget(), m_sel->txtKC);
        QCOMPARE(m_qty.text(), QStringLiteral("unchanged"));
        m_sel->Lvw->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1.5"));
        QCOMPARE(m_sel->txtKC->text(), QStringLiteral("1.5"));
        press(Qt::Key_Return); // from the list: the box is armed still
        QVERIFY(!m_sel->isVisible());
        QCOMPARE(m_qty.text(), QStringLiteral("1.5"));
    }

    // 25 in stock, 1 box (10) already in the grid: 15 loose units are left. 1.5 boxes pass,
    // 16 loose units ask; OK goes back to the list, Cancel arms the quantity again. A line of
    // B1 at a 进价 of no row of B1 takes no row of it.
    void shortageInLooseUnits()
    {
        const QList<QStringList> lines = {{"10010502", "盒", "1", "B1", "1.5"}, {"10010502", "盒", "5", "B2'", "1.6"},
                                          {"10010502", "盒", "2", "B1", "1.7"}};
        open(0, QStringLiteral("盒"), lines);
        QCOMPARE(m_sel->CheckSameValue(), 10.0);
        m_sel->txtKC->setText(QStringLiteral("1.5"));
        enter();
        enter();
        QVERIFY(!m_sel->isVisible());
        QCOMPARE(m_qty.text(), QStringLiteral("1.5"));

        open(0, QStringLiteral("粒"), lines);
        m_sel->txtKC->setText(QStringLiteral("16"));
        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::Ok);
            enter();
            QCOMPARE(script.shown().size(), 1);
            QCOMPARE(script.shown().at(0).text,
                     QStringLiteral("该批号药品本次已录入：10，剩余库存数不足！按确定重新选择药品,取消则重新输入库存数！"));
        }
        QVERIFY(m_sel->isVisible());
        QVERIFY(m_sel->txtKC->property("Tag").toString().isEmpty());
        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::Cancel).answer(ui::Answer::Cancel);
            enter(); // asks, Cancel: armed, quantity selected
            QCOMPARE(m_sel->txtKC->property("Tag").toString(), QStringLiteral("T"));
            enter(); // asks again, Cancel: still armed, nothing written
            QVERIFY(m_sel->isVisible());
        }
        QCOMPARE(m_qty.text(), QStringLiteral("unchanged"));
    }

    // Returns and stock-takings refuse a batch already in the grid; one with quantity 0 there
    // counts as absent, and no shortage question is asked.
    void returnRefusesBatchInGrid()
    {
        open(8, QStringLiteral("盒"), {{"10010502", "盒", "1", "B1", "1.5"}});
        QCOMPARE(m_sel->lblTip->text(), QStringLiteral("录入所选批号药品实际库存或退货的数量："));
        enter();
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("表格中已有该批号药品！")});
        QVERIFY(m_sel->isVisible());

        open(8, QStringLiteral("盒"), {{"10010502", "盒", "0", "B1", "1.5"}});
        m_sel->txtKC->setText(QStringLiteral("99"));
        ui::MessageBoxScript script;
        enter();
        enter();
        QVERIFY(script.shown().isEmpty());
        QCOMPARE(m_qty.text(), QStringLiteral("99"));
    }

    void cancelAndCloseBox()
    {
        open(0, QStringLiteral("盒"));
        QTest::keyClick(m_sel->txtKC, Qt::Key_Escape);
        QVERIFY(!m_sel->isVisible());
        QCOMPARE(m_qty.text(), QString());

        open(0, QStringLiteral("盒"));
        m_sel->close();
        QCOMPARE(m_qty.text(), QStringLiteral("unchanged"));
    }

    // The return hint reads the active return window's partner and type; quotes stay text.
    void returnHint()
    {
        test::PickerDocumentWindow ret(QStringLiteral("库存退货"));
        ret.cboGYS()->setEditText(QStringLiteral("O'Neil医药"));
        ret.cboLeiXing()->setEditText(QStringLiteral("入库退货"));
        shell::SetActiveDocumentForm(ret);
        open(8, QStringLiteral("盒"));
        QCOMPARE(m_sel->lbltuihuoTip->text(), QStringLiteral("此药品在入库资料里没有找到，请检查此药品是否从‘O'Neil医药’所购进！"));
        QVERIFY(test::alertTexts().isEmpty());
        m_sel->grab().save(qz::test::shotPath(QStringLiteral("pickers/fAddToGrdSel.png")));
        shell::SetActiveDocumentForm(nullptr);
    }

    // Place and widths: defaults the first time, stored on closing under "Col" & n, used after.
    // However the screen scales it, the whole chooser (its 确定 too) lies on the screen.
    void staysOnScreen()
    {
        settings::SaveSetting(QStringLiteral("pickers"), QStringLiteral("System"), QStringLiteral("KcWindowLeft"),
                              QStringLiteral("-100"));
        settings::SaveSetting(QStringLiteral("pickers"), QStringLiteral("System"), QStringLiteral("KcWindowTop"),
                              QStringLiteral("90000"));
        open(0, QStringLiteral("盒"));
        QVERIFY(QTest::qWaitForWindowExposed(m_sel.get()));
        const QRect area = m_sel->screen()->availableGeometry();
        QVERIFY2(area.contains(m_sel->frameGeometry()),
                 qPrintable(QDebug::toString(area) + QDebug::toString(m_sel->frameGeometry())));
        QVERIFY(m_sel->rect().contains(m_sel->cmdOk->geometry()));
    }

    void storedPlaceAndWidths()
    {
        const QString section = QStringLiteral("LvwColWidth ") + fAddToGrdSel::ChooserCaption();
        settings::DeleteSetting(QStringLiteral("pickers"), section, QStringLiteral("Col1"));
        open(0, QStringLiteral("盒"));
        const int defaultFirst = m_sel->Lvw->columnWidth(0);
        m_sel->Lvw->setColumnWidth(1, 200);
        m_sel->close();
        QCOMPARE(settings::GetSetting(QStringLiteral("pickers"), section, QStringLiteral("Col1")).toInt(),
                 ui::PixelsToTwips(defaultFirst, 15.0));
        QCOMPARE(settings::GetSetting(QStringLiteral("pickers"), section, QStringLiteral("Col2")), QStringLiteral("3000"));
        QVERIFY(!settings::GetSetting(QStringLiteral("pickers"), QStringLiteral("System"), QStringLiteral("KcWindowTop")).isEmpty());
        open(0, QStringLiteral("盒"));
        QCOMPARE(m_sel->Lvw->columnWidth(1), 200);
    }
};

QTEST_MAIN(tst_fAddToGrdSel)
#include "tst_faddtogrdsel.moc"

// The sales item picker beside the real sales window, offscreen: the search behind Enter over
// hostile texts and the zero-stock box, the entry walk stop by stop down to the line in the
// sales grid and its cost grid, the refusals, the discount factor with a quoted customer name,
// the preset price stored per loose unit, and the rules of net price and factor.
#include "documents/fAddToGrdSale.h"
#include "documents/fAddToGrdSel.h"
#include "documents/fCHSalePX.h"
#include "documents/pickerfixture.h"
#include "documents/salepickerrules.h"
#include "data/documenttotals.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "platform/dao/database.h"
#include "platform/runtime/moneytext.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageboxscript.h"
#include "platform/ui/shownprice.h"
#include "shell/core/optionglobals.h"
#include "support/fitcheck.h"
#include "support/testhelpers.h"
#include "support/shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace qz;
using namespace qz::documents;

namespace {

const QString Customer = QStringLiteral("王'氏药房");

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

// Takes quantity q of the chooser's first batch (two Enters: arm, confirm).
void takeFirstBatch(const QString& q)
{
    whenChooserShown([q](fAddToGrdSel* chooser) {
        QTest::keyClicks(chooser->txtKC, q);
        QTest::keyClick(chooser->txtKC, Qt::Key_Return);
        QTest::keyClick(chooser->txtKC, Qt::Key_Return);
    });
}

} // namespace

class tst_fAddToGrdSale : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::SharedDataFile> m_file;
    std::unique_ptr<fCHSalePX> m_w;
    QPointer<fAddToGrdSale> m_picker;

    dao::Database& db() { return m_file->db(); }
    ui::FlexGrid& grid() { return *m_w->mfG(); }

    void enter()
    {
        QWidget* w = m_picker->focusWidget();
        QTest::keyClick(w ? w : m_picker.data(), Qt::Key_Return);
    }
    void open(bool retail = false)
    {
        m_w = std::make_unique<fCHSalePX>(db());
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        m_w->SetRetail(retail);
        m_w->Cek()->setChecked(retail);
        m_w->OnNew();
        m_w->cboKF()->setEditText(QStringLiteral("01"));
        m_w->cboKeHu()->setEditText(Customer);
        fAddToGrdSale::ShowFor(*m_w, false);
        m_picker = fAddToGrdSale::instance(false);
        QVERIFY(m_picker);
        m_picker->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_picker));
    }
    void search(const QString& text)
    {
        m_picker->txtEnter->setFocus();
        m_picker->txtEnter->setText(text);
        enter();
    }
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < m_picker->lstBeiXuan->count(); ++i)
            out << m_picker->lstBeiXuan->item(i)->text();
        return out;
    }
    // Drugs sold by the 片 at pack ratios 24, 7 and 1,000, each one batch whose prices per 片
    // have more decimals than three: 12.30, 20.00, 21.00 and 25.00 a 盒 of 24; 1.00 and 1.40 a
    // 盒 of 7; 1.00 and 1.2346 a 件 of 1,000; 1.2346 a 盒 of 24 at cost. cleanup() removes them.
    void addLooseDrugs()
    {
        struct Loose {
            const char* code;
            const char* whole;
            double ratio, cost, sale, sale2, retail;
        };
        const Loose loose[] = {{"50000024", "盒", 24, 12.30, 20, 21, 25},
                               {"50000007", "盒", 7, 1, 1.4, 1.5, 1.6},
                               {"50001000", "件", 1000, 1, 1.2346, 1.3, 1.5},
                               {"50000124", "盒", 24, 1.2346, 1.5, 1.6, 1.8}};
        for (const Loose& l : loose) {
            const QString code = QString::fromLatin1(l.code);
            db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\",\"名称\",\"拼音码\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\","
                                        "\"进价\",\"售价\",\"售价2\",\"零售价\") VALUES (?,?,?,'0.1g',?,'片',?,?,?,?,?)"),
                         {code, QStringLiteral("散片") + code, QStringLiteral("sp") + code, QString::fromUtf8(l.whole), l.ratio,
                          l.cost / l.ratio, l.sale / l.ratio, l.sale2 / l.ratio, l.retail / l.ratio});
            db().execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\",\"库房\",\"编号\",\"批号\",\"数量\",\"单位\",\"进价\",\"售价\",\"售价2\","
                                        "\"零售价\",\"效期\",\"进货日期\",\"名称\",\"规格\",\"剂型\",\"包装规格\") "
                                        "VALUES (?,'01',?,'L1',?,'片',?,?,?,?,?,?,?,'0.1g','片剂','24片/盒')"),
                         {data::StockBatchKey(QStringLiteral("01"), code, QStringLiteral("L1"), l.cost / l.ratio), code,
                          l.ratio * 100, l.cost / l.ratio, l.sale / l.ratio, l.sale2 / l.ratio, l.retail / l.ratio,
                          QDate(2027, 6, 30), QDate(2025, 1, 2), QStringLiteral("散片") + code});
        }
    }
    void setSystem(const QString& key, const QString& value)
    {
        settings::SaveSetting(data::session().SettingsAppName, QStringLiteral("System"), key, value);
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        m_file = std::make_unique<test::SharedDataFile>();
        data::session().SettingsAppName = QStringLiteral("salepicker");
        settings::SetSettingsFilePath(m_file->home.filePath(QStringLiteral("settings.ini")));
        auto& d = db();
        d.execute(QStringLiteral("DELETE FROM \"库房资料\""));
        d.execute(QStringLiteral("INSERT INTO \"库房资料\"(\"编号\",\"名称\") VALUES('01','药库'),('02','门市')"));
        d.execute(QStringLiteral("INSERT INTO \"分销客户\"(\"编号\",\"名称\",\"电话\",\"联系人\",\"地址\",\"折扣系数\") VALUES(?,?,?,?,?,?)"),
                  {QStringLiteral("K1"), Customer, QStringLiteral("5551234"), QStringLiteral("王五"), QStringLiteral("东街1号"), 0.9});
        test::FillPickerCatalogue(d);
        test::AddBatch(d, QStringLiteral("01"), QStringLiteral("10010502"), QStringLiteral("B1"), 25, QStringLiteral("粒"), 0.15, 0.2);
        test::AddBatch(d, QStringLiteral("01"), QStringLiteral("10010503"), QStringLiteral("B0"), 0, QStringLiteral("片"), 0.5, 0.6);
        test::AddBatch(d, QStringLiteral("01"), QStringLiteral("20010001"), QStringLiteral("T1"), 5, QStringLiteral("瓶"), 8, 10);
        test::AddBatch(d, QStringLiteral("01"), QStringLiteral("40000001"), QStringLiteral("N1"), -2, QStringLiteral("瓶"), 6, 8);
        // The batch columns the sales window completes a line from.
        d.execute(QStringLiteral("UPDATE \"FCKC\" SET \"名称\"=(SELECT \"名称\" FROM \"药品名录\" WHERE \"药品名录\".\"编号\"=\"FCKC\".\"编号\"), \"规格\"='0.25g', \"剂型\"='胶囊剂', \"包装规格\"='10粒/板'"));
        auto& s = data::Shared();
        s.StoreRoomRs = d.openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
        s.CustomerRs = d.openRecordset(QStringLiteral("分销客户"), dao::RecordsetType::Table);
        s.DrugCatalogRs = d.openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        s.StockRs = d.openRecordset(QStringLiteral("FCKC"), dao::RecordsetType::Table);
        data::session().CurrentOperator = QStringLiteral("操作员");
        data::session().LoginDay = rt::Today();
    }
    void init() { setSystem(QStringLiteral("cekZheKou"), QStringLiteral("0")); }
    void cleanup()
    {
        fAddToGrdSale::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_w.reset();
        test::clearAlerts();
        shell::Options().ForbidBelowCost = false;
        shell::Options().AllowNonStockInPrices = false;
        setSystem(QStringLiteral("cekZheKou"), QStringLiteral("0"));
        setSystem(QStringLiteral("CekNoSplash0"), QStringLiteral("0"));
        db().execute(QStringLiteral("DELETE FROM \"药品销售\" WHERE \"单号\" IN (SELECT \"单号\" FROM \"销售药品\" WHERE \"编号\" LIKE '500%')"));
        db().execute(QStringLiteral("DELETE FROM \"FCKC\" WHERE \"编号\" LIKE '500%'"));
        db().execute(QStringLiteral("UPDATE \"分销客户\" SET \"折扣系数\"=0.9"));
        db().execute(QStringLiteral("DELETE FROM \"药品名录\" WHERE \"编号\" LIKE '500%'"));
    }
    void cleanupTestCase()
    {
        auto& s = data::Shared();
        s.StoreRoomRs.reset();
        s.CustomerRs.reset();
        s.DrugCatalogRs.reset();
        s.StockRs.reset();
        m_file.reset();
    }

    // The quantity typed at the batch chooser arrives whole in every rhythm, from a burst to a
    // slow clerk, at the till and wholesale, with and without a stop at the unit: the Enter on
    // the unit opens the chooser, the digits go into its quantity box wherever its focus is, an
    // Enter on the empty box keeps it open, and the walk goes on at the price with the
    // quantity handed back.
    void chooserInAnyRhythm_data()
    {
        QTest::addColumn<bool>("retail");
        QTest::addColumn<bool>("unitStop");
        QTest::addColumn<int>("ms");
        for (bool retail : {false, true})
            for (bool unitStop : {true, false})
                for (int ms : test::Rhythms())
                    QTest::addRow("%s, %s, %d ms", retail ? "till" : "wholesale", unitStop ? "unit stop" : "no unit stop", ms)
                        << retail << unitStop << ms;
    }
    void chooserInAnyRhythm()
    {
        QFETCH(bool, retail);
        QFETCH(bool, unitStop);
        QFETCH(int, ms);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("keys through a window manager: run under tests/support/underwm.sh");
        open(retail);
        search(unitStop ? QStringLiteral("amxljn") : QStringLiteral("tbab"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_picker->lstBeiXuan));
        const QString why = test::PickFromChooserInRhythm(unitStop, ms, m_picker->txtChuKuJia);
        if (why == test::NoKeyboardToType)
            QSKIP("xdotool is not installed");
        QVERIFY2(why.isEmpty(), qPrintable(why));
        const QString unit = unitStop ? QStringLiteral("粒") : QStringLiteral("瓶");
        QCOMPARE(m_picker->txtValue->text(), QStringLiteral("2"));
        QCOMPARE(m_picker->cboDanWei->currentText(), unit);
        QVERIFY(test::alertTexts().isEmpty());
        enter(); // the price as proposed: the line
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColQty), QStringLiteral("2"));
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColUnit), unit);
    }

    // Texts bound as values and matched literally; a trailing "+" after a letter stays part
    // of the pinyin prefix; the zero-stock box keeps a drug whose only batch is negative.
    void doSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("zeroStock");
        QTest::addColumn<QStringList>("expected");
        const QString amxljn = QStringLiteral("阿莫西林胶囊[华北制药]");
        const QString amxlp = QStringLiteral("阿莫西林片[石药集团]");
        QTest::newRow("quote") << QStringLiteral("'") << false << QStringList{QStringLiteral("O'Brien止咳糖浆[外企]")};
        QTest::newRow("percent") << QStringLiteral("%") << false << QStringList{QStringLiteral("葡萄糖50%_注射液[双鹤]")};
        QTest::newRow("underscore") << QStringLiteral("_") << false << QStringList{QStringLiteral("葡萄糖50%_注射液[双鹤]")};
        QTest::newRow("star") << QStringLiteral("*") << false << QStringList{QStringLiteral("复方*片?#[外企]")};
        QTest::newRow("10A is a name fragment") << QStringLiteral("10A") << false << QStringList{};
        QTest::newRow("code prefix") << QStringLiteral("1001") << false << QStringList{amxljn, amxlp};
        QTest::newRow("pinyin either case") << QStringLiteral("AMX") << false << QStringList{amxljn, amxlp};
        QTest::newRow("letter then plus") << QStringLiteral("amx+") << false << QStringList{};
        QTest::newRow("name prefix") << QStringLiteral("阿莫+") << false << QStringList{amxljn, amxlp};
        QTest::newRow("origin") << QStringLiteral("石药") << false << QStringList{amxlp};
        QTest::newRow("lone plus") << QStringLiteral("+") << false << QStringList{};  // every drug: counted below
        QTest::newRow("lone plus, zero stock")
            << QStringLiteral("+") << true
            << QStringList{amxljn, QStringLiteral("头孢氨苄[哈药]"), QStringLiteral("O'Brien止咳糖浆[外企]")};
    }
    void doSearch()
    {
        QFETCH(QString, text);
        QFETCH(bool, zeroStock);
        QFETCH(QStringList, expected);
        open();
        m_picker->cek->setChecked(zeroStock);
        search(text);
        QStringList got = listed();
        got.sort();
        expected.sort();
        if (text == QStringLiteral("+") && !zeroStock)
            QCOMPARE(got.size(), test::PickerDrugs().size());
        else
            QCOMPARE(got, expected);
        QVERIFY(m_picker->isEnabled());
        QCOMPARE(m_picker->lblEnter->text(), QStringLiteral("输入"));
        QCOMPARE(m_picker->CandidateCodes.size(), got.size());
        QVERIFY(test::alertTexts().isEmpty());
        if (!got.isEmpty()) {
            QCOMPARE(m_picker->focusWidget(), m_picker->lstBeiXuan);
            QVERIFY(m_picker->drugShown());
        }
    }

    // Typing shows a drug at once; a miss hides the panel and empties both prices.
    void typingAndDetail()
    {
        open();
        QCOMPARE(m_picker->windowTitle(), QStringLiteral("回车确定,按ESC键退出本窗口,空格键返回输入框"));
        QCOMPARE(m_picker->Frame1->title(), QStringLiteral("库房01药品详细资料"));
        QVERIFY(!m_w->bEdit());
        m_picker->txtEnter->setText(QStringLiteral("amxljn"));
        QVERIFY(m_picker->drugShown());
        QCOMPARE(m_picker->cboDanWei->currentText(), QStringLiteral("盒"));
        QCOMPARE(m_picker->txtChuKuJia->text(), QStringLiteral("20.000")); // 2 a 粒 × 10
        QCOMPARE(m_picker->lblKc->text(), QStringLiteral("2.5盒(库房:01)"));
        QCOMPARE(m_picker->lblShiJia->text(), QStringLiteral("20.000"));
        m_picker->cboDanWei->setCurrentIndex(1);
        emit m_picker->cboDanWei->activated(1);
        QCOMPARE(m_picker->txtChuKuJia->text(), QStringLiteral("2.000"));
        QCOMPARE(m_picker->lblKc->text(), QStringLiteral("25粒(库房:01)"));
        m_picker->txtEnter->setText(QStringLiteral("nothing"));
        QVERIFY(!m_picker->drugShown());
        QVERIFY(m_picker->Frame1->isHidden());
        QVERIFY(m_picker->txtChuKuJia->text().isEmpty());
        QCOMPARE(m_picker->lblShiJia->text(), QStringLiteral("0.000"));
    }

    // The walk from the search to the written line, one Enter at a time, then the price list.
    void entryWalkWritesLine()
    {
        open();
        search(QStringLiteral("amxljn"));
        QCOMPARE(m_picker->focusWidget(), m_picker->lstBeiXuan);
        enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->cboDanWei); // units differ: stop once
        QStringList offered;
        int op = -1;
        whenChooserShown([&](fAddToGrdSel* chooser) {
            offered << chooser->Lvw->topLevelItem(0)->text(5);
            op = chooser->iOpration;
            QVERIFY(m_picker->inBatchChooser());
            QTest::keyClicks(chooser->txtKC, QStringLiteral("2"));
            QTest::keyClick(chooser->txtKC, Qt::Key_Return);
            QTest::keyClick(chooser->txtKC, Qt::Key_Return);
        });
        enter();
        QCOMPARE(offered, QStringList{QStringLiteral("B1")});
        QCOMPARE(op, 11);
        QCOMPARE(m_picker->lblChuKuJia->text(), QStringLiteral("售 价"));
        QCOMPARE(m_picker->txtValue->toolTip(), QStringLiteral("B1"));
        QVERIFY(!m_picker->fraJiaGe->isHidden());
        // The batch's prices per 粒 shown per 盒 of 10, the unit of the line.
        QCOMPARE(m_picker->cmdJia[4]->text(), QStringLiteral("2.20"));  // 售价2 of the batch
        QCOMPARE(m_picker->focusWidget(), m_picker->txtChuKuJia);       // price visited once
        QCOMPARE(m_picker->txtChuKuJia->text(), QStringLiteral("2.00"));

        QString png = qz::test::shotPath(QStringLiteral("faddtogrdsale.png"));
        QVERIFY(m_picker->grab().save(png));
        qInfo("grab: %s", qPrintable(png));

        enter(); // below cost? 1.5 < 2: no; the line is written
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColNo), QStringLiteral("1"));
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColCode), QStringLiteral("10010502"));
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColName), QStringLiteral("阿莫西林胶囊"));
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColUnit), QStringLiteral("盒"));
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColQty), QStringLiteral("2"));
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColPrice), QStringLiteral("2.000"));
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColBatch), QStringLiteral("B1"));
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColForm), QStringLiteral("胶囊剂"));
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColPacking), QStringLiteral("10粒/板"));
        QCOMPARE(m_w->mfg2()->textMatrix(1, fCHSalePX::CostPrice), QStringLiteral("1.5"));
        QCOMPARE(BoxValue(grid().textMatrix(1, fCHSalePX::ColAmount)), 4.0); // completed by the window
        QVERIFY(m_picker->txtValue->text().isEmpty());
        QCOMPARE(m_picker->focusWidget(), m_picker->txtEnter);
        QVERIFY(m_picker->fraJiaGe->isHidden());
        QVERIFY(m_picker->outsideInputs());
        QVERIFY(!m_picker->unitDone());
        QVERIFY2(test::alertTexts().isEmpty(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
    }

    // After the batch is chosen from the keyboard the picker has the keyboard again: its next
    // Enter writes the line, Esc closes it, and the sales window takes the keyboard back.
    void keyboardStaysInPicker()
    {
        open();
        using test::PressFocused;
        QCOMPARE(QApplication::focusWidget(), m_picker->txtEnter);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("amxljn"));
        PressFocused(Qt::Key_Return); // search
        PressFocused(Qt::Key_Return); // unit stop
        QVERIFY(test::EnterAndTakeBatchFromKeyboard(QStringLiteral("2")));
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(m_picker.data()));
        QCOMPARE(QApplication::focusWidget(), m_picker->txtChuKuJia);
        const QString number = m_w->txtDanHao()->text();
        PressFocused(Qt::Key_Return);
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColCode), QStringLiteral("10010502"));
        QCOMPARE(m_w->txtDanHao()->text(), number); // no confirm walk in the sales window
        QCOMPARE(QApplication::focusWidget(), m_picker->txtEnter);
        PressFocused(Qt::Key_Escape);
        QTRY_VERIFY(!m_picker || m_picker->isHidden());
        QTRY_COMPARE(QApplication::activeWindow(), m_w->window());
        QVERIFY(m_w->isAncestorOf(QApplication::focusWidget()));
    }

    // Stock refusals, a cancelled chooser, a full grid growing, below cost asked and refused.
    void walkRefusals()
    {
        open();
        search(QStringLiteral("amxlp")); // its only batch in 01 is empty
        enter();
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("没有库存,不能继续！请填写入库单录入库存！")});
        QCOMPARE(m_picker->focusWidget(), m_picker->txtEnter);

        test::clearAlerts();
        search(QStringLiteral("amxljn"));
        m_picker->txtValue->setText(QStringLiteral("2.6")); // 2.5 boxes in stock
        enter();                                            // unit
        enter();
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("库存数小于您输入的数量,不能继续！")});
        QCOMPARE(m_picker->focusWidget(), m_picker->txtValue);

        // Cancelled chooser: nothing written, back in the search box.
        m_picker->txtValue->clear();
        whenChooserShown([](fAddToGrdSel* chooser) { chooser->cancel(); });
        enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->txtEnter);
        QVERIFY(grid().textMatrix(1, fCHSalePX::ColCode).isEmpty());

        // Equal units need no unit stop; a price below cost asks, No keeps the price box.
        for (int r = 1; r < grid().rows(); ++r)
            grid().setTextMatrix(r, fCHSalePX::ColCode, QStringLiteral("X"));
        const int rowsBefore = grid().rows();
        search(QStringLiteral("tbab"));
        takeFirstBatch(QStringLiteral("1"));
        enter(); // straight to the chooser
        QCOMPARE(m_picker->focusWidget(), m_picker->txtChuKuJia);
        m_picker->txtChuKuJia->setText(QStringLiteral("7.99"));
        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::No);
            enter();
            QCOMPARE(script.shown().size(), 1);
            QCOMPARE(script.shown().at(0).text, QStringLiteral("销售实价7.990小于进价！\r\r继续吗？"));
        }
        QCOMPARE(grid().rows(), rowsBefore);
        test::clearAlerts();
        shell::Options().ForbidBelowCost = true;
        enter();
        QCOMPARE(test::alertTexts().size(), 1);
        QVERIFY(test::alertTexts().at(0).startsWith(QStringLiteral("销售实价7.990小于进价！")));
        shell::Options().ForbidBelowCost = false;
        m_picker->txtChuKuJia->setText(QStringLiteral("8")); // equal to the cost passes
        enter();
        QCOMPARE(grid().rows(), rowsBefore + 1);
        QCOMPARE(grid().textMatrix(rowsBefore, fCHSalePX::ColNo), QString::number(rowsBefore));
        QCOMPARE(grid().textMatrix(rowsBefore, fCHSalePX::ColCode), QStringLiteral("20010001"));
        QCOMPARE(m_w->mfg2()->rows(), grid().rows());
    }

    // A line in the loose unit is charged at its price with the decimals it has, typed or from
    // a price button: its 金额 is the quantity × that price to the cent, and a whole unit's worth
    // of loose units costs what the whole unit costs. The below-cost check compares the price
    // with the cost as the chooser shows it (1/7 shows 0.14285714).
    void looseUnitCharged_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("retail");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price"); // empty: as offered; "cmdJia4": that button; else typed
        QTest::addColumn<QString>("written"); // the 单价 cell; empty: refused below cost
        QTest::addColumn<QString>("amount");
        const QString r24 = QStringLiteral("50000024"), r7 = QStringLiteral("50000007"), r1000 = QStringLiteral("50001000");
        const QString pian = QStringLiteral("片"), he = QStringLiteral("盒"), jian = QStringLiteral("件");
        QTest::newRow("24, 片, wholesale, 10 盒's worth") << r24 << pian << false << "240" << "" << "0.833333333333334" << "200.00";
        QTest::newRow("24, 盒, wholesale, 10") << r24 << he << false << "10" << "" << "20.000" << "200.00";
        QTest::newRow("24, 片, retail, a 盒's worth") << r24 << pian << true << "24" << "" << "1.04166666666667" << "25.00";
        QTest::newRow("24, 片, retail, 2 盒's worth") << r24 << pian << true << "48" << "" << "1.04166666666667" << "50.00";
        QTest::newRow("24, 盒, retail, 1") << r24 << he << true << "1" << "" << "25.000" << "25.00";
        QTest::newRow("24, 片, wholesale, 零售价 button") << r24 << pian << false << "24" << "cmdJia5" << "1.04166666666667" << "25.00";
        QTest::newRow("24, 片, wholesale, 售价2 button") << r24 << pian << false << "24" << "cmdJia4" << "0.875" << "21.00";
        QTest::newRow("24, 片, retail, typed") << r24 << pian << true << "5" << "0.9" << "0.900" << "4.50";
        QTest::newRow("24, 片, typed at the batch's own cost")
            << QStringLiteral("50000124") << pian << false << "24" << "0.05144167" << "0.05144167" << "1.23";
        QTest::newRow("7, 片, at the cost as shown") << r7 << pian << false << "7" << "0.14285714" << "0.14285714" << "1.00";
        QTest::newRow("7, 片, a last decimal below") << r7 << pian << false << "7" << "0.14285713" << "" << "";
        QTest::newRow("1000, 片, a 件's worth") << r1000 << pian << false << "1000" << "" << "0.0012346" << "1.23";
        QTest::newRow("1000, 片, 7") << r1000 << pian << false << "7" << "" << "0.0012346" << "0.01";
        QTest::newRow("1000, 件, 1") << r1000 << jian << false << "1" << "" << "1.2346" << "1.23";
    }
    void looseUnitCharged()
    {
        QFETCH(QString, code);
        QFETCH(QString, unit);
        QFETCH(bool, retail);
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, written);
        QFETCH(QString, amount);
        const QString pian = QStringLiteral("片");
        addLooseDrugs();
        shell::Options().ForbidBelowCost = true;
        open(retail);
        search(code);
        enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->cboDanWei);
        const int unitIndex = m_picker->cboDanWei->findText(unit);
        m_picker->cboDanWei->setCurrentIndex(unitIndex);
        emit m_picker->cboDanWei->activated(unitIndex);
        QVERIFY(test::EnterAndTakeBatchFromKeyboard(quantity));
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(m_picker.data()));
        QCOMPARE(QApplication::focusWidget(), m_picker->txtChuKuJia);
        if (price.isEmpty() && unit == pian && retail)
            QVERIFY(m_picker->grab().save(qz::test::shotPath(QStringLiteral("faddtogrdsale-loose.png"))));
        if (price.startsWith(QStringLiteral("cmdJia"))) {
            QTest::mouseClick(m_picker->cmdJia[size_t(price.right(1).toInt())], Qt::LeftButton);
        } else {
            if (!price.isEmpty())
                QTest::keyClicks(QApplication::focusWidget(), price); // over the offered price, selected
            test::PressFocused(Qt::Key_Return);
        }
        if (written.isEmpty()) {
            QCOMPARE(test::alertTexts().size(), 1);
            QVERIFY(test::alertTexts().at(0).startsWith(QStringLiteral("销售实价") + price + QStringLiteral("小于进价！")));
            QVERIFY(grid().textMatrix(1, fCHSalePX::ColCode).isEmpty());
            return;
        }
        QVERIFY2(test::alertTexts().isEmpty(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColUnit), unit);
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColPrice), written);
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColAmount), amount);
        QCOMPARE(rt::CentsOf(quantity.toDouble() * written.toDouble()).toDouble(), amount.toDouble());
        // The store charges what the grid shows.
        data::Document doc = m_w->DocumentFromControls();
        data::TakeTotalsFromLines(doc, nullptr);
        QCOMPARE(doc.lines.size(), 1);
        QCOMPARE(doc.lines[0].number(QStringLiteral("单价")), written.toDouble());
        QCOMPARE(doc.lines[0].number(QStringLiteral("金额")), amount.toDouble());
    }

    // 整散比 loose units cost what one whole unit costs at any sale price, at the customer's
    // discount factor too, and so do 3 and 10 whole units' worth: the loose price the picker
    // offers and writes is the whole unit's shared out to fifteen significant digits, its last
    // one up, shown whole. The batch keeps its loose price as a stock-in stores it (the nearest
    // fifteen digits: 0.335 a box of 24 is 0.0139583333333333, which 24 times is 0.33).
    void looseUnitsCostWholeUnits_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("price"); // a 盒
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("written"); // the 单价 of the 片 line
        const struct {
            double ratio, price, factor;
            const char* written;
        } rows[] = {
            {7, 10.125, 1, "1.44642857142858"},        {7, 10.125, 0.95, "1.37410714285716"},
            {7, 0.335, 1, "0.0478571428571429"},       {7, 0.335, 0.95, "0.0454642857142858"},
            {7, 12345.675, 1, "1763.66785714286"},     {7, 12345.675, 0.95, "1675.48446428572"},
            {24, 10.125, 1, "0.421875"},               {24, 10.125, 0.95, "0.40078125"},
            {24, 0.335, 1, "0.0139583333333334"},      {24, 0.335, 0.95, "0.0132604166666668"},
            {24, 12345.675, 1, "514.403125"},          {24, 12345.675, 0.95, "488.68296875"},
            {1000, 10.125, 1, "0.010125"},             {1000, 10.125, 0.95, "0.00961875"},
            {1000, 0.335, 1, "0.000335"},              {1000, 0.335, 0.95, "0.00031825"},
            {1000, 12345.675, 1, "12.345675"},         {1000, 12345.675, 0.95, "11.72839125"},
        };
        for (const auto& r : rows)
            QTest::addRow("%g × %g × %g", r.ratio, r.price, r.factor) << r.ratio << r.price << r.factor << QString::fromLatin1(r.written);
    }
    void looseUnitsCostWholeUnits()
    {
        QFETCH(double, ratio);
        QFETCH(double, price);
        QFETCH(double, factor);
        QFETCH(QString, written);
        const QString code = QStringLiteral("50077000");
        const double loose = rt::NumberText(price / ratio).toDouble();
        db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\",\"名称\",\"拼音码\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\","
                                    "\"进价\",\"售价\",\"售价2\",\"零售价\") VALUES (?,'整盒散片','zhsp','0.1g','盒','片',?,?,?,?,?)"),
                     {code, ratio, loose / 2, loose, loose, loose});
        db().execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\",\"库房\",\"编号\",\"批号\",\"数量\",\"单位\",\"进价\",\"售价\",\"售价2\","
                                    "\"零售价\",\"效期\",\"进货日期\",\"名称\",\"规格\",\"剂型\",\"包装规格\") "
                                    "VALUES (?,'01',?,'L1',?,'片',?,?,?,?,?,?,'整盒散片','0.1g','片剂','7片/盒')"),
                     {data::StockBatchKey(QStringLiteral("01"), code, QStringLiteral("L1"), loose / 2), code, ratio * 100,
                      loose / 2, loose, loose, loose, QDate(2027, 6, 30), QDate(2025, 1, 2)});
        db().execute(QStringLiteral("UPDATE \"分销客户\" SET \"折扣系数\"=?"), {factor});
        setSystem(QStringLiteral("cekZheKou"), QStringLiteral("1"));
        open();
        search(code);
        enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->cboDanWei);
        const int unitIndex = m_picker->cboDanWei->findText(QStringLiteral("片"));
        m_picker->cboDanWei->setCurrentIndex(unitIndex);
        emit m_picker->cboDanWei->activated(unitIndex);
        QVERIFY(test::EnterAndTakeBatchFromKeyboard(rt::NumberText(ratio)));
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(m_picker.data()));
        // The price offered is the one charged at factor 1.
        if (factor == 1)
            QCOMPARE(ui::PriceTextOf(m_picker->txtChuKuJia), written);
        for (int i = 0; i < 3 && grid().textMatrix(1, fCHSalePX::ColCode).isEmpty(); ++i)
            test::PressFocused(Qt::Key_Return);
        QVERIFY2(test::alertTexts().isEmpty(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColCode), code);
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColPrice), written);
        const double net = price * factor; // a 盒's net price, exact in its decimals
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColAmount), rt::CentsOf(net).toString());
        for (int boxes : {1, 3, 10})
            QCOMPARE(rt::CentsOf(boxes * ratio * written.toDouble()).toDouble(), rt::CentsOf(boxes * net).toDouble());
        // The store charges what the grid shows.
        data::Document doc = m_w->DocumentFromControls();
        data::TakeTotalsFromLines(doc, nullptr);
        QCOMPARE(doc.lines[0].number(QStringLiteral("单价")), written.toDouble());
        QCOMPARE(doc.lines[0].number(QStringLiteral("金额")), rt::CentsOf(net).toDouble());
    }

    // What the clerk reads of a loose unit's price, wherever the picker and the sales window show
    // it (the price list's six buttons, the 售价 box, the net price, the grid's 单价 and 零售价),
    // is the price at eight decimals at most, rounded, whole in its control's font; the exact
    // price behind it is what the line charges and the sale stores. With and without the
    // factor box, which leaves the net price more or less room.
    void pricesReadWhole_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("price"); // a 盒
        QTest::addColumn<bool>("factorBox");
        QTest::addColumn<QString>("offered"); // the 售价 box: shown, exact behind
        QTest::addColumn<QString>("exact");
        QTest::newRow("24 at 0.335") << 24.0 << 0.335 << false << "0.01395833" << "0.0139583333333334";
        QTest::newRow("24 at 0.335, factor 0.9") << 24.0 << 0.335 << true << "0.01395833" << "0.0139583333333334";
        QTest::newRow("头孢克肟 7 at 15") << 7.0 << 15.0 << false << "2.14285714" << "2.14285714285715";
        QTest::newRow("头孢克肟 7 at 15, factor 0.9") << 7.0 << 15.0 << true << "2.14285714" << "2.14285714285715";
    }
    void pricesReadWhole()
    {
        QFETCH(double, ratio);
        QFETCH(double, price);
        QFETCH(bool, factorBox);
        QFETCH(QString, offered);
        QFETCH(QString, exact);
        const QString code = QStringLiteral("5007770"); // a sale stores codes of up to seven characters
        const double loose = rt::NumberText(price / ratio).toDouble();
        db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\",\"名称\",\"拼音码\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\","
                                    "\"进价\",\"售价\",\"售价2\",\"零售价\") VALUES (?,'头孢克肟','tbkw','0.1g','盒','片',?,?,?,?,?)"),
                     {code, ratio, loose / 2, loose, loose * 1.1, loose * 1.3});
        db().execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\",\"库房\",\"编号\",\"批号\",\"数量\",\"单位\",\"进价\",\"售价\",\"售价2\","
                                    "\"零售价\",\"效期\",\"进货日期\",\"名称\",\"规格\",\"剂型\",\"包装规格\") "
                                    "VALUES (?,'01',?,'L1',?,'片',?,?,?,?,?,?,'头孢克肟','0.1g','片剂','7片/盒')"),
                     {data::StockBatchKey(QStringLiteral("01"), code, QStringLiteral("L1"), loose / 2), code, ratio * 100,
                      loose / 2, loose, loose * 1.1, loose * 1.3, QDate(2027, 6, 30), QDate(2025, 1, 2)});
        setSystem(QStringLiteral("cekZheKou"), factorBox ? QStringLiteral("1") : QStringLiteral("0"));
        setSystem(QStringLiteral("AllowSplashJia"), QStringLiteral("1"));
        open();
        QCOMPARE(m_picker->txtZheKou->isHidden(), !factorBox);
        m_picker->txtJia2->setText(QStringLiteral("10"));
        m_picker->txtJia3->setText(QStringLiteral("20"));
        m_picker->txtJia4->setText(QStringLiteral("-5"));
        search(code);
        enter();
        const int unitIndex = m_picker->cboDanWei->findText(QStringLiteral("片"));
        m_picker->cboDanWei->setCurrentIndex(unitIndex);
        emit m_picker->cboDanWei->activated(unitIndex);
        QVERIFY(test::EnterAndTakeBatchFromKeyboard(rt::NumberText(ratio)));
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(m_picker.data()));
        QVERIFY(!m_picker->fraJiaGe->isHidden());

        QCOMPARE(m_picker->txtChuKuJia->text(), offered);
        QCOMPARE(ui::PriceTextOf(m_picker->txtChuKuJia), exact);
        QList<QWidget*> prices{m_picker->txtChuKuJia, m_picker->lblShiJia};
        for (QPushButton* b : m_picker->cmdJia)
            prices << b;
        const QRegularExpression atMostEight(QStringLiteral("^\\d+\\.\\d{2,8}$"));
        for (QWidget* w : prices) {
            const QString shown = w == m_picker->txtChuKuJia ? m_picker->txtChuKuJia->text()
                                  : w == m_picker->lblShiJia ? m_picker->lblShiJia->text()
                                                             : static_cast<QPushButton*>(w)->text();
            const QString behind = ui::PriceTextOf(w);
            QVERIFY2(atMostEight.match(shown).hasMatch(), qPrintable(w->objectName() + QLatin1Char(' ') + shown));
            // Rounded to the eighth decimal, not cut: within half of it of the exact price.
            QVERIFY2(std::abs(shown.toDouble() - behind.toDouble()) <= 0.5e-8 + 1e-15,
                     qPrintable(w->objectName() + QLatin1Char(' ') + shown + QStringLiteral(" for ") + behind));
            const QString cut = test::textCut(w);
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
        }
        QVERIFY(m_picker->grab().save(qz::test::shotPath(QStringLiteral("price-shown-picker-%1.png").arg(QTest::currentDataTag()))));

        for (int i = 0; i < 3 && grid().textMatrix(1, fCHSalePX::ColCode).isEmpty(); ++i)
            test::PressFocused(Qt::Key_Return);
        QVERIFY2(test::alertTexts().isEmpty(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColCode), code);
        // The line charges the exact net price the picker kept behind its label.
        const QString net = grid().textMatrix(1, fCHSalePX::ColPrice);
        QCOMPARE(BoxValue(net), rt::PriceTimes(exact.toDouble(), factorBox ? 0.9 : 1.0));
        QCOMPARE(BoxValue(grid().textMatrix(1, fCHSalePX::ColAmount)), rt::CentsOf(ratio * BoxValue(net)).toDouble());
        for (const int col : {int(fCHSalePX::ColPrice), int(fCHSalePX::ColRetail)}) {
            const QString shown = grid().shownText(1, col);
            QVERIFY2(atMostEight.match(shown).hasMatch(), qPrintable(shown));
            QVERIFY2(std::abs(shown.toDouble() - BoxValue(grid().textMatrix(1, col))) <= 0.5e-8 + 1e-15, qPrintable(shown));
            const QString cut = test::cellCut(grid(), 1, col);
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
        }
        QVERIFY(m_w->grab().save(qz::test::shotPath(QStringLiteral("price-shown-sales-%1.png").arg(QTest::currentDataTag()))));

        // Entering the cell shows the price as the cell does; leaving it untouched keeps the exact one.
        m_picker->close();
        m_w->activateWindow();
        QTRY_VERIFY(m_w->bEdit());
        grid().setRow(1);
        grid().setCol(fCHSalePX::ColPrice);
        QLineEdit* editor = m_w->lineGrid().txtMoney();
        QTRY_VERIFY(editor->isVisible());
        QCOMPARE(editor->text(), grid().shownText(1, fCHSalePX::ColPrice));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColPrice), net);

        // The sale stores the exact price.
        for (int i = 0; i < 5 && m_w->mode() != 0; ++i)
            QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY2(m_w->mode() == 0, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        const QString danHao = m_w->txtDanHao()->text();
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"单价\" FROM \"销售药品\" WHERE \"单号\"=? AND \"编号\"=?"), {danHao, code}).toDouble(),
                 BoxValue(net));
    }

    // The factor of a quoted customer name; a factor left as stored asks nothing; a changed one
    // is stored after Yes.
    void customerDiscount()
    {
        setSystem(QStringLiteral("cekZheKou"), QStringLiteral("1"));
        open();
        QVERIFY(!m_picker->txtZheKou->isHidden());
        QCOMPARE(m_picker->txtZheKou->text(), QStringLiteral("0.9"));
        m_picker->txtEnter->setText(QStringLiteral("tbab"));
        QCOMPARE(m_picker->lblShiJia->text(), QStringLiteral("9.000"));
        QCOMPARE(m_picker->lblHuiYuanTip->text(), QStringLiteral("客户信息： 电话:5551234 联系人:王五"));
        {
            ui::MessageBoxScript script;
            m_picker->AskUpdateCustomerDiscount(); // unchanged at single precision
            QVERIFY(script.shown().isEmpty());
            m_picker->txtZheKou->setText(QStringLiteral("0.85"));
            script.answer(ui::Answer::Yes);
            m_picker->AskUpdateCustomerDiscount();
            QCOMPARE(script.shown().size(), 1);
            QCOMPARE(script.shown().at(0).text, Customer + QStringLiteral("的优惠折扣系数已改变为0.85 ，是否更改其默认的折扣系数？"));
        }
        QCOMPARE(float(db().scalar(QStringLiteral("SELECT \"折扣系数\" FROM \"分销客户\" WHERE \"名称\"=?"), {Customer}).toDouble()),
                 0.85f);
        db().execute(QStringLiteral("UPDATE \"分销客户\" SET \"折扣系数\"=0.9"));
        m_w->cboKeHu()->setEditText(QStringLiteral("无此客户"));
        m_picker->AskUpdateCustomerDiscount();
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("没有找到'无此客户'，更改系数不成功！")});
    }

    // A line in the whole unit at 25 a box (整散比 10) keeps 2.5 a loose unit in the catalogue.
    void salePriceStoredPerLooseUnit()
    {
        shell::Options().AllowNonStockInPrices = true;
        open();
        search(QStringLiteral("amxljn"));
        enter(); // unit
        takeFirstBatch(QStringLiteral("1"));
        enter();
        m_picker->txtChuKuJia->setText(QStringLiteral("25"));
        ui::MessageBoxScript script;
        script.answer(ui::Answer::Yes);
        enter();
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().at(0).text,
                 QStringLiteral("销售出库价格已改变，是否更改药品'阿莫西林胶囊'的预设售价每盒25.000元？将售价2改为2元？"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"售价\" FROM \"药品名录\" WHERE \"编号\"='10010502'")).toDouble(), 2.5);
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"售价2\" FROM \"药品名录\" WHERE \"编号\"='10010502'")).toDouble(), 2.0);
        // The batch row is keyed with its cost price: it keeps its prices.
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"售价\" FROM \"FCKC\" WHERE \"批号\"='B1'")).toDouble(), 0.2);
        db().execute(QStringLiteral("UPDATE \"药品名录\" SET \"售价\"=2, \"售价2\"=0 WHERE \"编号\"='10010502'"));
    }

    // Whether a 盒 sold at another price changes the catalogue's preset price is asked of the
    // price itself, not of its first eight decimals, and Yes stores the loose price whole: a
    // preset price cut to 0.01395833 (a 盒 at 0.33499992) was never offered to be put right by
    // 0.335, and 0.34 went in as 0.01416667 (a 盒 at 0.34000008 the next time).
    void presetPriceAskedAndStoredWhole_data()
    {
        QTest::addColumn<double>("preset"); // the catalogue's 售价 a 片
        QTest::addColumn<QString>("typed"); // a 盒's price typed over the offer; empty: as offered
        QTest::addColumn<double>("stored"); // the 售价 a 片 after the sale; the preset: not asked
        QTest::newRow("a preset cut to eight decimals, 0.335 typed") << 0.01395833 << "0.335" << 0.0139583333333333;
        QTest::newRow("0.34 typed") << 0.0139583333333333 << "0.34" << 0.0141666666666667;
        QTest::newRow("as offered") << 0.0139583333333334 << "" << 0.0139583333333334;
        QTest::newRow("0.335 typed over its own offer") << 0.0139583333333334 << "0.335" << 0.0139583333333334;
    }
    void presetPriceAskedAndStoredWhole()
    {
        QFETCH(double, preset);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        const QString code = QStringLiteral("50000324");
        db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\",\"名称\",\"拼音码\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\","
                                    "\"进价\",\"售价\",\"售价2\",\"零售价\") VALUES (?,'散片','sp','0.1g','盒','片',24,0.01,?,?,?)"),
                     {code, preset, preset, preset});
        db().execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\",\"库房\",\"编号\",\"批号\",\"数量\",\"单位\",\"进价\",\"售价\",\"售价2\","
                                    "\"零售价\",\"效期\",\"进货日期\",\"名称\",\"规格\",\"剂型\",\"包装规格\") "
                                    "VALUES (?,'01',?,'L1',240,'片',0.01,?,?,?,?,?,'散片','0.1g','片剂','24片/盒')"),
                     {data::StockBatchKey(QStringLiteral("01"), code, QStringLiteral("L1"), 0.01), code, preset, preset, preset,
                      QDate(2027, 6, 30), QDate(2025, 1, 2)});
        shell::Options().AllowNonStockInPrices = true;
        open();
        search(code);
        enter();
        QCOMPARE(m_picker->focusWidget(), m_picker->cboDanWei);
        const int unitIndex = m_picker->cboDanWei->findText(QStringLiteral("盒"));
        m_picker->cboDanWei->setCurrentIndex(unitIndex);
        emit m_picker->cboDanWei->activated(unitIndex);
        QVERIFY(test::EnterAndTakeBatchFromKeyboard(QStringLiteral("1")));
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(m_picker.data()));
        QCOMPARE(QApplication::focusWidget(), m_picker->txtChuKuJia);
        if (!typed.isEmpty())
            QTest::keyClicks(QApplication::focusWidget(), typed);
        ui::MessageBoxScript script;
        script.answer(ui::Answer::Yes);
        for (int i = 0; i < 3 && grid().textMatrix(1, fCHSalePX::ColCode).isEmpty(); ++i)
            test::PressFocused(Qt::Key_Return);
        QCOMPARE(grid().textMatrix(1, fCHSalePX::ColCode), code);
        const bool asked = stored != preset;
        QCOMPARE(script.shown().size(), asked ? 1 : 0);
        if (asked)
            QVERIFY2(script.shown().at(0).text.startsWith(QStringLiteral("销售出库价格已改变，是否更改药品'散片'的预设售价每盒")
                                                          + rt::PriceText(typed.toDouble(), 3) + QStringLiteral("元？")),
                     qPrintable(script.shown().at(0).text));
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"售价\" FROM \"药品名录\" WHERE \"编号\"=?"), {code}).toDouble(), stored);
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"售价2\" FROM \"药品名录\" WHERE \"编号\"=?"), {code}).toDouble(), preset);
        // The next look-up offers a 盒 at the price the shop set.
        if (!typed.isEmpty()) {
            search(code);
            QCOMPARE(BoxValue(ui::PriceTextOf(m_picker->txtChuKuJia)), typed.toDouble());
        }
    }

    // Space, "&" and Esc at window level.
    void windowKeys()
    {
        open();
        search(QStringLiteral("amxljn"));
        enter();
        QVERIFY(m_picker->unitDone());
        QTest::keyClick(m_picker->cboDanWei, Qt::Key_Space);
        QVERIFY(!m_picker->unitDone());
        m_picker->txtEnter->setFocus();
        QTest::keyClicks(m_picker->txtEnter, QStringLiteral("&"));
        QCOMPARE(m_picker->focusWidget(), m_picker->lstBeiXuan);
        QCOMPARE(m_picker->txtEnter->text(), QStringLiteral("amxljn"));
        QTest::keyClick(m_picker->lstBeiXuan, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!fAddToGrdSale::instance(false));
        QVERIFY(m_w->bEdit());
    }

    // The search box edits as any box does, also after a search that found nothing.
    void backspaceEditsSearch()
    {
        open();
        m_picker->txtEnter->setFocus();
        QTest::keyClicks(m_picker->txtEnter, QStringLiteral("zzq"));
        QTest::keyClick(m_picker->txtEnter, Qt::Key_Backspace);
        QCOMPARE(m_picker->txtEnter->text(), QStringLiteral("zz"));
        enter();
        QTest::keyClick(m_picker->focusWidget(), Qt::Key_Backspace);
        QCOMPARE(m_picker->txtEnter->text(), QStringLiteral("z"));
    }

    void rules()
    {
        QCOMPARE(NetPriceText(QStringLiteral("10"), QStringLiteral("0.95")), QStringLiteral("9.500"));
        QCOMPARE(NetPriceText(QStringLiteral("10"), QStringLiteral("")), QStringLiteral("10.000"));
        QCOMPARE(NetPriceText(QStringLiteral("10"), QStringLiteral("abc")), QStringLiteral("10.000"));
        QCOMPARE(NetPriceText(QStringLiteral("0.83333333"), QStringLiteral("1")), QStringLiteral("0.83333333"));
        QVERIFY(!BelowCost(0.14285714, 1.0 / 7));
        QVERIFY(BelowCost(0.14285713, 1.0 / 7));
        QCOMPARE(MarkupText(10, -5), QStringLiteral("9.50"));
        QCOMPARE(MarkupText(12, 10), QStringLiteral("13.20"));
        QCOMPARE(MarkupText(1.2346 / 1000, 10), QStringLiteral("0.00135806"));
        QCOMPARE(SaleQuantityText(0.654321), QStringLiteral("0.6543"));
        QCOMPARE(SaleQuantityText(2.25), QStringLiteral("2.25"));
        QCOMPARE(SaleQuantityText(0.5), QStringLiteral("0.5"));
        QVERIFY(!FactorChanged(QVariant(double(0.9f)), QStringLiteral("0.9")));
        QVERIFY(FactorChanged(QVariant(), QStringLiteral("0.9")));
        QVERIFY(FactorChanged(QVariant(0.9), QStringLiteral("0.85")));
        CatalogDrug two;
        two.wholeUnit = QStringLiteral("盒");
        two.looseUnit = QStringLiteral("粒");
        two.ratio = 10;
        QCOMPARE(LoosePrice(25, QStringLiteral("盒"), two).value_or(-1), 2.5);
        QCOMPARE(LoosePrice(25, QStringLiteral("粒"), two).value_or(-1), 25.0);
        two.ratio = 1;
        two.ratioSet = false; // 整散比 empty: no price per 粒 follows from one per 盒
        QVERIFY(!LoosePrice(25, QStringLiteral("盒"), two));
        QCOMPARE(LoosePrice(25, QStringLiteral("粒"), two).value_or(-1), 25.0);
    }
};

QTEST_MAIN(tst_fAddToGrdSale)
#include "tst_faddtogrdsale.moc"

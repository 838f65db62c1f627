// A drug's units and pack ratio through the real windows, one rule for all of them: a catalogue
// row of one unit (散量单位 that of 整量单位, or empty) counts at ratio 1 whatever 整散比
// holds, and its pickers offer that one unit alone; one of two units at its 整散比, or, where
// that is empty or 0, not at all in its whole unit, refused naming the drug. Each row is received
// in its whole unit through the stock-in window, then sold, lost and counted through the sales,
// loss and stock-taking windows and their pickers, every line in the whole unit, and the batch
// row holds what those whole units are in the loose one. A unit typed into a picker's unit box
// goes into a line only where it is one of the drug's.
#include "documents/fAddToGrd.h"
#include "documents/fAddToGrdSale.h"
#include "documents/fAddToGrdSel.h"
#include "documents/fAddToGrdpd.h"
#include "documents/fAddToGrdrk.h"
#include "documents/fCHSalePX.h"
#include "documents/fCHkcpd.h"
#include "documents/fCHyprk.h"
#include "documents/stockoutkinds.h"
#include "data/druglookup.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/dates.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/optionglobals.h"
#include "support/testhelpers.h"
#include "widgets/gridhelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QtTest>

using namespace qz;
using namespace qz::documents;

namespace {

const QString Code = QStringLiteral("5000010");
const QString Name = QStringLiteral("维生素片");
const QString Whole = QStringLiteral("盒");

// The 单位 the last batch chooser answered showed for the batch it listed first.
QString ChooserUnitShown;

// While it lives, the batch chooser is answered as a clerk answers it: the quantity typed into
// its box, Enter to arm, Enter to take the batch it shows first. One it does not close then is
// closed, so that the walk reports instead of waiting.
class ChooserAnswer {
public:
    explicit ChooserAnswer(const QString& quantity)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, quantity] {
            QPointer<fAddToGrdSel> chooser = qobject_cast<fAddToGrdSel*>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            if (chooser->Lvw->topLevelItemCount() > 0)
                ChooserUnitShown = chooser->Lvw->topLevelItem(0)->text(4);
            chooser->txtKC->setText(quantity);
            QTest::keyClick(chooser->txtKC, Qt::Key_Return);
            if (chooser)
                QTest::keyClick(chooser->txtKC, Qt::Key_Return);
            if (chooser && chooser->isVisible()) {
                ++stuck;
                chooser->cancel();
            }
        });
        m_timer.start();
    }
    int stuck = 0;

private:
    QTimer m_timer;
};

// What the clerk gives at the unit box: a unit chosen from its list, or a text typed over the
// box's own as an input method commits it. A drug of one unit never stops there.
struct AtUnit {
    QString unit = Whole;
    bool typed = false;
    bool stops = true;
};

} // namespace

class tst_PackRatio : public QObject {
    Q_OBJECT

    std::unique_ptr<test::SharedDataFile> m_file;

    dao::Database& db() { return m_file->db(); }

    void freshFile(const QVariant& loose, const QVariant& ratio, const QString& whole = Whole)
    {
        m_file = std::make_unique<test::SharedDataFile>();
        auto& d = db();
        d.execute(QStringLiteral("DELETE FROM \"库房资料\""));
        d.execute(QStringLiteral("INSERT INTO \"库房资料\"(\"编号\",\"名称\") VALUES('01','药库')"));
        d.execute(QStringLiteral("INSERT INTO \"供货单位\"(\"编号\",\"名称\",\"发生金额\") VALUES('G1','供货甲',0)"));
        d.execute(QStringLiteral("INSERT INTO \"分销客户\"(\"编号\",\"名称\",\"发生金额\") VALUES('K1','人民医院',0)"));
        d.execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\",\"进价\",\"售价\","
                                 "\"售价2\",\"零售价\",\"无批号\") VALUES(?,?,'0.1g',?,?,?,1,2,2,3,0)"),
                  {Code, Name, whole, loose, ratio});
        auto& s = data::Shared();
        s.openLookupRecordsets(d);
        data::session().CurrentOperator = QStringLiteral("操作员");
        data::session().LoginDay = rt::Today();
    }

    // What the drug's batch rows hold in room 01, in the loose unit.
    double stock()
    {
        return db().scalar(QStringLiteral("SELECT TOTAL(\"数量\") FROM \"FCKC\" WHERE \"编号\" = ? AND \"库房\" = '01'"), {Code}).toDouble();
    }

    // A header box as the clerk fills it, visited.
    static void fill(DocumentWindowBase& w, const char* name, const QString& text)
    {
        QWidget* box = w.control(QString::fromLatin1(name));
        QVERIFY2(box, name);
        if (auto* e = qobject_cast<QLineEdit*>(box))
            e->setText(text);
        else if (auto* c = qobject_cast<QComboBox*>(box))
            c->setEditText(text);
        widgets::SetControlTag(box, QStringLiteral("T"));
    }

    // Opens w's new document with its header filled, shown and active.
    static void begin(DocumentWindowBase& w, const QList<std::pair<const char*, QString>>& header)
    {
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::mouseClick(w.cmdNew(), Qt::LeftButton);
        QCOMPARE(w.mode(), 1);
        for (const auto& [name, text] : header)
            fill(w, name, text);
    }

    // The code cell of the first line, and "+" there: the window's own picker.
    static void pickerFromCodeCell(DocumentWindowBase& w)
    {
        w.mfG()->setRow(1);
        w.mfG()->setCol(1);
        if (!w.lineGrid().visibleEditor())
            w.lineGrid().EnterCell();
        QTest::keyClick(w.lineGrid().txtBianMa(), Qt::Key_Plus);
    }

    // The drug searched for in picker, then Enter wherever the keyboard is until w's first line
    // is written or an alert is told: at the unit box the clerk's unit (at), at a box of boxes its
    // text typed over what the box shows the first time the keyboard is there, and the batch
    // chooser takes quantity.
    static void walk(DocumentWindowBase& w, ItemPicker* picker, const QString& quantity,
                     const QList<std::pair<QLineEdit*, QString>>& boxes = {}, const AtUnit& at = {})
    {
        QVERIFY(picker && picker->isVisible());
        picker->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(picker));
        picker->txtEnter->setFocus();
        QTest::keyClicks(picker->txtEnter, Code);
        ChooserAnswer chooser(quantity);
        QSet<QWidget*> typedInto;
        for (int press = 0; press < 25 && w.mfG()->textMatrix(1, 1).isEmpty() && test::alertTexts().isEmpty(); ++press) {
            // After the chooser the keyboard comes back to the picker as its window is activated again.
            // (What the wait found is checked just below, with where the keyboard is instead.)
            (void)QTest::qWaitFor([&] { return QApplication::focusWidget() && picker->isAncestorOf(QApplication::focusWidget()); });
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus && picker->isAncestorOf(focus), qPrintable(QStringLiteral("press %1: the keyboard is at %2")
                                                                          .arg(press)
                                                                          .arg(focus ? focus->objectName() : QStringLiteral("nothing"))));
            if (focus == picker->cboDanWei) {
                QVERIFY2(at.stops, "a drug of one unit stops at its unit box");
                if (at.typed) {
                    QTest::keyClick(focus, Qt::Key_Backspace); // the box's text, selected, goes
                    QInputMethodEvent commit;
                    commit.setCommitString(at.unit);
                    QCoreApplication::sendEvent(focus, &commit);
                } else {
                    const int i = picker->cboDanWei->findText(at.unit);
                    picker->cboDanWei->setCurrentIndex(i);
                    emit picker->cboDanWei->activated(i);
                }
            }
            for (const auto& [box, text] : boxes)
                if (focus == box && !typedInto.contains(box)) {
                    typedInto.insert(box);
                    box->selectAll();
                    QTest::keyClicks(box, text);
                }
            QTest::keyClick(focus, Qt::Key_Return);
        }
        QCOMPARE(chooser.stuck, 0);
    }

    // w's first line as the walk wrote it: the drug, in unit, and nothing told.
    static void lineWritten(DocumentWindowBase& w, int unitColumn, const QString& unit)
    {
        QVERIFY2(test::alertTexts().isEmpty(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(w.mfG()->textMatrix(1, 1), Code);
        QCOMPARE(w.mfG()->textMatrix(1, unitColumn), unit);
    }

    enum Kind { StockIn, Sale, Till, Loss, Count };

    // A new document of kind, its header filled, and its picker, shown.
    struct Entry {
        std::unique_ptr<DocumentWindowBase> w;
        QPointer<ItemPicker> picker;
        int unitColumn = 0;
    };
    Entry open(Kind kind)
    {
        Entry e;
        const QString room = QStringLiteral("01");
        switch (kind) {
        case StockIn:
            e.w = std::make_unique<fCHyprk>(db());
            e.unitColumn = fCHyprk::ColUnit;
            begin(*e.w, {{"cboKF", room}, {"cboGHS", QStringLiteral("供货甲")}});
            pickerFromCodeCell(*e.w);
            e.picker = fAddToGrdrk::instance(false);
            break;
        case Sale:
        case Till: {
            auto* sales = new fCHSalePX(db());
            e.w.reset(sales);
            e.unitColumn = fCHSalePX::ColUnit;
            sales->SetRetail(kind == Till);
            begin(*e.w, {{"cboKF", room}, {"cboKeHu", QStringLiteral("人民医院")}});
            fAddToGrdSale::ShowFor(*sales, false);
            e.picker = fAddToGrdSale::instance(false);
            break;
        }
        case Loss:
            e.w = std::make_unique<fCHypsh>(db());
            e.unitColumn = StockOutWindow::ColUnit;
            begin(*e.w, {{"cboKF", room},
                         {"txtYaoPingKaiJi", QStringLiteral("张会计")},
                         {"txtCangGuanYuan", QStringLiteral("李仓管")},
                         {"txtShenhe", QStringLiteral("赵审核")}});
            pickerFromCodeCell(*e.w);
            e.picker = fAddToGrd::instance(false);
            break;
        case Count: {
            auto* count = new fCHkcpd(db());
            e.w.reset(count);
            e.unitColumn = fCHkcpd::ColUnit;
            begin(*e.w, {{"cboKF", room},
                         {"txtYaoPingKaiJi", QStringLiteral("张会计")},
                         {"txtCangGuanYuan", QStringLiteral("李仓管")},
                         {"txtQingLingRen", QStringLiteral("王盘点")}});
            e.picker = fAddToGrdpd::ShowFor(*count, false);
            break;
        }
        }
        return e;
    }

    // One line of quantity through e's picker (at the unit box: at); a stock-in's batch K1.
    static void enterLine(Kind kind, Entry& e, const QString& quantity, const AtUnit& at,
                          QList<std::pair<QLineEdit*, QString>> boxes = {})
    {
        if (kind == StockIn) {
            auto* rk = static_cast<fAddToGrdrk*>(e.picker.data());
            boxes << std::pair{rk->txtNum, quantity} << std::pair{rk->txtPiHao, QStringLiteral("K1")};
        }
        walk(*e.w, e.picker, kind == StockIn ? QString() : quantity, boxes, at);
    }

    // Closes e's picker, as the clerk does before saving, and saves.
    static void closePickerAndSave(Kind kind, Entry& e)
    {
        if (kind == StockIn) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_VERIFY(!e.picker);
        } else {
            delete e.picker.data();
        }
        if (kind != Sale && kind != Till) {
            save(*e.w);
            return;
        }
        ui::MessageBoxScript print;
        print.answer(ui::Answer::No); // "成功保存单据，打印销售单吗？"
        save(*e.w);
    }

    // A batch of the drug in room 01, as a receipt leaves it: quantity 粒 at 1 a 粒, sold at 2.
    void addBatch(double quantity)
    {
        db().execute(QStringLiteral("INSERT INTO \"FCKC\"(\"Index\",\"库房\",\"编号\",\"名称\",\"批号\",\"数量\",\"单位\",\"进价\",\"售价\","
                                    "\"售价2\",\"零售价\",\"效期\",\"进货日期\",\"规格\",\"剂型\",\"包装规格\") "
                                    "VALUES(?,'01',?,?,'B1',?,'粒',1,2,2,3,?,?,'0.1g','片剂','1*10')"),
                     {data::StockBatchKey(QStringLiteral("01"), Code, QStringLiteral("B1"), 1), Code, Name, quantity,
                      QDate(2027, 6, 30), QDate(2026, 1, 5)});
    }

    // Saves w's document as a clerk does: 保存 until the window is back in browse mode (past the
    // sign-offs and, at the till, 交来).
    static void save(DocumentWindowBase& w)
    {
        for (int press = 0; press < 8 && w.mode() != 0 && test::alertTexts().isEmpty(); ++press)
            QTest::mouseClick(w.cmdNew(), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        rt::SetTodayForTesting(QDate(2026, 3, 9));
    }
    void init()
    {
        shell::Options() = shell::OptionGlobals();
        shell::Options().MinGridRows = 11;
        test::clearAlerts();
    }
    void cleanup()
    {
        fAddToGrdSale::Unload();
        fAddToGrdpd::Unload();
        delete fAddToGrdrk::instance(false);
        delete fAddToGrd::instance(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_file.reset();
    }
    void cleanupTestCase() { rt::ResetToday(); }

    void throughTheWindows_data()
    {
        QTest::addColumn<QVariant>("loose");
        QTest::addColumn<QVariant>("ratio");
        QTest::addColumn<double>("perWhole"); // loose units in one 盒; 0: a line in 盒 is refused
        const QVariant none;
        const struct {
            const char* units;
            QVariant loose;
            bool one;
        } units[] = {{"units equal", Whole, true}, {"units differ", QStringLiteral("粒"), false}, {"loose unit empty", none, true}};
        for (const auto& u : units)
            for (const QVariant& ratio : {none, QVariant(0), QVariant(1), QVariant(7)})
                QTest::addRow("%s, ratio %s", u.units, ratio.isNull() ? "empty" : qPrintable(ratio.toString()))
                    << u.loose << ratio << (u.one ? 1.0 : ratio.toDouble());
    }
    void throughTheWindows()
    {
        QFETCH(QVariant, loose);
        QFETCH(QVariant, ratio);
        QFETCH(double, perWhole);
        freshFile(loose, ratio);
        ui::MessageBoxScript noQuestions; // the catalogue's prices are taken as offered: nothing asks
        const bool oneUnit = loose.toString().isEmpty() || loose.toString() == Whole;
        const AtUnit atUnit{Whole, false, !oneUnit};

        // Received: 10 盒.
        {
            Entry e = open(StockIn);
            QVERIFY(!QTest::currentTestFailed());
            enterLine(StockIn, e, QStringLiteral("10"), atUnit);
            QVERIFY(!QTest::currentTestFailed());
            lineWritten(*e.w, e.unitColumn, Whole);
            QVERIFY(!QTest::currentTestFailed());
            closePickerAndSave(StockIn, e);
            if (perWhole == 0) {
                QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("药品'维生素片'的整散比未设置，请先在药品名录中设置")});
                QCOMPARE(stock(), 0.0);
                e.w->bEdit() = false;
                return;
            }
            QVERIFY2(e.w->mode() == 0, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        }
        QCOMPARE(stock(), 10 * perWhole);

        // Sold: 2 盒, the stock the sales picker shows being there; lost: 1 盒; counted: 5 盒
        // where the book says 7.
        const struct {
            Kind kind;
            const char* quantity;
            double after; // 盒 in stock
        } moves[] = {{Sale, "2", 8}, {Loss, "1", 7}, {Count, "5", 5}};
        for (const auto& m : moves) {
            Entry e = open(m.kind);
            QVERIFY(!QTest::currentTestFailed());
            enterLine(m.kind, e, QString::fromLatin1(m.quantity), atUnit);
            QVERIFY(!QTest::currentTestFailed());
            lineWritten(*e.w, e.unitColumn, Whole);
            QVERIFY(!QTest::currentTestFailed());
            if (m.kind == Count)
                QCOMPARE(e.w->mfG()->textMatrix(1, fCHkcpd::ColBefore), QStringLiteral("7"));
            if (oneUnit)
                QCOMPARE(e.picker->cboDanWei->count(), 1); // its one unit, no empty second entry
            closePickerAndSave(m.kind, e);
            QVERIFY2(e.w->mode() == 0, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
            QCOMPARE(stock(), m.after * perWhole);
        }
    }

    // A unit typed into the unit box of each picker, as an input method leaves it: one of the
    // drug's units (the other one than offered; the whole unit with a blank after it) goes into
    // the line as the drug names it, and posts as that unit; any other text (a unit the drug
    // lacks, nothing) is refused by name before the line goes in, nothing written. 盒 of 10 粒,
    // 100 粒 in stock.
    void typedUnit_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("unit"); // the line's; empty: refused
        const struct {
            Kind kind;
            const char* name;
            const char* other; // the unit not offered first
        } kinds[] = {{StockIn, "stock-in", "粒"}, {Sale, "sale", "粒"}, {Till, "till", "盒"}, {Loss, "loss", "粒"},
                     {Count, "count", "盒"}};
        for (const auto& k : kinds) {
            const QString other = QString::fromUtf8(k.other);
            QTest::addRow("%s, the other unit", k.name) << int(k.kind) << other << other;
            QTest::addRow("%s, 箱: a unit it lacks", k.name) << int(k.kind) << QStringLiteral("箱") << QString();
            QTest::addRow("%s, 盒 and a blank", k.name) << int(k.kind) << QStringLiteral("盒 ") << Whole;
            QTest::addRow("%s, nothing", k.name) << int(k.kind) << QString() << QString();
        }
    }
    void typedUnit()
    {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        QFETCH(QString, unit);
        const Kind k = Kind(kind);
        freshFile(QStringLiteral("粒"), 10);
        addBatch(100);
        ui::MessageBoxScript noQuestions;
        Entry e = open(k);
        QVERIFY(!QTest::currentTestFailed());
        enterLine(k, e, k == Count ? QStringLiteral("5") : QStringLiteral("1"), {typed, true, true});
        QVERIFY(!QTest::currentTestFailed());
        if (unit.isEmpty()) {
            const QString why = typed.isEmpty() ? QStringLiteral("药品'维生素片'的单位不能为空，请选择'盒'或'粒'")
                                                : QStringLiteral("药品'维生素片'没有'箱'这个单位，请选择'盒'或'粒'");
            QCOMPARE(test::alertTexts(), QStringList{why});
            QCOMPARE(e.w->mfG()->textMatrix(1, 1), QString());
            // (The toast may hold the activation: the picker keeps its focus box.)
            QCOMPARE(e.picker->focusWidget(), static_cast<QWidget*>(e.picker->cboDanWei));
            e.w->bEdit() = false;
            QCOMPARE(stock(), 100.0);
            return;
        }
        lineWritten(*e.w, e.unitColumn, unit);
        QVERIFY(!QTest::currentTestFailed());
        // A unit typed is taken as one chosen: the receipt's cost follows it (1 a 粒, 10 a 盒).
        if (k == StockIn)
            QCOMPARE(e.w->mfG()->textMatrix(1, fCHyprk::ColCost), unit == Whole ? QStringLiteral("10.000") : QStringLiteral("1.000"));
        closePickerAndSave(k, e);
        QVERIFY2(e.w->mode() == 0, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        const double perUnit = unit == Whole ? 10 : 1;
        const double expected = k == StockIn ? 100 + perUnit : k == Count ? 5 * perUnit : 100 - perUnit;
        QCOMPARE(stock(), expected);
    }

    // A drug whose 整量单位 is stored "盒 " (an import, a slip the catalogue kept): 盒 typed into
    // the picker's unit box is that unit, the line names it as stored, and its save, which
    // refuses a unit the drug lacks, posts it as the whole unit it is. Received and sold.
    void storedUnitWithABlank_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("stock-in") << int(StockIn);
        QTest::newRow("sale") << int(Sale);
    }
    void storedUnitWithABlank()
    {
        QFETCH(int, kind);
        const Kind k = Kind(kind);
        const QString stored = QStringLiteral("盒 ");
        freshFile(QStringLiteral("粒"), 10, stored);
        addBatch(100);
        ui::MessageBoxScript noQuestions;
        Entry e = open(k);
        QVERIFY(!QTest::currentTestFailed());
        enterLine(k, e, k == Count ? QStringLiteral("5") : QStringLiteral("1"), {Whole, true, true});
        QVERIFY(!QTest::currentTestFailed());
        lineWritten(*e.w, e.unitColumn, stored);
        QVERIFY(!QTest::currentTestFailed());
        closePickerAndSave(k, e);
        QVERIFY2(e.w->mode() == 0, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(stock(), k == StockIn ? 110.0 : 90.0);
    }

    // A drug of one unit whose 散量单位 is empty, received at a price of its own: the question
    // names its one unit; then at the till and in a count it is offered that unit alone and the
    // walk passes it without a stop, and the batch chooser lists its batch in that unit, its row
    // keeping the empty unit it was received with.
    void oneUnitWithoutLooseUnit()
    {
        freshFile(QVariant(), QVariant());
        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::No);
            Entry e = open(StockIn);
            QVERIFY(!QTest::currentTestFailed());
            auto* rk = static_cast<fAddToGrdrk*>(e.picker.data());
            enterLine(StockIn, e, QStringLiteral("10"), {Whole, false, false}, {{rk->txtRuKuJia, QStringLiteral("7")}});
            QVERIFY(!QTest::currentTestFailed());
            lineWritten(*e.w, e.unitColumn, Whole);
            QCOMPARE(rk->cboDanWei->count(), 1);
            closePickerAndSave(StockIn, e);
            QVERIFY2(e.w->mode() == 0, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
            QCOMPARE(script.shown().value(0).text, QStringLiteral("入库进价已改变，是否更改药品'维生素片'的缺省入库参考进价为每盒7元?"));
        }
        QCOMPARE(stock(), 10.0);
        for (const auto& [kind, quantity, after] : {std::tuple{Till, "2", 8.0}, std::tuple{Count, "5", 5.0}}) {
            Entry e = open(kind);
            QVERIFY(!QTest::currentTestFailed());
            ChooserUnitShown.clear();
            enterLine(kind, e, QString::fromLatin1(quantity), {Whole, false, false});
            QVERIFY(!QTest::currentTestFailed());
            lineWritten(*e.w, e.unitColumn, Whole);
            QCOMPARE(ChooserUnitShown, Whole);
            QCOMPARE(db().scalar(QStringLiteral("SELECT coalesce(\"单位\", '') FROM \"FCKC\" WHERE \"编号\" = ?"), {Code}).toString(), QString());
            QVERIFY(!QTest::currentTestFailed());
            QCOMPARE(e.picker->cboDanWei->count(), 1);
            QCOMPARE(e.picker->cboDanWei->itemText(0), Whole);
            closePickerAndSave(kind, e);
            QVERIFY2(e.w->mode() == 0, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
            QCOMPARE(stock(), after);
        }
    }

    // A drug of 盒 and 粒 whose 整散比 nobody set, 70 粒 in stock, sold in 盒 at a price of its
    // own: no price per 粒 follows for the catalogue (nothing asks; it keeps 2 a 粒), though the
    // line goes in (its save refuses it).
    void saleInWholeUnitWithoutRatio()
    {
        freshFile(QStringLiteral("粒"), QVariant());
        addBatch(70);
        shell::Options().AllowNonStockInPrices = true;
        ui::MessageBoxScript script;
        script.answer(ui::Answer::Yes);
        Entry e = open(Sale);
        QVERIFY(!QTest::currentTestFailed());
        enterLine(Sale, e, QStringLiteral("1"), {Whole, false, true}, {{e.picker->txtChuKuJia, QStringLiteral("30")}});
        QVERIFY(!QTest::currentTestFailed());
        lineWritten(*e.w, e.unitColumn, Whole);
        QCOMPARE(e.w->mfG()->textMatrix(1, fCHSalePX::ColPrice), QStringLiteral("30.000"));
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.shown().value(0).text));
        QCOMPARE(db().scalar(QStringLiteral("SELECT \"售价\" FROM \"药品名录\" WHERE \"编号\" = ?"), {Code}).toDouble(), 2.0);
        e.w->bEdit() = false;
    }

    // The same drug counted in 盒: refused in the words the save refuses it in, no before-count
    // shown, the unit box keeping the keyboard, no line.
    void countInWholeUnitWithoutRatio()
    {
        freshFile(QStringLiteral("粒"), QVariant());
        addBatch(70);
        Entry e = open(Count);
        QVERIFY(!QTest::currentTestFailed());
        enterLine(Count, e, QStringLiteral("5"), {Whole, false, true});
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(test::alertTexts(), QStringList{data::UnsetRatioText(Name)});
        QCOMPARE(static_cast<fAddToGrdpd*>(e.picker.data())->txtNum1->text(), QString());
        QCOMPARE(e.picker->focusWidget(), static_cast<QWidget*>(e.picker->cboDanWei));
        QCOMPARE(e.w->mfG()->textMatrix(1, 1), QString());
        e.w->bEdit() = false;
        QCOMPARE(stock(), 70.0);
    }
};

QTEST_MAIN(tst_PackRatio)
#include "tst_packratio.moc"

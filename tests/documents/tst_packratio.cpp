// A drug's pack ratio through the real windows, one rule for all of them: a catalogue row of one
// unit (散量单位 that of 整量单位, or empty) counts at ratio 1 whatever 整散比 holds; one of two
// units at its 整散比, or, where that is empty or 0, not at all in its whole unit, refused naming
// the drug. Each row is received in its whole unit through the stock-in window, then sold, lost
// and counted through the sales, loss and stock-taking windows and their pickers, every line in
// the whole unit, and the batch row holds what those whole units are in the loose one.
#include "documents/fAddToGrd.h"
#include "documents/fAddToGrdSale.h"
#include "documents/fAddToGrdSel.h"
#include "documents/fAddToGrdpd.h"
#include "documents/fAddToGrdrk.h"
#include "documents/fCHSalePX.h"
#include "documents/fCHkcpd.h"
#include "documents/fCHyprk.h"
#include "documents/stockoutkinds.h"
#include "data/shareddata.h"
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
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace qz;
using namespace qz::documents;

namespace {

const QString Code = QStringLiteral("5000010");
const QString Name = QStringLiteral("维生素片");
const QString Whole = QStringLiteral("盒");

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

} // namespace

class tst_PackRatio : public QObject {
    Q_OBJECT

    std::unique_ptr<test::SharedDataFile> m_file;

    dao::Database& db() { return m_file->db(); }

    void freshFile(const QVariant& loose, const QVariant& ratio)
    {
        m_file = std::make_unique<test::SharedDataFile>();
        auto& d = db();
        d.execute(QStringLiteral("DELETE FROM \"库房资料\""));
        d.execute(QStringLiteral("INSERT INTO \"库房资料\"(\"编号\",\"名称\") VALUES('01','药库')"));
        d.execute(QStringLiteral("INSERT INTO \"供货单位\"(\"编号\",\"名称\",\"发生金额\") VALUES('G1','供货甲',0)"));
        d.execute(QStringLiteral("INSERT INTO \"分销客户\"(\"编号\",\"名称\",\"发生金额\") VALUES('K1','人民医院',0)"));
        d.execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\",\"进价\",\"售价\","
                                 "\"售价2\",\"零售价\",\"无批号\") VALUES(?,?,'0.1g',?,?,?,1,2,2,3,0)"),
                  {Code, Name, Whole, loose, ratio});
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
    // is written: at the unit the whole unit is chosen, an empty box of boxes gets its text, the
    // batch chooser takes quantity. Stops at the first alert.
    static void walk(DocumentWindowBase& w, int unitColumn, ItemPicker* picker, const QString& quantity,
                     const QList<std::pair<QLineEdit*, QString>>& boxes = {})
    {
        QVERIFY(picker && picker->isVisible());
        picker->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(picker));
        picker->txtEnter->setFocus();
        QTest::keyClicks(picker->txtEnter, Code);
        ChooserAnswer chooser(quantity);
        for (int press = 0; press < 25 && w.mfG()->textMatrix(1, 1).isEmpty() && test::alertTexts().isEmpty(); ++press) {
            // After the chooser the keyboard comes back to the picker as its window is activated again.
            QTest::qWaitFor([&] { return QApplication::focusWidget() && picker->isAncestorOf(QApplication::focusWidget()); });
            QWidget* at = QApplication::focusWidget();
            QVERIFY2(at && picker->isAncestorOf(at), qPrintable(QStringLiteral("press %1: the keyboard is at %2")
                                                                    .arg(press)
                                                                    .arg(at ? at->objectName() : QStringLiteral("nothing"))));
            if (at == picker->cboDanWei) {
                const int i = picker->cboDanWei->findText(Whole);
                picker->cboDanWei->setCurrentIndex(i);
                emit picker->cboDanWei->activated(i);
            }
            for (const auto& [box, text] : boxes)
                if (at == box && box->text().trimmed().isEmpty())
                    QTest::keyClicks(box, text);
            QTest::keyClick(at, Qt::Key_Return);
        }
        QCOMPARE(chooser.stuck, 0);
        QVERIFY2(test::alertTexts().isEmpty(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(w.mfG()->textMatrix(1, 1), Code);
        QCOMPARE(w.mfG()->textMatrix(1, unitColumn), Whole);
    }

    // Saves w's document as a clerk does: 保存 until the window is back in browse mode.
    static void save(DocumentWindowBase& w)
    {
        for (int press = 0; press < 5 && w.mode() != 0 && test::alertTexts().isEmpty(); ++press)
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

        // Received: 10 盒.
        {
            fCHyprk w(db());
            begin(w, {{"cboKF", QStringLiteral("01")}, {"cboGHS", QStringLiteral("供货甲")}});
            QVERIFY(!QTest::currentTestFailed());
            pickerFromCodeCell(w);
            QPointer<fAddToGrdrk> picker = fAddToGrdrk::instance(false);
            walk(w, fCHyprk::ColUnit, picker, QString(),
                 {{picker->txtNum, QStringLiteral("10")}, {picker->txtPiHao, QStringLiteral("K1")}});
            QVERIFY(!QTest::currentTestFailed());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_VERIFY(!picker);
            save(w);
            if (perWhole == 0) {
                QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("药品'维生素片'的整散比未设置，请先在药品名录中设置")});
                QCOMPARE(stock(), 0.0);
                w.bEdit() = false;
                return;
            }
            QVERIFY2(w.mode() == 0, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        }
        QCOMPARE(stock(), 10 * perWhole);

        // Sold: 2 盒, the stock the sales picker shows being there.
        {
            fCHSalePX w(db());
            begin(w, {{"cboKF", QStringLiteral("01")}, {"cboKeHu", QStringLiteral("人民医院")}});
            QVERIFY(!QTest::currentTestFailed());
            fAddToGrdSale::ShowFor(w, false);
            walk(w, fCHSalePX::ColUnit, fAddToGrdSale::instance(false), QStringLiteral("2"));
            QVERIFY(!QTest::currentTestFailed());
            fAddToGrdSale::Unload();
            ui::MessageBoxScript print;
            print.answer(ui::Answer::No); // "成功保存单据，打印销售单吗？"
            save(w);
            QVERIFY2(w.mode() == 0, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        }
        QCOMPARE(stock(), 8 * perWhole);

        // Lost: 1 盒.
        {
            fCHypsh w(db());
            begin(w, {{"cboKF", QStringLiteral("01")},
                      {"txtYaoPingKaiJi", QStringLiteral("张会计")},
                      {"txtCangGuanYuan", QStringLiteral("李仓管")},
                      {"txtShenhe", QStringLiteral("赵审核")}});
            QVERIFY(!QTest::currentTestFailed());
            pickerFromCodeCell(w);
            QPointer<fAddToGrd> picker = fAddToGrd::instance(false);
            walk(w, StockOutWindow::ColUnit, picker, QStringLiteral("1"));
            QVERIFY(!QTest::currentTestFailed());
            delete picker.data();
            save(w);
            QVERIFY2(w.mode() == 0, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        }
        QCOMPARE(stock(), 7 * perWhole);

        // Counted: 5 盒 where the book says 7.
        {
            fCHkcpd w(db());
            begin(w, {{"cboKF", QStringLiteral("01")},
                      {"txtYaoPingKaiJi", QStringLiteral("张会计")},
                      {"txtCangGuanYuan", QStringLiteral("李仓管")},
                      {"txtQingLingRen", QStringLiteral("王盘点")}});
            QVERIFY(!QTest::currentTestFailed());
            walk(w, fCHkcpd::ColUnit, fAddToGrdpd::ShowFor(w, false), QStringLiteral("5"));
            QVERIFY(!QTest::currentTestFailed());
            QCOMPARE(w.mfG()->textMatrix(1, fCHkcpd::ColBefore), QStringLiteral("7"));
            fAddToGrdpd::Unload();
            save(w);
            QVERIFY2(w.mode() == 0, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        }
        QCOMPARE(stock(), 5 * perWhole);
    }
};

QTEST_MAIN(tst_PackRatio)
#include "tst_packratio.moc"

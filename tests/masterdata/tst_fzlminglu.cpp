// The drug catalogue window driven offscreen: loading (last row, the remembered drug, the
// price patterns), the 21-stop walk of a new drug with its proposals, the unit, ratio, limit
// and code rules through the boxes, an edit that changes the ratio or the code (one
// transaction, both questions first), the refused delete, the code picker and 无批号.
#include "data/documentkinds.h"
#include "data/documentstore.h"
#include "data/documentversion.h"
#include "data/shareddata.h"
#include "data/stockfixture.h"
#include "data/stockkey.h"
#include "data/stockqty.h"
#include "lists/listrouting.h"
#include "masterdata/catalogmenu.h"
#include "masterdata/catalogrules.h"
#include "masterdata/fZLFenLei.h"
#include "masterdata/fZLMingLu.h"
#include "lists/fCHKc.h"
#include "platform/settings/settingsstore.h"
#include "reports/stockreport.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/messageboxscript.h"
#include "masterwalk.h"
#include "support/fitcheck.h"
#include "support/shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

using namespace qz;
using namespace qz::masterdata;

namespace {

const QString Drug = QStringLiteral("1101001");

struct CatalogueWindowFixture : test::StockFixture {
    CatalogueWindowFixture()
    {
        data::session().SettingsAppName = QStringLiteral("qztest");
        db().execute(QStringLiteral("INSERT INTO \"计量单位\" (\"名称\") VALUES ('盒'), ('支'), ('瓶')"));
        db().execute(QStringLiteral("INSERT INTO \"Prod_Dept\" (\"编号\", \"名称\") VALUES ('0', '西药'), ('1', '中成药')"));
        db().execute(QStringLiteral("INSERT INTO \"Prod_Type\" (\"Dept_No\", \"编号\", \"名称\") VALUES ('0', '1', '片剂'), ('1', '1', '丸剂')"));
        db().execute(QStringLiteral("INSERT INTO \"Prod_Seek\" (\"Dept_No\", \"Prod_Type\", \"编号\", \"名称\") VALUES ('1', '1', '01', '补益')"));
        addDrug(QStringLiteral("0101009"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("盒"), QStringLiteral("粒"), 24);
        addDrug(Drug, QStringLiteral("六味地黄丸"), QStringLiteral("盒"), QStringLiteral("支"), 10);
        db().execute(QStringLiteral("UPDATE \"药品名录\" SET \"进价\" = 12.5, \"售价\" = 15, \"零售价\" = 18.456, \"上限\" = 2000, "
                                    "\"下限\" = 10, \"商品名\" = '六味', \"规格\" = '10丸' WHERE \"编号\" = ?"),
                     {Drug});
    }

    // (盒, 3) and (支, 7) of drug 1101001, and one line in every line table.
    void addStockAndLines()
    {
        addBatch(data::StockBatchKey(QStringLiteral("01"), Drug, QStringLiteral("A1"), 2), QStringLiteral("01"), Drug,
                 QStringLiteral("A1"), 3, 2);
        addBatch(data::StockBatchKey(QStringLiteral("02"), Drug, QStringLiteral("B2"), 2.5), QStringLiteral("02"), Drug,
                 QStringLiteral("B2"), 7, 2.5);
        db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"单位\" = CASE \"批号\" WHEN 'A1' THEN '盒' ELSE '支' END"));
        int n = 0;
        for (const auto& kind : data::DocumentKinds()) {
            const QString number = QStringLiteral("D%1").arg(++n);
            db().execute(QStringLiteral("INSERT INTO \"%1\" (\"单号\", \"日期\") VALUES (?, ?)").arg(kind.headerTable),
                         {number, QDate(2024, 1, 1)});
            db().execute(QStringLiteral("INSERT INTO \"%1\" (\"单号\", \"Dindex\", \"编号\") VALUES (?, 1, ?)").arg(kind.lineTable),
                         {number, Drug});
        }
    }

    // The drug 复方丹参片 of the units and ratio given, with quantity (at 1 a loose unit) in its
    // batch A1 of room 01, the row's 单位 unit; 片, 板 and 粒 among the units offered.
    void addStockedDrug(const QString& code, const QString& whole, const QString& loose, double ratio, double quantity,
                        const QString& unit)
    {
        db().execute(QStringLiteral("INSERT INTO \"计量单位\" (\"名称\") VALUES ('片'), ('板'), ('粒')"));
        addDrug(code, QStringLiteral("复方丹参片"), whole, loose, ratio);
        addBatch(data::StockBatchKey(QStringLiteral("01"), code, QStringLiteral("A1"), 1), QStringLiteral("01"), code,
                 QStringLiteral("A1"), quantity, 1);
        db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"单位\" = ? WHERE \"编号\" = ?"), {unit, code});
    }

    QVariant drug(const QString& code, const QString& column)
    {
        return db().scalar(QStringLiteral("SELECT \"%1\" FROM \"药品名录\" WHERE \"编号\" = ?").arg(column), {code});
    }
    QStringList batches()
    {
        QStringList out;
        auto rs = db().openRecordset(QStringLiteral("SELECT \"单位\", \"数量\" FROM \"FCKC\" ORDER BY \"批号\""),
                                     dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            out << rs->field(0).value().toString() + QLatin1Char(',') + QString::number(rs->field(1).value().toDouble());
        return out;
    }
    int rowsNaming(const QString& code)
    {
        int total = db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"药品名录\" WHERE \"编号\" = ?"), {code}).toInt();
        total += db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"FCKC\" WHERE \"编号\" = ?"), {code}).toInt();
        for (const QString& t : DrugLineTables())
            total += db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"编号\" = ?").arg(t), {code}).toInt();
        return total;
    }
    QString catalogueDump()
    {
        QStringList rows;
        auto rs = db().openRecordset(QStringLiteral("SELECT * FROM \"药品名录\" ORDER BY \"编号\""), dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->fieldCount(); ++i)
                cells << rs->field(i).value().toString();
            rows << cells.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char('\n')) + QLatin1Char('\n') + batches().join(QLatin1Char(';'));
    }
};

// The box of the window that has (or last had) the focus; a combo's line edit counts as its
// combo. A toast may take the activation meanwhile: the window keeps its focus box.
QString focused(QWidget& window)
{
    QWidget* w = window.focusWidget();
    if (!w)
        return {};
    if (qobject_cast<QComboBox*>(w->parentWidget()))
        return w->parentWidget()->objectName();
    return w->objectName();
}

QString textOf(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    return {};
}

void type(QWidget* w, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setEditText(text);
}

void showActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// A box clicked into and its text replaced as the clerk replaces it: everything selected, gone,
// and the new text typed into whatever has the keyboard (nothing typed: the box left empty).
void retype(QWidget* box, const QString& text)
{
    auto* combo = qobject_cast<QComboBox*>(box);
    QTest::mouseClick(combo ? static_cast<QWidget*>(combo->lineEdit()) : box, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] {
        QWidget* f = QApplication::focusWidget();
        return f && (f == box || f->parentWidget() == box);
    }));
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::SelectAll);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    test::typeText(QApplication::focusWidget(), text);
    QCOMPARE(textOf(box), text);
}

// The texts of the boxes a script was shown. (Offscreen, a refusal's toast takes the activation
// from the window, which then asks whether to leave the row being edited: a question of the
// test platform, not of the rules looked at here.)
QStringList asked(const ui::MessageBoxScript& script)
{
    QStringList texts;
    for (const auto& box : script.shown())
        texts << box.text;
    return texts;
}

// 修改, the boxes retyped (box, text), 确定: as the clerk edits the drug shown.
void editByHand(fZLMingLu& w, const QList<QPair<QWidget*, QString>>& boxes)
{
    QTest::mouseClick(w.cmdEdit, Qt::LeftButton);
    QCOMPARE(w.mode(), lists::RecordWindow::Editing);
    for (const auto& [box, text] : boxes) {
        retype(box, text);
        if (QTest::currentTestFailed())
            return;
    }
    QTest::mouseClick(w.cmdEdit, Qt::LeftButton);
}

// Edits the shown drug: boxes set by setup, then 确定.
template <typename F>
void editAndConfirm(fZLMingLu& w, F setup)
{
    w.cmdEdit->click();
    setup();
    w.cmdEdit->click();
}

} // namespace

class tst_fZLMingLu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init() { test::clearAlerts(); }

    void loadsOnLastRowAndRemembersDrug();
    void walkOfNewDrug();
    void codeRules();
    void limitsThroughTheWalk();
    void ratioRules_data();
    void ratioRules();
    void emptyLimitsStoredZero();
    void ratioChangeConvertsStock();
    void emptyRatioSetLater();
    void looseUnitGivenToOneUnitDrug();
    void emptyLooseUnitIsTheWholeUnit();
    void oneUnitDrugAtARatioTakesOnlyItsLooseUnit();
    void wholeUnitRenameKeepsDocuments();
    void wholeUnitRenameOntoAnotherUnitRefused();
    void codeChangeReachesEveryTable();
    void noToEitherQuestionStoresNothing_data();
    void noToEitherQuestionStoresNothing();
    void duplicateCodeOnEdit();
    void textsThatCannotBeFoundRefused_data();
    void textsThatCannotBeFoundRefused();
    void deleteRefusedWhileReferenced();
    void deleteLastRowShowsFirst();
    void pickerCode();
    void pickerClosedWithoutCode();
    void noExpiryTickStoredOnLeavingRow();
    void locateLiteral();
    void menuAndRoute();
    void keyboardWalkStoresWhatWasTyped();
    void tabFilledBoxesKept_data();
    void tabFilledBoxesKept();
    void groupsSayWhatTheirBoxesAre();
    void grab();
    void fitsTheScreen();
};

void tst_fZLMingLu::loadsOnLastRowAndRemembersDrug()
{
    CatalogueWindowFixture f;
    {
        fZLMingLu w;
        QCOMPARE(w.Dta->caption(), QStringLiteral("共有:2 条记录; 第 2 条"));
        QCOMPARE(w.txtBanHao->text(), Drug);
        QCOMPARE(w.txtRuKuJia->text(), QStringLiteral("12.500"));
        QCOMPARE(w.txtChuKuJia->text(), QStringLiteral("15.000"));
        QCOMPARE(w.txtLingShu->text(), QStringLiteral("18.456")); // a price shows the decimals it has
        QCOMPARE(w.txtShangXian->text(), QStringLiteral("2000"));
        QCOMPARE(w.txtXiaXian->text(), QStringLiteral("10"));
        QCOMPARE(w.txtZhengSanBi->text(), QStringLiteral("10"));
        QCOMPARE(w.cboZhengLiang->count(), 3);
        QCOMPARE(w.cboZhengLiang->currentText(), QStringLiteral("盒"));
        QCOMPARE(w.cboSanLiang->currentText(), QStringLiteral("支"));
        QCOMPARE(w.LastCode, 1101001);
        QVERIFY(w.cekNoPiHao->isEnabled() && w.cmdTip->isEnabled() && !w.txtMingCheng->isEnabled());
        QVERIFY(!w.cmdCheckBanHao->isEnabled());
        QVERIFY(w.FindBanHao(QStringLiteral("阿莫西林")));
        QVERIFY(w.close());
    }
    QCOMPARE(settings::GetSetting(QStringLiteral("qztest"), QStringLiteral("MingLu"), QStringLiteral("Last")),
             QStringLiteral("0101009"));
    fZLMingLu again;
    QCOMPARE(again.txtBanHao->text(), QStringLiteral("0101009"));
    QCOMPARE(again.LastCode, 1101001); // from the last row 全部 loaded, not from the drug shown
}

void tst_fZLMingLu::walkOfNewDrug()
{
    CatalogueWindowFixture f;
    f.db().execute(QStringLiteral("DELETE FROM \"药品名录\" WHERE \"编号\" = ?"), {Drug});
    fZLMingLu w;
    showActive(w);
    QCOMPARE(w.txtBanHao->text(), QStringLiteral("0101009"));
    w.cmdNew->click();
    QCOMPARE(w.cmdNew->text(), QStringLiteral("确定 &O"));
    QCOMPARE(w.txtBanHao->text(), QStringLiteral("0101010"));
    QVERIFY(w.cmdCheckBanHao->isEnabled() && w.cekNoPiHao->isEnabled());

    // Each Enter: the box it stops at, what the box then holds, what the clerk types there.
    struct Stop {
        const char* box;
        const char* shown;
        const char* typed;
    };
    const Stop stops[] = {
        {"txtMingCheng", "", "维生素C片"},
        {"txtSPM", "", "维C"},
        {"txtJiXing", "片剂", nullptr},
        {"txtPingYin", "wssCp", nullptr},
        {"txtGuiGe", "", nullptr},
        {"txtGuiGe", "", "100mg*100"},
        {"cboPiWen", "", "国药准字H13020001"},
        {"cboGuiGe", "1*100", nullptr},
        {"txtQiYe", "", "华北制药股份有限公司"},
        {"txtChanDi", "华北制药股份", nullptr},
        {"cboZhengLiang", "", "瓶"},
        {"cboSanLiang", "瓶", "支"},
        {"txtZhengSanBi", "1", "10"},
        {"txtBaoZhang", "1", nullptr},
        {"txtRuKuJia", "", "2.5"},
        {"txtChuKuJia", "", "3"},
        {"txtShangXian", "2000", nullptr},
        {"txtXiaXian", "0", nullptr},
    };
    int n = 0;
    for (const Stop& s : stops) {
        w.cmdNew->click();
        const QString at = QStringLiteral("stop %1").arg(++n);
        QVERIFY2(focused(w) == QLatin1String(s.box), qPrintable(at + QStringLiteral(": ") + focused(w)));
        QWidget* box = w.findChild<QWidget*>(QLatin1String(s.box));
        QCOMPARE(textOf(box), QString::fromUtf8(s.shown));
        if (s.typed)
            type(box, QString::fromUtf8(s.typed));
        QCOMPARE(w.mode(), lists::RecordWindow::Adding);
    }
    w.cmdNew->click();
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
    QVERIFY(test::alertTexts().isEmpty());
    const QString code = QStringLiteral("0101010");
    QCOMPARE(f.drug(code, QStringLiteral("名称")).toString(), QStringLiteral("维生素C片"));
    QCOMPARE(f.drug(code, QStringLiteral("拼音码")).toString(), QStringLiteral("wssCp"));
    QCOMPARE(f.drug(code, QStringLiteral("剂型")).toString(), QStringLiteral("片剂"));
    QCOMPARE(f.drug(code, QStringLiteral("产地")).toString(), QStringLiteral("华北制药股份"));
    QCOMPARE(f.drug(code, QStringLiteral("包装规格")).toString(), QStringLiteral("1*100"));
    QCOMPARE(f.drug(code, QStringLiteral("整散比")).toDouble(), 10.0);
    QCOMPARE(f.drug(code, QStringLiteral("进价")).toDouble(), 2.5);
    QCOMPARE(f.drug(code, QStringLiteral("售价")).toDouble(), 3.0);
    QCOMPARE(f.drug(code, QStringLiteral("上限")).toDouble(), 2000.0);
    QCOMPARE(f.drug(code, QStringLiteral("下限")).toDouble(), 0.0);
    QCOMPARE(w.txtBanHao->text(), code);
    QCOMPARE(w.LastCode, 101010);
    QCOMPARE(w.Dta->caption(), QStringLiteral("共有:2 条记录; 第 2 条"));

    // The next drug: the visit marks are gone, 产地 is proposed again.
    w.cmdNew->click();
    QCOMPARE(w.txtBanHao->text(), QStringLiteral("0101011"));
    for (QWidget* box : std::initializer_list<QWidget*>{w.txtQiYe, w.txtChanDi, w.txtJiXing})
        QVERIFY(box->property("Tag").toString().isEmpty());
    w.cmdCancel->click();
}

void tst_fZLMingLu::codeRules()
{
    CatalogueWindowFixture f;
    fZLMingLu w;
    w.cmdNew->click();
    w.txtBanHao->setText(QStringLiteral("123 456"));
    w.cmdNew->click();
    QCOMPARE(test::alertTexts(), QStringList{DrugCodeLengthText});
    QCOMPARE(w.mode(), lists::RecordWindow::Adding);

    // Emptied: the seven-digit proposal again.
    w.txtBanHao->clear();
    w.cmdNew->click();
    QCOMPARE(w.txtBanHao->text(), QStringLiteral("1101002"));

    // A taken code: the duplicate message, still adding with the values entered.
    test::clearAlerts();
    w.txtBanHao->setText(QStringLiteral("110 1001"));
    w.txtMingCheng->setText(QStringLiteral("重复"));
    w.txtSPM->setText(QStringLiteral("重复"));
    w.txtGuiGe->setText(QStringLiteral("1"));
    w.cboZhengLiang->setEditText(QStringLiteral("盒"));
    w.cboSanLiang->setEditText(QStringLiteral("支"));
    w.txtZhengSanBi->setText(QStringLiteral("10"));
    w.txtBaoZhang->setText(QStringLiteral("1"));
    for (int i = 0; i < 30 && w.mode() == lists::RecordWindow::Adding && test::alertTexts().isEmpty(); ++i)
        w.cmdNew->click();
    QCOMPARE(test::alertTexts(), QStringList{DrugDuplicateText});
    QCOMPARE(w.mode(), lists::RecordWindow::Adding);
    QCOMPARE(w.txtBanHao->text(), Drug); // the blanks went before the save
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"药品名录\"")).toInt(), 2);
    w.cmdCancel->click();
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
}

void tst_fZLMingLu::limitsThroughTheWalk()
{
    CatalogueWindowFixture f;
    fZLMingLu w;
    showActive(w);
    w.cmdNew->click();
    for (QLineEdit* e : {w.txtMingCheng, w.txtSPM, w.txtGuiGe})
        e->setText(QStringLiteral("x"));
    w.cboZhengLiang->setEditText(QStringLiteral("盒"));
    w.cboSanLiang->setEditText(QStringLiteral("支"));
    w.txtZhengSanBi->setText(QStringLiteral("10"));
    for (int i = 0; i < 30 && focused(w) != QLatin1String("txtXiaXian"); ++i)
        w.cmdNew->click();
    QCOMPARE(focused(w), QStringLiteral("txtXiaXian"));
    w.txtXiaXian->setText(QStringLiteral("3000"));
    w.cmdNew->click();
    QCOMPARE(test::alertTexts(), QStringList{DrugLimitsText});
    QCOMPARE(focused(w), QStringLiteral("txtXiaXian"));
    QCOMPARE(w.mode(), lists::RecordWindow::Adding);
    w.txtXiaXian->setText(QStringLiteral("2000")); // equal limits pass
    w.cmdNew->click();
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
    QCOMPARE(f.drug(QStringLiteral("1101002"), QStringLiteral("下限")).toDouble(), 2000.0);
}

void tst_fZLMingLu::ratioRules_data()
{
    QTest::addColumn<QString>("ratio");
    QTest::addColumn<QString>("loose");
    QTest::addColumn<QString>("message");
    QTest::newRow("1, two units") << "1" << "支" << "整散比为1时，其整量单位及散量单位应相同！";
    QTest::newRow("10, one unit") << "10" << "盒" << "整散比不是1时，其整量单位及散量单位应不同！";
    QTest::newRow("0.5, two units") << "0.5" << "支" << "整散比最少为1,即整量单位及散量单位相同！";
    QTest::newRow("empty, two units") << "" << "支" << "整散比最少为1,即整量单位及散量单位相同！";
}

void tst_fZLMingLu::ratioRules()
{
    QFETCH(QString, ratio);
    QFETCH(QString, loose);
    QFETCH(QString, message);
    CatalogueWindowFixture f;
    const QString before = f.catalogueDump();
    fZLMingLu w;
    ui::MessageBoxScript script;
    editAndConfirm(w, [&] {
        w.txtZhengSanBi->setText(ratio);
        w.cboSanLiang->setEditText(loose);
    });
    QCOMPARE(test::alertTexts(), QStringList{message});
    QVERIFY(script.shown().isEmpty()); // refused before any question
    QCOMPARE(w.mode(), lists::RecordWindow::Editing);
    QCOMPARE(f.catalogueDump(), before);
}

void tst_fZLMingLu::emptyLimitsStoredZero()
{
    CatalogueWindowFixture f;
    fZLMingLu w;
    editAndConfirm(w, [&] {
        w.txtShangXian->clear();
        w.txtXiaXian->clear();
        w.txtRuKuJia->setText(QStringLiteral("12abc"));
        w.txtSPM->clear(); // editing runs only the unit and ratio rules
    });
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
    QCOMPARE(f.drug(Drug, QStringLiteral("上限")).toDouble(), 0.0);
    QCOMPARE(f.drug(Drug, QStringLiteral("下限")).toDouble(), 0.0);
    QCOMPARE(f.drug(Drug, QStringLiteral("进价")).toDouble(), 12.0);
    QCOMPARE(w.txtShangXian->text(), QStringLiteral("0"));
    QCOMPARE(w.txtRuKuJia->text(), QStringLiteral("12.000"));
}

void tst_fZLMingLu::ratioChangeConvertsStock()
{
    CatalogueWindowFixture f;
    f.addStockAndLines();
    fZLMingLu w;
    ui::MessageBoxScript script;
    script.answer(ui::Answer::Yes);
    editAndConfirm(w, [&] { w.txtZhengSanBi->setText(QStringLiteral("20")); });
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().value(0).text, DrugRatioQuestion);
    QCOMPARE(script.shown().value(0).defaultAnswer, ui::Answer::No);
    QCOMPARE(f.batches(), (QStringList{QStringLiteral("支,30"), QStringLiteral("支,7")}));
    QCOMPARE(f.drug(Drug, QStringLiteral("整散比")).toDouble(), 20.0);
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);

    // The ratio unchanged: no question, nothing converted again.
    editAndConfirm(w, [&] { w.txtGuiGe->setText(QStringLiteral("20丸")); });
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(f.batches(), (QStringList{QStringLiteral("支,30"), QStringLiteral("支,7")}));
}

// A drug whose 整散比 is empty (a drug a repair stood in for, its batches in the loose unit):
// the box shows it empty, and the clerk sets it as any change of the ratio; the batches, counted
// in the loose unit, keep their numbers.
void tst_fZLMingLu::emptyRatioSetLater()
{
    CatalogueWindowFixture f;
    f.addStockAndLines();
    f.db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"单位\" = '支'"));
    f.db().execute(QStringLiteral("UPDATE \"药品名录\" SET \"整散比\" = NULL WHERE \"编号\" = ?"), {Drug});
    fZLMingLu w;
    QCOMPARE(w.txtBanHao->text(), Drug);
    QCOMPARE(w.txtZhengSanBi->text(), QString());
    ui::MessageBoxScript script;
    script.answer(ui::Answer::Yes);
    editAndConfirm(w, [&] { w.txtZhengSanBi->setText(QStringLiteral("10")); });
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().value(0).text, DrugRatioQuestion);
    QVERIFY2(test::alertTexts().isEmpty(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
    QCOMPARE(f.drug(Drug, QStringLiteral("整散比")).toDouble(), 10.0);
    QCOMPARE(f.batches(), (QStringList{QStringLiteral("支,3"), QStringLiteral("支,7")}));
}

// A drug of one unit (盒 and 盒) that an import wrote at ratio 7, its 5 boxes held as 35 and 10
// as 70: given its loose unit 粒 in the window, the ratio kept, its batch rows count in 粒 under
// that name (the 药品库存表 and the stock window say 35 粒 at 0.500 a 粒), and a later change of
// its ratio keeps their numbers, as a ratio change keeps every row in the loose unit.
void tst_fZLMingLu::looseUnitGivenToOneUnitDrug()
{
    CatalogueWindowFixture f;
    const QString code = QStringLiteral("1101002");
    f.db().execute(QStringLiteral("INSERT INTO \"计量单位\" (\"名称\") VALUES ('粒')"));
    f.addDrug(code, QStringLiteral("维生素片"), QStringLiteral("盒"), QStringLiteral("盒"), 7);
    f.addBatch(data::StockBatchKey(QStringLiteral("01"), code, QStringLiteral("A1"), 0.5), QStringLiteral("01"), code,
               QStringLiteral("A1"), 35, 0.5);
    f.addBatch(data::StockBatchKey(QStringLiteral("02"), code, QStringLiteral("B1"), 0.5), QStringLiteral("02"), code,
               QStringLiteral("B1"), 70, 0.5);
    f.db().execute(QStringLiteral("UPDATE \"FCKC\" SET \"单位\" = '盒', \"进货日期\" = '2026-01-05 00:00:00'"));
    fZLMingLu w;
    showActive(w);
    QVERIFY(w.FindBanHao(code));

    // 修改, the loose unit typed over the box's as an input method commits it, 确定.
    QTest::mouseClick(w.cmdEdit, Qt::LeftButton);
    QTest::mouseClick(w.cboSanLiang->lineEdit(), Qt::LeftButton);
    QWidget* box = QApplication::focusWidget();
    QVERIFY(box == w.cboSanLiang || box == w.cboSanLiang->lineEdit());
    w.cboSanLiang->lineEdit()->selectAll();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("粒"));
    QCoreApplication::sendEvent(box, &commit);
    QCOMPARE(w.cboSanLiang->currentText(), QStringLiteral("粒"));
    {
        ui::MessageBoxScript script; // the ratio is kept: nothing asks
        QTest::mouseClick(w.cmdEdit, Qt::LeftButton);
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.shown().value(0).text));
    }
    QVERIFY2(test::alertTexts().isEmpty(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
    QCOMPARE(f.drug(code, QStringLiteral("散量单位")).toString(), QStringLiteral("粒"));
    QCOMPARE(f.drug(code, QStringLiteral("整散比")).toDouble(), 7.0);
    QCOMPARE(f.batches(), (QStringList{QStringLiteral("粒,35"), QStringLiteral("粒,70")}));

    // The stock lists: 药品库存表 of room 01 (数量, 单位, 进价 of its row) and the stock window.
    const reports::StockFilter room01{QStringLiteral("01"), QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                                      QDateTime(QDate(2026, 12, 31), QTime(0, 0)), false};
    const QStringList row = reports::StockTableRows(f.db(), room01).cells(0, 1);
    QCOMPARE(row.size(), 12);
    QCOMPARE(row.at(3), QStringLiteral("35"));
    QCOMPARE(row.at(4), QStringLiteral("粒"));
    QCOMPARE(row.at(8), QStringLiteral("0.500"));
    {
        lists::fCHKc stock;
        QVERIFY(stock.FindBanHao(data::StockBatchKey(QStringLiteral("01"), code, QStringLiteral("A1"), 0.5)));
        QCOMPARE(stock.txtShuLiang->text(), QStringLiteral("35"));
        QCOMPARE(stock.lblDanWei->text(), QStringLiteral("粒"));
        QCOMPARE(stock.txtRuKuJia->toolTip(), QStringLiteral("每粒"));
    }

    // 7 to 10, answered 是: the rows in 粒 keep their numbers.
    ui::MessageBoxScript script;
    script.answer(ui::Answer::Yes);
    editAndConfirm(w, [&] { w.txtZhengSanBi->setText(QStringLiteral("10")); });
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().value(0).text, DrugRatioQuestion);
    QCOMPARE(f.drug(code, QStringLiteral("整散比")).toDouble(), 10.0);
    QCOMPARE(f.batches(), (QStringList{QStringLiteral("粒,35"), QStringLiteral("粒,70")}));
}

// A drug 盒/片 at 7 with 916 片 in stock: its 散量单位 emptied would make it a drug of one unit
// at 7, its 916 片 read as 916 盒. Refused as a ratio other than 1 with one unit; the window
// stays editing, the drug, its rows and its stock as they were. An emptied 整量单位 is refused
// as on a new drug: the keyboard taken to the empty box, nothing stored.
void tst_fZLMingLu::emptyLooseUnitIsTheWholeUnit()
{
    CatalogueWindowFixture f;
    const QString code = QStringLiteral("1101003");
    f.addStockedDrug(code, QStringLiteral("盒"), QStringLiteral("片"), 7, 916, QStringLiteral("片"));
    const QString before = f.catalogueDump();
    fZLMingLu w;
    showActive(w);
    QVERIFY(w.FindBanHao(code));
    ui::MessageBoxScript script;

    editByHand(w, {{w.cboSanLiang, QString()}});
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("整散比不是1时，其整量单位及散量单位应不同！")});
    QCOMPARE(w.mode(), lists::RecordWindow::Editing);
    QCOMPARE(focused(w), QStringLiteral("txtZhengSanBi"));
    QCOMPARE(f.catalogueDump(), before);
    QCOMPARE(data::GetStockQty(QStringLiteral("01"), code, QStringLiteral("盒")), 916.0 / 7);
    QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);

    test::clearAlerts();
    editByHand(w, {{w.cboZhengLiang, QString()}});
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(w.mode(), lists::RecordWindow::Editing);
    QCOMPARE(focused(w), QStringLiteral("cboZhengLiang"));
    QCOMPARE(f.catalogueDump(), before);
    QVERIFY(!asked(script).contains(DrugRatioQuestion));
    QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
}

// A drug of one unit at 7 (盒 and an empty 散量单位, as a master import leaves it), 70 in a row of
// an empty 单位: counted at 1, that is 70 盒. An edit of its price alone is refused by the ratio
// rule, nothing stored; given its loose unit 片, the ratio kept, it is stored without a question
// and its 70 片 read as 10 盒.
void tst_fZLMingLu::oneUnitDrugAtARatioTakesOnlyItsLooseUnit()
{
    CatalogueWindowFixture f;
    const QString code = QStringLiteral("1101003");
    f.addStockedDrug(code, QStringLiteral("盒"), QString(), 7, 70, QStringLiteral(""));
    const QString before = f.catalogueDump();
    fZLMingLu w;
    showActive(w);
    QVERIFY(w.FindBanHao(code));
    ui::MessageBoxScript script;

    editByHand(w, {{w.txtChuKuJia, QStringLiteral("2")}});
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("整散比不是1时，其整量单位及散量单位应不同！")});
    QCOMPARE(w.mode(), lists::RecordWindow::Editing);
    QCOMPARE(f.catalogueDump(), before);
    QTest::mouseClick(w.cmdCancel, Qt::LeftButton);

    test::clearAlerts();
    editByHand(w, {{w.cboSanLiang, QStringLiteral("片")}});
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY2(test::alertTexts().isEmpty(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
    QVERIFY2(!asked(script).contains(DrugRatioQuestion), "the ratio is kept: nothing asks");
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
    QCOMPARE(f.drug(code, QStringLiteral("散量单位")).toString(), QStringLiteral("片"));
    QCOMPARE(f.drug(code, QStringLiteral("整散比")).toDouble(), 7.0);
    QCOMPARE(f.batches(), QStringList{QStringLiteral("片,70")});
    QCOMPARE(data::GetStockQty(QStringLiteral("01"), code, QStringLiteral("盒")), 10.0);
}

namespace {

// A drug of 盒 and 片 at 7 (1 a 片), 916 片 in its batch A1 of room 01, and what documents need
// beside it.
const QString Traded = QStringLiteral("1101004");

void addTradedDrug(CatalogueWindowFixture& f)
{
    f.addStockedDrug(Traded, QStringLiteral("盒"), QStringLiteral("片"), 7, 916, QStringLiteral("片"));
    f.db().execute(QStringLiteral("UPDATE \"药品名录\" SET \"进价\" = 1, \"售价\" = 0 WHERE \"编号\" = ?"), {Traded});
    f.db().execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '药库'), ('02', '门市')"));
    f.db().execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '供货甲', 0)"));
    f.db().execute(QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '客户甲', 0)"));
}

// A document of kind with one line of the traded drug's batch A1: quantity in unit at 7 a 盒.
data::Document tradedDocument(data::DocumentKind kind, const QString& unit, double quantity)
{
    const data::DocumentKindInfo& info = data::KindInfo(kind);
    data::Document d;
    d.kind = kind;
    d.header = {{QStringLiteral("日期"), QDate(2026, 3, 9)}, {QStringLiteral("行数"), 1}, {info.roomColumn, QStringLiteral("01")}};
    if (!info.targetRoomColumn.isEmpty())
        d.header.insert(info.targetRoomColumn, QStringLiteral("02"));
    if (!info.partnerTable.isEmpty())
        d.header.insert(info.partnerColumn, kind == data::DocumentKind::Sale ? QStringLiteral("客户甲") : QStringLiteral("供货甲"));
    data::DocumentLine l;
    l.dindex = 1;
    l.cells = {{QStringLiteral("编号"), Traded},   {QStringLiteral("名称"), QStringLiteral("复方丹参片")},
               {QStringLiteral("单位"), unit},     {QStringLiteral("批号"), QStringLiteral("A1")},
               {QStringLiteral("进价"), unit == QStringLiteral("片") ? 1.0 : 7.0}, {info.quantityColumn, quantity}};
    if (kind == data::DocumentKind::StockIn)
        l.cells.insert(QStringLiteral("效期"), QDate(2027, 6, 30));
    d.lines << l;
    return d;
}

} // namespace

// A traded drug's 整量单位 renamed 盒 → 板 in the window, the ratio kept: its stored lines in 盒
// name 板, so that the voids of a receipt of 10 盒, a sale of 1 盒, a transfer of 2 盒 and a
// count of 5 盒 each give back exactly what their saves took, and an edit of the sale after the
// rename takes back its 7 片. A line typed in 盒 before the rename and saved after it is refused
// by name, nothing written: it would move 2 片 for 2 盒.
void tst_fZLMingLu::wholeUnitRenameKeepsDocuments()
{
    CatalogueWindowFixture f;
    addTradedDrug(f);
    const auto stock = [&](const char* room) {
        return f.db()
            .scalar(QStringLiteral("SELECT TOTAL(\"数量\") FROM \"FCKC\" WHERE \"编号\" = ? AND \"库房\" = ?"),
                    {Traded, QString::fromLatin1(room)})
            .toDouble();
    };
    ui::MessageBoxScript script;
    struct Saved {
        data::DocumentKind kind;
        QString number;
        double before01, before02;
    };
    QList<Saved> saved;
    const std::pair<data::DocumentKind, double> moves[] = {{data::DocumentKind::StockIn, 10},
                                                           {data::DocumentKind::Sale, 1},
                                                           {data::DocumentKind::Transfer, 2},
                                                           {data::DocumentKind::StockTaking, 5}};
    for (const auto& [kind, quantity] : moves) {
        const double before01 = stock("01"), before02 = stock("02");
        const data::StoreOutcome out = data::SaveNewDocument(f.db(), tradedDocument(kind, QStringLiteral("盒"), quantity));
        QVERIFY2(out.stored, qPrintable(out.alerts.join(QLatin1Char('|'))));
        saved.append({kind, out.number, before01, before02});
    }
    QCOMPARE(stock("01"), 35.0); // counted: 5 盒
    QCOMPARE(stock("02"), 14.0);
    const data::Document typedBefore = tradedDocument(data::DocumentKind::Sale, QStringLiteral("盒"), 2);

    fZLMingLu w;
    showActive(w);
    QVERIFY(w.FindBanHao(Traded));
    editByHand(w, {{w.cboZhengLiang, QStringLiteral("板")}});
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY2(test::alertTexts().isEmpty(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.shown().value(0).text)); // no new question
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
    QCOMPARE(f.drug(Traded, QStringLiteral("整量单位")).toString(), QStringLiteral("板"));

    // Saved after the rename, typed before it.
    {
        const QByteArray file = test::fileHash(f.path());
        const data::StoreOutcome out = data::SaveNewDocument(f.db(), typedBefore);
        QVERIFY(!out.stored);
        QCOMPARE(out.alerts, QStringList{QStringLiteral("药品'复方丹参片'没有'盒'这个单位，请选择'板'或'片'")});
        QCOMPARE(test::fileHash(f.path()), file);
    }

    // The sale edited after the rename, as its window shows it now: 2 instead of 1.
    const Saved sale = saved.at(1);
    {
        std::optional<data::Document> shown = data::ReadStoredDocument(f.db(), sale.kind, sale.number);
        QVERIFY(shown);
        QCOMPARE(shown->lines.at(0).text(QStringLiteral("单位")), QStringLiteral("板"));
        const QByteArray version = data::DocumentVersion(*shown);
        const double before = stock("01");
        shown->lines[0].set(QStringLiteral("数量"), 2.0);
        const data::StoreOutcome out = data::ReplaceDocument(f.db(), *shown, version);
        QVERIFY2(out.stored, qPrintable(out.alerts.join(QLatin1Char('|'))));
        QCOMPARE(stock("01"), before + 7 - 14);
        // The edit's further 7 片 stay gone until the sale itself is voided.
        saved[2].before01 -= 7;
        saved[3].before01 -= 7;
    }

    // Voided last first: each gives back what its save took.
    for (qsizetype i = saved.size() - 1; i >= 0; --i) {
        const Saved& s = saved.at(i);
        const data::StoreOutcome out =
            data::VoidDocument(f.db(), s.kind, s.number, data::StoredDocumentVersion(f.db(), s.kind, s.number));
        QVERIFY2(out.stored, qPrintable(out.alerts.join(QLatin1Char('|'))));
        QCOMPARE(stock("01"), s.before01);
        QCOMPARE(stock("02"), s.before02);
    }
    QCOMPARE(stock("01"), 916.0);
}

// A new 整量单位 that the drug's stored lines or batch rows already name as another unit would
// turn them whole: refused by name, the window editing, nothing written. Here the 片 of a sale
// and of the batch row, the drug's loose unit, named the whole unit (the loose unit made 粒).
void tst_fZLMingLu::wholeUnitRenameOntoAnotherUnitRefused()
{
    CatalogueWindowFixture f;
    addTradedDrug(f);
    ui::MessageBoxScript script;
    const data::StoreOutcome sold = data::SaveNewDocument(f.db(), tradedDocument(data::DocumentKind::Sale, QStringLiteral("片"), 3));
    QVERIFY2(sold.stored, qPrintable(sold.alerts.join(QLatin1Char('|'))));
    fZLMingLu w;
    showActive(w);
    QVERIFY(w.FindBanHao(Traded));
    const QByteArray file = test::fileHash(f.path());
    editByHand(w, {{w.cboZhengLiang, QStringLiteral("片")}, {w.cboSanLiang, QStringLiteral("粒")}});
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(test::alertTexts(), QStringList{WholeUnitTakenText(QStringLiteral("复方丹参片"), QStringLiteral("片"))});
    QCOMPARE(w.mode(), lists::RecordWindow::Editing);
    QCOMPARE(test::fileHash(f.path()), file);
    QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
}

void tst_fZLMingLu::codeChangeReachesEveryTable()
{
    CatalogueWindowFixture f;
    f.addStockAndLines();
    fZLMingLu w;
    ui::MessageBoxScript script;
    script.answer(ui::Answer::Yes).answer(ui::Answer::Yes);
    const QString next = QStringLiteral("1101002");
    editAndConfirm(w, [&] {
        w.txtZhengSanBi->setText(QStringLiteral("20"));
        w.txtBanHao->setText(QStringLiteral("1101 002"));
    });
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown().value(1).text, DrugCodeQuestion);
    QCOMPARE(script.shown().value(1).defaultAnswer, ui::Answer::Yes);
    QCOMPARE(f.rowsNaming(Drug), 0);
    QCOMPARE(f.rowsNaming(next), 1 + 2 + 8);
    QVERIFY(f.hasStock(data::StockBatchKey(QStringLiteral("01"), next, QStringLiteral("A1"), 2)));
    QVERIFY(f.hasStock(data::StockBatchKey(QStringLiteral("02"), next, QStringLiteral("B2"), 2.5)));
    QCOMPARE(f.batches(), (QStringList{QStringLiteral("支,30"), QStringLiteral("支,7")}));
    QCOMPARE(w.txtBanHao->text(), next);
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
}

void tst_fZLMingLu::noToEitherQuestionStoresNothing_data()
{
    QTest::addColumn<bool>("ratioYes");
    QTest::newRow("ratio No") << false;
    QTest::newRow("ratio Yes, code No") << true;
}

void tst_fZLMingLu::noToEitherQuestionStoresNothing()
{
    QFETCH(bool, ratioYes);
    CatalogueWindowFixture f;
    f.addStockAndLines();
    const QString before = f.catalogueDump();
    fZLMingLu w;
    ui::MessageBoxScript script;
    script.answer(ratioYes ? ui::Answer::Yes : ui::Answer::No);
    if (ratioYes)
        script.answer(ui::Answer::No);
    editAndConfirm(w, [&] {
        w.txtZhengSanBi->setText(QStringLiteral("20"));
        w.txtBanHao->setText(QStringLiteral("1101002"));
    });
    QCOMPARE(script.shown().size(), ratioYes ? 2 : 1);
    QCOMPARE(f.catalogueDump(), before);
    QCOMPARE(f.rowsNaming(Drug), 1 + 2 + 8);
    QCOMPARE(w.mode(), lists::RecordWindow::Editing);
    QVERIFY(w.bEdit);

    // Confirmed at last: converted once.
    script.answer(ui::Answer::Yes).answer(ui::Answer::Yes);
    w.cmdEdit->click();
    QCOMPARE(f.batches(), (QStringList{QStringLiteral("支,30"), QStringLiteral("支,7")}));
    QCOMPARE(f.rowsNaming(QStringLiteral("1101002")), 1 + 2 + 8);
}

void tst_fZLMingLu::duplicateCodeOnEdit()
{
    CatalogueWindowFixture f;
    f.addStockAndLines();
    const QString before = f.catalogueDump();
    fZLMingLu w;
    ui::MessageBoxScript script;
    // No: still editing, nothing stored; Yes: the edit is cancelled.
    script.answer(ui::Answer::Yes).answer(ui::Answer::No);
    editAndConfirm(w, [&] { w.txtBanHao->setText(QStringLiteral("0101009")); });
    QCOMPARE(script.shown().value(1).text, QStringLiteral("重复的编号或名称，取消更新吗？"));
    QCOMPARE(w.mode(), lists::RecordWindow::Editing);
    QCOMPARE(f.catalogueDump(), before);

    script.answer(ui::Answer::Yes).answer(ui::Answer::Yes);
    w.cmdEdit->click();
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
    QCOMPARE(w.txtBanHao->text(), Drug);
    QCOMPARE(f.catalogueDump(), before);
}

// An edit that would store a code or a name with a control character (pasted from elsewhere) is
// refused with the box named and focused, nothing stored, still editing; the 规格 (pack size) is
// free text.
void tst_fZLMingLu::textsThatCannotBeFoundRefused_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refusal"); // empty: stored
    QTest::newRow("name with CR LF") << "txtMingCheng" << "六味地黄丸\r\n" << "“名称”不能含有控制字符。";
    QTest::newRow("trade name with ESC") << "txtSPM" << "六\x1b味" << "“商品名”不能含有控制字符。";
    QTest::newRow("code with NUL") << "txtBanHao" << QStringLiteral("1101") + QChar(0) + QStringLiteral("001")
                                   << "“编号”不能含有控制字符。";
    QTest::newRow("规格 with TAB") << "txtGuiGe" << "10丸\t大蜜丸" << "";
}

void tst_fZLMingLu::textsThatCannotBeFoundRefused()
{
    QFETCH(QString, box);
    QFETCH(QString, value);
    QFETCH(QString, refusal);
    CatalogueWindowFixture f;
    const QString before = f.catalogueDump();
    fZLMingLu w;
    showActive(w);
    ui::MessageBoxScript script;
    script.answer(ui::Answer::Yes);
    auto* edit = w.findChild<QLineEdit*>(box);
    QVERIFY(edit);
    editAndConfirm(w, [&] { edit->setText(value); });
    if (refusal.isEmpty()) {
        QCOMPARE(w.mode(), lists::RecordWindow::Browse);
        QCOMPARE(f.drug(Drug, QStringLiteral("规格")).toString(), value);
        return;
    }
    QCOMPARE(f.alertTexts(), QStringList{refusal});
    QCOMPARE(w.mode(), lists::RecordWindow::Editing);
    QCOMPARE(w.focusWidget(), edit);
    QCOMPARE(f.catalogueDump(), before);
}

void tst_fZLMingLu::deleteRefusedWhileReferenced()
{
    CatalogueWindowFixture f;
    f.addStockAndLines();
    fZLMingLu w;
    ui::MessageBoxScript script;
    script.answer(ui::Answer::Yes);
    w.cmdDelete->click();
    QCOMPARE(script.shown().value(0).text,
             QStringLiteral("是否真的删除 '1101001'? 提示：如果有此类型的药品，那么将不可对此类药品进行统计！"));
    QCOMPARE(script.shown().value(0).defaultAnswer, ui::Answer::No);
    QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("由于单据或库存资料中包含有此条药品的资料，因此不能删除！")});
    QCOMPARE(f.rowsNaming(Drug), 1 + 2 + 8);
    QCOMPARE(w.txtBanHao->text(), Drug);
    QCOMPARE(w.Dta->caption(), QStringLiteral("共有:2 条记录; 第 2 条"));
}

void tst_fZLMingLu::deleteLastRowShowsFirst()
{
    CatalogueWindowFixture f;
    fZLMingLu w;
    ui::MessageBoxScript script;
    script.answer(ui::Answer::Yes).answer(ui::Answer::Yes);
    w.cmdDelete->click();
    QCOMPARE(w.txtBanHao->text(), QStringLiteral("0101009"));
    QCOMPARE(w.Dta->caption(), QStringLiteral("共有:1 条记录; 第 1 条"));
    w.cmdDelete->click();
    QCOMPARE(w.Dta->caption(), QStringLiteral("无记录"));
    QVERIFY(!w.cmdEdit->isEnabled() && w.cmdNew->isEnabled());
    QVERIFY(test::alertTexts().isEmpty());
}

void tst_fZLMingLu::pickerCode()
{
    CatalogueWindowFixture f;
    fZLMingLu w;
    w.cmdNew->click();
    QString seenTab;
    QTimer::singleShot(0, [&] {
        fZLFenLei* p = fZLFenLei::instance();
        QVERIFY(p->bAsGetNum && p->cmdGetBanHao->isEnabled() && p->isModal());
        p->FindBanHao(QStringLiteral("1"));       // 大类 1 中成药
        p->tbsOptions->setCurrentIndex(1);        // its 中类: 丸剂
        p->cmdGetBanHao->click();                 // shows the 小类 tab
        seenTab = p->tbsOptions->tabText(p->tbsOptions->currentIndex());
        p->cmdGetBanHao->click();                 // 小类 01: 1101 + next serial
    });
    w.cmdCheckBanHao->click();
    QCOMPARE(seenTab, QStringLiteral("小类"));
    QCOMPARE(w.txtBanHao->text(), QStringLiteral("1101002"));
    QTRY_VERIFY(!fZLFenLei::exists());
    w.cmdCancel->click();
}

void tst_fZLMingLu::pickerClosedWithoutCode()
{
    CatalogueWindowFixture f;
    fZLMingLu w;
    w.cmdNew->click();
    QTimer::singleShot(0, [] {
        fZLFenLei* p = fZLFenLei::instance();
        p->tbsOptions->setCurrentIndex(1);
        p->tbsOptions->setCurrentIndex(2);
        p->cmdGetBanHao->click();
    });
    w.cmdCheckBanHao->click();
    QCOMPARE(w.txtBanHao->text(), QStringLiteral("0100001")); // 大类 0, 中类 1, no 小类: "00"
    QTRY_VERIFY(!fZLFenLei::exists());

    w.txtBanHao->setText(QStringLiteral("9999999"));
    QTimer::singleShot(0, [] { fZLFenLei::instance()->close(); });
    w.cmdCheckBanHao->click();
    QCOMPARE(w.txtBanHao->text(), QStringLiteral("9999999")); // no stale code of the last show
    QTRY_VERIFY(!fZLFenLei::exists());
    w.cmdCancel->click();
}

void tst_fZLMingLu::noExpiryTickStoredOnLeavingRow()
{
    CatalogueWindowFixture f;
    fZLMingLu w;
    QVERIFY(w.cekNoPiHao->isEnabled());
    w.cekNoPiHao->click();
    QVERIFY(!f.drug(Drug, QStringLiteral("无批号")).toBool()); // not yet
    w.Dta->notifyMoved();
    QVERIFY(w.cekNoPiHao->isChecked()); // still its row
    QVERIFY(w.FindBanHao(QStringLiteral("0101009")));
    QVERIFY(f.drug(Drug, QStringLiteral("无批号")).toBool());
    QVERIFY(!w.cekNoPiHao->isChecked());
    w.cekNoPiHao->click();
    QVERIFY(w.close());
    QVERIFY(f.drug(QStringLiteral("0101009"), QStringLiteral("无批号")).toBool());
}

void tst_fZLMingLu::locateLiteral()
{
    CatalogueWindowFixture f;
    f.addDrug(QStringLiteral("2101001"), QStringLiteral("复方'甘草*片"));
    fZLMingLu w;
    QVERIFY(w.FindBanHao(QStringLiteral("'甘草*")));
    QCOMPARE(w.txtBanHao->text(), QStringLiteral("2101001"));
    QVERIFY(!w.FindBanHao(QStringLiteral("甘*片")));
    QVERIFY(!w.FindBanHao(QStringLiteral("?")));
    QCOMPARE(w.txtBanHao->text(), QStringLiteral("2101001"));
    ui::MessageBoxScript script;
    script.answerInput(QStringLiteral("六味"));
    w.cmdFindBanHao->click();
    QCOMPARE(script.shown().value(0).text, QStringLiteral("输入要查找的药品编号或名称:"));
    QCOMPARE(w.txtBanHao->text(), Drug);
}

void tst_fZLMingLu::menuAndRoute()
{
    CatalogueWindowFixture f;
    QHash<QString, std::function<void()>> commands;
    RegisterCatalogueWindows([&](const QString& c, std::function<void()> run) { commands.insert(c, std::move(run)); });
    QVERIFY(commands.contains(QStringLiteral("mnuZLfenLei_Click")));
    commands.value(QStringLiteral("mnuZLyaoPing_Click"))();
    QVERIFY(fZLMingLu::exists());
    QVERIFY(fZLMingLu::instance()->isVisible());
    const lists::ListRoute* route = lists::FindListRoute(lists::CatalogueRouteName);
    QVERIFY(route && route->findBanHao);
    QVERIFY(route->findBanHao(QStringLiteral("0101009")));
    QCOMPARE(fZLMingLu::instance()->txtBanHao->text(), QStringLiteral("0101009"));
    fZLMingLu::instance()->close();
    QTRY_VERIFY(!fZLMingLu::exists());

    commands.value(QStringLiteral("mnuZLfenLei_Click"))();
    QVERIFY(fZLFenLei::exists() && fZLFenLei::instance()->isVisible());
    fZLFenLei::instance()->close();
    QTRY_VERIFY(!fZLFenLei::exists());
    lists::ClearListRoutes();
}

// Two drugs added one after the other in one window, from the keyboard alone: the clerk
// types over the first one's proposed loose unit, then only presses Enter over the second
// one's proposals. What each box was given is what is stored.
void tst_fZLMingLu::keyboardWalkStoresWhatWasTyped()
{
    CatalogueWindowFixture f;
    f.db().execute(QStringLiteral("INSERT INTO \"计量单位\" (\"名称\") VALUES ('粒')"));
    fZLMingLu w;
    showActive(w);
    auto enter = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
    // Each drug: what the clerk types when the walk stops at a box (others take the proposal).
    auto addDrug = [&](const QMap<QString, QString>& typed, QStringList& stops) {
        QTest::mouseClick(w.cmdNew, Qt::LeftButton);
        for (int i = 0; i < 40 && w.mode() == lists::RecordWindow::Adding; ++i) {
            enter();
            const QString at = focused(w);
            stops << at;
            if (typed.contains(at))
                test::typeText(QApplication::focusWidget(), typed.value(at));
        }
        QCOMPARE(w.mode(), lists::RecordWindow::Browse);
    };
    QStringList first;
    addDrug({{QStringLiteral("txtMingCheng"), QStringLiteral("盒粒药")}, {QStringLiteral("txtSPM"), QStringLiteral("hl")},
             {QStringLiteral("txtGuiGe"), QStringLiteral("0.25g")}, {QStringLiteral("cboZhengLiang"), QStringLiteral("盒")},
             {QStringLiteral("cboSanLiang"), QStringLiteral("粒")}, {QStringLiteral("txtZhengSanBi"), QStringLiteral("10")}},
            first);
    const QString firstCode = w.txtBanHao->text();
    QCOMPARE(f.drug(firstCode, QStringLiteral("散量单位")).toString(), QStringLiteral("粒"));

    QStringList second;
    addDrug({{QStringLiteral("txtMingCheng"), QStringLiteral("瓶装药")}, {QStringLiteral("txtSPM"), QStringLiteral("pz")},
             {QStringLiteral("txtGuiGe"), QStringLiteral("100ml")}, {QStringLiteral("cboZhengLiang"), QStringLiteral("瓶")},
             {QStringLiteral("txtBaoZhang"), QStringLiteral("5")}, {QStringLiteral("txtRuKuJia"), QStringLiteral("7")},
             {QStringLiteral("txtChuKuJia"), QStringLiteral("9")}},
            second);
    QCOMPARE(second.count(QStringLiteral("cboSanLiang")), 1);
    const QString code = w.txtBanHao->text();
    QVERIFY(code != firstCode);
    QCOMPARE(f.drug(code, QStringLiteral("整量单位")).toString(), QStringLiteral("瓶"));
    QCOMPARE(f.drug(code, QStringLiteral("散量单位")).toString(), QStringLiteral("瓶"));
    QCOMPARE(f.drug(code, QStringLiteral("整散比")).toDouble(), 1.0);
    QCOMPARE(f.drug(code, QStringLiteral("中包装")).toDouble(), 5.0);
    QCOMPARE(f.drug(code, QStringLiteral("进价")).toDouble(), 7.0);
    QCOMPARE(f.drug(code, QStringLiteral("售价")).toDouble(), 9.0);
}

void tst_fZLMingLu::tabFilledBoxesKept_data()
{
    QTest::addColumn<QStringList>("typed"); // box=text, each reached with Tab
    QTest::addColumn<QStringList>("stored"); // column=value
    const QStringList required{"txtMingCheng=盒装药", "txtSPM=hzy", "txtGuiGe=10mg", "txtQiYe=珠海制药厂有限公司",
                               "cboZhengLiang=盒"};
    QTest::newRow("包装规格 and 产地") << required + QStringList{"cboGuiGe=盒", "txtChanDi=珠海"}
                                   << QStringList{"包装规格=盒", "产地=珠海", "上限=2000", "下限=0"};
    QTest::newRow("上限 and 下限") << required + QStringList{"txtShangXian=500", "txtXiaXian=10"}
                                 << QStringList{"包装规格=1*100", "产地=珠海制药厂有", "上限=500", "下限=10"};
    QTest::newRow("nothing typed there") << required << QStringList{"包装规格=1*100", "产地=珠海制药厂有", "上限=2000", "下限=0"};
    // An input method left in full-width mode: the initials the pickers find.
    QTest::newRow("拼音码 in full-width forms") << required + QStringList{"txtPingYin=ＨＺＹ"} << QStringList{"拼音码=HZY"};
}

// Every box the clerk fills is reached with Tab, then Enter is pressed until the drug is
// saved: the walk's proposals (1*100, the maker's first characters, 2000 and 0) go only into
// boxes nobody typed in.
void tst_fZLMingLu::tabFilledBoxesKept()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, stored);
    CatalogueWindowFixture f;
    fZLMingLu w;
    showActive(w);
    QList<QPair<QString, QString>> boxes;
    for (const QString& t : typed)
        boxes.append({t.section(QLatin1Char('='), 0, 0), t.section(QLatin1Char('='), 1)});
    const QString failed = test::fillWithTabAndSave(w, boxes);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString code = w.txtBanHao->text();
    QCOMPARE(f.drug(code, QStringLiteral("名称")).toString(), QStringLiteral("盒装药"));
    for (const QString& s : stored)
        QCOMPARE(f.drug(code, s.section(QLatin1Char('='), 0, 0)).toString(), s.section(QLatin1Char('='), 1));
}

// The units group and the price group carry their captions above their boxes: the four prices
// and the two limits are per loose unit.
void tst_fZLMingLu::groupsSayWhatTheirBoxesAre()
{
    CatalogueWindowFixture f;
    fZLMingLu w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto caption = [&w](const QString& text) -> QLabel* {
        for (QLabel* l : w.findChildren<QLabel*>())
            if (l->text() == text && l->isVisible())
                return l;
        return nullptr;
    };
    auto top = [&w](QWidget* x) { return x->mapTo(&w, QPoint(0, 0)).y(); };
    QLabel* units = caption(QStringLiteral("药品核算单位"));
    QLabel* prices = caption(QStringLiteral("每散量单位"));
    QVERIFY(units);
    QVERIFY(prices);
    QVERIFY(top(w.txtQiYe) < top(units) && top(units) < top(w.cboZhengLiang));
    QVERIFY(top(w.txtBaoZhang) < top(prices));
    for (QWidget* box : std::initializer_list<QWidget*>{w.txtRuKuJia, w.txtChuKuJia, w.txtChuKuJia2, w.txtLingShu,
                                                        w.txtShangXian, w.txtXiaXian})
        QVERIFY2(top(prices) < top(box), qPrintable(box->objectName()));
}

void tst_fZLMingLu::grab()
{
    CatalogueWindowFixture f;
    fZLMingLu w;
    w.show();
    const QString path = qz::test::shotPath(QStringLiteral("fZLMingLu.png"));
    QVERIFY(w.grab().save(path));
}

// The shadowed title whole in the font it is drawn in, every caption and note whole and off
// its neighbours' boxes, and the window inside the free screen area (ctest runs this at
// 800×600 and 1280×800 too).
void tst_fZLMingLu::fitsTheScreen()
{
    CatalogueWindowFixture f;
    fZLMingLu w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect area = w.screen()->availableGeometry();
    QStringList found = test::cutCaptions(&w);
    found << test::overlappingCaptions(&w);
    w.grab().save(test::shotPath(QStringLiteral("fZLMingLu-%1x%2.png").arg(area.width()).arg(area.height())));
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("\n   "))));
    for (QLabel* title : w.lblTitle) {
        QVERIFY2(title->sizeHint().width() <= title->width() && title->sizeHint().height() <= title->height(),
                 qPrintable(title->objectName()));
        QVERIFY(title->parentWidget()->rect().contains(title->geometry()));
    }
    // Shown inside the main window, where it is put is the workspace's matter; its size is its own.
    QVERIFY(w.frameGeometry().width() <= area.width() && w.frameGeometry().height() <= area.height());
}

QTEST_MAIN(tst_fZLMingLu)
#include "tst_fzlminglu.moc"

// The drug catalogue window driven offscreen: loading (last row, the remembered drug, the
// price patterns), the 21-stop walk of a new drug with its proposals, the unit, ratio, limit
// and code rules through the boxes, an edit that changes the ratio or the code (one
// transaction, both questions first), the refused delete, the code picker and 无批号.
#include "data/documentkinds.h"
#include "data/shareddata.h"
#include "data/stockfixture.h"
#include "data/stockkey.h"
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

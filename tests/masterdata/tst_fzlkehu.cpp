// The customer window driven offscreen: the guided walk with its proposals (发生金额's leading
// number, 折扣系数 "1"), the factor shown "0.000" with its example, the number keys of the
// amount and factor boxes, the editable code, 统计单 through its hook with the name bound, and
// the menu command with the list route.
#include "data/shareddata.h"
#include "lists/listrouting.h"
#include "masterdata/fZLKeHu.h"
#include "masterdata/masterdatamenu.h"
#include "masterwalk.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/messageboxscript.h"
#include "support/testhelpers.h"
#include "support/shots.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qz;
using namespace qz::masterdata;

namespace {

// Drives fZLKeHu from typed keys and button clicks to the stored 分销客户 row, which customer() reads
// back. Most tests build a data file, add rows, then build the window and compare boxes, alerts
// and database in turn. A box filled by the test and one typed into with keys are treated
// differently by the walk and by the key filter, so the way a text gets in matters. The record
// hooks, the summary hook and the alerts belong to the whole program, and init resets them before
// each test and data row.
void addCustomer(dao::Database& db, const QString& code, const QString& name, const QVariant& factor = 1.0)
{
    // The amount is fixed at 0. A null QVariant as the factor stores NULL, which is not the same
    // case as 0 in factorShownWithExample.
    db.execute(QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"发生金额\", \"折扣系数\") VALUES (?, ?, 0, ?)"),
               {code, name, factor});
}

QVariant customer(dao::Database& db, const QString& code, const QString& column)
{
    // The column goes into the text because it cannot be bound. A null answer can mean a missing
    // row or an empty column, so tests that need the difference also check another column or the
    // row count.
    return db.scalar(QStringLiteral("SELECT \"%1\" FROM \"分销客户\" WHERE \"编号\" = ?").arg(column), {code});
}

} // namespace

class tst_fZLKeHu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init()
    {
        test::clearAlerts();
        // Emptying the hooks matters beyond tidiness: an empty summary hook is what disables 统计单,
        // and a function left from another test would refer to locals that are gone.
        lists::RecordHooks() = {};
        PrintCategorySummaryHook() = {};
    }

    void walk_data();
    void walk();
    void factorShownWithExample();
    void tabFilledFactorKept_data();
    void tabFilledFactorKept();
    void numberKeysOnly();
    void codeEditableDuplicateQuestion();
    void textsThatCannotBeFoundRefused_data();
    void textsThatCannotBeFoundRefused();
    void storedTextsPassAnEdit();
    void fullWidthCodeWrittenHalfWidth();
    void summaryThroughHook();
    void menuAndRoute();
    void grab();
};

void tst_fZLKeHu::walk_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("contact");

    const QStringList start{"txtBanHao=101", "txtMingCheng=仁和大药房"};
    QTest::newRow("six Enters: 发生金额 0, 折扣系数 1")
        << start + QStringList{"@txtTel", "@txtMony=0", "@txtYouHui=1", "@txtConnec", "@txtAddress", "@saved"} << 0.0
        << 1.0 << "";
    // Text put in by a "box=" step does not count as typed, so the visit replaces 0.85 by the
    // proposed 1. The amount is read as a number, and 12.50 comes back as 12.5.
    QTest::newRow("typed before the visit: the factor is replaced by 1, the amount read")
        << start + QStringList{"txtMony=12.50", "txtYouHui=0.85", "txtConnec=张三", "@txtTel", "@txtMony=12.5",
                               "@txtYouHui=1", "@txtConnec=张三", "@txtAddress", "@saved"}
        << 12.5 << 1.0 << "张三";
    // The keys replace the proposed 1 and do not add to it; otherwise a factor such as 10.85 would
    // be stored.
    QTest::newRow("typed after the visit: the factor kept")
        << start + QStringList{"@txtTel", "type:0571-8888", "@txtMony", "@txtYouHui=1", "type:0.85", "@txtConnec",
                               "@txtAddress", "@saved"}
        << 0.0 << 0.85 << "";
}

void tst_fZLKeHu::walk()
{
    QFETCH(QStringList, steps);
    QFETCH(double, amount);
    QFETCH(double, factor);
    QFETCH(QString, contact);
    test::SharedDataFile f;
    fZLKeHu w;
    QVERIFY(test::showActive(w));
    const QString diff = test::runWalk(w, steps);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    const QString code = QStringLiteral("101");
    QCOMPARE(customer(f.db(), code, QStringLiteral("名称")).toString(), QStringLiteral("仁和大药房"));
    QCOMPARE(customer(f.db(), code, QStringLiteral("发生金额")).toDouble(), amount);
    // Both sides are narrowed to float, since 0.85 has no exact binary form and a value kept in
    // single precision would differ from the double.
    QCOMPARE(float(customer(f.db(), code, QStringLiteral("折扣系数")).toDouble()), float(factor));
    QCOMPARE(customer(f.db(), code, QStringLiteral("联系人")).toString(), contact);
    QCOMPARE(w.Dta->caption(), QStringLiteral("共有:1 条记录; 第 1 条"));
    QCOMPARE(w.focusWidget(), w.cmdNew); // browse mode gives 新增 the focus
}

void tst_fZLKeHu::tabFilledFactorKept_data()
{
    QTest::addColumn<QString>("factor"); // typed into 折扣系数 with Tab; empty: not typed
    QTest::addColumn<double>("stored");
    QTest::newRow("typed 0.9") << "0.9" << 0.9;
    QTest::newRow("typed 1.05") << "1.05" << 1.05;
    // Nobody typed a factor, so the walk's proposal is what gets stored, and an empty factor is
    // not.
    QTest::newRow("not typed") << "" << 1.0;
}

// The boxes filled with Tab, then Enter until saved: a typed factor is stored, the walk's "1"
// goes only into a factor nobody typed.
void tst_fZLKeHu::tabFilledFactorKept()
{
    QFETCH(QString, factor);
    QFETCH(double, stored);
    test::SharedDataFile file;
    fZLKeHu w;
    QVERIFY(test::showActive(w));
    // Code and name are filled in for each data row; the factor joins them below when the row has
    // one.
    QList<QPair<QString, QString>> typed{{QStringLiteral("txtBanHao"), QStringLiteral("301")},
                                         {QStringLiteral("txtMingCheng"), QStringLiteral("康宁药房")}};
    if (!factor.isEmpty())
        typed.append({QStringLiteral("txtYouHui"), factor});
    const QString failed = test::fillWithTabAndSave(w, typed);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // 0.9 must survive the walk that follows the Tabs. Its visit to the factor box would otherwise
    // put 1 there, and the customer would pay the full price.
    QCOMPARE(float(customer(file.db(), QStringLiteral("301"), QStringLiteral("折扣系数")).toDouble()), float(stored));
}

void tst_fZLKeHu::factorShownWithExample()
{
    test::SharedDataFile f;
    // The four factors cover the cases of the example line: 0.9 gives 10 × 0.9 = 9.00, then 0,
    // then no value, then 1.0.
    addCustomer(f.db(), QStringLiteral("101"), QStringLiteral("甲"), 0.9);
    addCustomer(f.db(), QStringLiteral("102"), QStringLiteral("乙"), 0.0);
    addCustomer(f.db(), QStringLiteral("103"), QStringLiteral("丙"), QVariant());
    addCustomer(f.db(), QStringLiteral("104"), QStringLiteral("丁"), 1.0);
    fZLKeHu w;
    QCOMPARE(w.txtYouHui->text(), QStringLiteral("0.900"));
    const QString example = QStringLiteral("示例：售价为10的阿莫西林，卖给此客户是：9.00");
    QCOMPARE(w.lblTip->text(), example);

    // A factor of 0 or none leaves the example as it was.
    w.Dta->recordset()->moveNext();
    // The test moves the recordset directly, so it has to tell the control before the boxes show
    // the new row.
    w.Dta->notifyMoved();
    QCOMPARE(w.txtYouHui->text(), QStringLiteral("0.000"));
    QCOMPARE(w.lblTip->text(), example);
    w.Dta->recordset()->moveNext();
    w.Dta->notifyMoved();
    // No stored factor shows as an empty box, whereas a stored 0 shows as 0.000.
    QCOMPARE(w.txtYouHui->text(), QString());
    QCOMPARE(w.lblTip->text(), example);
    w.Dta->recordset()->moveNext();
    w.Dta->notifyMoved();
    QCOMPARE(w.txtYouHui->text(), QStringLiteral("1.000"));
    QCOMPARE(w.lblTip->text(), QStringLiteral("示例：售价为10的阿莫西林，卖给此客户是：10.00"));

    // Shown only: moving on stores nothing, the row reads as before.
    w.Dta->recordset()->moveFirst();
    w.Dta->notifyMoved();
    // The box showed 0.900, but the value read back is the stored one. Writing the shown text on
    // each move would change rows nobody edited.
    QCOMPARE(customer(f.db(), QStringLiteral("101"), QStringLiteral("折扣系数")).toFloat(), 0.9f);
    // The missing factor is still null and did not turn into 0 or an empty text.
    QCOMPARE(customer(f.db(), QStringLiteral("103"), QStringLiteral("折扣系数")), QVariant());
}

void tst_fZLKeHu::numberKeysOnly()
{
    test::SharedDataFile f;
    fZLKeHu w;
    QVERIFY(test::showActive(w));
    w.cmdNew->click();
    w.txtMony->setFocus();
    // The letter is dropped and the full-width stop is taken as a decimal point, so 1a2。5 becomes
    // 12.5 without an alert.
    test::typeText(w.txtMony, QStringLiteral("1a2。5"));
    QCOMPARE(w.txtMony->text(), QStringLiteral("12.5"));
    QVERIFY(test::alertTexts().isEmpty());
    w.txtYouHui->setFocus();
    // The full-width ９ is refused with one alert and the x is dropped silently, which leaves 0.8.
    test::typeText(w.txtYouHui, QStringLiteral("0.９x8"));
    QCOMPARE(w.txtYouHui->text(), QStringLiteral("0.8"));
    QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("请不要用全角输入数字！")});
    // The example follows the typing, before anything is saved: 10 × 0.8 = 8.00.
    QCOMPARE(w.lblTip->text(), QStringLiteral("示例：售价为10的阿莫西林，卖给此客户是：8.00"));
}

void tst_fZLKeHu::codeEditableDuplicateQuestion()
{
    test::SharedDataFile f;
    addCustomer(f.db(), QStringLiteral("101"), QStringLiteral("甲"));
    addCustomer(f.db(), QStringLiteral("102"), QStringLiteral("乙"));
    fZLKeHu w;
    w.cmdEdit->click();
    // A customer's code may be changed, unlike a category's, so an edit can run into the code of
    // another row.
    QVERIFY(w.txtBanHao->isEnabled());
    QVERIFY(!w.cmdfukuandan->isEnabled());
    w.txtBanHao->setText(QStringLiteral("102"));
    ui::MessageBoxScript script;
    // No keeps the change open: the window stays in editing mode and the code can be corrected,
    // which the next lines do.
    script.answer(ui::Answer::No);
    w.cmdEdit->click();
    QCOMPARE(script.shown().value(0).text, QStringLiteral("重复的编号或名称，取消更新吗？"));
    QCOMPARE(w.mode(), lists::RecordWindow::Editing);
    w.txtBanHao->setText(QStringLiteral("201"));
    // 201 is free, so this save must ask nothing. The delete question being the second box shown,
    // at index 1, confirms that.
    w.cmdEdit->click();
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
    QCOMPARE(customer(f.db(), QStringLiteral("201"), QStringLiteral("名称")).toString(), QStringLiteral("甲"));

    script.answer(ui::Answer::No);
    w.cmdDelete->click();
    QCOMPARE(script.shown().value(1).text, QStringLiteral("是否真的删除 '201'"));
    QCOMPARE(script.shown().value(1).defaultAnswer, ui::Answer::No);
}

// A code typed with a blank at its end, a name pasted with a tab or a zero-width space: the save
// is refused with the box named, the box focused with its text selected, nothing stored; a note
// stays free.
void tst_fZLKeHu::textsThatCannotBeFoundRefused_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("refusal"); // empty: saved
    // These five visits come before the save, so a text that will be refused does not stop the
    // walk itself. The refusal comes with the Enter after 地址.
    const QStringList walk{"@txtTel", "@txtMony=0", "@txtYouHui=1", "@txtConnec", "@txtAddress"};
    // The code box is emptied first and the code then typed key by key, so the blank goes through
    // the key handling and must still be there at the save.
    QTest::newRow("code typed with a blank at its end")
        << QStringList{"txtMingCheng=仁和大药房", "txtBanHao=", "type:101 "} + walk + QStringList{"@txtBanHao"}
        << "“编号”前后不能有空格。";
    QTest::newRow("name pasted with a tab") << QStringList{"txtBanHao=101", "txtMingCheng=仁和\t大药房"} + walk
                                                   + QStringList{"@txtMingCheng"}
                                            << "“名称”不能含有控制字符。";
    QTest::newRow("contact pasted with a line feed") << QStringList{"txtBanHao=101", "txtMingCheng=仁和大药房",
                                                                    "txtConnec=张三\n"} + walk + QStringList{"@txtConnec"}
                                                     << "“联系人”不能含有控制字符。";
    // The same tab that is refused in a name passes in 备注, and the record is stored.
    QTest::newRow("note with a tab") << QStringList{"txtBanHao=101", "txtMingCheng=仁和大药房", "txtBeiZhu=月结\t30天"} + walk
                                            + QStringList{"@saved"}
                                     << "";
    // U+200B is not a control character, so it has a message of its own. A name holding it would
    // look the same as one without it and still not be equal.
    QTest::newRow("name pasted with a zero-width space")
        << QStringList{"txtBanHao=101", QStringLiteral("txtMingCheng=客户甲") + QChar(0x200B)} + walk + QStringList{"@txtMingCheng"}
        << "“名称”不能含有不可见字符。";
    // U+009B lies in the second block of control characters, above 0x7F. A check for codes below
    // the blank alone would miss it.
    QTest::newRow("code pasted with a C1 control")
        << QStringList{"txtMingCheng=仁和大药房", QStringLiteral("txtBanHao=101") + QChar(0x9B)} + walk + QStringList{"@txtBanHao"}
        << "“编号”不能含有控制字符。";
}

void tst_fZLKeHu::textsThatCannotBeFoundRefused()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, refusal);
    test::SharedDataFile f;
    fZLKeHu w;
    QVERIFY(test::showActive(w));
    const QString diff = test::runWalk(w, steps);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    const int rows = f.db().scalar(QStringLiteral("SELECT count(*) FROM \"分销客户\"")).toInt();
    if (refusal.isEmpty()) {
        QCOMPARE(rows, 1);
        QVERIFY(test::alertTexts().isEmpty());
        return;
    }
    QCOMPARE(rows, 0);
    // Exactly one alert: the save names the first box at fault and stops there, and the window
    // keeps the record open for correction.
    QCOMPARE(test::alertTexts(), QStringList{refusal});
    QCOMPARE(w.mode(), lists::RecordWindow::Adding);
}

// A customer stored before with a blank after its code and a tab in its name: an edit of its
// telephone writes only that box and is stored.
void tst_fZLKeHu::storedTextsPassAnEdit()
{
    test::SharedDataFile f;
    // The row is inserted directly in the database, past the checks of the window. The window
    // itself would refuse both texts in a new record.
    addCustomer(f.db(), QStringLiteral("101 "), QStringLiteral("仁和\t大药房"));
    fZLKeHu w;
    QVERIFY(test::showActive(w));
    w.cmdEdit->click();
    w.txtTel->setFocus();
    // The keys go to the widget that has the focus, so they reach the telephone box the way a
    // clerk's would.
    test::typeText(QApplication::focusWidget(), QStringLiteral("0571"));
    w.cmdEdit->click();
    QVERIFY(test::alertTexts().isEmpty());
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
    // The row is still found under the code with its blank: the save neither refused nor trimmed a
    // box that was not touched.
    QCOMPARE(customer(f.db(), QStringLiteral("101 "), QStringLiteral("电话")).toString(), QStringLiteral("0571"));
}

// A code typed in an input method's full-width mode is written as the code it looks like, and the
// box shows it so; 定位 by a code typed that way finds the customer.
void tst_fZLKeHu::fullWidthCodeWrittenHalfWidth()
{
    test::SharedDataFile f;
    addCustomer(f.db(), QStringLiteral("100"), QStringLiteral("仁和大药房"));
    fZLKeHu w;
    QVERIFY(test::showActive(w));
    // Customer 100 is there already, so the walk adds a second row. The typed １０１ must arrive in
    // the table as the plain 101.
    const QString diff = test::runWalk(w, {"txtMingCheng=同仁堂", "txtBanHao=", "type:１０１", "@txtTel", "@txtMony=0",
                                           "@txtYouHui=1", "@txtConnec", "@txtAddress", "@saved"});
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QVERIFY(test::alertTexts().isEmpty());
    QCOMPARE(customer(f.db(), QStringLiteral("101"), QStringLiteral("名称")).toString(), QStringLiteral("同仁堂"));
    QCOMPARE(w.txtBanHao->text(), QStringLiteral("101"));
    // After the save the window stands on 101, so the hit on 100 is a real move. The search text
    // goes through the same change of width as the code box.
    QVERIFY(w.FindBanHao(QStringLiteral("１００")));
    QCOMPARE(w.txtMingCheng->text(), QStringLiteral("仁和大药房"));
}

void tst_fZLKeHu::summaryThroughHook()
{
    test::SharedDataFile f;
    // The quote would break a query that pastes the name into its text, and the star would act as
    // a wildcard in a pattern match.
    const QString name = QStringLiteral("O'Brien*药房");
    addCustomer(f.db(), QStringLiteral("101"), name);
    {
        fZLKeHu w; // no summary yet: disabled
        QVERIFY(!w.cmdfukuandan->isEnabled());
        QCOMPARE(w.cmdfukuandan->text(), QStringLiteral("统计单 &K "));
    }
    // PX3 belongs to a name that the star would match as a wildcard. A correct query counts 2
    // documents, a pattern would count 3.
    f.db().execute(QStringLiteral("INSERT INTO \"药品销售\" (\"单号\", \"客户\") VALUES ('PX1', ?), ('PX2', ?), ('PX3', 'O''BrienX药房')"),
                   {name, name});
    QStringList calls;
    int documents = -1;
    // The hook is set before the next window is built, and that window's 统计单 is then enabled. The
    // function records what it is given and runs the query itself.
    PrintCategorySummaryHook() = [&](const lists::BoundQuery& q, const QString& lineTable, const QString& partner,
                                     const QString& label, bool flag) {
        calls << q.sql << q.values.value(0).toString() << lineTable << partner << label << QString::number(flag);
        documents = data::SharedDatabase().scalar(QStringLiteral("SELECT COUNT(*) FROM (") + q.sql + QStringLiteral(")"),
                                                  q.values).toInt();
        // The wait cursor must be on while the summary runs. With no override the comparison falls
        // back to the arrow and fails in a readable way.
        QCOMPARE(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor, Qt::WaitCursor);
    };
    fZLKeHu w;
    QVERIFY(w.cmdfukuandan->isEnabled());
    w.cmdfukuandan->click();
    QCOMPARE(calls, (QStringList{QStringLiteral("SELECT * FROM \"药品销售\" WHERE \"客户\" = ?"), name,
                                 QStringLiteral("销售药品"), name, QStringLiteral("客户"), QStringLiteral("1")}));
    QCOMPARE(documents, 2); // the quote and the star match literally
    // The override is gone once the click has returned, so the wait cursor does not stay behind on
    // the whole application.
    QVERIFY(!QApplication::overrideCursor());

    w.cmdNew->click();
    // 统计单 needs a stored customer to work on, so it is off while adding and comes back after the
    // cancel.
    QVERIFY(!w.cmdfukuandan->isEnabled());
    w.cmdCancel->click();
    QVERIFY(w.cmdfukuandan->isEnabled());
    ui::MessageBoxScript script;
    script.answer(ui::Answer::Yes);
    w.cmdDelete->click();
    QCOMPARE(w.Dta->caption(), QStringLiteral("无记录"));
    // With the last customer deleted there is no current row, and the button goes off although the
    // hook is still set.
    QVERIFY(!w.cmdfukuandan->isEnabled());
}

void tst_fZLKeHu::menuAndRoute()
{
    test::SharedDataFile f;
    addCustomer(f.db(), QStringLiteral("101"), QStringLiteral("甲"));
    addCustomer(f.db(), QStringLiteral("102"), QStringLiteral("仁和大药房"));
    QHash<QString, std::function<void()>> commands;
    RegisterPartnerWindows([&](const QString& command, std::function<void()> run) { commands.insert(command, run); });
    // The customer and the supplier window are registered together, which makes two commands.
    QCOMPARE(commands.size(), 2);
    QVERIFY(commands.contains(QStringLiteral("mnuKeHu_Click")));
    commands.value(QStringLiteral("mnuKeHu_Click"))();
    QVERIFY(fZLKeHu::exists() && fZLKeHu::instance()->isVisible());
    QCOMPARE(fZLKeHu::instance()->windowTitle(), QStringLiteral("客户资料"));
    const lists::ListRoute* route = lists::FindListRoute(QStringLiteral("分销客户"));
    // This route also finds a customer by a part of the name: 仁和 leads to 仁和大药房. The && keeps a
    // missing route from being called.
    QVERIFY(route && route->findBanHao(QStringLiteral("仁和")));
    QCOMPARE(fZLKeHu::instance()->txtBanHao->text(), QStringLiteral("102"));
    // The shared instance and the routes would otherwise last beyond this test and its data file.
    delete fZLKeHu::instance();
    lists::ClearListRoutes();
}

void tst_fZLKeHu::grab()
{
    test::SharedDataFile f;
    // The factor 0.85 gives the picture a filled example line, 8.50 for a price of 10.
    addCustomer(f.db(), QStringLiteral("101"), QStringLiteral("仁和大药房"), 0.85);
    fZLKeHu w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString path = qz::test::shotPath(QStringLiteral("qz-fzlkehu.png"));
    // Saving is the only thing checked; the path is printed so that the picture can be found and
    // looked at.
    QVERIFY(w.grab().save(path));
    qInfo("grab: %s", qPrintable(path));
}

QTEST_MAIN(tst_fZLKeHu)
#include "tst_fzlkehu.moc"

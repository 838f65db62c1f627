// The supplier window driven offscreen: the guided walk (the fifth Enter saves; the amount read
// by its leading number at its visit; contact and address keep what was typed), no key filter,
// 统计单 through its hook with the name bound, and the menu command with the list route.
#include "data/shareddata.h"
#include "lists/listrouting.h"
#include "masterdata/fZLGHS.h"
#include "masterdata/masterdatamenu.h"
#include "masterwalk.h"
#include "platform/dao/database.h"
#include "platform/ui/datacontrol.h"
#include "support/testhelpers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qz;
using namespace qz::masterdata;

namespace {

// Runs fZLGHS against a new data file in each test and reads the results back from 供货单位 through
// supplier(). The walk compares the boxes step by step and then the stored columns, or for a
// refused amount the alerts and the missing row. The summary test puts its own function into the
// program-wide print hook, which init empties before each test, as it does the recorded alerts.
// The menu test opens the shared window instance, searches through the route and removes both at
// its end.
QVariant supplier(dao::Database& db, const QString& code, const QString& column)
{
    // A column name cannot be bound, so it is put into the text, while the code is bound. When no
    // row has the code the result is null, which the refused walk relies on.
    return db.scalar(QStringLiteral("SELECT \"%1\" FROM \"供货单位\" WHERE \"编号\" = ?").arg(column), {code});
}

} // namespace

class tst_fZLGHS : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init()
    {
        test::clearAlerts();
        PrintCategorySummaryHook() = {};
    }

    void walk_data();
    void walk();
    void noFactorNoKeyFilter();
    void summaryThroughHook();
    void menuAndRoute();
};

void tst_fZLGHS::walk_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("address");

    // Code and name are filled in beforehand, so the first Enter goes on to the telephone.
    const QStringList start{"txtBanHao=01", "txtMingCheng=华东医药"};
    QTest::newRow("five Enters")
        << start + QStringList{"@txtTel", "@txtMony=0", "@txtConnec", "@txtAddress", "@saved"} << 0.0 << "" << "";
    // The amount keeps its leading number, 12 out of 12abc. Contact and address already hold text,
    // are visited all the same and must come out unchanged.
    QTest::newRow("12abc becomes 12; contact and address kept")
        << start + QStringList{"txtMony=12abc", "txtConnec=李四", "txtAddress=杭州", "@txtTel", "@txtMony=12",
                               "@txtConnec=李四", "@txtAddress=杭州", "@saved"}
        << 12.0 << "李四" << "杭州";
    // The 3.5kg is typed after the visit that reads the amount, so it is still there at the save.
    // The last two steps are two Enters that both end in the amount box, and -1 marks the refused
    // case for walk().
    QTest::newRow("letters typed into the amount are read at its visit")
        << start + QStringList{"@txtTel", "type:x", "@txtMony", "type:3.5kg", "@txtConnec", "@txtAddress", "@txtMony=3.5kg",
                               "@txtMony=3.5kg"}
        << -1.0
        << "" << "";
}

void tst_fZLGHS::walk()
{
    QFETCH(QStringList, steps);
    QFETCH(double, amount);
    QFETCH(QString, contact);
    QFETCH(QString, address);
    test::SharedDataFile f;
    fZLGHS w;
    QVERIFY(test::showActive(w));
    const QString diff = test::runWalk(w, steps);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    if (amount < 0) {
        // Typed after its visit, the amount is no number: every Enter refuses the save, naming
        // the box and what it takes, and puts the clerk back into it; the window stays adding.
        const QString refusal = QStringLiteral("“发生金额(交易额)”只能填数字，“3.5kg”不是数字。");
        // Two refused Enters make two equal alerts; a save that let the second one through would
        // show up here as well.
        QCOMPARE(test::alertTexts(), (QStringList{refusal, refusal}));
        QCOMPARE(w.txtMony->text(), QStringLiteral("3.5kg"));
        // The null result shows that no supplier 01 was stored, not even without its amount.
        QVERIFY(supplier(f.db(), QStringLiteral("01"), QStringLiteral("名称")).isNull());
        return;
    }
    QCOMPARE(supplier(f.db(), QStringLiteral("01"), QStringLiteral("名称")).toString(), QStringLiteral("华东医药"));
    QCOMPARE(supplier(f.db(), QStringLiteral("01"), QStringLiteral("发生金额")).toDouble(), amount);
    QCOMPARE(supplier(f.db(), QStringLiteral("01"), QStringLiteral("联系人")).toString(), contact);
    QCOMPARE(supplier(f.db(), QStringLiteral("01"), QStringLiteral("地址")).toString(), address);
}

void tst_fZLGHS::noFactorNoKeyFilter()
{
    test::SharedDataFile f;
    fZLGHS w;
    QCOMPARE(w.windowTitle(), QStringLiteral("供货商资料"));
    // This window has neither a factor box nor the example label, so both members are null and
    // must be checked before use.
    QVERIFY(!w.txtYouHui && !w.lblTip);
    QVERIFY(!w.findChild<QLineEdit*>(QStringLiteral("txtYouHui")));
    w.cmdNew->click();
    // The amount box takes letters as typed, unlike the one in the customer window, where the same
    // keys leave 12. The text is judged later, by the walk and the save.
    test::typeText(w.txtMony, QStringLiteral("1a2"));
    QCOMPARE(w.txtMony->text(), QStringLiteral("1a2"));
    QVERIFY(test::alertTexts().isEmpty());
}

void tst_fZLGHS::summaryThroughHook()
{
    test::SharedDataFile f;
    const QString name = QStringLiteral("华东'医药");
    f.db().execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\") VALUES ('01', ?)"), {name});
    // RK2 belongs to the name without the quote. A query that lost or changed the quote would
    // count it, or fail.
    f.db().execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\", \"供货商\") VALUES ('RK1', ?), ('RK2', '华东医药')"),
                   {name});
    QStringList calls;
    // The -1 remains if the hook is not called, so that cannot pass for a count of 0.
    int documents = -1;
    PrintCategorySummaryHook() = [&](const lists::BoundQuery& q, const QString& lineTable, const QString& partner,
                                     const QString& label, bool flag) {
        calls << q.sql << lineTable << partner << label << QString::number(flag);
        // The query is run with its bound values on the shared database, which proves that it is
        // valid and finds RK1 alone, beyond the comparison of its text.
        documents = data::SharedDatabase().scalar(QStringLiteral("SELECT COUNT(*) FROM (") + q.sql + QStringLiteral(")"),
                                                  q.values).toInt();
    };
    fZLGHS w;
    w.cmdfukuandan->click();
    QCOMPARE(calls, (QStringList{QStringLiteral("SELECT * FROM \"入库资料\" WHERE \"供货商\" = ?"), QStringLiteral("入库药品"),
                                 name, QStringLiteral("供货单位"), QStringLiteral("1")}));
    QCOMPARE(documents, 1);
}

void tst_fZLGHS::menuAndRoute()
{
    test::SharedDataFile f;
    // The window opens on 甲, so finding code 02 has to move it before the name can match.
    f.db().execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\") VALUES ('01', '甲'), ('02', '华东医药')"));
    QHash<QString, std::function<void()>> commands;
    RegisterPartnerWindows([&](const QString& command, std::function<void()> run) { commands.insert(command, run); });
    commands.value(QStringLiteral("mnuZLdanwei_Click"))();
    QVERIFY(fZLGHS::exists() && fZLGHS::instance()->isVisible());
    const lists::ListRoute* route = lists::FindListRoute(QStringLiteral("供货单位"));
    QVERIFY(route && route->findBanHao(QStringLiteral("02")));
    QCOMPARE(fZLGHS::instance()->txtMingCheng->text(), QStringLiteral("华东医药"));
    // The window opened from the menu has no owner in this test, so it is deleted here, before the
    // data file goes out of scope.
    delete fZLGHS::instance();
    lists::ClearListRoutes();
}

QTEST_MAIN(tst_fZLGHS)
#include "tst_fzlghs.moc"

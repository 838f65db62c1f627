// The units window driven offscreen: the walk (name, then 备注 once), locating by the whole
// name only, duplicates when adding and editing, the delete question with the name, and the
// menu command with the list route.
#include "lists/listrouting.h"
#include "masterdata/fZLDanWei.h"
#include "masterdata/masterdatamenu.h"
#include "masterwalk.h"
#include "platform/dao/database.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/messageboxscript.h"
#include "support/testhelpers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qz;
using namespace qz::masterdata;

namespace {

// Drives fZLDanWei through its boxes and buttons and checks the outcome in three places: the
// window's own state, the recorded message boxes and the rows in the data file. Each test opens a
// new data file first, adds what rows it needs through addUnit and then builds the window, which
// shows the first row at once. Recorded alerts outlive a test, so init clears them. Answers to
// questions must be queued before the click that asks. The last test uses the shared window
// instance and the list routes, and removes both itself.
void addUnit(dao::Database& db, const QString& name)
{
    db.execute(QStringLiteral("INSERT INTO \"计量单位\" (\"名称\") VALUES (?)"), {name});
}

int units(dao::Database& db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"计量单位\"")).toInt();
}

} // namespace

class tst_fZLDanWei : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init() { test::clearAlerts(); }

    void walk_data();
    void walk();
    void locate_data();
    void locate();
    void duplicates();
    void deleteAsksByName();
    void menuAndRoute();
};

void tst_fZLDanWei::walk_data()
{
    // A "box=text" step fills a box, and an "@box" step is one Enter together with the box that
    // must then have the focus; "@saved" ends a stored record.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("saved");

    QTest::newRow("name typed: 备注, then saved") << QStringList{"txtMingCheng=盒", "@txtBeiZhu", "@saved"} << 1;
    QTest::newRow("name empty: the name box") << QStringList{"@txtMingCheng", "@txtMingCheng"} << 0;
    QTest::newRow("remark typed at its visit")
        << QStringList{"txtMingCheng=盒", "@txtBeiZhu", "type:box", "@saved"} << 1;
    // The -1 marks the cancelled case: walk() presses Escape itself and then expects 0 rows.
    QTest::newRow("Esc cancels") << QStringList{"txtMingCheng=盒", "@txtBeiZhu"} << -1;
}

void tst_fZLDanWei::walk()
{
    QFETCH(QStringList, steps);
    QFETCH(int, saved);
    test::SharedDataFile f;
    fZLDanWei w;
    QVERIFY(test::showActive(w));
    const QString diff = test::runWalk(w, steps);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    if (saved < 0) {
        QTest::keyClick(w.focusWidget(), Qt::Key_Escape);
        QCOMPARE(w.mode(), lists::RecordWindow::Browse);
        QCOMPARE(w.Dta->caption(), QStringLiteral("无记录"));
        saved = 0;
    }
    QCOMPARE(units(f.db()), saved);
    // With the name missing the window is still adding and the focus is in the name box, so the
    // focus on 新增 is checked for stored records alone.
    if (saved)
        QCOMPARE(w.focusWidget(), w.cmdNew);
}

void tst_fZLDanWei::locate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("current");

    QTest::newRow("the whole name") << "支" << true << "支";
    QTest::newRow("part of a name finds nothing") << "瓶" << false << "盒";
    // A wildcard could stop at 盒 too, the row already shown, so the found column is what tells a
    // literal search apart.
    QTest::newRow("a star is no wildcard") << "*" << false << "盒";
    QTest::newRow("a quote matches literally") << "g'" << true << "g'";
}

void tst_fZLDanWei::locate()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(QString, current);
    test::SharedDataFile f;
    for (const char* u : {"盒", "支", "小瓶", "g'"})
        addUnit(f.db(), QString::fromUtf8(u));
    fZLDanWei w;
    ui::MessageBoxScript script;
    script.answerInput(text);
    w.cmdFindBanHao->click();
    QCOMPARE(script.shown().value(0).text, QStringLiteral("输入要查找的分类名称:"));
    QCOMPARE(w.txtMingCheng->text(), current);
    QCOMPARE(w.FindBanHao(text), found);
    QVERIFY(test::alertTexts().isEmpty());
}

void tst_fZLDanWei::duplicates()
{
    test::SharedDataFile f;
    addUnit(f.db(), QStringLiteral("盒"));
    addUnit(f.db(), QStringLiteral("支"));
    fZLDanWei w;
    w.cmdNew->click();
    w.txtMingCheng->setText(QStringLiteral("支"));
    // The first of these two clicks spends the single visit to 备注, the second tries to store. That
    // is why one alert is expected and not two.
    w.cmdNew->click();
    w.cmdNew->click();
    QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("错误号：3022\n重复的记录,请检查编号或名称等!")});
    QCOMPARE(w.mode(), lists::RecordWindow::Adding);
    w.cmdCancel->click();

    w.cmdEdit->click();
    w.txtMingCheng->setText(QStringLiteral("支"));
    ui::MessageBoxScript script;
    script.answer(ui::Answer::Yes);
    // While editing, the same clash is a question and not an alert. Yes gives up the change, so
    // the box shows the stored 盒 again.
    w.cmdEdit->click();
    QCOMPARE(script.shown().value(0).text, QStringLiteral("重复的编号或名称，取消更新吗？"));
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
    QCOMPARE(w.txtMingCheng->text(), QStringLiteral("盒"));
    QCOMPARE(units(f.db()), 2);
}

void tst_fZLDanWei::deleteAsksByName()
{
    test::SharedDataFile f;
    addUnit(f.db(), QStringLiteral("盒"));
    fZLDanWei w;
    ui::MessageBoxScript script;
    script.answer(ui::Answer::Yes);
    w.cmdDelete->click();
    QCOMPARE(script.shown().value(0).text, QStringLiteral("是否真的删除 '盒'"));
    QCOMPARE(units(f.db()), 0);
    QCOMPARE(w.Dta->caption(), QStringLiteral("无记录"));
}

void tst_fZLDanWei::menuAndRoute()
{
    test::SharedDataFile f;
    addUnit(f.db(), QStringLiteral("盒"));
    addUnit(f.db(), QStringLiteral("支"));
    QHash<QString, std::function<void()>> commands;
    RegisterUnitWindows([&](const QString& command, std::function<void()> run) { commands.insert(command, run); });
    QCOMPARE(commands.keys(), QStringList{QStringLiteral("mnuZLjiliangdanwei_Click")});
    // The key was compared just above because value() returns an empty function for an unknown
    // command, and calling that throws.
    commands.value(QStringLiteral("mnuZLjiliangdanwei_Click"))();
    QVERIFY(fZLDanWei::exists() && fZLDanWei::instance()->isVisible());
    QCOMPARE(fZLDanWei::instance()->windowTitle(), QStringLiteral("计量单位"));
    const lists::ListRoute* route = lists::FindListRoute(QStringLiteral("计量单位"));
    QVERIFY(route && route->findBanHao(QStringLiteral("支")));
    QCOMPARE(fZLDanWei::instance()->txtMingCheng->text(), QStringLiteral("支"));
    // The menu opened a shared instance that no local variable owns. It goes while the data file
    // is still open, and the routes registered with it are cleared.
    delete fZLDanWei::instance();
    lists::ClearListRoutes();
}

QTEST_MAIN(tst_fZLDanWei)
#include "tst_fzldanwei.moc"

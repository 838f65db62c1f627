// The personnel window driven offscreen: the walk with the post combo's visit, a new person
// written with the four columns only (no operator, no rights), the superuser's row protected
// by 编号 or 姓名, one's own row deletable, 打印/预览 disabled in every mode, locating by
// part of a name, 列表 under "Users", and the menu command with the list route.
#include "data/shareddata.h"
#include "lists/listrouting.h"
#include "masterdata/fZLrenShi.h"
#include "masterdata/masterdatamenu.h"
#include "masterwalk.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/messageboxscript.h"
#include "support/testhelpers.h"
#include "support/shots.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qz;
using namespace qz::masterdata;

namespace {

// Fills only 编号 and 姓名, so the other columns take what the schema gives them. The tests call it
// before they build the window, so that the window's rows include the person.
void addPerson(dao::Database& db, const QString& code, const QString& name)
{
    db.execute(QStringLiteral("INSERT INTO \"Users\" (\"编号\", \"姓名\") VALUES (?, ?)"), {code, name});
}

// Counts the admin row that a fresh file already holds: one added person makes 2, and deleting
// that person leaves 1.
int people(dao::Database& db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"Users\"")).toInt();
}

// Moves the window to the person with this code.
void showPerson(fZLrenShi& w, const QString& code)
{
    // A QVERIFY that fails here returns from this helper only; the failure is recorded, but the
    // calling test runs on.
    QVERIFY(w.recordset()->findFirst({{QStringLiteral("编号"), dao::CompareOp::Equal, code}}));
    // findFirst moves the recordset directly, so the data control is told afterwards to bring the
    // window to the row.
    w.Dta->notifyMoved();
}

} // namespace

// Each test opens its own data file and window; the alert list and the record hooks are shared by
// the whole process, which is why init() resets them.
class tst_fZLrenShi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init()
    {
        // Tests compare the whole alert list or index into it, so an alert left by an earlier test
        // would shift the result.
        test::clearAlerts();
        // locateAndList installs a hook that captures a local by reference; dropping it here keeps
        // it from being called after that local is gone.
        lists::RecordHooks() = {};
    }

    void walk_data();
    void walk();
    void nameTooLong();
    void adminProtected_data();
    void adminProtected();
    void ownRowDeletable();
    void printNeverEnabled();
    void locateAndList();
    void menuAndRoute();
    void grab();
};

// As the rows use them, "box=text" fills a box beforehand, "@box" expects the walk to stop there,
// "type:" types at that stop and "@saved" expects the record stored.
void tst_fZLrenShi::walk_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("post");

    QTest::newRow("post empty: the combo visited once")
        << QStringList{"txtBanHao=002", "txtMingCheng=张三", "@cboZhiWu=", "@saved"} << "";
    // A filled name box gets no stop, but the post combo gets one even when it already has a
    // value.
    QTest::newRow("post filled: visited all the same")
        << QStringList{"txtBanHao=002", "txtMingCheng=张三", "cboZhiWu=会计", "@cboZhiWu=会计", "@saved"} << "会计";
    QTest::newRow("post typed at its visit")
        << QStringList{"txtBanHao=002", "txtMingCheng=张三", "@cboZhiWu", "type:店长", "@saved"} << "店长";
    QTest::newRow("name missing first")
        << QStringList{"txtBanHao=002", "@txtMingCheng", "type:张三", "@cboZhiWu", "@saved"} << "";
}

// Runs the steps in the window, then reads person 002 from the file rather than from the boxes, so
// the checks cover what was really stored.
void tst_fZLrenShi::walk()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, post);
    test::SharedDataFile f;
    fZLrenShi w;
    QVERIFY(test::showActive(w));
    QCOMPARE(w.cboZhiWu->count(), 4);
    QCOMPARE(w.cboZhiWu->itemText(0), QStringLiteral("仓管员"));
    // An empty result means that the walk matched; otherwise the text tells where it differed.
    const QString diff = test::runWalk(w, steps);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    auto rs = f.db().openRecordset(QStringLiteral("SELECT * FROM \"Users\" WHERE \"编号\" = '002'"), dao::RecordsetType::Snapshot);
    QVERIFY(!rs->eof());
    QCOMPARE(rs->field(QStringLiteral("姓名")).value().toString(), QStringLiteral("张三"));
    // A NULL 职务 also reads as an empty string, so the rows without a post accept either.
    QCOMPARE(rs->field(QStringLiteral("职务")).value().toString(), post);
    // The operator columns keep the schema's defaults: no operator, no password, no right.
    QCOMPARE(rs->field(QStringLiteral("是操作员")).value().toBool(), false);
    QVERIFY(rs->field(QStringLiteral("PWD")).value().isNull());
    // Goes through the columns by type instead of by name, so a right added to the schema later is
    // checked too.
    for (int i = 0; i < rs->fieldCount(); ++i) {
        const QVariant v = rs->field(i).value();
        if (v.typeId() == QMetaType::Bool)
            QVERIFY2(!v.toBool(), qPrintable(rs->field(i).name()));
    }
    QCOMPARE(w.cboZhiWu->count(), 4); // a typed post is not added to the list
}

// A name longer than 姓名 holds: the window names the box and its limit and puts the clerk
// back into it; nothing is stored and no engine error number is shown.
void tst_fZLrenShi::nameTooLong()
{
    test::SharedDataFile f;
    fZLrenShi w;
    QVERIFY(test::showActive(w));
    // 3 characters repeated 20 times make 60, ten over the limit of 50.
    const QString name = QStringLiteral("张三丰").repeated(20);
    // The length is refused only after the post's visit: the walk returns to the name box, its
    // text intact, where "@saved" would otherwise stand.
    const QString diff = test::runWalk(w, {"txtBanHao=002", "@txtMingCheng", "type:" + name, "@cboZhiWu",
                                           "@txtMingCheng=" + name});
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("“姓名”最多50个字符，现有60个。")});
    QCOMPARE(w.mode(), lists::RecordWindow::Adding);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Users\" WHERE \"编号\" = '002'")).toInt(), 0);
}

// The four pairings of the two columns: either one being "admin" is enough to protect the row.
void tst_fZLrenShi::adminProtected_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("protectedRow");

    QTest::newRow("编号 and 姓名 admin") << "admin" << "admin" << true;
    QTest::newRow("姓名 admin only") << "001" << "admin" << true;
    QTest::newRow("编号 admin only") << "admin" << "管理员" << true;
    QTest::newRow("neither") << "001" << "管理员" << false;
}

void tst_fZLrenShi::adminProtected()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(bool, protectedRow);
    test::SharedDataFile f;
    // Rewrites the existing admin row instead of adding one, so in the last case no protected row
    // remains.
    f.db().execute(QStringLiteral("UPDATE \"Users\" SET \"编号\" = ?, \"姓名\" = ? WHERE \"姓名\" = 'admin'"), {code, name});
    addPerson(f.db(), QStringLiteral("009"), QStringLiteral("张三"));
    fZLrenShi w;
    showPerson(w, code);
    QVERIFY(w.isAdminRow() == protectedRow);

    w.cmdEdit->click();
    // The same button opens the edit and, on a second click, stores it.
    if (!protectedRow) {
        QCOMPARE(w.mode(), lists::RecordWindow::Editing);
        QVERIFY(w.txtBanHao->isEnabled()); // a person's code can be changed
        w.cmdEdit->click();
        QCOMPARE(w.mode(), lists::RecordWindow::Browse);
        return;
    }
    QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("系统管理员不能修改!")});
    QCOMPARE(w.mode(), lists::RecordWindow::Browse);
    // The unchanged caption shows that the edit never began.
    QCOMPARE(w.cmdEdit->text(), QStringLiteral("修改 &E"));

    ui::MessageBoxScript script;
    w.cmdDelete->click();
    QVERIFY(script.shown().isEmpty()); // refused before the question
    // Index 1, because the refusal to edit is still in the list at index 0.
    QCOMPARE(test::alertTexts().value(1), QStringLiteral("系统管理员不能删除!"));
    QCOMPARE(people(f.db()), 2);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Users\" WHERE \"编号\" = ? AND \"姓名\" = ?"), {code, name}).toInt(), 1);
}

void tst_fZLrenShi::ownRowDeletable()
{
    test::SharedDataFile f;
    addPerson(f.db(), QStringLiteral("009"), QStringLiteral("张三"));
    // The operator is matched to the row by 姓名, making 009 the user's own row.
    data::session().CurrentOperator = QStringLiteral("张三");
    fZLrenShi w;
    showPerson(w, QStringLiteral("009"));
    ui::MessageBoxScript script;
    // Queued before the click, because the question is asked and answered while the click is being
    // handled.
    script.answer(ui::Answer::Yes);
    w.cmdDelete->click();
    QCOMPARE(script.shown().value(0).text, QStringLiteral("是否真的删除 '009'"));
    QCOMPARE(script.shown().value(0).defaultAnswer, ui::Answer::No);
    QCOMPARE(people(f.db()), 1);
    QCOMPARE(w.txtMingCheng->text(), QStringLiteral("admin")); // past the end: the first row
}

void tst_fZLrenShi::printNeverEnabled()
{
    test::SharedDataFile f;
    addPerson(f.db(), QStringLiteral("009"), QStringLiteral("张三"));
    fZLrenShi w;
    // Reads both buttons afresh at each call, so one lambda serves for browsing, adding,
    // cancelling, editing and storing.
    auto off = [&] { return !w.cmdPrint->isEnabled() && !w.cmdPreview->isEnabled(); };
    QVERIFY(off());
    // Shows that the two are disabled by themselves, not along with the whole button row.
    QVERIFY(w.cmdList->isEnabled());
    w.cmdNew->click();
    QVERIFY(off());
    w.cmdCancel->click();
    QVERIFY(off());
    showPerson(w, QStringLiteral("009"));
    w.cmdEdit->click();
    QVERIFY(off());
    w.cmdEdit->click();
    QVERIFY(off());
}

void tst_fZLrenShi::locateAndList()
{
    test::SharedDataFile f;
    addPerson(f.db(), QStringLiteral("002"), QStringLiteral("张三丰"));
    addPerson(f.db(), QStringLiteral("003"), QStringLiteral("李四"));
    fZLrenShi w;
    // The key lies inside 张三丰, not at its start; the next lookup finds a person by code instead.
    QVERIFY(w.FindBanHao(QStringLiteral("三丰")));
    QCOMPARE(w.txtBanHao->text(), QStringLiteral("002"));
    QVERIFY(w.FindBanHao(QStringLiteral("003")));
    QCOMPARE(w.txtMingCheng->text(), QStringLiteral("李四"));
    QVERIFY(!w.FindBanHao(QStringLiteral("王五")));
    // A failed search leaves the previously found person on show.
    QCOMPARE(w.txtMingCheng->text(), QStringLiteral("李四"));

    QStringList listed;
    lists::RecordHooks().listRecordset = [&](const QString& title, const QString& rName, dao::Recordset& rs,
                                              const QString&) { listed << title << rName << QString::number(rs.recordCount()); };
    w.cmdList->click();
    // Three rows: the admin and the two people added above.
    QCOMPARE(listed, (QStringList{QStringLiteral("人事资料"), QStringLiteral("Users"), QStringLiteral("3")}));
}

void tst_fZLrenShi::menuAndRoute()
{
    test::SharedDataFile f;
    addPerson(f.db(), QStringLiteral("002"), QStringLiteral("张三"));
    QHash<QString, std::function<void()>> commands;
    RegisterPersonnelWindows([&](const QString& command, std::function<void()> run) { commands.insert(command, run); });
    // Comparing the whole key list also proves that no second command was registered.
    QCOMPARE(commands.keys(), QStringList{QStringLiteral("mnuZLRenShu_Click")});
    commands.value(QStringLiteral("mnuZLRenShu_Click"))();
    QVERIFY(fZLrenShi::exists() && fZLrenShi::instance()->isVisible());
    const lists::ListRoute* route = lists::FindListRoute(QStringLiteral("Users"));
    QVERIFY(route && route->findBanHao(QStringLiteral("张三")));
    QCOMPARE(fZLrenShi::instance()->txtBanHao->text(), QStringLiteral("002"));
    // The menu command's window is no local, so it is deleted while the data file still exists;
    // the routes are cleared afterwards, as they too would outlast the test.
    delete fZLrenShi::instance();
    lists::ClearListRoutes();
}

void tst_fZLrenShi::grab()
{
    test::SharedDataFile f;
    fZLrenShi w;
    w.show();
    // The picture is taken only once the window is exposed, so that it has been laid out and
    // shown.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString path = qz::test::shotPath(QStringLiteral("qz-fzlrenshi.png"));
    QVERIFY(w.grab().save(path));
    qInfo("grab: %s", qPrintable(path));
}

// Supplies the application object that widgets need. The .moc include must follow because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(tst_fZLrenShi)
#include "tst_fzlrenshi.moc"

// The chain-store window, offscreen: naming the head office, writing a branch's data file (its
// rows and the head office's), deleting a branch, and the refusals that write nothing.
#include "data/passwords.h"
#include "data/shareddata.h"
#include "exchange/fChain.h"
#include "platform/dao/database.h"
#include "platform/ui/commondialogscript.h"
#include "support/testhelpers.h"
#include "support/shots.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace qz;

namespace {

// Flattens the Chain_Store table into one "name|parent|level|date" string per row, so a test can
// compare the whole table at once. Rowid order keeps the order of insertion. A NULL date prints as
// "-" and a stored one loses its time of day, so the head office reads 总店|总店|0|-.
QStringList chainRows(dao::Database& db)
{
    QStringList rows;
    db.forEachRow(QStringLiteral("SELECT \"连锁店名\", \"上级店名\", \"级别\", \"创建日期\" FROM \"Chain_Store\" ORDER BY rowid"), {},
                  [&](const QVariantList& r) {
                      rows << QStringLiteral("%1|%2|%3|%4").arg(r[0].toString(), r[1].toString(), r[2].toString(),
                                                               r[3].isNull() ? QStringLiteral("-")
                                                                             : r[3].toDateTime().date().toString(Qt::ISODate));
                      return true;
                  });
    return rows;
}

void type(QLineEdit* box, const QString& text)
{
    // QTest types ASCII only: the text goes in as a paste would, with the signal typing gives.
    box->setFocus();
    box->setText(text);
    // QLineEdit::setText emits textChanged but not textEdited, so a handler connected to the
    // latter would not run without this line.
    Q_EMIT box->textEdited(text);
}

} // namespace

class tst_fChain : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    // Runs before each data row as well as each plain test. lookAlikeNamesRefused reads the first
    // alert in the log, so one left over from an earlier row would be taken for its refusal.
    void init() { test::clearAlerts(); }

    void headOfficeAndBranch();
    void refusals();
    void lookAlikeNamesRefused_data();
    void lookAlikeNamesRefused();
    void branchFileShowsItsName();
};

void tst_fChain::headOfficeAndBranch()
{
    test::SharedDataFile f;
    data::session().DataFilePath = f.path();
    // A signed-in user in the head office's file, there so that the count of 0 in the branch's
    // file further down proves these rows are not carried over.
    f.db().execute(QStringLiteral("INSERT INTO \"NetUser\" (\"UserName\", \"Computer\") VALUES ('admin', '总店电脑')"));
    exchange::fChain w;
    w.show();
    QCOMPARE(w.lblVer->text(), QStringLiteral("数据版本:"));
    QVERIFY(!w.cmdSaveAs->isEnabled());
    type(w.txtName, QStringLiteral("总店"));
    QVERIFY(w.cmdEdit->isEnabled());
    QTest::mouseClick(w.cmdEdit, Qt::LeftButton);
    QVERIFY(w.bHeadOffice);
    // The head office is its own parent, at level 0 with no date. A branch, below, has the head
    // office as parent, level 1 and the day it was made.
    QCOMPARE(chainRows(f.db()), QStringList{QStringLiteral("总店|总店|0|-")});

    type(w.txtChain, QStringLiteral("东城分店"));
    QVERIFY(w.cmdSaveAs->isEnabled());
    const QString target = f.home.filePath(QStringLiteral("东城分店.Dat"));
    {
        ui::CommonDialogScript dialogs;
        dialogs.choose(target);
        QTest::mouseClick(w.cmdSaveAs, Qt::LeftButton);
        QCOMPARE(dialogs.shown().first().proposedName, QStringLiteral("东城分店.Dat"));
        QCOMPARE(dialogs.shown().first().title, QStringLiteral("保存分店数据库文件"));
    }
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QCOMPARE(test::alertTexts().last(),
             QStringLiteral("分店数据已保存至：") + target + QStringLiteral("完成。分店数据仍然保留总店的药品名录等数据！"));
    QCOMPARE(chainRows(f.db()), (QStringList{QStringLiteral("总店|总店|0|-"), QStringLiteral("东城分店|总店|1|") + today}));
    {
        auto branch = dao::Database::open(target, data::MainPassword(), true);
        // The two files differ here: the head office's lists both shops, the branch's holds its
        // own row alone.
        QCOMPARE(chainRows(*branch), QStringList{QStringLiteral("东城分店|总店|1|") + today});
        QCOMPARE(branch->scalar(QStringLiteral("SELECT COUNT(*) FROM \"NetUser\"")).toInt(), 0);
    }
    QCOMPARE(w.Lst->count(), 1);
    w.grab().save(qz::test::shotPath(QStringLiteral("fChain.png")));

    // The same name again is a duplicate; after 删除 it may be made anew.
    {
        // No answer is queued, and the empty list of shown dialogs proves the duplicate is caught
        // before a file is asked for.
        ui::CommonDialogScript dialogs;
        QTest::mouseClick(w.cmdSaveAs, Qt::LeftButton);
        QCOMPARE(dialogs.shown().size(), 0);
    }
    QCOMPARE(test::alertTexts().last(), QStringLiteral("分店名称与已有分店名称重复，请重新输入！"));
    w.Lst->setCurrentRow(0);
    // Item views take mouse events through their viewport, so the click goes there, at the centre
    // of the item's rectangle in viewport coordinates.
    QTest::mouseClick(w.Lst->viewport(), Qt::LeftButton, {}, w.Lst->visualItemRect(w.Lst->item(0)).center());
    QVERIFY(w.cmdDel->isEnabled());
    QTest::mouseClick(w.cmdDel, Qt::LeftButton);
    QCOMPARE(chainRows(f.db()), QStringList{QStringLiteral("总店|总店|0|-")});
    QCOMPARE(w.Lst->count(), 0);
}

void tst_fChain::refusals()
{
    test::SharedDataFile f;
    data::session().DataFilePath = f.path();
    f.db().execute(QStringLiteral("INSERT INTO \"Chain_Store\" (\"连锁店名\", \"上级店名\", \"级别\") VALUES ('总店', '总店', 0)"));
    exchange::fChain w;
    w.show();
    QVERIFY(w.bHeadOffice);
    // Hashed after the window is open, so that only what the refused saves do can change it. It
    // also shows that the data file, chosen as the target in the first case, was not overwritten.
    const QByteArray before = test::fileHash(f.path());
    const auto saveAs = [&](const QString& branch, const QString& target) {
        type(w.txtChain, branch);
        ui::CommonDialogScript dialogs;
        dialogs.choose(target);
        QTest::mouseClick(w.cmdSaveAs, Qt::LeftButton);
        return test::alertTexts().last();
    };
    // The branch name is acceptable here, so only the target can be refused. The next call turns
    // this round: a free target and the head office's name.
    QCOMPARE(saveAs(QStringLiteral("分店"), f.path()), QStringLiteral("分店数据不能保存为正在使用的数据文件，请另选文件名"));
    QCOMPARE(saveAs(QStringLiteral("总店"), f.home.filePath(QStringLiteral("x.Dat"))),
             QStringLiteral("分店名称不能与总店名称相同，请重新输入！"));
    QVERIFY(!QFile::exists(f.home.filePath(QStringLiteral("x.Dat"))));
    QCOMPARE(test::fileHash(f.path()), before);
    QCOMPARE(chainRows(f.db()), QStringList{QStringLiteral("总店|总店|0|-")});
}

void tst_fChain::lookAlikeNamesRefused_data()
{
    QTest::addColumn<bool>("branch"); // else the head office's name
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");
    const QString duplicate = QStringLiteral("分店名称与已有分店名称重复，请重新输入！");
    QTest::newRow("line separator") << true << QStringLiteral("分店乙\u2028")
                                    << QStringLiteral("分店名称不能含有控制字符，请重新输入！");
    QTest::newRow("zero-width space") << true << QStringLiteral("分店乙\u200B")
                                      << QStringLiteral("分店名称不能含有不可见字符，请重新输入！");
    QTest::newRow("blank after") << true << QStringLiteral("分店乙 ") << duplicate;
    // U+FF42 is the full-width b. It matches the seeded 分店B only if both width and case are
    // ignored: ｂ to b, then b to B.
    QTest::newRow("full-width letter") << true << QStringLiteral("分店\uFF42") << duplicate;
    QTest::newRow("letter case") << true << QStringLiteral("分店b") << duplicate;
    // The head office has a row in the table too, yet its own message is expected here, not the
    // one for a duplicate.
    QTest::newRow("the head office, blank after") << true << QStringLiteral("总店 ")
                                                  << QStringLiteral("分店名称不能与总店名称相同，请重新输入！");
    QTest::newRow("head office: line separator") << false << QStringLiteral("总店\u2028")
                                                 << QStringLiteral("本数据名称不能含有控制字符，请重新输入！");
    // U+3000 is the ideographic space, so a blank outside ASCII must be ignored too for this to
    // match 分店乙.
    QTest::newRow("head office: a branch's name") << false << QStringLiteral("分店乙\u3000")
                                                  << QStringLiteral("本数据名称与已有分店名称重复，请重新输入！");
}

// The names of the shops pass the door of every name: a control or invisible character is
// refused, and a name that reads as a shop's already listed (but for a blank, a full-width form or
// letter case) is a duplicate. Refused before the file dialog; nothing is stored or written.
void tst_fChain::lookAlikeNamesRefused()
{
    QFETCH(bool, branch);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    test::SharedDataFile f;
    data::session().DataFilePath = f.path();
    f.db().execute(QStringLiteral("INSERT INTO \"Chain_Store\" (\"连锁店名\", \"上级店名\", \"级别\") VALUES "
                                  "('总店', '总店', 0), ('分店乙', '总店', 1), ('分店B', '总店', 1)"));
    const QStringList rows = chainRows(f.db());
    exchange::fChain w;
    w.show();
    QVERIFY(w.bHeadOffice);
    ui::CommonDialogScript dialogs;
    // An answer is ready although no dialog should open: a name let through by mistake would then
    // have a target to save to, and the checks below would show it.
    dialogs.choose(f.home.filePath(QStringLiteral("分店.Dat")));
    type(branch ? w.txtChain : w.txtName, name);
    QTest::mouseClick(branch ? w.cmdSaveAs : w.cmdEdit, Qt::LeftButton);
    // value(0) gives an empty string when there was no alert, so a missing refusal fails the
    // comparison instead of reading past the end of the list.
    QCOMPARE(test::alertTexts().value(0), refusal);
    QCOMPARE(dialogs.shown().size(), 0);
    QCOMPARE(chainRows(f.db()), rows);
    QVERIFY(!QFile::exists(f.home.filePath(QStringLiteral("分店.Dat"))));
}

// The only row is at level 1 under another shop, which makes this a branch's data: the window
// shows the name but locks both boxes, and lists no branches.
void tst_fChain::branchFileShowsItsName()
{
    test::SharedDataFile f;
    f.db().execute(QStringLiteral("INSERT INTO \"Chain_Store\" (\"连锁店名\", \"上级店名\", \"级别\") VALUES ('东城分店', '总店', 1)"));
    exchange::fChain w;
    w.show();
    QVERIFY(!w.bHeadOffice);
    QCOMPARE(w.txtName->text(), QStringLiteral("东城分店"));
    QVERIFY(!w.txtName->isEnabled());
    QCOMPARE(w.txtChain->text(), QStringLiteral("本系统数据不是总店数据，不能产生分店数据!"));
    QVERIFY(!w.txtChain->isEnabled());
    QCOMPARE(w.Lst->count(), 0);
    QVERIFY(w.lblVer->text().startsWith(QStringLiteral("本系统数据库版本:")));
    QTest::mouseClick(w.cmdSaveAs, Qt::LeftButton); // disabled: nothing happens
    // Qt drops clicks on a disabled button, so the slot is called directly to reach the check it
    // makes itself.
    w.cmdSaveAs_Click();
    QCOMPARE(test::alertTexts().last(), QStringLiteral("未确定总店名称！请输入本数据名称后按‘修改’按扭！"));
}

// The class is declared with Q_OBJECT in a .cpp file, so its moc output has to be included after
// it, as the next line does.
QTEST_MAIN(tst_fChain)
#include "tst_fchain.moc"

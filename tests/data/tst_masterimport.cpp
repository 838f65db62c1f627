// Replacing the master data from a backup: the nine tables copied by column name, documents and
// stock emptied, the counters kept; every refusal found before the last question and leaving
// the data file's bytes as they were; the last question asked with no lock held.
#include "data/filemaintenance.h"
#include "data/masterimport.h"
#include "data/passwords.h"
#include "data/reporter.h"
#include "data/seats.h"
#include "data/shareddata.h"
#include "exchange/exchangecommands.h"
#include "platform/dao/database.h"
#include "platform/ui/commondialogscript.h"
#include "support/testhelpers.h"

#include <QtTest>

using namespace qz;

namespace {

// The table name is spliced in between double quotes because SQL cannot bind an identifier as a
// parameter; a name holding a double quote would break the statement.
int count(dao::Database& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toInt();
}

// A backup with its own master data: one drug, one supplier, admin and a clerk.
QString makeSource(test::TestHome& home, const QString& version = QString(),
                   const QString& name = QStringLiteral("qzBackUp.dat"))
{
    // The admin row is not inserted below: it comes with the file makeDataFile writes, and
    // importsMasterData relies on it when it expects two users.
    const QString path = home.makeDataFile(version, name);
    auto db = dao::Database::open(path, data::MainPassword());
    // The codes and names differ from those fillLive writes, so a surviving row shows which file
    // it came from.
    db->execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES ('9000001', '备份药品')"));
    db->execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\") VALUES ('7', '备份供货商')"));
    db->execute(QStringLiteral("INSERT INTO \"Users\" (\"编号\", \"姓名\", \"是操作员\") VALUES ('9', '备份职员', 0)"));
    return path;
}

// The live file with documents, stock and a counter of its own.
void fillLive(dao::Database& db)
{
    // The drug goes in first because the stock-in line and the batch below carry its code.
    db.execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES ('2030011', '现用药品')"));
    db.execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\", \"日期\") VALUES ('RK1', '2026-03-09')"));
    db.execute(QStringLiteral("INSERT INTO \"入库药品\" (\"单号\", \"Dindex\", \"编号\") VALUES ('RK1', 1, '2030011')"));
    db.execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\") VALUES ('012030011A', '01', '2030011')"));
    // A distinctive counter value: importsMasterData expects 41 to survive while the document rows
    // around it go.
    db.execute(QStringLiteral("UPDATE \"AutoNum\" SET \"入库资料\" = 41"));
}

// Answers the questions of the command in order; at the last one another connection writes.
class Answers final : public data::Reporter {
public:
    // The reporter in place is kept in m_inner by the initializer list, before the body installs
    // this object; the other order would make alert() call itself.
    Answers(QList<bool> answers, QString otherWriter = QString())
        : m_answers(std::move(answers)), m_writer(std::move(otherWriter)), m_inner(data::GetReporter())
    {
        data::SetReporter(this);
    }
    // Puts the earlier reporter back, since this object is a local of the test and the installed
    // pointer would otherwise dangle.
    ~Answers() override { data::SetReporter(m_inner); }
    void alert(const QString& text, int ms, data::AlertSound sound) override
    {
        // Alerts go on to the earlier reporter, if there was one, so only the questions are
        // handled differently here.
        if (m_inner)
            m_inner->alert(text, ms, sound);
    }
    bool ask(const QString& text, int) override
    {
        asked << text;
        // The write runs inside ask(), while the command is still waiting for its answer, so a
        // lock held across the question would meet it. Without a writer path nothing is written.
        if (text == data::MasterImportConfirmText() && !m_writer.isEmpty()) {
            auto other = dao::Database::open(m_writer, data::MainPassword());
            // Turns off SQLite's own waiting: the command is stopped in this very call and could
            // not release a lock however long the insert waited.
            other->execute(QStringLiteral("PRAGMA busy_timeout = 0"));
            other->execute(QStringLiteral("INSERT INTO \"计量单位\" (\"名称\") VALUES ('等待时写入')"));
            wrote = true;
        }
        // Answers are used up from the front, and once they run out each further question gets no.
        // With {true, false} the first is accepted, the second declined.
        return m_answers.isEmpty() ? false : m_answers.takeFirst();
    }
    QStringList asked;
    bool wrote = false;

private:
    QList<bool> m_answers;
    QString m_writer;
    // Borrowed, not owned; it may be null, which alert() checks.
    data::Reporter* m_inner;
};

} // namespace

// Most tests call CheckMasterImport and ImportMasterData directly; the two that go through
// mnuIn_Click also need the session's operator and an Answers object. Each test makes its own
// SharedDataFile, so rows written by one do not reach the next.
class tst_MasterImport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    // Runs before each test, so that a comparison with the whole alert list sees only that test's
    // alerts.
    void init() { test::clearAlerts(); }

    void importsMasterData();
    void olderSourceImports();
    void refusals();
    void noAtTheEndWithAnotherWriter();
    void seatSignedOnAfterTheCheckIsSeenInside();
    void nonAdminIsRefused();
};

void tst_MasterImport::importsMasterData()
{
    test::SharedDataFile f;
    fillLive(f.db());
    const QString source = makeSource(f.home);
    data::MasterImportCheck check = data::CheckMasterImport(f.db(), f.path(), source, 0);
    QVERIFY2(check.ok, qPrintable(check.message));
    const data::MasterImportResult r = data::ImportMasterData(f.db(), check);
    QVERIFY2(r.ok, qPrintable(r.message));
    // fillLive put one row in each of these tables, so zero means they were emptied.
    for (const QString& t : {QStringLiteral("入库资料"), QStringLiteral("入库药品"), QStringLiteral("FCKC")})
        QCOMPARE(count(f.db(), t), 0);
    // group_concat joins the names of all rows, so equality with the one name also proves that the
    // live drug is gone and nothing was added twice.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT group_concat(\"名称\") FROM \"药品名录\"")).toString(), QStringLiteral("备份药品"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"编号\" FROM \"供货单位\"")).toString(), QStringLiteral("7"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Users\" WHERE \"姓名\" IN ('admin', '备份职员')")).toInt(), 2);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"入库资料\" FROM \"AutoNum\"")).toInt(), 41);
}

void tst_MasterImport::olderSourceImports()
{
    test::SharedDataFile f;
    const QString source = makeSource(f.home, QStringLiteral("4.6")); // no 商品名 in its catalogue
    data::MasterImportCheck check = data::CheckMasterImport(f.db(), f.path(), source, 0);
    QVERIFY2(check.ok, qPrintable(check.message));
    QVERIFY(data::ImportMasterData(f.db(), check).ok);
    QVERIFY(f.db().scalar(QStringLiteral("SELECT \"商品名\" FROM \"药品名录\"")).isNull());
}

void tst_MasterImport::refusals()
{
    test::SharedDataFile f;
    fillLive(f.db());
    const QString source = makeSource(f.home);
    const QByteArray before = test::fileHash(f.path());
    // Runs the check alone, without an import, and gives its message, or an empty string if it
    // passed; a refusal that fails to happen therefore shows up as a text mismatch.
    const auto refusal = [&](const QString& src, int windows) {
        const data::MasterImportCheck c = data::CheckMasterImport(f.db(), f.path(), src, windows);
        return c.ok ? QString() : c.message;
    };
    QCOMPARE(refusal(f.path(), 0), QStringLiteral("不能从正在使用的数据文件中导入基本资料，请选择备份数据文件"));
    QCOMPARE(refusal(source, 1), QStringLiteral("请关闭打开的窗口!"));

    {   // A column the live table lacks.
        auto db = dao::Database::open(source, data::MainPassword());
        // From here on this source is refused for its extra column, so the later cases make files
        // of their own.
        db->addColumn(QStringLiteral("药品名录"), dao::FieldInfo{QStringLiteral("多余"), dao::FieldType::Text, 20, false, QVariant()});
    }
    QCOMPARE(refusal(source, 0), QStringLiteral("错误号：3265\n此数据库不是本系统标准数据库，请升级为最新的数据库。如有问题，请与技术支持商联系！"
                                                "\n在此集合中找不到项目：多余（表'药品名录'，文件'%1'）")
                                     .arg(source));
    // A source without one of the tables: the system's report of a missing table.
    const QString noTable = f.home.makeDataFile(QString(), QStringLiteral("notable.dat"));
    // The temporary connection closes at the end of the statement, before the check opens the
    // file.
    dao::Database::open(noTable, data::MainPassword())->execute(QStringLiteral("DROP TABLE \"Prod_Seek\""));
    QCOMPARE(refusal(noTable, 0), QStringLiteral("错误号：3078\n此数据库不是本系统标准数据库，请升级为最新的数据库。如有问题，请与技术支持商联系！"));

    const QString noAdmin = f.home.makeDataFile(QString(), QStringLiteral("noadmin.dat"));
    dao::Database::open(noAdmin, data::MainPassword())->execute(QStringLiteral("DELETE FROM \"Users\""));
    QCOMPARE(refusal(noAdmin, 0), QStringLiteral("'%1'的操作员中没有admin，导入后将无法管理系统，不能导入").arg(noAdmin));

    const QString badType = f.home.makeDataFile(QString(), QStringLiteral("badtype.dat"));
    // SQLite keeps text that does not convert even in a numeric column, so the bad value can only
    // be found by reading the rows, not from the column's type.
    dao::Database::open(badType, data::MainPassword())
        ->execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"进价\") VALUES ('1', '甲', 'abc')"));
    QCOMPARE(refusal(badType, 0), QStringLiteral("表'药品名录'第1行的列'进价'不是数字，不能导入"));

    // A source from elsewhere with an object the program does not make is not read at all.
    const QString withTrigger = f.home.makeDataFile(QString(), QStringLiteral("trigger.dat"));
    dao::Database::open(withTrigger, data::MainPassword())
        ->execute(QStringLiteral("CREATE TRIGGER \"改价\" AFTER INSERT ON \"FCKC\" BEGIN UPDATE \"药品名录\" SET \"进价\" = 0; END"));
    QCOMPARE(refusal(withTrigger, 0),
             QStringLiteral("'%1'中有不属于本系统的对象（trigger 改价），不能导入").arg(withTrigger));

    const QString plain = f.home.filePath(QStringLiteral("plain.dat"));
    dao::Database::create(plain, QString());
    QCOMPARE(refusal(plain, 0),
             QStringLiteral("'%1'不是本系统的数据文件，或是用其他密码加密的，或文件开头已损坏，不能导入").arg(plain));

    // A new source without the extra column, so that the signed-on seat is what the check stops
    // at.
    const QString fresh = makeSource(f.home, QString(), QStringLiteral("fresh.dat"));
    data::RegisterSeat(f.db(), QStringLiteral("张三"), QDateTime::currentDateTime(), QStringLiteral("其他电脑"));
    QCOMPARE(refusal(fresh, 0),
             QStringLiteral("其他计算机上的操作员正在使用系统：张三（其他电脑）。请他们退出系统后再试，数据文件未改动"));
    // The seat has to go again, or the check of the duplicate source below would be refused
    // because of it.
    data::SignOffSeat(f.db(), QStringLiteral("张三"), QStringLiteral("其他电脑"));

    // A failure inside the transaction (a duplicate key) rolls all of it back.
    const QString dup = makeSource(f.home, QString(), QStringLiteral("dup.dat"));
    {
        auto db = dao::Database::open(dup, data::MainPassword());
        // Without the index the source accepts a second supplier '7'. The live table still has its
        // own, so the copy fails on the second row.
        db->execute(QStringLiteral("DROP INDEX \"供货单位.编号\""));
        db->execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\") VALUES ('7', '重复')"));
    }
    // Hashed afresh because registering and signing off the seat wrote to the live file in
    // between.
    const QByteArray beforeDup = test::fileHash(f.path());
    data::MasterImportCheck c = data::CheckMasterImport(f.db(), f.path(), dup, 0);
    // The check passes: this duplicate comes to light only while the rows are being copied.
    QVERIFY(c.ok);
    const data::MasterImportResult r = data::ImportMasterData(f.db(), c);
    QVERIFY(!r.ok);
    QVERIFY2(r.message.startsWith(QStringLiteral("错误号：3022")), qPrintable(r.message));
    // The live document is back, so the emptying was undone along with the copying.
    QCOMPARE(count(f.db(), QStringLiteral("入库资料")), 1);
    QCOMPARE(test::fileHash(f.path()), beforeDup);
    Q_UNUSED(before);
}

void tst_MasterImport::noAtTheEndWithAnotherWriter()
{
    test::SharedDataFile f;
    fillLive(f.db());
    // mnuIn_Click takes no arguments: the live path and the operator reach it through the session.
    data::session().DataFilePath = f.path();
    data::session().CurrentOperator = QStringLiteral("admin");
    const QString source = makeSource(f.home);
    ui::CommonDialogScript dialogs;
    // Queued before the command runs, since its file dialog takes the choice from this script.
    dialogs.choose(source);
    // Yes to the start question, no to the confirmation; the path makes the second connection
    // write to the live file during the latter.
    Answers answers({true, false}, f.path());
    exchange::mnuIn_Click();
    // Both the texts and their order count, and an extra question would fail here too.
    QCOMPARE(answers.asked, (QStringList{data::MasterImportStartText(), data::MasterImportConfirmText()}));
    QVERIFY(answers.wrote); // the other seat was not locked out while the question waited
    QCOMPARE(count(f.db(), QStringLiteral("入库资料")), 1);
    QCOMPARE(count(f.db(), QStringLiteral("FCKC")), 1);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"名称\" FROM \"药品名录\"")).toString(), QStringLiteral("现用药品"));
    QCOMPARE(dialogs.shown().first().filter, QStringLiteral("备份数据文件|qzBackUp.dat|数据文件|qzData.dat;*.dat|所有文件|*.*"));
}

void tst_MasterImport::nonAdminIsRefused()
{
    test::SharedDataFile f;
    // The clerk is marked as an operator, so the refusal rests on not being admin rather than on
    // lacking operator status.
    f.db().execute(QStringLiteral("INSERT INTO \"Users\" (\"编号\", \"姓名\", \"是操作员\") VALUES ('2', 'clerk', 1)"));
    data::session().CurrentOperator = QStringLiteral("clerk");
    // Every question would get a yes, so only the check of the operator can stop the command, and
    // it must do so before the first question.
    Answers answers({true, true});
    exchange::mnuIn_Click();
    QVERIFY(answers.asked.isEmpty());
    QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("只有Admin才有权限执行此操作！请在系统登陆时选择Admin！")});
}

// A seat of another computer that signs on after the check (and may save a sale at once) is
// seen again under the import's lock: nothing is replaced, its work is not lost.
void tst_MasterImport::seatSignedOnAfterTheCheckIsSeenInside()
{
    test::SharedDataFile f;
    fillLive(f.db());
    const QString source = makeSource(f.home);
    // No other seat is signed on yet, so the check passes and its result is out of date by the
    // time the import uses it.
    const data::MasterImportCheck check = data::CheckMasterImport(f.db(), f.path(), source, 0);
    QVERIFY2(check.ok, qPrintable(check.message));
    f.db().execute(QStringLiteral("INSERT INTO \"NetUser\" (\"UserName\", \"Computer\") VALUES ('张三', 'PC-OTHER')"));
    // Taken after the seat's row is written, so the comparison below covers only what
    // ImportMasterData does to the file.
    const QByteArray before = test::fileHash(f.path());

    const data::MasterImportResult r = data::ImportMasterData(f.db(), check);
    QVERIFY(!r.ok);
    // The message has to name both the operator and the computer of the seat that signed on late.
    QVERIFY2(r.message.contains(QStringLiteral("张三（PC-OTHER）")), qPrintable(r.message));
    QCOMPARE(test::fileHash(f.path()), before);
    QCOMPARE(count(f.db(), QStringLiteral("入库资料")), 1);
}

QTEST_MAIN(tst_MasterImport)
#include "tst_masterimport.moc"

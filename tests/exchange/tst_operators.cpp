// The rules of operators: adding with a confirmed password, deleting exactly the named person
// and never admin, storing a right, and the change of operator at this seat.
#include "data/rights.h"
#include "exchange/operators.h"
#include "exchange/operatorsfixture.h"
#include "platform/dao/engineerror.h"
#include "platform/ui/messageboxscript.h"

#include <QtTest>

using namespace qz;
using exchange::AddOperatorResult;
using exchange::ChangeOperatorResult;
using exchange::DeleteOperatorResult;
using test::OperatorsFixture;

// Calls the operator rules directly, with no window between. Each test builds its own
// OperatorsFixture, calls one function from exchange, then reads the effect back from the Users
// table, the session, the rights row and the list of seats. Refusals are checked as closely as
// successes: the returned result has to be right and the data has to be as it was. The data-driven
// tests carry result enums through their columns as int.
class tst_Operators : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ui::MessageBoxScript::setNonBlocking(true); }

    void addOperator_data();
    void addOperator();
    void addOperatorWithoutRowWritesNothing();

    void deleteOperator_data();
    void deleteOperator();

    void setRight();

    void changeOperator_data();
    void changeOperator();
    void changeOperatorToDeletedPerson();
};

void tst_Operators::addOperator_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<int>("result");
    // A QVariant, so that a row can demand "no password stored" (null) as something different from
    // an empty password.
    QTest::addColumn<QVariant>("storedPassword");
    QTest::addColumn<bool>("isOperator");

    const int added = int(AddOperatorResult::Added);
    QTest::newRow("person becomes operator") << "李四" << "pw" << "pw" << added << QVariant("pw") << true;
    QTest::newRow("operator gets a new password") << "张三" << "new" << "new" << added << QVariant("new") << true;
    QTest::newRow("quote in name and password") << "O'Brien" << "a'b" << "a'b" << added << QVariant("a'b") << true;
    // The confirmation is compared with regard to case. 李四 had no password and was no operator,
    // and a mismatch leaves both so.
    QTest::newRow("confirmation differs in case")
        << "李四" << "pw" << "PW" << int(AddOperatorResult::PasswordMismatch) << QVariant() << false;
    QTest::newRow("confirmation differs, old password kept")
        << "张三" << "new" << "neu" << int(AddOperatorResult::PasswordMismatch) << QVariant("abc") << true;
    // The two empty passwords agree with each other, so this result can only come from a check for
    // emptiness, not from the comparison.
    QTest::newRow("no password") << "李四" << "" << "" << int(AddOperatorResult::EmptyPassword) << QVariant() << false;
    QTest::newRow("no name") << "" << "pw" << "pw" << int(AddOperatorResult::EmptyName) << QVariant() << false;
    // A name that starts with a blank counts as no name. It is not trimmed into 李四, who does have
    // a row.
    QTest::newRow("leading blank") << " 李四" << "pw" << "pw" << int(AddOperatorResult::EmptyName) << QVariant()
                                   << false;
}

void tst_Operators::addOperator()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(int, result);
    QFETCH(QVariant, storedPassword);
    QFETCH(bool, isOperator);
    OperatorsFixture f;
    QCOMPARE(int(exchange::AddOperator(f.db(), name, password, confirmation)), result);
    // Picks the row to inspect when the name given was refused. An empty name looks at 李四, and "
    // 李四" is trimmed to 李四, the row that would have changed had the blank been ignored.
    const QString row = name.trimmed().isEmpty() ? QStringLiteral("李四") : name.trimmed();
    QCOMPARE(f.value(row, QStringLiteral("PWD")).toString(), storedPassword.toString());
    // A null value also converts to an empty string, so the text comparison above cannot tell null
    // from "". This one does.
    QCOMPARE(f.value(row, QStringLiteral("PWD")).isNull(), storedPassword.isNull());
    QCOMPARE(f.value(row, QStringLiteral("是操作员")).toBool(), isOperator);
}

// A well-formed name without a row is reported by an exception and not by an AddOperatorResult, so
// callers need a catch besides the check of the result.
void tst_Operators::addOperatorWithoutRowWritesNothing()
{
    OperatorsFixture f;
    // Only the person spelt exactly so: "zhang" is not the row "Zhang".
    for (const QString& name : {QStringLiteral("王五"), QStringLiteral("zhang")}) {
        try {
            exchange::AddOperator(f.db(), name, QStringLiteral("pw"), QStringLiteral("pw"));
            // Reached only if AddOperator returned normally. QFAIL leaves the whole test, so the
            // second name is not tried after a failure.
            QFAIL("no row, yet no error");
        } catch (const dao::EngineError& e) {
            QCOMPARE(e.number(), 3021);
        }
    }
    QCOMPARE(f.value(QStringLiteral("Zhang"), QStringLiteral("PWD")).toString(), QStringLiteral("zz"));
    // Searches the whole table, so a row newly inserted for 王五 would be noticed as well as a
    // changed one.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Users\" WHERE \"PWD\" = 'pw'")).toInt(), 0);
}

void tst_Operators::deleteOperator_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result");
    // Empty where nothing may be deleted; the list of names must then come back unchanged.
    QTest::addColumn<QString>("gone");

    QTest::newRow("operator") << "张三" << int(DeleteOperatorResult::Deleted) << "张三";
    QTest::newRow("person who is no operator") << "李四" << int(DeleteOperatorResult::Deleted) << "李四";
    QTest::newRow("quote in name") << "O'Brien" << int(DeleteOperatorResult::Deleted) << "O'Brien";
    QTest::newRow("admin") << "admin" << int(DeleteOperatorResult::AdminRefused) << "";
    // admin is protected in whatever case it is typed here, while other names have to match
    // exactly: "zhang" below does not find "Zhang".
    QTest::newRow("ADMIN") << "ADMIN" << int(DeleteOperatorResult::AdminRefused) << "";
    QTest::newRow("other letter case") << "zhang" << int(DeleteOperatorResult::NotFound) << "";
    QTest::newRow("part of a name") << "张" << int(DeleteOperatorResult::NotFound) << "";
    // The trailing blank keeps this from being taken for admin, but it matches no row either, so
    // admin's row survives.
    QTest::newRow("admin with a blank") << "admin " << int(DeleteOperatorResult::NotFound) << "";
}

void tst_Operators::deleteOperator()
{
    QFETCH(QString, name);
    QFETCH(int, result);
    QFETCH(QString, gone);
    OperatorsFixture f;
    // Taken before the deletion, so the comparison covers the other persons and their order, not
    // just the one who goes.
    QStringList expected = f.names();
    expected.removeAll(gone);
    QCOMPARE(int(exchange::DeleteOperator(f.db(), name)), result);
    QCOMPARE(f.names(), expected);
}

// SetRight gets no name: it writes to the row on which the recordset stands, so the caller has to
// seek first.
void tst_Operators::setRight()
{
    OperatorsFixture f;
    auto users = f.db().openRecordset(QStringLiteral("Users"), dao::RecordsetType::Table);
    // seek searches the index in use, so the index must be set before it.
    users->setIndex(QStringLiteral("姓名"));
    QVERIFY(users->seek(QStringLiteral("="), QStringLiteral("张三")));
    exchange::SetRight(*users, QStringLiteral("入库单"), true);
    exchange::SetRight(*users, QStringLiteral("销售单"), false);
    QCOMPARE(f.value(QStringLiteral("张三"), QStringLiteral("入库单")).toBool(), true);
    QCOMPARE(f.value(QStringLiteral("张三"), QStringLiteral("销售单")).toBool(), false);
    QCOMPARE(f.value(QStringLiteral("Zhang"), QStringLiteral("入库单")).toBool(), false);
    // The recordset still stands on 张三 after two writes, so several rights can be stored after one
    // seek.
    QCOMPARE(users->field(QStringLiteral("姓名")).toString(), QStringLiteral("张三"));
}

void tst_Operators::changeOperator_data()
{
    QTest::addColumn<int>("openWindows");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("operatorAfter");
    QTest::addColumn<QStringList>("seatsAfter");

    const QString here = os::ComputerName();
    // Seats read as operator@computer: admin at this one, 张三 at the other.
    const QStringList unchanged = {QStringLiteral("admin@") + here, QStringLiteral("张三@") + test::OtherComputer};
    const int changed = int(ChangeOperatorResult::Changed);
    const int wrong = int(ChangeOperatorResult::WrongPassword);
    // The seat's row stays as the login wrote it; another computer's row of the new name too.
    QTest::newRow("right password") << 0 << "张三" << "abc" << changed << "张三" << unchanged;
    QTest::newRow("quotes") << 0 << "O'Brien" << "x'y" << changed << "O'Brien" << unchanged;
    QTest::newRow("wrong password") << 0 << "张三" << "abd" << wrong << "admin" << unchanged;
    QTest::newRow("password in other case") << 0 << "张三" << "ABC" << wrong << "admin" << unchanged;
    // 李四 has no stored password, and an empty entry must not pass as equal to that.
    QTest::newRow("no password stored, empty given") << 0 << "李四" << "" << wrong << "admin" << unchanged;
    // The password is right, so only the open window can be the reason for the refusal.
    QTest::newRow("windows open") << 1 << "张三" << "abc" << int(ChangeOperatorResult::WindowsOpen) << "admin"
                                  << unchanged;
}

void tst_Operators::changeOperator()
{
    QFETCH(int, openWindows);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, result);
    QFETCH(QString, operatorAfter);
    QFETCH(QStringList, seatsAfter);
    OperatorsFixture f;
    data::session().OpenWindowCount = openWindows;

    QCOMPARE(int(exchange::ChangeOperator(name, password)), result);
    QCOMPARE(data::session().CurrentOperator, operatorAfter);
    // The rights in force are those of the operator now named, whatever happened.
    QCOMPARE(f.rightsRow(), operatorAfter);
    // The panel is written on success alone; otherwise it still holds the fixture's marker.
    QCOMPARE(f.frame.panel, result == int(ChangeOperatorResult::Changed) ? operatorAfter
                                                                          : QStringLiteral("<untouched>"));
    QCOMPARE(f.seats(), seatsAfter);
    // admin holds 入库单 and 张三 does not, so a false answer shows that the rights now come from the
    // new operator's row.
    if (operatorAfter == QLatin1String("张三"))
        QVERIFY(!data::HasRight(QStringLiteral("入库单")));
}

void tst_Operators::changeOperatorToDeletedPerson()
{
    OperatorsFixture f;
    QVERIFY(exchange::OperatorStillExists(QStringLiteral("张三")));
    // Asking whether 张三 exists must not move the rights row away from the current operator.
    QCOMPARE(f.rightsRow(), QStringLiteral("admin"));
    f.db().execute(QStringLiteral("DELETE FROM \"Users\" WHERE \"姓名\" = '张三'"));
    QVERIFY(!exchange::OperatorStillExists(QStringLiteral("张三")));
    // "abc" was the right password until the row went, so a missing person is told apart from a
    // wrong password.
    QCOMPARE(exchange::ChangeOperator(QStringLiteral("张三"), QStringLiteral("abc")), ChangeOperatorResult::NotFound);
    QCOMPARE(data::session().CurrentOperator, QStringLiteral("admin"));
    QCOMPARE(f.rightsRow(), QStringLiteral("admin"));
}

QTEST_MAIN(tst_Operators)
#include "tst_operators.moc"

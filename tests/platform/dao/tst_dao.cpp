// The database object: opening and its failures, error numbers, transactions, dates,
// collation, schema description, compaction and the check, and the file as other tools see it.

#include "daofixture.h"

#include "platform/dao/connection_p.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/query.h"
#include "platform/dao/sqltext.h"
#include "platform/dao/transaction.h"
#include "platform/dao/workspace.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace qz::dao;
using daotest::errorOf;
using daotest::Fixture;

using Action = std::function<void(Database &)>;
Q_DECLARE_METATYPE(Action)

class tst_Dao : public QObject
{
    Q_OBJECT

private slots:
    void openFailures_data();
    void openFailures();
    void connectionSettings_data();
    void connectionSettings();
    void statementErrors_data();
    void statementErrors();
    void engineErrorsInChinese_data();
    void engineErrorsInChinese();
    void nestedTransactions();
    void forEachRowReadsForwardAndStops();
    void preparedQueryRunsAgain();
    void failedStatementLeavesFileUnchanged();
    void transactionGuard();
    void workspaceForwardsTransactions();
    void datesRoundTripAndCompare();
    void zhCollationOrdersByPinyin();
    void likeEscapingMatchesLiterally();
    void quoteIdentifier_data();
    void quoteIdentifier();
    void schemaDescription();
    void addColumnUsesDeclaredType();
    void columnsFollowEveryChange();
    void keptStatementsLeaveRoomForRuns();
    void compaction();
    void compactionFromOpenedFile();
    void compactionRefusedOnReadOnly();
    void engineRollbackEndsTheTransaction();
    void invalidDateIsNull();
    void integrityCheck();
    void readableBySqlcipherClient();
    void connectionHeldByStaticClosesAtExit();
    void heldAtExitChild();
};

void tst_Dao::openFailures_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("number");

    QTest::newRow("wrong key") << QByteArray("fixture") << QStringLiteral("wrong") << ErrorNumber::WrongPassword;
    QTest::newRow("missing file") << QByteArray() << daotest::Key << ErrorNumber::FileNotFound;
    QTest::newRow("empty file") << QByteArray("empty") << daotest::Key << ErrorNumber::UnrecognizedFormat;
    QTest::newRow("plaintext database") << QByteArray("plain") << daotest::Key << ErrorNumber::UnrecognizedFormat;
    QTest::newRow("text file") << QByteArray("text") << daotest::Key << ErrorNumber::UnrecognizedFormat;
}

void tst_Dao::openFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(int, number);

    Fixture f;
    f.db->close();
    QString path = f.path;
    if (content.isEmpty()) {
        path = f.dir.filePath(QStringLiteral("none.dat"));
    } else if (content != "fixture") {
        path = f.dir.filePath(QStringLiteral("other.dat"));
        if (content == "plain") {
            // An unencrypted database of the same engine.
            auto plain = Database::create(path, QString());
            plain->execute(QStringLiteral("CREATE TABLE t(a)"));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (content == "text")
                file.write("编号,名称\n1010001,阿莫西林\n");
        }
    }
    QCOMPARE(errorOf([&] { Database::open(path, key); }), number);
}

// What every connection is opened with, for a new file and an existing one: foreign keys,
// a rollback journal (the file may sit on a shared folder), full sync, and a page cache fit
// for a large file (a page that leaves the cache is decrypted again when next read).
void tst_Dao::connectionSettings_data()
{
    QTest::addColumn<QString>("pragma");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("foreign keys") << "foreign_keys" << QVariant(1);
    QTest::newRow("rollback journal") << "journal_mode" << QVariant("delete");
    QTest::newRow("full sync") << "synchronous" << QVariant(2);
    QTest::newRow("32 MB page cache") << "cache_size" << QVariant(-32768);
}

void tst_Dao::connectionSettings()
{
    QFETCH(QString, pragma);
    QFETCH(QVariant, value);
    Fixture f;
    for (const bool reopened : {false, true}) {
        if (reopened)
            f.reopen();
        QCOMPARE(f.db->scalar(QStringLiteral("PRAGMA ") + pragma).toString(), value.toString());
    }
}

void tst_Dao::statementErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<int>("number");

    const QString insertDrug = QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\") VALUES(?,?)");
    QTest::newRow("duplicate code") << insertDrug << QVariantList{QStringLiteral("1010001"), QStringLiteral("x")}
                                    << ErrorNumber::DuplicateKey;
    QTest::newRow("duplicate code, other case")
        << QStringLiteral("INSERT INTO \"入库资料\"(\"单号\") VALUES(?)") << QVariantList{QStringLiteral("rk2403050")}
        << ErrorNumber::DuplicateKey;
    QTest::newRow("delete a drug still on a line")
        << QStringLiteral("DELETE FROM \"药品名录\" WHERE \"编号\" = ?") << QVariantList{QStringLiteral("1010001")}
        << ErrorNumber::RelatedRecords;
    QTest::newRow("re-key a header that has lines")
        << QStringLiteral("UPDATE \"入库资料\" SET \"单号\" = ? WHERE \"单号\" = ?")
        << QVariantList{QStringLiteral("RK9"), QStringLiteral("RK2403050")} << ErrorNumber::RelatedRecords;
    QTest::newRow("line naming no drug")
        << QStringLiteral("INSERT INTO \"入库药品\" VALUES(?,?,?,?)")
        << QVariantList{QStringLiteral("RK2403050"), QStringLiteral("9999999"), 1, 2} << ErrorNumber::NoRelatedRecord;
    QTest::newRow("line moved to no drug")
        << QStringLiteral("UPDATE \"入库药品\" SET \"编号\" = ?") << QVariantList{QStringLiteral("9999999")}
        << ErrorNumber::NoRelatedRecord;
    QTest::newRow("no table") << QStringLiteral("SELECT * FROM \"AutoNum\"") << QVariantList{} << ErrorNumber::TableNotFound;
    // (A double-quoted unknown name in a SELECT list is taken as a string by this engine.)
    QTest::newRow("no column") << QStringLiteral("UPDATE \"药品名录\" SET \"商品名\" = ?") << QVariantList{1}
                               << ErrorNumber::ItemNotFound;
    QTest::newRow("no column to insert into") << QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"商品名\") VALUES(?,?)")
                                              << QVariantList{QStringLiteral("9"), 1} << ErrorNumber::ItemNotFound;
    QTest::newRow("no column in a condition") << QStringLiteral("SELECT * FROM \"药品名录\" WHERE 商品名 = 1")
                                              << QVariantList{} << ErrorNumber::ItemNotFound;
    QTest::newRow("required left null") << insertDrug << QVariantList{QVariant(), QStringLiteral("x")}
                                        << ErrorNumber::FieldRequired;
}

void tst_Dao::statementErrors()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    QFETCH(int, number);

    Fixture f;
    const QStringList before = f.dump();
    QCOMPARE(errorOf([&] { f.db->execute(sql, params); }), number);
    QCOMPARE(f.dump(), before);
}

// The clerk reads the description of every error the layer maps, in Chinese, naming what the
// engine names (the index, the table, the column); the number stays the one the windows test.
// Whether the file itself refused (read-only or replaced, full, closed), whatever the statement
// wrote, is told apart from what the statement's values or the program's own text met.
void tst_Dao::engineErrorsInChinese_data()
{
    QTest::addColumn<QString>("file"); // "read-only", "full" (no page more), else as it is
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("byFile");
    QTest::newRow("duplicate key") << "" << "INSERT INTO \"入库资料\"(\"单号\") VALUES('RK2403050')" << 3022
                                   << "重复的值：入库资料.单号 已有相同的记录。" << false;
    QTest::newRow("read-only file") << "read-only" << "DELETE FROM \"入库资料\"" << 3027
                                    << "数据文件是只读的或已被其他程序替换，不能写入。请关闭本程序后重新打开。" << true;
    QTest::newRow("full disk") << "full" << "INSERT INTO \"入库资料\"(\"单号\", \"备注\") VALUES('RK1', hex(zeroblob(20000)))"
                               << 3000 << "磁盘已满，数据没有保存。" << true;
    QTest::newRow("no table") << "" << "SELECT * FROM \"无此表\"" << 3078 << "找不到表 '无此表'。" << false;
    // What is missing, in which table of which file.
    QTest::newRow("no column") << "" << "INSERT INTO \"入库资料\"(\"无此列\") VALUES(1)" << 3265
                               << "在此集合中找不到项目：无此列（表'入库资料'，文件'%1'）" << false;
    QTest::newRow("no column in a query") << "" << "SELECT [编号x] FROM \"入库资料\" WHERE 1" << 3265
                                          << "在此集合中找不到项目：编号x（表'入库资料'，文件'%1'）" << false;
    // The engine's own words ("no such database") go to standard error, not to the clerk.
    QTest::newRow("engine's words") << "" << "DETACH DATABASE \"无此库\"" << 3000 << "数据库引擎不能执行此操作（1）。" << false;
}

void tst_Dao::engineErrorsInChinese()
{
    QFETCH(QString, file);
    QFETCH(QString, sql);
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(bool, byFile);
    Fixture f;
    if (file == QLatin1String("read-only"))
        f.db = Database::open(f.path, daotest::Key, true);
    if (file == QLatin1String("full"))
        f.db->execute(QStringLiteral("PRAGMA max_page_count = %1").arg(f.db->scalar(QStringLiteral("PRAGMA page_count")).toInt()));
    try {
        f.db->execute(sql);
        QFAIL("no error");
    } catch (const EngineError &e) {
        QCOMPARE(e.number(), number);
        QCOMPARE(e.text(), text.contains(QLatin1String("%1")) ? text.arg(f.path) : text);
        QVERIFY(QString::fromUtf8(e.what()).contains(QString::number(number)));
        QCOMPARE(e.refusedByFile(), byFile);
    }
    f.db->close();
    try {
        f.db->execute(QStringLiteral("SELECT 1"));
        QFAIL("no error");
    } catch (const EngineError &e) {
        QCOMPARE(e.number(), ErrorNumber::ObjectInvalid);
        QVERIFY(e.refusedByFile()); // the data objects closed under the statement
    }
}

void tst_Dao::forEachRowReadsForwardAndStops()
{
    Fixture f;
    QStringList codes;
    f.db->forEachRow(QStringLiteral("SELECT \"编号\", \"上限\" FROM \"药品名录\" WHERE \"编号\" >= ? ORDER BY \"编号\""),
                     {QStringLiteral("1010001")}, [&](const QVariantList &row) {
                         codes << row.at(0).toString();
                         return codes.size() < 2; // stops after the second row
                     });
    QCOMPARE(codes, (QStringList{QStringLiteral("1010001"), QStringLiteral("1010002")}));
    // The statement is finished: a writer on another connection is not kept out by it.
    auto other = Database::open(f.path, daotest::Key);
    other->execute(QStringLiteral("UPDATE \"药品名录\" SET \"上限\" = 1"));
}

void tst_Dao::preparedQueryRunsAgain()
{
    Fixture f;
    f.db->execute(QStringLiteral("UPDATE \"药品名录\" SET \"进货日期\" = '2026-03-09 00:00:00' WHERE \"编号\" = '1010002'"));
    const QString byCode = QStringLiteral("SELECT \"编号\", \"整散比\", \"上限\", \"进货日期\" FROM \"药品名录\" WHERE \"编号\" = ?");
    {
        Query q(*f.db, byCode);
        // Each binding starts a new run, even while the last one still stands on a row.
        for (const QString &code : {QStringLiteral("1010001"), QStringLiteral("1010002")}) {
            q.bind(1, code);
            QVERIFY(q.next());
            QCOMPARE(q.text(0), code);
            // Typed as scalar() types them: a double, a whole number, a date and time.
            for (int column = 1; column < q.columnCount(); ++column) {
                const QVariant scalar = f.db->scalar(
                    QStringLiteral("SELECT \"%1\" FROM \"药品名录\" WHERE \"编号\" = ?").arg(q.columnName(column)), {code});
                QCOMPARE(q.value(column).typeId(), scalar.typeId());
                QCOMPARE(q.value(column), scalar);
            }
        }
        q.bind(1, QStringLiteral("none"));
        QVERIFY(!q.next());
    }

    // A null QString is an empty text, as Database binds it, not Null.
    Query isEmpty(*f.db, QStringLiteral("SELECT ? = ''"));
    isEmpty.bind(1, QString());
    QVERIFY(isEmpty.next());
    QCOMPARE(isEmpty.number(0), 1.0);

    // A write: the rows it changed, and the recordsets told of it.
    const quint64 stamp = f.db->dataStamp();
    Query raise(*f.db, QStringLiteral("UPDATE \"药品名录\" SET \"上限\" = \"上限\" + 1 WHERE \"编号\" = ?"));
    raise.bind(1, QStringLiteral("1010003"));
    QVERIFY(!raise.next());
    QCOMPARE(raise.changes(), 1);
    QVERIFY(f.db->dataStamp() != stamp);

    // The columns of a kept statement, read after its first row, are those of the table now.
    const QString all = QStringLiteral("SELECT * FROM \"入库资料\" WHERE \"单号\" = ?");
    f.db->execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\") VALUES ('RK1')"));
    {
        Query before(*f.db, all);
        before.bind(1, QStringLiteral("RK1"));
        QVERIFY(before.next());
        QCOMPARE(before.columnCount(), 3);
    }
    FieldInfo keeper;
    keeper.name = QStringLiteral("仓管员");
    keeper.size = 20;
    f.db->addColumn(QStringLiteral("入库资料"), keeper);
    Query after(*f.db, all);
    after.bind(1, QStringLiteral("RK1"));
    QVERIFY(after.next());
    QCOMPARE(after.columnCount(), 4);
    QCOMPARE(after.columnName(3), QStringLiteral("仓管员"));
    QVERIFY(after.isNull(3));
}

void tst_Dao::nestedTransactions()
{
    Fixture f;
    const QString setLimit = QStringLiteral("UPDATE \"药品名录\" SET \"上限\" = ? WHERE \"编号\" = ?");
    const QString limitOf = QStringLiteral("SELECT \"上限\" FROM \"药品名录\" WHERE \"编号\" = ?");

    f.db->beginTrans();
    f.db->execute(setLimit, {1, QStringLiteral("1010001")});
    f.db->beginTrans();
    f.db->execute(setLimit, {2, QStringLiteral("1010002")});
    f.db->rollback(); // inner level only
    QCOMPARE(f.db->transactionLevel(), 1);
    f.db->commitTrans();
    f.reopen();
    QCOMPARE(f.db->scalar(limitOf, {QStringLiteral("1010001")}).toInt(), 1);
    QCOMPARE(f.db->scalar(limitOf, {QStringLiteral("1010002")}).toInt(), 50);

    const QStringList before = f.dump();
    f.db->beginTrans();
    f.db->execute(setLimit, {7, QStringLiteral("1010001")});
    f.db->beginTrans();
    f.db->execute(setLimit, {8, QStringLiteral("1010002")});
    f.db->commitTrans(); // inner work joins the outer transaction
    f.db->rollback();    // and goes with it
    QCOMPARE(f.db->transactionLevel(), 0);
    f.reopen();
    QCOMPARE(f.dump(), before);

    QCOMPARE(errorOf([&] { f.db->commitTrans(); }), ErrorNumber::NoTransaction);
    QCOMPARE(errorOf([&] { f.db->rollback(); }), ErrorNumber::NoTransaction);
}

void tst_Dao::failedStatementLeavesFileUnchanged()
{
    Fixture f;
    const QStringList before = f.dump();
    f.db->beginTrans();
    f.db->execute(QStringLiteral("INSERT INTO \"入库资料\"(\"单号\") VALUES(?)"), {QStringLiteral("RK2403051")});
    f.db->execute(QStringLiteral("INSERT INTO \"入库药品\" VALUES(?,?,?,?)"),
                  {QStringLiteral("RK2403051"), QStringLiteral("1010002"), 5, 1});
    f.db->execute(QStringLiteral("DELETE FROM \"入库资料\" WHERE \"单号\" = ?"), {QStringLiteral("RK2403050")});
    QCOMPARE(errorOf([&] {
                 f.db->execute(QStringLiteral("INSERT INTO \"入库药品\" VALUES(?,?,?,?)"),
                               {QStringLiteral("RK2403051"), QStringLiteral("nope"), 5, 2});
             }),
             ErrorNumber::NoRelatedRecord);
    f.db->rollback();
    f.reopen();
    QCOMPARE(f.dump(), before);
}

void tst_Dao::transactionGuard()
{
    Fixture f;
    const QStringList before = f.dump();
    try {
        Transaction t(*f.db);
        f.db->execute(QStringLiteral("DELETE FROM \"入库资料\""));
        f.db->execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\") VALUES('1010001')"));
        t.commit();
        QFAIL("no error");
    } catch (const EngineError &e) {
        QCOMPARE(e.number(), ErrorNumber::DuplicateKey);
    }
    QCOMPARE(f.db->transactionLevel(), 0);
    QCOMPARE(f.dump(), before);

    {
        Transaction t(*f.db);
        f.db->execute(QStringLiteral("DELETE FROM \"入库资料\""));
        t.commit();
    }
    f.reopen();
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT count(*) FROM \"入库药品\"")).toInt(), 0); // cascaded
}

void tst_Dao::workspaceForwardsTransactions()
{
    Fixture f;
    f.db->close();
    Workspace ws;
    QCOMPARE(ws.name(), QStringLiteral("Ws"));
    QCOMPARE(ws.userName(), QStringLiteral("admin"));
    Database &db = ws.openDatabase(f.path, daotest::Key);
    ws.beginTrans();
    db.execute(QStringLiteral("DELETE FROM \"入库资料\""));
    ws.rollback();
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM \"入库资料\"")).toInt(), 1);
    ws.close();
    QCOMPARE(errorOf([&] { ws.beginTrans(); }), ErrorNumber::ObjectInvalid);
}

void tst_Dao::datesRoundTripAndCompare()
{
    Fixture f;
    const QString insert = QStringLiteral("INSERT INTO \"入库资料\"(\"单号\",\"日期\") VALUES(?,?)");
    f.db->execute(insert, {QStringLiteral("A"), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))});
    f.db->execute(insert, {QStringLiteral("B"), QDate(2024, 3, 6)});
    f.db->execute(insert, {QStringLiteral("C"), QDate(2024, 12, 31)});

    QCOMPARE(f.db->scalar(QStringLiteral("SELECT \"日期\" || '' FROM \"入库资料\" WHERE \"单号\" = 'B'")).toString(),
             QStringLiteral("2024-03-06 00:00:00"));
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT \"日期\" FROM \"入库资料\" WHERE \"单号\" = 'A'")),
             QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))));
    // Day ranges by bound dates: the whole of 5 March up to the start of 7 March.
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT count(*) FROM \"入库资料\" WHERE \"日期\" >= ? AND \"日期\" < ?"),
                          {QDate(2024, 3, 5), QDate(2024, 3, 7)})
                 .toInt(),
             3);
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT \"单号\" FROM \"入库资料\" ORDER BY \"日期\" DESC LIMIT 1")).toString(),
             QStringLiteral("C"));

    auto rs = f.db->openRecordset(QStringLiteral("入库资料"), RecordsetType::Dynaset);
    QVERIFY(rs->findFirst({{QStringLiteral("日期"), CompareOp::Equal, QDate(2024, 3, 6)}}));
    QCOMPARE(rs->field(QStringLiteral("日期")).toDate(), QDate(2024, 3, 6));
    QCOMPARE(rs->field(QStringLiteral("日期")).type(), FieldType::Date);
}

void tst_Dao::zhCollationOrdersByPinyin()
{
    Fixture f;
    auto rs = f.db->openRecordset(
        QStringLiteral("SELECT \"名称\" FROM \"药品名录\" WHERE \"编号\" LIKE '10%' ORDER BY \"名称\" COLLATE ZH DESC"),
        RecordsetType::Snapshot);
    QStringList names;
    for (; !rs->eof(); rs->moveNext())
        names.prepend(rs->field(0).toString());
    QCOMPARE(names, (QStringList{QStringLiteral("阿莫西林"), QStringLiteral("白加黑"), QStringLiteral("张仲景丸")}));
}

void tst_Dao::likeEscapingMatchesLiterally()
{
    Fixture f;
    const QString insert = QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\") VALUES(?,?)");
    f.db->execute(insert, {QStringLiteral("3"), QStringLiteral("50%_off")});
    f.db->execute(insert, {QStringLiteral("4"), QStringLiteral("50xyoff")});
    f.db->execute(insert, {QStringLiteral("5"), QStringLiteral("a\\b")});
    const QString count = QStringLiteral("SELECT count(*) FROM \"药品名录\" WHERE \"名称\" LIKE ? ESCAPE '\\'");
    QCOMPARE(f.db->scalar(count, {escapeLike(QStringLiteral("50%_")) + QLatin1Char('%')}).toInt(), 1);
    QCOMPARE(f.db->scalar(count, {QLatin1Char('%') + escapeLike(QStringLiteral("a\\b"))}).toInt(), 1);
}

void tst_Dao::quoteIdentifier_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("keyword") << QStringLiteral("Index") << QStringLiteral("\"Index\"");
    QTest::newRow("chinese") << QStringLiteral("库房资料") << QStringLiteral("\"库房资料\"");
    QTest::newRow("inner quote") << QStringLiteral("a\"b") << QStringLiteral("\"a\"\"b\"");
}

void tst_Dao::quoteIdentifier()
{
    QFETCH(QString, name);
    QFETCH(QString, quoted);
    QCOMPARE(qz::dao::quoteIdentifier(name), quoted);
    Fixture f;
    f.db->execute(QStringLiteral("CREATE TABLE ") + quoted + QStringLiteral("(x)"));
    QVERIFY(f.db->tableNames().contains(name));
}

void tst_Dao::schemaDescription()
{
    Fixture f;
    QCOMPARE(f.db->tableNames(),
             (QStringList{QStringLiteral("药品名录"), QStringLiteral("入库资料"), QStringLiteral("入库药品")}));

    const QList<FieldInfo> cols = f.db->columns(QStringLiteral("药品名录"));
    QCOMPARE(cols.size(), 9);
    struct Expect { const char *name; FieldType type; int size; bool required; QVariant def; };
    const Expect expected[] = {
        {"编号", FieldType::Text, 7, true, {}},       {"名称", FieldType::Text, 20, false, {}},
        {"整散比", FieldType::Double, 8, false, 1},   {"上限", FieldType::Long, 4, true, 0},
        {"无批号", FieldType::Boolean, 1, false, 0}, {"备注", FieldType::Memo, 0, false, {}},
        {"Dindex", FieldType::Integer, 2, false, {}}, {"折扣", FieldType::Single, 4, false, {}},
        {"进货日期", FieldType::Date, 8, false, {}},
    };
    for (int i = 0; i < cols.size(); ++i) {
        QCOMPARE(cols[i].name, QString::fromUtf8(expected[i].name));
        QCOMPARE(cols[i].type, expected[i].type);
        QCOMPARE(cols[i].size, expected[i].size);
        QCOMPARE(cols[i].required, expected[i].required);
        QCOMPARE(cols[i].defaultValue, expected[i].def);
    }
    const QList<IndexInfo> idx = f.db->indexes(QStringLiteral("药品名录"));
    QCOMPARE(idx.size(), 2);
    QCOMPARE(idx[0].name, QStringLiteral("编号"));
    QCOMPARE(idx[0].sqlName, QStringLiteral("药品名录.编号"));
    QVERIFY(idx[0].unique);
    QCOMPARE(idx[0].columns, QStringList{QStringLiteral("编号")});
    QCOMPARE(idx[1].name, QStringLiteral("名称"));
    QVERIFY(!idx[1].unique);

    QCOMPARE(errorOf([&] { f.db->columns(QStringLiteral("AutoNum")); }), ErrorNumber::TableNotFound);
}

void tst_Dao::addColumnUsesDeclaredType()
{
    Fixture f;
    FieldInfo dosage;
    dosage.name = QStringLiteral("剂型");
    dosage.type = FieldType::Text;
    dosage.size = 35;
    FieldInfo factor;
    factor.name = QStringLiteral("折扣系数");
    factor.type = FieldType::Single;
    f.db->addColumn(QStringLiteral("药品名录"), dosage);
    f.db->addColumn(QStringLiteral("药品名录"), factor);
    const QList<FieldInfo> cols = f.db->columns(QStringLiteral("药品名录"));
    QCOMPARE(cols.at(cols.size() - 2).name, QStringLiteral("剂型"));
    QCOMPARE(cols.at(cols.size() - 2).size, 35);
    QCOMPARE(cols.last().type, FieldType::Single);
    // The new text column compares without regard to case like the others.
    f.db->execute(QStringLiteral("UPDATE \"药品名录\" SET \"剂型\" = 'Tablet'"));
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT count(*) FROM \"药品名录\" WHERE \"剂型\" = 'TABLET'")).toInt(), 4);
}

// The columns a connection keeps follow a column another seat adds, and one of its own that
// a rollback takes back.
void tst_Dao::columnsFollowEveryChange()
{
    Fixture f;
    const QString table = QStringLiteral("入库药品");
    const auto names = [&] {
        QStringList out;
        for (const FieldInfo &c : f.db->columns(table))
            out << c.name;
        return out;
    };
    const QStringList before = names();
    auto other = qz::dao::Database::open(f.path, daotest::Key);
    other->execute(QStringLiteral("ALTER TABLE \"入库药品\" ADD COLUMN \"批号\" TEXT(20)"));
    QCOMPARE(names(), before + QStringList{QStringLiteral("批号")});

    f.db->beginTrans();
    f.db->execute(QStringLiteral("ALTER TABLE \"入库药品\" ADD COLUMN \"效期\" DATETIME"));
    QCOMPARE(names().last(), QStringLiteral("效期"));
    f.db->rollback();
    QCOMPARE(names(), before + QStringList{QStringLiteral("批号")});
}

// A connection with its cache of prepared statements full still runs statements from the
// engine's own small-allocation room: with the engine's default room the kept statements took
// it all, and every run of a statement went to the system allocator.
void tst_Dao::keptStatementsLeaveRoomForRuns()
{
    Fixture f;
    f.db->execute(QStringLiteral("CREATE TABLE \"t\" (\"k\" TEXT PRIMARY KEY, \"v\" DOUBLE)"));
    for (int i = 0; i < 200; ++i)
        f.db->scalar(QStringLiteral("SELECT count(*) FROM \"t\" WHERE \"v\" > %1").arg(i));
    sqlite3 *db = f.db->connection().db;
    int current = 0, missed = 0;
    sqlite3_db_status(db, SQLITE_DBSTATUS_LOOKASIDE_MISS_FULL, &current, &missed, 1);
    f.db->beginTrans();
    for (int i = 0; i < 500; ++i)
        f.db->execute(QStringLiteral("INSERT INTO \"t\" (\"k\", \"v\") VALUES (?, ?)"), {QString::number(i), i * 1.5});
    f.db->commitTrans();
    sqlite3_db_status(db, SQLITE_DBSTATUS_LOOKASIDE_MISS_FULL, &current, &missed, 0);
    QCOMPARE(missed, 0);
}

void tst_Dao::compaction()
{
    Fixture f;
    const QString target = f.dir.filePath(QStringLiteral("qzBackUp.dat"));
    {
        QFile old(target); // an older backup is replaced, not appended to
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old backup");
    }
    f.db->execute(QStringLiteral("PRAGMA user_version = 47"));
    f.db->compactTo(target, QStringLiteral("other key"));
    QCOMPARE(QDir(f.dir.path()).entryList({QStringLiteral("*.compacting")}, QDir::Files), QStringList());
    QCOMPARE(errorOf([&] { Database::open(target, daotest::Key); }), ErrorNumber::WrongPassword);
    auto copy = Database::open(target, QStringLiteral("other key"));
    const QStringList before = f.dump();
    std::swap(copy, f.db);
    QCOMPARE(f.dump(), before);
    QCOMPARE(f.db->scalar(QStringLiteral("PRAGMA user_version")).toInt(), 47);
    QCOMPARE(f.db->indexes(QStringLiteral("药品名录")).size(), 2);
    std::swap(copy, f.db);

    QCOMPARE(errorOf([&] { f.db->compactTo(f.path, daotest::Key); }), ErrorNumber::FileInUse);
    f.db->beginTrans();
    QVERIFY(errorOf([&] { f.db->compactTo(target, daotest::Key); }) != 0);
    f.db->rollback();
}

// The program's own connection is made with open(), which may not create files: the copy
// must still be written, and the staging file must not stay behind.
void tst_Dao::compactionFromOpenedFile()
{
    Fixture f;
    f.reopen();
    const QString target = f.dir.filePath(QStringLiteral("qzBackUp.dat"));
    f.db->compactTo(target, daotest::Key);
    QCOMPARE(QDir(f.dir.path()).entryList({QStringLiteral("*.compacting")}, QDir::Files), QStringList());
    f.db->compactTo(target, daotest::Key); // over the copy of the first run
    const QStringList before = f.dump();
    f.db = Database::open(target, daotest::Key);
    QCOMPARE(f.dump(), before);
}

void tst_Dao::compactionRefusedOnReadOnly()
{
    Fixture f;
    f.db = Database::open(f.path, daotest::Key, true);
    const QString target = f.dir.filePath(QStringLiteral("qzBackUp.dat"));
    QCOMPARE(errorOf([&] { f.db->compactTo(target, daotest::Key); }), ErrorNumber::ReadOnly);
    QVERIFY(!QFile::exists(target));
    QCOMPARE(QDir(f.dir.path()).entryList({QStringLiteral("*.compacting")}, QDir::Files), QStringList());
}

// A conflict clause of ROLLBACK ends the whole transaction inside the engine: what the
// caller writes after it must not be stored on its own, as if no transaction were open.
void tst_Dao::engineRollbackEndsTheTransaction()
{
    Fixture f;
    const QStringList before = f.dump();
    const QString insertHeader = QStringLiteral("INSERT INTO \"入库资料\"(\"单号\") VALUES(?)");
    {
        Transaction t(*f.db);
        f.db->execute(insertHeader, {QStringLiteral("RK1")});
        QCOMPARE(errorOf([&] {
                     f.db->execute(QStringLiteral("INSERT OR ROLLBACK INTO \"入库资料\"(\"单号\") VALUES(?)"),
                                   {QStringLiteral("RK2403050")});
                 }),
                 ErrorNumber::DuplicateKey);
        QVERIFY(errorOf([&] { f.db->execute(insertHeader, {QStringLiteral("RK2")}); }) != 0);
        QVERIFY(errorOf([&] { f.db->beginTrans(); }) != 0);
        QVERIFY(errorOf([&] { t.commit(); }) != 0);
    }
    QCOMPARE(f.db->transactionLevel(), 0);
    f.reopen();
    QCOMPARE(f.dump(), before);
}

// A date that is not set stores Null, never a time without a day.
void tst_Dao::invalidDateIsNull()
{
    Fixture f;
    f.db->execute(QStringLiteral("UPDATE \"入库资料\" SET \"日期\" = ?"), {QDate()});
    QVERIFY(f.db->scalar(QStringLiteral("SELECT \"日期\" FROM \"入库资料\"")).isNull());
    f.db->execute(QStringLiteral("UPDATE \"入库资料\" SET \"日期\" = ?"), {QDateTime()});
    QVERIFY(f.db->scalar(QStringLiteral("SELECT \"日期\" FROM \"入库资料\"")).isNull());
    auto rs = f.db->openRecordset(QStringLiteral("药品名录"), RecordsetType::Dynaset);
    rs->edit();
    rs->field(QStringLiteral("进货日期")).setValue(QDate());
    rs->update();
    QVERIFY(rs->field(QStringLiteral("进货日期")).isNull());
    QVERIFY(f.db->scalar(QStringLiteral("SELECT count(*) FROM \"药品名录\" WHERE \"进货日期\" IS NOT NULL")).toInt() == 0);
}

void tst_Dao::integrityCheck()
{
    Fixture f;
    QVERIFY(f.db->integrityCheck().isEmpty());
    f.db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    f.db->execute(QStringLiteral("INSERT INTO \"入库药品\" VALUES('RK0','0000000',1,1)"));
    const QStringList problems = f.db->integrityCheck();
    QCOMPARE(problems.size(), 2); // no header and no drug
    QVERIFY(problems.first().contains(QStringLiteral("入库药品")));
}

void tst_Dao::readableBySqlcipherClient()
{
    const QString client = QStringLiteral("/usr/bin/sqlcipher");
    if (!QFile::exists(client))
        QSKIP("sqlcipher command-line client not installed");
    Fixture f;
    f.db->close();
    QProcess p;
    p.start(client, {f.path});
    QVERIFY(p.waitForStarted());
    // The key holds both quote kinds: doubled single quotes in the literal.
    QString key = daotest::Key;
    key.replace(QLatin1Char('\''), QStringLiteral("''"));
    // The page size cannot be read from an encrypted file: the client is told the one it has.
    p.write(QStringLiteral("PRAGMA key='%1';\nPRAGMA cipher_page_size = %2;\n"
                           "SELECT \"名称\" FROM \"药品名录\" WHERE \"编号\" = '1010002';\n")
                .arg(key)
                .arg(Database::DataPageSize)
                .toUtf8());
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished());
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("白加黑"));
}

// A connection kept in a static object made before the first open is closed by the exit
// handlers, after everything made later is gone: the engine and the registry of open files
// must still be there for it.
void tst_Dao::connectionHeldByStaticClosesAtExit()
{
    QTemporaryDir dir;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QZ_HELD_AT_EXIT"), dir.filePath(QStringLiteral("held.dat")));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("heldAtExitChild")});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("held.dat"))));
}

void tst_Dao::heldAtExitChild()
{
    const QString path = qEnvironmentVariable("QZ_HELD_AT_EXIT");
    if (path.isEmpty())
        QSKIP("run by connectionHeldByStaticClosesAtExit in a process of its own");
    static std::unique_ptr<Database> held;
    held = Database::create(path, daotest::Key);
    held->execute(QStringLiteral("CREATE TABLE t (a)"));
}

QTEST_GUILESS_MAIN(tst_Dao)
#include "tst_dao.moc"

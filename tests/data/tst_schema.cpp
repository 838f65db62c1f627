// The data file as written for a new installation: keys, named indexes, relations and the
// columns each older version lacks.
#include "data/passwords.h"
#include "data/documentkinds.h"
#include "data/schema.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "support/testhome.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace qz;

namespace {

// The caller owns the database. Where a TestHome is a local too, it is declared first, so that the
// database is closed before the home goes.
std::unique_ptr<dao::Database> openMain(const QString& path)
{
    return dao::Database::open(path, data::MainPassword());
}

// Turns a thrown engine error into its number, and 0 means that the call went through. Other
// exceptions are not caught here and end the test.
int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const dao::EngineError& e) {
        return e.number();
    }
    return 0;
}

// Has to run before addStockIn() or addBatch() names the code, since the relations refuse a line
// or batch of an unknown drug. The units and the ratio are fixed because no test here looks at
// them.
void addDrug(dao::Database& db, const QString& code, const QString& name, const QString& pinyin)
{
    db.execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"拼音码\", \"整量单位\", \"散量单位\", \"整散比\") "
                              "VALUES (?, ?, ?, '盒', '支', 10)"),
               {code, name, pinyin});
}

// Writes the header first, then a single line under the same number. If the number is taken, the
// first statement throws and no line is written. Store room 01 need not exist: relations() adds it
// only after calling this.
void addStockIn(dao::Database& db, const QString& number, const QString& drug)
{
    db.execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\", \"日期\", \"库房\") VALUES (?, ?, '01')"),
               {number, QDate(2026, 12, 12)});
    db.execute(QStringLiteral("INSERT INTO \"入库药品\" (\"单号\", \"Dindex\", \"编号\", \"批号\", \"数量\") VALUES (?, 1, ?, 'B1', 5)"),
               {number, drug});
}

// The Index value joins store room, drug code, batch and price: 01, 1010001, B01 and 12 give
// "011010001B0112". The price in the key must agree with the 12 in the 进价 column.
void addBatch(dao::Database& db, const QString& drug, const QString& batch)
{
    db.execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"批号\", \"数量\", \"进价\") "
                              "VALUES (?, '01', ?, ?, 10, 12)"),
               {QStringLiteral("01") + drug + batch + QStringLiteral("12"), drug, batch});
}

} // namespace

// Each test builds its own data file in its own TestHome, so rows written by one are not seen by
// another and the order of the tests does not matter.
class tst_Schema : public QObject {
    Q_OBJECT

private slots:
    void newFileOpensOnlyWithMainKey();
    void newFileHoldsItsOneRowTablesAndAdmin();
    void otherClientReadsTheFile();
    void seekByNamedIndexes_data();
    void seekByNamedIndexes();
    void relations();
    void olderVersionsLackLaterColumns_data();
    void olderVersionsLackLaterColumns();
    void everyLineTableHasItsQuantityColumn();
};

// The opening with the main key comes first: it proves that the file is sound, so the refusals
// after it are down to the key.
void tst_Schema::newFileOpensOnlyWithMainKey()
{
    test::TestHome home;
    const QString path = home.makeDataFile();
    QVERIFY(openMain(path)->isOpen());
    QCOMPARE(errorOf([&] { dao::Database::open(path, data::FallbackPassword()); }), 3031);
    QCOMPARE(errorOf([&] { dao::Database::open(path, QString()); }), 3031);
    // The file is already there, and writing a new one over it must fail instead of replacing the
    // data.
    QCOMPARE(errorOf([&] { data::WriteNewDataFile(path); }), 3204);
}

void tst_Schema::newFileHoldsItsOneRowTablesAndAdmin()
{
    test::TestHome home;
    const QDate today(2026, 12, 12);
    // A fixed date makes the stored values predictable: 12 December 2026 gives the month "2612",
    // year before month with two digits each. With no version named, the file comes out as 4.7.
    auto db = openMain(home.makeDataFile({}, QStringLiteral("qzData.dat"), {}, today));
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM \"System\"")).toInt(), 1);
    QCOMPARE(db->scalar(QStringLiteral("SELECT \"Ver\" FROM \"System\"")).toString(), QStringLiteral("4.7"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT \"Month\" FROM \"System\"")).toString(), QStringLiteral("2612"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM \"AutoNum\"")).toInt(), 1);
    QCOMPARE(db->scalar(QStringLiteral("SELECT \"入库资料\" + \"药品销售\" FROM \"AutoNum\"")).toInt(), 0);
    QCOMPARE(db->scalar(QStringLiteral("SELECT \"Date\" FROM \"AutoNum\"")).toDate(), today);

    auto users = db->openRecordset(QStringLiteral("Users"), dao::RecordsetType::Dynaset);
    QCOMPARE(users->recordCount(), 1);
    QCOMPARE(users->field(QStringLiteral("姓名")).toString(), QStringLiteral("admin"));
    QCOMPARE(users->field(QStringLiteral("PWD")).toString(), QString::fromLatin1(data::InitialAdminPassword));
    QVERIFY(users->field(QStringLiteral("是操作员")).toBool());
    // The right is passed on as the message, so a failure names the column that is not set.
    for (const char* right : {"基本资料", "药品名录", "计划单", "入库单", "请领单", "报损单", "调拨单", "盘点单",
                              "销售单", "资料查看", "月结数据", "打印操作"})
        QVERIFY2(users->field(QString::fromUtf8(right)).toBool(), right);
}

// Reads the file with the sqlcipher command-line client, so that a mistake shared by this
// program's own writing and reading cannot go unnoticed.
void tst_Schema::otherClientReadsTheFile()
{
    // The client is optional: where it is not installed the test is skipped and does not fail.
    const QString cli = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (cli.isEmpty())
        QSKIP("the sqlcipher command-line client is not installed");
    test::TestHome home;
    const QString path = home.makeDataFile();
    QProcess p;
    p.start(cli, {path});
    QVERIFY(p.waitForStarted());
    // The page size cannot be read from an encrypted file: the client is told the one it has.
    p.write(QStringLiteral("PRAGMA key='%1';\nPRAGMA cipher_page_size = %2;\nSELECT Ver FROM System;\nSELECT 姓名 FROM Users;\n")
                .arg(data::MainPassword())
                .arg(dao::Database::DataPageSize)
                .toUtf8());
    // The client reads its statements from standard input and quits at the end of it. Left open,
    // the channel would keep it waiting until the 30 seconds below run out.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // The error output goes into the message, since a refused key or page size would show up there
    // and not among the results.
    QVERIFY2(out.contains(QStringLiteral("4.7")) && out.contains(QStringLiteral("admin")),
             qPrintable(out + QString::fromUtf8(p.readAllStandardError())));
}

// An empty expected code stands for a seek that must find nothing.
void tst_Schema::seekByNamedIndexes_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expectCode");

    QTest::newRow("药品名录.编号") << "药品名录" << "编号" << "1010002" << "1010002";
    QTest::newRow("药品名录.名称") << "药品名录" << "名称" << "阿莫西林胶囊" << "1010001";
    QTest::newRow("药品名录.拼音码") << "药品名录" << "拼音码" << "BLMS" << "1010002";
    // The index on the pinyin code ignores case: the stored value is "BLMS".
    QTest::newRow("药品名录.拼音码 any case") << "药品名录" << "拼音码" << "blms" << "1010002";
    // Despite its name, this index of FCKC takes the same joined key as Index, not the bare drug
    // code.
    QTest::newRow("FCKC.编号") << "FCKC" << "编号" << "011010002K0512" << "1010002";
    QTest::newRow("FCKC.Index") << "FCKC" << "Index" << "011010001B0112" << "1010001";
    // The stored key ends in the price 12. Without it the rest is only a prefix, and an "=" seek
    // must not accept that.
    QTest::newRow("FCKC missing") << "FCKC" << "Index" << "011010001B01" << "";
}

void tst_Schema::seekByNamedIndexes()
{
    QFETCH(QString, table);
    QFETCH(QString, index);
    QFETCH(QString, key);
    QFETCH(QString, expectCode);

    test::TestHome home;
    auto db = openMain(home.makeDataFile());
    addDrug(*db, QStringLiteral("1010001"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("AMXLJN"));
    addDrug(*db, QStringLiteral("1010002"), QStringLiteral("布洛芬缓释胶囊"), QStringLiteral("BLMS"));
    addBatch(*db, QStringLiteral("1010001"), QStringLiteral("B01"));
    addBatch(*db, QStringLiteral("1010002"), QStringLiteral("K05"));

    // Seek works on the current index of a table-type recordset, so both the type and setIndex()
    // have to come before it.
    auto rs = db->openRecordset(table, dao::RecordsetType::Table);
    rs->setIndex(index);
    const bool found = rs->seek(QStringLiteral("="), key);
    QCOMPARE(found, !expectCode.isEmpty());
    // noMatch() must say the opposite of the return value. The field is read only after a hit, as
    // a miss leaves no record to read from.
    QCOMPARE(rs->noMatch(), expectCode.isEmpty());
    if (found)
        QCOMPARE(rs->field(QStringLiteral("编号")).toString(), expectCode);
}

// The steps build on each other: the drugs are renamed halfway, so later statements use 1010009
// and 1010008. Drug 1010001 is held by a document line, 1010002 by a batch row and 1010003 by
// nothing.
void tst_Schema::relations()
{
    test::TestHome home;
    auto db = openMain(home.makeDataFile());
    addDrug(*db, QStringLiteral("1010001"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("AMXLJN"));
    addDrug(*db, QStringLiteral("1010002"), QStringLiteral("布洛芬缓释胶囊"), QStringLiteral("BLMS"));
    addDrug(*db, QStringLiteral("1010003"), QStringLiteral("维生素C片"), QStringLiteral("WSSCP"));
    addStockIn(*db, QStringLiteral("RK2612120"), QStringLiteral("1010001"));
    addBatch(*db, QStringLiteral("1010002"), QStringLiteral("K05"));

    const auto count = [&](const char* sql) { return db->scalar(QString::fromUtf8(sql)).toInt(); };

    // A drug named by a line or by a batch row cannot go; one named nowhere can.
    QCOMPARE(errorOf([&] { db->execute(QStringLiteral("DELETE FROM \"药品名录\" WHERE \"编号\" = '1010001'")); }), 3200);
    // This drug has no document line, so here the batch row alone must block the deletion.
    QCOMPARE(errorOf([&] { db->execute(QStringLiteral("DELETE FROM \"药品名录\" WHERE \"编号\" = '1010002'")); }), 3200);
    QCOMPARE(errorOf([&] { db->execute(QStringLiteral("DELETE FROM \"药品名录\" WHERE \"编号\" = '1010003'")); }), 0);

    // A line or batch of a drug that is not in the catalogue is refused.
    QCOMPARE(errorOf([&] { addBatch(*db, QStringLiteral("9999999"), QStringLiteral("X")); }), 3201);

    // A new code carries into the batch rows and the lines.
    db->execute(QStringLiteral("UPDATE \"药品名录\" SET \"编号\" = '1010009' WHERE \"编号\" = '1010001'"));
    // The count is 1 because addStockIn() wrote one line for this drug, and it has to follow the
    // rename by itself.
    QCOMPARE(count("SELECT COUNT(*) FROM \"入库药品\" WHERE \"编号\" = '1010009'"), 1);
    db->execute(QStringLiteral("UPDATE \"药品名录\" SET \"编号\" = '1010008' WHERE \"编号\" = '1010002'"));
    QCOMPARE(count("SELECT COUNT(*) FROM \"FCKC\" WHERE \"编号\" = '1010008'"), 1);

    // One number, one document.
    QCOMPARE(errorOf([&] { addStockIn(*db, QStringLiteral("RK2612120"), QStringLiteral("1010009")); }), 3022);
    // Document numbers that differ only in case count as the same number.
    QCOMPARE(errorOf([&] { addStockIn(*db, QStringLiteral("rk2612120"), QStringLiteral("1010009")); }), 3022);

    // Deleting a header takes its lines with it.
    db->execute(QStringLiteral("DELETE FROM \"入库资料\" WHERE \"单号\" = 'RK2612120'"));
    // The refused documents above left no lines behind, so the table is empty once the one header
    // is gone.
    QCOMPARE(count("SELECT COUNT(*) FROM \"入库药品\""), 0);

    // Master codes and names are unique.
    db->execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '西药库')"));
    // The code 02 is still free, so it is the repeated name alone that is refused. The next check
    // does the same with user code 9 and the name admin.
    QCOMPARE(errorOf([&] { db->execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('02', '西药库')")); }), 3022);
    QCOMPARE(errorOf([&] { db->execute(QStringLiteral("INSERT INTO \"Users\" (\"编号\", \"姓名\") VALUES ('9', 'admin')")); }), 3022);
}

// Columns add up from version to version: 4.3 has 剂型, 4.6 has 折扣系数 as well, and 4.7 also has 商品名.
void tst_Schema::olderVersionsLackLaterColumns_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("jiXing");
    QTest::addColumn<bool>("zheKou");
    QTest::addColumn<bool>("shangPinMing");
    QTest::newRow("4.0") << "4.0" << false << false << false;
    QTest::newRow("4.3") << "4.3" << true << false << false;
    QTest::newRow("4.6") << "4.6" << true << true << false;
    QTest::newRow("4.7") << "4.7" << true << true << true;
}

void tst_Schema::olderVersionsLackLaterColumns()
{
    QFETCH(QString, version);
    QFETCH(bool, jiXing);
    QFETCH(bool, zheKou);
    QFETCH(bool, shangPinMing);

    test::TestHome home;
    auto db = openMain(home.makeDataFile(version));
    QCOMPARE(db->scalar(QStringLiteral("SELECT \"Ver\" FROM \"System\"")).toString(), version);
    // Looks the column up in the table's own column list, so a column that is not there gives
    // false and not an engine error.
    const auto has = [&](const QString& table, const QString& column) {
        for (const auto& f : db->columns(table))
            if (f.name == column)
                return true;
        return false;
    };
    QCOMPARE(has(QStringLiteral("药品名录"), QStringLiteral("剂型")), jiXing);
    QCOMPARE(has(QStringLiteral("分销客户"), QStringLiteral("折扣系数")), zheKou);
    QCOMPARE(has(QStringLiteral("药品名录"), QStringLiteral("商品名")), shangPinMing);
    // In the batch table this column is there in each of the versions tested, even in 4.0, where
    // the drug catalogue does not have it yet.
    QVERIFY(has(QStringLiteral("FCKC"), QStringLiteral("剂型")));
}

void tst_Schema::everyLineTableHasItsQuantityColumn()
{
    test::TestHome home;
    auto db = openMain(home.makeDataFile());
    // Walks the program's own list of document kinds, so a kind added there is checked without a
    // change here.
    for (const auto& kind : data::DocumentKinds()) {
        QStringList cols;
        for (const auto& f : db->columns(kind.lineTable))
            cols << f.name;
        QVERIFY2(cols.contains(kind.quantityColumn), qPrintable(kind.lineTable));
        // Checked in both directions: a kind whose lines carry a batch needs the column, and one
        // whose lines do not must not have it.
        QCOMPARE(cols.contains(QStringLiteral("批号")), kind.linesCarryBatch);
        QVERIFY(cols.contains(QStringLiteral("Dindex")));
    }
}

// No widgets are used, so a core application without a display is enough.
QTEST_GUILESS_MAIN(tst_Schema)
#include "tst_schema.moc"

// The document exchange file end to end: a stored document written to a .dj file in one data
// file and read into another, against golden cases kept as data (tests/fixtures/exchange/<case>/
// case.json: the rows of both files, the questions' answers, the alerts and the rows expected
// afterwards); the writer's failures; and files the reader must refuse, crafted and fuzzed,
// none of which changes the data file.
//
// case.json: { "kind": "StockIn"|"Sale", "number": "…",
//              "source": {table: [rows]}, "target": {table: [rows]},
//              "answers": ["Yes"|"No", …]      the name-mismatch questions, in line order
//              "expectQuestions": n,           how many were asked (default: all answers)
//              "expectRefusal": "…",           the reader's refusal; "" when a No ends it
//              "expectStored": true, "expectAlerts": [ … ],
//              "after": {table: [rows]} }      rows in table order, compared on the columns listed
//   Dates are "yyyy-MM-dd". A refusal leaves the target file's bytes as they were.
#include "data/exchangefile.h"
#include "data/stockkey.h"
#include "data/importdocument.h"
#include "data/passwords.h"
#include "masterdata/pinyin.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "support/testhelpers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

using namespace qz;
using data::DocumentKind;

namespace {

QJsonObject readCase(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QVariant columnValue(dao::Database& db, const QString& table, const QString& column, const QJsonValue& v)
{
    if (v.isNull())
        return QVariant();
    if (v.isString()) {
        for (const dao::FieldInfo& f : db.columns(table))
            if (f.name == column && f.type == dao::FieldType::Date)
                return QDate::fromString(v.toString(), QStringLiteral("yyyy-MM-dd"));
        return v.toString();
    }
    return v.toVariant();
}

void insertRows(dao::Database& db, const QJsonObject& tables)
{
    // The catalogue and partners first, the lines after their headers.
    static const QStringList order = {QStringLiteral("药品名录"), QStringLiteral("供货单位"), QStringLiteral("分销客户"),
                                      QStringLiteral("入库资料"), QStringLiteral("药品销售"), QStringLiteral("入库药品"),
                                      QStringLiteral("销售药品"), QStringLiteral("FCKC")};
    for (const QString& table : order) {
        for (const QJsonValue& r : tables.value(table).toArray()) {
            const QJsonObject o = r.toObject();
            QStringList names, marks;
            QVariantList params;
            for (auto it = o.begin(); it != o.end(); ++it) {
                names << dao::quoteIdentifier(it.key());
                marks << QStringLiteral("?");
                params << columnValue(db, table, it.key(), it.value());
            }
            db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(dao::quoteIdentifier(table), names.join(','), marks.join(',')),
                       params);
        }
    }
}

bool sameValue(const QVariant& actual, const QJsonValue& expected)
{
    if (expected.isNull())
        return actual.isNull();
    if (expected.isDouble())
        return !actual.isNull() && qAbs(actual.toDouble() - expected.toDouble()) < 1e-9;
    if (actual.typeId() == QMetaType::QDateTime)
        return actual.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd")) == expected.toString();
    return actual.toString() == expected.toString();
}

void compareTables(dao::Database& db, const QJsonObject& after)
{
    for (auto t = after.begin(); t != after.end(); ++t) {
        const QJsonArray rows = t.value().toArray();
        auto rs = db.openRecordset(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(dao::quoteIdentifier(t.key())),
                                   dao::RecordsetType::Snapshot);
        int n = 0;
        for (; !rs->eof(); rs->moveNext(), ++n) {
            QVERIFY2(n < rows.size(), qPrintable(t.key() + QStringLiteral(": more rows than expected")));
            const QJsonObject want = rows[n].toObject();
            for (auto c = want.begin(); c != want.end(); ++c)
                QVERIFY2(sameValue(rs->field(c.key()).value(), c.value()),
                         qPrintable(QStringLiteral("%1 row %2 %3: %4").arg(t.key()).arg(n + 1).arg(c.key(),
                                                                                                 rs->field(c.key()).toString())));
        }
        QCOMPARE(n, rows.size());
    }
}

DocumentKind kindOf(const QString& name)
{
    return name == QLatin1String("Sale") ? DocumentKind::Sale : DocumentKind::StockIn;
}

// A .dj file built by hand with the key, from statements.
QString craft(test::TestHome& home, const QString& name, const QStringList& statements,
              const QString& key = data::MainPassword())
{
    const QString path = home.filePath(name);
    QFile::remove(path);
    auto db = dao::Database::create(path, key);
    for (const QString& s : statements)
        db->execute(s);
    db->close();
    return path;
}

// The sales tables of a good file, as statements; tweak adds or replaces some.
QStringList saleStatements(const QString& headerValues = QStringLiteral("('XS1', '2026-03-10 00:00:00', '客户甲', '01')"),
                           const QString& lineValues = QStringLiteral("('XS1', 1, '2030011', '阿莫西林胶囊', '粒', 2, 'K0508')"))
{
    return {QStringLiteral("CREATE TABLE \"药品销售\" (\"单号\" TEXT(20), \"日期\" DATETIME, \"客户\" TEXT, \"库房\" TEXT)"),
            QStringLiteral("CREATE TABLE \"销售药品\" (\"单号\" TEXT(20), \"Dindex\" INTEGER, \"编号\" TEXT(20), \"名称\" TEXT, "
                           "\"单位\" TEXT(20), \"数量\" DOUBLE, \"批号\" TEXT)"),
            QStringLiteral("INSERT INTO \"药品销售\" VALUES ") + headerValues,
            QStringLiteral("INSERT INTO \"销售药品\" VALUES ") + lineValues};
}

} // namespace

class tst_ExchangeFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    void init() { test::clearAlerts(); }

    void golden_data();
    void golden();
    void writerUnstoredNumberWritesNothing();
    void writerReplacesWholeFile();
    void writtenFileLayout();
    void olderKeyIsRead();
    void refused_data();
    void refused();
    void fuzzedFilesChangeNothing();
    void damagedPageRefused();
    void earlierProgramFilesAreRead();
    void storeRefusesWhatTheReaderWouldNot();
    void storeTakesTotalsFromLines();
};

void tst_ExchangeFile::golden_data()
{
    QTest::addColumn<QString>("dir");
    const QDir root(QStringLiteral(QZ_FIXTURES));
    for (const QString& d : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QTest::newRow(qPrintable(d)) << root.filePath(d);
    QVERIFY(QTest::currentTestFunction());
}

void tst_ExchangeFile::golden()
{
    QFETCH(QString, dir);
    const QJsonObject c = readCase(dir + QStringLiteral("/case.json"));
    QVERIFY(!c.isEmpty());
    const DocumentKind kind = kindOf(c.value("kind").toString());
    const QString number = c.value("number").toString();

    test::SharedDataFile target;
    const QString sourcePath = target.home.makeDataFile(QString(), QStringLiteral("source.dat"));
    const QString dj = data::ExchangeFilePath(target.home.path(), number);
    {
        auto source = dao::Database::open(sourcePath, data::MainPassword());
        insertRows(*source, c.value("source").toObject());
        const data::ExchangeWriteResult w = data::WriteExchangeFile(*source, kind, number, dj);
        QVERIFY2(w.ok, qPrintable(w.message));
    }
    insertRows(target.db(), c.value("target").toObject());
    target.db().close();
    const QByteArray before = test::fileHash(target.path());
    test::openSharedDatabase(target.path());
    dao::Database& db = target.db();

    const data::ExchangeReadResult file = data::ReadExchangeFile(db, kind, dj);
    if (c.contains("expectRefusal") && !c.value("expectRefusal").toString().isEmpty()) {
        QVERIFY(!file.ok);
        QCOMPARE(file.message, c.value("expectRefusal").toString());
        QCOMPARE(test::fileHash(target.path()), before);
        return;
    }
    QVERIFY2(file.ok, qPrintable(file.message));

    const QJsonArray answers = c.value("answers").toArray();
    const QList<int> mismatches = data::ImportNameMismatches(db, file.document);
    QCOMPARE(mismatches.size(), c.value("expectQuestions").toInt(answers.size()));
    QSet<QString> accepted;
    for (int i = 0; i < mismatches.size(); ++i) {
        if (answers.at(i).toString() != QLatin1String("Yes")) {
            // A No before the transaction: nothing was written.
            QCOMPARE(test::fileHash(target.path()), before);
            return;
        }
        accepted << file.document.lines[mismatches[i]].text(QStringLiteral("编号"));
    }

    const data::StoreOutcome out =
        data::StoreImportedDocument(db, file.document, accepted, &masterdata::GetPinYinCode);
    QCOMPARE(out.stored, c.value("expectStored").toBool());
    QStringList alerts;
    for (const QJsonValue& a : c.value("expectAlerts").toArray())
        alerts << a.toString();
    QCOMPARE(out.alerts, alerts);
    QCOMPARE(out.number, number);
    compareTables(db, c.value("after").toObject());
}

void tst_ExchangeFile::writerUnstoredNumberWritesNothing()
{
    test::SharedDataFile f;
    const QString path = f.home.filePath(QStringLiteral("RK9.dj"));
    QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    QFile(path).open(QIODevice::WriteOnly | QIODevice::Truncate);
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old file");
    }
    const data::ExchangeWriteResult r = data::WriteExchangeFile(f.db(), DocumentKind::StockIn, QStringLiteral("RK9"), path);
    QVERIFY(!r.ok);
    QCOMPARE(r.errorNumber, 3021);
    QCOMPARE(r.message, QStringLiteral("错误号：3021\n没有当前记录!"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old file"));
    QCOMPARE(QDir(f.home.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part")), QStringList());
}

void tst_ExchangeFile::writerReplacesWholeFile()
{
    test::SharedDataFile f;
    insertRows(f.db(), QJsonDocument::fromJson(R"({"药品名录":[{"编号":"1","名称":"甲"}],
        "入库资料":[{"单号":"RK1","日期":"2026-01-02","供货商":"某","库房":"01"}],
        "入库药品":[{"单号":"RK1","Dindex":1,"编号":"1","名称":"甲","数量":1}]})").object());
    const QString path = f.home.filePath(QStringLiteral("RK1.dj"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old file");
    }
    QVERIFY(data::WriteExchangeFile(f.db(), DocumentKind::StockIn, QStringLiteral("RK1"), path).ok);
    auto dj = dao::Database::open(path, data::MainPassword(), true);
    QCOMPARE(dj->scalar(QStringLiteral("SELECT \"供货商\" FROM \"入库资料\"")).toString(), QStringLiteral("某"));
    QCOMPARE(QDir(f.home.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part")), QStringList());
    // The drive-root rule: a folder that ends with a separator gets none more.
    QCOMPARE(data::ExchangeFilePath(QStringLiteral("/"), QStringLiteral("RK1")), QStringLiteral("/RK1.dj"));
    QCOMPARE(data::ExchangeFilePath(QStringLiteral("/srv/qz"), QStringLiteral("RK1")), QStringLiteral("/srv/qz/RK1.dj"));
}

void tst_ExchangeFile::writtenFileLayout()
{
    test::SharedDataFile f;
    insertRows(f.db(), QJsonDocument::fromJson(R"({"药品名录":[{"编号":"1","名称":"甲"}],
        "药品销售":[{"单号":"XS1","日期":"2026-01-02","客户":"某","库房":"01"}],
        "销售药品":[{"单号":"XS1","Dindex":2,"编号":"1","名称":"甲","数量":1},{"单号":"XS1","Dindex":1,"编号":"1","名称":"甲","数量":2}]})")
                           .object());
    const QString path = f.home.filePath(QStringLiteral("XS1.dj"));
    QVERIFY(data::WriteExchangeFile(f.db(), DocumentKind::Sale, QStringLiteral("XS1"), path).ok);
    auto dj = dao::Database::open(path, data::MainPassword(), true);
    // The two tables only, the live columns in order, no constraint of any kind.
    QCOMPARE(dj->scalar(QStringLiteral("SELECT group_concat(name, ',') FROM sqlite_master")).toString(),
             QStringLiteral("药品销售,销售药品"));
    for (const QString& t : {QStringLiteral("药品销售"), QStringLiteral("销售药品")}) {
        QStringList live, file;
        // A line's batch key names a row of this file only: it stays out of the exchange file.
        for (const auto& c : f.db().columns(t))
            if (c.name != data::LineBatchKeyColumn)
                live << c.name + c.declaredType().section(' ', 0, 0);
        for (const auto& c : dj->columns(t)) {
            file << c.name + c.declaredType().section(' ', 0, 0);
            QVERIFY(!c.required);
            QVERIFY(c.defaultValue.isNull());
        }
        QCOMPARE(file, live);
        const QString sql = dj->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {t}).toString();
        QVERIFY2(!sql.contains(QLatin1String("REFERENCES")) && !sql.contains(QLatin1String("DEFAULT")), qPrintable(sql));
    }
    QCOMPARE(dj->scalar(QStringLiteral("SELECT group_concat(\"Dindex\", ',') FROM \"销售药品\"")).toString(), QStringLiteral("1,2"));
    // Small pages, as the earlier program writes and reads them.
    QCOMPARE(dj->pageSize(), dao::Database::OlderPageSize);
}

void tst_ExchangeFile::olderKeyIsRead()
{
    test::SharedDataFile f;
    f.db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES ('2030011', '阿莫西林胶囊')"));
    const QString path = craft(f.home, QStringLiteral("XS1.dj"), saleStatements(), data::FallbackPassword());
    const data::ExchangeReadResult r = data::ReadExchangeFile(f.db(), DocumentKind::Sale, path);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(r.document.number(), QStringLiteral("XS1"));
    QCOMPARE(r.document.header.value(QStringLiteral("日期")).toDateTime().date(), QDate(2026, 3, 10));
}

void tst_ExchangeFile::refused_data()
{
    QTest::addColumn<QStringList>("statements"); // empty: see "raw"
    QTest::addColumn<QByteArray>("raw");         // bytes of a file that is no exchange file
    QTest::addColumn<QString>("message");

    const QStringList good = saleStatements();
    QTest::newRow("stock-in file read as a sale")
        << QStringList{QStringLiteral("CREATE TABLE \"入库资料\" (\"单号\" TEXT)"), QStringLiteral("CREATE TABLE \"入库药品\" (\"单号\" TEXT)")}
        << QByteArray() << QStringLiteral("错误号：3078\n此数据库不是本系统标准数据库，请升级为最新的数据库。如有问题，请与技术支持商联系！");
    QTest::newRow("extra table") << (QStringList(good) << QStringLiteral("CREATE TABLE \"其他\" (a)")) << QByteArray()
                                 << QStringLiteral("单据文件中有不属于单据的对象'其他'，不能读入");
    QTest::newRow("view") << (QStringList(good) << QStringLiteral("CREATE VIEW v AS SELECT 1")) << QByteArray()
                          << QStringLiteral("单据文件中有不属于单据的对象'v'，不能读入");
    QTest::newRow("trigger")
        << (QStringList(good)
            << QStringLiteral("CREATE TRIGGER t AFTER INSERT ON \"药品销售\" BEGIN DELETE FROM \"销售药品\"; END"))
        << QByteArray() << QStringLiteral("单据文件中有不属于单据的对象't'，不能读入");
    QTest::newRow("column the live table lacks")
        << (QStringList(good) << QStringLiteral("ALTER TABLE \"销售药品\" ADD COLUMN \"x'); DROP TABLE FCKC;--\" TEXT"))
        << QByteArray()
        << QStringLiteral("错误号：3265\n此数据库不是本系统标准数据库，请升级为最新的数据库。如有问题，请与技术支持商联系！\n"
                          "在此集合中找不到项目：x'); DROP TABLE FCKC;--（表'销售药品'，文件'%1'）");
    QTest::newRow("no header row") << good.mid(0, 2) << QByteArray() << QStringLiteral("没有可导入的单据资料！");
    QTest::newRow("two headers")
        << (QStringList(good) << QStringLiteral("INSERT INTO \"药品销售\" VALUES ('XS2', NULL, '乙', '01')")) << QByteArray()
        << QStringLiteral("单据文件中有多张单据，不能读入");
    QTest::newRow("line of another number")
        << saleStatements(QStringLiteral("('XS1', '2026-03-10', '客户甲', '01')"),
                          QStringLiteral("('XS9', 1, '2030011', '阿莫西林胶囊', '粒', 2, 'K0508')"))
        << QByteArray() << QStringLiteral("单据文件中第1行药品不属于单据'XS1'，不能读入");
    QTest::newRow("empty number") << saleStatements(QStringLiteral("('', '2026-03-10', '客户甲', '01')")) << QByteArray()
                                  << QStringLiteral("单据文件中的单号为空，不能读入");
    QTest::newRow("empty partner") << saleStatements(QStringLiteral("('XS1', '2026-03-10', NULL, '01')")) << QByteArray()
                                   << QStringLiteral("单据文件中的客户为空，不能读入");
    QTest::newRow("empty drug code")
        << saleStatements(QStringLiteral("('XS1', '2026-03-10', '客户甲', '01')"),
                          QStringLiteral("('XS1', 1, '', '阿莫西林胶囊', '粒', 2, 'K0508')"))
        << QByteArray() << QStringLiteral("单据文件中第1行药品的编号为空，不能读入");
    QTest::newRow("text in a date column") << saleStatements(QStringLiteral("('XS1', 'abc', '客户甲', '01')")) << QByteArray()
                                           << QStringLiteral("单据文件中表'药品销售'第1行的列'日期'不是日期，不能读入");
    QTest::newRow("text in a number column")
        << saleStatements(QStringLiteral("('XS1', '2026-03-10', '客户甲', '01')"),
                          QStringLiteral("('XS1', 1, '2030011', '阿莫西林胶囊', '粒', 'abc', 'K0508')"))
        << QByteArray() << QStringLiteral("单据文件中表'销售药品'第1行的列'数量'不是数字，不能读入");
    QTest::newRow("empty room") << saleStatements(QStringLiteral("('XS1', '2026-03-10', '客户甲', '')")) << QByteArray()
                                << QStringLiteral("'库房'为空，导入单据不成功！");
    for (const char* bad : {"'nan'", "'inf'", "'-Infinity'"})
        QTest::newRow(qPrintable(QStringLiteral("quantity %1").arg(QLatin1String(bad))))
            << saleStatements(QStringLiteral("('XS1', '2026-03-10', '客户甲', '01')"),
                              QStringLiteral("('XS1', 1, '2030011', '阿莫西林胶囊', '粒', %1, 'K0508')").arg(QLatin1String(bad)))
            << QByteArray() << QStringLiteral("单据文件中表'销售药品'第1行的列'数量'不是数字，不能读入");
    QTest::newRow("quantity 1e308")
        << saleStatements(QStringLiteral("('XS1', '2026-03-10', '客户甲', '01')"),
                          QStringLiteral("('XS1', 1, '2030011', '阿莫西林胶囊', '粒', 1e308, 'K0508')"))
        << QByteArray() << QStringLiteral("第1行药品的'数量'超出范围，导入单据不成功！");
    // Values that would be stored and then be unreadable, or post nothing.
    QTest::newRow("quantity NULL")
        << saleStatements(QStringLiteral("('XS1', '2026-03-10', '客户甲', '01')"),
                          QStringLiteral("('XS1', 1, '2030011', '阿莫西林胶囊', '粒', NULL, 'K0508')"))
        << QByteArray() << QStringLiteral("第1行药品的'数量'为空，导入单据不成功！");
    QTest::newRow("date NULL") << saleStatements(QStringLiteral("('XS1', NULL, '客户甲', '01')")) << QByteArray()
                               << QStringLiteral("'日期'为空，导入单据不成功！");
    QTest::newRow("unknown drug without a name")
        << saleStatements(QStringLiteral("('XS1', '2026-03-10', '客户甲', '01')"),
                          QStringLiteral("('XS1', 1, '2030099', NULL, '粒', 2, 'K0508')"))
        << QByteArray() << QStringLiteral("第1行药品的'名称'为空，导入单据不成功！");
    QTest::newRow("header without lines") << good.mid(0, 3) << QByteArray()
                                          << QStringLiteral("单据中没有药品，导入单据不成功！");
    QTest::newRow("over-long text")
        << saleStatements(QStringLiteral("('XS1', '2026-03-10', '客户甲', '%1')").arg(QString(51, u'库')))
        << QByteArray() << QStringLiteral("单据文件中表'药品销售'第1行的列'库房'超过50个字符，不能读入");
    QTest::newRow("duplicate line keys")
        << (QStringList(good) << QStringLiteral("INSERT INTO \"销售药品\" VALUES ('XS1', 1, '2030011', '阿莫西林胶囊', '粒', 1, 'K0508')"))
        << QByteArray() << QStringLiteral("单据文件中第2行药品的序号与前面的重复，不能读入");
    QTest::newRow("over 32,767 lines")
        << (QStringList(good)
            << QStringLiteral("INSERT INTO \"销售药品\" WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 32768) "
                              "SELECT 'XS1', i, '2030011', '阿莫西林胶囊', '粒', 1, 'K0508' FROM n"))
        << QByteArray() << QStringLiteral("单据文件中的药品超过32767行，不能读入");
    QTest::newRow("Jet file") << QStringList()
                              << (QByteArray(4, '\0') + "Standard Jet DB" + QByteArray(2000, '\0'))
                              << QStringLiteral("'%1'是旧格式（Jet 数据库）的单据文件，本系统不能读入，请在导出方用本系统重新导出");
    QTest::newRow("plain text") << QStringList() << QByteArray("单号,日期\nXS1,2026-03-10\n")
                                << QStringLiteral("'%1'不是本系统的单据文件，或是用其他密码加密的，或文件开头已损坏，不能读入");
}

void tst_ExchangeFile::refused()
{
    QFETCH(QStringList, statements);
    QFETCH(QByteArray, raw);
    QFETCH(QString, message);

    test::SharedDataFile f;
    f.db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES ('2030011', '阿莫西林胶囊')"));
    QString path;
    if (statements.isEmpty()) {
        path = f.home.filePath(QStringLiteral("XS1.dj"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(raw);
    } else {
        path = craft(f.home, QStringLiteral("XS1.dj"), statements);
    }
    const QByteArray before = test::fileHash(f.path());
    const data::ExchangeReadResult r = data::ReadExchangeFile(f.db(), DocumentKind::Sale, path);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, message.contains(QLatin1String("%1")) ? message.arg(path) : message);
    QCOMPARE(test::fileHash(f.path()), before);
}

void tst_ExchangeFile::fuzzedFilesChangeNothing()
{
    test::SharedDataFile f;
    insertRows(f.db(), QJsonDocument::fromJson(R"({"药品名录":[{"编号":"2030011","名称":"阿莫西林胶囊"}]})").object());
    const QString good = craft(f.home, QStringLiteral("good.dj"), saleStatements());
    QFile in(good);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QByteArray before = test::fileHash(f.path());
    const QString path = f.home.filePath(QStringLiteral("XS1.dj"));
    QRandomGenerator rng(20260310);
    // Each open derives the key afresh, which is slow by design: a few dozen files are enough.
    for (int i = 0; i < 40; ++i) {
        QByteArray b = bytes;
        if (i % 3 == 0) {
            b.truncate(int(rng.bounded(quint32(b.size()))));
        } else {
            for (int k = 0, n = 1 + int(rng.bounded(8u)); k < n; ++k)
                b[int(rng.bounded(quint32(b.size())))] ^= char(1 << rng.bounded(8u));
        }
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(b);
        out.close();
        const data::ExchangeReadResult r = data::ReadExchangeFile(f.db(), DocumentKind::Sale, path);
        // Every page is authenticated by its key: a changed byte that the reader needs refuses
        // the file; one it never reads (a cut-off free page) leaves the document as written.
        if (r.ok) {
            QCOMPARE(r.document.number(), QStringLiteral("XS1"));
            QCOMPARE(r.document.lines.size(), 1);
        } else {
            QVERIFY(!r.message.isEmpty());
        }
    }
    QCOMPARE(test::fileHash(f.path()), before);
}

void tst_ExchangeFile::damagedPageRefused()
{
    test::SharedDataFile f;
    f.db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES ('2030011', '阿莫西林胶囊')"));
    QStringList statements = saleStatements();
    statements << QStringLiteral("INSERT INTO \"销售药品\" WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n "
                                 "WHERE i < 400) SELECT 'XS1', i, '2030011', '阿莫西林胶囊', '粒', 1, 'K0508' FROM n");
    const QString path = craft(f.home, QStringLiteral("XS1.dj"), statements);
    qint64 root = 0;
    int pageSize = 0;
    {
        auto dj = dao::Database::open(path, data::MainPassword(), true);
        root = dj->scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '销售药品'")).toLongLong();
        pageSize = dj->pageSize();
    }
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::ReadWrite));
        QVERIFY(out.seek((root - 1) * pageSize + pageSize / 2));
        out.write(QByteArray(8, '\x5a'));
    }
    const QByteArray before = test::fileHash(f.path());
    const data::ExchangeReadResult r = data::ReadExchangeFile(f.db(), DocumentKind::Sale, path);
    QVERIFY(!r.ok);
    QVERIFY2(r.message.contains(path), qPrintable(r.message));
    QCOMPARE(test::fileHash(f.path()), before);
}

// Files written by the program before its engine and page size changed: the stock-in, then
// the sale that takes from its batch.
void tst_ExchangeFile::earlierProgramFilesAreRead()
{
    test::SharedDataFile f;
    insertRows(f.db(), QJsonDocument::fromJson(R"({"药品名录":[{"编号":"2030011","名称":"阿莫西林胶囊","整量单位":"盒","散量单位":"粒","整散比":10}],
        "供货单位":[{"编号":"1","名称":"供货甲","发生金额":0}],"分销客户":[{"编号":"1","名称":"客户甲","发生金额":0}]})")
                           .object());
    f.db().execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '药库')"));
    const struct {
        const char* file;
        DocumentKind kind;
        const char* number;
    } files[] = {{"stockin.dj", DocumentKind::StockIn, "RK2612130"}, {"sale.dj", DocumentKind::Sale, "XS2612130"}};
    for (const auto& e : files) {
        const QString path = f.home.filePath(QLatin1String(e.file));
        QVERIFY(QFile::copy(QString::fromUtf8(QZ_EARLIER "/") + QLatin1String(e.file), path));
        const data::ExchangeReadResult r = data::ReadExchangeFile(f.db(), e.kind, path);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.document.number(), QLatin1String(e.number));
        QCOMPARE(r.document.lines.size(), 1);
        const data::StoreOutcome out = data::StoreImportedDocument(f.db(), r.document, {}, &masterdata::GetPinYinCode);
        QVERIFY2(out.stored, qPrintable(out.alerts.join(QLatin1Char('\n'))));
        QCOMPARE(out.number, QLatin1String(e.number));
    }
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT sum(\"数量\") FROM \"FCKC\"")).toDouble(), 98.0);
}

// The import's store has the reader's door too: a document handed to it directly with a room
// left empty, or boxes whose loose count overflows, changes nothing.
void tst_ExchangeFile::storeRefusesWhatTheReaderWouldNot()
{
    test::SharedDataFile f;
    f.db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\") "
                                  "VALUES ('2030011', '阿莫西林胶囊', '盒', '粒', 10)"));
    data::Document d;
    d.kind = DocumentKind::Sale;
    d.header = {{QStringLiteral("单号"), QStringLiteral("XS1")}, {QStringLiteral("日期"), QDate(2026, 3, 10)},
                {QStringLiteral("客户"), QStringLiteral("客户甲")}, {QStringLiteral("库房"), QStringLiteral("01")}};
    data::DocumentLine l;
    l.cells = {{QStringLiteral("单号"), QStringLiteral("XS1")}, {QStringLiteral("编号"), QStringLiteral("2030011")},
               {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")}, {QStringLiteral("单位"), QStringLiteral("盒")},
               {QStringLiteral("数量"), 1e14},                          {QStringLiteral("批号"), QStringLiteral("K0508")}};
    d.lines << l;
    const QByteArray before = test::fileHash(f.path());

    data::StoreOutcome out = data::StoreImportedDocument(f.db(), d, {}, {});
    QVERIFY(!out.stored);
    QCOMPARE(out.alerts.last(), QStringLiteral("第1行药品的'数量'超出范围，导入单据不成功！"));

    d.header.insert(QStringLiteral("库房"), QString());
    d.lines[0].set(QStringLiteral("数量"), 2);
    out = data::StoreImportedDocument(f.db(), d, {}, {});
    QVERIFY(!out.stored);
    QCOMPARE(out.alerts, QStringList{QStringLiteral("'库房'为空，导入单据不成功！")});
    QCOMPARE(test::fileHash(f.path()), before);
}

// A file's header totals are not trusted: the stored ones are the sums of its lines' amounts,
// each rounded once to the cent.
void tst_ExchangeFile::storeTakesTotalsFromLines()
{
    test::SharedDataFile f;
    f.db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\") "
                                  "VALUES ('2030011', '阿莫西林胶囊', '盒', '粒', 10)"));
    data::Document d;
    d.kind = DocumentKind::StockIn;
    d.header = {{QStringLiteral("单号"), QStringLiteral("RK1")},        {QStringLiteral("日期"), QDate(2026, 3, 10)},
                {QStringLiteral("供货商"), QStringLiteral("供货甲")},   {QStringLiteral("库房"), QStringLiteral("01")},
                {QStringLiteral("进价合计"), 999999.0},                 {QStringLiteral("售价合计"), 999999.0},
                {QStringLiteral("差价合计"), 0.0}};
    for (int i = 1; i <= 3; ++i) {
        data::DocumentLine l;
        l.dindex = i;
        l.cells = {{QStringLiteral("单号"), QStringLiteral("RK1")},  {QStringLiteral("Dindex"), i},
                   {QStringLiteral("编号"), QStringLiteral("2030011")}, {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")},
                   {QStringLiteral("单位"), QStringLiteral("粒")},     {QStringLiteral("数量"), 1.0},
                   {QStringLiteral("进价"), 1.006},                     {QStringLiteral("售价"), 1.5},
                   {QStringLiteral("进价合计"), 1.006},                 {QStringLiteral("批号"), QStringLiteral("A%1").arg(i)}};
        d.lines << l;
    }
    const data::StoreOutcome out = data::StoreImportedDocument(f.db(), d, {}, {});
    QVERIFY2(out.stored, qPrintable(out.alerts.join(QLatin1Char('|'))));
    auto rs = f.db().openRecordset(QStringLiteral("SELECT \"进价合计\", \"售价合计\", \"差价合计\" FROM \"入库资料\""),
                                   dao::RecordsetType::Snapshot);
    QCOMPARE(rs->field(0).value().toDouble(), 3.03);
    QCOMPARE(rs->field(1).value().toDouble(), 4.5);
    QCOMPARE(rs->field(2).value().toDouble(), 1.47);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT SUM(\"进价合计\") FROM \"入库药品\" WHERE \"进价合计\" = 1.01")).toDouble(),
             3.03);
}

QTEST_MAIN(tst_ExchangeFile)
#include "tst_exchangefile.moc"

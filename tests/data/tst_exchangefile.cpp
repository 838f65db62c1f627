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
#include "data/documentstore.h"
#include "data/documentversion.h"
#include "data/importdocument.h"
#include "data/passwords.h"
#include "data/readinmarks.h"
#include "masterdata/pinyin.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/moneytext.h"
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

// A file that cannot be opened and one that is not valid JSON both come back as an empty object,
// so golden() checks isEmpty() first. Without that check a broken case would run with no rows and
// fail later with a less clear message.
QJsonObject readCase(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// JSON has no date type, so the declared type of the live column decides how a string is bound: as
// a QDate for a Date column, as text for any other. Numbers and booleans go through as QVariant
// makes them. The column must exist under exactly the name used in the case; a name that is not
// found simply leaves the string as text here.
QVariant columnValue(dao::Database& db, const QString& table, const QString& column, const QJsonValue& v)
{
    // An explicit null is bound as NULL, which differs from leaving the column out: a column not
    // listed in the row is not in the INSERT at all and takes whatever the table gives it.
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

// Works through a fixed list of tables instead of the object's own keys, because a JSON object is
// held sorted by key and that order could put lines before their header. A table that is not in
// the list is skipped without a word, so a fixture that needs another one has to have it added
// here; the tests that need 库房资料 insert it with their own SQL.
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
            // Names, marks and parameters grow in the same pass, so the nth question mark belongs
            // to the nth column whatever order the keys come in. A row with 编号 and 名称 becomes two
            // quoted names, two marks and two parameters.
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

// The JSON type of the expected value picks the comparison, not the type of the column. A null
// matches only NULL, while an expected empty string matches NULL as well as empty text, since a
// null variant also converts to an empty string. A case that must tell the two apart has to use
// null.
bool sameValue(const QVariant& actual, const QJsonValue& expected)
{
    if (expected.isNull())
        return actual.isNull();
    // Numbers are allowed to differ by less than 1e-9, so a sum such as 0.1 + 0.2 matches 0.3. The
    // null test has to come first: a NULL converts to 0 and would otherwise pass for an expected
    // 0.
    if (expected.isDouble())
        return !actual.isNull() && qAbs(actual.toDouble() - expected.toDouble()) < 1e-9;
    // Only the day is compared, because a date column can come back with a midnight time:
    // 2026-03-10 00:00:00 matches "2026-03-10". A time of day that differs is not noticed.
    if (actual.typeId() == QMetaType::QDateTime)
        return actual.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd")) == expected.toString();
    return actual.toString() == expected.toString();
}

// Pairs the nth stored row, by rowid, with the nth expected row, so the order of the rows in the
// case matters. Tables that the case does not name are not looked at, and columns that a row does
// not list may hold anything. A failed check returns from this helper only, not from its caller,
// which is harmless as long as golden() calls it as its last step.
void compareTables(dao::Database& db, const QJsonObject& after)
{
    for (auto t = after.begin(); t != after.end(); ++t) {
        const QJsonArray rows = t.value().toArray();
        auto rs = db.openRecordset(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(dao::quoteIdentifier(t.key())),
                                   dao::RecordsetType::Snapshot);
        int n = 0;
        for (; !rs->eof(); rs->moveNext(), ++n) {
            // Stops at the first surplus row and names the table. Past the end of the array the
            // expected row would be an empty object, which has no columns to compare and so would
            // match anything until the count at the end.
            QVERIFY2(n < rows.size(), qPrintable(t.key() + QStringLiteral(": more rows than expected")));
            const QJsonObject want = rows[n].toObject();
            for (auto c = want.begin(); c != want.end(); ++c)
                QVERIFY2(sameValue(rs->field(c.key()).value(), c.value()),
                         qPrintable(QStringLiteral("%1 row %2 %3: %4").arg(t.key()).arg(n + 1).arg(c.key(),
                                                                                                 rs->field(c.key()).toString())));
        }
        // Catches the opposite case, a table with too few rows: with two rows stored and three
        // expected the loop ends quietly with n at 2.
        QCOMPARE(n, rows.size());
    }
}

// Any name other than "Sale", a missing or misspelt one included, counts as a stock-in.
DocumentKind kindOf(const QString& name)
{
    return name == QLatin1String("Sale") ? DocumentKind::Sale : DocumentKind::StockIn;
}

// A .dj file built by hand with the key, from statements.
QString craft(test::TestHome& home, const QString& name, const QStringList& statements,
              const QString& key = data::MainPassword())
{
    const QString path = home.filePath(name);
    // Starts from no file, so a name used twice in the same home holds only the statements of the
    // later call.
    QFile::remove(path);
    auto db = dao::Database::create(path, key);
    for (const QString& s : statements)
        db->execute(s);
    // Closed before the path is handed out, because callers go on to read the file's bytes,
    // overwrite some of them or open it through the reader.
    db->close();
    return path;
}

// The sales tables of a good file, as statements; tweak adds or replaces some.
QStringList saleStatements(const QString& headerValues = QStringLiteral("('XS1', '2026-03-10 00:00:00', '客户甲', '01')"),
                           const QString& lineValues = QStringLiteral("('XS1', 1, '2030011', '阿莫西林胶囊', '粒', 2, 'K0508')"))
{
    // The order of the four statements is relied on: the two tables, then the header row, then the
    // line row. refused_data() takes the first two for a file with no header and the first three
    // for a header without lines. A caller's values replace the whole bracketed row, so they must
    // give every column in the order declared here.
    return {QStringLiteral("CREATE TABLE \"药品销售\" (\"单号\" TEXT(20), \"日期\" DATETIME, \"客户\" TEXT, \"库房\" TEXT)"),
            QStringLiteral("CREATE TABLE \"销售药品\" (\"单号\" TEXT(20), \"Dindex\" INTEGER, \"编号\" TEXT(20), \"名称\" TEXT, "
                           "\"单位\" TEXT(20), \"数量\" DOUBLE, \"批号\" TEXT)"),
            QStringLiteral("INSERT INTO \"药品销售\" VALUES ") + headerValues,
            QStringLiteral("INSERT INTO \"销售药品\" VALUES ") + lineValues};
}

} // namespace

// Each test function makes its own data file, and Qt Test calls the function again for every data
// row, so no row sees what another one stored. A function named with _data fills the table for the
// test of the same name. The refusal tests hash the data file before and after the call; the
// storing tests query the tables instead.
class tst_ExchangeFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::useScriptedBoxes(); }
    // Qt Test runs this before each test function and again before each data row, while
    // initTestCase() runs once before them all.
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
    void readInWithoutPackRatio_data();
    void readInWithoutPackRatio();
    void saleTakesARowThatIsThere_data();
    void saleTakesARowThatIsThere();
    void voidAndEditMoveWhatTheSaveMoved_data();
    void voidAndEditMoveWhatTheSaveMoved();
};

void tst_ExchangeFile::golden_data()
{
    // Every directory under the fixtures becomes one row named after it, so a new case is added by
    // adding a directory with a case.json, without touching the code.
    QTest::addColumn<QString>("dir");
    const QDir root(QStringLiteral(QZ_FIXTURES));
    for (const QString& d : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QTest::newRow(qPrintable(d)) << root.filePath(d);
    QVERIFY(QTest::currentTestFunction());
}

// Runs one case through the whole chain: rows into a source file, the document out to a .dj, the
// .dj read against the target, the name questions answered, the document stored and the tables
// compared. A case may end early, at an expected refusal or at the first answer that is not Yes;
// the keys for later stages are then not looked at, so an expectation placed there checks nothing.
void tst_ExchangeFile::golden()
{
    QFETCH(QString, dir);
    const QJsonObject c = readCase(dir + QStringLiteral("/case.json"));
    QVERIFY(!c.isEmpty());
    const DocumentKind kind = kindOf(c.value("kind").toString());
    const QString number = c.value("number").toString();

    test::SharedDataFile target;
    // The source data file and the .dj are both made in the target's home directory; the source
    // gets a name of its own so that the two data files stay apart.
    const QString sourcePath = target.home.makeDataFile(QString(), QStringLiteral("source.dat"));
    const QString dj = data::ExchangeFilePath(target.home.path(), number);
    {
        // The source lives only inside this block. It is gone before the target is read into, so
        // the .dj is the only thing that carries the document across.
        auto source = dao::Database::open(sourcePath, data::MainPassword());
        insertRows(*source, c.value("source").toObject());
        const data::ExchangeWriteResult w = data::WriteExchangeFile(*source, kind, number, dj);
        QVERIFY2(w.ok, qPrintable(w.message));
    }
    insertRows(target.db(), c.value("target").toObject());
    // The target is closed before it is hashed, so that the hash is taken of a file that already
    // holds the inserted rows and has no open connection with writes still to come. A hash taken
    // too early would differ afterwards even if the reader wrote nothing.
    target.db().close();
    const QByteArray before = test::fileHash(target.path());
    test::openSharedDatabase(target.path());
    // The reference is taken after the file has been opened again and not kept across the close.
    dao::Database& db = target.db();

    const data::ExchangeReadResult file = data::ReadExchangeFile(db, kind, dj);
    // An expectRefusal of "" does not take this branch: such a case expects the reader to succeed
    // and ends in the question loop below, at a No.
    if (c.contains("expectRefusal") && !c.value("expectRefusal").toString().isEmpty()) {
        QVERIFY(!file.ok);
        QCOMPARE(file.message, c.value("expectRefusal").toString());
        QCOMPARE(test::fileHash(target.path()), before);
        return;
    }
    QVERIFY2(file.ok, qPrintable(file.message));

    const QJsonArray answers = c.value("answers").toArray();
    // The result is a list of positions in file.document.lines, not of drug codes or Dindex
    // values; the loop below uses them as indexes. The nth answer of the case belongs to the nth
    // position.
    const QList<int> mismatches = data::ImportNameMismatches(db, file.document);
    QCOMPARE(mismatches.size(), c.value("expectQuestions").toInt(answers.size()));
    QSet<QString> accepted;
    for (int i = 0; i < mismatches.size(); ++i) {
        // If the case has fewer answers than there are questions, the missing ones read as an
        // empty string and so count as No.
        if (answers.at(i).toString() != QLatin1String("Yes")) {
            // A No before the transaction: nothing was written.
            QCOMPARE(test::fileHash(target.path()), before);
            return;
        }
        // What is handed on is the drug's code, not the line, so two accepted lines of the same
        // drug leave one entry in the set.
        accepted << file.document.lines[mismatches[i]].text(QStringLiteral("编号"));
    }

    const data::StoreOutcome out =
        data::StoreImportedDocument(db, file.document, accepted, &masterdata::GetPinYinCode);
    // An absent expectStored reads as false, so a case that gets this far and expects success has
    // to say so.
    QCOMPARE(out.stored, c.value("expectStored").toBool());
    QStringList alerts;
    for (const QJsonValue& a : c.value("expectAlerts").toArray())
        alerts << a.toString();
    // The lists are compared whole, text and order, so an additional alert fails the case just as
    // a missing one does.
    QCOMPARE(out.alerts, alerts);
    QCOMPARE(out.number, number);
    compareTables(db, c.value("after").toObject());
}

// The data file holds no RK9, so the writer has nothing to write. The path already holds a file
// with known bytes, and these must still be there afterwards: a failed export may not cost the
// user the file that was at that place.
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
    // Hidden files are listed as well, so a temporary file whose name begins with a dot would also
    // be found.
    QCOMPARE(QDir(f.home.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part")), QStringList());
}

// The path first holds plain text that is no database. If the writer opened or appended to what is
// there, the file could not be opened with the key afterwards; reading the supplier's name back
// shows that the old contents were replaced and not merged.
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
    // sqlite_master lists views, triggers and indexes as well as tables, including the index
    // SQLite makes by itself for a UNIQUE constraint. Two names and nothing more therefore rules
    // all of these out at once.
    auto dj = dao::Database::open(path, data::MainPassword(), true);
    // The two tables only, the live columns in order, no constraint of any kind.
    QCOMPARE(dj->scalar(QStringLiteral("SELECT group_concat(name, ',') FROM sqlite_master")).toString(),
             QStringLiteral("药品销售,销售药品"));
    for (const QString& t : {QStringLiteral("药品销售"), QStringLiteral("销售药品")}) {
        // Each column is reduced to its name and the first word of its declared type, and the two
        // lists must agree in content and order. Of a declaration such as TEXT(20) NOT NULL only
        // TEXT(20) would be left, so a constraint does not make the lists differ; the constraints
        // are checked separately on the file's side.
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
        // SQLite keeps the text of the CREATE TABLE statement, and a foreign key shows there
        // although the column checks above do not look at one.
        const QString sql = dj->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {t}).toString();
        QVERIFY2(!sql.contains(QLatin1String("REFERENCES")) && !sql.contains(QLatin1String("DEFAULT")), qPrintable(sql));
    }
    QCOMPARE(dj->scalar(QStringLiteral("SELECT group_concat(\"Dindex\", ',') FROM \"销售药品\"")).toString(), QStringLiteral("1,2"));
    // Small pages, as the earlier program writes and reads them.
    QCOMPARE(dj->pageSize(), dao::Database::OlderPageSize);
}

// The file is encrypted with FallbackPassword() instead of the default key, and ReadExchangeFile()
// is called just as for any other file: it is not told which key applies and has to find that out
// itself.
void tst_ExchangeFile::olderKeyIsRead()
{
    test::SharedDataFile f;
    f.db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES ('2030011', '阿莫西林胶囊')"));
    const QString path = craft(f.home, QStringLiteral("XS1.dj"), saleStatements(), data::FallbackPassword());
    const data::ExchangeReadResult r = data::ReadExchangeFile(f.db(), DocumentKind::Sale, path);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(r.document.number(), QStringLiteral("XS1"));
    // The crafted header holds the date as the text 2026-03-10 00:00:00, so this also checks that
    // the reader hands it on as a date value.
    QCOMPARE(r.document.header.value(QStringLiteral("日期")).toDateTime().date(), QDate(2026, 3, 10));
}

// Rows built from saleStatements() start from a sale the reader accepts and spoil it, so the
// message expected is the one for that defect. A %1 in a message stands for the path of the file,
// which is known only once refused() has made it.
void tst_ExchangeFile::refused_data()
{
    QTest::addColumn<QStringList>("statements"); // empty: see "raw"
    QTest::addColumn<QByteArray>("raw");         // bytes of a file that is no exchange file
    QTest::addColumn<QString>("message");

    // Each row below that appends to this list wraps it in QStringList(good) first: appending
    // works in place, so the copy keeps one row's additional statement out of the next row.
    const QStringList good = saleStatements();
    // The file is a .dj with both tables of a stock-in, but refused() reads it as a sale, and
    // neither of the sale's tables is there.
    QTest::newRow("stock-in file read as a sale")
        << QStringList{QStringLiteral("CREATE TABLE \"入库资料\" (\"单号\" TEXT)"), QStringLiteral("CREATE TABLE \"入库药品\" (\"单号\" TEXT)")}
        << QByteArray() << QStringLiteral("错误号：3078\n此数据库不是本系统标准数据库，请升级为最新的数据库。如有问题，请与技术支持商联系！");
    QTest::newRow("extra table") << (QStringList(good) << QStringLiteral("CREATE TABLE \"其他\" (a)")) << QByteArray()
                                 << QStringLiteral("单据文件中有不属于单据的对象'其他'，不能读入");
    QTest::newRow("view") << (QStringList(good) << QStringLiteral("CREATE VIEW v AS SELECT 1")) << QByteArray()
                          << QStringLiteral("单据文件中有不属于单据的对象'v'，不能读入");
    // The trigger would empty the line table as soon as a header were inserted. It is refused for
    // being there at all, by the same rule and wording as the table and the view.
    QTest::newRow("trigger")
        << (QStringList(good)
            << QStringLiteral("CREATE TRIGGER t AFTER INSERT ON \"药品销售\" BEGIN DELETE FROM \"销售药品\"; END"))
        << QByteArray() << QStringLiteral("单据文件中有不属于单据的对象't'，不能读入");
    // The column's name contains a quote, a bracket and SQL text. The message has to show it
    // letter for letter, which it can only do if the name is handled as a name throughout and not
    // pasted into a statement.
    QTest::newRow("column the live table lacks")
        << (QStringList(good) << QStringLiteral("ALTER TABLE \"销售药品\" ADD COLUMN \"x'); DROP TABLE FCKC;--\" TEXT"))
        << QByteArray()
        << QStringLiteral("错误号：3265\n此数据库不是本系统标准数据库，请升级为最新的数据库。如有问题，请与技术支持商联系！\n"
                          "在此集合中找不到项目：x'); DROP TABLE FCKC;--（表'销售药品'，文件'%1'）");
    QTest::newRow("no header row") << good.mid(0, 2) << QByteArray() << QStringLiteral("没有可导入的单据资料！");
    // The second header also has a NULL date, but the message expected is the one about several
    // documents, so the headers are counted before their values are judged.
    QTest::newRow("two headers")
        << (QStringList(good) << QStringLiteral("INSERT INTO \"药品销售\" VALUES ('XS2', NULL, '乙', '01')")) << QByteArray()
        << QStringLiteral("单据文件中有多张单据，不能读入");
    QTest::newRow("line of another number")
        << saleStatements(QStringLiteral("('XS1', '2026-03-10', '客户甲', '01')"),
                          QStringLiteral("('XS9', 1, '2030011', '阿莫西林胶囊', '粒', 2, 'K0508')"))
        << QByteArray() << QStringLiteral("单据文件中第1行药品不属于单据'XS1'，不能读入");
    // Only the header's number is emptied; the line still says XS1 and so does not match it
    // either. The expected message shows that the empty number is reported ahead of that mismatch.
    QTest::newRow("empty number") << saleStatements(QStringLiteral("('', '2026-03-10', '客户甲', '01')")) << QByteArray()
                                  << QStringLiteral("单据文件中的单号为空，不能读入");
    QTest::newRow("empty partner") << saleStatements(QStringLiteral("('XS1', '2026-03-10', NULL, '01')")) << QByteArray()
                                   << QStringLiteral("单据文件中的客户为空，不能读入");
    QTest::newRow("empty drug code")
        << saleStatements(QStringLiteral("('XS1', '2026-03-10', '客户甲', '01')"),
                          QStringLiteral("('XS1', 1, '', '阿莫西林胶囊', '粒', 2, 'K0508')"))
        << QByteArray() << QStringLiteral("单据文件中第1行药品的编号为空，不能读入");
    // SQLite does not enforce a column's declared type: text that does not look like a number is
    // kept as text even in a DATETIME or DOUBLE column. The reader therefore has to check the
    // values itself, here and for the quantity in the next row.
    QTest::newRow("text in a date column") << saleStatements(QStringLiteral("('XS1', 'abc', '客户甲', '01')")) << QByteArray()
                                           << QStringLiteral("单据文件中表'药品销售'第1行的列'日期'不是日期，不能读入");
    QTest::newRow("text in a number column")
        << saleStatements(QStringLiteral("('XS1', '2026-03-10', '客户甲', '01')"),
                          QStringLiteral("('XS1', 1, '2030011', '阿莫西林胶囊', '粒', 'abc', 'K0508')"))
        << QByteArray() << QStringLiteral("单据文件中表'销售药品'第1行的列'数量'不是数字，不能读入");
    QTest::newRow("empty room") << saleStatements(QStringLiteral("('XS1', '2026-03-10', '客户甲', '')")) << QByteArray()
                                << QStringLiteral("'库房'为空，导入单据不成功！");
    // The quotes belong to the SQL, so these words are stored as text. Conversions from text to a
    // number may accept nan and inf as doubles, so a check that only asked whether the conversion
    // worked could let them through; they must get the same message as 'abc'.
    for (const char* bad : {"'nan'", "'inf'", "'-Infinity'"})
        QTest::newRow(qPrintable(QStringLiteral("quantity %1").arg(QLatin1String(bad))))
            << saleStatements(QStringLiteral("('XS1', '2026-03-10', '客户甲', '01')"),
                              QStringLiteral("('XS1', 1, '2030011', '阿莫西林胶囊', '粒', %1, 'K0508')").arg(QLatin1String(bad)))
            << QByteArray() << QStringLiteral("单据文件中表'销售药品'第1行的列'数量'不是数字，不能读入");
    // This is a finite number, so it passes as a number and is refused for its size instead, with
    // a different message from the rows above.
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
    // refused() puts only drug 2030011 into the catalogue, so 2030099 is unknown there, and the
    // line has no name under which it could be added.
    QTest::newRow("unknown drug without a name")
        << saleStatements(QStringLiteral("('XS1', '2026-03-10', '客户甲', '01')"),
                          QStringLiteral("('XS1', 1, '2030099', NULL, '粒', 2, 'K0508')"))
        << QByteArray() << QStringLiteral("第1行药品的'名称'为空，导入单据不成功！");
    // The first three statements are the two tables and the header row, so the document is present
    // but has no lines.
    QTest::newRow("header without lines") << good.mid(0, 3) << QByteArray()
                                          << QStringLiteral("单据中没有药品，导入单据不成功！");
    // The text is 51 characters long, one over the limit of 50. The crafted column is declared as
    // plain TEXT without a length, so the limit cannot come from the file. Each character takes
    // three bytes in UTF-8, and the message counts characters.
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
    // Four zero bytes followed by the words Standard Jet DB are how a Jet database begins. The
    // rest is only padding, so the file has to be recognised by its start, and it gets a message
    // of its own instead of the one for plain text below.
    QTest::newRow("Jet file") << QStringList()
                              << (QByteArray(4, '\0') + "Standard Jet DB" + QByteArray(2000, '\0'))
                              << QStringLiteral("'%1'是旧格式（Jet 数据库）的单据文件，本系统不能读入，请在导出方用本系统重新导出");
    QTest::newRow("plain text") << QStringList() << QByteArray("单号,日期\nXS1,2026-03-10\n")
                                << QStringLiteral("'%1'不是本系统的单据文件，或是用其他密码加密的，或文件开头已损坏，不能读入");
}

// Every row is read as a sale into a data file whose catalogue holds drug 2030011. Each must be
// refused with exactly the expected message and leave the data file's bytes as they were.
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
        // The QFile goes out of scope at the end of this branch, which flushes and closes it, so
        // the reader finds all the bytes.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(raw);
    } else {
        path = craft(f.home, QStringLiteral("XS1.dj"), statements);
    }
    const QByteArray before = test::fileHash(f.path());
    const data::ExchangeReadResult r = data::ReadExchangeFile(f.db(), DocumentKind::Sale, path);
    QVERIFY(!r.ok);
    // The path is filled in only where the message has a place for it, since QString::arg() on a
    // text without a marker prints a warning.
    QCOMPARE(r.message, message.contains(QLatin1String("%1")) ? message.arg(path) : message);
    QCOMPARE(test::fileHash(f.path()), before);
}

// Forty damaged copies of one good file are read in turn. A copy may be refused or may still be
// read, but if it is read the document must be the original one. The data file is hashed once at
// the end, which covers all the reads together.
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
    // The seed is fixed, so the choice of cuts and flips is the same on every run and a failing
    // copy can be produced again.
    QRandomGenerator rng(20260310);
    // Each open derives the key afresh, which is slow by design: a few dozen files are enough.
    for (int i = 0; i < 40; ++i) {
        QByteArray b = bytes;
        // Every third copy, from 0 to 39, is cut short, which makes 14 of them; the other 26 keep
        // their length and have bits flipped.
        if (i % 3 == 0) {
            // The bound is exclusive, so at least one byte is lost, and the file can end up empty.
            b.truncate(int(rng.bounded(quint32(b.size()))));
        } else {
            // Flips one to eight bits, each at a random place. Two flips can hit the same bit and
            // undo each other, so a copy may be identical to the original, which is one more
            // reason why a successful read has to be allowed.
            for (int k = 0, n = 1 + int(rng.bounded(8u)); k < n; ++k)
                b[int(rng.bounded(quint32(b.size())))] ^= char(1 << rng.bounded(8u));
        }
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(b);
        // Closed by hand because out lives until the end of the loop body; without this the reader
        // could open the file before the last bytes are written.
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

// Unlike the random damage above, this hits a page the reader is sure to need: the root page of
// the line table, where every scan of that table starts.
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
        // The file is encrypted, so the root page and the page size are looked up through a
        // connection with the key. The block closes that connection before the bytes are
        // overwritten.
        auto dj = dao::Database::open(path, data::MainPassword(), true);
        root = dj->scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '销售药品'")).toLongLong();
        pageSize = dj->pageSize();
    }
    {
        QFile out(path);
        // ReadWrite keeps the existing contents; with WriteOnly alone Qt would truncate the file,
        // and the test would no longer be about one damaged page.
        QVERIFY(out.open(QIODevice::ReadWrite));
        // SQLite numbers pages from 1, so page n begins at (n - 1) * pageSize, and half a page
        // more lands in its middle. With root page 3 and pages of 4096 bytes that is 2 * 4096 +
        // 2048 = 10240.
        QVERIFY(out.seek((root - 1) * pageSize + pageSize / 2));
        out.write(QByteArray(8, '\x5a'));
    }
    const QByteArray before = test::fileHash(f.path());
    const data::ExchangeReadResult r = data::ReadExchangeFile(f.db(), DocumentKind::Sale, path);
    QVERIFY(!r.ok);
    // Only the file's path is looked for in the message, so the rest of the wording is left open.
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
    // The order matters: both documents go into the same data file, and the sale takes stock that
    // the stock-in before it has put there.
    const struct {
        const char* file;
        DocumentKind kind;
        const char* number;
    } files[] = {{"stockin.dj", DocumentKind::StockIn, "RK2612130"}, {"sale.dj", DocumentKind::Sale, "XS2612130"}};
    for (const auto& e : files) {
        const QString path = f.home.filePath(QLatin1String(e.file));
        // The fixture is copied into the test's own directory and read from there, so the stored
        // original is not opened by the reader.
        QVERIFY(QFile::copy(QString::fromUtf8(QZ_EARLIER "/") + QLatin1String(e.file), path));
        const data::ExchangeReadResult r = data::ReadExchangeFile(f.db(), e.kind, path);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.document.number(), QLatin1String(e.number));
        QCOMPARE(r.document.lines.size(), 1);
        const data::StoreOutcome out = data::StoreImportedDocument(f.db(), r.document, {}, &masterdata::GetPinYinCode);
        QVERIFY2(out.stored, qPrintable(out.alerts.join(QLatin1Char('\n'))));
        QCOMPARE(out.number, QLatin1String(e.number));
    }
    // Sums every row of FCKC, so this is what the stock-in leaves after the sale has been taken
    // off. It would also come out wrong if either of the two documents had posted nothing.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT sum(\"数量\") FROM \"FCKC\"")).toDouble(), 98.0);
}

// The import's store has the reader's door too: a document handed to it directly with a room
// left empty, or boxes whose loose count overflows, changes nothing.
void tst_ExchangeFile::storeRefusesWhatTheReaderWouldNot()
{
    test::SharedDataFile f;
    f.db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\") "
                                  "VALUES ('2030011', '阿莫西林胶囊', '盒', '粒', 10)"));
    // The document is put together in memory and handed straight to the store, so none of the
    // checks in ReadExchangeFile() has seen it. It is changed between the two calls so that each
    // call meets one defect.
    data::Document d;
    d.kind = DocumentKind::Sale;
    d.header = {{QStringLiteral("单号"), QStringLiteral("XS1")}, {QStringLiteral("日期"), QDate(2026, 3, 10)},
                {QStringLiteral("客户"), QStringLiteral("客户甲")}, {QStringLiteral("库房"), QStringLiteral("01")}};
    data::DocumentLine l;
    // The quantity is 1e14 盒, and with 10 粒 to the 盒 that makes 1e15 loose units. It is an
    // ordinary finite number, so only a check on its size can stop it.
    l.cells = {{QStringLiteral("单号"), QStringLiteral("XS1")}, {QStringLiteral("编号"), QStringLiteral("2030011")},
               {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")}, {QStringLiteral("单位"), QStringLiteral("盒")},
               {QStringLiteral("数量"), 1e14},                          {QStringLiteral("批号"), QStringLiteral("K0508")}};
    d.lines << l;
    const QByteArray before = test::fileHash(f.path());

    data::StoreOutcome out = data::StoreImportedDocument(f.db(), d, {}, {});
    QVERIFY(!out.stored);
    // Only the last alert is compared, because others may come before it; the customer of this
    // document, for one, was not put into the data file.
    QCOMPARE(out.alerts.last(), QStringLiteral("第1行药品的'数量'超出范围，导入单据不成功！"));

    d.header.insert(QStringLiteral("库房"), QString());
    // The quantity goes back to a small one, so that the empty room is the only thing left to
    // refuse. Here the whole list of alerts is compared: nothing may be said about the customer
    // before the document is turned away.
    d.lines[0].set(QStringLiteral("数量"), 2);
    out = data::StoreImportedDocument(f.db(), d, {}, {});
    QVERIFY(!out.stored);
    QCOMPARE(out.alerts, QStringList{QStringLiteral("'库房'为空，导入单据不成功！")});
    QCOMPARE(test::fileHash(f.path()), before);
}

// A drug whose 整散比 is empty (a drug a repair stood in for): a line read in in its whole unit
// is refused naming the drug, nothing stored; a line in a unit it does not have (a file from
// another shop) counts as loose, as does its loose unit.
void tst_ExchangeFile::readInWithoutPackRatio_data()
{
    QTest::addColumn<bool>("sale"); // else a stock-in
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("stock"); // 粒 of batch K0508 after the read-in (none before); NaN: refused
    // NaN marks a refusal because every ordinary number, zero and negative ones included, could be
    // a real stock figure. The lines are all for a quantity of 2, so a unit that counts as loose
    // moves the stock by exactly 2, upwards for a stock-in and downwards for a sale.
    QTest::newRow("stock-in in 盒") << false << "盒" << qQNaN();
    QTest::newRow("sale in 盒") << true << "盒" << qQNaN();
    QTest::newRow("stock-in in 箱, a unit the drug lacks") << false << "箱" << 2.0;
    QTest::newRow("sale in 粒") << true << "粒" << -2.0;
}

void tst_ExchangeFile::readInWithoutPackRatio()
{
    QFETCH(bool, sale);
    QFETCH(QString, unit);
    QFETCH(double, stock);
    test::SharedDataFile f;
    f.db().execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\") "
                                  "VALUES ('2030011', '阿莫西林胶囊', '盒', '粒', NULL)"));
    const QString number = sale ? QStringLiteral("XS1") : QStringLiteral("RK1");
    data::Document d;
    d.kind = sale ? DocumentKind::Sale : DocumentKind::StockIn;
    // The partner's column depends on the kind, 客户 for a sale and 供货商 for a stock-in; the rest of
    // the header is the same for both.
    d.header = {{QStringLiteral("单号"), number}, {QStringLiteral("日期"), QDate(2026, 3, 10)}, {QStringLiteral("库房"), QStringLiteral("01")},
                {sale ? QStringLiteral("客户") : QStringLiteral("供货商"), QStringLiteral("甲")}};
    data::DocumentLine l;
    l.dindex = 1;
    l.cells = {{QStringLiteral("单号"), number},          {QStringLiteral("Dindex"), 1},
               {QStringLiteral("编号"), QStringLiteral("2030011")}, {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")},
               {QStringLiteral("单位"), unit},            {QStringLiteral("数量"), 2.0},
               {QStringLiteral("进价"), 12.0},            {QStringLiteral("批号"), QStringLiteral("K0508")}};
    d.lines << l;
    const QByteArray before = test::fileHash(f.path());

    const data::StoreOutcome out = data::StoreImportedDocument(f.db(), d, {}, {});
    // NaN is not equal to anything, itself included, so the mark has to be tested with qIsNaN()
    // and cannot be compared.
    if (qIsNaN(stock)) {
        QVERIFY(!out.stored);
        QCOMPARE(out.alerts, QStringList{QStringLiteral("药品'阿莫西林胶囊'的整散比未设置，请先在药品名录中设置")});
        QCOMPARE(test::fileHash(f.path()), before);
        return;
    }
    QVERIFY2(out.stored, qPrintable(out.alerts.join(QLatin1Char('|'))));
    auto rs = f.db().openRecordset(QStringLiteral("SELECT \"数量\", \"单位\" FROM \"FCKC\" WHERE \"批号\" = 'K0508'"),
                                   dao::RecordsetType::Snapshot);
    QCOMPARE(rs->field(0).value().toDouble(), stock);
    // The row carries the drug's loose unit even when the line came in 箱, so the stock of a batch
    // stays in one unit.
    QCOMPARE(rs->field(1).value().toString(), QStringLiteral("粒"));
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
    // The first two totals are far from anything the lines add up to and the third is zero, so a
    // store that copied any of them from the header would be found out.
    d.header = {{QStringLiteral("单号"), QStringLiteral("RK1")},        {QStringLiteral("日期"), QDate(2026, 3, 10)},
                {QStringLiteral("供货商"), QStringLiteral("供货甲")},   {QStringLiteral("库房"), QStringLiteral("01")},
                {QStringLiteral("进价合计"), 999999.0},                 {QStringLiteral("售价合计"), 999999.0},
                {QStringLiteral("差价合计"), 0.0}};
    for (int i = 1; i <= 3; ++i) {
        data::DocumentLine l;
        l.dindex = i;
        // The amount 1.006 makes the order of rounding visible: rounded line by line it gives 3 *
        // 1.01 = 3.03, while the sum rounded at the end, 3.018, would give 3.02. The sales side is
        // 3 * 1.5 = 4.50, which leaves 4.50 - 3.03 = 1.47. Each line has its own batch number.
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
    // The condition picks only lines whose stored amount is 1.01, so reaching 3.03 means that all
    // three lines were rounded as well as the header.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT SUM(\"进价合计\") FROM \"入库药品\" WHERE \"进价合计\" = 1.01")).toDouble(),
             3.03);
}

// A sales file's line takes stock that is there: the row of its own 进价; else the one row whose
// 进价 shows as the line's (eight decimals, as the program printed it); else the batch's one row
// in the room, whose 进价 the line then carries (its cost amounts and the header's totals follow,
// and the clerk is told); among several rows the read-in is refused whole, storing nothing and
// telling nothing of a customer it would have added. A batch the room has no row of gets one
// below zero. After the commit the clerk hears of added partners, rows made and rows left below
// zero. A stored read-in voided leaves every row as before.
void tst_ExchangeFile::saleTakesARowThatIsThere_data()
{
    using Line = QVariantList; // 单位, 数量, 进价, 单价
    QTest::addColumn<QList<double>>("rowPrices"); // per 片, 24 to the 盒
    QTest::addColumn<double>("held");             // 片 each row holds
    QTest::addColumn<QString>("customer");        // 客户甲 is known, 客户乙 is not
    QTest::addColumn<QList<Line>>("lines");
    QTest::addColumn<QStringList>("alerts");
    QTest::addColumn<QList<double>>("storedCosts"); // each line's 进价 as stored; empty: refused
    QTest::addColumn<QList<double>>("totals");      // 进价合计, 售价合计, 差价合计
    QTest::addColumn<QList<double>>("rowsAfter");   // 数量 of each row after the read-in, a row made last
    // The price of one 片 when a 盒 costs 12.32, which is 0.51333… without end. It cannot be written
    // out exactly in decimals, which is what separates a row's own price from the same price as
    // printed.
    const double p24 = 12.32 / 24;
    const QString added = QStringLiteral("在当前的分销客户中找不到‘客户乙’，系统将自动增加此资料！");
    // Both rows have the same batch number and differ only in price, and the line has the second
    // row's price exactly. 5 * 0.51333… = 2.5667 is rounded to 2.57, the sale is 5 * 0.8 = 4.00
    // and the difference 1.43. Only the second row goes down, from 1200 to 1195.
    QTest::newRow("the row of its own price")
        << QList<double>{0.5125, p24} << 1200.0 << "客户甲" << QList<Line>{{QStringLiteral("片"), 5, p24, 0.8}} << QStringList{}
        << QList<double>{p24} << QList<double>{2.57, 4.0, 1.43} << QList<double>{1200, 1195};
    // The first line matches a row exactly and could be taken by itself. The second fits neither
    // row, and with two to choose from nothing is guessed, so the first line is not stored either.
    // The customer is unknown here, yet the list holds no alert about adding one.
    QTest::newRow("a cost of three decimals between two rows refuses the whole read-in")
        << QList<double>{0.5125, p24} << 1200.0 << "客户乙"
        << QList<Line>{{QStringLiteral("片"), 5, 0.5125, 0.8}, {QStringLiteral("片"), 5, 0.513, 0.8}}
        << QStringList{QStringLiteral("第2行药品2030011（批号K0508）的进价0.513元/片在库房01中没有库存记录，"
                                      "该批号在此库房的库存记录进价为0.5125元/片、0.51333333元/片，不能确定从哪一条出库，导入单据不成功！")}
        << QList<double>{} << QList<double>{} << QList<double>{1200, 1200};
    // The line has the price as printed with eight decimals, 0.51333333, which is how the second
    // row's price looks when cut to that length. The stored cost is the row's full value and not
    // the line's, and the amounts are those of the first case.
    QTest::newRow("a cost as the program printed it between two rows takes the row it shows")
        << QList<double>{0.5125, p24} << 1200.0 << "客户甲" << QList<Line>{{QStringLiteral("片"), 5, 0.51333333, 0.8}}
        << QStringList{QStringLiteral("第1行药品2030011（批号K0508）的进价0.51333333元/片是库房01中该批号库存记录的进价"
                                      "0.513333333333333元/片保留8位小数的结果，已从该库存记录出库。这些行的进价、进价合计和差价已按所出库存记录的进价计算。")}
        << QList<double>{p24} << QList<double>{2.57, 4.0, 1.43} << QList<double>{1200, 1195};
    // 12.5 a 盒 is 12.5 / 24 = 0.52083333 a 片, and the one row stands at 11 / 24 = 0.45833333. The
    // line is stored at the row's price in its own unit, 11 a 盒, so its cost is 10 * 11 = 110
    // against sales of 10 * 15 = 150, leaving 40. The stock falls by 10 * 24 = 240 片, from 1200 to
    // 960.
    QTest::newRow("the batch's one row at 11 a 盒 for a cost of 12.5")
        << QList<double>{11.0 / 24} << 1200.0 << "客户甲" << QList<Line>{{QStringLiteral("盒"), 10, 12.5, 15}}
        << QStringList{QStringLiteral("第1行药品2030011（批号K0508）的进价0.52083333元/片在库房01中没有库存记录，"
                                      "已从该批号唯一的库存记录（进价0.45833333元/片）出库。这些行的进价、进价合计和差价已按所出库存记录的进价计算。")}
        << QList<double>{11} << QList<double>{110, 150, 40} << QList<double>{960};
    // With no row to take from, the new one starts at 0 and ends at -300. The cost is 300 * 12.32
    // / 24 = 154 against sales of 300 * 0.8 = 240, leaving 86. The alerts come in a fixed order:
    // the customer added, the row made, the row below zero.
    QTest::newRow("no row of the batch in the room: one is made below zero")
        << QList<double>{} << 0.0 << "客户乙" << QList<Line>{{QStringLiteral("片"), 300, p24, 0.8}}
        << QStringList{added,
                       QStringLiteral("第1行药品2030011（批号K0508）在库房01中没有库存记录，已新建进价0.51333333元/片的库存记录。"),
                       QStringLiteral("导入后以下库存记录的数量小于零：库房01中药品2030011（批号K0508，进价0.51333333元/片）由0片变为-300片。")}
        << QList<double>{p24} << QList<double>{154, 240, 86} << QList<double>{-300};
    // A shortage does not stop the read-in: the row goes from 216 to 216 - 300 = -84 and the clerk
    // is told. The amounts are those of the case above, since the price and the quantity are the
    // same.
    QTest::newRow("one row short: left below zero")
        << QList<double>{p24} << 216.0 << "客户甲" << QList<Line>{{QStringLiteral("片"), 300, p24, 0.8}}
        << QStringList{QStringLiteral("导入后以下库存记录的数量小于零：库房01中药品2030011（批号K0508，进价0.51333333元/片）由216片变为-84片。")}
        << QList<double>{p24} << QList<double>{154, 240, 86} << QList<double>{-84};
}

// Writes the sale from one data file and reads it into another that holds the rows of the case,
// then checks alerts, stock, the line costs and the header totals. At the end the document is
// voided to see that the stock goes back.
void tst_ExchangeFile::saleTakesARowThatIsThere()
{
    QFETCH(QList<double>, rowPrices);
    QFETCH(double, held);
    QFETCH(QString, customer);
    QFETCH(QList<QVariantList>, lines);
    QFETCH(QStringList, alerts);
    QFETCH(QList<double>, storedCosts);
    QFETCH(QList<double>, totals);
    QFETCH(QList<double>, rowsAfter);
    const QString number = QStringLiteral("XS2603100");
    const QString catalogue = QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\") "
                                             "VALUES ('2030011', '复方甘草片', '盒', '片', 24)");
    test::SharedDataFile target;
    const QString dj = data::ExchangeFilePath(target.home.path(), number);
    {
        // The source is filled by plain SQL, without stock rows and without any total or amount on
        // the header or the lines. The figures checked later therefore cannot have been carried
        // over from values this test supplied.
        auto source = dao::Database::open(target.home.makeDataFile(QString(), QStringLiteral("source.dat")), data::MainPassword());
        source->execute(catalogue);
        source->execute(QStringLiteral("INSERT INTO \"药品销售\" (\"单号\", \"日期\", \"客户\", \"库房\") VALUES (?, ?, ?, '01')"),
                        {number, QDate(2026, 3, 10), customer});
        for (int i = 0; i < lines.size(); ++i)
            source->execute(QStringLiteral("INSERT INTO \"销售药品\" (\"单号\", \"Dindex\", \"编号\", \"名称\", \"单位\", \"数量\", "
                                           "\"进价\", \"单价\", \"零售价\", \"批号\") VALUES (?, ?, '2030011', '复方甘草片', ?, ?, ?, ?, 1, 'K0508')"),
                            {number, i + 1, lines[i].at(0), lines[i].at(1), lines[i].at(2), lines[i].at(3)});
        const data::ExchangeWriteResult w = data::WriteExchangeFile(*source, DocumentKind::Sale, number, dj);
        QVERIFY2(w.ok, qPrintable(w.message));
    }
    dao::Database& db = target.db();
    db.execute(catalogue);
    db.execute(QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '客户甲', 0)"));
    // Holds the key of each stock row in the order of rowPrices, so keys[i], rowPrices[i] and
    // rowsAfter[i] belong together.
    QStringList keys;
    for (double p : rowPrices) {
        // The price is part of the key, so two rows of the same drug, room and batch number at
        // different prices are different stock rows.
        keys << data::StockBatchKey(QStringLiteral("01"), QStringLiteral("2030011"), QStringLiteral("K0508"), p);
        db.execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\", \"进价\", \"单位\") "
                                  "VALUES (?, '01', '2030011', '复方甘草片', 'K0508', ?, ?, '片')"),
                   {keys.last(), held, p});
    }
    // A row the read-in makes is keyed with the line's price per 片, as every key is.
    if (rowPrices.isEmpty())
        keys << data::StockBatchKey(QStringLiteral("01"), QStringLiteral("2030011"), QStringLiteral("K0508"),
                                    lines[0].at(2).toDouble());
    // The number of rows is checked before the quantities, so a row made by mistake is found even
    // if the expected ones are right. It reads keys by reference, so keys has to be complete
    // before the first call. A failed check leaves only the lambda; the test is marked as failed
    // but goes on.
    const auto rowsAre = [&](const QList<double>& qty) {
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"FCKC\"")).toInt(), int(qty.size()));
        for (int i = 0; i < qty.size(); ++i)
            QCOMPARE(db.scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"Index\" = ?"), {keys[i]}).toDouble(), qty[i]);
    };

    const data::ExchangeReadResult file = data::ReadExchangeFile(db, DocumentKind::Sale, dj);
    QVERIFY2(file.ok, qPrintable(file.message));
    const data::StoreOutcome out = data::StoreImportedDocument(db, file.document, {}, &masterdata::GetPinYinCode);
    QCOMPARE(out.alerts, alerts);
    QCOMPARE(out.stored, !storedCosts.isEmpty());
    // An empty storedCosts marks the refused case. Beyond untouched stock rows it wants no header,
    // no line and just the one customer inserted above, so nothing of the read-in may be left
    // behind in part.
    if (storedCosts.isEmpty()) {
        rowsAre(QList<double>(keys.size(), held));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"药品销售\"")).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售药品\"")).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"分销客户\"")).toInt(), 1);
        return;
    }
    rowsAre(rowsAfter);
    auto rs = db.openRecordset(QStringLiteral("SELECT \"进价\", \"进价合计\", \"金额\", \"进销差价\", \"库存索引\" FROM \"销售药品\" "
                                              "ORDER BY \"Dindex\""),
                               dao::RecordsetType::Snapshot);
    double costSum = 0;
    for (int i = 0; i < storedCosts.size(); ++i, rs->moveNext()) {
        QVERIFY(!rs->eof());
        QCOMPARE(rs->field(0).toDouble(), storedCosts[i]);
        // The stored cost is per unit of the line, so it is multiplied by the line's quantity as
        // written and not by the loose count: 10 盒 at 11 give 110.00. The product is rounded to
        // the cent here in the same way as the expected amounts.
        const double cost = rt::CentsOf(lines[i].at(1).toDouble() * storedCosts[i]).toDouble();
        QCOMPARE(rs->field(1).toDouble(), cost);
        QCOMPARE(rs->field(3).toDouble(), rt::CentsOf(rs->field(2).toDouble() - cost).toDouble());
        costSum += cost;
    }
    auto header = db.openRecordset(QStringLiteral("SELECT \"进价合计\", \"售价合计\", \"差价合计\" FROM \"药品销售\""),
                                   dao::RecordsetType::Snapshot);
    // The outer brackets are needed: without them the macro would take the commas inside the
    // braces as separators between its own arguments.
    QCOMPARE((QList<double>{header->field(0).toDouble(), header->field(1).toDouble(), header->field(2).toDouble()}), totals);
    // Ties the header to its lines: the cost total has to be the sum of the line costs after
    // rounding.
    QCOMPARE(totals.at(0), costSum);

    // The version is read immediately before the call, so it is the one of the document as it now
    // stands.
    const data::StoreOutcome voided =
        data::VoidDocument(db, DocumentKind::Sale, number, data::StoredDocumentVersion(db, DocumentKind::Sale, number));
    QVERIFY2(voided.stored, qPrintable(voided.alerts.join(QLatin1Char('|'))));
    // After the void each row has its first quantity again, for example 960 goes back to 1200 and
    // -84 to 216. A row that the read-in made is not deleted, so the row count stays at one for
    // that case.
    QList<double> restored(keys.size(), held);
    if (rowPrices.isEmpty())
        restored.last() = 0; // the row made stays, empty
    rowsAre(restored);
}

// A partner's 发生金额 moves by what the save moved it, on a void and an edit too: a document
// saved in its window by its total (an edit by the difference), one the read-in stored not at
// all, also when it is the same document exported, voided and read back in. Steps: "save A q"
// (a window save of q 盒), "export A", "void A", "readin A" (the file exported), "readin B q"
// (a file another data file wrote), "edit A q"; after each the partner's amount and the batch.
void tst_ExchangeFile::voidAndEditMoveWhatTheSaveMoved_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<double>>("amounts"); // the partner's 发生金额 after each step
    // perBox has one figure for each step and counts the 盒 that make up the partner's amount, not
    // those in stock. In the last case "save A 2" gives 2, reading in B leaves it at 2, and "edit
    // A 4" raises it to 4. Editing and voiding B leave it at 4, and voiding A brings it to 0.
    const struct {
        const char* name;
        QStringList steps;
        // per 盒: the sale's 单价 20, the stock-in's 进价 12
        QList<double> perBox;
    } cases[] = {
        {"window save, void", {"save A 2", "void A"}, {2, 0}},
        {"read-in, void", {"readin B 2", "void B"}, {0, 0}},
        {"read-in, edit, edit, void", {"readin B 2", "edit B 3", "edit B 1", "void B"}, {0, 0, 0, 0}},
        {"exported, voided, read back in, edited, voided",
         {"save A 2", "export A", "void A", "readin A", "edit A 5", "void A"},
         {2, 2, 0, 0, 0, 0}},
        {"a window document beside a read-in",
         {"save A 2", "readin B 3", "edit A 4", "edit B 1", "void B", "void A"},
         {2, 2, 4, 4, 4, 0}},
    };
    // Every case runs for both kinds, so the expected money is worked out here: 2 盒 are 40 for a
    // sale at 20 and 24 for a stock-in at 12.
    for (bool sale : {false, true})
        for (const auto& c : cases) {
            QList<double> amounts;
            for (double boxes : c.perBox)
                amounts << boxes * (sale ? 20 : 12);
            QTest::addRow("%s: %s", sale ? "sale" : "stock-in", c.name) << sale << c.steps << amounts;
        }
}

// Plays the steps one after another on one data file and checks the partner's amount and the batch
// after each, so a wrong movement shows at the step that made it and cannot be hidden by a later
// one that cancels it.
void tst_ExchangeFile::voidAndEditMoveWhatTheSaveMoved()
{
    QFETCH(bool, sale);
    QFETCH(QStringList, steps);
    QFETCH(QList<double>, amounts);
    const DocumentKind kind = sale ? DocumentKind::Sale : DocumentKind::StockIn;
    const data::DocumentKindInfo& info = data::KindInfo(kind);
    const QString partner = sale ? QStringLiteral("甲医院") : QStringLiteral("供货甲");
    const QString prefix = sale ? QStringLiteral("XS") : QStringLiteral("RK");
    const QStringList setUp = {
        QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\") "
                       "VALUES ('2030011', '阿莫西林胶囊', '盒', '粒', 10)"),
        QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '药库')"),
        QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '供货甲', 0)"),
        QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '甲医院', 0)"),
    };
    // The lines cost 12 a 盒 with 10 粒 in it, so the stock price is 1.2 a 粒. With that price in the
    // key, the documents of both kinds move this one row.
    const QString key = data::StockBatchKey(QStringLiteral("01"), QStringLiteral("2030011"), QStringLiteral("K0508"), 1.2);
    const QString stockRow = QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", "
                                            "\"数量\", \"进价\", \"单位\") VALUES (?, '01', '2030011', '阿莫西林胶囊', "
                                            "'K0508', 1000, 1.2, '粒')");
    test::SharedDataFile f;
    dao::Database& db = f.db();
    // Plays the other shop. It stays open to the end, because a readin step and the part after the
    // loop save new documents in it.
    auto source = dao::Database::open(f.home.makeDataFile(QString(), QStringLiteral("source.dat")), data::MainPassword());
    // Both files get the same drug, room, partners and opening stock of 1000, so a document
    // written by one finds matching entries in the other.
    for (dao::Database* d : {&db, source.get()}) {
        for (const QString& statement : setUp)
            d->execute(statement);
        d->execute(stockRow, {key});
    }
    // Makes a document of one line in the kind under test. Only the number and the quantity vary,
    // so every change in the checked figures comes from the quantity.
    const auto document = [&](const QString& number, double boxes) {
        data::Document d;
        d.kind = kind;
        d.header = {{QStringLiteral("单号"), number},
                    {QStringLiteral("日期"), QDate(2026, 3, 10)},
                    {info.partnerColumn, partner},
                    {QStringLiteral("库房"), QStringLiteral("01")}};
        data::DocumentLine l;
        l.dindex = 1;
        l.cells = {{QStringLiteral("Dindex"), 1},           {QStringLiteral("编号"), QStringLiteral("2030011")},
                   {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")}, {QStringLiteral("单位"), QStringLiteral("盒")},
                   {QStringLiteral("数量"), boxes},          {QStringLiteral("进价"), 12.0},
                   {QStringLiteral("批号"), QStringLiteral("K0508")}};
        if (sale)
            l.cells.insert(QStringLiteral("单价"), 20.0);
        else
            l.cells.insert(QStringLiteral("售价"), 15.0);
        d.lines << l;
        return d;
    };
    // Looked up anew for each edit or void, because the steps before it may have changed the
    // document.
    const auto version = [&](const QString& number) { return data::StoredDocumentVersion(db, kind, number); };
    // Maps a document's number to its exchange file. This is what separates the two kinds of
    // readin step: after "export A" the entry exists and that file is used, while for B there is
    // none and the source has to write one.
    QHash<QString, QString> files;
    for (int i = 0; i < steps.size(); ++i) {
        // For a sale "edit A 5" becomes the operation edit, the number XSA and 5 盒. A step without
        // a third word, such as "void A", gets a quantity of 0, which its branch does not use.
        const QStringList step = steps[i].split(QLatin1Char(' '));
        const QString op = step[0];
        const QString number = prefix + step[1];
        const double boxes = step.value(2).toDouble();
        data::StoreOutcome out;
        // An export returns no StoreOutcome, so this start value lets it pass the common check
        // after the branches, which reports the alerts of the other operations.
        out.stored = true;
        if (op == QLatin1String("save")) {
            out = data::SaveNewDocument(db, document(number, boxes));
        } else if (op == QLatin1String("export")) {
            files.insert(number, data::ExchangeFilePath(f.home.path(), number));
            const data::ExchangeWriteResult w = data::WriteExchangeFile(db, kind, number, files.value(number));
            QVERIFY2(w.ok, qPrintable(w.message));
        } else if (op == QLatin1String("readin")) {
            if (!files.contains(number)) {
                // Saved in the source file and not in db, so the partner's amount and the stock
                // checked below do not move until the read-in itself.
                const data::StoreOutcome saved = data::SaveNewDocument(*source, document(number, boxes));
                QVERIFY2(saved.stored, qPrintable(saved.alerts.join(QLatin1Char('|'))));
                files.insert(number, data::ExchangeFilePath(f.home.path(), number));
                QVERIFY(data::WriteExchangeFile(*source, kind, number, files.value(number)).ok);
            }
            const data::ExchangeReadResult file = data::ReadExchangeFile(db, kind, files.value(number));
            QVERIFY2(file.ok, qPrintable(file.message));
            out = data::StoreImportedDocument(db, file.document, {}, {});
        } else if (op == QLatin1String("edit")) {
            // An edit begins from the document as it is stored and changes only the quantity, so
            // everything else goes back to ReplaceDocument() unaltered.
            std::optional<data::Document> d = data::ReadStoredDocument(db, kind, number);
            QVERIFY(d);
            d->lines[0].set(QStringLiteral("数量"), boxes);
            out = data::ReplaceDocument(db, *d, version(number));
        } else {
            // Every word not named above ends up here, so a misspelt step is carried out as a
            // void.
            out = data::VoidDocument(db, kind, number, version(number));
        }
        QVERIFY2(out.stored, qPrintable(steps[i] + QLatin1Char(':') + out.alerts.join(QLatin1Char('|'))));
        QCOMPARE(db.scalar(QStringLiteral("SELECT \"发生金额\" FROM %1 WHERE \"名称\" = ?").arg(dao::quoteIdentifier(info.partnerTable)),
                           {partner})
                     .toDouble(),
                 amounts[i]);
        // The batch holds what the stored documents say, whichever way they came.
        double boxesStored = 0;
        db.forEachRow(QStringLiteral("SELECT \"数量\" FROM %1").arg(dao::quoteIdentifier(info.lineTable)), {},
                      [&](const QVariantList& r) {
                          boxesStored += r.value(0).toDouble();
                          return true;
                      });
        // The lines are in 盒 and the stock in 粒, hence the factor 10, taken off for a sale and
        // added for a stock-in. With sales of 2 and 3 盒 stored, the row must hold 1000 - 50 = 950.
        // Unlike the partner's amount, the stock counts read-in documents too.
        QCOMPARE(db.scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"Index\" = ?"), {key}).toDouble(),
                 1000 + (sale ? -10 : 10) * boxesStored);
    }

    // A file written from a document read in is the document alone: its two tables, the live
    // columns, no mark, and read into a third data file it is a read-in there too.
    const QString again = prefix + QStringLiteral("C");
    // Uses the number C, which no step above uses, so the outcome does not depend on which steps
    // were played.
    const data::StoreOutcome saved = data::SaveNewDocument(*source, document(again, 1));
    QVERIFY(saved.stored);
    const QString first = f.home.filePath(QStringLiteral("first.dj"));
    QVERIFY(data::WriteExchangeFile(*source, kind, again, first).ok);
    const data::ExchangeReadResult file = data::ReadExchangeFile(db, kind, first);
    QVERIFY(data::StoreImportedDocument(db, file.document, {}, {}).stored);
    // Shows that the data file does mark the document as read in; without this the checks on the
    // second file would prove nothing about leaving the mark out.
    QVERIFY(data::IsReadIn(db, kind, again));
    const QString second = f.home.filePath(QStringLiteral("second.dj"));
    QVERIFY(data::WriteExchangeFile(db, kind, again, second).ok);
    auto dj = dao::Database::open(second, data::MainPassword(), true);
    QStringList tables = dj->tableNames();
    // Both lists are sorted because only the set of tables matters here, not the order in which
    // they are listed.
    tables.sort();
    QStringList expected{info.headerTable, info.lineTable};
    expected.sort();
    QCOMPARE(tables, expected);
    QStringList live, written;
    // The header's columns are compared by name and order with the live table, so a column added
    // to the file to hold a mark would show up here, as a further table would in the comparison
    // above.
    for (const dao::FieldInfo& c : db.columns(info.headerTable))
        live << c.name;
    for (const dao::FieldInfo& c : dj->columns(info.headerTable))
        written << c.name;
    QCOMPARE(written, live);
}

// Makes the main() that runs the tests. The .moc include has to follow because the Q_OBJECT class
// is defined in this .cpp file: its generated code needs the class definition and would otherwise
// not be linked in.
QTEST_MAIN(tst_ExchangeFile)
#include "tst_exchangefile.moc"

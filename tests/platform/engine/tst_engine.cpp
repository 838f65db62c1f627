// The engine the program is built on: its versions, the cipher defaults every connection of the
// process gets before any keyed open, and that the program carries it inside rather than
// loading a system library of another version.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include "platform/engine/pagecontexts.h"

#include <atomic>
#include <cstdlib>

// Every allocation of the process is counted, the engine's and the cipher library's alike.
extern "C" void* __libc_malloc(size_t size);
namespace {
std::atomic<long> allocations{0};
}
extern "C" void* malloc(size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

namespace {

QString scalar(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    QString out;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// A connection on the file at path, keyed "k"; null when the engine refuses either.
sqlite3* openKeyed(const QByteArray& path, int flags)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, flags, nullptr) != SQLITE_OK || sqlite3_key(db, "k", 1) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// A file keyed "k" at path of a thousand pages, a row a page (table t, column a, 3,000 bytes
// each); false when the engine refuses it.
bool writeThousandPages(const QByteArray& path)
{
    sqlite3* db = openKeyed(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const bool written = db
        && sqlite3_exec(db,
                        "CREATE TABLE t (a); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)"
                        " INSERT INTO t SELECT zeroblob(3000) FROM n",
                        nullptr, nullptr, nullptr)
            == SQLITE_OK;
    sqlite3_close(db);
    return written;
}

} // namespace

class tst_Engine : public QObject {
    Q_OBJECT
private slots:
    void versions();
    void defaultsKeepTheEarlierFormatWithLargerPages();
    void programLoadsNoSystemEngine();
    void misspeltColumnIsAnError_data();
    void misspeltColumnIsAnError();
    void storedSchemaWithQuotedTextLoads();
    void pagesReadAllocateNothingEach();
    void keptContextsWriteTheEnginesFiles();
};

void tst_Engine::versions()
{
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    QCOMPARE(scalar(db, "SELECT sqlite_version()"), QStringLiteral(QZ_ENGINE_VERSION));
    QCOMPARE(scalar(db, "PRAGMA cipher_version"), QStringLiteral(QZ_ENGINE_CIPHER_VERSION " community"));
    sqlite3_close(db);
}

void tst_Engine::defaultsKeepTheEarlierFormatWithLargerPages()
{
    // No PRAGMA of ours runs here: the defaults come from the engine's initialisation.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("new.dat")));
    sqlite3* db = openKeyed(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    QVERIFY(db);
    QCOMPARE(scalar(db, "PRAGMA cipher_default_kdf_iter"), QStringLiteral("64000"));
    QCOMPARE(scalar(db, "PRAGMA cipher_default_hmac_algorithm"), QStringLiteral("HMAC_SHA1"));
    QCOMPARE(scalar(db, "PRAGMA cipher_default_kdf_algorithm"), QStringLiteral("PBKDF2_HMAC_SHA1"));
    QCOMPARE(scalar(db, "PRAGMA cipher_default_page_size"), QStringLiteral("4096"));
    QCOMPARE(sqlite3_exec(db, "CREATE TABLE t (a)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    QCOMPARE(QFileInfo(QString::fromLocal8Bit(path)).size() % 4096, 0);
}

void tst_Engine::programLoadsNoSystemEngine()
{
    // The engine is linked in statically, which ldd does not show; a shared one would be listed.
    for (const QString& program : {QStringLiteral(QZ_PROGRAM), QCoreApplication::applicationFilePath()}) {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {program});
        QVERIFY(ldd.waitForFinished(30000));
        QCOMPARE(ldd.exitCode(), 0);
        const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        QVERIFY2(libraries.contains(QLatin1String("libcrypto")), qPrintable(libraries));
        QVERIFY2(!libraries.contains(QLatin1String("libsqlcipher")), qPrintable(libraries));
        QVERIFY2(!libraries.contains(QLatin1String("libsqlite3")), qPrintable(libraries));
    }
}

// A double-quoted word names a column and nothing else: misspelt, it is an error, never a text
// that compares true for every row or an update that silently changes nothing.
void tst_Engine::misspeltColumnIsAnError_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::newRow("where") << QByteArray("SELECT count(*) FROM t WHERE \"编号x\" = '编号x'");
    QTest::newRow("update") << QByteArray("UPDATE t SET \"名称\" = 'b' WHERE \"编号x\" = ?");
    QTest::newRow("delete") << QByteArray("DELETE FROM t WHERE \"编号x\" = 'a'");
    QTest::newRow("result column") << QByteArray("SELECT \"单位\" FROM t");
}

void tst_Engine::misspeltColumnIsAnError()
{
    QFETCH(QByteArray, sql);
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, "CREATE TABLE t (\"编号\" TEXT, \"名称\" TEXT); INSERT INTO t VALUES ('a', 'a')", nullptr, nullptr,
                          nullptr),
             SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), SQLITE_ERROR);
    QVERIFY2(QByteArray(sqlite3_errmsg(db)).contains("no such column"), sqlite3_errmsg(db));
    sqlite3_finalize(st);
    QCOMPARE(scalar(db, "SELECT \"名称\" FROM t"), QStringLiteral("a"));
    sqlite3_close(db);
}

// A file whose schema an older engine wrote with a double-quoted text in it still opens and
// works: only new statements are held to names.
void tst_Engine::storedSchemaWithQuotedTextLoads()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("older.db")));
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 1, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, "CREATE TABLE s (a TEXT DEFAULT \"x\", b INTEGER)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    QCOMPARE(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, "INSERT INTO s (b) VALUES (1)", nullptr, nullptr, nullptr), SQLITE_OK);
    QCOMPARE(scalar(db, "SELECT a FROM s"), QStringLiteral("x"));
    sqlite3_close(db);
}

// A file's page cache is allocated in one piece at the connection's first read, and a page is
// checked and decrypted with the cipher contexts its connection keeps: reading a thousand pages
// leaves no allocation a page in the cache, and makes only a few a page in all.
void tst_Engine::pagesReadAllocateNothingEach()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("pages.dat")));
    QVERIFY(writeThousandPages(path));
    sqlite3* db = openKeyed(path, SQLITE_OPEN_READWRITE);
    QVERIFY(db);
    QCOMPARE(scalar(db, "SELECT count(*) FROM sqlite_master"), QStringLiteral("1"));
    sqlite3_int64 before = 0, after = 0, highest = 0;
    int read = 0, most = 0;
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &read, &most, 1);
    sqlite3_status64(SQLITE_STATUS_MALLOC_COUNT, &before, &highest, 0);
    const long allocationsBefore = allocations.load();
    QCOMPARE(scalar(db, "SELECT sum(length(a)) FROM t"), QStringLiteral("3000000"));
    const long made = allocations.load() - allocationsBefore;
    sqlite3_status64(SQLITE_STATUS_MALLOC_COUNT, &after, &highest, 0);
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &read, &most, 0);
    QVERIFY2(read >= 1000, qPrintable(QString::number(read)));
    // The pages stay in the cache: allocated one by one, they would still be held here.
    QVERIFY2(after - before < 50, qPrintable(QStringLiteral("%1 allocations held after reading %2 pages").arg(after - before).arg(read)));
    // The engine's own provider makes 16 allocations a page: two contexts and two keys.
    QVERIFY2(made < 4 * read, qPrintable(QStringLiteral("%1 allocations for %2 pages read").arg(made).arg(read)));
    sqlite3_close(db);
}

// The kept contexts and the engine's own provider write the same files: each reads what the
// other wrote, a file rekeyed by either opens with the new key only, and a page changed on disk is
// refused by both.
void tst_Engine::keptContextsWriteTheEnginesFiles()
{
    QTemporaryDir dir;
    const auto rows = [](sqlite3* db) {
        return scalar(db, "SELECT count(*) || '/' || sum(length(a)) || '/' || sum(unicode(substr(a, 1 + rowid % 400))) FROM t");
    };
    const auto fill = "CREATE TABLE t (a); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)"
                      " INSERT INTO t SELECT printf('%0*d', 500 + i % 700, i * 7919) FROM n";
    const QString written = QStringLiteral("600/");
    for (const int writer : {1, 0}) {
        const int reader = 1 - writer;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("written%1.dat").arg(writer)));
        QCOMPARE(qz_engine_use_page_contexts(writer), SQLITE_OK);
        sqlite3* db = openKeyed(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        QVERIFY(db);
        QCOMPARE(sqlite3_exec(db, fill, nullptr, nullptr, nullptr), SQLITE_OK);
        const QString expected = rows(db);
        QVERIFY2(expected.startsWith(written), qPrintable(expected));
        sqlite3_close(db);

        QCOMPARE(qz_engine_use_page_contexts(reader), SQLITE_OK);
        db = openKeyed(path, SQLITE_OPEN_READWRITE);
        QVERIFY(db);
        QCOMPARE(rows(db), expected);
        // Rekeyed by the reader: every page read with the old key and written with the new.
        QCOMPARE(sqlite3_rekey(db, "k2", 2), SQLITE_OK);
        sqlite3_close(db);

        for (const int side : {writer, reader}) {
            QCOMPARE(qz_engine_use_page_contexts(side), SQLITE_OK);
            db = openKeyed(path, SQLITE_OPEN_READONLY); // keyed "k", the old key
            QVERIFY(db);
            QVERIFY(rows(db).isEmpty());
            sqlite3_close(db);
            QCOMPARE(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            QCOMPARE(sqlite3_key(db, "k2", 2), SQLITE_OK);
            QCOMPARE(rows(db), expected);
            sqlite3_close(db);
        }

        // One byte of a page in the table's middle changed: its checksum no longer holds.
        QFile file(QString::fromLocal8Bit(path));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(file.size() / 2 + 100));
        char byte = 0;
        QVERIFY(file.getChar(&byte));
        QVERIFY(file.seek(file.size() / 2 + 100));
        QVERIFY(file.putChar(char(byte ^ 0x10)));
        file.close();
        for (const int side : {writer, reader}) {
            QCOMPARE(qz_engine_use_page_contexts(side), SQLITE_OK);
            QCOMPARE(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            QCOMPARE(sqlite3_key(db, "k2", 2), SQLITE_OK);
            QCOMPARE(scalar(db, "SELECT count(*) FROM sqlite_master"), QStringLiteral("1"));
            sqlite3_stmt* st = nullptr;
            QCOMPARE(sqlite3_prepare_v2(db, "SELECT sum(length(a)) FROM t", -1, &st, nullptr), SQLITE_OK);
            QCOMPARE(sqlite3_step(st), SQLITE_CORRUPT);
            sqlite3_finalize(st);
            sqlite3_close(db);
        }
    }
    QCOMPARE(qz_engine_use_page_contexts(1), SQLITE_OK);
}

QTEST_GUILESS_MAIN(tst_Engine)
#include "tst_engine.moc"

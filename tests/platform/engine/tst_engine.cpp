// The engine the program is built on: its versions, the cipher defaults every connection of the
// process gets before any keyed open, and that the program carries it inside rather than
// loading a system library of another version.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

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
    void pageCacheComesInOnePiece();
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

// A file's page cache is allocated in one piece at the connection's first read: reading a few
// megabytes of pages after it allocates nothing a page.
void tst_Engine::pageCacheComesInOnePiece()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("pages.dat")));
    sqlite3* db = openKeyed(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    QVERIFY(db);
    // A row a page, a thousand pages.
    QCOMPARE(sqlite3_exec(db,
                          "CREATE TABLE t (a); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)"
                          " INSERT INTO t SELECT zeroblob(3000) FROM n",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);

    db = openKeyed(path, SQLITE_OPEN_READWRITE);
    QVERIFY(db);
    QCOMPARE(scalar(db, "SELECT count(*) FROM sqlite_master"), QStringLiteral("1"));
    sqlite3_int64 before = 0, after = 0, highest = 0;
    int read = 0, most = 0;
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &read, &most, 1);
    sqlite3_status64(SQLITE_STATUS_MALLOC_COUNT, &before, &highest, 0);
    QCOMPARE(scalar(db, "SELECT sum(length(a)) FROM t"), QStringLiteral("3000000"));
    sqlite3_status64(SQLITE_STATUS_MALLOC_COUNT, &after, &highest, 0);
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &read, &most, 0);
    QVERIFY2(read >= 1000, qPrintable(QString::number(read)));
    // The pages stay in the cache: allocated one by one, they would still be held here.
    QVERIFY2(after - before < 50, qPrintable(QStringLiteral("%1 allocations held after reading %2 pages").arg(after - before).arg(read)));
    sqlite3_close(db);
}

QTEST_GUILESS_MAIN(tst_Engine)
#include "tst_engine.moc"

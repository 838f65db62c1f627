// What the page size of the data file costs the engine, statement by statement: the large data
// file as the program writes it (4 KiB pages) beside the same rows in a file of 1 KiB pages,
// read by plain statements: the stock window's ordered keys, a thousand seeks of a batch by its
// key (SeekStockBatch's plain side), the query designer's 名称 包含 (a LIKE no index answers),
// 药品库存表 of one room and of every room stepped to the end, the stock-in headers of two years
// (入库统计单), the class summary of all sales and of all batches. Each statement's first run on
// a new connection reads the file's pages and decrypts them (cold); its later runs find them in
// the page cache (warm, the fastest of the runs). Beside the time (processor time of this
// process), the engine's own figures: the pages it read from the file, the pages it found in its
// cache, and its virtual machine's steps. The two files alternate run by run.
// The writes of the document store on either page size: bench_documentstore with
// QZ_BENCH_LARGE_FILE set to the file of 1 KiB pages this benchmark leaves under /tmp.

#include "fastestrun.h"
#include "largedata.h"

#include "data/passwords.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace qz;

namespace {

constexpr int Runs = 7;

QString smallPagesFile()
{
    return QDir::temp().filePath(QStringLiteral("qzgsp-bench-large-v2-sqlite%1-1k.dat").arg(QLatin1String(SQLITE_VERSION)));
}

sqlite3* openKeyed(const QString& path)
{
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK
        || bench::KeyAsTheProgram(db, path) != SQLITE_OK
        || sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), sqlite3_errmsg(db));
        std::exit(1);
    }
    return db;
}

// The same rows in a file of 1 KiB pages, made once from the large file and kept beside it.
void makeSmallPagesFile(const QString& from)
{
    const QString to = smallPagesFile();
    if (QFileInfo::exists(to))
        return;
    const QString part = to + QStringLiteral(".writing");
    QFile::remove(part);
    sqlite3* db = openKeyed(from);
    int version = 0;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    const QByteArray key = data::MainPassword().toUtf8();
    const QByteArray sql = "ATTACH DATABASE '" + QFile::encodeName(part) + "' AS small KEY '" + key
                           + "'; PRAGMA small.cipher_page_size = 1024; SELECT sqlcipher_export('small');"
                             " PRAGMA small.user_version = " + QByteArray::number(version) + "; DETACH DATABASE small;";
    char* error = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "the file of 1 KiB pages: %s\n", error);
        std::exit(1);
    }
    sqlite3_close(db);
    QFile::rename(part, to);
}

struct Statement {
    const char* name;
    QString sql;
    QVariantList values;
    int repeat = 1; // runs of the statement in one measured run, each with the next value set
};

struct Figures {
    double ms = 0;
    long long read = 0, hit = 0, steps = 0;
};

int status(sqlite3* db, int what)
{
    int current = 0, highest = 0;
    sqlite3_db_status(db, what, &current, &highest, 1);
    return current;
}

Figures run(sqlite3* db, const Statement& s)
{
    status(db, SQLITE_DBSTATUS_CACHE_MISS);
    status(db, SQLITE_DBSTATUS_CACHE_HIT);
    Figures f;
    const QByteArray text = s.sql.toUtf8();
    const double start = bench::cpuMs();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr);
    for (int r = 0; r < s.repeat; ++r) {
        const int perRun = sqlite3_bind_parameter_count(st);
        for (int i = 0; i < perRun; ++i) {
            const QByteArray v = s.values.value(r * perRun + i).toString().toUtf8();
            sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                sqlite3_column_text(st, c);
        f.steps += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    f.ms = bench::cpuMs() - start;
    f.read = status(db, SQLITE_DBSTATUS_CACHE_MISS);
    f.hit = status(db, SQLITE_DBSTATUS_CACHE_HIT);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("qzData.dat"));
    bench::MakeLargeDataFile(large);
    makeSmallPagesFile(large);
    const QString small = dir.filePath(QStringLiteral("qzData1k.dat"));
    QFile::copy(smallPagesFile(), small);

    // A thousand batch keys spread over the table, looked up one by one.
    QVariantList keys;
    {
        sqlite3* db = openKeyed(large);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT \"Index\" FROM \"FCKC\" WHERE _rowid_ % 200 = 7", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            keys << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    const QString stockColumns = QStringLiteral("SELECT \"库房\",\"编号\",\"名称\",\"规格\",\"数量\",\"单位\",\"批号\",\"进货日期\","
                                                "\"效期\",\"进价\",\"售价\",\"备注\" FROM \"FCKC\" WHERE (\"进货日期\" BETWEEN ? AND ?)");
    const QString stockOrder = QStringLiteral(" ORDER BY \"进货日期\",\"编号\",\"数量\"");
    const QVariantList always{QStringLiteral("1900-01-01 00:00:00"), QStringLiteral("2100-01-01 00:00:00")};
    const std::vector<Statement> statements = {
        {"the stock window's ordered keys", QStringLiteral("SELECT _rowid_ FROM \"FCKC\" ORDER BY \"进货日期\", \"数量\""), {}},
        {"a batch by its key, 1,000 seeks",
         QStringLiteral("SELECT _rowid_, \"库房\", \"编号\", \"批号\", \"进价\" FROM \"FCKC\" WHERE \"Index\" = ?"), keys,
         int(keys.size())},
        {"名称 包含 (no index)", QStringLiteral("SELECT _rowid_ FROM \"FCKC\" WHERE \"名称\" LIKE '%阿莫西林%'"), {}},
        {"药品库存表, one room, to its end", stockColumns + QStringLiteral(" AND (\"库房\" = ?)") + stockOrder,
         QVariantList(always) << bench::LargeDataRoomCode(0)},
        {"药品库存表, every room, to its end", stockColumns + stockOrder, always},
        {"入库统计单, two years",
         QStringLiteral("SELECT \"日期\",\"单号\",\"供货商\",\"药品会计\",\"仓管员\",\"采购员\",\"进价合计\" FROM \"入库资料\""
                        " WHERE \"日期\" >= ? AND \"日期\" <= ? ORDER BY \"日期\""),
         {QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("2025-12-31 23:59:00")}},
        {"class summary of all sales",
         QStringLiteral("SELECT substr(m.\"编号\", 1, 1), SUM(l.\"进价合计\"), SUM(l.\"售价合计\") FROM \"药品销售\" AS h"
                        " JOIN \"销售药品\" AS l ON l.\"单号\" = h.\"单号\" LEFT JOIN \"药品名录\" AS m ON m.\"编号\" = l.\"编号\""
                        " WHERE (h.\"日期\" BETWEEN ? AND ?) GROUP BY 1"),
         always},
        {"class summary of all batches",
         QStringLiteral("SELECT substr(\"编号\", 1, 1), SUM(\"数量\"*\"进价\"), SUM(\"数量\"*\"售价\") FROM \"FCKC\""
                        " WHERE (\"进货日期\" BETWEEN ? AND ?) GROUP BY 1"),
         always},
    };

    struct Side {
        const char* name;
        QString path;
    };
    const Side sides[] = {{"4 KiB", large}, {"1 KiB", small}};
    std::map<std::string, Figures> cold, warm;
    for (int round = 0; round < Runs; ++round) {
        for (const Statement& s : statements) {
            for (const Side& side : sides) {
                // The pages read once on a connection of its own, then found in its cache.
                sqlite3* db = openKeyed(side.path);
                const Figures first = run(db, s);
                Figures best = run(db, s);
                for (int again = 0; again < 2; ++again) {
                    const Figures f = run(db, s);
                    if (f.ms < best.ms)
                        best = f;
                }
                sqlite3_close(db);
                const std::string key = std::string(s.name) + "|" + side.name;
                if (!cold.count(key) || first.ms < cold[key].ms)
                    cold[key] = first;
                if (!warm.count(key) || best.ms < warm[key].ms)
                    warm[key] = best;
            }
        }
    }

    std::printf("fastest of %d interleaved runs, ms of processor time; pages read from the file, found in the cache,"
                " the engine's steps\n",
                Runs);
    std::printf("%-36s %-6s %9s %8s %9s %9s %8s %12s\n", "statement", "pages", "cold ms", "read", "warm ms", "cache", "4k/1k",
                "steps");
    for (const Statement& s : statements) {
        const Figures& w4 = warm[std::string(s.name) + "|4 KiB"];
        const Figures& w1 = warm[std::string(s.name) + "|1 KiB"];
        for (const Side& side : sides) {
            const std::string key = std::string(s.name) + "|" + side.name;
            std::printf("%-36s %-6s %9.2f %8lld %9.2f %9lld %8s %12lld\n", s.name, side.name, cold[key].ms, cold[key].read,
                        warm[key].ms, warm[key].hit,
                        &side == &sides[0] ? qPrintable(QString::number(w4.ms / w1.ms, 'f', 2)) : "",
                        warm[key].steps);
        }
    }
    return 0;
}

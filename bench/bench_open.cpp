// Opening the data file for work (clock check, keys, version check, the shared recordsets, the
// stamp and the counter check) on a large file: 200,000 batch rows and 1,000,000 document lines.
// Beside it the same opening done with plain statements: open, key, pragmas, and the first row
// of each table the shared recordsets show. Opening must stay under 200 ms: nothing on the way
// may count or load a big table.
// Then the first opening of a file of the earlier version (without the two indexes this version
// adds) while another seat, this program again (bench_open --hold <file>), holds its write lock
// as a long save does: what the start waits before the login; and, the lock gone, the opening
// that adds the indexes.

#include "data/opendatafile.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/settings/settingsstore.h"

#include "largedata.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

using namespace qz;

namespace {

QString dataPath;
QString olderPath; // the same data in a file of 1 KiB pages, as files made before 4 KiB pages
QString olderRoundPath; // the same again, grown to a size that 4 KiB pages could have too
std::map<std::string, double> best; // seconds, fastest run of each

void record(const std::string& name, std::chrono::steady_clock::time_point start)
{
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto it = best.find(name);
    if (it == best.end() || s < it->second)
        best[name] = s;
}

void BM_OpenDataFile(benchmark::State& state)
{
    for (auto _ : state) {
        data::Shared().release();
        const auto start = std::chrono::steady_clock::now();
        const auto result = data::OpenDataFile(dataPath);
        record("open", start);
        if (result != data::OpenResult::Opened)
            state.SkipWithError("the data file did not open");
    }
    data::Shared().release();
}
BENCHMARK(BM_OpenDataFile)->Unit(benchmark::kMillisecond);

void BM_OpenOlderDataFile(benchmark::State& state)
{
    for (auto _ : state) {
        data::Shared().release();
        const auto start = std::chrono::steady_clock::now();
        const auto result = data::OpenDataFile(olderPath);
        record("open 1k", start);
        if (result != data::OpenResult::Opened)
            state.SkipWithError("the data file of 1 KiB pages did not open");
    }
    data::Shared().release();
}
BENCHMARK(BM_OpenOlderDataFile)->Unit(benchmark::kMillisecond);

// Its size does not rule 4 KiB pages out: tried at 4 KiB first, then at 1 KiB.
void BM_OpenOlderDataFileTriedTwice(benchmark::State& state)
{
    for (auto _ : state) {
        data::Shared().release();
        const auto start = std::chrono::steady_clock::now();
        const auto result = data::OpenDataFile(olderRoundPath);
        record("open 1k twice", start);
        if (result != data::OpenResult::Opened)
            state.SkipWithError("the data file of 1 KiB pages did not open");
    }
    data::Shared().release();
}
BENCHMARK(BM_OpenOlderDataFileTriedTwice)->Unit(benchmark::kMillisecond);

QString busyPath; // the large file without the indexes this version adds

void BM_OpenOlderFileBehindAnotherSeatsWrite(benchmark::State& state)
{
    QProcess seat;
    seat.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), busyPath});
    if (!seat.waitForReadyRead(60000) || seat.readLine().trimmed() != "holding") {
        state.SkipWithError("the other seat did not take the write lock");
        return;
    }
    // The opening adds nothing to a busy file: each run is a first opening again.
    for (auto _ : state) {
        data::Shared().release();
        const auto start = std::chrono::steady_clock::now();
        const auto result = data::OpenDataFile(busyPath);
        record("open behind a write", start);
        if (result != data::OpenResult::Opened)
            state.SkipWithError("the data file did not open");
    }
    data::Shared().release();
    seat.write("\n");
    seat.waitForFinished(60000);
    const auto start = std::chrono::steady_clock::now();
    if (data::OpenDataFile(busyPath) == data::OpenResult::Opened)
        record("free open adding the indexes", start);
    data::Shared().release();
}
BENCHMARK(BM_OpenOlderFileBehindAnotherSeatsWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

// As another seat: holds the write lock of path until a line comes on stdin.
int holdWriteLock(const QString& path)
{
    auto db = dao::Database::open(path, data::MainPassword());
    db->beginTrans();
    db->execute(QStringLiteral("UPDATE \"Users\" SET \"备注\" = \"备注\""));
    std::printf("holding\n");
    std::fflush(stdout);
    QTextStream(stdin).readLine();
    db->rollback();
    return 0;
}

// A copy of the large file in 1 KiB pages, written by the engine's export.
void writeOlderCopy()
{
    QFile::remove(olderPath);
    auto older = dao::Database::create(olderPath, data::MainPassword(), dao::Database::OlderPageSize);
    older->execute(QStringLiteral("ATTACH DATABASE ? AS qz_source KEY ?"), {dataPath, data::MainPassword()});
    older->execute(QStringLiteral("SELECT sqlcipher_export('main', 'qz_source')"));
    const qint64 version = older->scalar(QStringLiteral("PRAGMA qz_source.user_version")).toLongLong();
    older->execute(QStringLiteral("PRAGMA main.user_version = %1").arg(version));
    older->execute(QStringLiteral("DETACH DATABASE qz_source"));
    const auto grow = [](dao::Database& db, const QString& path, bool round) {
        for (int i = 0; (QFileInfo(path).size() % dao::Database::DataPageSize == 0) != round; ++i)
            db.execute(QStringLiteral("INSERT INTO \"计量单位\" (\"名称\", \"备注\") VALUES (?, ?)"),
                       {QStringLiteral("填充%1-%2").arg(round).arg(i), QString(400, QLatin1Char('x'))});
    };
    grow(*older, olderPath, false);
    older->close();
    QFile::remove(olderRoundPath);
    QFile::copy(olderPath, olderRoundPath);
    grow(*dao::Database::open(olderRoundPath, data::MainPassword()), olderRoundPath, true);
}

void BM_PlainOpen(benchmark::State& state)
{
    const QByteArray file = QFile::encodeName(dataPath);
    const QByteArray key = data::MainPassword().toUtf8();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_key(db, key.constData(), int(key.size()));
        sqlite3_busy_timeout(db, 15000);
        sqlite3_exec(db,
                     "PRAGMA foreign_keys=ON; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                     " PRAGMA cache_size=-32768;",
                     nullptr, nullptr, nullptr);
        for (const char* sql : {"SELECT * FROM \"System\" LIMIT 1", "SELECT * FROM \"PrintSetup\" LIMIT 1",
                                "SELECT * FROM \"Users\"", "SELECT * FROM \"Users\" WHERE \"是操作员\" <> 0",
                                "SELECT * FROM \"AutoNum\" LIMIT 1", "SELECT * FROM \"药品名录\" LIMIT 1",
                                "SELECT * FROM \"库房资料\"", "SELECT * FROM \"FCKC\" LIMIT 1",
                                "SELECT * FROM \"供货单位\" LIMIT 1", "SELECT * FROM \"分销客户\" LIMIT 1"}) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        record("plain", start);
    }
}
BENCHMARK(BM_PlainOpen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--hold")
        return holdWriteLock(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir dir;
    settings::SetSettingsFilePath(dir.filePath(QStringLiteral("settings.ini")));
    data::session().SettingsAppName = QStringLiteral("bench");
    dataPath = dir.filePath(QStringLiteral("qzData.dat"));

    const auto made = std::chrono::steady_clock::now();
    bench::MakeLargeDataFile(dataPath);
    std::printf("large data file ready in %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count());

    olderPath = dir.filePath(QStringLiteral("older.dat"));
    olderRoundPath = dir.filePath(QStringLiteral("older-round.dat"));
    writeOlderCopy();
    const qint64 olderSize = QFileInfo(olderPath).size();
    std::printf("copies in 1 KiB pages: %lld and %lld bytes\n", olderSize, qint64(QFileInfo(olderRoundPath).size()));

    busyPath = dir.filePath(QStringLiteral("older-indexes.dat"));
    QFile::copy(dataPath, busyPath);
    // Stamped with today and its counters set, as by a seat that logged in earlier today: behind
    // the lock the opening has nothing to write but the indexes.
    data::OpenDataFile(busyPath);
    data::Shared().release();
    {
        auto older = dao::Database::open(busyPath, data::MainPassword());
        for (const char* index : {"ixStockRoom_FCKC", "ixWidths_药品名录"})
            older->execute(QStringLiteral("DROP INDEX \"%1\"").arg(QString::fromUtf8(index)));
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (best.count("open")) {
        const double ms = best["open"] * 1000;
        std::printf("open %.2f ms (plain %.2f ms): %s the 200 ms limit\n", ms, best["plain"] * 1000,
                    ms < 200 ? "within" : "OVER");
    }
    if (best.count("open 1k"))
        std::printf("open of the copy in 1 KiB pages %.2f ms\n", best["open 1k"] * 1000);
    if (best.count("open behind a write"))
        std::printf("first open of a file without the new indexes behind another seat's write %.2f ms\n",
                    best["open behind a write"] * 1000);
    if (best.count("free open adding the indexes"))
        std::printf("the next, free, open adding them %.2f ms\n", best["free open adding the indexes"] * 1000);
    if (best.count("open 1k twice"))
        std::printf("open of the copy in 1 KiB pages tried at 4 KiB first %.2f ms\n", best["open 1k twice"] * 1000);
    return 0;
}

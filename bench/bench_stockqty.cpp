// GetStockQty and SeekStockBatch on the large data file (200,000 batch rows): each is a few
// index look-ups, so a call costs microseconds whatever the size of FCKC. GetStockQty is asked
// in the loose unit and in the whole unit (which divides by the pack ratio); its target is
// 50 us a call. Beside each, the same work as plain prepared statements, and the engine's plan
// for them is printed.

#include "largedata.h"

#include "data/passwords.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "data/stockqty.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace qz;

namespace {

// The number of probes in one pass, and also the divisor in record(). The two must stay equal for
// the figures to be per call.
constexpr int Calls = 2000;

// The arguments of one look-up, worked out in advance so that the timed loops do not pay for
// generating them. The price is kept both as text, for SeekStockBatch, and as a number, from which
// the plain version makes its other key form.
struct Probe {
    QString room, drug, batch, priceText, looseUnit, wholeUnit;
    double price;
};

// Opens the file twice: through the shared main database, whose recordsets the measured functions
// use, and as a bare SQLite connection for the comparison. The probes come from the same generator
// that filled the file, so each names a batch that exists.
struct Env {
    QTemporaryDir dir;
    QString path;
    sqlite3* plain = nullptr;
    std::vector<Probe> probes;

    Env()
    {
        path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        auto& shared = data::Shared();
        shared.MainWorkspace = std::make_unique<dao::Workspace>();
        shared.MainDatabase = &shared.MainWorkspace->openDatabase(path, data::MainPassword());
        shared.DrugCatalogRs = shared.MainDatabase->openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        shared.StockRs = shared.MainDatabase->openRecordset(QStringLiteral("FCKC"), dao::RecordsetType::Table);
        for (int i = 0; i < Calls; ++i) {
            // The large step scatters the drugs, so successive probes do not walk along the index.
            // The batch number goes 0, 13, 26, 39, 12 and so on, and passes through all 40 before
            // repeating, as 13 and 40 have no common factor. The largest product, 1999 * 7919,
            // still fits an int.
            const int drug = (i * 7919) % bench::LargeDataShape::Drugs;
            const bench::LargeDataBatch b = bench::LargeDataBatchOf(drug, (i * 13) % 40);
            const QString code = bench::LargeDataDrugCode(drug);
            // The column name is put into the text because a placeholder can stand only for a
            // value; the drug code is bound.
            const auto unit = [&](const char* column) {
                return shared.MainDatabase
                    ->scalar(QStringLiteral("SELECT \"%1\" FROM \"药品名录\" WHERE \"编号\" = ?").arg(QString::fromUtf8(column)),
                             {code})
                    .toString();
            };
            probes.push_back({b.room, code, b.batch, data::FormattedPriceText(b.price), unit("散量单位"), unit("整量单位"),
                              b.price});
        }
        const QByteArray file = QFile::encodeName(path);
        const QByteArray key = data::MainPassword().toUtf8();
        sqlite3_open_v2(file.constData(), &plain, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_key(plain, key.constData(), int(key.size()));
        sqlite3_exec(plain, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr); // as the dao layer opens
    }
    ~Env()
    {
        // sqlite3_close refuses a connection that still has open statements, so every benchmark
        // finalizes its own. Both connections are gone before dir removes the file.
        sqlite3_close(plain);
        data::Shared().release();
    }
};

// Points at the Env in main and is set before the benchmarks run; they and prepare() use it
// without a check.
Env* env = nullptr;
std::map<std::string, double> best; // microseconds per call, fastest run

// The total with the unit and pack ratio of the drug, in one statement.
const char* const TotalSql = "SELECT SUM(k.\"数量\"), d.\"整量单位\", d.\"整散比\" FROM \"FCKC\" AS k "
                             "LEFT JOIN \"药品名录\" AS d ON d.\"编号\" = k.\"编号\" "
                             "WHERE k.\"编号\" = ? AND k.\"库房\" = ?";
const char* const KeySql = "SELECT _rowid_, \"库房\", \"编号\", \"批号\", \"进价\" FROM \"FCKC\" WHERE \"Index\" = ?";

// Takes the time of one whole pass and keeps the smallest per name. A pass of 100 ms is 100,000
// us, which over 2000 calls makes 50 us a call.
void record(const std::string& name, std::chrono::steady_clock::time_point start)
{
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / Calls;
    auto it = best.find(name);
    if (it == best.end() || us < it->second)
        best[name] = us;
}

// The caller owns the statement and must finalize it.
sqlite3_stmt* prepare(const char* sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(env->plain, sql, -1, &st, nullptr);
    return st;
}

// Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, which it must, since b is
// gone when this returns.
void bindText(sqlite3_stmt* st, int i, const QString& text)
{
    const QByteArray b = text.toUtf8();
    sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// range(0): 0 asks in the loose unit, 1 in the whole unit.
void BM_GetStockQty(benchmark::State& state)
{
    const bool whole = state.range(0) != 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        double total = 0;
        for (const Probe& p : env->probes)
            total += data::GetStockQty(p.room, p.drug, whole ? p.wholeUnit : p.looseUnit);
        benchmark::DoNotOptimize(total);
        record(whole ? "GetStockQty whole unit" : "GetStockQty", start);
    }
}

// The statement is prepared once and reused, so the figure holds binding, stepping and reading but
// no parsing. A SUM without GROUP BY gives one row even when nothing matches, and its NULL reads
// as 0.
void BM_GetStockQty_Plain(benchmark::State& state)
{
    const bool whole = state.range(0) != 0;
    sqlite3_stmt* st = prepare(TotalSql);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        double total = 0;
        for (const Probe& p : env->probes) {
            bindText(st, 1, p.drug);
            bindText(st, 2, p.room);
            sqlite3_step(st);
            double sum = sqlite3_column_double(st, 0);
            // The text is copied into a QString before sqlite3_reset, which makes SQLite's pointer
            // invalid.
            const QString unit = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                                   sqlite3_column_bytes(st, 1));
            // The sum is in loose units, so it is divided only when the drug's whole unit is the
            // one asked for: 120 loose at a ratio of 12 gives 10.
            if (whole && unit == p.wholeUnit)
                sum /= sqlite3_column_double(st, 2);
            total += sum;
            // Without the reset, binding the next probe's values to a statement already stepped
            // would fail.
            sqlite3_reset(st);
        }
        benchmark::DoNotOptimize(total);
        record(whole ? "GetStockQty whole unit plain" : "GetStockQty plain", start);
    }
    sqlite3_finalize(st);
}

void BM_SeekStockBatch(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int found = 0;
        for (const Probe& p : env->probes)
            found += data::SeekStockBatch(p.room, p.drug, p.batch, p.priceText) ? 1 : 0;
        // Every probe exists, so any miss means that a key was built differently from the stored
        // one. The benchmark is then reported as failed.
        if (found != Calls)
            state.SkipWithError("a batch was not found");
        record("SeekStockBatch", start);
    }
}

void BM_SeekStockBatch_Plain(benchmark::State& state)
{
    sqlite3_stmt* st = prepare(KeySql);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int found = 0;
        for (const Probe& p : env->probes) {
            const QString bare = data::StockBatchKeyWithoutPrice(p.room, p.drug, p.batch);
            // A batch may be found under one of three keys: without a price, with the formatted
            // price, or with the posting price text. They are tried in that order up to the first
            // hit, so a probe costs one to three look-ups, though all three strings are built each
            // time.
            for (const QString& key : {bare, bare + p.priceText, bare + data::PostingPriceText(p.price)}) {
                bindText(st, 1, key);
                const bool hit = sqlite3_step(st) == SQLITE_ROW;
                // Reset before the hit is acted on, so the statement is ready for the next key
                // whether or not the loop is left.
                sqlite3_reset(st);
                if (hit) {
                    ++found;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(found);
        record("SeekStockBatch plain", start);
    }
    sqlite3_finalize(st);
}

// What a look-up that is not a seek would cost: the stock of a whole room added up.
void BM_RoomTotal_Scan(benchmark::State& state)
{
    // The unary plus keeps SQLite from using an index on 库房, which forces the scan. One iteration
    // here is a single statement, not 2000 calls, and it is not recorded for the summary.
    sqlite3_stmt* st = prepare("SELECT SUM(\"数量\") FROM \"FCKC\" WHERE +\"库房\" = ?");
    for (auto _ : state) {
        bindText(st, 1, QStringLiteral("01"));
        sqlite3_step(st);
        benchmark::DoNotOptimize(sqlite3_column_double(st, 0));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// Arg(0) and Arg(1) register two runs, loose and whole unit. One iteration is a pass over all the
// probes, so the 50 us target shows here as 100 ms.
BENCHMARK(BM_GetStockQty)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetStockQty_Plain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekStockBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekStockBatch_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomTotal_Scan)->Unit(benchmark::kMillisecond);

// EXPLAIN QUERY PLAN describes the statement without running it, so the placeholders can stay
// unbound. Column 3 holds the readable description.
void printPlan(const char* sql)
{
    sqlite3_stmt* st = prepare((std::string("EXPLAIN QUERY PLAN ") + sql).c_str());
    while (sqlite3_step(st) == SQLITE_ROW)
        std::printf("  plan: %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    // Declared after app, so the databases are closed while the application object still exists.
    Env e;
    env = &e;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("%s\n", TotalSql);
    printPlan(TotalSql);
    std::printf("%s\n", KeySql);
    printPlan(KeySql);
    // These names must match the ones given to record(), with " plain" added for the counterpart.
    // A pair is printed only if both halves ran, so a benchmark filter on the command line leaves
    // out lines instead of dividing by zero.
    for (const char* n : {"GetStockQty", "GetStockQty whole unit", "SeekStockBatch"}) {
        const std::string plain = std::string(n) + " plain";
        if (best.count(n) && best.count(plain))
            std::printf("%s: %.2f us a call (plain statements %.2f us, ratio %.2f)\n", n, best[n], best[plain],
                        best[n] / best[plain]);
    }
    for (const char* n : {"GetStockQty", "GetStockQty whole unit"})
        if (best.count(n))
            std::printf("%s: %s the 50 us target\n", n, best[n] <= 50 ? "within" : "OVER");
    env = nullptr;
    return 0;
}

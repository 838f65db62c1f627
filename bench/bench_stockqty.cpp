// GetStockQty and SeekStockBatch on the large data file (200,000 batch rows): each is a few
// index look-ups, so a call costs microseconds whatever the size of FCKC. Beside each, the same
// statements run as plain prepared statements, and the engine's plan for them is printed.

#include "largedata.h"

#include "data/passwords.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "data/stockqty.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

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

constexpr int Calls = 2000;

struct Probe {
    QString room, drug, batch, priceText, looseUnit;
    double price;
};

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
            const int drug = (i * 7919) % bench::LargeDataShape::Drugs;
            const bench::LargeDataBatch b = bench::LargeDataBatchOf(drug, (i * 13) % 40);
            const QString code = bench::LargeDataDrugCode(drug);
            const QString unit =
                shared.MainDatabase->scalar(QStringLiteral("SELECT \"散量单位\" FROM \"药品名录\" WHERE \"编号\" = ?"), {code})
                    .toString();
            probes.push_back({b.room, code, b.batch, data::FormattedPriceText(b.price), unit, b.price});
        }
        const QByteArray file = QFile::encodeName(path);
        const QByteArray key = data::MainPassword().toUtf8();
        sqlite3_open_v2(file.constData(), &plain, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_key(plain, key.constData(), int(key.size()));
    }
    ~Env()
    {
        sqlite3_close(plain);
        data::Shared().release();
    }
};

Env* env = nullptr;
std::map<std::string, double> best; // microseconds per call, fastest run

const char* const SumSql = "SELECT SUM(\"数量\") FROM \"FCKC\" WHERE \"编号\" = ? AND +\"库房\" = ?";
const char* const UnitSql = "SELECT \"整量单位\" FROM \"药品名录\" WHERE \"编号\" = ?";
const char* const KeySql = "SELECT _rowid_, \"库房\", \"编号\", \"批号\", \"进价\" FROM \"FCKC\" WHERE \"Index\" = ?";

void record(const std::string& name, std::chrono::steady_clock::time_point start)
{
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / Calls;
    auto it = best.find(name);
    if (it == best.end() || us < it->second)
        best[name] = us;
}

sqlite3_stmt* prepare(const char* sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(env->plain, sql, -1, &st, nullptr);
    return st;
}

void bindText(sqlite3_stmt* st, int i, const QString& text)
{
    const QByteArray b = text.toUtf8();
    sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void BM_GetStockQty(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        double total = 0;
        for (const Probe& p : env->probes)
            total += data::GetStockQty(p.room, p.drug, p.looseUnit);
        benchmark::DoNotOptimize(total);
        record("GetStockQty", start);
    }
}

void BM_GetStockQty_Plain(benchmark::State& state)
{
    sqlite3_stmt* sum = prepare(SumSql);
    sqlite3_stmt* unit = prepare(UnitSql);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        double total = 0;
        for (const Probe& p : env->probes) {
            bindText(sum, 1, p.drug);
            bindText(sum, 2, p.room);
            sqlite3_step(sum);
            const bool none = sqlite3_column_type(sum, 0) == SQLITE_NULL;
            total += sqlite3_column_double(sum, 0);
            sqlite3_reset(sum);
            if (none)
                continue;
            bindText(unit, 1, p.drug);
            sqlite3_step(unit);
            total += sqlite3_column_bytes(unit, 0);
            sqlite3_reset(unit);
        }
        benchmark::DoNotOptimize(total);
        record("GetStockQty plain", start);
    }
    sqlite3_finalize(sum);
    sqlite3_finalize(unit);
}

void BM_SeekStockBatch(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int found = 0;
        for (const Probe& p : env->probes)
            found += data::SeekStockBatch(p.room, p.drug, p.batch, p.priceText) ? 1 : 0;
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
            for (const QString& key : {bare, bare + p.priceText, bare + data::PostingPriceText(p.price)}) {
                bindText(st, 1, key);
                const bool hit = sqlite3_step(st) == SQLITE_ROW;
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
    sqlite3_stmt* st = prepare("SELECT SUM(\"数量\") FROM \"FCKC\" WHERE +\"库房\" = ?");
    for (auto _ : state) {
        bindText(st, 1, QStringLiteral("01"));
        sqlite3_step(st);
        benchmark::DoNotOptimize(sqlite3_column_double(st, 0));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

BENCHMARK(BM_GetStockQty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetStockQty_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekStockBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekStockBatch_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomTotal_Scan)->Unit(benchmark::kMillisecond);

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
    Env e;
    env = &e;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("%s\n", SumSql);
    printPlan(SumSql);
    std::printf("%s\n", KeySql);
    printPlan(KeySql);
    for (const char* n : {"GetStockQty", "SeekStockBatch"}) {
        const std::string plain = std::string(n) + " plain";
        if (best.count(n) && best.count(plain))
            std::printf("%s: %.2f us a call (plain statements %.2f us, ratio %.2f)\n", n, best[n], best[plain],
                        best[n] / best[plain]);
    }
    env = nullptr;
    return 0;
}

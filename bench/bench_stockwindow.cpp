// The stock window on the large data file's 200,000 batch rows: loading all rows with the last
// one current and the count exact (what opening the window and 全部 do), and a 定位 that finds
// nothing (one statement over the rows held). Targets: each at most 300 ms; the summary prints
// the fastest run of each beside its target.

#include "fastestrun.h"
#include "largedata.h"

#include "data/passwords.h"
#include "lists/stockrules.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace qz;

namespace {

using bench::fastest;
using bench::record;

struct Env {
    QTemporaryDir dir;
    std::unique_ptr<dao::Database> db;
    Env()
    {
        const QString path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        db = dao::Database::open(path, data::MainPassword());
    }
};

Env& env()
{
    static Env e;
    return e;
}

std::unique_ptr<dao::Recordset> loadAll(dao::Database& db, bool hideZero)
{
    QString by;
    const lists::BoundQuery q = lists::StockLoadQuery(QString(), QString(), by, hideZero);
    auto rs = db.openRecordset(q.sql, dao::RecordsetType::Dynaset, q.values);
    rs->moveLast();
    return rs;
}

void BM_LoadAllLastRow(benchmark::State& state)
{
    dao::Database& db = *env().db;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto rs = loadAll(db, state.range(0) != 0);
        const int count = rs->recordCount();
        const int position = rs->absolutePosition();
        benchmark::DoNotOptimize(rs->field(QStringLiteral("Index")).value());
        record(state.range(0) ? "load, zero stock hidden" : "load all rows",
               std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (count < 100000 || position != count - 1)
            state.SkipWithError("not all rows, or not the last current");
    }
}
BENCHMARK(BM_LoadAllLastRow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LocateMissing(benchmark::State& state)
{
    dao::Database& db = *env().db;
    auto rs = loadAll(db, false);
    const dao::Recordset::Source source = rs->source();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QString found = lists::LocateStockRow(db, {source.sql, source.values}, QStringLiteral("无此药品"));
        record("missing 定位", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!found.isEmpty())
            state.SkipWithError("found a row that is not there");
    }
}
BENCHMARK(BM_LocateMissing)->Unit(benchmark::kMillisecond);

void BM_LocateByKeyThenFind(benchmark::State& state)
{
    dao::Database& db = *env().db;
    auto rs = loadAll(db, false);
    rs->moveFirst();
    const QString key = rs->field(QStringLiteral("Index")).value().toString();
    const dao::Recordset::Source source = rs->source();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QString found = lists::LocateStockRow(db, {source.sql, source.values}, key);
        const bool moved = rs->findFirst({{QStringLiteral("Index"), dao::CompareOp::Equal, found}});
        record("定位 by key", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!moved)
            state.SkipWithError("key not found");
    }
}
BENCHMARK(BM_LocateByKeyThenFind)->Unit(benchmark::kMillisecond);

// The same work as plain statements, for comparison: the ordered keys alone, and a scan of
// every row's name.
void BM_PlainStatements(benchmark::State& state)
{
    dao::Database& db = *env().db;
    const QString sql = state.range(0) == 0
        ? QStringLiteral("SELECT count(*) FROM (SELECT _rowid_ FROM \"FCKC\" ORDER BY \"进货日期\", \"数量\")")
        : QStringLiteral("SELECT count(*) FROM \"FCKC\" WHERE \"名称\" LIKE '%无此药品%'");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(db.scalar(sql));
        record(state.range(0) == 0 ? "plain: ordered keys" : "plain: name scan",
               std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_PlainStatements)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nfastest run (target 300 ms each):\n");
    for (const auto& [name, ms] : fastest())
        std::printf("  %-28s %8.1f ms\n", name.c_str(), ms);
    return 0;
}

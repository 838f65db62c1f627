// The stock window on the large data file's 200,000 batch rows: loading all rows with the last
// one current and the count exact (what opening the window and 全部 do, every row and zero stock
// hidden), a 定位 that finds nothing (the name fragment read once), and a 定位 by key and by
// drug code with the move to the row found. Targets: each at most 300 ms and 3x the plain
// ordered read of the same keys (a code or key at most 50 ms); the summary prints the fastest
// run of each beside its target and its ratio to the plain statement.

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
        const double start = bench::cpuMs();
        auto rs = loadAll(db, state.range(0) != 0);
        const int count = rs->recordCount();
        const int position = rs->absolutePosition();
        benchmark::DoNotOptimize(rs->field(QStringLiteral("Index")).value());
        record(state.range(0) ? "load, zero stock hidden" : "load all rows",
               bench::cpuMs() - start);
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
        const double start = bench::cpuMs();
        const QString found = lists::LocateStockRow(db, {source.sql, source.values}, QStringLiteral("无此药品"));
        record("missing 定位", bench::cpuMs() - start);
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
        const double start = bench::cpuMs();
        const QString found = lists::LocateStockRow(db, {source.sql, source.values}, key);
        const bool moved = rs->findFirst({{QStringLiteral("Index"), dao::CompareOp::Equal, found}});
        record("定位 by key", bench::cpuMs() - start);
        if (!moved)
            state.SkipWithError("key not found");
    }
}
BENCHMARK(BM_LocateByKeyThenFind)->Unit(benchmark::kMillisecond);

void BM_LocateByCodeThenFind(benchmark::State& state)
{
    dao::Database& db = *env().db;
    auto rs = loadAll(db, false);
    const QString code = bench::LargeDataDrugCode(bench::LargeDataShape::Drugs / 2);
    const dao::Recordset::Source source = rs->source();
    for (auto _ : state) {
        const double start = bench::cpuMs();
        const QString found = lists::LocateStockRow(db, {source.sql, source.values}, code);
        const bool moved = rs->findFirst({{QStringLiteral("Index"), dao::CompareOp::Equal, found}});
        record("定位 by code", bench::cpuMs() - start);
        if (!moved || rs->field(QStringLiteral("编号")).value().toString() != code)
            state.SkipWithError("code not found");
    }
}
BENCHMARK(BM_LocateByCodeThenFind)->Unit(benchmark::kMillisecond);

// The same work as plain statements, for comparison: the ordered keys alone, and a scan of
// every row's name.
void BM_PlainStatements(benchmark::State& state)
{
    dao::Database& db = *env().db;
    // The ordered keys are stepped through row by row: a count over them would let the newer
    // engine drop the subquery's ORDER BY and time a plain scan instead.
    const QString sql = state.range(0) == 0
        ? QStringLiteral("SELECT _rowid_ FROM \"FCKC\" ORDER BY \"进货日期\", \"数量\"")
        : state.range(0) == 2
        ? QStringLiteral("SELECT _rowid_ FROM \"FCKC\" WHERE \"数量\" <> 0 ORDER BY \"进货日期\", \"数量\"")
        : QStringLiteral("SELECT count(*) FROM \"FCKC\" WHERE \"名称\" LIKE '%无此药品%'");
    for (auto _ : state) {
        const double start = bench::cpuMs();
        qint64 rows = 0;
        db.forEachRow(sql, {}, [&](const QVariantList& row) {
            rows += row.size();
            return true;
        });
        benchmark::DoNotOptimize(rows);
        record(state.range(0) == 0 ? "plain: ordered keys" : state.range(0) == 2 ? "plain: ordered keys, stock" : "plain: name scan",
               bench::cpuMs() - start);
    }
}
BENCHMARK(BM_PlainStatements)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double plainKeys = fastest()["plain: ordered keys"];
    const double plainScan = fastest()["plain: name scan"];
    std::printf("\nfastest run, processor time (target 300 ms and 3x the plain ordered keys each; by key or code 50 ms):\n");
    for (const auto& [name, ms] : fastest()) {
        if (name.rfind("plain", 0) == 0) {
            std::printf("  %-28s %8.1f ms\n", name.c_str(), ms);
            continue;
        }
        const bool seek = name.find("by ") != std::string::npos;
        const double target = seek ? 50 : 300;
        // Each mode beside the plain read of its own rows.
        const bool stock = name.find("hidden") != std::string::npos;
        const double plain = stock ? fastest()["plain: ordered keys, stock"] : plainKeys;
        const double ratio = plain > 0 ? ms / plain : 0;
        std::printf("  %-28s %8.1f ms  %5.2fx plain ordered keys%s", name.c_str(), ms, ratio, stock ? ", stock" : "");
        if (name.find("missing") != std::string::npos && plainScan > 0)
            std::printf(", %5.2fx plain name scan", ms / plainScan);
        std::printf("  (%s)\n", ms <= target && (seek || ratio <= 3) ? "met" : "MISSED");
    }
    return 0;
}

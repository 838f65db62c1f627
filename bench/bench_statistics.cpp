// The statistics sheets' query on the large data file: rows and stored-total sum of the
// stock-in, sales and transfer headers over two years and over one month, in one read
// transaction as the windows run it. Targets: two years at most 1 s, one month at most 50 ms.
// The plan of each statement is printed first: the range must search the 日期 index.

#include "largedata.h"

#include "data/passwords.h"
#include "platform/dao/database.h"
#include "reports/statisticsrules.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace qz;

namespace {

struct Env {
    QTemporaryDir dir;
    std::unique_ptr<dao::Database> db;

    Env()
    {
        const QString path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        db = dao::Database::open(path, data::MainPassword());
        for (const auto& kind : reports::StatisticsKinds()) {
            const auto st = reports::BuildStatisticsStatement(kind, monthQuery());
            for (const QString& sql : {st.rowsSql, st.totalSql})
                db->forEachRow(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, st.params, [&](const QVariantList& row) {
                    std::printf("%s: %s\n", qPrintable(kind.window), qPrintable(row.last().toString()));
                    return true;
                });
        }
    }

    static reports::StatisticsQuery twoYears()
    {
        return {QDateTime(QDate(2024, 1, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(23, 59)), {}, {}, {},
                {}};
    }
    static reports::StatisticsQuery monthQuery()
    {
        return {QDateTime(QDate(2025, 3, 1), QTime(0, 0)), QDateTime(QDate(2025, 3, 31), QTime(23, 59)), {}, {}, {},
                {}};
    }
};

Env& env()
{
    static Env e;
    return e;
}

void run(benchmark::State& state, const reports::StatisticsQuery& query)
{
    const auto& kind = reports::StatisticsKinds().at(int(state.range(0)));
    qsizetype rows = 0;
    for (auto _ : state) {
        const auto result = reports::RunStatistics(*env().db, kind, query);
        rows = result.rows.size();
        benchmark::DoNotOptimize(result.total);
    }
    state.counters["rows"] = double(rows);
    state.SetLabel(kind.window.toStdString());
}

void BM_StatisticsTwoYears(benchmark::State& state)
{
    run(state, Env::twoYears());
}

void BM_StatisticsOneMonth(benchmark::State& state)
{
    run(state, Env::monthQuery());
}

// The same month sorted by a money column: the sort the window offers beside the date order.
void BM_StatisticsOneMonthSorted(benchmark::State& state)
{
    auto q = Env::monthQuery();
    q.orderBy = QStringLiteral("进价合计");
    run(state, q);
}

} // namespace

BENCHMARK(BM_StatisticsTwoYears)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatisticsOneMonth)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatisticsOneMonthSorted)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

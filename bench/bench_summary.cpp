// The class summaries on the large data file: the summary by drug class of all sales (400,000
// lines) and the stock value by class of all 200,000 batches. Targets: 1 s, 500 ms. Beside them,
// the same sums by plain SUM. The plans are printed first. (The stock table itself is read a page
// at a time, as its preview shows it: bench_stockreport times that.)

#include "largedata.h"

#include "data/passwords.h"
#include "platform/dao/database.h"
#include "reports/categorysummary.h"
#include "reports/stockreport.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace qz;

namespace {

const lists::BoundQuery AllSales{QStringLiteral("SELECT * FROM \"药品销售\" WHERE (\"日期\" BETWEEN ? AND ?)"),
                                 {QStringLiteral("1900-01-01 00:00:00"), QStringLiteral("2100-01-01 00:00:00")}};

reports::StockFilter Filter(const QString& room)
{
    return {room, QDateTime(QDate(1900, 1, 1), QTime(0, 0)), QDateTime(QDate(2100, 1, 1), QTime(0, 0)), false};
}

struct Env {
    QTemporaryDir dir;
    std::unique_ptr<dao::Database> db;

    Env()
    {
        const QString path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        db = dao::Database::open(path, data::MainPassword());
        // QZ_BENCH_CACHE_KB: a larger page cache than the connection's, to see what re-reading
        // (and decrypting) the pages of each pass costs.
        if (qEnvironmentVariableIsSet("QZ_BENCH_CACHE_KB"))
            db->execute(QStringLiteral("PRAGMA cache_size = -%1").arg(qEnvironmentVariableIntValue("QZ_BENCH_CACHE_KB")));
        // One class per first character of the drug codes.
        db->execute(QStringLiteral("DELETE FROM \"Prod_Dept\""));
        db->execute(QStringLiteral("INSERT INTO \"Prod_Dept\" (\"编号\", \"名称\") SELECT DISTINCT substr(\"编号\", 1, 1),"
                                   " '类' || substr(\"编号\", 1, 1) FROM \"药品名录\""));
        const QString plan = QStringLiteral(
            "EXPLAIN QUERY PLAN SELECT qz_cursum(l.\"进价合计\") FROM (%1) AS h JOIN \"销售药品\" AS l"
            " ON l.\"单号\" = h.\"单号\" LEFT JOIN \"药品名录\" AS m ON m.\"编号\" = l.\"编号\"")
                                 .arg(AllSales.sql);
        db->forEachRow(plan, AllSales.values, [](const QVariantList& row) {
            std::printf("class summary: %s\n", qPrintable(row.last().toString()));
            return true;
        });
        // One untimed run of each, so that the first measured run finds the pages cached as
        // every later one does.
        reports::SummariseDocumentLines(*db, AllSales, QStringLiteral("销售药品"), [](const QString&) { return false; });
        reports::StockClassSummary(*db, Filter(QString()), [](const QString&) { return false; });
    }
};

Env& env()
{
    static Env e;
    return e;
}

void BM_ClassSummaryAllSales(benchmark::State& state)
{
    env(); // the file is made, opened and read once outside the measured runs
    for (auto _ : state) {
        const auto s = reports::SummariseDocumentLines(*env().db, AllSales, QStringLiteral("销售药品"),
                                                       [](const QString&) { return false; });
        if (s.outcome != reports::ClassSummary::Outcome::Ready)
            state.SkipWithError("no summary");
        benchmark::DoNotOptimize(s.purchase);
    }
}

void BM_ClassSummaryAllSalesPlainSum(benchmark::State& state)
{
    const QString sql = QStringLiteral(
        "SELECT substr(m.\"编号\", 1, 1), SUM(l.\"进价合计\"), SUM(l.\"售价合计\") FROM (%1) AS h"
        " JOIN \"销售药品\" AS l ON l.\"单号\" = h.\"单号\" LEFT JOIN \"药品名录\" AS m ON m.\"编号\" = l.\"编号\""
        " GROUP BY 1").arg(AllSales.sql);
    for (auto _ : state) {
        double total = 0;
        env().db->forEachRow(sql, AllSales.values, [&](const QVariantList& row) {
            total += row.value(1).toDouble();
            return true;
        });
        benchmark::DoNotOptimize(total);
    }
}

void BM_StockClassSummaryAllBatches(benchmark::State& state)
{
    for (auto _ : state) {
        const auto s = reports::StockClassSummary(*env().db, Filter(QString()), [](const QString&) { return false; });
        benchmark::DoNotOptimize(s.purchase);
    }
}

void BM_StockClassSummaryPlainSum(benchmark::State& state)
{
    for (auto _ : state) {
        double total = 0;
        env().db->forEachRow(QStringLiteral("SELECT substr(\"编号\", 1, 1), SUM(\"数量\"*\"进价\"), SUM(\"数量\"*\"售价\")"
                                            " FROM \"FCKC\" WHERE (\"进货日期\" BETWEEN ? AND ?) GROUP BY 1"),
                             {QStringLiteral("1900-01-01 00:00:00"), QStringLiteral("2100-01-01 00:00:00")},
                             [&](const QVariantList& row) {
                                 total += row.value(1).toDouble();
                                 return true;
                             });
        benchmark::DoNotOptimize(total);
    }
}

} // namespace

BENCHMARK(BM_ClassSummaryAllSales)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassSummaryAllSalesPlainSum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockClassSummaryAllBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockClassSummaryPlainSum)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

// The class summaries and the stock table on the large data file: the summary by drug class of
// all sales (400,000 lines), the stock value by class of all 200,000 batches, and the stock
// table of one room (40,000 batches) with its exact totals. Targets: 1 s, 500 ms, 500 ms.
// Beside them, the same sums by plain SUM (and the stock table's rows without cells). The
// plans are printed first.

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
        QVariantList values{QStringLiteral("1900-01-01 00:00:00"), QStringLiteral("2100-01-01 00:00:00"),
                            bench::LargeDataRoomCode(0)};
        db->forEachRow(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM \"FCKC\" WHERE (\"进货日期\" BETWEEN ? AND ?)"
                                      " AND (\"库房\" = ?) ORDER BY \"进货日期\",\"编号\",\"数量\""),
                       values, [](const QVariantList& row) {
                           std::printf("stock table: %s\n", qPrintable(row.last().toString()));
                           return true;
                       });
    }
};

Env& env()
{
    static Env e;
    return e;
}

void BM_ClassSummaryAllSales(benchmark::State& state)
{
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

void BM_StockTableOneRoom(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state) {
        const auto t = reports::BuildStockTable(*env().db, Filter(bench::LargeDataRoomCode(0)));
        rows = t.rowCount;
        benchmark::DoNotOptimize(t.purchase);
    }
    state.counters["rows"] = rows;
}

// The stock table's rows and totals read by plain statements, without cells.
void BM_StockTableOneRoomPlain(benchmark::State& state)
{
    const QVariantList values{QStringLiteral("1900-01-01 00:00:00"), QStringLiteral("2100-01-01 00:00:00"),
                              bench::LargeDataRoomCode(0)};
    const QString where = QStringLiteral(" FROM \"FCKC\" WHERE (\"进货日期\" BETWEEN ? AND ?) AND (\"库房\" = ?)");
    env(); // the file is made and opened outside the measured runs
    for (auto _ : state) {
        int n = 0;
        env().db->forEachRow(QStringLiteral("SELECT \"编号\",\"名称\",\"规格\",\"数量\",\"单位\",\"批号\",\"进货日期\","
                                            "\"效期\",\"进价\",\"售价\",\"进价\"*\"数量\",\"售价\"*\"数量\"")
                                 + where + QStringLiteral(" ORDER BY \"进货日期\",\"编号\",\"数量\""),
                             values, [&](const QVariantList&) { ++n; return true; });
        env().db->forEachRow(QStringLiteral("SELECT SUM(\"进价\"*\"数量\"), SUM(\"售价\"*\"数量\")") + where, values,
                             [&](const QVariantList&) { return false; });
        benchmark::DoNotOptimize(n);
    }
}

} // namespace

BENCHMARK(BM_StockTableOneRoomPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassSummaryAllSales)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassSummaryAllSalesPlainSum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockClassSummaryAllBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockClassSummaryPlainSum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockTableOneRoom)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

// Money and record reports: qz_cursum against the engine's SUM over 1,000,000 amounts
// (target: at most 1.5 × SUM); on the large data file the first page of the near-expiry
// query for 30 days (target 200 ms, on the 效期 index) and of the purchase-record query over a
// year with a name fragment (target 1 s, on the 日期 index), and the data tree view's 紧缺 and
// 超额 lists, each drug's stock over all rooms against its limits (target 1 s). The plans are
// printed first.

#include "largedata.h"

#include "data/passwords.h"
#include "lists/pagedsource.h"
#include "platform/dao/database.h"
#include "reports/fCHKcJinXiaoQi.h"
#include "reports/fView.h"
#include "reports/recordquery.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace qz;

namespace {

// Bounds each timed read: firstPage asks for the rows from 0 up to this many, so its rows counter
// can't exceed 100.
constexpr int PageRows = 100; // a first page of the list viewer

// The directory is declared before the database because members are destroyed in reverse order:
// the connection closes first, then the directory and its file are removed. Large keeps the same
// order.
struct Amounts {
    QTemporaryDir dir;
    std::unique_ptr<dao::Database> db;
    Amounts()
    {
        db = dao::Database::create(dir.filePath(QStringLiteral("amounts.dat")), QStringLiteral("k"));
        db->execute(QStringLiteral("CREATE TABLE \"t\"(\"数量\" DOUBLE, \"进价\" DOUBLE)"));
        // The fixed seed gives the same million rows on every run, so both sums can be compared
        // between runs.
        QRandomGenerator rng(7);
        // One transaction around all the inserts; without it each of the million would commit on
        // its own and the setup would take far longer.
        db->beginTrans();
        // The upper bounds are exclusive: 数量 is a whole number from 1 to 199 and 进价 runs from
        // 0.001 to 1999.999. A draw of 12345 gives 12.345, so the products carry up to three
        // decimals.
        for (int i = 0; i < 1000000; ++i)
            db->execute(QStringLiteral("INSERT INTO \"t\" VALUES (?, ?)"),
                        {double(rng.bounded(1, 200)), double(rng.bounded(1, 2000000)) / 1000.0});
        db->commitTrans();
    }
};

// Built on the first call and then shared, since the benchmark library may call a benchmark
// function several times while it settles the number of iterations.
Amounts& amounts()
{
    static Amounts a;
    return a;
}

struct Large {
    QTemporaryDir dir;
    std::unique_ptr<dao::Database> db;
    Large()
    {
        const QString path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        db = dao::Database::open(path, data::MainPassword());
    }
};

Large& large()
{
    static Large l;
    return l;
}

// The day is fixed rather than today's, so the 30 days cover the same stretch of the data whenever
// the benchmark runs.
reports::BuiltQuery nearExpiry()
{
    return *reports::BuildNearExpiryQuery({QStringLiteral("30"), false, QString(), QString()}, QDate(2026, 6, 1));
}

reports::BuiltQuery recordYear()
{
    reports::RecordQueryInput in;
    in.start = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    in.end = QDateTime(QDate(2025, 12, 31), QTime(23, 59));
    in.drug = QStringLiteral("甘草");
    return reports::BuildRecordQuery(reports::PurchaseRecords(), in);
}

void printPlan(dao::Database& db, const char* what, const reports::BuiltQuery& q)
{
    // The detail text is the last column of a plan row. Returning true asks for the next row, so
    // every step is printed.
    db.forEachRow(QStringLiteral("EXPLAIN QUERY PLAN ") + q.sql, q.values, [&](const QVariantList& row) {
        std::printf("%s: %s\n", what, qPrintable(row.last().toString()));
        return true;
    });
}

void sumOf(benchmark::State& state, const char* sql)
{
    // Fetched before the loop, so that filling the table on first use stays out of the timing.
    dao::Database& db = *amounts().db;
    for (auto _ : state)
        benchmark::DoNotOptimize(db.scalar(QString::fromUtf8(sql)));
}

void BM_Sum(benchmark::State& state)
{
    sumOf(state, "SELECT SUM(\"数量\" * \"进价\") FROM \"t\"");
}
BENCHMARK(BM_Sum)->Unit(benchmark::kMillisecond);

void BM_CurSum(benchmark::State& state)
{
    sumOf(state, "SELECT qz_cursum(\"数量\" * \"进价\") FROM \"t\"");
}
BENCHMARK(BM_CurSum)->Unit(benchmark::kMillisecond);

void firstPage(benchmark::State& state, const reports::BuiltQuery& q)
{
    dao::Database& db = *large().db;
    qint64 rows = 0;
    for (auto _ : state) {
        // A new source for each pass, so its construction is timed too and nothing an earlier
        // source held is reused; the connection and its page cache do carry over.
        lists::PagedSource source(db, q.sql, q.values);
        rows = source.read(0, PageRows).rows.size();
    }
    state.counters["rows"] = double(rows);
}

void BM_NearExpiry30DaysFirstPage(benchmark::State& state)
{
    firstPage(state, nearExpiry());
}
BENCHMARK(BM_NearExpiry30DaysFirstPage)->Unit(benchmark::kMillisecond);

void BM_PurchaseRecordsYearFragmentFirstPage(benchmark::State& state)
{
    firstPage(state, recordYear());
}
BENCHMARK(BM_PurchaseRecordsYearFragmentFirstPage)->Unit(benchmark::kMillisecond);

// Unlike firstPage this reads the list to its end, as the rows are only counted and never cut off
// at a page.
void limitList(benchmark::State& state, const QString& key)
{
    dao::Database& db = *large().db;
    const auto q = *reports::TreeNodeQuery({key, QString(), QString(), QStringLiteral("药库报表"), QString()},
                                           QDate(2026, 6, 1));
    qint64 rows = 0;
    for (auto _ : state) {
        // Reset in each pass, so the counter shows the length of one list and not the sum over the
        // iterations.
        rows = 0;
        db.forEachRow(q.sql, q.values, [&](const QVariantList&) {
            ++rows;
            return true;
        });
    }
    state.counters["rows"] = double(rows);
}

void BM_ShortDrugs(benchmark::State& state)
{
    limitList(state, QStringLiteral("JQ"));
}
BENCHMARK(BM_ShortDrugs)->Unit(benchmark::kMillisecond);

void BM_ExcessDrugs(benchmark::State& state)
{
    limitList(state, QStringLiteral("FY"));
}
BENCHMARK(BM_ExcessDrugs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // This first use of large() builds the data file before any benchmark starts; the table of
    // amounts waits until a sum benchmark runs.
    printPlan(*large().db, "near-expiry", nearExpiry());
    printPlan(*large().db, "purchase records", recordYear());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

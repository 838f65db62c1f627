// The statistics sheets on the large data file: a month's selection (about 1,650 documents,
// 165 pages at 10 lines) from the query to the last PDF, for the sales, stock-in and transfer
// sheets. Target: at most 1 s each. Runs offscreen; the summary prints the fastest run of each
// with its documents and pages.
#include "largedata.h"

#include "data/passwords.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/print/printscript.h"
#include "platform/settings/settingsstore.h"
#include "printing/movement/statisticssheets.h"
#include "printing/tblprint.h"
#include "reports/statisticsrules.h"
#include "shell/core/settingkeys.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace qz;

namespace {

constexpr int WantedDocuments = 1650;

struct Env {
    QTemporaryDir dir;
    std::unique_ptr<dao::Database> db;
    std::map<reports::StatisticsKindId, reports::StatisticsQuery> queries;

    Env()
    {
        const QString path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        db = dao::Database::open(path, data::MainPassword());
        settings::SetSettingsFilePath(dir.filePath(QStringLiteral("settings.ini")));
        data::session().SettingsAppName = QStringLiteral("qzgsp-bench");
        shell::SaveSetting(shell::keys::PrintSaleTongJi.GeShi, QStringLiteral("10"));
        printing::RegisterStatisticsSheets();
        // A month of this file's traffic: the range from 2025-03-01 that selects the wanted count
        // (the file spreads its documents evenly, so this is about one month of a busy wholesaler).
        for (const auto& kind : reports::StatisticsKinds()) {
            reports::StatisticsQuery q{QDateTime(QDate(2025, 3, 1), QTime(0, 0)), {}, {}, {}, {}, {}};
            QDateTime end = q.start;
            int found = 0;
            while (found < WantedDocuments && end.date().year() < 2030) {
                end = end.addDays(1);
                q.end = end;
                found = int(reports::RunStatistics(*db, kind, q).rows.size());
            }
            queries[kind.id] = q;
        }
    }
};

Env& env()
{
    static Env e;
    return e;
}

struct Best {
    double ms = 1e9;
    int documents = 0;
    int pages = 0;
};

std::map<std::string, Best>& best()
{
    static std::map<std::string, Best> m;
    return m;
}

void sheet(benchmark::State& state, reports::StatisticsKindId id, const char* name)
{
    Env& e = env();
    const reports::StatisticsKind& kind = reports::StatisticsKindOf(id);
    for (auto _ : state) {
        QTemporaryDir out;
        print::PrintScript script(out.path());
        QElapsedTimer t;
        t.start();
        // What the statistics window does: the query, then the job with its own selection.
        const reports::StatisticsResult result = reports::RunStatistics(*e.db, kind, e.queries.at(id));
        printing::TblPrint job;
        job.iPrintMode = kind.printMode;
        QVariantList rows;
        rows.reserve(result.rows.size());
        for (const auto& row : result.rows)
            rows.append(QVariant(row));
        job.header.insert(QStringLiteral("StatisticsColumns"), result.columns);
        job.header.insert(QStringLiteral("StatisticsRecordset"), rows);
        job.header.insert(QStringLiteral("StatisticsTotal"), QVariant::fromValue(result.total));
        const bool printed = job.doPrint();
        const double ms = t.nsecsElapsed() / 1e6;
        Best& b = best()[name];
        if (ms < b.ms)
            b = {ms, int(result.rows.size()), int(script.files().size())};
        if (!printed || script.files().isEmpty())
            state.SkipWithError("nothing printed");
    }
}

void BM_SalesSheet(benchmark::State& state)
{
    sheet(state, reports::StatisticsKindId::Sale, "sales sheet");
}
void BM_StockInSheet(benchmark::State& state)
{
    sheet(state, reports::StatisticsKindId::RuKu, "stock-in sheet");
}
void BM_TransferSheet(benchmark::State& state)
{
    sheet(state, reports::StatisticsKindId::DiaoBo, "transfer sheet");
}
BENCHMARK(BM_SalesSheet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StockInSheet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TransferSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    env();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nfastest run, query to last PDF (target 1000 ms):\n");
    for (const auto& [name, b] : best())
        std::printf("  %-16s %8.1f ms  %5d documents  %4d pages\n", name.c_str(), b.ms, b.documents, b.pages);
    return 0;
}

// The stock-taking picker's searches and the batch chooser's list on the large data file
// (5,000 drugs, 200,000 batch rows): Enter on a code prefix and on a pinyin prefix (ranges on
// the 编号 and 拼音码 indexes: their plans are printed first and the program fails when one
// scans the catalogue), a name search through all 5,000 drugs (target ≤ 30 ms, list filled),
// and the chooser's list of one drug's batches in a room, read and put into the list view
// (target ≤ 10 ms).

#include "largedata.h"

#include "data/passwords.h"
#include "data/shareddata.h"
#include "widgets/listfill.h"
#include "documents/pickerrules.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

using namespace qz;

namespace {

struct Env {
    QTemporaryDir dir;
    QString path;

    Env()
    {
        path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        auto& shared = data::Shared();
        shared.MainWorkspace = std::make_unique<dao::Workspace>();
        shared.MainDatabase = &shared.MainWorkspace->openDatabase(path, data::MainPassword());
    }
    ~Env() { data::Shared().release(); }
    dao::Database& db() { return *data::Shared().MainDatabase; }
};

Env& TheEnv()
{
    static Env env;
    return env;
}

// Prints the plan; false when a step scans the catalogue instead of searching an index.
bool PlanUsesIndex(const documents::BoundQuery& q, const char* what)
{
    std::printf("plan of %s:\n", what);
    bool scan = false;
    TheEnv().db().forEachRow(QStringLiteral("EXPLAIN QUERY PLAN ") + q.sql, q.values, [&](const QVariantList& row) {
        const QString step = row.value(3).toString();
        std::printf("  %s\n", step.toUtf8().constData());
        scan = scan || (step.startsWith(QStringLiteral("SCAN")) && !step.contains(QStringLiteral("INDEX")));
        return true;
    });
    return !scan;
}

void Search(benchmark::State& state, const QString& text)
{
    dao::Database& db = TheEnv().db();
    QListWidget list;
    int rows = 0;
    for (auto _ : state) {
        const documents::SearchResult r = documents::SearchCatalogue(db, text);
        list.clear();
        QStringList texts;
        texts.reserve(r.rows.size());
        for (const documents::Candidate& c : r.rows)
            texts << documents::CandidateText(c, false);
        list.addItems(texts);
        rows = list.count();
    }
    state.counters["candidates"] = rows;
}

void BM_CodePrefix(benchmark::State& state) { Search(state, QStringLiteral("100")); }
void BM_PinyinPrefix(benchmark::State& state) { Search(state, QStringLiteral("AMXLJ")); }
// A name that no drug holds: every one of the 5,000 names is read, then 产地 and 拼音码.
void BM_NameSearchAllDrugs(benchmark::State& state) { Search(state, QStringLiteral("阿莫西林胶囊X")); }
void BM_NameContains(benchmark::State& state) { Search(state, QStringLiteral("西林")); }

void BM_ChooserBatchList(benchmark::State& state)
{
    dao::Database& db = TheEnv().db();
    QTreeWidget list;
    int rows = 0;
    int i = 0;
    for (auto _ : state) {
        const int drug = (i++ * 7919) % bench::LargeDataShape::Drugs;
        const documents::BoundQuery q =
            documents::BatchQuery(bench::LargeDataDrugCode(drug), bench::LargeDataRoomCode(drug % bench::LargeDataShape::Rooms), false);
        std::unique_ptr<dao::Recordset> rs = db.openRecordset(q.sql, dao::RecordsetType::Snapshot, q.values);
        widgets::HiddenColumns() = QList<bool>(rs->fieldCount(), false);
        widgets::FillListView(*rs, &list);
        rows = list.topLevelItemCount();
    }
    state.counters["batches"] = rows;
}

BENCHMARK(BM_CodePrefix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PinyinPrefix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameSearchAllDrugs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameContains)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooserBatchList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    using documents::SearchRule;
    const bool indexed =
        PlanUsesIndex(documents::CandidateQuery(SearchRule::CodePrefix, QStringLiteral("100"), std::nullopt), "code prefix")
        && PlanUsesIndex(documents::CandidateQuery(SearchRule::PinyinPrefix, QStringLiteral("AMXLJ"), std::nullopt),
                         "pinyin prefix")
        && PlanUsesIndex(documents::BatchQuery(bench::LargeDataDrugCode(0), bench::LargeDataRoomCode(0), false),
                         "batch list");
    if (!indexed) {
        std::printf("a search scans the whole table\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

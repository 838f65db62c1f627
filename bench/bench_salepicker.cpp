// The sales item picker on the large data file (5,000 drugs, 200,000 batch rows): the search as
// you type (拼音码, 编号, 名称 seeks in that order, the first hit stops; counted per key, a miss
// being the dearest) and DoSearch of a lone "+" (every drug) with the zero-stock box ticked, the
// candidate list filled. Targets: ≤ 3 seeks and ≤ 2 ms per key, ≤ 300 ms for the search. The
// summary prints the fastest run of each beside its target. Runs offscreen.

#include "fastestrun.h"
#include "largedata.h"

#include "data/passwords.h"
#include "documents/pickerrules.h"
#include "platform/dao/database.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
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
    QStringList keys; // what a clerk types, one text per key press
    Env()
    {
        const QString path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        db = dao::Database::open(path, data::MainPassword());
        const QString code = bench::LargeDataDrugCode(1234);
        const QString pinyin = db->scalar(QStringLiteral("SELECT \"拼音码\" FROM \"药品名录\" WHERE \"编号\"=?"), {code}).toString();
        const QString name = db->scalar(QStringLiteral("SELECT \"名称\" FROM \"药品名录\" WHERE \"编号\"=?"), {code}).toString();
        for (const QString& whole : {pinyin, code, name})
            for (int n = 1; n <= whole.size(); ++n)
                keys << whole.left(n);
    }
};

Env& env()
{
    static Env e;
    return e;
}

int g_maxSeeks = 0;
double g_keyMs = 0;
int g_keys = 0;

// One change of the search box: the picker's chain of seeks.
bool TypedKey(dao::Database& db, const QString& text, int& seeks)
{
    for (const QString& field : {QStringLiteral("拼音码"), QStringLiteral("编号"), QStringLiteral("名称")}) {
        ++seeks;
        if (documents::FindDrugBy(db, field, text))
            return true;
    }
    return false;
}

void BM_TypingPerKey(benchmark::State& state)
{
    Env& e = env();
    int k = 0;
    for (auto _ : state) {
        const QString& text = e.keys.at(k++ % e.keys.size());
        int seeks = 0;
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(TypedKey(*e.db, text, seeks));
        g_keyMs += t.nsecsElapsed() / 1e6;
        ++g_keys;
        g_maxSeeks = std::max(g_maxSeeks, seeks);
    }
    state.counters["max seeks"] = g_maxSeeks;
}
BENCHMARK(BM_TypingPerKey)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// "+" with the zero-stock box: every drug with a batch of non-zero quantity in room 0, listed.
void BM_PlusZeroStock(benchmark::State& state)
{
    Env& e = env();
    QListWidget list;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const documents::SearchResult r =
            documents::SearchCatalogue(*e.db, QStringLiteral("+"), bench::LargeDataRoomCode(0));
        list.clear();
        QStringList texts;
        texts.reserve(r.rows.size());
        for (const documents::Candidate& c : r.rows)
            texts << documents::CandidateText(c, false);
        list.addItems(texts);
        record("plus", t.nsecsElapsed() / 1e6);
    }
    state.counters["listed"] = list.count();
}
BENCHMARK(BM_PlusZeroStock)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nsearch as you type: %.3f ms a key on average over %d keys, at most %d seeks (targets 2 ms, 3 seeks)\n",
                g_keys ? g_keyMs / g_keys : 0.0, g_keys, g_maxSeeks);
    std::printf("DoSearch \"+\" with the zero-stock box: %.2f ms (target 300 ms)\n", fastest()["plus"]);
    return 0;
}

// Pinyin initials of every drug name of the large data file (5,000 names), as the import builds
// them for the drugs it adds. The whole pass must stay within 20 ms.

#include "data/passwords.h"
#include "masterdata/pinyin.h"
#include "platform/dao/database.h"
#include "platform/dao/field.h"
#include "platform/dao/recordset.h"

#include "largedata.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

using namespace qz;

namespace {

// Times the conversion of a list of drug names to pinyin codes and prints whether the quickest
// pass kept to 20 ms. The names are read from a freshly built data file into a shared list, which
// must be filled before the benchmark runs because the timed loop only reads it. The best time
// goes back to main through a second shared variable.
QStringList names;
// Below zero until a pass has been timed, so the first pass is taken whatever its length and later
// ones only when faster.
double bestMs = -1;

void BM_PinYinOfAllNames(benchmark::State& state)
{
    qsizetype letters = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const QString& name : names) {
            const QString code = masterdata::GetPinYinCode(name);
            letters += code.size();
            // Keeps the compiler from dropping the conversion, whose text is otherwise unused.
            benchmark::DoNotOptimize(code.constData());
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (bestMs < 0 || ms < bestMs)
            bestMs = ms;
    }
    state.counters["names"] = double(names.size());
    // The letters add up over all passes of this call, hence the division.
    state.counters["letters/pass"] = double(letters) / double(state.iterations());
}
BENCHMARK(BM_PinYinOfAllNames)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qzData.dat"));
    bench::MakeLargeDataFile(path);
    {
        auto db = dao::Database::open(path, data::MainPassword(), true);
        auto rs = db->openRecordset(QStringLiteral("SELECT \"名称\" FROM \"药品名录\""), dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            names << rs->field(0).value().toString();
    }
    std::printf("%lld drug names; 阿莫西林胶囊 -> %s\n", static_cast<long long>(names.size()),
                qPrintable(masterdata::GetPinYinCode(QStringLiteral("阿莫西林胶囊"))));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("GetPinYinCode over %lld names: %.2f ms: %s the 20 ms limit\n", static_cast<long long>(names.size()), bestMs,
                bestMs <= 20 ? "within" : "OVER");
    return 0;
}

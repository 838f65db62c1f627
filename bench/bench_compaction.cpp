// Compaction in place (the maintenance window's 压缩) of the large data file: 200,000 batch rows
// and 1,000,000 document lines, copied afresh before each run. Prints each run, the median and
// the slowest. QZ_BENCH_RUNS=n runs (3 by default, at most 9).

#include "data/filemaintenance.h"

#include "largedata.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace qz;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString master = dir.filePath(QStringLiteral("large.dat"));
    const QString work = dir.filePath(QStringLiteral("qzData.dat"));
    bench::MakeLargeDataFile(master);
    int runs = qEnvironmentVariableIntValue("QZ_BENCH_RUNS");
    runs = runs > 0 ? std::min(runs, 9) : 3;
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(work);
        if (!QFile::copy(master, work)) {
            std::fprintf(stderr, "could not copy the large data file\n");
            return 1;
        }
        const auto start = std::chrono::steady_clock::now();
        const data::MaintenanceResult r = data::CompactDataFileInPlace(work);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!r.ok) {
            std::fprintf(stderr, "compaction failed: %s\n", qPrintable(r.message));
            return 1;
        }
        std::printf("run %d: %.2f s\n", run + 1, seconds.back());
        std::fflush(stdout);
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("compaction in place: median %.2f s (slowest %.2f s) of %d runs\n", seconds[seconds.size() / 2],
                seconds.back(), runs);
    return 0;
}

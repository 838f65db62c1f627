// The stock-in window on the large data file's 12,500 stock-ins: 全部 (the list loaded, the
// newest document read and shown) and DoSplash of a 100-line document. Targets: 全部 at most
// 100 ms, DoSplash at most 30 ms; the summary prints the fastest run of each beside its target.
// Runs offscreen.

#include "fastestrun.h"
#include "largedata.h"

#include "data/document.h"
#include "data/documentstore.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "documents/fCHyprk.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "shell/core/optionglobals.h"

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

using bench::fastest;
using bench::record;

// One fixture serves both benchmarks: a generated data file in a temporary directory, a connection
// to it, and the stock-in window built on that connection. Members are destroyed in reverse order
// of declaration, so the connection is closed before the directory with its file is removed.
struct Env {
    QTemporaryDir dir;
    std::unique_ptr<dao::Database> db;
    std::unique_ptr<documents::fCHyprk> window;
    Env()
    {
        const QString path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        db = dao::Database::open(path, data::MainPassword());
        // One stock-in of 100 lines, the newest of all, for DoSplash.
        data::Document doc;
        doc.kind = data::DocumentKind::StockIn;
        const QString room = bench::LargeDataRoomCode(0);
        const QString supplier = db->scalar(QStringLiteral("SELECT \"名称\" FROM \"供货单位\" LIMIT 1")).toString();
        // 行数 has to agree with the number of lines the loop below adds, and the year 2099 puts the
        // document after the generated ones.
        doc.header = {{QStringLiteral("单号"), QStringLiteral("RK9912310")},
                      {QStringLiteral("日期"), QDate(2099, 12, 31)},
                      {QStringLiteral("库房"), room},
                      {QStringLiteral("供货商"), supplier},
                      {QStringLiteral("行数"), 100}};
        for (int i = 0; i < 100; ++i) {
            data::DocumentLine l;
            l.dindex = i + 1;
            const QString code = bench::LargeDataDrugCode(i);
            l.cells = {{QStringLiteral("Dindex"), i + 1},
                       {QStringLiteral("编号"), code},
                       {QStringLiteral("名称"), db->scalar(QStringLiteral("SELECT \"名称\" FROM \"药品名录\" WHERE \"编号\"=?"), {code})},
                       {QStringLiteral("单位"), db->scalar(QStringLiteral("SELECT \"散量单位\" FROM \"药品名录\" WHERE \"编号\"=?"), {code})},
                       {QStringLiteral("数量"), 2.5},
                       {QStringLiteral("进价"), 1.23456},
                       {QStringLiteral("售价"), 1.5},
                       {QStringLiteral("批号"), QStringLiteral("BENCH%1").arg(i)},
                       {QStringLiteral("效期"), QDate(2030, 1, 1)}};
            doc.lines << l;
        }
        data::StoreOutcome o = data::SaveNewDocument(*db, doc);
        // A refusal is only printed and the setup goes on. The "lines" counter of the DoSplash
        // benchmark then tells which document was really measured.
        if (!o.stored)
            std::fprintf(stderr, "the 100-line stock-in was not stored: %s\n", qPrintable(o.alerts.join(QLatin1Char('|'))));
        // The shared recordsets and the options are process-wide, so they are filled in before the
        // window is built and stay the same for every run.
        auto& s = data::Shared();
        s.StoreRoomRs = db->openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
        s.SupplierRs = db->openRecordset(QStringLiteral("供货单位"), dao::RecordsetType::Table);
        shell::Options().ShowDocumentStatus = true;
        shell::Options().MinGridRows = 11;
        window = std::make_unique<documents::fCHyprk>(*db);
    }
    ~Env()
    {
        // The window goes first, then the shared recordsets. All of them work on db, which is a
        // member and so is closed only after this body has run.
        window.reset();
        auto& s = data::Shared();
        s.StoreRoomRs.reset();
        s.SupplierRs.reset();
    }
};

// The fixture is built on the first call and kept until the process exits. Both benchmarks call
// this ahead of their timing loop, so making the large file is not in any figure.
Env& env()
{
    static Env e;
    return e;
}

// 全部: the list of 12,500 stock-ins (and the one of 100 lines) opened, the newest shown.
void BM_All(benchmark::State& state)
{
    Env& e = env();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        e.window->OnAll();
        // Nanoseconds to milliseconds: 2,500,000 ns is recorded as 2.5. This timer runs beside the
        // library's own, because the summary wants the fastest run and not the mean.
        record("all", t.nsecsElapsed() / 1e6);
    }
    state.counters["documents"] = e.window->headerRecordset()->recordCount();
    state.counters["shown lines"] = e.window->rLines().size();
}
BENCHMARK(BM_All)->Unit(benchmark::kMillisecond)->Iterations(20);

// DoSplash of the 100-line document the list stands on.
void BM_DoSplash100(benchmark::State& state)
{
    Env& e = env();
    // Opening the list once, untimed, puts the window on the newest document, the one of 100
    // lines. DoSplash is then repeated on that same document.
    e.window->OnAll();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        e.window->DoSplash();
        record("splash", t.nsecsElapsed() / 1e6);
    }
    state.counters["lines"] = e.window->rLines().size();
}
BENCHMARK(BM_DoSplash100)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

// The platform must be chosen before QApplication is constructed, and the application must exist
// before the window, which is first built inside RunSpecifiedBenchmarks. The targets are only
// printed: the exit code is 0 even when one is missed.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n全部 (newest of 12,500 stock-ins): %.2f ms (target 100 ms)\n", fastest()["all"]);
    std::printf("DoSplash (100 lines): %.2f ms (target 30 ms)\n", fastest()["splash"]);
    return 0;
}

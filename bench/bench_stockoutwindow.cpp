// The transfer window on the large data file: 全部 (the list loaded, the newest document read
// and shown), DoSplash of a 100-line transfer and the line check over its 100 lines, which must
// stay single-row seeks of the batch index. Targets: 全部 50 ms, DoSplash 20 ms; the summary
// prints the fastest run of each beside its target. Runs offscreen.

#include "fastestrun.h"
#include "largedata.h"

#include "data/document.h"
#include "data/documentstore.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "widgets/gridhelpers.h"
#include "documents/stockoutkinds.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"
#include "platform/ui/flexgrid.h"
#include "shell/core/optionglobals.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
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

// The fixture of all three benchmarks. It works with two connections to the same file: db, for the
// window and the document set up here, and the main workspace's database in the shared data, for
// the stock recordset. Both have to be closed before dir removes the file.
struct Env {
    QTemporaryDir dir;
    std::unique_ptr<dao::Database> db;
    std::unique_ptr<documents::fCHkctb> window;
    Env()
    {
        const QString path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        db = dao::Database::open(path, data::MainPassword());
        // One transfer of 100 lines, the newest of all, each line a batch of the source room.
        const QString source = bench::LargeDataRoomCode(0);
        data::Document doc;
        doc.kind = data::DocumentKind::Transfer;
        // The source and target rooms are different ones, and 行数 matches the 100 lines added
        // below.
        doc.header = {{QStringLiteral("单号"), QStringLiteral("DB9912310")},
                      {QStringLiteral("日期"), QDate(2099, 12, 31)},
                      {QStringLiteral("源库房"), source},
                      {QStringLiteral("目标库房"), bench::LargeDataRoomCode(1)},
                      {QStringLiteral("行数"), 100}};
        for (int i = 0; i < 100; ++i) {
            bench::LargeDataBatch batch = bench::LargeDataBatchOf(i, 0);
            // Looks through the batches of drug i for one in the source room. If batch 0 is
            // already there the loop does not run; otherwise j goes up until the rooms agree.
            // Should none of the 40 agree, the batch of j = 39 is kept.
            for (int j = 0; j < 40 && batch.room != source; ++j)
                batch = bench::LargeDataBatchOf(i, j);
            const QString code = bench::LargeDataDrugCode(i);
            data::DocumentLine l;
            l.dindex = i + 1;
            // Batch number and purchase price are copied from the generated batch, because
            // together with room and drug they identify the stock row the line takes from. The
            // quantity is 1, so little stock is needed. The selling price is the purchase price
            // plus a fifth: 10 becomes 12.
            l.cells = {{QStringLiteral("Dindex"), i + 1},
                       {QStringLiteral("编号"), code},
                       {QStringLiteral("单位"), db->scalar(QStringLiteral("SELECT \"散量单位\" FROM \"药品名录\" WHERE \"编号\"=?"), {code})},
                       {QStringLiteral("调拨数量"), 1},
                       {QStringLiteral("进价"), batch.price},
                       {QStringLiteral("售价"), batch.price * 1.2},
                       {QStringLiteral("批号"), batch.batch}};
            doc.lines << l;
        }
        const data::StoreOutcome o = data::SaveNewDocument(*db, doc);
        // A refused transfer is reported and the setup continues; the "lines" counters below then
        // show a number other than 100.
        if (!o.stored)
            std::fprintf(stderr, "the 100-line transfer was not stored: %s\n", qPrintable(o.alerts.join(QLatin1Char('|'))));
        // The line check seeks batches through the shared stock recordset of the main workspace.
        auto& shared = data::Shared();
        // The workspace is stored before its database is opened, since MainDatabase only keeps the
        // address of what openDatabase returns. This comes after the save, so the stock recordset
        // is opened on a file that already holds the transfer.
        shared.MainWorkspace = std::make_unique<dao::Workspace>();
        shared.MainDatabase = &shared.MainWorkspace->openDatabase(path, data::MainPassword());
        shared.StockRs = shared.MainDatabase->openRecordset(QStringLiteral("FCKC"), dao::RecordsetType::Table);
        data::Shared().StoreRoomRs = db->openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
        shell::Options().ShowDocumentStatus = true;
        shell::Options().MinGridRows = 11;
        window = std::make_unique<documents::fCHkctb>(*db);
    }
    ~Env()
    {
        // The window is destroyed before the shared data it uses. The shared data is released
        // while db is still open, because StoreRoomRs was opened on it.
        window.reset();
        data::Shared().release();
    }
};

// Built once, on the first call, and shared by the three benchmarks. They call it before their
// loops, which keeps the setup out of the timings.
Env& env()
{
    static Env e;
    return e;
}

// Each pass opens the whole list again, so the figure covers loading the list as well as showing
// the document. The counters are read after the loop and cost the timed part nothing.
void BM_All(benchmark::State& state)
{
    Env& e = env();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        e.window->OnAll();
        record("all", t.nsecsElapsed() / 1e6);
    }
    state.counters["documents"] = e.window->headerRecordset()->recordCount();
    state.counters["shown lines"] = e.window->rLines().size();
}
BENCHMARK(BM_All)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_DoSplash100(benchmark::State& state)
{
    Env& e = env();
    // Done once, untimed, so that every pass redraws the same 100-line transfer.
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

// The save's line check over the shown 100 lines: one batch seek per line.
void BM_CheckGridLines100(benchmark::State& state)
{
    Env& e = env();
    // The check reads the grid, so the transfer has to be shown before the first pass.
    e.window->OnAll();
    bool allFound = true;
    for (auto _ : state) {
        int count = 0;
        bool found = false;
        QElapsedTimer t;
        t.start();
        // The call stands on the left of &&, so the check runs in full on every pass even after
        // one has failed. With the operands the other way round, later passes would be skipped and
        // timed as almost nothing.
        allFound = widgets::CheckGridLines(count, *e.window->mfG(), e.window->cboKF()->currentText(),
                                        widgets::GridKindStockOut, found) && allFound;
        record("check", t.nsecsElapsed() / 1e6);
        state.counters["lines"] = count;
    }
    // 1 only if every pass accepted all it checked; a single failed pass leaves 0.
    state.counters["passed"] = allFound ? 1 : 0;

}
BENCHMARK(BM_CheckGridLines100)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

// The offscreen platform is set before QApplication reads it, and the window is first built while
// the benchmarks run, when the application exists. The line check is printed without a target, and
// the exit code does not depend on the figures.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n全部 (newest transfer): %.2f ms (target 50 ms)\n", fastest()["all"]);
    std::printf("DoSplash (100 lines): %.2f ms (target 20 ms)\n", fastest()["splash"]);
    std::printf("CheckGridLines (100 lines): %.2f ms\n", fastest()["check"]);
    return 0;
}

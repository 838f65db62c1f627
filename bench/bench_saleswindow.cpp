// The sales window on the large data file: DoSplash of a 100-line sale (target 30 ms) and
// CalcMoney over 1,000 typed rows with their cost grid (target 5 ms); the summary prints the
// fastest run of each beside its target. Runs offscreen.

#include "fastestrun.h"
#include "largedata.h"

#include "data/document.h"
#include "data/documentstore.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "documents/fCHSalePX.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/ui/flexgrid.h"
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
using documents::fCHSalePX;

namespace {

using bench::fastest;
using bench::record;

// Times two calls of a sales window over a generated data file in a temporary folder. Env makes
// the file, stores one long sale through the document store, fills the shared recordsets and
// options, and only then creates the window. Both benchmarks get that one Env from env(), so they
// share the window, its grids and whatever rows are left in them. Each prepares its data before
// the timed loop and passes its times to record(), from which main prints the figures.
struct Env {
    QTemporaryDir dir;
    std::unique_ptr<dao::Database> db;
    std::unique_ptr<fCHSalePX> window;
    Env()
    {
        const QString path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        db = dao::Database::open(path, data::MainPassword());
        // One sale of 100 lines from the first room's batches, the newest of all, for DoSplash.
        const bench::LargeDataBatch first = bench::LargeDataBatchOf(0, 0);
        data::Document doc;
        doc.kind = data::DocumentKind::Sale;
        const QString customer = db->scalar(QStringLiteral("SELECT \"名称\" FROM \"分销客户\" LIMIT 1")).toString();
        doc.header = {{QStringLiteral("单号"), QStringLiteral("XS9912310")},
                      {QStringLiteral("日期"), QDate(2099, 12, 31)},
                      {QStringLiteral("库房"), first.room},
                      {QStringLiteral("客户"), customer},
                      {QStringLiteral("行数"), 100}};
        int dindex = 0;
        for (int i = 0; dindex < 100 && i < bench::LargeDataShape::Drugs; ++i) {
            // Takes at most one batch of each drug, the first of its 40 that lies in the chosen
            // room; the break then goes on to the next drug. The 100 lines are therefore 100
            // different drugs, and a drug without a batch in that room uses up no Dindex.
            for (int j = 0; j < 40 && dindex < 100; ++j) {
                const bench::LargeDataBatch b = bench::LargeDataBatchOf(i, j);
                if (b.room != first.room)
                    continue;
                const QString code = bench::LargeDataDrugCode(i);
                data::DocumentLine l;
                l.dindex = ++dindex;
                // Batch number and cost come from the generated batch, while the amounts are
                // fixed: 0.5 x 2.345 = 1.1725, held as 1.17.
                l.cells = {{QStringLiteral("Dindex"), dindex},
                           {QStringLiteral("编号"), code},
                           {QStringLiteral("名称"), db->scalar(QStringLiteral("SELECT \"名称\" FROM \"药品名录\" WHERE \"编号\"=?"), {code})},
                           {QStringLiteral("单位"), db->scalar(QStringLiteral("SELECT \"散量单位\" FROM \"药品名录\" WHERE \"编号\"=?"), {code})},
                           {QStringLiteral("数量"), 0.5},
                           {QStringLiteral("单价"), 2.345},
                           {QStringLiteral("金额"), 1.17},
                           {QStringLiteral("售价合计"), 1.17},
                           {QStringLiteral("进价"), b.price},
                           {QStringLiteral("批号"), b.batch},
                           {QStringLiteral("零售价"), 2.5},
                           {QStringLiteral("效期"), QDate(2030, 1, 1)}};
                doc.lines << l;
                break;
            }
        }
        // A refused sale is only reported on stderr and the run goes on, so a lines counter other
        // than 100 means that another sale was timed.
        data::StoreOutcome o = data::SaveNewDocument(*db, doc);
        if (!o.stored)
            std::fprintf(stderr, "the 100-line sale was not stored: %s\n", qPrintable(o.alerts.join(QLatin1Char('|'))));
        // The window is handed only the database, so the shared recordsets and options it may look
        // for are set before it is created.
        auto& s = data::Shared();
        s.StoreRoomRs = db->openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
        s.CustomerRs = db->openRecordset(QStringLiteral("分销客户"), dao::RecordsetType::Table);
        shell::Options().ShowDocumentStatus = true;
        shell::Options().MinGridRows = 11;
        window = std::make_unique<fCHSalePX>(*db);
    }
    ~Env()
    {
        // The window goes before the recordsets it may still use, and these before the database,
        // which is destroyed with the members after this body.
        window.reset();
        auto& s = data::Shared();
        s.StoreRoomRs.reset();
        s.CustomerRs.reset();
    }
};

Env& env()
{
    // Built on the first call, which comes from a benchmark and so after main has created the
    // QApplication that widgets need.
    static Env e;
    return e;
}

// DoSplash of the 100-line sale the list stands on (the newest).
void BM_DoSplash100(benchmark::State& state)
{
    Env& e = env();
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

// CalcMoney over 1,000 rows typed in the grid, each with its batch cost in the cost grid.
void BM_CalcMoney1000(benchmark::State& state)
{
    Env& e = env();
    ui::FlexGrid& g = *e.window->mfG();
    // Row 0 is the heading, so 1,000 typed rows need 1,001.
    g.setRows(1001);
    e.window->SetFistColNum();
    for (int r = 1; r <= 1000; ++r) {
        g.setTextMatrix(r, fCHSalePX::ColCode, bench::LargeDataDrugCode(r));
        // Quantities run from 0.5 (r = 7) to 6.5 (r = 6), and the halves give amounts with more
        // than two decimals: r = 1 makes 1.5 x 2.345 = 3.5175.
        g.setTextMatrix(r, fCHSalePX::ColQty, QString::number(r % 7 + 0.5));
        g.setTextMatrix(r, fCHSalePX::ColPrice, QStringLiteral("2.345"));
        e.window->mfg2()->setTextMatrix(r, fCHSalePX::CostPrice, QStringLiteral("1.2345"));
    }
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        e.window->CalcMoney();
        record("calc", t.nsecsElapsed() / 1e6);
    }
    state.counters["rows"] = g.rows() - 1;
}
BENCHMARK(BM_CalcMoney1000)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is created, so this must come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nDoSplash (100 lines): %.2f ms (target 30 ms)\n", fastest()["splash"]);
    std::printf("CalcMoney (1,000 rows): %.2f ms (target 5 ms)\n", fastest()["calc"]);
    return 0;
}

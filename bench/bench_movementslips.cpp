// A 100-line transfer slip (10 pages of 10 lines) printed to PDF on the large data file: one
// catalogue seek and one batch look-up a line. Target 300 ms for the whole job; the summary
// prints the fastest run beside it. Runs offscreen.

#include "largedata.h"

#include "data/passwords.h"
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"
#include "platform/print/printscript.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "printing/movement/movementslips.h"
#include "printing/tblprint.h"
#include "shell/core/optionglobals.h"
#include "shell/core/settingkeys.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace qz;

namespace {

// Times the printing of one fixed transfer job with Google Benchmark. The fixture builds a data
// file in a temporary directory, opens it through the program's shared data object and fills a
// grid with real batches. Each iteration prints that same grid into a fresh directory, and main
// reports the fastest print. Settings, session and shared database are process-wide, so the
// fixture has to be complete before the first print.
struct Env {
    QTemporaryDir dir;
    ui::FlexGrid grid;
    Env()
    {
        const QString path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        // Has to come before the SaveSetting below, so that the row count goes into the temporary
        // settings file.
        settings::SetSettingsFilePath(dir.filePath(QStringLiteral("settings.ini")));
        data::session().SettingsAppName = QStringLiteral("bench");
        data::session().CurrentOperator = QStringLiteral("张三");
        shell::Options().ExpiryFormat = QStringLiteral("yyyy-MM");
        // Ten lines a page: the 100 lines below make 100 / 10 = 10 pages.
        shell::SaveSetting(shell::keys::Rows, QStringLiteral("10"));
        auto& s = data::Shared();
        s.MainWorkspace = std::make_unique<dao::Workspace>();
        s.MainDatabase = &s.MainWorkspace->openDatabase(path, data::MainPassword());
        s.DrugCatalogRs = s.MainDatabase->openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        printing::RegisterMovementSlips();

        // 100 lines of real batches of the source room.
        grid.setCols(12);
        // Row 0 is left for the headings; the lines fill rows 1 to 100.
        grid.setRows(101);
        int row = 0;
        // A drug without a batch in the source room among its 40 uses up no row. Only the 100th
        // filled row ends this loop, so the generated data must offer that many matching drugs.
        for (int drug = 0; row < 100; ++drug) {
            for (int j = 0; j < 40 && row < 100; ++j) {
                const bench::LargeDataBatch b = bench::LargeDataBatchOf(drug, j);
                if (b.room != bench::LargeDataRoomCode(0))
                    continue;
                ++row;
                const QString code = bench::LargeDataDrugCode(drug);
                grid.setTextMatrix(row, 1, code);
                grid.setTextMatrix(row, 2, s.MainDatabase->scalar(
                    QStringLiteral("SELECT \"名称\" FROM \"药品名录\" WHERE \"编号\" = ?"), {code}).toString());
                grid.setTextMatrix(row, 3, QStringLiteral("0.25g*24粒"));
                grid.setTextMatrix(row, 4, QStringLiteral("盒"));
                grid.setTextMatrix(row, 5, QStringLiteral("3"));
                grid.setTextMatrix(row, 6, QString::number(b.price));
                grid.setTextMatrix(row, 7, QString::number(b.price * 1.2));
                grid.setTextMatrix(row, 8, QString::number(3 * b.price, 'f', 2));
                grid.setTextMatrix(row, 9, QString::number(3.6 * b.price, 'f', 2));
                // The margin of 3 units sold at 1.2 times cost: 3.6 - 3 = 0.6 of the price. At a
                // price of 10 the totals are 30.00, 36.00 and 6.00.
                grid.setTextMatrix(row, 10, QString::number(0.6 * b.price, 'f', 2));
                grid.setTextMatrix(row, 11, b.batch);
                break; // one batch per drug: 100 drugs
            }
        }
    }
    // This body runs before the members are destroyed, so the release comes while the directory
    // holding the data file still exists.
    ~Env() { data::Shared().release(); }
};

Env& env()
{
    // Built on the first call, when main has already created the QApplication.
    static Env e;
    return e;
}

double g_fastest = 1e9;
int g_pages = 0;

void BM_TransferSlip100(benchmark::State& state)
{
    // Fetched ahead of the loop, which keeps building the data file out of the measured time.
    Env& e = env();
    for (auto _ : state) {
        QTemporaryDir out;
        print::PrintScript script(out.path());
        printing::TblPrint job;
        job.iPrintMode = 30;
        job.oGrd = &e.grid;
        job.header.insert(QStringLiteral("cboKF"), bench::LargeDataRoomCode(0));
        job.header.insert(QStringLiteral("cboMuBiao"), bench::LargeDataRoomCode(1));
        job.header.insert(QStringLiteral("dtpDate"), QDate(2026, 3, 9));
        job.header.insert(QStringLiteral("txtDanHao"), QStringLiteral("DB2603090"));
        job.header.insert(QStringLiteral("lblMoney"), QStringLiteral("123.45"));
        QElapsedTimer t;
        // Covers doPrint alone; the benchmark's own figure also includes the directory and job
        // set-up.
        t.start();
        const bool printed = job.doPrint();
        g_fastest = std::min(g_fastest, t.nsecsElapsed() / 1e6);
        g_pages = int(script.files().size());
        if (!printed)
            state.SkipWithError("the slip was not printed");
    }
    state.counters["pages"] = g_pages;
}
BENCHMARK(BM_TransferSlip100)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform while QApplication is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nTransfer slip, 100 lines (%d pages) to PDF: %.2f ms (target 300 ms)\n", g_pages, g_fastest);
    return 0;
}

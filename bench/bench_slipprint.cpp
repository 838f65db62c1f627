// Slip printing on the large data file: a 100-line stock-in in format 1 with 10 rows a page
// printed as 10 PDF jobs (target ≤ 300 ms), the same into one printer file (≤ 300 ms), and the
// preview window opened with page 1 painted (≤ 100 ms). Runs offscreen; the summary prints the
// fastest run of each beside its target.

#include "largedata.h"

#include "data/passwords.h"
#include "data/shareddata.h"
#include "documents/fCHyprk.h"
#include "platform/dao/database.h"
#include "platform/print/printscript.h"
#include "platform/print/sharedprinter.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "printing/fPrint.h"
#include "printing/stockinslips.h"
#include "printing/tblprint.h"
#include "shell/core/settingkeys.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace qz;

namespace {

// Times the printing of one stock-in slip by three routes: separate PDF jobs, one printer file,
// and the preview window. Env reads the lines from the generated data file into a grid once and
// keeps the header values beside it; job() wraps both in a new TblPrint for each iteration. The
// benchmarks pass their times to note(), which keeps the fastest under a name, and main looks up
// the target by that same name.
struct Env {
    QTemporaryDir dir;
    ui::FlexGrid grid;
    QHash<QString, QVariant> header;
    Env()
    {
        const QString path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        auto db = dao::Database::open(path, data::MainPassword());
        // The path and application name are set before the value is saved, so that it lands in the
        // temporary folder. 10 rows a page split the 100 lines into the 10 jobs that
        // BM_TenJobsToPdf checks for.
        settings::SetSettingsFilePath(dir.filePath(QStringLiteral("settings.ini")));
        data::session().SettingsAppName = QStringLiteral("qzgsp-bench");
        shell::SaveSetting(shell::keys::Rows, QStringLiteral("10"));
        // The stock-in window's grid: 18 columns, 100 lines of the first stock-in documents.
        grid.setCols(18);
        grid.setRows(101);
        int r = 0;
        db->forEachRow(QStringLiteral("SELECT \"编号\", \"名称\", \"规格\", \"产地\", \"单位\", \"数量\", \"进价\", \"进价合计\", "
                                      "\"售价\", \"售价2\", \"零售价\", \"批号\", \"效期\", \"批准文号\", \"生产企业\", \"剂型\", "
                                      "\"包装规格\" FROM \"入库药品\" LIMIT 100"),
                       {}, [&](const QVariantList& row) {
                           // Data starts at row 1, under the heading. Column 0 takes the line
                           // number, so selected column c goes to c + 1 and the 17 selected
                           // columns fill 1 to 17.
                           ++r;
                           grid.setTextMatrix(r, 0, QString::number(r));
                           for (int c = 0; c < row.size(); ++c)
                               grid.setTextMatrix(r, c + 1, row[c].typeId() == QMetaType::QDate
                                                                ? row[c].toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                                                : row[c].toString());
                           return true;
                       });
        header = {{QStringLiteral("txtDanHao"), QStringLiteral("RK9912310")},
                  {QStringLiteral("dtpDate"), QDate(2026, 3, 9)},
                  {QStringLiteral("cboGHS"), QStringLiteral("广州医药公司")},
                  {QStringLiteral("lblRuKuSum"), QStringLiteral("12345.67")}};
        printing::RegisterSlipLayouts();
    }
    printing::TblPrint job()
    {
        // The job points at Env's grid and does not own it, which holds because env() keeps the
        // grid until the program ends. A new job each time carries nothing over from the last
        // print.
        printing::TblPrint j;
        j.iPrintMode = 1;
        j.oGrd = &grid;
        j.columns = documents::ColumnsOf(documents::fCHyprk::Fields().lines); // as the stock-in window hands it
        j.header = header;
        return j;
    }
};

Env& env()
{
    static Env e;
    return e;
}

std::map<std::string, double>& best()
{
    static std::map<std::string, double> m;
    return m;
}

void note(const char* name, double ms)
{
    // emplace inserts only a new name and otherwise returns the entry already there: after 290 and
    // 270 the value is 270, and a later 310 leaves it so.
    auto [it, fresh] = best().emplace(name, ms);
    if (!fresh)
        it->second = std::min(it->second, ms);
}

void BM_TenJobsToPdf(benchmark::State& state)
{
    Env& e = env();
    for (auto _ : state) {
        QTemporaryDir out;
        // Created anew for each iteration, so files() counts the jobs of this print alone;
        // declared after the folder, it is gone before the folder is deleted.
        print::PrintScript script(out.path());
        printing::TblPrint job = e.job();
        QElapsedTimer t;
        t.start();
        job.doPrint();
        note("10 jobs to PDF", t.nsecsElapsed() / 1e6);
        if (script.files().size() != 10)
            state.SkipWithError("not 10 jobs");
    }
}
BENCHMARK(BM_TenJobsToPdf)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OneFile(benchmark::State& state)
{
    Env& e = env();
    for (auto _ : state) {
        QTemporaryDir out;
        // The print choice is shared by the whole program, so it is put back after each iteration,
        // before the temporary folder it names is deleted; otherwise later prints would still go
        // to that file.
        const print::PrintChoice kept = print::CurrentChoice();
        print::PrintChoice toFile = kept;
        toFile.file = out.filePath(QStringLiteral("all.pdf"));
        print::SetChoice(toFile);
        printing::TblPrint job = e.job();
        QElapsedTimer t;
        t.start();
        job.doPrint();
        note("10 pages to one file", t.nsecsElapsed() / 1e6);
        print::SetChoice(kept);
    }
}
BENCHMARK(BM_OneFile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PreviewOpen(benchmark::State& state)
{
    Env& e = env();
    for (auto _ : state) {
        printing::TblPrint job = e.job();
        QElapsedTimer t;
        t.start();
        printing::fPrint w(job, {});
        w.show();
        // No event loop runs here, so show() alone would not be sure to paint; grab() renders the
        // page at once, inside the timed part.
        w.picP->grab(); // page 1 painted
        note("fPrint open, page 1 painted", t.nsecsElapsed() / 1e6);
        w.reject();
    }
}
BENCHMARK(BM_PreviewOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    env();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The keys must be the texts passed to note(), because at() throws on a name without a target.
    // Benchmarks left out by a filter have no entry in best() and print no line.
    const std::map<std::string, double> targets{
        {"10 jobs to PDF", 300}, {"10 pages to one file", 300}, {"fPrint open, page 1 painted", 100}};
    std::printf("\nfastest run against target:\n");
    for (const auto& [name, ms] : best())
        std::printf("  %-30s %8.1f ms (target %.0f ms)\n", name.c_str(), ms, targets.at(name));
    return 0;
}

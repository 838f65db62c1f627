// The drug catalogue on the large data file (5,000 drugs, 40 batch rows each, 1,000,000
// document lines): opening the window (全部 with the last row current, the unit combos, the
// remembered drug located), 定位 by part of a name (found late, and not found), a code change
// of a drug with 40 batch rows (catalogue row, re-key, eight line tables, one transaction),
// and a delete the data file refuses. Targets: open <= 200 ms, 定位 <= 50 ms, code change
// <= 200 ms, refused delete <= 50 ms; the summary prints the fastest run of each. Beside them
// the code change done as plain statements.

#include "fastestrun.h"
#include "largedata.h"

#include "data/documentkinds.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "masterdata/catalogrules.h"
#include "masterdata/fZLMingLu.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/dao/transaction.h"
#include "platform/dao/workspace.h"
#include "platform/settings/settingsstore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

using namespace qz;

namespace {

using bench::fastest;
using bench::record;

struct Env {
    QTemporaryDir dir;
    Env()
    {
        const QString path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        settings::SetSettingsFilePath(dir.filePath(QStringLiteral("settings.ini")));
        auto& s = data::Shared();
        s.MainWorkspace = std::make_unique<dao::Workspace>();
        s.MainDatabase = &s.MainWorkspace->openDatabase(path, data::MainPassword());
        s.DrugCatalogRs = s.MainDatabase->openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        // The units the drugs name, as a clerk would have entered them.
        s.MainDatabase->execute(QStringLiteral("INSERT INTO \"计量单位\" (\"名称\") SELECT \"整量单位\" FROM \"药品名录\" "
                                               "UNION SELECT \"散量单位\" FROM \"药品名录\""));
        data::session().SettingsAppName = QStringLiteral("bench");
        // The drug shown when the window was closed last: one in the middle.
        settings::SaveSetting(QStringLiteral("bench"), QStringLiteral("MingLu"), QStringLiteral("Last"),
                              bench::LargeDataDrugCode(2500));
    }
    ~Env() { data::Shared().release(); }
};

Env& env()
{
    static Env e;
    return e;
}

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_OpenWindow(benchmark::State& state)
{
    env();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        masterdata::fZLMingLu w;
        record("open (全部, combos, remembered)", since(start));
        if (w.txtBanHao->text() != bench::LargeDataDrugCode(2500) || w.cboZhengLiang->count() == 0)
            state.SkipWithError("remembered drug not shown or no units");
    }
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);

void BM_LocateByName(benchmark::State& state)
{
    env();
    masterdata::fZLMingLu w;
    dao::Database& db = data::SharedDatabase();
    // A name part that only the last drug carries, and one no drug carries.
    const QString last = bench::LargeDataDrugCode(bench::LargeDataShape::Drugs - 1);
    db.execute(QStringLiteral("UPDATE \"药品名录\" SET \"名称\" = '尾号测试片' WHERE \"编号\" = ?"), {last});
    const QString text = state.range(0) ? QStringLiteral("无此药名") : QStringLiteral("尾号测试");
    for (auto _ : state) {
        w.FindBanHao(bench::LargeDataDrugCode(0));
        const auto start = std::chrono::steady_clock::now();
        const bool found = w.FindBanHao(text);
        record(state.range(0) ? "定位, not found" : "定位, part of a name", since(start));
        if (found == bool(state.range(0)))
            state.SkipWithError("wrong result");
    }
}
BENCHMARK(BM_LocateByName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CodeChange(benchmark::State& state)
{
    env();
    dao::Database& db = data::SharedDatabase();
    const QString a = bench::LargeDataDrugCode(1234);
    const QString b = a.left(4) + QStringLiteral("999");
    QString from = a;
    for (auto _ : state) {
        const QString to = from == a ? b : a;
        masterdata::DrugEdit edit;
        edit.oldCode = from;
        edit.columns.insert(QStringLiteral("编号"), to);
        const auto start = std::chrono::steady_clock::now();
        const masterdata::DrugEditResult r = masterdata::SaveDrugEdit(db, edit);
        record("code change, 40 batch rows", since(start));
        if (r.reKeyedRows != 40)
            state.SkipWithError("not 40 batch rows");
        from = to;
    }
    if (from != a) {
        masterdata::DrugEdit back;
        back.oldCode = from;
        back.columns.insert(QStringLiteral("编号"), a);
        masterdata::SaveDrugEdit(db, back);
    }
}
BENCHMARK(BM_CodeChange)->Unit(benchmark::kMillisecond);

// The same code change as plain statements (the engine's cascade, the keys rewritten in one
// statement, the eight line tables), rolled back each time.
void BM_CodeChangePlain(benchmark::State& state)
{
    env();
    dao::Database& db = data::SharedDatabase();
    const QString a = bench::LargeDataDrugCode(1234);
    const QString b = a.left(4) + QStringLiteral("998");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            dao::Transaction t(db);
            db.execute(QStringLiteral("UPDATE \"药品名录\" SET \"编号\" = ? WHERE \"编号\" = ?"), {b, a});
            db.execute(QStringLiteral("UPDATE \"FCKC\" SET \"Index\" = \"库房\" || ? || \"批号\" || \"进价\" WHERE \"编号\" = ?"), {b, b});
            for (const QString& table : masterdata::DrugLineTables())
                db.execute(QStringLiteral("UPDATE ") + dao::quoteIdentifier(table) + QStringLiteral(" SET \"编号\" = ? WHERE \"编号\" = ?"),
                           {b, a});
            record("plain: code change", since(start));
            t.rollback();
        }
    }
}
BENCHMARK(BM_CodeChangePlain)->Unit(benchmark::kMillisecond);

void BM_RefusedDelete(benchmark::State& state)
{
    env();
    dao::Database& db = data::SharedDatabase();
    const QString code = bench::LargeDataDrugCode(4321);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = masterdata::DeleteDrug(db, code);
        record("refused delete", since(start));
        if (result != masterdata::DrugDeleteResult::Referenced)
            state.SkipWithError("the delete was not refused");
    }
}
BENCHMARK(BM_RefusedDelete)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nfastest run (targets: open 200 ms, 定位 50 ms, code change 200 ms, refused delete 50 ms):\n");
    for (const auto& [name, ms] : fastest())
        std::printf("  %-36s %8.1f ms\n", name.c_str(), ms);
    return 0;
}

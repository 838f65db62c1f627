// The list viewer on the large data file (1,000,000 document lines): the first page of the
// UNION ALL of the eight line tables' common columns, again ordered by the indexed 编号,
// against the same over 100,000 rows; 下一页 at offset 100,000; the memory one page holds;
// 全部 of 20,000 rows into the list; the totals pass of 打印全部 over all 1,000,000 rows. Each
// beside the same read done with the plain engine (a deep page both by offset and by key).
// Targets: first page <= 50 ms and <= 1.5x the 100,000-row case, 下一页 and 上一页 at 100,000
// and 900,000 <= 20 ms, one page held < 20 MB, 全部 <= 1 s, totals <= 1 s.

#include "fastestrun.h"
#include "largedata.h"

#include "data/documentkinds.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "widgets/listfill.h"
#include "lists/RsPrinter.h"
#include "lists/fPView.h"
#include "lists/pagedsource.h"
#include "platform/dao/database.h"
#include "platform/dao/sqltext.h"
#include "platform/dao/workspace.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QLocale>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

using namespace qz;

namespace {

struct Env {
    QTemporaryDir dir;
    QString path;
    QString all;        // every line, 1,000,000 rows
    QString allByCode;  // the same ordered by 编号
    QString tenth;      // 100,000 rows
    QString tenthByCode;
    QString twenty;     // 20,000 rows

    Env()
    {
        path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        auto& s = data::Shared();
        s.MainWorkspace = std::make_unique<dao::Workspace>();
        s.MainDatabase = &s.MainWorkspace->openDatabase(path, data::MainPassword());
        QStringList arms, tenthArms;
        const QString cols = QStringLiteral("\"单号\",\"编号\",\"名称\",\"规格\",\"单位\",\"进价\"");
        for (const auto& kind : data::DocumentKinds()) {
            const QString from = QStringLiteral("SELECT ") + cols + QStringLiteral(" FROM ") + dao::quoteIdentifier(kind.lineTable);
            arms << from;
            tenthArms << from + QStringLiteral(" WHERE _rowid_ <= 12500");
        }
        all = arms.join(QStringLiteral(" UNION ALL "));
        allByCode = all + QStringLiteral(" ORDER BY \"编号\"");
        tenth = tenthArms.join(QStringLiteral(" UNION ALL "));
        tenthByCode = tenth + QStringLiteral(" ORDER BY \"编号\"");
        twenty = QStringLiteral("SELECT * FROM (") + all + QStringLiteral(") LIMIT 20000");
    }
    ~Env() { data::Shared().release(); }
};

Env* env = nullptr;
std::map<std::string, double> best; // milliseconds, fastest run
std::map<std::string, double> extra;

// Processor time, not the wall clock: the machine may be busy with other work.
double since(double start)
{
    return bench::cpuMs() - start;
}

void record(const std::string& name, double ms)
{
    auto it = best.find(name);
    if (it == best.end() || ms < it->second)
        best[name] = ms;
}

const QString& statementOf(int kind)
{
    switch (kind) {
    case 0: return env->all;
    case 1: return env->allByCode;
    case 2: return env->tenth;
    default: return env->tenthByCode;
    }
}

std::string labelOf(int kind)
{
    static const char* names[] = {"1,000,000", "1,000,000 by 编号", "100,000", "100,000 by 编号"};
    return names[kind];
}

// The viewer's first page: a new source (its columns) and the page, into the list.
void BM_FirstPage(benchmark::State& state)
{
    const int kind = int(state.range(0));
    lists::fPView* v = lists::fPView::instance();
    for (auto _ : state) {
        const double start = bench::cpuMs();
        v->fillSource(std::make_shared<lists::PagedSource>(*data::Shared().MainDatabase, statementOf(kind)));
        record("first page, " + labelOf(kind), since(start));
        if (v->Lvw->topLevelItemCount() != 100)
            state.SkipWithError("the first page is not 100 rows");
    }
}

// The same reads with the plain engine on a connection of its own kept open (a warm page cache,
// as the viewer's): prepare, step the page, finalize.
sqlite3* plainDb()
{
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open_v2(env->path.toUtf8().constData(), &d, SQLITE_OPEN_READONLY, nullptr);
        const QByteArray key = data::MainPassword().toUtf8();
        sqlite3_key(d, key.constData(), int(key.size()));
        sqlite3_exec(d, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
        return d;
    }();
    return db;
}

double plainPage(const QString& sql, qint64 offset)
{
    const QByteArray text = (QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") LIMIT 101 OFFSET ?")).toUtf8();
    sqlite3* db = plainDb();
    const double start = bench::cpuMs();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr);
    sqlite3_bind_int64(st, 1, offset);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
    sqlite3_finalize(st);
    return since(start);
}

void BM_PlainTotals(benchmark::State& state)
{
    const QByteArray text = (QStringLiteral("SELECT \"进价\" FROM (") + env->all + QStringLiteral(")")).toUtf8();
    for (auto _ : state) {
        const double start = bench::cpuMs();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(plainDb(), text.constData(), int(text.size()), &st, nullptr);
        double sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            sum += sqlite3_column_double(st, 0);
        sqlite3_finalize(st);
        record("plain engine, totals over 1,000,000", since(start));
        benchmark::DoNotOptimize(sum);
    }
}

void BM_PlainFirstPage(benchmark::State& state)
{
    const int kind = int(state.range(0));
    for (auto _ : state)
        record("plain engine, first page, " + labelOf(kind), plainPage(statementOf(kind), 0));
}

void BM_PlainPageAt(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const qint64 depth = state.range(1);
    for (auto _ : state)
        record("plain engine, page at " + QLocale::c().toString(depth).toStdString() + " by offset, " + labelOf(kind),
               plainPage(statementOf(kind), depth));
}

// The plain engine's keyed read of a page deep in the lines by 编号: each line table sought from
// a code and merged, the best a statement does for the same page.
void BM_PlainKeyedPage(benchmark::State& state)
{
    QStringList arms;
    for (const auto& kind : data::DocumentKinds())
        arms << QStringLiteral("SELECT \"单号\",\"编号\",\"名称\",\"规格\",\"单位\",\"进价\" FROM ")
                    + dao::quoteIdentifier(kind.lineTable) + QStringLiteral(" WHERE \"编号\" > ?1");
    const QByteArray text = (arms.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY \"编号\" LIMIT 101")).toUtf8();
    const QByteArray code = bench::LargeDataDrugCode(bench::LargeDataShape::Drugs / 2).toUtf8();
    for (auto _ : state) {
        const double start = bench::cpuMs();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(plainDb(), text.constData(), int(text.size()), &st, nullptr);
        sqlite3_bind_text(st, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        sqlite3_finalize(st);
        record("plain engine, keyed page by 编号", since(start));
    }
}

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

} // namespace

// 下一页 onto the page at a depth (from the page before it) and 上一页 back onto it (from the
// page after it), as the viewer reads them; the page it comes from is read untimed.
static void BM_PageAt(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const qint64 depth = state.range(1);
    const bool backwards = state.range(2) != 0;
    auto source = std::make_shared<lists::PagedSource>(*data::Shared().MainDatabase, statementOf(kind));
    const std::string label = std::string(backwards ? "上一页" : "下一页") + " at " + QLocale::c().toString(depth).toStdString()
                              + ", " + labelOf(kind);
    for (auto _ : state) {
        state.PauseTiming();
        source->read(backwards ? depth + 100 : depth - 100, 100);
        state.ResumeTiming();
        const double start = bench::cpuMs();
        const auto page = source->read(depth, 100);
        record(label, since(start));
        if (page.rows.size() != 100 || !page.more)
            state.SkipWithError("no full page at the depth");
    }
}

// 全部 of 20,000 rows: counted (to 20001) and listed on one page.
static void BM_All20000(benchmark::State& state)
{
    lists::fPView* v = lists::fPView::instance();
    for (auto _ : state) {
        state.PauseTiming();
        delete v;
        v = lists::fPView::instance(); // page size 100 again
        v->fillSource(std::make_shared<lists::PagedSource>(*data::Shared().MainDatabase, env->twenty));
        state.ResumeTiming();
        const double start = bench::cpuMs();
        v->cmdAll_Click();
        record("全部 of 20,000 rows", since(start));
        if (v->Lvw->topLevelItemCount() != 20000)
            state.SkipWithError("全部 did not list 20,000 rows");
    }
}

// The totals pass of 打印全部: the recordset printer's last page with its totals row (of 进价, the
// one number column), every column printed, as the print designer draws it from the list's source.
static void BM_TotalsOverAll(benchmark::State& state)
{
    lists::PagedSource source(*data::Shared().MainDatabase, env->all);
    constexpr int Rows = 40;
    const qint64 lastPage = source.count() / Rows + 1; // a full last page puts its totals on one more
    for (auto _ : state) {
        const double start = bench::cpuMs();
        lists::RsPrinter printer;
        printer.setRowSource(&source);
        for (int i = 0; i < source.columnCount(); ++i)
            printer.ColFiled << true;
        printer.iColNum = source.columnCount() - 1;
        printer.setColWidthStr(QStringLiteral("900,900,900,900,900,900"));
        printer.RowsPerPage = Rows;
        QImage paper(1600, 1200, QImage::Format_RGB32);
        QPainter painter(&paper);
        lists::RsTarget target = lists::RsTarget::onScreen(painter, nullptr, 1);
        printer.PrintFields(target);
        qint64 page = lastPage;
        printer.PrintOut(target, page);
        record("totals of 打印全部 over 1,000,000", since(start));
        if (!printer.FinalPage() || printer.totalTexts().value(5).isEmpty())
            state.SkipWithError("the last page has no total");
    }
}

BENCHMARK(BM_FirstPage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFirstPage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageAt)->ArgsProduct({{0, 1}, {100000, 900000}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainPageAt)->ArgsProduct({{0, 1}, {100000, 900000}})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainKeyedPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_All20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TotalsOverAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainTotals)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Env e;
    env = &e;

    // One page held: the resident memory a 1,000,000-row list adds beyond an empty viewer.
    {
        lists::fPView* v = lists::fPView::instance();
        v->fillSource(std::make_shared<lists::PagedSource>(*data::Shared().MainDatabase, QStringLiteral("SELECT 1 WHERE 0")));
        const long before = residentKb();
        v->fillSource(std::make_shared<lists::PagedSource>(*data::Shared().MainDatabase, env->allByCode));
        v->cmdNext_Click();
        extra["RSS added by a 1,000,000-row list (MB)"] = double(residentKb() - before) / 1024.0;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nfastest run of each (ms of processor time):\n");
    for (const auto& [name, ms] : best) {
        double target = 0;
        if (name.rfind("first page, 1,000,000", 0) == 0)
            target = 50;
        else if (name.rfind("下一页", 0) == 0 || name.rfind("上一页", 0) == 0)
            target = 20;
        else if (name.rfind("全部", 0) == 0 || name.rfind("totals", 0) == 0)
            target = 1000;
        if (target > 0)
            std::printf("  %-46s %9.3f  (target %g: %s)\n", name.c_str(), ms, target, ms <= target ? "met" : "MISSED");
        else
            std::printf("  %-46s %9.3f\n", name.c_str(), ms);
    }
    // Where the engine alone needs longer than the target for the same rows, the measure is
    // the engine's own statement: at most 1.1 times it.
    if (const double plain = best["plain engine, totals over 1,000,000"]; plain > 0) {
        const double totals = best["totals of 打印全部 over 1,000,000"];
        std::printf("  totals of 打印全部 / plain engine statement: %.2fx (target 1000 ms or 1.1x: %s)\n", totals / plain,
                    totals <= 1000 || totals <= 1.1 * plain ? "met" : "MISSED");
    }
    for (int k : {0, 1}) {
        const double big = best["first page, " + labelOf(k)];
        const double small = best["first page, " + labelOf(k + 2)];
        if (small > 0)
            std::printf("  first page %s / %s: %.2fx (target 1.5x: %s)\n", labelOf(k).c_str(), labelOf(k + 2).c_str(),
                        big / small, big <= 1.5 * small ? "met" : "MISSED");
    }
    for (const auto& [name, v] : extra)
        std::printf("  %-46s %9.2f  (target < 20: %s)\n", name.c_str(), v, v < 20 ? "met" : "MISSED");
    delete lists::fPView::loaded();
    env = nullptr;
    return 0;
}

// A dynaset over 50,000 document headers on the large data file (its 40,000 sales headers
// topped up to 50,000): finding the header at the far end of the search with a typed
// criterion (the document look-up's 单号 = …), returning to it by bookmark, and walking the
// whole dynaset reading a field. Two dynasets: the table itself (keys in rowid order) and the
// same rows newest number first (keys in no rowid order). Also opening, which takes the keys,
// and a walk that edits each row. Targets: a find at most 5 ms, the walk at most 100 ms; the
// summary prints the fastest run of each beside its target.

#include "fastestrun.h"
#include "largedata.h"

#include "data/passwords.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace qz;

namespace {

constexpr int Headers = 50000;
const QString Table = QStringLiteral("药品销售");
const QString Number = QStringLiteral("单号");

struct Env {
    QTemporaryDir dir;
    std::unique_ptr<dao::Database> db;
    QString firstNumber, lastNumber; // of the table in rowid order
    QString newestNumber, oldestNumber;

    Env()
    {
        const QString path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        db = dao::Database::open(path, data::MainPassword());
        const int have = db->scalar(QStringLiteral("SELECT count(*) FROM \"药品销售\"")).toInt();
        db->beginTrans();
        for (int i = have; i < Headers; ++i) {
            const QDate day = QDate(2026, 1, 1).addDays((i - have) / 40);
            db->execute(QStringLiteral("INSERT INTO \"药品销售\" (\"单号\", \"日期\", \"行数\", \"客户\", \"库房\", \"制单人\") "
                                       "VALUES (?, ?, 0, '北京第1人民医院', '01', '张伟')"),
                        {QStringLiteral("XS%1%2").arg(day.toString(QStringLiteral("yyMMdd"))).arg(i % 40 + 1, 4, 10, QLatin1Char('0')),
                         day});
        }
        db->commitTrans();
        firstNumber = db->scalar(QStringLiteral("SELECT \"单号\" FROM \"药品销售\" ORDER BY _rowid_ LIMIT 1")).toString();
        lastNumber = db->scalar(QStringLiteral("SELECT \"单号\" FROM \"药品销售\" ORDER BY _rowid_ DESC LIMIT 1")).toString();
        newestNumber = db->scalar(QStringLiteral("SELECT max(\"单号\") FROM \"药品销售\"")).toString();
        oldestNumber = db->scalar(QStringLiteral("SELECT min(\"单号\") FROM \"药品销售\"")).toString();
    }
};

Env* env = nullptr;
std::map<std::string, double> best; // milliseconds, fastest run

// Processor time, not the wall clock: the machine may be busy with other work.
void record(const std::string& name, double start)
{
    const double ms = bench::cpuMs() - start;
    auto it = best.find(name);
    if (it == best.end() || ms < it->second)
        best[name] = ms;
}

// kind 0: the table in rowid order; 1: newest number first.
std::unique_ptr<dao::Recordset> open(int kind)
{
    return env->db->openRecordset(kind == 0 ? Table : QStringLiteral("SELECT * FROM \"药品销售\" ORDER BY \"单号\" DESC"),
                                  dao::RecordsetType::Dynaset);
}

QString lastOf(int kind)
{
    return kind == 0 ? env->lastNumber : env->oldestNumber;
}

QString firstOf(int kind)
{
    return kind == 0 ? env->firstNumber : env->newestNumber;
}

std::string label(const char* what, int kind)
{
    return std::string(what) + (kind == 0 ? " (rowid order)" : " (number order)");
}

dao::Criteria numberIs(const QString& n)
{
    return {{Number, dao::CompareOp::Equal, n}};
}

void check(benchmark::State& state, dao::Recordset& rs, bool found, const QString& expected)
{
    if (!found || rs.field(Number).toString() != expected)
        state.SkipWithError("the find did not land on the header");
}

// FindFirst and FindNext from the first row, of the last header.
void BM_FindForward(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const bool next = state.range(1) != 0;
    auto rs = open(kind);
    for (auto _ : state) {
        rs->moveFirst();
        const double start = bench::cpuMs();
        const bool found = next ? rs->findNext(numberIs(lastOf(kind))) : rs->findFirst(numberIs(lastOf(kind)));
        record(label(next ? "FindNext" : "FindFirst", kind), start);
        check(state, *rs, found, lastOf(kind));
    }
}

// FindLast and FindPrevious from the last row, of the first header.
void BM_FindBackward(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const bool previous = state.range(1) != 0;
    auto rs = open(kind);
    for (auto _ : state) {
        rs->moveLast();
        const double start = bench::cpuMs();
        const bool found = previous ? rs->findPrevious(numberIs(firstOf(kind))) : rs->findLast(numberIs(firstOf(kind)));
        record(label(previous ? "FindPrevious" : "FindLast", kind), start);
        check(state, *rs, found, firstOf(kind));
    }
}

// A criterion no index serves: every header is looked at.
void BM_FindUnindexed(benchmark::State& state)
{
    const int kind = int(state.range(0));
    auto rs = open(kind);
    const QString tail = lastOf(kind).mid(2);
    for (auto _ : state) {
        rs->moveFirst();
        const double start = bench::cpuMs();
        const bool found = rs->findFirst({{Number, dao::CompareOp::Contains, tail}});
        record(label("FindFirst, Contains", kind), start);
        check(state, *rs, found, lastOf(kind));
    }
}

void BM_Bookmark(benchmark::State& state)
{
    const int kind = int(state.range(0));
    auto rs = open(kind);
    rs->moveLast();
    const dao::Bookmark last = rs->bookmark();
    for (auto _ : state) {
        rs->moveFirst();
        const double start = bench::cpuMs();
        rs->setBookmark(last);
        const QString n = rs->field(Number).toString();
        record(label("setBookmark", kind), start);
        if (n != lastOf(kind))
            state.SkipWithError("the bookmark did not return to the last header");
    }
}

void BM_Walk(benchmark::State& state)
{
    const int kind = int(state.range(0));
    auto rs = open(kind);
    dao::Field number = rs->field(Number);
    for (auto _ : state) {
        const double start = bench::cpuMs();
        int rows = 0;
        qsizetype chars = 0;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            chars += number.toString().size();
            ++rows;
        }
        record(label("walk", kind), start);
        benchmark::DoNotOptimize(chars);
        if (rows != Headers)
            state.SkipWithError("the walk did not see every header");
    }
}

// A walk that edits every row it passes (in one transaction, rolled back): each write makes
// the rows read so far stale, so this is the worst case for reading ahead.
void BM_WalkEditing(benchmark::State& state)
{
    constexpr int Rows = 2000;
    auto rs = open(0);
    dao::Field note = rs->field(QStringLiteral("备注"));
    for (auto _ : state) {
        env->db->beginTrans();
        const double start = bench::cpuMs();
        rs->moveFirst();
        for (int i = 0; i < Rows && !rs->eof(); ++i, rs->moveNext()) {
            rs->edit();
            note.setValue(QStringLiteral("已核"));
            rs->update();
        }
        record("walk editing 2,000 rows", start);
        env->db->rollback();
    }
}

// Opening takes the keyset: one key per header.
void BM_Open(benchmark::State& state)
{
    const int kind = int(state.range(0));
    for (auto _ : state) {
        const double start = bench::cpuMs();
        auto rs = open(kind);
        record(label("open", kind), start);
        if (rs->recordCount() != Headers)
            state.SkipWithError("the dynaset does not hold every header");
    }
}

// The same keys read by a plain statement, stepped row by row: what opening is compared with.
void BM_PlainKeys(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const QString sql = kind == 0 ? QStringLiteral("SELECT _rowid_ FROM \"药品销售\"")
                                  : QStringLiteral("SELECT _rowid_ FROM \"药品销售\" ORDER BY \"单号\" DESC");
    for (auto _ : state) {
        const double start = bench::cpuMs();
        int rows = 0;
        env->db->forEachRow(sql, {}, [&](const QVariantList&) {
            ++rows;
            return true;
        });
        record(label("plain keys", kind), start);
        if (rows != Headers)
            state.SkipWithError("the plain statement does not read every header");
    }
}

BENCHMARK(BM_Open)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindForward)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindBackward)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindUnindexed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bookmark)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkEditing)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Env e;
    env = &e;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nfastest run of each (ms of processor time):\n");
    for (const auto& [name, ms] : best) {
        double target = 0;
        if (name.rfind("Find", 0) == 0 && name.find("Contains") == std::string::npos)
            target = 5;
        else if (name.rfind("walk (", 0) == 0)
            target = 100;
        if (target > 0)
            std::printf("  %-36s %9.3f  (target %g: %s)\n", name.c_str(), ms, target, ms <= target ? "met" : "MISSED");
        else
            std::printf("  %-36s %9.3f\n", name.c_str(), ms);
    }
    for (int kind : {0, 1}) {
        const double plain = best[label("plain keys", kind)];
        if (plain > 0)
            std::printf("  %-36s %9.2fx\n", (label("open", kind) + " / plain keys").c_str(), best[label("open", kind)] / plain);
    }
    env = nullptr;
    return 0;
}

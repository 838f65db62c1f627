// The dao layer beside the same work done with plain prepared statements, on one
// encrypted file: 100,000 inserts in one transaction, 100,000 seeks by a unique text key,
// a full scan reading three fields. Prints dao/plain for each at the end.

#include "fastestrun.h"

#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace qz::dao;

namespace {

// Both inserts and both seeks loop over this count. The keys below stay distinct and i * 7919
// stays within an int at this size: the largest product is 99999 * 7919 = 791,892,081.
constexpr int Rows = 100000;
const QString Key = QStringLiteral("12345678901234");

// Holds two connections to one encrypted file, db for the dao side and plain for the bare SQLite
// side. dir is declared first, so it is destroyed last, after the destructor body has closed both
// connections.
struct Env
{
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Database> db;
    sqlite3 *plain = nullptr;
    std::vector<QString> keys;

    Env()
    {
        path = dir.filePath(QStringLiteral("bench.dat"));
        db = Database::create(path, Key);
        for (const char *t : {"dao_t", "plain_t"}) {
            const QString table = QString::fromLatin1(t);
            db->execute(QStringLiteral("CREATE TABLE \"%1\"(\"编号\" TEXT(10) COLLATE NOCASE NOT NULL, \"名称\" TEXT(50) COLLATE NOCASE, "
                                       "\"规格\" TEXT(30) COLLATE NOCASE, \"进价\" DOUBLE, \"售价\" DOUBLE, \"上限\" INTEGER, "
                                       "\"效期\" DATETIME)").arg(table));
            // SQLite index names share one namespace per file, so the table name in front keeps
            // the two apart. The index takes NOCASE from the column, which lets it serve the = in
            // BM_SeekPlain.
            db->execute(QStringLiteral("CREATE UNIQUE INDEX \"%1.编号\" ON \"%1\"(\"编号\")").arg(table));
        }
        const QByteArray file = QFile::encodeName(path);
        sqlite3_open_v2(file.constData(), &plain, SQLITE_OPEN_READWRITE, nullptr);
        // The key has to be set before the first statement that reads the file.
        sqlite3_key(plain, Key.toUtf8().constData(), int(Key.toUtf8().size()));
        // Both connections run in this one thread, so a lock that one side leaves open is not
        // released while the other waits. Statements must be reset and transactions ended before
        // the sides change.
        sqlite3_busy_timeout(plain, 15000);
        sqlite3_exec(plain,
                     "PRAGMA foreign_keys=ON; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                     " PRAGMA cache_size=-32768;",
                     nullptr, nullptr, nullptr);
        // 1000003 is prime and larger than Rows, so no key repeats, and the keys do not come in
        // sorted order: i = 1 gives K0007919, i = 127 gives 1005713 % 1000003 = K0005710.
        for (int i = 0; i < Rows; ++i)
            keys.push_back(QStringLiteral("K%1").arg(i * 7919 % 1000003, 7, 10, QLatin1Char('0')));
        // Filled from the start, so that any one benchmark can be run alone.
        db->beginTrans();
        for (const char *t : {"dao_t", "plain_t"})
            for (int i = 0; i < Rows; ++i)
                db->execute(QStringLiteral("INSERT INTO \"%1\"(\"编号\",\"名称\",\"进价\",\"上限\") VALUES(?,?,?,?)").arg(QLatin1String(t)),
                            {keys[size_t(i)], QStringLiteral("阿莫西林胶囊"), 12.5 + i % 100, i % 1000});
        // Until this commit the plain connection would see neither table's rows.
        db->commitTrans();
    }
    ~Env()
    {
        db.reset();
        sqlite3_close(plain);
    }
};

Env *env = nullptr;

// The fastest and slowest run of each side of each measurement, wall and processor seconds.
struct Spread
{
    // The fastest values start huge and the slowest at zero, so the first run replaces all four.
    double wall = 1e300, cpu = 1e300, slowestWall = 0, slowestCpu = 0;
};
// Keyed by the name given to record(), which must equal the label given to pair() in main, or the
// summary finds no partner for it.
std::map<std::string, Spread> dao, plain;
// Set by the lambda registered in main just before each run; record() writes through it, so a
// benchmark registered without that lambda would have no map to write to.
std::map<std::string, Spread> *side = nullptr; // the side being run
// One shared start value: each now() must be followed by its record() before the next now().
double cpuAtStart = 0;

void record(const std::string &name, std::chrono::steady_clock::time_point start)
{
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The processor time is read after the wall clock here and before it in now(), so reading it
    // is not part of the wall time. cpuMs() gives milliseconds, hence the division.
    const double c = (qz::bench::cpuMs() - cpuAtStart) / 1000;
    Spread &t = (*side)[name];
    // Each figure is kept on its own, so the fastest wall and the fastest processor time may come
    // from different runs.
    t.wall = std::min(t.wall, s);
    t.cpu = std::min(t.cpu, c);
    t.slowestWall = std::max(t.slowestWall, s);
    t.slowestCpu = std::max(t.slowestCpu, c);
}

// The clock starts with the processor time beside it.
std::chrono::steady_clock::time_point now()
{
    cpuAtStart = qz::bench::cpuMs();
    return std::chrono::steady_clock::now();
}

void plainExec(const char *sql)
{
    sqlite3_exec(env->plain, sql, nullptr, nullptr, nullptr);
}

void BM_InsertDao(benchmark::State &state)
{
    for (auto _ : state) {
        // Emptied before the clock starts; the unique index would refuse the same keys a second
        // time.
        env->db->execute(QStringLiteral("DELETE FROM dao_t"));
        const auto start = now();
        auto rs = env->db->openRecordset(QStringLiteral("dao_t"), RecordsetType::Table);
        // The fields are looked up by name once and then reused for every row.
        Field code = rs->field(QStringLiteral("编号")), name = rs->field(QStringLiteral("名称")),
              guiGe = rs->field(QStringLiteral("规格")), cost = rs->field(QStringLiteral("进价")),
              limit = rs->field(QStringLiteral("上限"));
        env->db->beginTrans();
        for (int i = 0; i < Rows; ++i) {
            rs->addNew();
            code.setValue(env->keys[size_t(i)]);
            name.setValue(QStringLiteral("阿莫西林胶囊"));
            guiGe.setValue(QStringLiteral("0.25g*24粒"));
            cost.setValue(12.5 + i % 100);
            limit.setValue(i % 1000);
            rs->update();
        }
        env->db->commitTrans();
        // Recorded after the commit, so writing the transaction to disk is part of the time.
        record("insert", start);
    }
}

void BM_InsertPlain(benchmark::State &state)
{
    for (auto _ : state) {
        plainExec("DELETE FROM plain_t");
        const auto start = now();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(env->plain,
                           "INSERT INTO plain_t(\"编号\",\"名称\",\"规格\",\"进价\",\"上限\") VALUES(?,?,?,?,?)", -1, &st, nullptr);
        // Without a transaction around the loop each insert would commit, and sync, by itself.
        plainExec("BEGIN IMMEDIATE");
        for (int i = 0; i < Rows; ++i) {
            const QByteArray code = env->keys[size_t(i)].toUtf8();
            const QByteArray name = QStringLiteral("阿莫西林胶囊").toUtf8();
            const QByteArray guiGe = QStringLiteral("0.25g*24粒").toUtf8();
            sqlite3_bind_text(st, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, guiGe.constData(), int(guiGe.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 4, 12.5 + i % 100);
            sqlite3_bind_int64(st, 5, i % 1000);
            sqlite3_step(st);
            // A statement must be reset before new values can be bound to it.
            sqlite3_reset(st);
        }
        plainExec("COMMIT");
        sqlite3_finalize(st);
        record("insert", start);
    }
}

void BM_SeekDao(benchmark::State &state)
{
    auto rs = env->db->openRecordset(QStringLiteral("dao_t"), RecordsetType::Table);
    rs->setIndex(QStringLiteral("编号"));
    Field name = rs->field(QStringLiteral("名称"));
    for (auto _ : state) {
        const auto start = now();
        qsizetype total = 0;
        for (int i = 0; i < Rows; ++i) {
            // 31 and 100,000 have no common factor, so every key is sought exactly once, in jumps:
            // 0, 31, 62, and at i = 3226 it wraps to 6. With all found, total is 600,000, six
            // characters a name.
            if (rs->seek(QStringLiteral("="), env->keys[size_t((i * 31) % Rows)]))
                total += name.toString().size();
        }
        benchmark::DoNotOptimize(total);
        record("seek", start);
    }
}

void BM_SeekPlain(benchmark::State &state)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(env->plain, "SELECT * FROM plain_t WHERE \"编号\" = ?", -1, &st, nullptr);
    for (auto _ : state) {
        const auto start = now();
        qsizetype total = 0;
        for (int i = 0; i < Rows; ++i) {
            const QByteArray key = env->keys[size_t((i * 31) % Rows)].toUtf8();
            sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            // One step is enough because 编号 is unique. Column 1 is 名称 in the order of CREATE
            // TABLE.
            if (sqlite3_step(st) == SQLITE_ROW)
                total += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)),
                                           sqlite3_column_bytes(st, 1)).size();
            sqlite3_reset(st);
        }
        benchmark::DoNotOptimize(total);
        record("seek", start);
    }
    sqlite3_finalize(st);
}

void BM_ScanDao(benchmark::State &state)
{
    auto rs = env->db->openRecordset(QStringLiteral("dao_t"), RecordsetType::Table);
    Field code = rs->field(QStringLiteral("编号")), cost = rs->field(QStringLiteral("进价")),
          limit = rs->field(QStringLiteral("上限"));
    for (auto _ : state) {
        const auto start = now();
        double sum = 0;
        qsizetype chars = 0;
        // moveFirst puts the same recordset back at the start for each pass.
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            chars += code.toString().size();
            sum += cost.toDouble() + limit.toInt();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
        record("scan", start);
    }
}

void BM_ScanPlain(benchmark::State &state)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(env->plain, "SELECT * FROM plain_t", -1, &st, nullptr);
    for (auto _ : state) {
        const auto start = now();
        double sum = 0;
        qsizetype chars = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            chars += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                                       sqlite3_column_bytes(st, 0)).size();
            // Columns 3 and 5 are 进价 and 上限, so a change to CREATE TABLE must be followed here. A
            // full table sums to 6,200,000 + 49,950,000 = 56,150,000 on either side.
            sum += sqlite3_column_double(st, 3) + sqlite3_column_int(st, 5);
        }
        // Ends the read and lets the next pass start again from the first row.
        sqlite3_reset(st);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
        record("scan", start);
    }
    sqlite3_finalize(st);
}

} // namespace


int main(int argc, char **argv)
{
    Env e;
    env = &e;
    // QZ_BENCH_RUNS=n (at most 15) runs of each side, 5 by default. The dao and the plain run
    // alternate one run at a time (which goes first alternates too), so both meet the same
    // machine; each side's fastest run counts.
    int runs = qEnvironmentVariableIntValue("QZ_BENCH_RUNS");
    // Unset, zero, negative or non-numeric gives 5 runs; 40 gives 15.
    runs = runs > 0 ? std::min(runs, 15) : 5;
    using Fn = void (*)(benchmark::State &);
    // Only registers the run; the function is called later by RunSpecifiedBenchmarks, so s and fn
    // are captured by value. Iterations(1) keeps the library from repeating a run, which would
    // break the alternation.
    const auto one = [](const std::string &name, std::map<std::string, Spread> *s, Fn fn) {
        benchmark::RegisterBenchmark(name.c_str(), [s, fn](benchmark::State &st) {
            side = s;
            fn(st);
        })->Iterations(1)->Unit(benchmark::kMillisecond);
    };
    // Three runs register as dao, plain, plain, dao, dao, plain.
    const auto pair = [&](const std::string &label, Fn daoFn, Fn plainFn) {
        for (int run = 0; run < runs; ++run) {
            if (run % 2 == 0)
                one(label + "/dao", &dao, daoFn);
            one(label + "/plain", &plain, plainFn);
            if (run % 2 != 0)
                one(label + "/dao", &dao, daoFn);
        }
    };
    pair("insert", BM_InsertDao, BM_InsertPlain);
    pair("seek", BM_SeekDao, BM_SeekPlain);
    pair("scan", BM_ScanDao, BM_ScanPlain);

    benchmark::Initialize(&argc, argv);
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const EngineError &err) {
        std::fprintf(stderr, "%s\n", err.what());
        return 1;
    }
    benchmark::Shutdown();

    std::printf("\nfastest (slowest) of %d interleaved runs, dao / plain (limit 1.30):\n", runs);
    bool ok = true;
    // A benchmark filter on the command line may leave out one side; such a label is skipped.
    for (const auto &[label, t] : dao) {
        if (!plain.count(label))
            continue;
        const Spread &p = plain[label];
        const double ratio = t.wall / p.wall, cpuRatio = t.cpu / p.cpu;
        // Only wall time decides: 2.5 s against 2.0 s is 1.25 and passes, 2.7 s is 1.35 and does
        // not. One miss makes the exit code 2, but the remaining lines are still printed.
        ok = ok && ratio <= 1.3;
        std::printf("  %-7s dao %8.1f ms (%8.1f)  plain %8.1f ms (%8.1f)  ratio %.2f;  cpu dao %8.1f  plain %8.1f  ratio %.2f\n",
                    label.c_str(), t.wall * 1000, t.slowestWall * 1000, p.wall * 1000, p.slowestWall * 1000, ratio,
                    t.cpu * 1000, p.cpu * 1000, cpuRatio);
    }
    return ok ? 0 : 2;
}

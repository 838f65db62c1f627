// Clearing the documents of 2024 from the large data file (every document dated before
// 2025-01-01: about 50,000 documents and 500,000 lines over the eight kinds) through
// ClearDocumentsBefore, beside the same statements run with plain SQLite in one transaction.
// The file is copied afresh (outside the timing) for every run. The clearing must stay within
// 5 s with the file's own durability (synchronous=FULL).
#include "data/dataclearing.h"
#include "data/documentkinds.h"
#include "data/passwords.h"
#include "platform/dao/database.h"
#include "largedata.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

using namespace qz;

namespace {

const QDate Bound(2025, 1, 1);
const QString ThisComputer = QStringLiteral("BENCH");

QString masterPath;
QString workPath;
std::map<std::string, double> best; // seconds, fastest run of each
int lastDocuments = 0;
int lastLines = 0;

void record(const std::string& name, std::chrono::steady_clock::time_point start)
{
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto it = best.find(name);
    if (it == best.end() || s < it->second)
        best[name] = s;
}

bool freshCopy()
{
    QFile::remove(workPath);
    return QFile::copy(masterPath, workPath);
}

void BM_ClearDocumentsBefore(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        if (!freshCopy()) {
            state.SkipWithError("the data file could not be copied");
            return;
        }
        auto db = dao::Database::open(workPath, data::MainPassword());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const data::OldDocumentsResult r = data::ClearDocumentsBefore(*db, Bound, {}, ThisComputer);
        record("store", start);
        if (!r.ok) {
            state.SkipWithError("the clearing was refused");
            return;
        }
        lastDocuments = r.documents;
        lastLines = r.lines;
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClearDocumentsBefore)->Unit(benchmark::kMillisecond)->Iterations(3);

void exec(sqlite3* db, const QString& sql, const QByteArray& day = {})
{
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr);
    if (!day.isEmpty())
        sqlite3_bind_text(st, 1, day.constData(), int(day.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

void BM_PlainClearing(benchmark::State& state)
{
    const QByteArray key = data::MainPassword().toUtf8();
    const QByteArray day = Bound.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        if (!freshCopy()) {
            state.SkipWithError("the data file could not be copied");
            return;
        }
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(workPath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_key(db, key.constData(), int(key.size()));
        sqlite3_exec(db,
                     "PRAGMA foreign_keys=ON; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                     " PRAGMA cache_size=-32768;",
                     nullptr, nullptr, nullptr);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        exec(db, QStringLiteral("SELECT COUNT(*) FROM \"NetUser\" WHERE \"Computer\" <> 'BENCH'"));
        for (const data::DocumentClearing& entry : data::DocumentClearingOrder()) {
            const data::DocumentKindInfo& kind = data::KindInfo(*data::KindOfHeaderTable(QString::fromUtf8(entry.header)));
            exec(db,
                 QStringLiteral("DELETE FROM \"%1\" WHERE \"单号\" IN (SELECT \"单号\" FROM \"%2\" WHERE \"日期\" < ?)")
                     .arg(kind.lineTable, kind.headerTable),
                 day);
            exec(db, QStringLiteral("DELETE FROM \"%1\" WHERE \"日期\" < ?").arg(kind.headerTable), day);
        }
        exec(db, QStringLiteral("UPDATE \"供货单位\" SET \"发生金额\" = 0"));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        record("plain", start);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainClearing)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    masterPath = dir.filePath(QStringLiteral("large.dat"));
    workPath = dir.filePath(QStringLiteral("qzData.dat"));
    const auto made = std::chrono::steady_clock::now();
    bench::MakeLargeDataFile(masterPath);
    std::printf("large data file ready in %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (best.count("store")) {
        std::printf("cleared %d documents, %d lines before %s: %.2f s (plain %.2f s): %s the 5 s limit\n",
                    lastDocuments, lastLines, qPrintable(Bound.toString(Qt::ISODate)), best["store"],
                    best.count("plain") ? best["plain"] : 0.0, best["store"] <= 5 ? "within" : "OVER");
    }
    return 0;
}

// Clearing the documents of 2024 from the large data file (every document dated before
// 2025-01-01: about 50,000 documents and 500,000 lines over the eight kinds) through
// ClearDocumentsBefore, beside the same statements run with plain SQLite in one transaction.
// The file is copied afresh (outside the timing) for every run; the two sides alternate and
// each side's fastest run counts. The clearing must stay within 5 s with the file's own
// durability (synchronous=FULL), and within its plain statements' time.
#include "data/dataclearing.h"
#include "data/documentkinds.h"
#include "data/passwords.h"
#include "platform/dao/database.h"
#include "fastestrun.h"
#include "largedata.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

using namespace qz;

namespace {

const QDate Bound(2025, 1, 1);
const QString ThisComputer = QStringLiteral("BENCH");

QString masterPath;
QString workPath;
int lastDocuments = 0;
int lastLines = 0;

// Milliseconds of one run: wall, and the processor time of the process (the engine's work in
// this thread; steadier than the wall clock when the disk or other programs are busy).
struct Ms {
    double wall = 0, cpu = 0;
};
struct Spread {
    Ms fastest{1e300, 1e300}, slowest;
    void add(const Ms& m)
    {
        fastest.wall = std::min(fastest.wall, m.wall);
        fastest.cpu = std::min(fastest.cpu, m.cpu);
        slowest.wall = std::max(slowest.wall, m.wall);
        slowest.cpu = std::max(slowest.cpu, m.cpu);
    }
};
struct Start {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = bench::cpuMs();
    Ms elapsed() const
    {
        return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count(),
                bench::cpuMs() - cpu};
    }
};

bool freshCopy()
{
    QFile::remove(workPath);
    return QFile::copy(masterPath, workPath);
}

Ms storeClearing()
{
    if (!freshCopy())
        throw std::runtime_error("the data file could not be copied");
    auto db = dao::Database::open(workPath, data::MainPassword());
    const Start start;
    const data::OldDocumentsResult r = data::ClearDocumentsBefore(*db, Bound, {}, ThisComputer);
    const Ms ms = start.elapsed();
    if (!r.ok)
        throw std::runtime_error("the clearing was refused");
    lastDocuments = r.documents;
    lastLines = r.lines;
    return ms;
}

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

Ms plainClearing()
{
    const QByteArray key = data::MainPassword().toUtf8();
    const QByteArray day = Bound.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8();
    if (!freshCopy())
        throw std::runtime_error("the data file could not be copied");
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(workPath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key(db, key.constData(), int(key.size()));
    sqlite3_exec(db,
                 "PRAGMA foreign_keys=ON; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                 " PRAGMA cache_size=-32768;",
                 nullptr, nullptr, nullptr);
    const Start start;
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
    const Ms ms = start.elapsed();
    sqlite3_close(db);
    return ms;
}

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

    // QZ_BENCH_RUNS=n (at most 15) timed runs of each side, 3 by default: the store and the
    // plain statements alternate (which goes first alternates too) after one untimed pair.
    int runs = qEnvironmentVariableIntValue("QZ_BENCH_RUNS");
    runs = runs > 0 ? std::min(runs, 15) : 3;
    Spread store, plain;
    try {
        for (int run = 0; run <= runs; ++run) {
            Ms st, pl;
            if (run % 2 == 0)
                st = storeClearing();
            pl = plainClearing();
            if (run % 2 != 0)
                st = storeClearing();
            std::printf("run %d: store %.0f ms (cpu %.0f), plain %.0f ms (cpu %.0f)%s\n", run, st.wall, st.cpu, pl.wall,
                        pl.cpu, run == 0 ? " (warm-up, not counted)" : "");
            std::fflush(stdout);
            if (run == 0)
                continue;
            store.add(st);
            plain.add(pl);
        }
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "%s\n", ex.what());
        return 1;
    }
    QFile::remove(workPath);
    std::printf("\ncleared %d documents, %d lines before %s; fastest (slowest) of %d interleaved runs:\n", lastDocuments,
                lastLines, qPrintable(Bound.toString(Qt::ISODate)), runs);
    std::printf("  store  %8.0f ms (%8.0f)  cpu %8.0f ms (%8.0f)\n", store.fastest.wall, store.slowest.wall,
                store.fastest.cpu, store.slowest.cpu);
    std::printf("  plain  %8.0f ms (%8.0f)  cpu %8.0f ms (%8.0f)\n", plain.fastest.wall, plain.slowest.wall,
                plain.fastest.cpu, plain.slowest.cpu);
    const double wall = store.fastest.wall / plain.fastest.wall, cpu = store.fastest.cpu / plain.fastest.cpu;
    std::printf("  store / plain: wall %.3fx, cpu %.3fx (target 1.0x); %s the 5 s limit\n", wall, cpu,
                store.fastest.wall <= 5000 ? "within" : "OVER");
    return 0;
}

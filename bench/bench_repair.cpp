// The repair (修复) of the large data file with 0, 1, 8 and 64 leaves overwritten on disk, spread
// evenly over the file's leaves of tables and indexes (never its list of tables), and with 1 and
// 8 inner pages of tables overwritten (each a child of its table's first page, spread evenly over
// them; their leaves all read): copied afresh and damaged before each run. Prints each run with
// the rows given back against the rows on the leaves that read, then the median and the slowest
// per damage. QZ_BENCH_RUNS=n runs (3 by default, at most 9); QZ_BENCH_DAMAGE="1,8,i1,i8"
// chooses the damages (i: inner pages).

#include "data/filemaintenance.h"
#include "data/passwords.h"
#include "platform/dao/database.h"
#include "platform/dao/filepages.h"
#include "platform/dao/sqltext.h"

#include "largedata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace qz;

namespace {

struct Leaf {
    qint64 page;
    int rows; // cells of a table's leaf; 0 for an index's
};

// Every leaf of the file's tables and indexes, in page order, but the pages of its list of tables.
std::vector<Leaf> leavesOf(const QString& path)
{
    const auto pages = dao::FilePages::open(path, data::MainPassword());
    QSet<qint64> listOfTables{1};
    for (const dao::TableLeaf& l : pages->tableLeaves(1))
        listOfTables.insert(l.page);
    std::vector<Leaf> out;
    for (qint64 n = 2; n <= pages->pagesHeld(); ++n) {
        const QByteArray p = pages->page(n);
        if (p.isEmpty() || listOfTables.contains(n))
            continue;
        const quint8 kind = quint8(p[0]);
        if (kind == 0x0d)
            out.push_back({n, (quint8(p[3]) << 8) | quint8(p[4])});
        else if (kind == 0x0a)
            out.push_back({n, 0});
    }
    return out;
}

// The inner pages of the file's tables a level below their first pages, in page order, each with
// the rows of the leaves below it.
std::vector<Leaf> innerPagesOf(const QString& path)
{
    const auto pages = dao::FilePages::open(path, data::MainPassword());
    std::vector<Leaf> out;
    auto db = data::OpenWithDataKey(path, true);
    db->forEachRow(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND rootpage > 1"), {},
                   [&](const QVariantList& r) {
                       const QByteArray root = pages->page(r.value(0).toLongLong());
                       if (root.isEmpty() || quint8(root[0]) != 0x05)
                           return true;
                       const auto big16 = [&](const QByteArray& p, int at) { return (quint8(p[at]) << 8) | quint8(p[at + 1]); };
                       const auto big32 = [&](const QByteArray& p, int at) {
                           return (qint64(quint8(p[at])) << 24) | (quint8(p[at + 1]) << 16) | (quint8(p[at + 2]) << 8) | quint8(p[at + 3]);
                       };
                       QList<qint64> children;
                       for (int i = 0; i < big16(root, 3); ++i)
                           children << big32(root, big16(root, 12 + 2 * i));
                       children << big32(root, 8);
                       for (const qint64 child : children) {
                           const QByteArray p = pages->page(child);
                           if (p.isEmpty() || quint8(p[0]) != 0x05)
                               continue;
                           int rows = 0;
                           for (const dao::TableLeaf& l : pages->tableLeaves(child))
                               rows += int(l.rows.size());
                           out.push_back({child, rows});
                       }
                       return true;
                   });
    std::sort(out.begin(), out.end(), [](const Leaf& a, const Leaf& b) { return a.page < b.page; });
    return out;
}

qint64 rowsIn(const QString& path)
{
    auto db = data::OpenWithDataKey(path, true);
    qint64 n = 0;
    for (const QString& t : db->tableNames())
        n += db->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(dao::quoteIdentifier(t))).toLongLong();
    return n;
}

void damage(const QString& path, qint64 page)
{
    QFile f(path);
    if (f.open(QIODevice::ReadWrite) && f.seek((page - 1) * dao::Database::DataPageSize + dao::Database::DataPageSize / 2))
        f.write(QByteArray(8, '\x5a'));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString master = dir.filePath(QStringLiteral("large.dat"));
    const QString work = dir.filePath(QStringLiteral("qzData.dat"));
    bench::MakeLargeDataFile(master);
    int runs = qEnvironmentVariableIntValue("QZ_BENCH_RUNS");
    runs = runs > 0 ? std::min(runs, 9) : 3;
    QStringList damages{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("8"), QStringLiteral("64"),
                        QStringLiteral("i1"), QStringLiteral("i8")};
    if (const QString chosen = qEnvironmentVariable("QZ_BENCH_DAMAGE"); !chosen.isEmpty())
        damages = chosen.split(QLatin1Char(','));
    const std::vector<Leaf> leaves = leavesOf(master);
    const std::vector<Leaf> inner = innerPagesOf(master);
    const qint64 rows = rowsIn(master);
    std::printf("large data file: %lld rows, %zu leaves of tables and indexes, %zu inner pages below first pages\n",
                rows, leaves.size(), inner.size());
    static const QRegularExpression standIns(QStringLiteral("以下([0-9]+)行仍被其他数据引用"));
    // QZ_BENCH_STEPS=1: each step of the repair with the time it began, to see where time goes.
    auto began = std::chrono::steady_clock::now();
    if (qEnvironmentVariableIntValue("QZ_BENCH_STEPS"))
        data::SetMaintenanceProgressHook([&](const QString& doing) {
            static QString last;
            if (doing == last)
                return;
            last = doing;
            std::printf("  %7.2f s %s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(),
                        qPrintable(doing));
        });
    for (const QString& damaged : damages) {
        const bool innerPages = damaged.startsWith(QLatin1Char('i'));
        const int n = damaged.mid(innerPages ? 1 : 0).toInt();
        const std::vector<Leaf>& spread = innerPages ? inner : leaves;
        const char* what = innerPages ? "inner pages" : "leaves";
        std::vector<double> seconds;
        for (int run = 0; run < runs; ++run) {
            QFile::remove(work);
            const auto kept = QDir(dir.path()).entryList({QStringLiteral("qzData-*")}, QDir::Files);
            for (const QString& k : kept)
                QFile::remove(dir.filePath(k));
            if (!QFile::copy(master, work)) {
                std::fprintf(stderr, "could not copy the large data file\n");
                return 1;
            }
            qint64 onDamaged = 0;
            qint64 below = 0; // the rows on the leaves below the inner pages damaged: they read
            for (int i = 0; i < n && !spread.empty(); ++i) {
                const Leaf& l = spread[(2 * i + 1) * spread.size() / (2 * n)];
                damage(work, l.page);
                (innerPages ? below : onDamaged) += l.rows;
            }
            const auto start = std::chrono::steady_clock::now();
            began = start;
            const data::MaintenanceResult r = data::RepairDataFileInPlace(work);
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            if (!r.ok && r.keptOriginal.isEmpty()) {
                std::fprintf(stderr, "repair refused: %s\n", qPrintable(r.message));
                return 1;
            }
            const qint64 written = standIns.match(r.message).captured(1).toLongLong();
            std::printf("%d %s damaged: run %d: %.2f s, rows back %lld of %lld that read (%lld on damaged leaves, %lld "
                        "below damaged inner pages, %lld stand-ins)\n",
                        n, what, run + 1, seconds.back(), rowsIn(work) - written, rows - onDamaged, onDamaged, below,
                        written);
            std::fflush(stdout);
        }
        std::sort(seconds.begin(), seconds.end());
        std::printf("repair with %d damaged %s: median %.2f s (slowest %.2f s) of %d runs\n", n, what,
                    seconds[seconds.size() / 2], seconds.back(), runs);
        std::fflush(stdout);
    }
    return 0;
}

// A list page in the list viewer, as the clerk gets it, on the large data file: 下一页 and
// 上一页 onto a deep page of the stock value list (库存药品明细表, 200,000 batch rows), of the
// near-expiry list and of the sales record query (a join ordered by 编号), and that query's
// first page from 执行销售查询. Each is timed three ways, interleaved: the window (the click to
// the viewer painted by grab()), its paged source alone, and the plain engine reading the same
// statement's page by LIMIT/OFFSET. Processor time of this process; the fastest of the runs,
// with the slowest beside it. Targets: every page <= 20 ms, the record query's first page
// <= 1 s.

#include "fastestrun.h"
#include "largedata.h"

#include "data/passwords.h"
#include "data/shareddata.h"
#include "lists/fPView.h"
#include "lists/pagedsource.h"
#include "lists/stockrules.h"
#include "platform/dao/database.h"
#include "platform/dao/workspace.h"
#include "reports/fCHKcJinXiaoQi.h"
#include "reports/recordquery.h"

#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

using namespace qz;

namespace {

constexpr int Runs = 15;

struct Spread {
    double fastest = 1e300, slowest = 0;
    void add(double ms)
    {
        fastest = std::min(fastest, ms);
        slowest = std::max(slowest, ms);
    }
};
std::map<std::string, Spread> results;

void record(const std::string& name, double ms)
{
    results[name].add(ms);
}

sqlite3* plainDb(const QString& path)
{
    static sqlite3* db = [&] {
        sqlite3* d = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &d, SQLITE_OPEN_READONLY, nullptr);
        const QByteArray key = data::MainPassword().toUtf8();
        sqlite3_key(d, key.constData(), int(key.size()));
        sqlite3_exec(d, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
        return d;
    }();
    return db;
}

// The statement's page at offset by the plain engine: prepare, bind, step 101 rows, finalize.
double plainPage(sqlite3* db, const QString& sql, const QVariantList& values, qint64 offset)
{
    const QByteArray text = (QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") LIMIT 101 OFFSET ?")).toUtf8();
    const double start = bench::cpuMs();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr);
    int i = 1;
    for (const QVariant& v : values) {
        if (v.typeId() == QMetaType::QDateTime) {
            const QByteArray t = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
            sqlite3_bind_text(st, i++, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text(st, i++, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
    }
    sqlite3_bind_int64(st, i, offset);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sqlite3_column_text(st, c);
    sqlite3_finalize(st);
    return bench::cpuMs() - start;
}

struct ListCase {
    std::string name;
    qint64 depth;
    std::function<std::shared_ptr<lists::PagedSource>()> make;
};

reports::RecordQueryInput salesInput()
{
    reports::RecordQueryInput in;
    in.start = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    in.end = QDateTime(QDate(2099, 12, 31), QTime(23, 59));
    in.drug = QStringLiteral("任意药品");
    in.partner = QStringLiteral("所有客户");
    in.person = QStringLiteral("所有操作员");
    in.room = QStringLiteral("所有库房");
    in.orderBy = QStringLiteral("编号");
    return in;
}

std::shared_ptr<lists::PagedSource> salesSource()
{
    const reports::BuiltQuery q = reports::BuildRecordQuery(reports::SalesRecords(), salesInput());
    auto source = std::make_shared<lists::PagedSource>(*data::Shared().MainDatabase, q.sql, q.values);
    if (!q.keysSql.isEmpty())
        source->setRowKeys({q.keysSql, q.rowsSql});
    return source;
}

double painted(lists::fPView* v)
{
    const QPixmap shot = v->grab();
    return shot.isNull() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qzData.dat"));
    bench::MakeLargeDataFile(path);
    auto& shared = data::Shared();
    shared.MainWorkspace = std::make_unique<dao::Workspace>();
    shared.MainDatabase = &shared.MainWorkspace->openDatabase(path, data::MainPassword());
    dao::Database& db = *shared.MainDatabase;
    sqlite3* plain = plainDb(path);

    QString by = QStringLiteral("编号");
    const lists::BoundQuery stockValue = lists::StockValueListQuery(lists::StockLoadQuery({}, {}, by, false));
    reports::NearExpiryInput near;
    near.days = QStringLiteral("36500");
    const auto nearQuery = reports::BuildNearExpiryQuery(near, QDate::currentDate());

    const std::vector<ListCase> cases = {
        {"库存药品明细表 at 100,000", 100000,
         [&] { return std::make_shared<lists::PagedSource>(db, stockValue.sql, stockValue.values); }},
        {"近效期 at 100,000", 100000, [&] { return std::make_shared<lists::PagedSource>(db, nearQuery->sql, nearQuery->values); }},
        {"药品销售记录查询 at 60,000", 60000, [&] { return salesSource(); }},
    };

    // QZ_BENCH_WINDOW_ONLY=1: the stock value list's window alone, for a profiler.
    const bool windowOnly = qEnvironmentVariableIntValue("QZ_BENCH_WINDOW_ONLY") != 0;
    lists::fPView* v = lists::fPView::instance();
    std::printf("warming up…\n");
    std::fflush(stdout);
    for (int run = 0; run <= Runs; ++run) {
        const bool timed = run > 0; // the first run warms the caches
        for (const ListCase& c : cases) {
            if (windowOnly && &c != &cases.front())
                continue;
            auto source = c.make();
            const QString sql = source->statement();
            const QVariantList values = source->values();
            v->fillSource(source);
            for (const bool forward : {true, false}) {
                const std::string label = std::string(forward ? "下一页" : "上一页") + ", " + c.name;
                // The window: the click, the page read, the list filled and painted.
                v->showPageAt(forward ? c.depth - 100 : c.depth + 100);
                double start = bench::cpuMs();
                (forward ? v->cmdNext : v->cmdPre)->click();
                const double clicked = bench::cpuMs() - start;
                painted(v);
                const double window = bench::cpuMs() - start;
                if (timed)
                    record("window  " + label + ", the click without painting", clicked);
                if (qEnvironmentVariableIntValue("QZ_BENCH_WINDOW_ONLY") != 0) {
                    const double again = bench::cpuMs();
                    const QPixmap list = v->Lvw->grab();
                    record("window  " + label + ", the list alone painted again", bench::cpuMs() - again);
                    const double whole = bench::cpuMs();
                    painted(v);
                    record("window  " + label + ", the window painted again", bench::cpuMs() - whole);
                }
                // QZ_BENCH_SHOTS=<folder>: the window as the last run left each page, to look at.
                if (run == Runs && qEnvironmentVariableIsSet("QZ_BENCH_SHOTS"))
                    v->grab().save(QDir(qEnvironmentVariable("QZ_BENCH_SHOTS"))
                                       .filePath(QStringLiteral("%1-%2.png").arg(&c - cases.data()).arg(forward ? "next" : "previous")));
                if (v->pageStart() != c.depth || v->Lvw->topLevelItemCount() != 100)
                    std::fprintf(stderr, "%s: the window shows %lld, not %lld\n", label.c_str(), v->pageStart(), c.depth);
                // The source alone, from the same page before.
                auto alone = c.make();
                alone->read(forward ? c.depth - 100 : c.depth + 100, 100);
                start = bench::cpuMs();
                alone->read(c.depth, 100);
                const double sourceMs = bench::cpuMs() - start;
                const double plainMs = plainPage(plain, sql, values, c.depth);
                if (timed) {
                    record("window  " + label, window);
                    record("source  " + label, sourceMs);
                    record("plain   " + label + " (by offset)", plainMs);
                }
            }
        }
        // 执行销售查询: the window's first page, a new source (its keys read) and painted.
        if (!windowOnly) {
            double start = bench::cpuMs();
            v->fillSource(salesSource());
            painted(v);
            const double window = bench::cpuMs() - start;
            start = bench::cpuMs();
            salesSource()->read(0, 100);
            const double sourceMs = bench::cpuMs() - start;
            const reports::BuiltQuery q = reports::BuildRecordQuery(reports::SalesRecords(), salesInput());
            const double plainMs = plainPage(plain, q.sql, q.values, 0);
            if (timed) {
                record("window  first page, 药品销售记录查询", window);
                record("source  first page, 药品销售记录查询", sourceMs);
                record("plain   first page, 药品销售记录查询", plainMs);
            }
        }
        std::printf("run %d done\n", run);
        std::fflush(stdout);
    }

    std::printf("\nfastest (slowest) of %d interleaved runs, ms of processor time:\n", Runs);
    for (const auto& [name, s] : results) {
        double target = 0;
        if (name.rfind("window", 0) == 0)
            target = name.find("first page") != std::string::npos ? 1000 : 20;
        if (target > 0)
            std::printf("  %-60s %9.2f (%9.2f)  target %g: %s\n", name.c_str(), s.fastest, s.slowest, target,
                        s.fastest <= target ? "met" : "MISSED");
        else
            std::printf("  %-60s %9.2f (%9.2f)\n", name.c_str(), s.fastest, s.slowest);
    }
    delete lists::fPView::loaded();
    sqlite3_close(plain);
    shared.release();
    return 0;
}

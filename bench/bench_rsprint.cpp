// The recordset printer over the million document lines of the large data file (UNION ALL of the
// eight line tables' common columns, as 打印全部 hands it the rows: a paged source): the last page
// with its "合计" row, whose totals add every record's numeric values as they show, a later last
// page once the totals are kept, and the first page. Beside them the same sums by the engine alone
// (SUM in SQL). Processor time of this process, the fastest (and the slowest) of interleaved runs.
// Target: the last page with totals at most 1 s.

#include "fastestrun.h"
#include "largedata.h"

#include "data/passwords.h"
#include "lists/RsPrinter.h"
#include "lists/pagedsource.h"
#include "platform/dao/database.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace qz;

namespace {

constexpr int Runs = 7;

const char* LineTables[] = {"采购药品", "入库药品", "请领药品", "损耗药品", "调拨药品", "退货药品", "盘点明细", "销售药品"};

std::map<std::string, bench::Spread>& results = bench::spreads();

void setUp(lists::RsPrinter& m, lists::RecordPages& src)
{
    m.setRowSource(&src);
    for (int i = 0; i < src.columnCount(); ++i)
        m.ColFiled << true;
    m.iColNum = src.columnCount() - 1;
    QStringList widths;
    for (int i = 0; i < src.columnCount(); ++i)
        widths << QStringLiteral("900");
    m.setColWidthStr(widths.join(QLatin1Char(',')));
    m.RowsPerPage = 40;
}

void drawPage(lists::RsPrinter& m, qint64 page)
{
    QImage img(1600, 1200, QImage::Format_RGB32);
    QPainter p(&img);
    lists::RsTarget t = lists::RsTarget::onScreen(p, nullptr, 1);
    m.PrintFields(t);
    m.PrintOut(t, page);
}

template <class Work>
double timed(Work work)
{
    const double start = bench::cpuMs();
    work();
    return bench::cpuMs() - start;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qzData.dat"));
    bench::MakeLargeDataFile(path);
    auto db = dao::Database::open(path, data::MainPassword());
    // The columns every line table has, in the order of the first.
    QList<dao::FieldInfo> common = db->columns(QString::fromUtf8(LineTables[0]));
    for (const char* t : LineTables) {
        const QList<dao::FieldInfo> cols = db->columns(QString::fromUtf8(t));
        common.removeIf([&](const dao::FieldInfo& c) {
            return std::none_of(cols.begin(), cols.end(), [&](const dao::FieldInfo& o) { return o.name == c.name; });
        });
    }
    QStringList names, sums;
    for (const dao::FieldInfo& c : common) {
        names << QLatin1Char('"') + c.name + QLatin1Char('"');
        if (c.type == dao::FieldType::Double || c.type == dao::FieldType::Currency || c.type == dao::FieldType::Single
            || c.type == dao::FieldType::Integer)
            sums << QStringLiteral("SUM(\"%1\")").arg(c.name);
    }
    QStringList parts;
    for (const char* t : LineTables)
        parts << QStringLiteral("SELECT %1 FROM \"%2\"").arg(names.join(QLatin1Char(',')), QString::fromUtf8(t));
    const QString sql = parts.join(QStringLiteral(" UNION ALL "));
    const QString sumSql =
        QStringLiteral("SELECT %1 FROM (%2)").arg(sums.isEmpty() ? QStringLiteral("0") : sums.join(QLatin1Char(',')), sql);
    lists::PagedSource pages(*db, sql);
    const qint64 count = pages.count();
    const qint64 lastPage = count / 40 + 1;
    std::printf("source: %lld rows, %d columns (%d totalled), pages by key: %s: %s\n", count, int(common.size()),
                int(sums.size()), pages.pagesByKey() ? "yes" : "no", qPrintable(names.join(QLatin1Char(','))));

    lists::RsPrinter kept;
    setUp(kept, pages);
    drawPage(kept, lastPage);
    std::printf("totals: %s\n", qPrintable(kept.totalTexts().join(QLatin1Char('|'))));
    for (int run = 0; run <= Runs; ++run) {
        const double withTotals = timed([&] {
            lists::RsPrinter m;
            setUp(m, pages);
            drawPage(m, lastPage);
            if (!m.FinalPage())
                std::fprintf(stderr, "not the final page\n");
        });
        const double totalsKept = timed([&] { drawPage(kept, lastPage); });
        const double first = timed([&] {
            lists::RsPrinter m;
            setUp(m, pages);
            drawPage(m, 1);
        });
        const double plain = timed([&] { db->scalar(sumSql); });
        if (run == 0)
            continue; // the cache warm
        bench::recordSpread("last page with totals", withTotals);
        bench::recordSpread("last page, totals kept", totalsKept);
        bench::recordSpread("first page", first);
        bench::recordSpread("plain: the same sums in SQL", plain);
    }
    std::printf("\nfastest (slowest) of %d interleaved runs, ms of processor time:\n", Runs);
    for (const auto& [name, s] : results)
        std::printf("  %-40s %9.2f (%9.2f)%s\n", name.c_str(), s.fastest, s.slowest,
                    name == "last page with totals" ? (s.fastest <= 1000 ? "  target 1000: met" : "  target 1000: MISSED") : "");
    std::printf("ratio to plain: last page with totals %.2fx\n",
                results["last page with totals"].fastest / results["plain: the same sums in SQL"].fastest);
    return 0;
}

// 打印全部 over the million document lines of the large data file (UNION ALL of the eight line
// tables' common columns): the last page with its "合计" row, whose totals take one pass over
// every record and each numeric value as it shows, and the first page. Target: the totals page
// at most 1 s. Beside them the same sums by the engine alone (SUM in SQL).

#include "largedata.h"

#include "data/passwords.h"
#include "lists/RsPrinter.h"
#include "lists/recordpages.h"
#include "platform/dao/database.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace qz;

namespace {

const char* LineTables[] = {"采购药品", "入库药品", "请领药品", "损耗药品", "调拨药品", "退货药品", "盘点明细", "销售药品"};

struct Env {
    QTemporaryDir dir;
    std::unique_ptr<dao::Database> db;
    QString sql;
    QString sumSql;
    std::unique_ptr<lists::StatementPages> pages;
    qint64 count = 0;

    Env()
    {
        const QString path = dir.filePath(QStringLiteral("qzData.dat"));
        bench::MakeLargeDataFile(path);
        db = dao::Database::open(path, data::MainPassword());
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
        sql = parts.join(QStringLiteral(" UNION ALL "));
        sumSql = QStringLiteral("SELECT %1 FROM (%2)").arg(sums.isEmpty() ? QStringLiteral("0") : sums.join(QLatin1Char(',')), sql);
        pages = std::make_unique<lists::StatementPages>(*db, sql);
        count = pages->count();
        std::printf("source: %lld rows, %d columns (%d totalled): %s\n", count, int(common.size()), int(sums.size()),
                    qPrintable(names.join(QLatin1Char(','))));
    }
};

Env& env()
{
    static Env e;
    return e;
}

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

// The last page: the rows at the far offset, then the totals pass over every record.
void BM_LastPageWithTotals(benchmark::State& state)
{
    Env& e = env();
    for (auto _ : state) {
        lists::RsPrinter m;
        setUp(m, *e.pages);
        drawPage(m, e.count / 40 + 1);
        if (!m.FinalPage())
            state.SkipWithError("not the final page");
        benchmark::DoNotOptimize(m.totalTexts());
    }
}


// A later last page once the totals are kept: the page read only.
void BM_LastPageTotalsKept(benchmark::State& state)
{
    Env& e = env();
    lists::RsPrinter m;
    setUp(m, *e.pages);
    drawPage(m, e.count / 40 + 1);
    for (auto _ : state)
        drawPage(m, e.count / 40 + 1);
}

void BM_FirstPage(benchmark::State& state)
{
    Env& e = env();
    lists::RsPrinter m;
    setUp(m, *e.pages);
    for (auto _ : state)
        drawPage(m, 1);
}

// The same sums by the engine alone.
void BM_PlainSqlSums(benchmark::State& state)
{
    Env& e = env();
    for (auto _ : state)
        benchmark::DoNotOptimize(e.db->scalar(e.sumSql));
}

} // namespace

BENCHMARK(BM_LastPageWithTotals)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LastPageTotalsKept)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstPage)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PlainSqlSums)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

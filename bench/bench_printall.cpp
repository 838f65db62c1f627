// 打印全部 of the stock value list (库存药品明细表, 200,000 batch rows of the large data file):
// page 1 as the recordset printer draws it for the preview (a new source, its row count for
// "共N页", the header and the page's rows painted), beside the plain engine's count over the
// same statement and its first page; then the last page with its "合计" row (every money
// column totalled), as the preview reaches it after page 1, beside the plain engine's count and
// sums of the same columns over the same statement (its order left out); and the widest texts
// of every column, from which the designer lays out a list printed for the first time, beside
// the plain engine reading every column of every row; and, for a list whose layout is stored
// with a column too narrow for a figure at 7 points (read then, or as it prints), the widest
// texts of its figure and date columns.
// Processor time of this process, the fastest (and
// the slowest) of interleaved runs. Targets: page 1 <= 500 ms; the last page no slower than
// the engine trial's 1,093 ms.

#include "fastestrun.h"
#include "largedata.h"

#include "data/passwords.h"
#include "data/shareddata.h"
#include "lists/RsPrinter.h"
#include "lists/pagedsource.h"
#include "lists/stockrules.h"
#include "platform/dao/database.h"
#include "platform/dao/sqltext.h"
#include "platform/dao/workspace.h"

#include <sqlite3.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>

using namespace qz;

namespace {

constexpr int Runs = 9;

std::map<std::string, bench::Spread>& results = bench::spreads();

double plainRun(sqlite3* db, const QString& text)
{
    const double start = bench::cpuMs();
    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sqlite3_column_text(st, c);
    sqlite3_finalize(st);
    return bench::cpuMs() - start;
}

double plainCountAndPage(sqlite3* db, const QString& sql)
{
    return plainRun(db, QStringLiteral("SELECT COUNT(*) FROM (") + sql + QLatin1Char(')'))
         + plainRun(db, QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") LIMIT 30"));
}

void setUpPrinter(lists::RsPrinter& printer, lists::RecordPages& source)
{
    printer.setRowSource(&source);
    for (int i = 0; i < source.columnCount(); ++i)
        printer.ColFiled << true;
    printer.iColNum = source.columnCount() - 1;
    printer.setColWidthStr(QStringLiteral("600,900,1500,900,500,900,1100,900,800,800,800,800,800,1000,1000,1200,1200,800"));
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
    sqlite3* plain = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &plain, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray key = data::MainPassword().toUtf8();
    sqlite3_key(plain, key.constData(), int(key.size()));
    sqlite3_exec(plain, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);

    QString by = QStringLiteral("编号");
    const lists::BoundQuery list = lists::StockValueListQuery(lists::StockLoadQuery({}, {}, by, false));
    QImage image(1240, 1754, QImage::Format_RGB32);
    QString sumSql;
    for (int run = 0; run <= Runs; ++run) {
        double start = bench::cpuMs();
        auto source = std::make_shared<lists::PagedSource>(db, list.sql, list.values);
        lists::RsPrinter printer;
        setUpPrinter(printer, *source);
        {
            QPainter p(&image);
            lists::RsTarget target = lists::RsTarget::onScreen(p, nullptr, 1);
            qint64 page = 1;
            printer.PrintFields(target);
            printer.PrintOut(target, page);
        }
        const double printed = bench::cpuMs() - start;
        const double plainMs = plainCountAndPage(plain, list.sql);
        if (run > 0) {
            bench::recordSpread("打印全部 page 1, 库存药品明细表 (source, count, drawn)", printed);
            bench::recordSpread("plain: COUNT(*) and LIMIT 30 over the same statement", plainMs);
        }
        if (source->count() != bench::LargeDataShape::BatchRows)
            std::fprintf(stderr, "counted %lld rows\n", source->count());

        // The last page, reached from page 1 of the same preview (its count known).
        start = bench::cpuMs();
        {
            QPainter p(&image);
            lists::RsTarget target = lists::RsTarget::onScreen(p, nullptr, 1);
            qint64 page = (source->count() + printer.RowsPerPage - 1) / printer.RowsPerPage + 1;
            printer.PrintFields(target);
            printer.PrintOut(target, page);
        }
        const double last = bench::cpuMs() - start;
        if (!printer.FinalPage())
            std::fprintf(stderr, "the last page was not the final one\n");
        if (run == 0) {
            // The sums a plain statement takes: the columns the printer totals.
            QStringList sums;
            const QStringList texts = printer.totalTexts();
            for (int i = 0; i < texts.size(); ++i)
                if (!texts[i].isEmpty())
                    sums << QStringLiteral("SUM(\"%1\")").arg(source->column(i).name);
            // Without the list's order, which changes no sum (and in it the engine reads every row
            // through the order's index).
            sumSql = QStringLiteral("SELECT COUNT(*),") + sums.join(QLatin1Char(',')) + QStringLiteral(" FROM (")
                     + dao::withoutOrderBy(list.sql) + QLatin1Char(')');
            std::printf("totals: %s\n", qPrintable(texts.join(QLatin1Char('|'))));
        }
        const double plainSums = plainRun(plain, sumSql);
        if (run > 0) {
            bench::recordSpread("打印全部 last page with totals, 库存药品明细表", last);
            bench::recordSpread("plain: COUNT(*) and SUM of the totalled columns, unordered", plainSums);
        }

        // The widths of a list printed for the first time: every column's widest texts.
        QList<int> every;
        for (int i = 0; i < source->columnCount(); ++i)
            every << i;
        start = bench::cpuMs();
        source->widestTexts(every);
        const double widths = bench::cpuMs() - start;
        const double plainWidths = plainRun(plain, QStringLiteral("SELECT * FROM (") + dao::withoutOrderBy(list.sql) + QLatin1Char(')'));
        if (run > 0) {
            bench::recordSpread("打印全部 first layout: widest texts of every column", widths);
            bench::recordSpread("plain: every column of every row as text, unordered", plainWidths);
        }

        // A list printed before, its layout stored, with a column saved too narrow for a figure
        // at 7 points: the widest texts of the columns that print whole (figures, dates), from
        // which the designer widens such a column where the preview shows one, or as it prints.
        QList<int> whole;
        for (int i = 0; i < source->columnCount(); ++i)
            if (lists::RsPrintedWhole(QVariant(), source->column(i).type))
                whole << i;
        start = bench::cpuMs();
        source->widestTexts(whole);
        const double floors = bench::cpuMs() - start;
        if (run > 0)
            bench::recordSpread("打印全部 stored layout: widest texts of the figure and date columns", floors);
    }
    std::printf("\nfastest (slowest) of %d interleaved runs, ms of processor time:\n", Runs);
    for (const auto& [name, s] : results)
        std::printf("  %-60s %9.2f (%9.2f)%s\n", name.c_str(), s.fastest, s.slowest,
                    name.rfind("打印全部 page 1", 0) == 0 ? (s.fastest <= 500 ? "  target 500: met" : "  target 500: MISSED")
                    : name.rfind("打印全部 last", 0) == 0 ? (s.fastest <= 1093 ? "  trial 1093: met" : "  trial 1093: MISSED")
                                                          : "");
    const bench::Spread& page1 = results["打印全部 page 1, 库存药品明细表 (source, count, drawn)"];
    const bench::Spread& plain1 = results["plain: COUNT(*) and LIMIT 30 over the same statement"];
    const bench::Spread& lastPage = results["打印全部 last page with totals, 库存药品明细表"];
    const bench::Spread& plainLast = results["plain: COUNT(*) and SUM of the totalled columns, unordered"];
    std::printf("ratios to plain: page 1 %.2fx, last page %.2fx\n", page1.fastest / plain1.fastest,
                lastPage.fastest / plainLast.fastest);
    sqlite3_close(plain);
    shared.release();
    return 0;
}

// 药品库存表 on the large data file (200,000 batch rows, 40,000 a room), page 1 as the clerk gets
// it: the stock report window offscreen, 库存报表 clicked, until the preview window has painted
// (the whole window, as the screen shows it), the header sums and the column widths included.
// Beside it the source alone (what page 1 reads: the count, the sums, the widths, the rows the
// layout samples and the page's rows) and the plain engine: the Part's statement stepped to its
// end, and the plain statements page 1 needs (the count and sums, then the first page in order).
// One room and every room. Processor time of this process; the fastest (and the slowest) of
// interleaved runs after an untimed first one. Target: page 1 <= 500 ms.

#include "fastestrun.h"
#include "largedata.h"

#include "data/opendatafile.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "lists/listreport.h"
#include "platform/ui/freedmemory.h"
#include "reports/fRptKuCun.h"
#include "reports/stockreport.h"

#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <map>
#include <string>

using namespace qz;

namespace {

constexpr int Runs = 9;

struct Spread {
    double fastest = 1e300, slowest = 0;
};
std::map<std::string, Spread> results;

void record(const std::string& name, double ms, bool timed)
{
    if (!timed)
        return;
    Spread& s = results[name];
    s.fastest = std::min(s.fastest, ms);
    s.slowest = std::max(s.slowest, ms);
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The click to the painted preview. -1 when no preview came.
double window(int roomItem, int& pages, int& rowsPerPage)
{
    reports::fRptKuCun* w = reports::fRptKuCun::showWindow(nullptr);
    w->cbo->setCurrentIndex(roomItem);
    settle();
    double painted = -1;
    double start = 0;
    QTimer::singleShot(0, qApp, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->grab(); // every child painted, the page among them
        painted = bench::cpuMs() - start;
        pages = lists::TheListReport().pageCount();
        rowsPerPage = lists::TheListReport().geometry().rowsPerPage;
        if (const QString png = qEnvironmentVariable("QZ_BENCH_GRAB"); !png.isEmpty())
            dialog->grab().save(png);
        dialog->reject();
    });
    start = bench::cpuMs();
    w->cmdRptKuCun->click();
    w->close();
    settle();
    return painted;
}

// What page 1 reads from the source, in the order the preview asks for it, part by part.
double source(const std::string& name, const reports::StockFilter& filter, int rowsPerPage, bool timed)
{
    const double start = bench::cpuMs();
    double t = start;
    const auto part = [&](const char* what) {
        const double now = bench::cpuMs();
        record(name + ": source, " + what, now - t, timed);
        t = now;
    };
    reports::StockTableRows rows(data::SharedDatabase(), filter);
    part("  count, sums, widths");
    rows.widestTexts();
    part("  widest texts");
    rows.cells(0, std::min(rows.rowCount(), 500));
    part("  rows the layout samples");
    rows.cells(0, rowsPerPage);
    part("  page 1's rows");
    return bench::cpuMs() - start;
}

// QZ_BENCH_PLANS=1: the engine's plan of each plain statement, printed once.
void printPlan(sqlite3* db, const QString& sql)
{
    const QByteArray utf8 = (QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr);
    std::printf("%s\n", qPrintable(sql.left(160)));
    while (sqlite3_step(st) == SQLITE_ROW)
        std::printf("    %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
}

double plain(sqlite3* db, const QStringList& statements, const QVariantList& values)
{
    static const bool plans = qEnvironmentVariableIsSet("QZ_BENCH_PLANS");
    static QSet<QString> planned;
    for (const QString& text : statements)
        if (plans && !planned.contains(text)) {
            planned.insert(text);
            printPlan(db, text);
        }
    const double start = bench::cpuMs();
    for (const QString& text : statements) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr);
        for (int i = 0; i < sqlite3_bind_parameter_count(st) && i < values.size(); ++i) {
            const QByteArray v = values.at(i).toString().toUtf8();
            sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                sqlite3_column_text(st, c);
        sqlite3_finalize(st);
    }
    return bench::cpuMs() - start;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::GiveBackMemoryOfClosedWindows(app); // as the program does
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qzData.dat"));
    bench::MakeLargeDataFile(path);
    data::OpenDataFile(path);

    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    const QByteArray key = data::MainPassword().toUtf8();
    sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_key(db, key.constData(), int(key.size()));
    sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr); // as the dao layer opens

    const QString where = QStringLiteral(" WHERE (\"进货日期\" BETWEEN ? AND ?)");
    const QString room = QStringLiteral(" AND (\"库房\" = ?)");
    const QString order = QStringLiteral(" ORDER BY \"进货日期\",\"编号\",\"数量\"");
    const QString statement = QStringLiteral("SELECT \"库房\",\"编号\",\"名称\",\"规格\",\"数量\",\"单位\",\"批号\",\"进货日期\","
                                             "\"效期\",\"进价\",\"售价\",\"备注\" FROM \"FCKC\"");
    const QString sums = QStringLiteral("SELECT count(*), sum(\"进价\"*\"数量\"), sum(\"售价\"*\"数量\") FROM \"FCKC\"");

    struct Case {
        const char* name;
        int item; // in the room box: 0 所有库房, 1 the first room
    };
    const Case cases[] = {{"one room", 1}, {"every room", 0}};
    int rowsPerPage = 30;
    for (int run = 0; run <= Runs; ++run) {
        const bool timed = run > 0; // the first run warms the caches
        for (const Case& c : cases) {
            reports::fRptKuCun* w = reports::fRptKuCun::showWindow(nullptr);
            const QDateTime now = QDateTime::currentDateTime().addDays(1);
            reports::StockFilter filter{c.item == 0 ? QString() : bench::LargeDataRoomCode(0),
                                        w->dtpTimeStart->dateTime(), now, false};
            QVariantList values{filter.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:00")),
                                now.toString(QStringLiteral("yyyy-MM-dd HH:mm:00"))};
            if (c.item != 0)
                values << filter.room;
            const QString filterSql = where + (c.item != 0 ? room : QString());
            const std::string name = c.name;

            int pages = 0;
            record(name + ": window, click to page 1 painted", window(c.item, pages, rowsPerPage), timed);
            if (!timed)
                std::printf("%s: %d pages of %d rows\n", c.name, pages, rowsPerPage);
            record(name + ": source, page 1's reads", source(name, filter, rowsPerPage, timed), timed);
            record(name + ": plain, the statement to its end", plain(db, {statement + filterSql + order}, values), timed);
            record(name + ": plain, sums and page 1",
                   plain(db,
                         {sums + filterSql, statement + filterSql + order + QStringLiteral(" LIMIT %1").arg(rowsPerPage)},
                         values),
                   timed);
        }
    }
    sqlite3_close(db);

    std::printf("\nfastest (slowest) of %d interleaved runs, ms of processor time:\n", Runs);
    for (const Case& c : cases) {
        const std::string prefix = std::string(c.name) + ": ";
        const double plainMs = results[prefix + "plain, the statement to its end"].fastest;
        for (const auto& [name, s] : results) {
            if (name.rfind(prefix, 0) != 0)
                continue;
            std::printf("  %-50s %8.1f (%8.1f)  %5.2fx the statement", name.c_str(), s.fastest, s.slowest,
                        plainMs > 0 ? s.fastest / plainMs : 0.0);
            if (name.find("window") != std::string::npos)
                std::printf("  target <= 500: %s", s.fastest <= 500 ? "met" : "MISSED");
            std::printf("\n");
        }
    }
    return 0;
}

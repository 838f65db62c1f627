// 药品库存表 as the clerk meets it, in the program started as it starts (programsession.h), on
// the large data file (200,000 batch rows, 40,000 a room): the report window chosen from the
// menu (药品库存表, Ctrl+F1), a room chosen, 库存报表 clicked, until the preview has painted
// page 1 (the whole preview, as the screen shows it; the header sums and the column widths
// computed before it), the preview closed; then every room the same; the window closed, the
// stock window opened and closed (the next window of the clerk's day), the report window opened
// again, and so on. The first time in the process and the later times are apart.
// Beside them, on connections of their own (nothing but the window reads on the window's
// connection): the source alone (a connection of the dao layer reading what page 1 reads: the
// count, the sums, the widths, the rows the layout samples, the page's rows), and the plain
// engine (the report's whole statement, the room's batches in order of receipt, stepped to its
// end; the plain statements page 1 needs, the count and sums, then the first page in order).
// Targets: page 1 <= 500 ms the first time in a process, <= 300 ms later.
// QZ_BENCH_WITHOUT_ROOM_INDEX=1 drops the room index (ixStockRoom_FCKC) once the program has
// logged in: a file an opening could not add it to (another seat's long write) or an earlier
// program rebuilt without it.

#include "fastestrun.h"
#include "largedata.h"
#include "programsession.h"

#include "data/passwords.h"
#include "data/shareddata.h"
#include "platform/dao/connection_p.h"
#include "lists/fCHKc.h"
#include "lists/listreport.h"
#include "platform/dao/database.h"
#include "reports/fRptKuCun.h"
#include "reports/stockreport.h"

#include <sqlite3.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QPushButton>
#include <QSet>

#include <cstdio>
#include <string>

using namespace qz;

namespace {

constexpr int Processes = 3;
constexpr int Rounds = 4; // the first, then three later times in the process

struct Case {
    const char* name;
    int item; // in the room box: 0 所有库房, 1 the first room
};
const Case Cases[] = {{"one room", 1}, {"every room", 0}};

std::string figure(const Case& c, const char* what)
{
    return std::string(c.name) + ": " + what;
}

// QZ_BENCH_PLANS=1: the engine's plan of each plain statement, printed once.
void printPlan(sqlite3* db, const QString& sql)
{
    static QSet<QString> planned;
    if (!qEnvironmentVariableIsSet("QZ_BENCH_PLANS") || planned.contains(sql))
        return;
    planned.insert(sql);
    const QByteArray utf8 = (QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr);
    std::fprintf(stderr, "%s\n", qPrintable(sql.left(160)));
    while (sqlite3_step(st) == SQLITE_ROW)
        std::fprintf(stderr, "    %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
}

double plain(sqlite3* db, const QStringList& statements, const QVariantList& values)
{
    double ms = 0;
    for (const QString& text : statements) {
        printPlan(db, text);
        ms += bench::RunPlain(db, text, values);
    }
    return ms;
}

// What page 1 reads from the source, in the order the preview asks for it.
double source(dao::Database& db, const reports::StockFilter& filter, int rowsPerPage)
{
    const double start = bench::cpuMs();
    reports::StockTableRows rows(db, filter);
    rows.widestTexts();
    rows.cells(0, std::min(rows.rowCount(), 500));
    rows.cells(0, rowsPerPage);
    return bench::cpuMs() - start;
}

void sequence(bench::ProgramSession& s)
{
    if (qEnvironmentVariableIntValue("QZ_BENCH_WITHOUT_ROOM_INDEX") != 0)
        dao::Database::open(s.dataFile(), data::MainPassword())->execute(QStringLiteral("DROP INDEX \"ixStockRoom_FCKC\""));
    sqlite3* db = s.plainConnection();
    // The source's own connection, as the program's connections are opened.
    const std::unique_ptr<dao::Database> own = dao::Database::open(s.dataFile(), data::MainPassword(), true);

    const QString where = QStringLiteral(" WHERE (\"进货日期\" BETWEEN ? AND ?)");
    const QString room = QStringLiteral(" AND (\"库房\" = ?)");
    const QString order = QStringLiteral(" ORDER BY \"进货日期\",\"编号\",\"数量\"");
    const QString statement = QStringLiteral("SELECT \"库房\",\"编号\",\"名称\",\"规格\",\"数量\",\"单位\",\"批号\",\"进货日期\","
                                             "\"效期\",\"进价\",\"售价\",\"备注\" FROM \"FCKC\"");
    const QString sums = QStringLiteral("SELECT count(*), sum(\"进价\"*\"数量\"), sum(\"售价\"*\"数量\") FROM \"FCKC\"");

    for (int round = 0; round < Rounds; ++round) {
        const char* when = round == 0 ? "window, first time in the process" : "window, later times";
        s.chooseMenuItem("mnuRptKuCun");
        reports::fRptKuCun* w = reports::fRptKuCun::loaded();
        if (!w)
            bench::Fail("no report window");
        bench::ProgramSession::settle();
        for (const Case& c : Cases) {
            w->cbo->setCurrentIndex(c.item);
            bench::ProgramSession::settle();
            int rowsPerPage = 0;
            sqlite3* programDb = data::SharedDatabase().connection().db;
            int pages = 0, highest = 0;
            sqlite3_db_status(programDb, SQLITE_DBSTATUS_CACHE_MISS, &pages, &highest, 1);
            const double ms = bench::ClickToModal(w->cmdRptKuCun, [&](QDialog*) {
                rowsPerPage = lists::TheListReport().geometry().rowsPerPage;
            });
            if (ms < 0)
                bench::Fail(std::string(c.name) + ": no preview");
            bench::Figure(figure(c, when), ms);
            // What the engine read from the file for it (pages not in its cache): the work a
            // first time has beyond a later one.
            sqlite3_db_status(programDb, SQLITE_DBSTATUS_CACHE_MISS, &pages, &highest, 1);
            bench::Note(figure(c, when) + ": " + std::to_string(pages) + " pages read from the file");

            const QDateTime now = QDateTime::currentDateTime().addDays(1);
            const reports::StockFilter filter{c.item == 0 ? QString() : bench::LargeDataRoomCode(0),
                                              w->dtpTimeStart->dateTime(), now, false};
            QVariantList values{filter.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:00")),
                                now.toString(QStringLiteral("yyyy-MM-dd HH:mm:00"))};
            if (c.item != 0)
                values << filter.room;
            const QString filterSql = where + (c.item != 0 ? room : QString());
            bench::Figure(figure(c, "source alone, page 1's reads"), source(*own, filter, rowsPerPage));
            bench::Figure(figure(c, "plain, the statement to its end"), plain(db, {statement + filterSql + order}, values));
            bench::Figure(figure(c, "plain, sums and page 1"),
                          plain(db,
                                {sums + filterSql,
                                 statement + filterSql + order + QStringLiteral(" LIMIT %1").arg(rowsPerPage)},
                                values));
        }
        w->close();
        bench::ProgramSession::settle();
        // The clerk's next window before the report again.
        s.chooseMenuItem("mnuCHkc");
        bench::Paint(lists::fCHKc::instance());
        lists::fCHKc::instance()->close();
        bench::ProgramSession::settle();
    }
}

std::vector<bench::Line> lines()
{
    std::vector<bench::Line> out;
    for (const Case& c : Cases) {
        const std::string plainFigure = figure(c, "plain, the statement to its end");
        out.push_back({figure(c, "window, first time in the process"), 500, plainFigure});
        out.push_back({figure(c, "window, later times"), 300, plainFigure});
        out.push_back({figure(c, "source alone, page 1's reads"), 0, plainFigure});
        out.push_back({figure(c, "plain, sums and page 1"), 0, plainFigure});
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::RunInProcesses(argc, argv, Processes, sequence, lines());
}

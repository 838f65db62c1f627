// List pages as the clerk meets them, in the program started as it starts (programsession.h), on
// the large data file: the list viewer in the main window's work area at the screen's size.
// 药品销售记录查询 chosen from the menu, a year (2025) ordered by 客户, 执行销售查询 clicked until
// the viewer has painted page 1; 下一页 from page 1 and 上一页 back; then deep in the list (about
// row 100,000 of its 200,000 lines) 下一页 and 上一页; the viewer and the query closed. Then the
// stock window's 列表 as the stock value list (库存药品明细表, 200,000 batch rows) the same way.
// Then again from the query, and so on: the first time in the process and the later times apart.
// Each page is the click until the viewer has painted. Beside them the plain engine on a
// connection of its own: the same statement's page by LIMIT/OFFSET.
// Targets: every page <= 20 ms, the record query's first page <= 1 s.

#include "fastestrun.h"
#include "programsession.h"

#include "lists/fCHKc.h"
#include "lists/fPView.h"
#include "lists/pagedsource.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/messageboxscript.h"
#include "reports/recordquery.h"

#include <sqlite3.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QPixmap>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>

#include <string>

using namespace qz;

namespace {

constexpr int Processes = 3;
constexpr int Rounds = 4;
constexpr qint64 Depth = 100000;

// The statement's page at offset by the plain engine.
double plainPage(sqlite3* db, const QString& sql, const QVariantList& values, qint64 offset)
{
    return bench::RunPlain(db, QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") LIMIT 101 OFFSET ?"),
                           QVariantList(values) << offset);
}

// QZ_BENCH_SHOTS=<folder>: the viewer as each page left it, to look at (untimed).
void shot()
{
    static int n = 0;
    if (qEnvironmentVariableIsSet("QZ_BENCH_SHOTS"))
        bench::ViewerWindow()->grab().save(QDir(qEnvironmentVariable("QZ_BENCH_SHOTS")).filePath(QStringLiteral("page-%1.png").arg(++n)));
}

double paintedAfter(QPushButton* button)
{
    const double start = bench::cpuMs();
    bench::Click(button);
    bench::Paint(bench::ViewerWindow());
    const double ms = bench::cpuMs() - start;
    shot();
    return ms;
}

// 下一页 from page 1, 上一页 back, then both deep in the list; each checked where it landed.
void pages(const std::string& list, const std::string& when, sqlite3* db)
{
    lists::fPView* v = bench::LoadedViewer();
    const auto check = [&](qint64 start, const char* what) {
        if (v->pageStart() != start || v->Lvw->topLevelItemCount() != 100)
            bench::Fail(list + " " + what + ": the viewer shows " + std::to_string(v->pageStart()));
    };
    bench::Figure(list + ", 下一页 from page 1, " + when, paintedAfter(v->cmdNext));
    check(100, "下一页");
    bench::Figure(list + ", 上一页 to page 1, " + when, paintedAfter(v->cmdPre));
    check(0, "上一页");

    v->showPageAt(Depth - 100);
    bench::Paint(bench::ViewerWindow());
    bench::Figure(list + ", 下一页 at 100,000, " + when, paintedAfter(v->cmdNext));
    check(Depth, "下一页 deep");
    v->showPageAt(Depth + 100);
    bench::Paint(bench::ViewerWindow());
    bench::Figure(list + ", 上一页 at 100,000, " + when, paintedAfter(v->cmdPre));
    check(Depth, "上一页 deep");

    const std::shared_ptr<lists::PagedSource> source = v->source();
    bench::Figure(list + ", plain page at 100,000 by offset", plainPage(db, source->statement(), source->values(), Depth));
}

void closeViewer()
{
    bench::ViewerWindow()->close();
    bench::ProgramSession::settle();
}

void salesRecords(bench::ProgramSession& s, const std::string& when)
{
    const std::string list = "药品销售记录查询";
    reports::RecordQueryWindow* w = s.openSalesRecords();
    bench::Paint(w);
    bench::Figure(list + " first page (2025, by 客户), " + when, paintedAfter(w->cmdFind));
    const reports::BuiltQuery q = reports::BuildRecordQuery(reports::SalesRecords(), w->input());
    bench::Figure(list + ", plain first page", plainPage(s.plainConnection(), q.sql, q.values, 0));
    pages(list, when, s.plainConnection());
    closeViewer();
    w->close();
    bench::ProgramSession::settle();
}

void stockValueList(bench::ProgramSession& s, const std::string& when)
{
    const std::string list = "库存药品明细表";
    s.chooseMenuItem("mnuCHkc");
    lists::fCHKc* w = lists::fCHKc::instance();
    bench::Paint(w);
    ui::MessageBoxScript script; // 以库存货值明细列表形式列表？ Yes
    script.answer(ui::Answer::Yes);
    bench::Figure(list + " first page, " + when, paintedAfter(w->cmdList));
    pages(list, when, s.plainConnection());
    closeViewer();
    w->close();
    bench::ProgramSession::settle();
}

// QZ_BENCH_LIST=sales or =stock: that list alone; QZ_BENCH_ROUNDS=n rounds (for a profiler).
void sequence(bench::ProgramSession& s)
{
    const QString only = qEnvironmentVariable("QZ_BENCH_LIST");
    const int rounds = qEnvironmentVariableIntValue("QZ_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("QZ_BENCH_ROUNDS")
                                                                            : Rounds;
    for (int round = 0; round < rounds; ++round) {
        const std::string when = round == 0 ? "first time in the process" : "later times";
        if (only.isEmpty() || only == QLatin1String("sales"))
            salesRecords(s, when);
        if (only.isEmpty() || only == QLatin1String("stock"))
            stockValueList(s, when);
    }
}

std::vector<bench::Line> lines()
{
    std::vector<bench::Line> out;
    for (const char* when : {"first time in the process", "later times"}) {
        const std::string w = when;
        out.push_back({"药品销售记录查询 first page (2025, by 客户), " + w, 1000, "药品销售记录查询, plain first page"});
        for (const std::string list : {"药品销售记录查询", "库存药品明细表"})
            for (const char* page : {"下一页 from page 1", "上一页 to page 1", "下一页 at 100,000", "上一页 at 100,000"})
                out.push_back({list + ", " + page + ", " + w, 20, list + ", plain page at 100,000 by offset"});
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::RunInProcesses(argc, argv, Processes, sequence, lines());
}

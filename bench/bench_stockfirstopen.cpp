// The stock window as the clerk meets it, in the program started as it starts (programsession.h):
// logged in on the large data file (200,000 batch rows), 库存药品资料 chosen from the menu, the
// window built, its rows loaded and painted; closed; the stock-in window opened and closed (the
// next window of the clerk's day); the stock window opened again; and so on. The first open in
// the process and the later opens are apart. Beside them the plain statement of the rows it loads
// (the ordered keys of every batch row) on a connection of its own: its first run in the process
// (the file's pages read and decrypted once, as the window's first open must) and its later runs.
// Targets: the first open <= 300 ms, opened again <= 50 ms.

#include "fastestrun.h"
#include "programsession.h"

#include "lists/fCHKc.h"
#include "shell/top/fMain.h"

#include <sqlite3.h>

#include <QMdiArea>
#include <QMdiSubWindow>


using namespace qz;

namespace {

constexpr int Processes = 5;
constexpr int Reopens = 5;

const char* const FirstOpen = "stock window, first open in the process";
const char* const Again = "stock window, opened again";
const char* const StockIn = "the next window: stock-in, opened";
const char* const PlainCold = "plain: the ordered keys of every row, first run";
const char* const PlainWarm = "plain: the same, later runs";

double plainOrderedKeys(sqlite3* db)
{
    const double start = bench::cpuMs();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT _rowid_ FROM \"FCKC\" ORDER BY \"进货日期\", \"数量\"", -1, &st, nullptr);
    qint64 rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        rows += sqlite3_column_int64(st, 0) != 0;
    sqlite3_finalize(st);
    return rows > 0 ? bench::cpuMs() - start : -1;
}

double openStockWindow(bench::ProgramSession& s)
{
    const double start = bench::cpuMs();
    s.chooseMenuItem("mnuCHkc");
    bench::Paint(lists::fCHKc::instance());
    return bench::cpuMs() - start;
}

void closeStockWindow()
{
    lists::fCHKc::instance()->close();
    bench::ProgramSession::settle();
}

// The clerk's next window between two looks at the stock: a stock-in, opened and closed.
void stockInWindow(bench::ProgramSession& s)
{
    const double start = bench::cpuMs();
    s.chooseMenuItem("mnuCHruKu");
    QMdiSubWindow* sub = s.mainWindow().mdiArea()->activeSubWindow();
    if (!sub)
        bench::Fail("the stock-in window did not open");
    bench::Paint(sub);
    bench::Figure(StockIn, bench::cpuMs() - start);
    sub->close();
    bench::ProgramSession::settle();
}

void sequence(bench::ProgramSession& s)
{
    bench::Figure(FirstOpen, openStockWindow(s));
    bench::Figure(PlainCold, plainOrderedKeys(s.plainConnection()));
    for (int run = 0; run < Reopens; ++run) {
        closeStockWindow();
        stockInWindow(s);
        bench::Figure(Again, openStockWindow(s));
        bench::Figure(PlainWarm, plainOrderedKeys(s.plainConnection()));
    }
    closeStockWindow();
}

} // namespace

int main(int argc, char** argv)
{
    return bench::RunInProcesses(argc, argv, Processes, sequence,
                                 {{FirstOpen, 300, PlainCold}, {Again, 50, PlainWarm}});
}

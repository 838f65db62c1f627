// The statistics windows as the clerk meets them, in the program started as it starts
// (programsession.h), on the large data file: 入库统计单, 销售统计单 and 调拔统计单 chosen from
// the menu in turn, each with the range it opens with (every document of the file), 查询
// clicked, until the window has painted its result; the window closed, the next one opened; and
// so on, each window several times. The first 查询 in the process and the later ones are apart.
// Beside them the plain engine on a connection of its own: the same rows statement stepped to its
// end and the same total by sum().
// Target: 查询 <= 1 s.

#include "fastestrun.h"
#include "programsession.h"

#include "reports/statisticsrules.h"
#include "reports/statisticswindow.h"

#include <sqlite3.h>

#include <QLabel>
#include <QPushButton>

#include <string>

using namespace qz;

namespace {

constexpr int Processes = 3;
constexpr int Rounds = 4;

const reports::StatisticsKindId Kinds[] = {reports::StatisticsKindId::RuKu, reports::StatisticsKindId::Sale,
                                           reports::StatisticsKindId::DiaoBo};

std::string figure(reports::StatisticsKindId id, const char* what)
{
    return reports::StatisticsKindOf(id).caption.toStdString() + " " + what;
}

double plain(sqlite3* db, const reports::StatisticsStatement& st)
{
    QString total = st.totalSql;
    total.replace(QStringLiteral("qz_cursum("), QStringLiteral("sum(")); // the plain engine's own sum
    return bench::RunPlain(db, st.rowsSql, st.params) + bench::RunPlain(db, total, st.params);
}

void sequence(bench::ProgramSession& s)
{
    for (int round = 0; round < Rounds; ++round) {
        for (const reports::StatisticsKindId id : Kinds) {
            s.chooseMenuItem(bench::StatisticsMenuItem(id));
            reports::StatisticsWindow* w = reports::StatisticsWindow::instance(id);
            bench::ProgramSession::settle();
            bench::Paint(w);
            const double start = bench::cpuMs();
            bench::Click(w->cmdFind);
            bench::Paint(w);
            bench::Figure(figure(id, round == 0 ? "查询, first time in the process" : "查询, later times"),
                          bench::cpuMs() - start);
            if (w->lblResult->text() == reports::StatisticsResultText(0))
                bench::Fail(figure(id, ": nothing found"));
            bench::Figure(figure(id, "plain, rows and total"),
                          plain(s.plainConnection(), reports::BuildStatisticsStatement(w->kind(), w->currentQuery())));
            w->close();
            bench::ProgramSession::settle();
        }
    }
}

std::vector<bench::Line> lines()
{
    std::vector<bench::Line> out;
    for (const reports::StatisticsKindId id : Kinds) {
        out.push_back({figure(id, "查询, first time in the process"), 1000, figure(id, "plain, rows and total")});
        out.push_back({figure(id, "查询, later times"), 1000, figure(id, "plain, rows and total")});
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::RunInProcesses(argc, argv, Processes, sequence, lines());
}

// A clerk's day in one process, in the program started as it starts (programsession.h), on the
// large data file: the windows alternate as a day runs them, so that each pushes the others' pages
// out of the engine's cache, and every figure is what the clerk meets at that point of the day.
//
// The day's first 药品库存表 has a process of its own: the clerk logs in and opens it before any
// other window (nothing of the file in the engine's cache yet), then opens it again right after;
// both from the clerk's Enter to the program's first idle with the preview mapped and painted,
// in wall-clock time (the window manager's map, the repaints and the 库存报表 window's own work
// included), judged against 100 ms.
//
// In the day's process the stock window is opened (its first open in the process); then three
// rounds of:
//   库存药品明细表 (the stock window's 列表): 下一页/上一页 at row 100,000; the viewer and the stock
//     window closed;
//   入库统计单, 销售统计单, 调拔统计单: 查询 with the range each opens with, the result painted;
//   药品销售记录查询 of 2025 by 客户: the first page, 下一页/上一页 near the start and at row
//     100,000;
//   药品库存表 of one room: 库存报表 until the preview has painted page 1;
//   the stock window again, until its first paint (after the reports).
// Then one round more with a second seat: before each window another process saves a sale on the
// same file, which (a rollback journal) empties this seat's engine cache at its next read; its
// figures are printed beside the same figures of one seat.
// At the end the day's windows left open together (the stock window, the three statistics windows
// with their results, the record query's list, the 药品库存表 preview): the resident memory and
// the process's peak.
//
// Each line is judged on its median over the rounds and processes, the slowest printed beside it.
// QZ_BENCH_ROUNDS=n one-seat rounds (3), QZ_BENCH_PROCESSES=n timed processes (3).

#include "fastestrun.h"
#include "programsession.h"

#include "data/document.h"
#include "data/documentkinds.h"
#include "data/documentstore.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "data/reporter.h"
#include "largedata.h"
#include "lists/fCHKc.h"
#include "lists/fPView.h"
#include "platform/dao/connection_p.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/messageboxscript.h"
#include "reports/fRptKuCun.h"
#include "reports/recordquery.h"
#include "reports/statisticsrules.h"
#include "reports/statisticswindow.h"
#include "shell/top/fMain.h"

#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPaintEvent>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <sys/resource.h>
#include <map>
#include <iostream>
#include <string>

using namespace qz;

namespace {

constexpr int Processes = 3;
constexpr int Rounds = 3;
constexpr qint64 Depth = 100000;

const std::string Seat2 = ", two seats";
const char* const StockFirst = "stock window, first open in the process";
const char* const StockAfter = "stock window, after the reports";
const char* const RptFirst = "药品库存表 one room, the first window after login (a process of its own)";
const char* const RptSecond = "药品库存表 one room, right after the first";
const char* const RptAfter = "药品库存表 one room, after the statistics windows and the record query";
const char* const Records = "药品销售记录查询";
const char* const ValueList = "库存药品明细表";

const reports::StatisticsKindId Kinds[] = {reports::StatisticsKindId::RuKu, reports::StatisticsKindId::Sale,
                                           reports::StatisticsKindId::DiaoBo};

std::string statisticsLine(reports::StatisticsKindId id, bool first)
{
    return reports::StatisticsKindOf(id).caption.toStdString() + (first ? " 查询, first in the process" : " 查询, later in the day");
}

// ---- the second seat ----------------------------------------------------------------------

QString s(const char16_t* t)
{
    return QString::fromUtf16(t);
}

struct Quiet : data::Reporter {
    void alert(const QString& text, int, data::AlertSound) override { std::cerr << "seat: " << text.toStdString() << "\n"; }
    bool ask(const QString&, int) override { return false; }
};

// The second seat's sale: five lines of batch 0 of room 01, two loose units each.
data::Document saleOf(dao::Database& db, int serial)
{
    const data::DocumentKindInfo& info = data::KindInfo(data::DocumentKind::Sale);
    data::Document doc;
    doc.kind = data::DocumentKind::Sale;
    const QString number = info.prefix + QStringLiteral("9902%1").arg(serial, 5, 10, QLatin1Char('0'));
    double cost = 0, sale = 0;
    for (int l = 0; l < 5; ++l) {
        const int drug = (serial * 997 + l * 131) % bench::LargeDataShape::Drugs;
        const QString code = bench::LargeDataDrugCode(drug);
        auto rs = db.openRecordset(QStringLiteral("SELECT \"名称\",\"规格\",\"散量单位\",\"进价\",\"售价\" FROM \"药品名录\" WHERE \"编号\" = ?"),
                                   dao::RecordsetType::Snapshot, {code});
        const double c = rs->field(s(u"进价")).toDouble(), p = rs->field(s(u"售价")).toDouble();
        data::DocumentLine line;
        line.dindex = l + 1;
        line.set(s(u"单号"), number);
        line.set(s(u"Dindex"), l + 1);
        line.set(s(u"编号"), code);
        line.set(s(u"名称"), rs->field(s(u"名称")).value());
        line.set(s(u"规格"), rs->field(s(u"规格")).value());
        line.set(s(u"单位"), rs->field(s(u"散量单位")).value());
        line.set(s(u"进价"), c);
        line.set(s(u"售价"), p);
        line.set(s(u"批号"), bench::LargeDataBatchOf(drug, 0).batch);
        line.set(info.quantityColumn, 2);
        line.set(s(u"进价合计"), 2 * c);
        line.set(s(u"售价合计"), 2 * p);
        line.set(s(u"进销差价"), 2 * (p - c));
        line.set(s(u"单价"), p);
        line.set(s(u"金额"), 2 * p);
        cost += 2 * c;
        sale += 2 * p;
        doc.lines << line;
    }
    doc.header.insert(s(u"单号"), number);
    doc.header.insert(s(u"日期"), QDateTime::currentDateTime());
    doc.header.insert(s(u"行数"), 5);
    doc.header.insert(s(u"进价合计"), cost);
    doc.header.insert(s(u"售价合计"), sale);
    doc.header.insert(s(u"差价合计"), sale - cost);
    doc.header.insert(s(u"制单人"), s(u"张伟"));
    doc.header.insert(info.roomColumn, bench::LargeDataRoomCode(0));
    doc.header.insert(info.partnerColumn,
                      db.scalar(QStringLiteral("SELECT \"名称\" FROM \"分销客户\" ORDER BY \"编号\" LIMIT 1")).toString());
    return doc;
}

// `--seat <file>`: saves a sale for every line "sale" read from stdin and answers "saved".
int secondSeat(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Quiet quiet;
    data::SetReporter(&quiet);
    const std::unique_ptr<dao::Database> db = dao::Database::open(QString::fromLocal8Bit(argv[2]), data::MainPassword());
    int serial = 0;
    for (std::string line; std::getline(std::cin, line);) {
        if (line != "sale")
            continue;
        const data::StoreOutcome out = data::SaveNewDocument(*db, saleOf(*db, ++serial));
        if (!out.stored) {
            std::cerr << "seat: the sale was not saved: " << out.message().toStdString() << "\n";
            return 1;
        }
        std::cout << "saved" << std::endl;
    }
    return 0;
}

class SecondSeat {
public:
    explicit SecondSeat(const QString& file)
    {
        m_p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--seat"), file});
        if (!m_p.waitForStarted(30000))
            bench::Fail("the second seat did not start");
    }
    ~SecondSeat()
    {
        m_p.closeWriteChannel();
        m_p.waitForFinished(30000);
    }
    // A sale saved by the other seat, before this seat's next window (untimed).
    void saveSale()
    {
        m_p.write("sale\n");
        while (!m_p.canReadLine())
            if (!m_p.waitForReadyRead(60000))
                bench::Fail("the second seat did not save");
        if (m_p.readLine().trimmed() != "saved")
            bench::Fail("the second seat did not save");
    }

private:
    QProcess m_p;
};

// ---- the day's windows -------------------------------------------------------------------

SecondSeat* g_seat = nullptr; // the two-seat round's other seat
bool g_untimed = false;       // the windows opened together at the end: nothing reported

void figure(const std::string& line, double ms)
{
    if (!g_untimed)
        bench::Figure(line, ms);
}

void between()
{
    if (g_seat)
        g_seat->saveSale();
}

std::string named(const std::string& line)
{
    return g_seat ? line + Seat2 : line;
}

double paintedAfter(QPushButton* button, QWidget* window)
{
    // QZ_BENCH_PAINTS=1: which widgets the paint after the click painted (for looking into a figure).
    struct Painted : QObject {
        std::map<std::string, std::pair<int, qint64>> seen;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) {
                auto& [n, area] = seen[o->metaObject()->className() + std::string(" ") + o->objectName().toStdString()];
                ++n;
                const QRect r = static_cast<QPaintEvent*>(e)->rect();
                area += qint64(r.width()) * r.height();
            }
            return false;
        }
    } painted;
    const bool watch = qEnvironmentVariableIntValue("QZ_BENCH_PAINTS") != 0;
    if (watch)
        qApp->installEventFilter(&painted);
    const double start = bench::cpuMs();
    bench::Click(button);
    const double clicked = bench::cpuMs();
    bench::Paint(window ? window : bench::ViewerWindow());
    if (watch) {
        qApp->removeEventFilter(&painted);
        for (const auto& [name, seen] : painted.seen)
            bench::Note("    painted " + name + " ×" + std::to_string(seen.first) + ", " + std::to_string(seen.second) + " px");
    }
    // QZ_BENCH_SPLIT=1: the click and the paint apart (for looking into a figure).
    if (qEnvironmentVariableIntValue("QZ_BENCH_SPLIT") != 0)
        bench::Note("  click " + std::to_string(clicked - start) + " ms, paint " + std::to_string(bench::cpuMs() - clicked) + " ms");
    return bench::cpuMs() - start;
}

// 下一页 and 上一页 in the viewer: near the start (when nearStart) and at row 100,000.
void pages(const std::string& list, bool nearStart)
{
    lists::fPView* v = bench::LoadedViewer();
    const auto check = [&](qint64 start, const char* what) {
        if (v->pageStart() != start || v->Lvw->topLevelItemCount() != 100)
            bench::Fail(list + " " + what + ": the viewer shows " + std::to_string(v->pageStart()));
    };
    if (nearStart) {
        figure(named(list + " 下一页 from page 1"), paintedAfter(v->cmdNext, nullptr));
        check(100, "下一页");
        figure(named(list + " 上一页 to page 1"), paintedAfter(v->cmdPre, nullptr));
        check(0, "上一页");
    }
    v->showPageAt(Depth - 100);
    bench::Paint(bench::ViewerWindow());
    figure(named(list + " 下一页 at 100,000"), paintedAfter(v->cmdNext, nullptr));
    check(Depth, "下一页 deep");
    v->showPageAt(Depth + 100);
    bench::Paint(bench::ViewerWindow());
    figure(named(list + " 上一页 at 100,000"), paintedAfter(v->cmdPre, nullptr));
    check(Depth, "上一页 deep");
    // QZ_BENCH_REPAINTS=n: the list's page painted again n times (for looking into a figure).
    if (const int n = qEnvironmentVariableIntValue("QZ_BENCH_REPAINTS"); n > 0) {
        const double start = bench::cpuMs();
        for (int i = 0; i < n; ++i)
            v->Lvw->viewport()->repaint();
        bench::Note(list + ": the page painted again, " + std::to_string((bench::cpuMs() - start) / n) + " ms each");
    }
}

void closeViewer()
{
    bench::ViewerWindow()->close();
    bench::ProgramSession::settle();
}

// 库存药品资料 chosen from the menu until the stock window's first paint.
double openStockWindow(bench::ProgramSession& s)
{
    const double start = bench::cpuMs();
    bench::FirstPaint([&] { s.chooseMenuItem("mnuCHkc"); },
                      [](QObject* o) { return qobject_cast<lists::fCHKc*>(o) != nullptr; });
    const double ms = bench::cpuMs() - start;
    if (!lists::fCHKc::instance()->isVisible())
        bench::Fail("the stock window is not shown");
    return ms;
}

void valueList()
{
    between();
    lists::fCHKc* w = lists::fCHKc::instance();
    ui::MessageBoxScript script; // 以库存货值明细列表形式列表？ Yes
    script.answer(ui::Answer::Yes);
    bench::Click(w->cmdList);
    bench::Paint(bench::ViewerWindow());
    pages(ValueList, false);
    closeViewer();
    w->close();
    bench::ProgramSession::settle();
}

reports::StatisticsWindow* statistics(bench::ProgramSession& s, reports::StatisticsKindId id, bool first)
{
    between();
    s.chooseMenuItem(bench::StatisticsMenuItem(id));
    reports::StatisticsWindow* w = reports::StatisticsWindow::instance(id);
    bench::ProgramSession::settle();
    bench::Paint(w);
    figure(named(statisticsLine(id, first)), paintedAfter(w->cmdFind, w));
    if (w->lblResult->text() == reports::StatisticsResultText(0))
        bench::Fail(statisticsLine(id, first) + ": nothing found");
    return w;
}

reports::RecordQueryWindow* salesRecords(bench::ProgramSession& s, bool first)
{
    between();
    reports::RecordQueryWindow* w = s.openSalesRecords();
    bench::Paint(w);
    figure(named(std::string(Records) + (first ? " first page (2025, by 客户), first in the process"
                                                      : " first page (2025, by 客户), later in the day")),
                  paintedAfter(w->cmdFind, nullptr));
    pages(Records, true);
    return w;
}

// 药品库存表 of the first room: 库存报表 clicked until the preview has painted page 1; where fromKey,
// Enter pressed in the room box as the clerk runs it (KeyToModalIdle's clock). While the preview
// is shown, shown() runs.
reports::fRptKuCun* stockReport(bench::ProgramSession& s, const std::string& line,
                                const std::function<void(QDialog*)>& shown = {}, bool fromKey = false)
{
    between();
    s.chooseMenuItem("mnuRptKuCun");
    reports::fRptKuCun* w = reports::fRptKuCun::loaded();
    if (!w)
        bench::Fail("no report window");
    w->cbo->setCurrentIndex(1);
    bench::ProgramSession::settle();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    sqlite3* programDb = data::SharedDatabase().connection().db;
    int pages = 0, highest = 0;
    sqlite3_db_status(programDb, SQLITE_DBSTATUS_CACHE_MISS, &pages, &highest, 1);
    if (fromKey) {
        // The clerk types where the keyboard is: the report window, once the window system has
        // made it active (at once where there is none).
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w, 10000))
            bench::Fail("药品库存表: the report window did not become active");
        w->cbo->setFocus();
        if (!QTest::qWaitFor([w] { return QApplication::focusWidget() == w->cbo; }, 10000))
            bench::Fail("药品库存表: the room box does not have the keyboard");
    }
    const double ms = fromKey ? bench::KeyToModalIdle(Qt::Key_Return, shown) : bench::ClickToModal(w->cmdRptKuCun, shown);
    if (qEnvironmentVariableIntValue("QZ_BENCH_SPLIT") != 0) {
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        sqlite3_db_status(programDb, SQLITE_DBSTATUS_CACHE_MISS, &pages, &highest, 1);
        bench::Note("    minor faults " + std::to_string(after.ru_minflt - before.ru_minflt) + ", system CPU "
                    + std::to_string((after.ru_stime.tv_sec - before.ru_stime.tv_sec) * 1000.0
                                     + (after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1000.0)
                    + " ms, " + std::to_string(pages) + " pages read from the file");
    }
    if (ms < 0)
        bench::Fail("药品库存表: no preview");
    if (!line.empty())
        figure(named(line), ms);
    return w;
}

void round(bench::ProgramSession& s, bool first)
{
    valueList();
    for (const reports::StatisticsKindId id : Kinds)
        statistics(s, id, first)->close();
    bench::ProgramSession::settle();
    reports::RecordQueryWindow* q = salesRecords(s, first);
    closeViewer();
    q->close();
    bench::ProgramSession::settle();
    stockReport(s, RptAfter)->close();
    bench::ProgramSession::settle();
    between();
    figure(named(StockAfter), openStockWindow(s));
}

// A line of /proc/self/status in MB (VmRSS now, VmHWM the peak of the process).
double statusMb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

std::string mb(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", v);
    return text;
}

// The day's windows left open together; the memory while the preview is shown.
void windowsOpenTogether(bench::ProgramSession& s)
{
    g_untimed = true;
    std::string held;
    const double before = statusMb("VmRSS");
    for (const reports::StatisticsKindId id : Kinds) {
        reports::StatisticsWindow* w = statistics(s, id, false);
        held += " " + reports::StatisticsKindOf(id).caption.toStdString() + " " + w->lblResult->text().toStdString() + ";";
    }
    held += " resident " + mb(statusMb("VmRSS") - before) + " more with them than before them;";
    salesRecords(s, false);
    held += " the record query's list " + std::to_string(bench::LoadedViewer()->Lvw->topLevelItemCount()) + " rows shown;";
    stockReport(s, "", [&](QDialog*) {
        bench::Note("the day's windows open together (the stock window, three statistics windows with results, the record "
                    "query's list, the 药品库存表 preview): resident "
                    + mb(statusMb("VmRSS")) + ", the engine " + mb(double(sqlite3_memory_used()) / 1048576.0)
                    + " (its peak " + mb(double(sqlite3_memory_highwater(0)) / 1048576.0) + "), the process's peak (VmHWM) "
                    + mb(statusMb("VmHWM")) + ";" + held + " load " + bench::LoadAverages());
    });
}

// The first window after the login: 药品库存表 of one room, then the same again, each timed from
// the clerk's Enter to the program's first idle with the preview on the screen.
void firstReport(bench::ProgramSession& s)
{
    stockReport(s, RptFirst, {}, true)->close();
    bench::ProgramSession::settle();
    stockReport(s, RptSecond, {}, true)->close();
    bench::ProgramSession::settle();
}

void sequence(bench::ProgramSession& s)
{
    const int rounds = qEnvironmentVariableIntValue("QZ_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("QZ_BENCH_ROUNDS")
                                                                            : Rounds;
    figure(StockFirst, openStockWindow(s));
    for (int r = 0; r < rounds; ++r)
        round(s, r == 0);
    bench::Note("one seat's day done, load " + bench::LoadAverages() + "; the process's peak so far (VmHWM) "
                + mb(statusMb("VmHWM")));
    {
        SecondSeat seat(s.dataFile());
        g_seat = &seat;
        round(s, false);
        g_seat = nullptr;
    }
    windowsOpenTogether(s);
}

std::vector<bench::Line> lines()
{
    const std::string paint = bench::FirstPaintClock();
    std::vector<bench::Line> out{{StockFirst, 300, "", paint}, {StockAfter, 50, "", paint}, {RptAfter, 250}};
    for (const reports::StatisticsKindId id : Kinds)
        for (const bool first : {true, false})
            out.push_back({statisticsLine(id, first), 1000});
    for (const char* page : {" 下一页 from page 1", " 上一页 to page 1", " 下一页 at 100,000", " 上一页 at 100,000"}) {
        out.push_back({Records + std::string(page), 20});
        out.push_back({ValueList + std::string(page), 20});
    }
    out.push_back({Records + std::string(" first page (2025, by 客户), first in the process"), 1000});
    out.push_back({Records + std::string(" first page (2025, by 客户), later in the day"), 1000});
    // The two-seat round's lines, beside the same line of one seat.
    const size_t oneSeat = out.size();
    for (size_t i = 0; i < oneSeat; ++i)
        if (out[i].name.find("first in the process") == std::string::npos)
            out.push_back({out[i].name + Seat2, out[i].target, out[i].name, out[i].clock});
    // The process of the first window after the login; the first beside the second. What the
    // clerk waits for: a MISSED is told here, it fails nothing.
    const std::string idle = bench::ModalIdleClock();
    out.push_back({RptFirst, 100, RptSecond, idle});
    out.push_back({RptSecond, 100, "", idle});
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "--seat")
        return secondSeat(argc, argv);
    return bench::RunInProcesses(argc, argv, Processes, {firstReport, sequence}, lines());
}

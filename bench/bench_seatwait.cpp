// Seats waiting for each other: N processes save, edit and void documents back to back on one
// data file, once with the engine's own busy timeout and once with the layer's busy handler.
// Prints, for each, the longest single operation (what a clerk waits), the failures, the spread
// between the first and the last seat to finish, and the throughput.
//   bench_seatwait [seats] [operations per seat]      (8 and 2000 by default)
// A seat is this program again: bench_seatwait --seat <file> <operations> <seat> <engine|layer>.
#include "data/documentstore.h"
#include "data/documentversion.h"
#include "data/passwords.h"
#include "data/reporter.h"
#include "data/schema.h"
#include "platform/dao/connection_p.h"
#include "platform/dao/database.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace qz;

namespace {

// Measures how long processes writing to one data file hold each other up. The parent makes a
// fresh file for each way of waiting, starts this program once per seat and talks to the seats
// over their standard streams. A seat opens the file, prints ready, waits for a line, does its
// work and prints one line with two figures, which the parent folds into a Run. Silent takes the
// user's place in a seat: it drops alerts and answers no at once, so no message adds to the times.
struct Silent : data::Reporter {
    void alert(const QString&, int, data::AlertSound) override {}
    bool ask(const QString&, int) override { return false; }
};

data::DocumentLine line(int dindex, const QString& quantityColumn, double qty)
{
    // Every line names the same drug and batch, the one addFixture puts in stock, so all seats
    // work on the same goods.
    data::DocumentLine l;
    l.dindex = dindex;
    l.cells = {{QStringLiteral("编号"), QStringLiteral("1010001")}, {QStringLiteral("名称"), QStringLiteral("阿莫西林")},
               {QStringLiteral("单位"), QStringLiteral("粒")},      {QStringLiteral("批号"), QStringLiteral("B1")},
               {QStringLiteral("进价"), 2.0},                        {QStringLiteral("售价"), 3.0},
               {QStringLiteral("售价2"), 3.0},                       {QStringLiteral("零售价"), 4.0},
               {QStringLiteral("效期"), QDate(2028, 1, 1)},          {quantityColumn, qty}};
    return l;
}

data::Document document(data::DocumentKind kind)
{
    data::Document d;
    d.kind = kind;
    const data::DocumentKindInfo& k = data::KindInfo(kind);
    d.header = {{QStringLiteral("日期"), QDate::currentDate()}, {QStringLiteral("行数"), 2}};
    d.header.insert(k.roomColumn, QStringLiteral("01"));
    if (kind == data::DocumentKind::StockIn) {
        d.header.insert(QStringLiteral("供货商"), QStringLiteral("供货甲"));
        d.header.insert(QStringLiteral("进价合计"), 30.0);
    } else {
        d.header.insert(QStringLiteral("客户"), QStringLiteral("客户甲"));
        d.header.insert(QStringLiteral("售价合计"), 4.5);
    }
    // The header totals above follow from these quantities: a stock-in has 10 + 5 = 15 at 2.0,
    // which is 30.0, and a sale 1 + 0.5 = 1.5 at 3.0, which is 4.5.
    const double qty = kind == data::DocumentKind::StockIn ? 10 : 1;
    d.lines = {line(1, k.quantityColumn, qty), line(2, k.quantityColumn, qty / 2)};
    return d;
}

// One seat: mixed saves, edits and voids back to back. Prints "<longest ms> <failures>".
int runSeat(const QString& path, int operations, int seat, bool engineTimeout)
{
    // Declared before the database so that it outlives it, since SetReporter is given only its
    // address.
    Silent reporter;
    data::SetReporter(&reporter);
    auto db = dao::Database::open(path, data::MainPassword());
    // SQLite keeps one busy handler per connection, so setting the timeout displaces the one in
    // place; in layer mode the connection stays as open() left it.
    if (engineTimeout)
        sqlite3_busy_timeout(db->connection().db, 15000); // what the layer used before its own handler
    QTextStream out(stdout);
    // Sent once the file is open; the seat then blocks, so neither process start nor opening
    // counts in the parent's clock.
    out << "ready" << Qt::endl;
    QTextStream(stdin).readLine();
    std::vector<QString> stored; // sales of this seat not voided yet
    double longest = 0;
    int failures = 0;
    for (int i = 0; i < operations; ++i) {
        const auto start = std::chrono::steady_clock::now();
        bool ok = true;
        // Each seat goes round stock-in, sale, edit and void, and its number shifts the start:
        // seat 0 begins with a stock-in, seat 1 with a sale. Seat 2 begins with an edit and a void
        // that find nothing stored, do nothing and count as successes. As a void follows each sale
        // before the next one, stored holds at most one number.
        switch ((i + seat) % 4) {
        case 0:
            ok = data::SaveNewDocument(*db, document(data::DocumentKind::StockIn)).stored;
            break;
        case 1: {
            const data::StoreOutcome o = data::SaveNewDocument(*db, document(data::DocumentKind::Sale));
            ok = o.stored;
            if (ok)
                stored.push_back(o.number);
            break;
        }
        case 2:
            if (!stored.empty()) {
                data::Document d = document(data::DocumentKind::Sale);
                d.header.insert(QStringLiteral("单号"), stored.back());
                d.lines.first().cells.insert(data::KindInfo(d.kind).quantityColumn, 2.0);
                // The version is read right before the call, inside the timed part; the void reads
                // it again because the edit may have changed it.
                ok = data::ReplaceDocument(*db, d, data::StoredDocumentVersion(*db, d.kind, stored.back())).stored;
            }
            break;
        default:
            if (!stored.empty()) {
                ok = data::VoidDocument(*db, data::DocumentKind::Sale, stored.back(),
                                        data::StoredDocumentVersion(*db, data::DocumentKind::Sale, stored.back()))
                         .stored;
                // Dropped even when the void failed, so the failure counts once and the number is
                // not tried again.
                stored.pop_back();
            }
            break;
        }
        longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!ok)
            ++failures;
    }
    out << longest << ' ' << failures << Qt::endl;
    return 0;
}

void addFixture(const QString& path)
{
    auto db = dao::Database::open(path, data::MainPassword());
    db->execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\", \"进价\", "
                               "\"售价\") VALUES ('1010001', '阿莫西林', '盒', '粒', 10, 2, 3)"));
    db->execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '一库')"));
    db->execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '供货甲', 0)"));
    db->execute(QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '客户甲', 0)"));
    // The stock covers the default run many times over: 8 x 2,000 operations include 4,000 sales,
    // which take 10,000 at 2.5 each after their edit. The Index is the row's own room, code, batch
    // and cost joined: 01, 1010001, B1 and 2.
    db->execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\", \"进价\", "
                               "\"单位\") VALUES ('011010001B12', '01', '1010001', '阿莫西林', 'B1', 1000000, 2, '粒')"));
}

// The figures of all seats together: the longest operation of any seat, the sum of the failures,
// and times in seconds since the seats were released.
struct Run {
    double longestMs = 0;
    int failures = 0;
    double seconds = 0;
    double firstDone = 0, lastDone = 0;
};

Run runSeats(const QString& folder, int seats, int operations, bool engineTimeout)
{
    // Each mode has its own file, so the second run does not start on the documents left by the
    // first.
    const QString path = folder + (engineTimeout ? QStringLiteral("/engine.dat") : QStringLiteral("/layer.dat"));
    data::WriteNewDataFile(path, QString::fromLatin1(data::CurrentSchemaVersion), data::MainPassword());
    addFixture(path);
    std::vector<std::unique_ptr<QProcess>> running;
    for (int s = 0; s < seats; ++s) {
        running.push_back(std::make_unique<QProcess>());
        running.back()->start(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--seat"), path, QString::number(operations), QString::number(s),
                               engineTimeout ? QStringLiteral("engine") : QStringLiteral("layer")});
    }
    for (auto& p : running) {
        while (!p->canReadLine())
            p->waitForReadyRead(30000);
        // Takes ready out of the stream. Left there, the later split would still give two parts,
        // but the first would be ready followed by the time, which converts to 0.
        p->readLine();
    }
    QElapsedTimer clock;
    clock.start();
    for (auto& p : running) {
        p->write("go\n");
        p->closeWriteChannel();
    }
    Run run;
    run.firstDone = 1e9;
    std::vector<bool> done(running.size(), false);
    for (size_t left = running.size(); left > 0;) {
        for (size_t i = 0; i < running.size(); ++i) {
            // The done flag keeps a seat from being collected twice. Each seat still running costs
            // up to 10 ms a pass, so with 8 seats a finish time can be some 70 ms late.
            if (done[i] || !running[i]->waitForFinished(10))
                continue;
            done[i] = true;
            --left;
            const double at = clock.elapsed() / 1000.0;
            run.firstDone = std::min(run.firstDone, at);
            run.lastDone = std::max(run.lastDone, at);
            const QStringList figures = QString::fromUtf8(running[i]->readAllStandardOutput()).split(QLatin1Char(' '));
            // A seat that failed or printed something else counts as failed in all its operations
            // and adds no longest time, though its finish time is already taken.
            if (running[i]->exitCode() != 0 || figures.size() != 2) {
                run.failures += operations;
                continue;
            }
            run.longestMs = std::max(run.longestMs, figures[0].toDouble());
            run.failures += figures[1].toInt();
        }
    }
    run.seconds = clock.elapsed() / 1000.0;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--seat") && args.size() == 6)
        return runSeat(args[2], args[3].toInt(), args[4].toInt(), args[5] == QLatin1String("engine"));
    const int seats = args.size() > 1 ? args[1].toInt() : 8;
    const int operations = args.size() > 2 ? args[2].toInt() : 2000;
    QTemporaryDir folder;
    QTextStream out(stdout);
    out << seats << " seats x " << operations << " mixed saves, edits and voids, back to back" << Qt::endl;
    for (const bool engine : {true, false}) {
        // The throughput printed below counts failed operations too: 8 x 2,000 in 40 s would give
        // 400 a second.
        const Run r = runSeats(folder.path(), seats, operations, engine);
        out << (engine ? "engine busy timeout: " : "layer busy handler:  ") << "longest operation "
            << QString::number(r.longestMs, 'f', 0) << " ms, failures " << r.failures << ", seats done between "
            << QString::number(r.firstDone, 'f', 1) << " s and " << QString::number(r.lastDone, 'f', 1) << " s, "
            << QString::number(seats * operations / r.seconds, 'f', 0) << " operations/s" << Qt::endl;
    }
    return 0;
}

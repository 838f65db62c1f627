// The stock window's first open in a process, as the clerk meets it after starting the program:
// each run is a fresh process on the large data file (200,000 batch rows) that first shows a
// stand-in for the main window (a menu bar and Chinese text painted, so the platform, style and
// fonts are up as they are when the menu item is chosen), then times the menu item: the window
// built, its rows loaded and the window painted (grab()). In the same process it times the
// window opened again after closing it, and the plain statement of the rows it loads (the
// ordered keys of every batch row) in a connection of its own, cold and then warm. Processor time of the process; one untimed process warms
// the disk cache, then the fastest of 5 processes counts, with the slowest beside it.
// Target: the first open <= 300 ms.

#include "fastestrun.h"
#include "largedata.h"

#include "data/passwords.h"
#include "data/shareddata.h"
#include "lists/fCHKc.h"
#include "platform/dao/database.h"
#include "platform/dao/workspace.h"

#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace qz;

namespace {

constexpr int Processes = 5;

// The plain statement in a connection of its own: its first run reads the file cold, as the
// window's first open does; its second warm, as the window opened again does.
struct Plain {
    double cold = -1, warm = -1;
};

Plain plainOrderedKeys(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray key = data::MainPassword().toUtf8();
    sqlite3_key(db, key.constData(), int(key.size()));
    sqlite3_exec(db, "PRAGMA cache_size=-32768; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr, nullptr);
    Plain p;
    for (double* ms : {&p.cold, &p.warm}) {
        const double start = bench::cpuMs();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT _rowid_ FROM \"FCKC\" ORDER BY \"进货日期\", \"数量\"", -1, &st, nullptr);
        qint64 rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            rows += sqlite3_column_int64(st, 0) != 0;
        sqlite3_finalize(st);
        *ms = rows > 0 ? bench::cpuMs() - start : -1;
    }
    sqlite3_close(db);
    return p;
}

int child(const QString& path)
{
    auto& shared = data::Shared();
    shared.MainWorkspace = std::make_unique<dao::Workspace>();
    shared.MainDatabase = &shared.MainWorkspace->openDatabase(path, data::MainPassword());

    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("库存管理"))->addAction(QStringLiteral("库存药品资料 &K"));
    main.setCentralWidget(new QLabel(QStringLiteral("千方百计药品经营管理：入库、销售、库存")));
    main.resize(1024, 768);
    main.show();
    (void)main.grab();

    double start = bench::cpuMs();
    lists::fCHKc::ShowFromMenu();
    (void)lists::fCHKc::instance()->grab();
    const double first = bench::cpuMs() - start;

    lists::fCHKc::instance()->close();
    QApplication::processEvents(); // the window is deleted on close
    start = bench::cpuMs();
    lists::fCHKc::ShowFromMenu();
    (void)lists::fCHKc::instance()->grab();
    const double again = bench::cpuMs() - start;
    delete lists::fCHKc::instance();

    const Plain plain = plainOrderedKeys(path);
    std::printf("%.2f %.2f %.2f %.2f\n", first, again, plain.cold, plain.warm);
    shared.release();
    return 0;
}

struct Spread {
    double fastest = 1e300, slowest = 0;
    void add(double ms)
    {
        fastest = std::min(fastest, ms);
        slowest = std::max(slowest, ms);
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && QByteArray(argv[1]) == "--child") {
        QApplication app(argc, argv);
        return child(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qzData.dat"));
    bench::MakeLargeDataFile(path);

    Spread first, again, cold, warm;
    for (int run = 0; run <= Processes; ++run) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), path});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            std::fprintf(stderr, "run %d: the process failed\n", run);
            return 1;
        }
        const QList<QByteArray> figures = p.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 4) {
            std::fprintf(stderr, "run %d: no figures\n", run);
            return 1;
        }
        std::printf("process %d: first open %s ms, again %s ms, plain cold %s ms, warm %s ms%s\n", run,
                    figures[0].constData(), figures[1].constData(), figures[2].constData(), figures[3].constData(),
                    run == 0 ? " (warm-up, not counted)" : "");
        std::fflush(stdout);
        if (run == 0)
            continue;
        first.add(figures[0].toDouble());
        again.add(figures[1].toDouble());
        cold.add(figures[2].toDouble());
        warm.add(figures[3].toDouble());
    }
    std::printf("\nfastest (slowest) of %d fresh processes, ms of processor time:\n", Processes);
    std::printf("  %-44s %8.1f (%8.1f)  target 300: %s, %.2fx plain cold\n", "stock window, first open in the process",
                first.fastest, first.slowest, first.fastest <= 300 ? "met" : "MISSED", first.fastest / cold.fastest);
    std::printf("  %-44s %8.1f (%8.1f)  %.2fx plain warm\n", "stock window, opened again", again.fastest, again.slowest,
                again.fastest / warm.fastest);
    std::printf("  %-44s %8.1f (%8.1f)\n", "plain: the ordered keys of every row, cold", cold.fastest, cold.slowest);
    std::printf("  %-44s %8.1f (%8.1f)\n", "plain: the same, warm", warm.fastest, warm.slowest);
    return 0;
}

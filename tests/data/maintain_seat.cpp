// A program that compacts or restores a shared data file and stops once it holds the file,
// for tests of what another program meets meanwhile. Usage:
//   maintain_seat <data file> compact
//   maintain_seat <data file> restore <backup file>
// Prints "held" once it holds the file and goes on at a line from stdin; then prints "ok" or
// the refusal, exit code 0 when done.
#include "data/filemaintenance.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace qz;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    QTextStream out(stdout);
    data::SetMaintenanceHeldHook([&out] {
        out << "held" << Qt::endl;
        QTextStream(stdin).readLine();
    });
    data::MaintenanceResult r;
    if (args[2] == QStringLiteral("compact"))
        r = data::CompactDataFileInPlace(args[1]);
    else if (args[2] == QStringLiteral("restore") && args.size() == 4)
        r = data::RestoreDataFile(args[3], args[1]);
    else
        return 2;
    out << (r.ok ? QStringLiteral("ok") : r.message) << Qt::endl;
    return r.ok ? 0 : 1;
}

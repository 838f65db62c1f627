// Saves new sales documents into a data file, as one seat would, for the test of two seats
// saving at once. Usage: counters_saver <data file> <documents>. Prints "ready", starts on a line
// from stdin, then prints each stored number on its own line; exit code 0 when every save succeeded.
#include "data/counters.h"
#include "data/passwords.h"
#include "platform/dao/database.h"

#include <QCoreApplication>
#include <QDate>
#include <QTextStream>

using namespace qz;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    const int documents = args[2].toInt();

    auto db = dao::Database::open(args[1], data::MainPassword());
    QTextStream out(stdout);
    // Both seats start saving together: each says it is ready and waits for a line on stdin.
    out << "ready" << Qt::endl;
    QTextStream(stdin).readLine();
    int failed = 0;
    int attempts = 0;
    // Like a window that starts the next document as soon as one is stored: the number shown
    // is drawn from the counter then, and the other seat may take it before the save.
    QString number = data::DocumentNumber(*db, data::DocumentKind::Sale);
    for (int i = 0; i < documents; ++i) {
        const bool saved = data::StoreUnderFreeNumber(*db, data::DocumentKind::Sale, [&](const QString& n) {
            ++attempts;
            db->execute(QStringLiteral("INSERT INTO \"药品销售\" (\"单号\", \"日期\", \"行数\") VALUES (?, ?, 1)"),
                        {n, QDate::currentDate()});
            db->execute(QStringLiteral("INSERT INTO \"销售药品\" (\"单号\", \"Dindex\", \"名称\") VALUES (?, 1, ?)"),
                        {n, QStringLiteral("line of ") + n});
        }, &number);
        if (saved)
            out << number << '\n';
        else
            ++failed;
        number = data::DocumentNumber(*db, data::DocumentKind::Sale);
    }
    out.flush();
    // Transactions run: more than the documents when the other seat took a number first.
    QTextStream(stderr) << "attempts " << attempts << '\n';
    return failed == 0 ? 0 : 1;
}

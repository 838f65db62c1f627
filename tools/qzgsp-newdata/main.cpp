// qzgsp-newdata: writes a new, empty data file of the current version (or an older one for tests).
//   qzgsp-newdata [--version 4.0|4.3|4.6|4.7] <path>
#include "data/schema.h"
#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString version = QString::fromLatin1(qz::data::CurrentSchemaVersion);
    QTextStream err(stderr);
    if (args.size() >= 2 && args.first() == QLatin1String("--version")) {
        version = args.at(1);
        args = args.mid(2);
    }
    static const QStringList known = {QStringLiteral("4.0"), QStringLiteral("4.3"), QStringLiteral("4.6"),
                                      QStringLiteral("4.7")};
    if (args.size() != 1 || !known.contains(version)) {
        err << "usage: qzgsp-newdata [--version 4.0|4.3|4.6|4.7] <path>\n";
        return 2;
    }
    const QString path = args.first();
    if (QFileInfo::exists(path)) {
        err << "qzgsp-newdata: " << path << " exists already; it is left as it is.\n";
        return 1;
    }
    try {
        qz::data::WriteNewDataFile(path, version);
    } catch (const qz::dao::EngineError& e) {
        err << "qzgsp-newdata: " << e.number() << ' ' << e.text() << '\n';
        return 1;
    }
    return 0;
}

// Where a test leaves a picture of a window for a developer to look at: the shots folder of the
// build (beside the test programs), so that runs by other users or in other checkouts never meet
// on one name under /tmp.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace qz::test {

// The path of the named picture (it may name a sub-folder); its folder exists on return.
inline QString shotPath(const QString& name)
{
    const QString path = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../shots/") + name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return QDir::cleanPath(path);
}

} // namespace qz::test

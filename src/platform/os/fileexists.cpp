#include "platform/os/fileexists.h"

#include <QFile>
#include <QFileInfo>

namespace qz::os {

bool FileExists(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

} // namespace qz::os

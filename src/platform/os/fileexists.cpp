#include "platform/os/fileexists.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace qz::os {

bool FileExists(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    // Asked, not tried by opening: the file may be one the program has open, and closing any
    // descriptor of it would drop the program's locks on it.
    return ::access(QFile::encodeName(path).constData(), R_OK) == 0;
}

} // namespace qz::os

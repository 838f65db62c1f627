/*
 * Asks Qt for the host name afresh on each call.
 */
#include "platform/os/computername.h"

#include <QSysInfo>

namespace qz::os {

QString ComputerName()
{
    return QSysInfo::machineHostName().trimmed();
}

} // namespace qz::os

/*
 * Each arg call fills the lowest-numbered placeholder left, major first.
 */
#include "shell/top/programversion.h"

namespace qz::shell {

QString ProgramVersionText()
{
    return QStringLiteral("%1.%2.%3").arg(QZ_VERSION_MAJOR).arg(QZ_VERSION_MINOR).arg(QZ_VERSION_PATCH);
}

} // namespace qz::shell

// The running program's version as the splash window and the about box show it: major, minor
// and revision joined by "." with no blanks ("4.7.0"). The numbers come from the build.
#pragma once

#include <QString>

namespace qz::shell {

QString ProgramVersionText();

} // namespace qz::shell

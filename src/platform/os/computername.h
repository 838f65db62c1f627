// The name of this computer, as the list of logged-in seats shows it.
#pragma once

#include <QString>

namespace qz::os {

// The host name, trimmed of blanks.
QString ComputerName();

} // namespace qz::os

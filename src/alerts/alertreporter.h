// The reporter of the data layer's rules as the user sees it: alerts become toasts owned by the
// main window, questions message boxes (scriptable in tests); a print that ended in a file is
// told by a toast with its path. Installed once at start.
#pragma once

namespace qz::alerts {

void InstallAlertReporter();

} // namespace qz::alerts

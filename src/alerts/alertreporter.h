// The reporter of the data layer's rules as the user sees it: alerts become toasts owned by the
// main window, questions message boxes (scriptable in tests). Installed once at start.
#pragma once

namespace qz::alerts {

void InstallAlertReporter();

} // namespace qz::alerts

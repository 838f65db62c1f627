// The reporter of the data layer's rules as the user sees it: alerts become toasts owned by the
// main window, questions message boxes (scriptable in tests); a print that ended in a file is
// told by a toast with its path. Installed once at start. Also the program's end after the main
// window's exit, which waits for the alerts still up but not for the printers' notices.
#pragma once

#include <functional>

namespace qz::alerts {

void InstallAlertReporter();

// Takes away every printer's notice standing (held and lost prints alike).
void ClosePrinterNotices();

// Once the main window's exit is done: the print watch stops and its notices close (they wait on
// a printer, not on the clerk, and would keep a program without a window alive), and `end` runs,
// from the event loop, once no alert is up any more: at once where none is, else when the last
// one has gone (the exit's own, such as the backup's, are read whole first). Runs `end` once.
void EndWhenAlertsGone(std::function<void()> end);

} // namespace qz::alerts

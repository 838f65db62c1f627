// What the program sets up for the whole application before its first window. The program's
// main calls it, and so does every benchmark of a window, so that a benchmark meets the very
// filters and rules the clerk's program runs with, and none that it leaves out.
#pragma once

class QApplication;

namespace qz::shell {

// The alert reporter, windows kept as drawn, the keyboard handed to the window in front when
// the window with it goes, the access-key rules, every figure box whole and every window on
// its screen, and Qt's own texts in Chinese (without their translation Qt's texts stay English
// and the program runs all the same).
void SetUpApplication(QApplication& app);

} // namespace qz::shell

// Keeps windows as their title bars were drawn under window managers that draw buttons the
// window does not ask for. Some (openbox among them) draw minimise and maximise buttons on every
// window, whatever its hints say: minimising a dialog there minimises the whole program with it,
// so a lock window or a question leaves the clerk with nothing on the screen, and a window made
// for its size fills the screen. Install it once, at start-up.
#pragma once

class QCoreApplication;
class QWidget;

namespace qz::ui {

// True when the window is one the program keeps up: a modal top-level window whose flags draw
// no minimise button.
bool KeptFromMinimising(const QWidget* window);

// True when the window manager may not maximise the window: a top-level window whose flags
// draw no maximise button.
bool KeptFromMaximising(const QWidget* window);

// From now on such a window, once minimised, is shown again at once (and with it the program),
// and a window the window manager maximised against its flags gets its size back.
void KeepWindowsAsDrawn(QCoreApplication& app);

} // namespace qz::ui

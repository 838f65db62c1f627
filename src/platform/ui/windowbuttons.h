// Keeps a waiting dialog on the screen under window managers that draw title-bar buttons the
// window does not ask for. Some (openbox among them) draw a minimise button on every window,
// whatever its hints say, and minimising a dialog there minimises the whole program with it:
// a lock window or a question then leaves the clerk with nothing on the screen. Install it once,
// at start-up.
#pragma once

class QCoreApplication;
class QWidget;

namespace qz::ui {

// True when the window is one the program keeps up: a modal top-level window whose flags draw
// no minimise button.
bool KeptFromMinimising(const QWidget* window);

// From now on such a window, once minimised, is shown again at once (and with it the program).
void KeepModalDialogsUp(QCoreApplication& app);

} // namespace qz::ui

// No window wider or taller than the room it opens in: every top-level window within the
// screen's free area (its frame too), every child window of the main window within the main
// window's work area. A window whose controls ask for more than that room lets its buttons give
// up the width they keep beyond their captions first; then the window takes the room there is
// and stands inside it. Install it once, at start-up.
#pragma once

class QCoreApplication;
class QWidget;

namespace qz::widgets {

// From now on every window, as it is shown (and a top-level window whenever it grows), is bounded
// so.
void KeepWindowsOnScreen(QCoreApplication& app);

// Bounds window (a top-level window, or the widget of a child window of the main window's work
// area) now, as showing it does.
void BoundToScreen(QWidget* window);

} // namespace qz::widgets

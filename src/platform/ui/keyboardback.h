// Where the keyboard goes when the window that has it goes: one rule for every window of the
// program, dialog or not, top-level window or document window in the main window's work area.
// The window manager hands the keyboard to a window's owner, or to the window it used last, and
// knows nothing of the main window's document windows; the clerk's next keys would then act in
// a window other than the one in front of them (after 过滤 in a record window, the query
// designer belongs to the main window; after Ctrl+W on a document window beside the stock
// window, the main window kept the keyboard and the stock window's Alt+S opened 【系统】).
// Install it once, at start-up.
#pragma once

class QCoreApplication;

namespace qz::ui {

// From now on, when the window with the keyboard closes or hides, the keyboard goes
// - back to the window it was asked from (the window that had the keyboard when it showed),
//   when the keyboard stayed with it (and the windows it asked for) since it first had it, that
//   window is still shown and its own owner does not stand in front of that window: a dialog, a
//   picker, a question, whoever owns them;
// - else to the window now in front: the program's shown windows stacked as the window manager
//   keeps them, the one used last on top and the windows a window owns in front of it. A
//   document window in the main window's work area counts as the main window: when it closes,
//   a window standing in front of the main window (the stock window, a record window) takes the
//   keyboard.
// Windows that pass (toasts, balloons), menus and tool tips neither take nor give it.
void GiveKeyboardToTheWindowInFront(QCoreApplication& app);

} // namespace qz::ui

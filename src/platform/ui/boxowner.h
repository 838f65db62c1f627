// The window a message box, input box or file dialog is shown over when its caller names none,
// and the mark that keeps passing windows (toasts) from being that window. A passing window may
// close and delete itself while a box it owned is still open, taking the box with it.
#pragma once

class QWidget;

namespace qz::ui {

// Marks a window that closes on its own (a toast, a balloon): no box is ever made its child.
void MarkAsPassingWindow(QWidget* window);
bool IsPassingWindow(const QWidget* window);

// parent when it is given and not inside a passing window; else the active window unless it is
// passing; else the first visible window that is not passing; else none (the box stands alone).
QWidget* BoxOwner(QWidget* parent);

} // namespace qz::ui

// Keys a clerk types for a modal window that has just opened, before the window manager has
// given it the keyboard: they go to the window that had the keyboard, which the modal window
// blocks, and would be lost. Use for a modal dialog opened by a key that the clerk types
// straight on from (the batch chooser opened by Enter).
#pragma once

class QDialog;

namespace qz::widgets {

// Until dialog becomes the active window (or is hidden), the keys of a number and of the
// confirm/cancel walk (digits, ".", "-", Backspace, Delete, Enter, Esc, the arrows, Home,
// End) typed in any window of the program reach the dialog's focus widget as if the dialog had
// the keyboard. Call when the dialog is shown.
void PassKeysUntilActive(QDialog* dialog);

} // namespace qz::widgets

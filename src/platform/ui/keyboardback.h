// Gives the keyboard back to the window that asked for a dialog, whoever owns the dialog. When
// a dialog goes, the window manager hands the keyboard to the dialog's owner; many dialogs are
// owned by the main window though another window asked for them (the query designer behind a
// record window's 过滤, a question about a document's line), and the clerk's next keys would
// act in the main window behind, not in the window the clerk is looking at. Install it once,
// at start-up.
#pragma once

class QCoreApplication;

namespace qz::ui {

// From now on a modal dialog that closes hands the keyboard to the window that had it when the
// dialog showed, when that window is still shown and the keyboard has not gone to another.
void GiveKeyboardBackAfterDialogs(QCoreApplication& app);

} // namespace qz::ui

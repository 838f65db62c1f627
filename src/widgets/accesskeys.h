// Access keys that act where the clerk works. Qt treats an Alt+letter that both the main menu
// bar and a button of the active document window claim as ambiguous, and then neither acts;
// a pop-up menu whose two items share a letter only moves between them. Use GiveOwnAccessKeys
// on a window whose buttons must win over the main menu, FirstItemTakesAccessKey on a menu.
#pragma once

class QAbstractButton;
class QKeyEvent;
class QMenu;
class QWidget;

namespace qz::widgets {

// Installs the rules once for the whole program (also done by GiveOwnAccessKeys): an Alt+letter
// that no button, menu or shortcut takes does nothing, never types its letter into a text box.
void InstallAccessKeyRules();

// While the focus is inside window, Alt+letter presses its first enabled, visible button
// (top to bottom, left to right) whose caption carries that access key, before any menu or
// shortcut of the main window sees the key. Keys none of its buttons carries pass on as before.
// A dialog the window owns (a question, an input box, a chooser) is not inside it: there the
// dialog's own buttons take the keys, and none of the window's behind it acts.
void GiveOwnAccessKeys(QWidget* window);

// The button of window that the access key pressed in e (Alt+letter or Alt+digit) names: its
// first enabled, visible button with that key, top to bottom, left to right; none for any
// other key. For a window that takes the keys of another (a preview those of its designer).
QAbstractButton* AccessKeyButton(QWidget* window, const QKeyEvent* e);

// A letter typed in the open menu triggers its first enabled item with that access key, also
// when a later item carries the same key.
void FirstItemTakesAccessKey(QMenu* menu);

} // namespace qz::widgets

// Qt's own texts in Chinese: the buttons, menus and dialogs that Qt builds itself (a text box's
// context menu, the printer dialog, the standard buttons) speak the program's language. Call
// once at start, before the first window.
#pragma once

namespace qz::shell {

// Installs Qt's Chinese (simplified) translation on the application; false when it is not
// installed on this machine, in which case Qt's texts stay English.
bool LoadQtTranslations();

} // namespace qz::shell

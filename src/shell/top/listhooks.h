// The list viewer's part in the menus: 网络联机用户 and the other query lists of the main menu
// go to ShowQueryView, and the list menu's 刷新 reads the viewer's source again. Set once when
// the main window is made; a hook a test has set already is kept.
#pragma once

namespace qz::shell {

void RegisterListViewerHooks();

} // namespace qz::shell

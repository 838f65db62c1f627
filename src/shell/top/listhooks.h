// The lists' and the master data's part in the menus: 网络联机用户 and the other query lists of
// the main menu go to ShowQueryView, the list menu's 刷新 reads the viewer's source again, the
// viewer and record windows reach the designer, the printing and each other, and the menu
// commands open the stock window and the master-data windows. Set once when the main window is
// made; a hook a test has set already is kept.
#pragma once

namespace qz::shell {

void RegisterListViewerHooks();

} // namespace qz::shell

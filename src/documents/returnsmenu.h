// How the main menu reaches the return and stock-taking windows: their commands
// ("mnuCHTZ_Click", "mnuKcpd_Click", after the menu's own rights check) and the list viewer's
// routes from a 库存退货 or 库存盘点 row to the window.
#pragma once

#include <QString>

#include <functional>

namespace qz::documents {

void RegisterReturnWindows(const std::function<void(const QString& command, std::function<void()> run)>& registerCommand);

} // namespace qz::documents

// How the main menu reaches the stock-out windows: their commands ("mnuCHqingLing_Click",
// "mnuCHsunHao_Click", "mnuCH_Click", after the menu's own rights check) and the list viewer's routes from a
// listed document to its window.
#pragma once

#include <QString>

#include <functional>

namespace qz::documents {

void RegisterStockOutWindows(const std::function<void(const QString& command, std::function<void()> run)>& registerCommand);

} // namespace qz::documents

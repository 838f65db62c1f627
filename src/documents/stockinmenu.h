// How the main menu reaches the stock-in window: its command ("mnuCHruKu_Click", after the
// menu's own rights check) and the list viewer's route from a 入库资料 row to the window.
#pragma once

#include <QString>

#include <functional>

namespace qz::documents {

void RegisterStockInWindow(const std::function<void(const QString& command, std::function<void()> run)>& registerCommand);

} // namespace qz::documents

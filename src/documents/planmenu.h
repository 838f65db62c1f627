// How the main menu reaches the purchase-plan window: its command ("mnuCHjiHua_Click", after the
// menu's own rights check) and the list viewer's route from a 采购计划 row to the window.
#pragma once

#include <QString>

#include <functional>

namespace qz::documents {

void RegisterPlanWindow(const std::function<void(const QString& command, std::function<void()> run)>& registerCommand);

} // namespace qz::documents

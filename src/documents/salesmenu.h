// How the main menu reaches the sales window: 药品批销 and 药品零售 (after the menu's own rights
// check) call the hook with the retail flag; the lead's wiring hands the hook to the menu
// (`MenuCommandHooks::instance().salesWindow`).
#pragma once

#include <functional>

namespace qz::documents {

void RegisterSalesWindow(const std::function<void(std::function<void(bool retail)> open)>& setSalesWindow);

} // namespace qz::documents

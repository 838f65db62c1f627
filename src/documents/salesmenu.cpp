/*
 * Connects fCHSalePX to the menu's hook, which passes the retail flag on, and to the list route
 * for 药品销售, which shows the window with retail false.
 */
#include "documents/salesmenu.h"

#include "documents/fCHSalePX.h"
#include "lists/listrouting.h"

namespace qz::documents {

void RegisterSalesWindow(const std::function<void(std::function<void(bool retail)> open)>& setSalesWindow)
{
    if (setSalesWindow)
        setSalesWindow([](bool retail) { fCHSalePX::ShowFromMenu(retail); });
    lists::RegisterDocumentRoute(
        QStringLiteral("药品销售"), []() -> data::DocumentBrowser* { return fCHSalePX::instance(); },
        [] { fCHSalePX::ShowFromMenu(false); });
}

} // namespace qz::documents

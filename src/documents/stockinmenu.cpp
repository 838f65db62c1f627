/*
 * Registers the stock-in window's menu command if a registry function is given, and the 入库资料 list
 * route in either case; both show the window through fCHyprk::ShowFromMenu.
 */
#include "documents/stockinmenu.h"

#include "documents/fCHyprk.h"
#include "lists/listrouting.h"

namespace qz::documents {

void RegisterStockInWindow(const std::function<void(const QString& command, std::function<void()> run)>& registerCommand)
{
    if (registerCommand)
        registerCommand(QStringLiteral("mnuCHruKu_Click"), [] { fCHyprk::ShowFromMenu(); });
    lists::RegisterDocumentRoute(
        QStringLiteral("入库资料"), []() -> data::DocumentBrowser* { return fCHyprk::instance(); },
        [] { fCHyprk::ShowFromMenu(); });
}

} // namespace qz::documents

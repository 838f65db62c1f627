/*
 * Connects the return and stock-taking windows to the main menu and the list viewer. The callbacks
 * look up the window when they run, so no window pointer is held from registration on.
 */
#include "documents/returnsmenu.h"

#include "documents/fCHkcpd.h"
#include "documents/fCHkctz.h"
#include "lists/listrouting.h"

namespace qz::documents {

void RegisterReturnWindows(const std::function<void(const QString& command, std::function<void()> run)>& registerCommand)
{
    // An empty registerCommand leaves out only the menu commands; the list routes are registered
    // regardless.
    if (registerCommand)
        registerCommand(QStringLiteral("mnuCHTZ_Click"), [] { fCHkctz::ShowFromMenu(); });
    lists::RegisterDocumentRoute(
        QStringLiteral("库存退货"), []() -> data::DocumentBrowser* { return fCHkctz::instance(); },
        [] { fCHkctz::ShowFromMenu(); });
    if (registerCommand)
        registerCommand(QStringLiteral("mnuKcpd_Click"), [] { fCHkcpd::ShowFromMenu(); });
    lists::RegisterDocumentRoute(
        QStringLiteral("库存盘点"), []() -> data::DocumentBrowser* { return fCHkcpd::instance(); },
        [] { fCHkcpd::ShowFromMenu(); });
}

} // namespace qz::documents

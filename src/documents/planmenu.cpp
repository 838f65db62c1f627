#include "documents/planmenu.h"

#include "documents/fCHcgjh.h"
#include "lists/listrouting.h"

namespace qz::documents {

void RegisterPlanWindow(const std::function<void(const QString& command, std::function<void()> run)>& registerCommand)
{
    if (registerCommand)
        registerCommand(QStringLiteral("mnuCHjiHua_Click"), [] { fCHcgjh::ShowFromMenu(); });
    // A closed plan window is built anew for the row: the window object does not outlive a close.
    lists::RegisterDocumentRoute(
        QStringLiteral("采购计划"), []() -> data::DocumentBrowser* { return fCHcgjh::instance(); },
        [] { fCHcgjh::ShowFromMenu(); });
}

} // namespace qz::documents

/*
 * Binds three menu commands to the windows they open, and supplies the function that shows or
 * closes the data tree view.
 */
#include "reports/reportsmenu_money.h"

#include "reports/fCHKcJinXiaoQi.h"
#include "reports/fView.h"
#include "reports/recordquery.h"

namespace qz::reports {

void RegisterRecordQueryCommands(const RegisterCommand& registerCommand)
{
    registerCommand(QStringLiteral("mnuZLJiLu_Click"), [] { fCHKCJiLu(); });
    registerCommand(QStringLiteral("mnuZLJiLuSale_Click"), [] { fCHKCSaleJiLu(); });
    registerCommand(QStringLiteral("mnuKcJinXiaoQi_Click"), [] { fCHKcJinXiaoQi::showWindow(); });
}

std::function<void(bool show)> DataTreeViewHook(std::function<void()> onUnload)
{
    // One static slot holds the callback, so a second call replaces the first.
    fView::unloadHook = std::move(onUnload);
    return ShowDataTreeView;
}

} // namespace qz::reports

/*
 * Installs the category summary hook and supplies the callbacks that open the stock report and the
 * summary dialog.
 */
#include "reports/reportsmenu_summary.h"

#include "data/mainframe.h"
#include "reports/categorysummary.h"
#include "reports/fHuiZong.h"
#include "reports/fRptKuCun.h"

namespace qz::reports {

void RegisterSummaryCommands(const CommandSetter& set)
{
    // Installed even when set is empty; only the menu command needs set.
    InstallCategorySummaryHook();
    if (set)
        set(QStringLiteral("mnuRptKuCun_Click"), [] { fRptKuCun::showWindow(data::fMain()); });
}

std::function<void(int iTag, const QString& frameCaption)> SummaryDialogHook()
{
    return [](int iTag, const QString& frameCaption) { fHuiZong::open(iTag, frameCaption, data::fMain()); };
}

} // namespace qz::reports

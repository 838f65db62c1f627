/*
 * Binds three menu commands to StatisticsWindow::ShowFromMenu, each with its own kind.
 */
#include "reports/reportsmenu_stats.h"

#include "reports/statisticswindow.h"

namespace qz::reports {

void RegisterStatisticsWindows(const RegisterCommand& registerCommand)
{
    // Calling an empty std::function throws std::bad_function_call, so nothing is registered
    // without a target.
    if (!registerCommand)
        return;
    registerCommand(QStringLiteral("mnuTongJiRuKu_Click"),
                    [] { StatisticsWindow::ShowFromMenu(StatisticsKindId::RuKu); });
    registerCommand(QStringLiteral("mnuSaleShouKuan_Click"),
                    [] { StatisticsWindow::ShowFromMenu(StatisticsKindId::Sale); });
    registerCommand(QStringLiteral("mnuDiaoBoTongJi_Click"),
                    [] { StatisticsWindow::ShowFromMenu(StatisticsKindId::DiaoBo); });
}

} // namespace qz::reports

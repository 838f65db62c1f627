// The menu commands of the summaries and the stock report, for the main window to wire:
// "mnuRptKuCun_Click" opens the stock report, the summary dialog hook opens fHuiZong for one
// kind, and the partner windows' 统计单 gets the class summary.
#pragma once

#include <QString>

#include <functional>

namespace qz::reports {

using CommandSetter = std::function<void(const QString& command, std::function<void()> run)>;

// Sets "mnuRptKuCun_Click" through set and the partner windows' PrintCategorySummaryHook().
void RegisterSummaryCommands(const CommandSetter& set);

// For MenuCommandHooks::summaryDialog: a fresh fHuiZong of iTag with its frame caption ("" for
// the kinds without a partner), modal over the main window.
std::function<void(int iTag, const QString& frameCaption)> SummaryDialogHook();

} // namespace qz::reports

// The menu commands of the statistics windows: "mnuTongJiRuKu_Click", "mnuSaleShouKuan_Click"
// and "mnuDiaoBoTongJi_Click" each show their one window modeless. No right is asked.
// Called once at start-up with the main window's command registration.
#pragma once

#include <QString>

#include <functional>

namespace qz::reports {

using RegisterCommand = std::function<void(const QString& command, std::function<void()> run)>;

void RegisterStatisticsWindows(const RegisterCommand& registerCommand);

} // namespace qz::reports

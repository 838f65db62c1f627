// How the export front and the maintenance window reach the menus: the main menu's command
// "mnuDeleteAll_Click" (数据维护, after its right check), the grid menu's 导出本单明细表
// (MenuHooks().dataOut) and the list exports (the list menu's 输出 and the list viewer's 导出,
// through lists::SetListExporter, which also enables them). Called once at start-up.
#pragma once

#include <QString>

#include <functional>

namespace qz::exchange {

using RegisterCommand = std::function<void(const QString& command, std::function<void()> run)>;

// compactDataFile: the main window's compaction in place (its BackUp(true)), which 压缩 runs
// once the maintenance window has closed.
void RegisterExportCommands(const RegisterCommand& registerCommand, std::function<void()> compactDataFile);

} // namespace qz::exchange

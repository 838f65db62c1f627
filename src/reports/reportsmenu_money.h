// The menu commands of the record queries and the near-expiry query, and the data tree view's
// hook. The main window's menu table asks the right "资料查看" before it runs them; each
// command shows its one window (made on first use, owned by the main window). Called once at
// start-up.
#pragma once

#include <QString>

#include <functional>

namespace qz::reports {

using RegisterCommand = std::function<void(const QString& command, std::function<void()> run)>;

// "mnuZLJiLu_Click" (药品购进入库查询), "mnuZLJiLuSale_Click" (药品销售查询),
// "mnuKcJinXiaoQi_Click" (近效期药品).
void RegisterRecordQueryCommands(const RegisterCommand& registerCommand);

// For MenuCommandHooks::dataTreeView: shows (true) or closes (false) 资料视图; onUnload runs
// whenever the view closes, however it is closed (the menu clears its check mark there).
std::function<void(bool show)> DataTreeViewHook(std::function<void()> onUnload);

} // namespace qz::reports

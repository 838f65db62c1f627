/*
 * Start-up wiring that stores callbacks for the maintenance window, the grid export and the list
 * export; each runs only when its command is chosen.
 */
#include "exchange/exportcommands.h"

#include "exchange/DataToOut.h"
#include "exchange/fSysCls.h"
#include "lists/listprinting.h"
#include "shell/core/fmenu.h"

#include <QTreeWidget>

namespace qz::exchange {

void RegisterExportCommands(const RegisterCommand& registerCommand, std::function<void()> compactDataFile)
{
    fSysCls::compaction = std::move(compactDataFile);
    // Calling an empty std::function throws, so a missing registrar is skipped and the hooks below
    // are still set.
    if (registerCommand)
        registerCommand(QStringLiteral("mnuDeleteAll_Click"), [] { fSysCls::ShowModal(); });

    shell::MenuHooks().dataOut = [] { mnuDataOut_Click(); };
    lists::SetListExporter([](QTreeWidget* list, const QString& savePath, const QString& fileName) {
        DataToOut out;
        out.Lvw = list;
        out.strErrmsg = QString();
        return out.DataOutWhithListView(savePath, fileName);
    });
}

} // namespace qz::exchange

/*
 * Wires the drug category and catalogue windows to callbacks that look up their targets only when
 * run, so registering opens no window.
 */
#include "masterdata/catalogmenu.h"

#include "lists/listrouting.h"
#include "masterdata/fZLFenLei.h"
#include "masterdata/fZLMingLu.h"

namespace qz::masterdata {

void RegisterCatalogueWindows(const std::function<void(const QString& command, std::function<void()> run)>& registerCommand)
{
    // An empty registerCommand skips just the menu commands; the list route below is registered
    // regardless.
    if (registerCommand) {
        registerCommand(QStringLiteral("mnuZLfenLei_Click"), [] { fZLFenLei::ShowFromMenu(); });
        registerCommand(QStringLiteral("mnuZLyaoPing_Click"), [] { fZLMingLu::ShowFromMenu(); });
    }
    lists::RegisterFindBanHaoRoute(
        lists::CatalogueRouteName, [](const QString& key) { return fZLMingLu::instance()->FindBanHao(key); },
        [] { fZLMingLu::ShowFromMenu(); });
}

} // namespace qz::masterdata

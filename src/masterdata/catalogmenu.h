// Start-up registration of the drug category and drug catalogue windows: their menu commands
// (after the menu's own right check) and the list viewer's route for lists in catalogue mode.
#pragma once

#include <QString>

#include <functional>

namespace qz::masterdata {

// "mnuZLfenLei_Click" opens the category window, "mnuZLyaoPing_Click" the catalogue window,
// each through registerCommand (the main menu's command table); a list in catalogue mode (and
// a list of "药品名录") leads to the catalogue's FindBanHao.
void RegisterCatalogueWindows(const std::function<void(const QString& command, std::function<void()> run)>& registerCommand);

} // namespace qz::masterdata

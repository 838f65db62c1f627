// The commands that move data across the data file's boundary from the grid menu and the main
// menu: write the active document to an exchange file and read one in (the grid menu's
// 导出可读入的本单 and 读入导出的单据), and replace the master data from a backup (mnuIn). Each
// reads its choices, asks its questions, then hands everything to a rule of the data layer.
#pragma once

#include <QString>

#include <functional>

namespace qz::exchange {

// `mnuDataW`: the active stock-in or sales window's stored document to "<单号>.dj" in a folder.
void WriteActiveDocument();
// `mnuDataIn`: an exchange file read in as a new document of the active window's kind, then
// shown in the window.
void ReadIntoActiveDocument();
// `mnuIn_Click`: the master data of a backup in place of this file's; admin only. After the
// commit the program stops, as its shared objects describe tables that changed under them.
void mnuIn_Click();

using RegisterCommand = std::function<void(const QString& command, std::function<void()> run)>;

// Sets MenuHooks().dataWrite and dataRead, and registers "mnuIn_Click" and "mnuLSSetup_Click"
// (the chain-store window, admin only) through registerCommand.
void RegisterExchangeCommands(const RegisterCommand& registerCommand);

} // namespace qz::exchange

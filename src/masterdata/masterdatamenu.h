// The menu commands and list routes of the master-data windows. The main window's menu table
// runs each command's right check and then the command that registerCommand was given; the
// list viewer finds each window's FindBanHao under its table name. Called once at start-up.
#pragma once

#include <QString>

#include <functional>

namespace qz::masterdata {

using RegisterCommand = std::function<void(const QString& command, std::function<void()> run)>;

// "mnuZLcangKu_Click"; route "库房资料".
void RegisterStoreRoomWindows(const RegisterCommand& registerCommand);
// "mnuKeHu_Click", "mnuZLdanwei_Click"; routes "分销客户", "供货单位".
void RegisterPartnerWindows(const RegisterCommand& registerCommand);
// "mnuZLjiliangdanwei_Click"; route "计量单位".
void RegisterUnitWindows(const RegisterCommand& registerCommand);
// "mnuZLRenShu_Click"; route "Users".
void RegisterPersonnelWindows(const RegisterCommand& registerCommand);

// All four above.
void RegisterMasterDataRecordWindows(const RegisterCommand& registerCommand);

} // namespace qz::masterdata

// The keys of the sections `Options` and `System` that several places read, each with the
// default its readers use when nothing is stored, so that one key has one default.
// Read with ReadSetting(key); write with settings::SaveSetting under SettingsAppName.
#pragma once

#include <QString>

namespace qz::shell {

// The product title: the program's default caption and the first part of SettingsAppName.
QString ProductTitle();

// The settings application name of a program installed in programFolder: the product title
// immediately followed by the folder path, so every installation folder keeps its own settings.
QString MakeSettingsAppName(const QString& programFolder);

struct SettingKey {
    const char* section;
    const char* key;
    const char* readerDefault; // UTF-8
};

namespace keys {
// Options
inline constexpr SettingKey AutoBackUp{"Options", "AutoBackUp", "0"};
inline constexpr SettingKey BackUpPath{"Options", "BackUpPath", ""};
inline constexpr SettingKey PrintSetup{"Options", "PrintSetup", "1"};
inline constexpr SettingKey AutoPrintSave{"Options", "AutoPrintSave", "1"};
inline constexpr SettingKey cekPrintXiaoQi{"Options", "cekPrintXiaoQi", "1"};
inline constexpr SettingKey cekHeJia{"Options", "cekHeJia", "0"};
inline constexpr SettingKey cekNoEditYF{"Options", "cekNoEditYF", "0"};
inline constexpr SettingKey txtYF{"Options", "txtYF", ""};
inline constexpr SettingKey GridRows{"Options", "GridRows", "11"};
inline constexpr SettingKey Rows{"Options", "Rows", "10"};
inline constexpr SettingKey cekStatus{"Options", "cekStatus", "1"};
inline constexpr SettingKey cekExitSaleMode{"Options", "cekExitSaleMode", "1"};
inline constexpr SettingKey Repair{"Options", "Repair", "1"};
// System
inline constexpr SettingKey DefaulShuJia{"System", "DefaulShuJia", "0"};
inline constexpr SettingKey DefaulShuJia2{"System", "DefaulShuJia2", "0"};
inline constexpr SettingKey DefaulLingShuJia{"System", "DefaulLingShuJia", "0"};
inline constexpr SettingKey cekDiYuJinJia{"System", "cekDiYuJinJia", "1"};
} // namespace keys

// The stored text of key under session().SettingsAppName, or its reader default.
QString ReadSetting(const SettingKey& key);

} // namespace qz::shell

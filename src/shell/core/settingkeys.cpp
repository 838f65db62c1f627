/*
 * Reads and writes single program settings, each named by a section and a key, under the session's
 * settings application name, with the key's own default standing in for a missing value.
 */
#include "shell/core/settingkeys.h"

#include "data/shareddata.h"
#include "platform/settings/settingsstore.h"

#include <cstring>

namespace qz::shell {

QString ProductTitle()
{
    return QStringLiteral("瑞远医药进销存及GSP达标软件");
}

QString MakeSettingsAppName(const QString& programFolder)
{
    return ProductTitle() + programFolder;
}

bool SameKey(const SettingKey& a, const SettingKey& b)
{
    // Compares the characters, as equal literals may sit at different addresses.
    return std::strcmp(a.section, b.section) == 0 && std::strcmp(a.key, b.key) == 0;
}

QString ReadSetting(const SettingKey& key)
{
    return settings::GetSetting(data::session().SettingsAppName, key.sectionName(), key.keyName(),
                                key.defaultValue());
}

bool SaveSetting(const SettingKey& key, const QString& value)
{
    return settings::SaveSetting(data::session().SettingsAppName, key.sectionName(), key.keyName(), value);
}

} // namespace qz::shell

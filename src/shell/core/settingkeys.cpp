#include "shell/core/settingkeys.h"

#include "data/shareddata.h"
#include "platform/settings/settingsstore.h"

namespace qz::shell {

QString ProductTitle()
{
    return QStringLiteral("瑞远医药进销存及GSP达标软件");
}

QString MakeSettingsAppName(const QString& programFolder)
{
    return ProductTitle() + programFolder;
}

QString ReadSetting(const SettingKey& key)
{
    return settings::GetSetting(data::session().SettingsAppName, QString::fromLatin1(key.section),
                                QString::fromLatin1(key.key), QString::fromUtf8(key.readerDefault));
}

} // namespace qz::shell

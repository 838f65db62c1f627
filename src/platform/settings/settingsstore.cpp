#include "platform/settings/settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

namespace qz::settings {

namespace {

QMutex g_pathMutex;
QString g_overridePath;

// The three levels as one QSettings key. Empty when a level is empty: such a name cannot
// be stored (QSettings would silently merge it into the level above).
QString settingKey(const QString& appName, const QString& section, const QString& key)
{
    if (appName.isEmpty() || section.isEmpty() || key.isEmpty())
        return {};
    return EncodeSettingName(appName) + u'/' + EncodeSettingName(section) + u'/'
         + EncodeSettingName(key);
}

} // namespace

QString EncodeSettingName(const QString& name)
{
    QString out;
    out.reserve(name.size() + 8);
    for (const QChar ch : name) {
        switch (ch.unicode()) {
        case u'%': out += QLatin1String("%25"); break;
        case u'/': out += QLatin1String("%2F"); break;
        case u'\\': out += QLatin1String("%5C"); break;
        default: out += ch;
        }
    }
    return out;
}

QString SettingsFilePath()
{
    {
        QMutexLocker lock(&g_pathMutex);
        if (!g_overridePath.isEmpty())
            return g_overridePath;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
         + QLatin1String("/qzgsp/settings.ini");
}

void SetSettingsFilePath(const QString& path)
{
    QMutexLocker lock(&g_pathMutex);
    g_overridePath = path;
}

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue)
{
    const QString name = settingKey(appName, section, key);
    const QString file = SettingsFilePath();
    if (name.isEmpty() || !QFileInfo::exists(file))
        return defaultValue;
    QSettings store(file, QSettings::IniFormat);
    const QVariant value = store.value(name);
    if (!value.isValid())
        return defaultValue;
    // Written by us a value is always one text; a hand-edited line with bare commas comes
    // back as a list, which we join as it stood.
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1String(", "));
    return value.toString();
}

bool SaveSetting(const QString& appName, const QString& section, const QString& key,
                 const QString& value)
{
    const QString name = settingKey(appName, section, key);
    if (name.isEmpty())
        return false;
    const QString file = SettingsFilePath();
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QSettings store(file, QSettings::IniFormat);
    store.setValue(name, value);
    store.sync();
    return store.status() == QSettings::NoError;
}

void DeleteSetting(const QString& appName, const QString& section, const QString& key)
{
    const QString name = settingKey(appName, section, key);
    const QString file = SettingsFilePath();
    if (name.isEmpty() || !QFileInfo::exists(file))
        return;
    QSettings store(file, QSettings::IniFormat);
    store.remove(name);
    store.sync();
}

} // namespace qz::settings

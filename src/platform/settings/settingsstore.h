// The per-user settings store: text values named by application name, section and key,
// kept in one INI file. Use these functions for every preference the program keeps outside
// the data file.
#pragma once

#include <QString>

namespace qz::settings {

// The INI file every call reads and writes. By default ~/.config/qzgsp/settings.ini
// (XDG_CONFIG_HOME is honoured); SetSettingsFilePath points the whole process elsewhere,
// an empty path goes back to the default. Tests point it into their own temporary folder.
QString SettingsFilePath();
void SetSettingsFilePath(const QString& path);

// The stored text, or defaultValue when nothing is stored under these names (or a name is
// empty, or the file cannot be read).
QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue = QString());

// Creates or overwrites the value and writes the file through before returning, so another
// reader (or another program) sees it at once. False when the value could not be written;
// most callers ignore that, as a lost preference is not worth an interruption.
bool SaveSetting(const QString& appName, const QString& section, const QString& key,
                 const QString& value);

// Removes the value; a missing value is not an error.
void DeleteSetting(const QString& appName, const QString& section, const QString& key);

// How one name level is written as an INI group or key: '%', '/' and '\' become %25, %2F
// and %5C, so a folder path stays one level instead of nesting groups. Exposed for tests
// and for tools that read the file.
QString EncodeSettingName(const QString& name);

} // namespace qz::settings

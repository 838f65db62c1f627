/*
 * Points the settings file and the program folder at this home's temporary directory while it
 * lives. Both settings are global, so homes should not overlap.
 */
#include "support/testhome.h"

#include "alerts/alertreporter.h"
#include "data/schema.h"
#include "platform/os/programfolder.h"
#include "platform/settings/settingsstore.h"

namespace qz::test {

TestHome::TestHome()
{
    qz::settings::SetSettingsFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
    qz::os::SetProgramFolder(m_dir.path());
    qz::alerts::InstallAlertReporter();
}

TestHome::~TestHome()
{
    // m_dir is destroyed after this body, so neither path still names the folder when it is
    // removed.
    qz::settings::SetSettingsFilePath(QString());
    qz::os::SetProgramFolder(QString());
}

QString TestHome::makeDataFile(const QString& version, const QString& name, const QString& key,
                               const QDate& today) const
{
    const QString path = m_dir.filePath(name);
    qz::data::WriteNewDataFile(path, version.isEmpty() ? QString::fromLatin1(qz::data::CurrentSchemaVersion) : version,
                               key, today);
    return path;
}

} // namespace qz::test

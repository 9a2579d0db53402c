/*
 * Finds the per-user data folder, derives the folder that settings are kept below, and points
 * per-user INI settings there so that openSettings finds the program's file. keepSettingsBelow
 * must run before openSettings, because QSettings::setPath only affects settings objects created
 * after it.
 */
#include "startup/data_location.h"

#include "startup/application_identity.h"

#include <QSettings>
#include <QStandardPaths>

namespace fwup {

QString applicationDataLocation()
{
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation);
    // An empty string when the platform reports no location.
    return locations.isEmpty() ? QString() : locations.first();
}

QString settingsBaseFolder(const QString &location, const QString &organisationName,
                           const QString &applicationName)
{
    const QString suffix = QLatin1Char('/') + organisationName + QLatin1Char('/') + applicationName;
    // With location "/data/Quenlar/App", organisation "Quenlar" and application "App", the suffix
    // is "/Quenlar/App", so "/data" is returned.
    if (location.endsWith(suffix, Qt::CaseSensitive))
        return location.left(location.size() - suffix.size());
    return location;
}

void keepSettingsBelow(const QString &baseFolder)
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, baseFolder);
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

std::unique_ptr<QSettings> openSettings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QString::fromLatin1(kSettingsOrganisationKey),
                                       QString::fromLatin1(kSettingsApplicationKey));
}

} // namespace fwup

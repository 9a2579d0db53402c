#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace fwup {

// The per-user application-local data folder of the running application: on
// Linux "$XDG_DATA_HOME/<organisation>/<application name>" (by default below
// ~/.local/share). Needs the application's names to be set.
QString applicationDataLocation();

// The folder that holds the settings: location with its tail
// "/<organisationName>/<applicationName>" cut off when it ends with exactly that
// text, else location unchanged.
QString settingsBaseFolder(const QString &location, const QString &organisationName,
                           const QString &applicationName);

// Makes INI the default settings format and keeps per-user INI settings below
// baseFolder.
void keepSettingsBelow(const QString &baseFolder);

// The program's per-user settings (INI, organisation and application keys of
// the program), in the folder chosen by keepSettingsBelow.
std::unique_ptr<QSettings> openSettings();

} // namespace fwup

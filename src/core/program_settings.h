#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace fwup {

// Names the settings file of the program (organisation and application keys),
// so that every layer reads secrets and options from the same file start-up
// writes. Called once by start-up, before anything reads settings.
void setProgramSettingsKeys(const QString &organisation, const QString &application);

// Opens the program's settings file in the INI format of the per-user scope.
// Until start-up has named the file, it is the one Qt chooses from the
// application object's organisation and name.
std::unique_ptr<QSettings> openProgramSettings();

} // namespace fwup

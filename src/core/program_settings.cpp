/*
 * Keeps the settings file name from start-up in a function-local static and opens a new QSettings
 * on it for each caller, who owns the returned object.
 */
#include "core/program_settings.h"

#include <QSettings>

namespace fwup {
namespace {

struct SettingsKeys
{
    QString organisation;
    QString application;
};

SettingsKeys &programSettingsKeys()
{
    static SettingsKeys keys;
    return keys;
}

} // namespace

void setProgramSettingsKeys(const QString &organisation, const QString &application)
{
    programSettingsKeys() = SettingsKeys{organisation, application};
}

std::unique_ptr<QSettings> openProgramSettings()
{
    const SettingsKeys &keys = programSettingsKeys();
    // An empty application name means no name was set; the default QSettings constructor then
    // chooses the file.
    if (keys.application.isEmpty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, keys.organisation,
                                       keys.application);
}

} // namespace fwup

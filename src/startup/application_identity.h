#pragma once

namespace fwup {

// Who the program is to the toolkit and where its settings are kept.
constexpr const char *kApplicationName = "Quenlar Update Utility";
constexpr const char *kOrganisationName = "Quenlar";
// The settings file is "<organisation key>/<application key>.ini" below the
// settings base folder.
constexpr const char *kSettingsOrganisationKey = "Quenlar";
constexpr const char *kSettingsApplicationKey = "quenlar-update-utility-qy26";

} // namespace fwup

#pragma once

#include "qysw/qybv3/auth_generator_registry.h"

#include <QString>

#include <optional>
#include <string>

namespace fwup {

// The settings key holding one auth-response secret text of a package
// component: "qyb_auth/<block id>/prefix" or "qyb_auth/<block id>/suffix".
QString authSecretSettingKey(const qysw::qybv3::BlockId &id, qysw::qybv3::AuthSecretPart part);

// The package library's secret lookup over the program's settings file: the
// Latin-1 text of the component's setting. Nothing, with a warning trace naming
// the setting (never its value), when the setting is missing, empty or holds
// characters outside Latin-1.
std::optional<std::string> authSecretFromSettings(const qysw::qybv3::BlockId &id, qysw::qybv3::AuthSecretPart part);

// Registers the generator of every component whose packages the program opens,
// each reading its secrets through authSecretFromSettings when a generator is
// wanted. Start-up calls it once, before any package is opened.
void registerPackageAuthGenerators();

} // namespace fwup

#pragma once

#include "qysw/qybv3/auth_response_generator.h"
#include "qysw/qybv3/qyb_block_header.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace qysw::qybv3 {

using AuthGeneratorFactory = std::function<std::shared_ptr<AuthResponseGenerator>()>;
// Ordered by the 8 raw id bytes (memcmp order).
using AuthGeneratorRegistry = std::map<BlockId, AuthGeneratorFactory>;

// The process-wide map from block id to the factory of that component's
// generator; filled by a static initialiser before main runs.
AuthGeneratorRegistry &authGeneratorRegistry();

// Adds the factory unless the id is present: the first registration wins.
void registerAuthGenerator(const BlockId &id, const AuthGeneratorFactory &factory);

// The generator for blocks of this id (exact match of all 8 bytes), or empty
// when the id is unknown or its factory yields none (a missing secret).
std::shared_ptr<AuthResponseGenerator> findAuthResponseGenerator(const BlockId &id);

enum class AuthSecretPart
{
    PREFIX,
    SUFFIX
};

// The settings key holding one secret text of a component:
// "qyb_auth/<block id>/prefix" or "qyb_auth/<block id>/suffix".
QString authSecretSettingKey(const BlockId &id, AuthSecretPart part);

// The factory of every registered component: reads the component's prefix
// and suffix from the settings when called and makes a generator of them.
// Empty, with a warning trace naming the missing setting (never its value),
// when either text is missing or not Latin-1.
std::shared_ptr<AuthResponseGenerator> makeAuthResponseGeneratorFromSettings(const BlockId &id);

} // namespace qysw::qybv3

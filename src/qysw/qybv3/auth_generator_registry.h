#pragma once

#include "qysw/qybv3/auth_response_generator.h"
#include "qysw/qybv3/qyb_block_header.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qysw::qybv3 {

using AuthGeneratorFactory = std::function<std::shared_ptr<AuthResponseGenerator>()>;
// Ordered by the 8 raw id bytes (memcmp order).
using AuthGeneratorRegistry = std::map<BlockId, AuthGeneratorFactory>;

// The process-wide map from block id to the factory of that component's
// generator; empty until the program registers the components it handles.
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

// Finds one secret text of a component for its generator, wherever the program
// keeps it: the text, or nothing when it is missing or unusable. A lookup that
// finds nothing warns itself, naming the secret (never a value), since only it
// knows where the secret should have been.
using AuthSecretLookup = std::function<std::optional<std::string>(const BlockId &id, AuthSecretPart part)>;

// A generator of the component's prefix and suffix as lookup finds them; empty
// when either is missing (both are asked for, so each missing one is named).
std::shared_ptr<AuthResponseGenerator> makeAuthResponseGenerator(const BlockId &id, const AuthSecretLookup &lookup);

// Registers for id a factory that makes a generator through lookup each time
// one is wanted, so a secret set later is found (first registration wins).
void registerSecretAuthGenerator(const BlockId &id, const AuthSecretLookup &lookup);

} // namespace qysw::qybv3

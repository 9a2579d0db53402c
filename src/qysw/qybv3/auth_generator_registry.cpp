/*
 * Keeps one lazily created map from block id to generator factory and adds factories without ever
 * replacing one. The secret-based factories build a fixed-secret generator from the lookup each
 * time they are called.
 */
#include "qysw/qybv3/auth_generator_registry.h"

#include "qysw/qybv3/fixed_secret_auth_response_generator.h"

namespace qysw::qybv3 {

AuthGeneratorRegistry &authGeneratorRegistry()
{
    static AuthGeneratorRegistry registry;
    return registry;
}

void registerAuthGenerator(const BlockId &id, const AuthGeneratorFactory &factory)
{
    AuthGeneratorRegistry &registry = authGeneratorRegistry();
    // lower_bound both tells whether the id is present and gives the insert position, so a single
    // search serves the check and the insert.
    const auto found = registry.lower_bound(id);
    if (found != registry.end() && found->first == id)
        return;
    registry.emplace_hint(found, id, factory);
}

std::shared_ptr<AuthResponseGenerator> findAuthResponseGenerator(const BlockId &id)
{
    const AuthGeneratorRegistry &registry = authGeneratorRegistry();
    const auto found = registry.find(id);
    if (found == registry.end() || !found->second)
        return {};
    return found->second();
}

std::shared_ptr<AuthResponseGenerator> makeAuthResponseGenerator(const BlockId &id, const AuthSecretLookup &lookup)
{
    if (!lookup)
        return {};
    const std::optional<std::string> prefix = lookup(id, AuthSecretPart::PREFIX);
    const std::optional<std::string> suffix = lookup(id, AuthSecretPart::SUFFIX);
    if (!prefix || !suffix)
        return {};
    return std::make_shared<FixedSecretAuthResponseGenerator>(*prefix, *suffix);
}

void registerSecretAuthGenerator(const BlockId &id, const AuthSecretLookup &lookup)
{
    // The lambda holds copies of id and lookup, so the secrets are looked up on every
    // findAuthResponseGenerator call rather than once here.
    registerAuthGenerator(id, [id, lookup] { return makeAuthResponseGenerator(id, lookup); });
}

} // namespace qysw::qybv3

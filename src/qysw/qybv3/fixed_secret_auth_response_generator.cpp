/*
 * Answers a challenge with SHA-256 over the stored prefix, the challenge and the stored suffix, in
 * that order. Both strings are hashed as raw bytes at their full size, so embedded NULs count.
 */
#include "qysw/qybv3/fixed_secret_auth_response_generator.h"

#include "qysw/qybv3/sha256.h"

namespace qysw::qybv3 {

FixedSecretAuthResponseGenerator::FixedSecretAuthResponseGenerator(const std::string &prefix, const std::string &suffix)
    : prefix_(prefix), suffix_(suffix)
{
}

Response FixedSecretAuthResponseGenerator::respond(const Challenge &challenge) const
{
    Sha256 hash;
    hash.add(reinterpret_cast<const std::uint8_t *>(prefix_.data()), prefix_.size());
    hash.add(challenge);
    hash.add(reinterpret_cast<const std::uint8_t *>(suffix_.data()), suffix_.size());
    return hash.finish();
}

} // namespace qysw::qybv3

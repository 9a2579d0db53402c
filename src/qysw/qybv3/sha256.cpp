// The plain SHA-256 functions are marked deprecated in OpenSSL 3 in favour of
// EVP, whose per-message set-up dominates the 32-byte hashes of decryption;
// they remain part of the 3.x API.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "qysw/qybv3/sha256.h"

namespace qysw::qybv3 {

Sha256::Sha256()
{
    restart();
}

void Sha256::restart()
{
    SHA256_Init(&context_);
}

void Sha256::add(const std::uint8_t *data, std::size_t length)
{
    if (length > 0)
        SHA256_Update(&context_, data, length);
}

Sha256Digest Sha256::finish()
{
    Sha256Digest digest{};
    SHA256_Final(digest.data(), &context_);
    return digest;
}

Sha256Digest Sha256::of(const std::uint8_t *data, std::size_t length)
{
    Sha256 hash;
    hash.add(data, length);
    return hash.finish();
}

} // namespace qysw::qybv3

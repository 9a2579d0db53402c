#pragma once

#include <openssl/sha.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace qysw::qybv3 {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Incremental SHA-256 as FIPS 180-4 defines it (start, add bytes, finish);
// the package library's only hash, computed by OpenSSL's libcrypto. Uses its
// plain SHA-256 context, which allocates nothing: hashing one 32-byte counter
// per payload block costs about a third of a reused EVP digest context.
class Sha256
{
public:
    Sha256();

    // Starts a new computation, dropping anything added so far.
    void restart();
    void add(const std::uint8_t *data, std::size_t length);
    template <std::size_t N>
    void add(const std::array<std::uint8_t, N> &bytes)
    {
        add(bytes.data(), N);
    }
    // Ends the computation and returns the digest in the standard big-endian
    // byte order; the object must be restarted before it is used again.
    Sha256Digest finish();

    static Sha256Digest of(const std::uint8_t *data, std::size_t length);
    template <std::size_t N>
    static Sha256Digest of(const std::array<std::uint8_t, N> &bytes)
    {
        return of(bytes.data(), N);
    }

private:
    SHA256_CTX context_;
};

} // namespace qysw::qybv3

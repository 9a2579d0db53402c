#pragma once

// TEST-ONLY secrets: labelled values used by tests alone; no package or device
// of the maker uses them. The golden package script uses the same values.

#include "qysw/qybv3/auth_generator_registry.h"
#include "qysw/qybv3/auth_response_generator.h"
#include "qysw/qybv3/block_cipher_source.h"
#include "support/qyb/qyb_package_builder.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <string>

namespace quu::test::qyb {

// A 32-byte block key for tests.
QByteArray testBlockKey();
// The 44-character generator prefix and 21-character suffix for blockId in
// tests, e.g. "TEST-ONLY-PREFIX-BRUNDA01..." and "TEST-SUFFIX-BRUNDA01.".
QByteArray testPrefix(const QByteArray &blockId);
QByteArray testSuffix(const QByteArray &blockId);

// The first 32 bytes as a block key.
qysw::qybv3::BlockKey blockKeyOf(const QByteArray &bytes);
// testBlockKey() as a block key.
qysw::qybv3::BlockKey testKey();
// A generator of the test prefix and suffix of blockId.
std::shared_ptr<qysw::qybv3::AuthResponseGenerator> testGenerator(const QByteArray &blockId);
// The first 32 bytes as a generator's challenge, and a response as bytes.
qysw::qybv3::Challenge challengeOf(const QByteArray &bytes);
QByteArray bytesOf(const qysw::qybv3::Response &response);
// Encryption fields of blocks of blockId: the test key and the test secrets.
CryptoFields testCrypto(const QByteArray &blockId);

// A secret lookup (qysw::qybv3::AuthSecretLookup) that finds the test prefix
// and suffix of every component.
std::optional<std::string> testAuthSecret(const qysw::qybv3::BlockId &id, qysw::qybv3::AuthSecretPart part);

// Puts a generator of the test secrets of blockId into the package library's
// generator registry, replacing any there.
void installTestAuthGenerator(const QByteArray &blockId);
// Takes blockId's generator out of the registry, as if its secrets were missing.
void removeAuthGenerator(const QByteArray &blockId);

// Keeps the generator registry as it was before the guard, whatever a test
// installs or removes meanwhile.
class AuthGeneratorRegistryGuard
{
public:
    AuthGeneratorRegistryGuard();
    ~AuthGeneratorRegistryGuard();
    AuthGeneratorRegistryGuard(const AuthGeneratorRegistryGuard &) = delete;
    AuthGeneratorRegistryGuard &operator=(const AuthGeneratorRegistryGuard &) = delete;

private:
    qysw::qybv3::AuthGeneratorRegistry saved_;
};

} // namespace quu::test::qyb

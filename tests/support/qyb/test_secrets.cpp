/*
 * Produces the TEST-ONLY key, generator prefix and suffix for a block id, and converts byte arrays
 * to and from the library's fixed-size key, challenge and response types. It also edits the
 * library's process-wide generator registry. Prefix and suffix depend only on the block id, so
 * testGenerator, testCrypto and testAuthSecret agree for the same id. AuthGeneratorRegistryGuard
 * copies the whole registry when made and assigns that copy back when destroyed, undoing any
 * install or remove in between.
 */
#include "support/qyb/test_secrets.h"

#include "qysw/qybv3/fixed_secret_auth_response_generator.h"

#include <algorithm>

namespace quu::test::qyb {

namespace {

constexpr int kPrefixChars = 44;
constexpr int kSuffixChars = 21;

QByteArray dotted(QByteArray text, int length)
{
    // The third argument truncates, so the result is always exactly length characters: short text
    // is padded with dots and long text is cut.
    return text.leftJustified(length, '.', true);
}

} // namespace

QByteArray testBlockKey()
{
    return QByteArrayLiteral("TEST-ONLY-BLOCK-KEY-0123456789AB");
}

QByteArray testPrefix(const QByteArray &blockId)
{
    // With an 8-character id the text is 17 + 8 = 25 characters, padded with 19 dots to 44.
    return dotted("TEST-ONLY-PREFIX-" + blockId, kPrefixChars);
}

QByteArray testSuffix(const QByteArray &blockId)
{
    // For an 8-character id this is 12 + 8 = 20 characters, so one dot makes 21.
    return dotted("TEST-SUFFIX-" + blockId, kSuffixChars);
}

qysw::qybv3::BlockKey blockKeyOf(const QByteArray &bytes)
{
    qysw::qybv3::BlockKey key{};
    std::copy_n(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                std::min<std::size_t>(key.size(), static_cast<std::size_t>(bytes.size())), key.begin());
    return key;
}

qysw::qybv3::BlockKey testKey()
{
    return blockKeyOf(testBlockKey());
}

std::shared_ptr<qysw::qybv3::AuthResponseGenerator> testGenerator(const QByteArray &blockId)
{
    return std::make_shared<qysw::qybv3::FixedSecretAuthResponseGenerator>(testPrefix(blockId).toStdString(),
                                                                           testSuffix(blockId).toStdString());
}

qysw::qybv3::Challenge challengeOf(const QByteArray &bytes)
{
    qysw::qybv3::Challenge challenge{};
    std::copy_n(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                std::min<std::size_t>(challenge.size(), static_cast<std::size_t>(bytes.size())), challenge.begin());
    return challenge;
}

QByteArray bytesOf(const qysw::qybv3::Response &response)
{
    return QByteArray(reinterpret_cast<const char *>(response.data()), static_cast<qsizetype>(response.size()));
}

CryptoFields testCrypto(const QByteArray &blockId)
{
    CryptoFields fields;
    fields.key = testBlockKey();
    fields.prefix = testPrefix(blockId);
    fields.suffix = testSuffix(blockId);
    return fields;
}

std::optional<std::string> testAuthSecret(const qysw::qybv3::BlockId &id, qysw::qybv3::AuthSecretPart part)
{
    const QByteArray name(reinterpret_cast<const char *>(id.data()), static_cast<int>(id.size()));
    const QByteArray text = part == qysw::qybv3::AuthSecretPart::PREFIX ? testPrefix(name) : testSuffix(name);
    return text.toStdString();
}

void installTestAuthGenerator(const QByteArray &blockId)
{
    // The registry holds a factory, not a generator: each lookup builds a fresh generator from the
    // captured copy of blockId.
    qysw::qybv3::authGeneratorRegistry()[qysw::qybv3::blockIdFromText(blockId.constData())] = [blockId] {
        return testGenerator(blockId);
    };
}

void removeAuthGenerator(const QByteArray &blockId)
{
    qysw::qybv3::authGeneratorRegistry().erase(qysw::qybv3::blockIdFromText(blockId.constData()));
}

AuthGeneratorRegistryGuard::AuthGeneratorRegistryGuard() : saved_(qysw::qybv3::authGeneratorRegistry()) {}

AuthGeneratorRegistryGuard::~AuthGeneratorRegistryGuard()
{
    qysw::qybv3::authGeneratorRegistry() = saved_;
}

} // namespace quu::test::qyb

#include "support/qyb/test_secrets.h"

namespace quu::test::qyb {

namespace {

constexpr int kPrefixChars = 44;
constexpr int kSuffixChars = 21;

QByteArray dotted(QByteArray text, int length)
{
    return text.leftJustified(length, '.', true);
}

} // namespace

QByteArray testBlockKey()
{
    return QByteArrayLiteral("TEST-ONLY-BLOCK-KEY-0123456789AB");
}

QByteArray testPrefix(const QByteArray &blockId)
{
    return dotted("TEST-ONLY-PREFIX-" + blockId, kPrefixChars);
}

QByteArray testSuffix(const QByteArray &blockId)
{
    return dotted("TEST-SUFFIX-" + blockId, kSuffixChars);
}

std::optional<std::string> testAuthSecret(const qysw::qybv3::BlockId &id, qysw::qybv3::AuthSecretPart part)
{
    const QByteArray name(reinterpret_cast<const char *>(id.data()), static_cast<int>(id.size()));
    const QByteArray text = part == qysw::qybv3::AuthSecretPart::PREFIX ? testPrefix(name) : testSuffix(name);
    return text.toStdString();
}

} // namespace quu::test::qyb

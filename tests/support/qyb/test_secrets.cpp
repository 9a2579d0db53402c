#include "support/qyb/test_secrets.h"

#include "qysw/qybv3/auth_generator_registry.h"

#include <QSettings>

namespace quu::test::qyb {

namespace {

constexpr int kPrefixChars = 44;
constexpr int kSuffixChars = 21;

QByteArray dotted(QByteArray text, int length)
{
    return text.leftJustified(length, '.', true);
}

void storeSecret(QSettings &settings, const QString &key, const QByteArray &text)
{
    if (text.isEmpty())
        settings.remove(key);
    else
        settings.setValue(key, QString::fromLatin1(text));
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

void installTestAuthSecrets(const QByteArray &blockId)
{
    installAuthSecrets(blockId, testPrefix(blockId), testSuffix(blockId));
}

void installAuthSecrets(const QByteArray &blockId, const QByteArray &prefix, const QByteArray &suffix)
{
    const qysw::qybv3::BlockId id = qysw::qybv3::blockIdFromText(blockId.constData());
    QSettings settings;
    storeSecret(settings, qysw::qybv3::authSecretSettingKey(id, qysw::qybv3::AuthSecretPart::PREFIX), prefix);
    storeSecret(settings, qysw::qybv3::authSecretSettingKey(id, qysw::qybv3::AuthSecretPart::SUFFIX), suffix);
    settings.sync();
}

} // namespace quu::test::qyb

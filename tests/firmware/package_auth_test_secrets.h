#pragma once

// The package generators' secrets in the settings, as a test wants them: the
// program's generators registered (once per process; the first registration
// of an id wins) and the prefix and suffix of a component written where they
// look for them.

#include "firmware/package_auth_secrets.h"
#include "qysw/qybv3/auth_generator_registry.h"
#include "qysw/qybv3/qyb_block_header.h"
#include "support/qyb/test_secrets.h"

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <utility>

namespace quu::test::qyb {

// Writes the texts into the settings keys of blockId (an empty text removes
// the setting, so no generator can be made for it).
inline void installAuthSecrets(const QByteArray &blockId, const QByteArray &prefix, const QByteArray &suffix)
{
    fwup::registerPackageAuthGenerators();
    const qysw::qybv3::BlockId id = qysw::qybv3::blockIdFromText(blockId.constData());
    QSettings settings;
    const std::pair<qysw::qybv3::AuthSecretPart, QByteArray> parts[] = {
        {qysw::qybv3::AuthSecretPart::PREFIX, prefix}, {qysw::qybv3::AuthSecretPart::SUFFIX, suffix}};
    for (const auto &[part, text] : parts) {
        if (text.isEmpty())
            settings.remove(fwup::authSecretSettingKey(id, part));
        else
            settings.setValue(fwup::authSecretSettingKey(id, part), QString::fromLatin1(text));
    }
    settings.sync();
}

// The TEST-ONLY prefix and suffix of blockId.
inline void installTestAuthSecrets(const QByteArray &blockId)
{
    installAuthSecrets(blockId, testPrefix(blockId), testSuffix(blockId));
}

} // namespace quu::test::qyb

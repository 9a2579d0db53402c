/*
 * Loads this provider's block and position table from the key file named in the program settings,
 * then hands both to the FixedMemoryBlockKeyDefragmenter base. The base starts unbound, with a
 * null block, zero size and a null table. Only a successful load binds block_ and table_, but
 * initialise runs in both cases, so a failed load leaves the provider not valid. Each failure is
 * reported as a warning trace that names the setting.
 */
#include "qysw/security/vendaloft_obfuscated_key_provider.h"

#include "core/program_settings.h"

#include <QFile>
#include <QSettings>

namespace fwup {

namespace {

constexpr int kTraceEventId = 0;

void traceKeyFileProblem(const char *format)
{
    // The trace argument is the setting key converted to Latin-1, so file contents never reach the
    // trace.
    const QByteArray setting = VendaloftObfuscatedKeyProvider::keyFileSettingKey().toLatin1();
    QYB_TRACE(qysw::qybv3::kTraceWarning, kTraceEventId, format,
              qysw::qybv3::traceText(setting.constData(), static_cast<std::size_t>(setting.size())));
}

} // namespace

QString VendaloftObfuscatedKeyProvider::keyFileSettingKey()
{
    return QStringLiteral("security/vendaloft_key_file");
}

VendaloftObfuscatedKeyProvider &VendaloftObfuscatedKeyProvider::instance()
{
    // As a function-local static, the setting is read once, on the first call, and later changes
    // to it do not affect this process's provider.
    static VendaloftObfuscatedKeyProvider provider(fwup::openProgramSettings()->value(keyFileSettingKey()).toString());
    return provider;
}

VendaloftObfuscatedKeyProvider::VendaloftObfuscatedKeyProvider(const QString &keyFilePath)
    : FixedMemoryBlockKeyDefragmenter(nullptr, 0, nullptr, ObfuscatedKeyId::INTEGRITY_CHECK,
                                      ObfuscatedKeyId::INTEGRITY_DIGEST)
{
    // bind takes pointers into block_ and table_, so it may only run after load has filled them.
    if (load(keyFilePath))
        bind(block_.data(), kBlockBytes, table_.data());
    initialise();
}

bool VendaloftObfuscatedKeyProvider::load(const QString &keyFilePath)
{
    if (keyFilePath.isEmpty()) {
        traceKeyFileProblem("Key provider setting %1 is not set");
        return false;
    }
    QFile file(keyFilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        traceKeyFileProblem("Key file named by setting %1 cannot be read");
        return false;
    }
    // Asking for one byte more than expected lets an oversized file fail the size check: a file of
    // 34817 bytes returns 34817 bytes.
    const QByteArray content = file.read(kKeyFileBytes + 1);
    if (content.size() != static_cast<qsizetype>(kKeyFileBytes)) {
        traceKeyFileProblem("Key file named by setting %1 has the wrong size");
        return false;
    }
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(content.constData());
    block_.assign(bytes, bytes + kBlockBytes);
    table_.resize(kTableEntries);
    for (std::size_t i = 0; i < kTableEntries; ++i)
        table_[i] = static_cast<std::uint16_t>(bytes[kBlockBytes + 2 * i] | (bytes[kBlockBytes + 2 * i + 1] << 8));
    return true;
}

} // namespace fwup

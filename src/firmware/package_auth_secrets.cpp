/*
 * Connects the package library's secret lookups to the program settings. Start-up registers one
 * generator per listed component, all sharing authSecretFromSettings. Each lookup builds the
 * component's settings key, reads the text and hands back its Latin-1 bytes. A missing, empty or
 * non-Latin-1 setting yields nothing and a warning trace naming the key.
 */
#include "firmware/package_auth_secrets.h"

#include "core/program_settings.h"
#include "qysw/qybv3/qyb_trace.h"

#include <QSettings>

namespace fwup {

namespace {

constexpr int kSecretTraceEventId = 0;

// Every component whose blocks the program can open. Their secret texts live in
// the settings, never in the program.
constexpr const char *kComponentIds[] = {
    "SERLCBM1", "SERLCBM2", "SERLCBM3", "KSTRCBM1", "KSTRCBM2", "POKCBSW1", "POKPODSW", "VESKCB01",
    "VESKUIM1", "VESKGSYS", "VESKGPRS", "VESKGPRD", "VESKGPRF", "SALVMD01", "GRAPHAS1", "SALVSC01",
    "KST2CPM1", "KST2CPM2", "KST2BMA1", "KST2BMN1", "BLTNCP01", "BLTNBMA1", "BLTNBMN1", "DUSKCB01",
    "WRNDCP01", "WRNDBMA1", "WRNDBMN1", "HOMBCP01", "BRUNDA01", "BRUNDN01", "BRUNDA02", "BRUNDN02",
};

void traceSettingProblem(const char *format, const QString &key)
{
    // The key's bytes are passed with their explicit size, so the trace needs no terminator.
    const QByteArray name = key.toLatin1();
    QYB_TRACE(qysw::qybv3::kTraceWarning, kSecretTraceEventId, format,
              qysw::qybv3::traceText(name.constData(), name.size()));
}

} // namespace

QString authSecretSettingKey(const qysw::qybv3::BlockId &id, qysw::qybv3::AuthSecretPart part)
{
    // The block id's bytes are taken with their size, not up to a terminator.
    const QString name = QString::fromLatin1(reinterpret_cast<const char *>(id.data()), static_cast<int>(id.size()));
    return QStringLiteral("qyb_auth/%1/%2")
        .arg(name, part == qysw::qybv3::AuthSecretPart::PREFIX ? QStringLiteral("prefix") : QStringLiteral("suffix"));
}

std::optional<std::string> authSecretFromSettings(const qysw::qybv3::BlockId &id, qysw::qybv3::AuthSecretPart part)
{
    const QString key = authSecretSettingKey(id, part);
    // Settings are opened afresh on each lookup, so a changed value is seen by the next request.
    const std::unique_ptr<QSettings> settings = openProgramSettings();
    const QVariant stored = settings->value(key);
    const QString text = stored.toString();
    // An absent setting and an empty one are treated alike.
    if (!stored.isValid() || text.isEmpty()) {
        traceSettingProblem("Missing auth-response secret setting %1", key);
        return std::nullopt;
    }
    // Every character must fit in one byte, because toLatin1 would replace any other with a
    // question mark and give a wrong secret.
    for (const QChar character : text) {
        if (character.unicode() > 0xFF) {
            traceSettingProblem("Auth-response secret setting %1 holds characters outside Latin-1", key);
            return std::nullopt;
        }
    }
    // Every character passed the check above, so this conversion is exact.
    return text.toLatin1().toStdString();
}

void registerPackageAuthGenerators()
{
    // Each listed component gets the same settings-backed lookup.
    for (const char *text : kComponentIds)
        qysw::qybv3::registerSecretAuthGenerator(qysw::qybv3::blockIdFromText(text), authSecretFromSettings);
}

} // namespace fwup

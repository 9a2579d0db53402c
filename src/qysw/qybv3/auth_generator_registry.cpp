#include "qysw/qybv3/auth_generator_registry.h"

#include "qysw/qybv3/fixed_secret_auth_response_generator.h"
#include "qysw/qybv3/qyb_trace.h"

#include "core/program_settings.h"

#include <QSettings>

#include <optional>

namespace qysw::qybv3 {

namespace {

constexpr int kRegistryTraceEventId = 0;

// Every component whose blocks the library can open, in registration order.
// Their secret texts live in the settings, never in the program.
constexpr const char *kComponentIds[] = {
    "SERLCBM1", "SERLCBM2", "SERLCBM3", "KSTRCBM1", "KSTRCBM2", "POKCBSW1", "POKPODSW", "VESKCB01",
    "VESKUIM1", "VESKGSYS", "VESKGPRS", "VESKGPRD", "VESKGPRF", "SALVMD01", "GRAPHAS1", "SALVSC01",
    "KST2CPM1", "KST2CPM2", "KST2BMA1", "KST2BMN1", "BLTNCP01", "BLTNBMA1", "BLTNBMN1", "DUSKCB01",
    "WRNDCP01", "WRNDBMA1", "WRNDBMN1", "HOMBCP01", "BRUNDA01", "BRUNDN01", "BRUNDA02", "BRUNDN02",
};

void traceSettingProblem(const char *format, const QString &key)
{
    const QByteArray name = key.toLatin1();
    QYB_TRACE(kTraceWarning, kRegistryTraceEventId, format, traceText(name.constData(), name.size()));
}

std::optional<std::string> readSecret(QSettings &settings, const QString &key)
{
    const QVariant stored = settings.value(key);
    const QString text = stored.toString();
    if (!stored.isValid() || text.isEmpty()) {
        traceSettingProblem("Missing auth-response secret setting %1", key);
        return std::nullopt;
    }
    for (const QChar character : text) {
        if (character.unicode() > 0xFF) {
            traceSettingProblem("Auth-response secret setting %1 holds characters outside Latin-1", key);
            return std::nullopt;
        }
    }
    return text.toLatin1().toStdString();
}

bool initAuthGeneratorRegistry()
{
    for (const char *text : kComponentIds) {
        const BlockId id = blockIdFromText(text);
        registerAuthGenerator(id, [id] { return makeAuthResponseGeneratorFromSettings(id); });
    }
    return true;
}

// Runs during static initialisation. It stands in the same unit as
// authGeneratorRegistry(), so any user of the registry also links it.
[[maybe_unused]] const bool kRegistryFilled = initAuthGeneratorRegistry();

} // namespace

AuthGeneratorRegistry &authGeneratorRegistry()
{
    static AuthGeneratorRegistry registry;
    return registry;
}

void registerAuthGenerator(const BlockId &id, const AuthGeneratorFactory &factory)
{
    AuthGeneratorRegistry &registry = authGeneratorRegistry();
    const auto found = registry.lower_bound(id);
    if (found != registry.end() && found->first == id)
        return;
    registry.emplace_hint(found, id, factory);
}

std::shared_ptr<AuthResponseGenerator> findAuthResponseGenerator(const BlockId &id)
{
    const AuthGeneratorRegistry &registry = authGeneratorRegistry();
    const auto found = registry.find(id);
    if (found == registry.end() || !found->second)
        return {};
    return found->second();
}

QString authSecretSettingKey(const BlockId &id, AuthSecretPart part)
{
    const QString name = QString::fromLatin1(reinterpret_cast<const char *>(id.data()), static_cast<int>(id.size()));
    return QStringLiteral("qyb_auth/%1/%2").arg(name, part == AuthSecretPart::PREFIX ? QStringLiteral("prefix")
                                                                                      : QStringLiteral("suffix"));
}

std::shared_ptr<AuthResponseGenerator> makeAuthResponseGeneratorFromSettings(const BlockId &id)
{
    const std::unique_ptr<QSettings> settings = fwup::openProgramSettings();
    const std::optional<std::string> prefix = readSecret(*settings, authSecretSettingKey(id, AuthSecretPart::PREFIX));
    const std::optional<std::string> suffix = readSecret(*settings, authSecretSettingKey(id, AuthSecretPart::SUFFIX));
    if (!prefix || !suffix)
        return {};
    return std::make_shared<FixedSecretAuthResponseGenerator>(*prefix, *suffix);
}

} // namespace qysw::qybv3

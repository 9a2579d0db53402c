#include "app/brund_family_registration.h"

#include "app/application_initialisers.h"
#include "core/detector_type.h"
#include "core/global_registry.h"
#include "core/product_type.h"
#include "core/program_settings.h"
#include "core/version.h"
#include "device/identify/brund_identifier.h"
#include "device/link/hid_connection_mechanism_factory.h"
#include "device/locate/hid_detector_locator.h"
#include "device/login/brund_corble_password_generator.h"
#include "firmware/brund_catalog_manager.h"
#include "firmware/bt_software_firmware_version_checker.h"
#include "firmware/toskar_firmware_image_extractor.h"
#include "qysw/qybv3/block_cipher_source.h"
#include "update/brund_system_updater.h"
#include "update/toskar_firmware_file_parser.h"

#include <QByteArray>
#include <QDebug>
#include <QSettings>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <memory>

namespace fwup {

namespace {

using qysw::qybv3::BlockId;
using qysw::qybv3::BlockKey;

constexpr std::uint16_t kAccessoryVendorId = 0x2B5D;
constexpr std::uint16_t kAccessoryProductId = 0x1032;
constexpr qysw::corble::ProductTypeId kAccessoryProductType{162};
// The newest accessory application firmware this build may install.
constexpr Version kNewestSupportedVersion(3, 7, 1);

// One accessory model: its system type, model number and the ids of its two
// core images' blocks.
struct BrundModel
{
    DetectorType systemType;
    std::uint8_t model;
    const char *appBlockId;
    const char *netBlockId;
};

constexpr BrundModel kModels[] = {
    {BRUND_MODEL_1, 1, "BRUNDA01", "BRUNDN01"},
    {BRUND_MODEL_2, 2, "BRUNDA02", "BRUNDN02"},
};

// The two block keys of one model, as read from the settings.
struct ModelKeys
{
    BlockKey app{};
    BlockKey net{};
};

bool isHexText(const QByteArray &text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char character) { return std::isxdigit(static_cast<unsigned char>(character)) != 0; });
}

// The key stored under the setting of blockId in the chosen set. A missing or
// malformed setting gives the all-zero key, which opens no package of the
// maker: a block's metadata checksum and payload digest fail under a wrong
// key. One warning names the setting, never its value.
BlockKey readBlockKey(const QSettings &settings, const BrundModel &model, bool primaryKeySet, const BlockId &blockId)
{
    const QString key = brundBlockKeySettingKey(primaryKeySet, blockId);
    const QByteArray text = settings.value(key).toString().trimmed().toLatin1();
    BlockKey blockKey{};
    if (text.size() != 2 * static_cast<int>(blockKey.size()) || !isHexText(text)) {
        qWarning().noquote() << QStringLiteral("No usable block key for Brund model %1: the setting %2 is %3 "
                                               "(expected %4 hexadecimal digits); its firmware packages "
                                               "cannot be opened")
                                    .arg(model.model)
                                    .arg(key, text.isEmpty() ? QStringLiteral("missing") : QStringLiteral("malformed"))
                                    .arg(2 * blockKey.size());
        return blockKey;
    }
    const QByteArray bytes = QByteArray::fromHex(text);
    std::copy(bytes.begin(), bytes.end(), blockKey.begin());
    return blockKey;
}

// Lists the family's initialiser before main runs.
const struct BrundFamilyStaticInitialiser
{
    BrundFamilyStaticInitialiser() { brundFamilyStaticInit(); }
} kBrundFamilyStaticInitialiser;

} // namespace

QString brundBlockKeySettingKey(bool primaryKeySet, const BlockId &blockId)
{
    const QString name =
        QString::fromLatin1(reinterpret_cast<const char *>(blockId.data()), static_cast<int>(blockId.size()));
    return QStringLiteral("qyb_block_keys/%1/%2")
        .arg(primaryKeySet ? QStringLiteral("primary") : QStringLiteral("secondary"), name);
}

void registerBrundFamily(const QDir &dataDir, bool primaryKeySet, const ToskarComponentUpdaterTimings &updaterTimings)
{
    addToGlobalRegistry<DetectorLocator, HidDetectorLocator>(kAccessoryVendorId, kAccessoryProductId);
    // Only QY26 is identified by this build; a QY21 is recorded in the index
    // file and not reported.
    addToGlobalRegistry<DetectorIdentifier, BrundIdentifier>(BRUND_MODEL_2,
                                                             dataDir.filePath(QStringLiteral("brund_index.json")));
    for (const BrundModel &model : kModels)
        addToGlobalRegistry<DetectorUpdater, BrundSystemUpdater>(model.systemType, kAccessoryProductType,
                                                                 model.model, updaterTimings);
    addToGlobalRegistry<CorblePasswordGenerator, BrundCorblePasswordGenerator>();

    // Every key of the chosen set is read before any parser or extractor is made.
    ModelKeys keys[std::size(kModels)];
    {
        const std::unique_ptr<QSettings> settings = openProgramSettings();
        for (std::size_t i = 0; i < std::size(kModels); ++i) {
            const BrundModel &model = kModels[i];
            keys[i].app = readBlockKey(*settings, model, primaryKeySet, qysw::qybv3::blockIdFromText(model.appBlockId));
            keys[i].net = readBlockKey(*settings, model, primaryKeySet, qysw::qybv3::blockIdFromText(model.netBlockId));
        }
    }
    for (std::size_t i = 0; i < std::size(kModels); ++i) {
        const BrundModel &model = kModels[i];
        addToGlobalRegistry<FirmwareFileParser, ToskarFirmwareFileParser>(
            model.systemType, qysw::qybv3::blockIdFromText(model.appBlockId),
            qysw::qybv3::blockIdFromText(model.netBlockId), keys[i].app, keys[i].net);
    }
    for (std::size_t i = 0; i < std::size(kModels); ++i) {
        const BrundModel &model = kModels[i];
        addToGlobalRegistry<FirmwareImageExtractor, ToskarFirmwareImageExtractor>(
            qysw::qybv3::blockIdFromText(model.appBlockId), qysw::qybv3::blockIdFromText(model.netBlockId),
            keys[i].app, keys[i].net);
    }

    for (const BrundModel &model : kModels)
        addToGlobalRegistry<FirmwareVersionChecker, BtSoftwareFirmwareVersionChecker>(model.systemType,
                                                                                       kNewestSupportedVersion);
    addToGlobalRegistry<ConnectionMechanismFactory, HidConnectionMechanismFactory>();
    addToGlobalRegistry<ICatalogManager, BrundCatalogManager>();
}

void initialiseBrundFamily(const ApplicationConfiguration &configuration)
{
    registerBrundFamily(configuration.dataDir, configuration.primaryKeySet);
}

void brundFamilyStaticInit()
{
    addApplicationInitialiser(&initialiseBrundFamily);
}

} // namespace fwup

// Two-core packages made by the test package builder go into the catalog
// with what their metadata headers say and come out again for the matching
// system, readable from the catalog's own copy.

#include "core/global_registry.h"
#include "firmware/brund_catalog_manager.h"
#include "firmware/catalog_test_support.h"
#include "firmware/filesystem_firmware_catalog.h"
#include "qysw/qybv3/cpu_app_block_reader.h"
#include "qysw/qybv3/cpu_net_block_reader.h"
#include "qysw/qybv3/fixed_secret_auth_response_generator.h"
#include "qysw/qybv3/qyb_file.h"
#include "support/qyb/qyb_package_builder.h"
#include "support/qyb/test_blocks.h"
#include "support/qyb/test_secrets.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fwup {
namespace {

using namespace quu::test::qyb;

const QByteArray kAppBlockId = "BRUNDA01";
const QByteArray kNetBlockId = "BRUNDN01";

std::shared_ptr<qysw::qybv3::AuthResponseGenerator> generatorFor(const QByteArray &blockId)
{
    return std::make_shared<qysw::qybv3::FixedSecretAuthResponseGenerator>(testPrefix(blockId).toStdString(),
                                                                           testSuffix(blockId).toStdString());
}

// A package of an app-core block (3.7.1, Bluetooth ICD 9, hardware versions 1
// and 3) and the net-core block that belongs with it.
QByteArray twoCorePackage()
{
    AppCoreHeaderFields app;
    app.major = 3;
    app.minor = 7;
    app.patch = 1;
    app.compatibleHardwareVersions = 0x0000000A;
    app.bluetoothIcdRevision = 9;
    NetCoreHeaderFields net;
    PackageFields fields;
    fields.blocks = {encryptedBlock(kAppBlockId, appCoreHeader(app) + patternBytes(2000, 1)),
                     encryptedBlock(kNetBlockId, netCoreHeader(net) + patternBytes(900, 2))};
    return package(fields);
}

// One catalog file per hardware version of the pair, as a two-core parser lists them.
std::vector<ToskarFirmwareCatalogFile> listFirmware(const QString &path)
{
    qysw::qybv3::QybFile file;
    file.open(path);
    const qysw::qybv3::CpuAppBlockReader app(file.block(0), generatorFor(kAppBlockId), blockKey());
    const qysw::qybv3::CpuNetBlockReader net(file.block(1), generatorFor(kNetBlockId), blockKey());
    EXPECT_EQ(app.compatibilityId, net.compatibilityId);
    std::vector<ToskarFirmwareCatalogFile> files;
    for (int revision = 0; revision < 32; ++revision) {
        if (app.compatibleHardwareVersions & (std::uint32_t{1} << revision))
            files.emplace_back(0, 1, DetectorType::BRUND_MODEL_1, app.softwareVersion, app.bluetoothIcdRevision,
                               revision, path);
    }
    return files;
}

TEST(PackageCatalogTest, BuilderPackagesComeOutForTheMatchingSystem)
{
    GlobalRegistrySnapshot<ICatalogManager> registrySnapshot;
    globalRegistry<ICatalogManager>().clear();
    addToGlobalRegistry<ICatalogManager, BrundCatalogManager>();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString packagePath = temp.filePath(QStringLiteral("dropped.qyb"));
    const QByteArray packageBytes = twoCorePackage();
    ASSERT_TRUE(writeFile(packagePath, packageBytes));

    FilesystemFirmwareCatalog catalog{QDir(temp.filePath(QStringLiteral("catalog")))};
    const auto listed = listFirmware(packagePath);
    ASSERT_EQ(listed.size(), 2u);
    for (const auto &file : listed)
        ASSERT_TRUE(catalog.addOrUpdateFirmware(file));

    EXPECT_TRUE(catalog.findFirmware(*quu::test::brundIdentity(DetectorType::BRUND_MODEL_1, 2)).empty());
    EXPECT_TRUE(catalog.findFirmware(*quu::test::brundIdentity(DetectorType::BRUND_MODEL_2, 3)).empty());
    const auto found = catalog.findFirmware(*quu::test::brundIdentity(DetectorType::BRUND_MODEL_1, 3));
    ASSERT_EQ(found.size(), 1u);
    const auto &entry = static_cast<const ToskarFirmwareCatalogFile &>(*found.front());
    EXPECT_EQ(entry.version(), Version(3, 7, 1));
    EXPECT_EQ(entry.bluetoothIcdRevision(), 9);
    EXPECT_EQ(entry.compatibleHardwareRevision(), 3);
    EXPECT_EQ(quu::test::readWholeFile(entry.filePath()), packageBytes);

    // The catalog's copy is a package the readers take as it is.
    qysw::qybv3::QybFile stored;
    stored.open(entry.filePath());
    const qysw::qybv3::CpuAppBlockReader reader(stored.block(entry.cpuAppBlockIndex()), generatorFor(kAppBlockId),
                                                blockKey());
    EXPECT_EQ(reader.softwareVersion, entry.version());
}

} // namespace
} // namespace fwup

#pragma once

// The Brund family as the program registers it, in a temporary world of its
// own: the program's settings file (below a temporary folder) holding
// TEST-ONLY secrets, a data folder, an application folder whose "firmware"
// folder start-up scans, a private temporary folder for extracted images, and
// device nodes for the simulated accessories of the test hidapi. Every global
// registry is emptied for the test and put back afterwards.

#include "app/brund_family_registration.h"
#include "app/firmware_update_state_machine.h"
#include "startup/shipped_firmware.h"
#include "startup/application_identity.h"
#include "startup/data_location.h"
#include "core/global_registry.h"
#include "core/program_settings.h"
#include "core/system_identity.h"
#include "core/version.h"
#include "device/identify/detector_identifier.h"
#include "device/login/brund_corble_password_generator.h"
#include "firmware/filesystem_firmware_catalog.h"
#include "firmware/package_auth_secrets.h"
#include "support/brund_accessory/simulated_brund_accessory.h"
#include "support/files.h"
#include "support/hidapi_sim/hid_simulator.h"
#include "support/process_events_until.h"
#include "support/qyb/test_blocks.h"
#include "support/registry_guard.h"
#include "update/component_updater_test_support.h"
#include "update/relocation_test_support.h"
#include "update/toskar_file_putter.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quu::test {

// The block ids of the two core images of model 1 (QY21) and model 2 (QY26).
inline QByteArray brundAppBlockId(int model)
{
    return model == 1 ? QByteArrayLiteral("BRUNDA01") : QByteArrayLiteral("BRUNDA02");
}
inline QByteArray brundNetBlockId(int model)
{
    return model == 1 ? QByteArrayLiteral("BRUNDN01") : QByteArrayLiteral("BRUNDN02");
}

// TEST-ONLY block key of one set and block id: 32 labelled bytes, different
// for every set and block, e.g. "TEST-ONLY-PRIMARY-KEY-BRUNDA01..".
inline QByteArray testBrundBlockKey(bool primaryKeySet, const QByteArray &blockId)
{
    return (QByteArray(primaryKeySet ? "TEST-ONLY-PRIMARY-KEY-" : "TEST-ONLY-SECONDARY-") + blockId)
        .leftJustified(32, '.', true);
}

// What one shipped two-core package holds.
struct BrundPackage
{
    int model = 2;
    // Encrypted under the keys of this set.
    bool primaryKeySet = true;
    fwup::Version version{3, 7, 1};
    QByteArray appImage = qyb::patternBytes(2500, 1);
    QByteArray netImage = qyb::patternBytes(1100, 2);
};

class BrundFamilyFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        for (const QString &folder : {dataFolder(), firmwareFolder(), tempFolder(), deviceFolder()})
            ASSERT_TRUE(QDir().mkpath(folder));
        // The program's own settings file, as start-up names it.
        fwup::keepSettingsBelow(root_.filePath(QStringLiteral("settings")));
        fwup::setProgramSettingsKeys(QString::fromLatin1(fwup::kSettingsOrganisationKey),
                                     QString::fromLatin1(fwup::kSettingsApplicationKey));
        installTestSecrets();
        // As start-up does before any package is opened.
        fwup::registerPackageAuthGenerators();

        // QDir::tempPath() reads TMPDIR on every call.
        hadTempVariable_ = qEnvironmentVariableIsSet("TMPDIR");
        savedTempVariable_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tempFolder()));
        HidSimulator::instance().reset();
    }

    void TearDown() override
    {
        HidSimulator::instance().reset();
        if (hadTempVariable_)
            qputenv("TMPDIR", savedTempVariable_);
        else
            qunsetenv("TMPDIR");
        fwup::setProgramSettingsKeys(QString(), QString());
    }

    QString dataFolder() const { return root_.filePath(QStringLiteral("data")); }
    QString applicationFolder() const { return root_.filePath(QStringLiteral("app")); }
    QString firmwareFolder() const { return applicationFolder() + QStringLiteral("/firmware"); }
    QString tempFolder() const { return root_.filePath(QStringLiteral("tmp")); }
    QString deviceFolder() const { return root_.filePath(QStringLiteral("dev")); }
    QString settingsFile() const { return fwup::openProgramSettings()->fileName(); }
    QStringList tempFiles() const { return QDir(tempFolder()).entryList(QDir::Files | QDir::Hidden); }

    // Writes value (removes the setting when value is null) into the program's settings file.
    static void setSetting(const QString &key, const QString &value)
    {
        const std::unique_ptr<QSettings> settings = fwup::openProgramSettings();
        if (value.isNull())
            settings->remove(key);
        else
            settings->setValue(key, value);
        settings->sync();
    }

    // The setting of a block key, as the registration names it.
    static QString blockKeySetting(bool primaryKeySet, const QByteArray &blockId)
    {
        return fwup::brundBlockKeySettingKey(primaryKeySet, qyb::blockId(blockId));
    }

    // Every secret the family needs, TEST-ONLY values: both sets of block keys
    // (hex), the auth-response secrets of the four blocks and both models'
    // device passwords (hex).
    static void installTestSecrets()
    {
        const std::unique_ptr<QSettings> settings = fwup::openProgramSettings();
        for (const int model : {1, 2}) {
            for (const QByteArray &id : {brundAppBlockId(model), brundNetBlockId(model)}) {
                for (const bool primary : {true, false})
                    settings->setValue(blockKeySetting(primary, id),
                                       QString::fromLatin1(testBrundBlockKey(primary, id).toHex()));
                const qysw::qybv3::BlockId blockId = qyb::blockId(id);
                settings->setValue(fwup::authSecretSettingKey(blockId, qysw::qybv3::AuthSecretPart::PREFIX),
                                   QString::fromLatin1(qyb::testPrefix(id)));
                settings->setValue(fwup::authSecretSettingKey(blockId, qysw::qybv3::AuthSecretPart::SUFFIX),
                                   QString::fromLatin1(qyb::testSuffix(id)));
            }
            settings->setValue(fwup::BrundCorblePasswordGenerator::passwordSettingKey(static_cast<std::uint8_t>(model)),
                               QString::fromLatin1(testBrundPassword(model).toHex()));
        }
        settings->sync();
    }

    // The bytes of a two-core package: block 0 the app core, block 1 the net
    // core, each behind its metadata header (hardware versions 1 and 3).
    static QByteArray packageBytes(const BrundPackage &contents)
    {
        qyb::AppCoreHeaderFields appHeader = qyb::sampleAppHeader();
        appHeader.major = contents.version.major;
        appHeader.minor = contents.version.minor;
        appHeader.patch = contents.version.patch;
        const QByteArray appId = brundAppBlockId(contents.model);
        const QByteArray netId = brundNetBlockId(contents.model);
        qyb::CryptoFields appCrypto = qyb::testCrypto(appId);
        appCrypto.key = testBrundBlockKey(contents.primaryKeySet, appId);
        qyb::CryptoFields netCrypto = qyb::testCrypto(netId);
        netCrypto.key = testBrundBlockKey(contents.primaryKeySet, netId);
        qyb::PackageFields fields;
        fields.blocks = {qyb::encryptedBlock(appId, qyb::appCoreHeader(appHeader) + contents.appImage, appCrypto),
                         qyb::encryptedBlock(netId, qyb::netCoreHeader({}) + contents.netImage, netCrypto)};
        return qyb::package(fields);
    }

    // Places the package where start-up looks for shipped firmware.
    QString shipPackage(const BrundPackage &contents, const QString &name)
    {
        const QString path = firmwareFolder() + QLatin1Char('/') + name;
        writeWholeFile(path, packageBytes(contents));
        return path;
    }

    // A device node this process may open, as the locator demands, for a
    // simulated device at that path.
    std::string deviceNode(const QString &name) const
    {
        const QString path = deviceFolder() + QLatin1Char('/') + name;
        writeWholeFile(path, QByteArray());
        return QFile::encodeName(path).toStdString();
    }

    // Plugs a simulated accessory of the model into the test hidapi, at a
    // device node of that name.
    std::shared_ptr<SimulatedBrundAccessory> plugInAccessory(const QString &name, std::uint8_t model)
    {
        return SimulatedBrundAccessory::plugIn(deviceNode(name), model);
    }

    // A QY26 at "hidraw0" that restarts as the script says, coming back at
    // "hidraw1".
    std::shared_ptr<SimulatedBrundAccessory> plugInQy26(SimulatedBrundAccessory::RestartScript restart)
    {
        auto accessory = plugInAccessory(QStringLiteral("hidraw0"), 2);
        restart.newPath = deviceNode(QStringLiteral("hidraw1"));
        accessory->setRestartScript(restart);
        return accessory;
    }

    // The firmware catalog in the data folder, filled with the shipped
    // firmware as start-up fills it.
    std::unique_ptr<fwup::FilesystemFirmwareCatalog> openCatalog() const
    {
        auto catalog =
            std::make_unique<fwup::FilesystemFirmwareCatalog>(QDir(dataFolder() + QStringLiteral("/catalog")));
        fwup::loadShippedFirmware(*catalog, applicationFolder());
        return catalog;
    }

    // Selects the latest firmware on offer and ticks the machine, as the
    // window's timer does, until it leaves the installation (false when it
    // is still installing after limitMs).
    static bool installLatest(fwup::FirmwareUpdateStateMachine &machine, int limitMs)
    {
        if (!machine.selectLatestFirmware())
            return false;
        return processEventsUntil(
            [&machine] {
                machine.tick();
                const auto state = machine.state();
                return state != fwup::FirmwareUpdateStateMachine::EXTRACTING_FIRMWARE
                    && state != fwup::FirmwareUpdateStateMachine::INSTALLING_FIRMWARE;
            },
            limitMs);
    }

    // The accessory holds the package's two images, both files closed, was
    // restarted once, and came back where its restart put it, running the
    // package's version.
    static void expectInstalled(const SimulatedBrundAccessory &accessory, const BrundPackage &contents)
    {
        using Putter = fwup::ToskarFilePutter;
        EXPECT_EQ(accessory.storedFile(Putter::FILE_ID_CPUAPP), toVector(contents.appImage));
        EXPECT_EQ(accessory.storedFile(Putter::FILE_ID_CPUNET), toVector(contents.netImage));
        EXPECT_TRUE(accessory.fileClosed(Putter::FILE_ID_CPUAPP));
        EXPECT_TRUE(accessory.fileClosed(Putter::FILE_ID_CPUNET));
        EXPECT_EQ(accessory.restarts(), 1);
        const auto identity = fwup::globalRegistry<fwup::DetectorIdentifier>().at(0)->identify(accessory.location());
        ASSERT_NE(identity, nullptr);
        EXPECT_EQ(identity->components(),
                  (fwup::ComponentVersions{{fwup::ComponentKey::kAccessoryApplication, contents.version}}));
    }

    // Every TEST-ONLY secret the settings hold, as text a log line could show.
    static QStringList secretTexts()
    {
        QStringList texts;
        for (const int model : {1, 2}) {
            for (const QByteArray &id : {brundAppBlockId(model), brundNetBlockId(model)}) {
                for (const bool primary : {true, false})
                    texts << QString::fromLatin1(testBrundBlockKey(primary, id))
                          << QString::fromLatin1(testBrundBlockKey(primary, id).toHex());
                texts << QString::fromLatin1(qyb::testPrefix(id)) << QString::fromLatin1(qyb::testSuffix(id));
            }
            texts << QString::fromLatin1(testBrundPassword(model))
                  << QString::fromLatin1(testBrundPassword(model).toHex());
        }
        return texts;
    }

private:
    QTemporaryDir root_;
    RegistryGuard registries_;
    bool hadTempVariable_ = false;
    QByteArray savedTempVariable_;
};

} // namespace quu::test

// The Brund family registration: listed before main runs without touching a
// registry; run, it fills exactly the registries of the family, in order, with
// components that behave as their arguments say; its block keys come from the
// settings, from the set the configuration chooses.

#include "support/app/brund_family_fixture.h"

#include "app/application_initialisers.h"
#include "app/detector_readiness_checker.h"
#include "core/global_registry.h"
#include "core/system_identity.h"
#include "device/identify/brund_identifier.h"
#include "device/link/hid_connection_mechanism_factory.h"
#include "device/locate/hid_detector_locator.h"
#include "firmware/brund_catalog_manager.h"
#include "firmware/bt_software_firmware_version_checker.h"
#include "firmware/legacy_system_update.h"
#include "firmware/toskar_firmware_catalog_file.h"
#include "firmware/toskar_firmware_image_extractor.h"
#include "firmware/toskar_system_update.h"
#include "support/log_capture.h"
#include "update/brund_system_updater.h"
#include "update/toskar_firmware_file_parser.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace quu::test;
using fwup::globalRegistry;

using InitialiserFunction = void (*)(const fwup::ApplicationConfiguration &);

// Number of entries in the global registry of `Interface`, as an int so that vectors of counts
// compare directly.
template <typename Interface>
int registered()
{
    return static_cast<int>(globalRegistry<Interface>().size());
}

// Every registry of the program, counted.
std::vector<int> registrySizes()
{
    // Twelve counts in a fixed order; kFamilySizes and the all-zero check below depend on this
    // order.
    return {registered<fwup::DetectorLocator>(),           registered<fwup::DetectorIdentifier>(),
            registered<fwup::DetectorUpdater>(),           registered<fwup::DetectorVersionChecker>(),
            registered<fwup::FirmwareFileParser>(),        registered<fwup::FirmwareImageExtractor>(),
            registered<fwup::FirmwareVersionChecker>(),    registered<fwup::RemoteFirmwareLocator>(),
            registered<fwup::DetectorReadinessChecker>(),  registered<fwup::ConnectionMechanismFactory>(),
            registered<fwup::CorblePasswordGenerator>(),   registered<fwup::ICatalogManager>()};
}

// What the family registers, in the order of registrySizes().
const std::vector<int> kFamilySizes = {1, 1, 2, 0, 2, 2, 2, 0, 0, 1, 1, 1};

TEST(BrundFamilyListingTest, TheProgramsInitialiserListHoldsTheFamilyOnceAndNoRegistryIsTouched)
{
    // This executable links the application library as the program does.
    const auto &initialisers = fwup::applicationInitialisers();
    ASSERT_FALSE(initialisers.empty());
    int family = 0;
    for (const fwup::ApplicationInitialiser &initialiser : initialisers) {
        // target() gives null when the stored callable is not a plain function pointer of this
        // type, such as a lambda, so only plain-function entries can match.
        const auto *target = initialiser.target<InitialiserFunction>();
        if (target && *target == &fwup::initialiseBrundFamily)
            ++family;
    }
    EXPECT_EQ(family, 1);
    // Being listed must not register anything: every count is still zero until the list is run.
    EXPECT_EQ(registrySizes(), std::vector<int>(12, 0));
}

class BrundFamilyRegistrationTest : public BrundFamilyFixture
{
protected:
    // Runs the program's initialiser list, as start-up does.
    void runInitialisers(bool primaryKeySet = true)
    {
        fwup::ApplicationConfiguration configuration;
        configuration.dataDir = QDir(dataFolder());
        configuration.primaryKeySet = primaryKeySet;
        // Keys and data folder are read from the configuration at this point, so settings must be
        // in place before the call.
        fwup::runApplicationInitialisers(
            [&configuration](const fwup::ApplicationInitialiser &initialiser) { initialiser(configuration); });
    }

    template <typename Implementation, typename Interface>
    static QSharedPointer<Implementation> at(int index)
    {
        const auto list = globalRegistry<Interface>();
        // Out of range yields a null pointer, so the caller's ASSERT_TRUE fails instead of reading
        // past the list.
        if (index >= list.size())
            return {};
        // Null as well when the entry is not of `Implementation`, which is how the checks below
        // test the concrete type at each index.
        return list.at(index).template dynamicCast<Implementation>();
    }

    static std::vector<std::unique_ptr<fwup::IFirmwareCatalogFile>> parse(int parser, const QString &path)
    {
        return globalRegistry<fwup::FirmwareFileParser>().at(parser)->parse(path);
    }
};

TEST_F(BrundFamilyRegistrationTest, FillsExactlyTheFamilysRegistriesInOrder)
{
    LogCapture log;
    runInitialisers();

    // Registration must also run without warnings when every key setting is good.
    EXPECT_EQ(registrySizes(), kFamilySizes);
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join('\n').toStdString();

    const auto locator = at<fwup::HidDetectorLocator, fwup::DetectorLocator>(0);
    ASSERT_TRUE(locator);
    // The locator must be built with these exact ids; other devices are not located.
    EXPECT_EQ(locator->vendorId(), 0x2B5D);
    EXPECT_EQ(locator->productId(), 0x1032);
    EXPECT_TRUE((at<fwup::BrundIdentifier, fwup::DetectorIdentifier>(0)));
    EXPECT_TRUE((at<fwup::BrundSystemUpdater, fwup::DetectorUpdater>(0)));
    EXPECT_TRUE((at<fwup::BrundSystemUpdater, fwup::DetectorUpdater>(1)));
    // Indices 0 and 1 in each of these registries hold the two models' components, model 1 first.
    for (int i : {0, 1}) {
        EXPECT_TRUE((at<fwup::ToskarFirmwareFileParser, fwup::FirmwareFileParser>(i))) << i;
        EXPECT_TRUE((at<fwup::ToskarFirmwareImageExtractor, fwup::FirmwareImageExtractor>(i))) << i;
        EXPECT_TRUE((at<fwup::BtSoftwareFirmwareVersionChecker, fwup::FirmwareVersionChecker>(i))) << i;
    }
    EXPECT_TRUE((at<fwup::HidConnectionMechanismFactory, fwup::ConnectionMechanismFactory>(0)));
    EXPECT_TRUE((at<fwup::BrundCorblePasswordGenerator, fwup::CorblePasswordGenerator>(0)));
    EXPECT_TRUE((at<fwup::BrundCatalogManager, fwup::ICatalogManager>(0)));
}

TEST_F(BrundFamilyRegistrationTest, VersionCheckersLimitTypes8And9To371)
{
    runInitialisers();
    struct Case
    {
        int checker;
        fwup::DetectorType type;
        fwup::Version version;
        fwup::VersionCheckResult expected;
    };
    // Checker 0 handles model 1 and checker 1 model 2; each supports up to 3.7.1, calls a later
    // version newer than supported, and is not applicable to the other model.
    const Case cases[] = {
        {0, fwup::BRUND_MODEL_1, {3, 7, 1}, fwup::VersionCheckResult::SUPPORTED},
        {0, fwup::BRUND_MODEL_1, {3, 7, 2}, fwup::VersionCheckResult::NEWER_THAN_SUPPORTED},
        {0, fwup::BRUND_MODEL_2, {3, 7, 2}, fwup::VersionCheckResult::NOT_APPLICABLE},
        {1, fwup::BRUND_MODEL_2, {3, 7, 1}, fwup::VersionCheckResult::SUPPORTED},
        {1, fwup::BRUND_MODEL_2, {3, 8, 0}, fwup::VersionCheckResult::NEWER_THAN_SUPPORTED},
        {1, fwup::BRUND_MODEL_1, {3, 8, 0}, fwup::VersionCheckResult::NOT_APPLICABLE},
    };
    for (const Case &c : cases) {
        // Only the application component's version is given, since that is what the checkers are
        // asked about here.
        const fwup::ComponentVersions versions{{fwup::ComponentKey::kAccessoryApplication, c.version}};
        EXPECT_EQ(globalRegistry<fwup::FirmwareVersionChecker>().at(c.checker)->check(c.type, versions), c.expected)
            << "checker " << c.checker << " type " << c.type << ' ' << fwup::versionToString(c.version).toStdString();
    }
}

TEST_F(BrundFamilyRegistrationTest, TheUpdatersTakeJobsOfTypes8And9)
{
    runInitialisers();
    // An update that is no two-core update: the updater of the identity's type
    // shows that it took the job up (and then declines it); the other stays silent.
    const fwup::LegacySystemUpdate update(QString(), {});
    for (const fwup::DetectorType type : {fwup::BRUND_MODEL_1, fwup::BRUND_MODEL_2}) {
        const fwup::BrundSystemIdentity identity({1, 4, 2}, 3, kAccessorySerial, type, true);
        for (int i : {0, 1}) {
            const auto updater = globalRegistry<fwup::DetectorUpdater>().at(i);
            QSignalSpy progress(updater.data(), &fwup::DetectorUpdater::updateProgress);
            EXPECT_FALSE(updater->startUpdate(identity, QStringLiteral("HID::0x2b5d::0x1032::/dev/none"), update));
            // Expects one progress signal when the updater's index matches the model, else none:
            // for BRUND_MODEL_2, updater 1 gives 1 == 1 and one signal, updater 0 gives none.
            EXPECT_EQ(progress.count(), i == (type == fwup::BRUND_MODEL_1 ? 0 : 1) ? 1 : 0)
                << "updater " << i << " type " << type;
        }
    }
}

TEST_F(BrundFamilyRegistrationTest, OnlyAQy26IsIdentifiedAndBothAreRecordedInTheDataFolder)
{
    runInitialisers();
    const auto qy26 = plugInAccessory(QStringLiteral("hidraw0"), 2);
    const auto qy21 = plugInAccessory(QStringLiteral("hidraw1"), 1);
    // A serial of its own, so the two accessories can be told apart in the index.
    qy21->setSerialNumber({0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
                           0xB0});

    const QStringList locations = globalRegistry<fwup::DetectorLocator>().at(0)->locate();
    // Both accessories are located, in the order they were plugged in, even though only one can be
    // identified.
    EXPECT_EQ(locations, (QStringList{qy26->location(), qy21->location()}));
    const auto identifier = globalRegistry<fwup::DetectorIdentifier>().at(0);
    const auto identity = identifier->identify(qy26->location());
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->detectorType(), fwup::BRUND_MODEL_2);
    // The QY21 is not identified, yet the index below still records it.
    EXPECT_EQ(identifier->identify(qy21->location()), nullptr);

    const QByteArray index = readWholeFile(QDir(dataFolder()).filePath(QStringLiteral("brund_index.json")));
    EXPECT_TRUE(index.contains(kAccessorySerial.toLatin1())) << index.toStdString();
    // The QY21's serial appears as lowercase hexadecimal of the bytes set above, next to its model
    // name.
    EXPECT_TRUE(index.contains("a1a2a3a4a5a6a7a8a9aaabacadaeafb0")) << index.toStdString();
    EXPECT_TRUE(index.contains("qy_21")) << index.toStdString();
}

// Each model's parser and extractor open that model's packages only: model 1
// then model 2, each with its own two keys.
TEST_F(BrundFamilyRegistrationTest, ParsersAndExtractorsOpenTheirOwnModelsPackages)
{
    runInitialisers();
    for (const int model : {1, 2}) {
        BrundPackage contents;
        contents.model = model;
        const QString path = shipPackage(contents, QStringLiteral("model-%1.qyb").arg(model));
        // Registry index of each model's components: model 1 gives own 0 and other 1, model 2
        // gives own 1 and other 0.
        const int own = model - 1;
        const int other = 1 - own;

        auto entries = parse(own, path);
        ASSERT_EQ(entries.size(), 2u) << "one entry per hardware version; model " << model;
        // The other model's parser must return no entries, not fail.
        EXPECT_TRUE(parse(other, path).empty()) << model;
        const auto *entry = dynamic_cast<const fwup::ToskarFirmwareCatalogFile *>(entries.back().get());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->productType(), model == 1 ? fwup::BRUND_MODEL_1 : fwup::BRUND_MODEL_2);

        const auto &extractors = globalRegistry<fwup::FirmwareImageExtractor>();
        // The other model's extractor refuses the entry by returning null.
        EXPECT_EQ(extractors.at(other)->extract(*entry), nullptr) << model;
        const std::unique_ptr<fwup::ISystemUpdate> update = extractors.at(own)->extract(*entry);
        const auto *twoCore = dynamic_cast<const fwup::ToskarSystemUpdate *>(update.get());
        ASSERT_NE(twoCore, nullptr) << model;
        // The extractor writes each core's image to a file; both files must hold exactly the
        // shipped images.
        EXPECT_EQ(readWholeFile(twoCore->componentUpdate().cpuAppFile().fileName()), contents.appImage);
        EXPECT_EQ(readWholeFile(twoCore->componentUpdate().cpuNetFile().fileName()), contents.netImage);
    }
}

// primaryKeySet chooses the set: a package of the other set is not opened.
TEST_F(BrundFamilyRegistrationTest, TheKeySetFlagChoosesTheKeys)
{
    for (const bool primary : {true, false}) {
        // Scoped to the loop body, so it ends after each pass, before the next registration with
        // the other key set.
        RegistryGuard fresh;
        runInitialisers(primary);
        for (const bool packageSet : {true, false}) {
            BrundPackage contents;
            contents.primaryKeySet = packageSet;
            const QString path =
                shipPackage(contents, QStringLiteral("%1.qyb").arg(packageSet ? "primary" : "secondary"));
            // Index 1 is the model 2 parser: two entries when package and registration use the
            // same set, none otherwise.
            EXPECT_EQ(parse(1, path).size(), packageSet == primary ? 2u : 0u)
                << "registered with the " << (primary ? "primary" : "secondary") << " set";
        }
    }
}

struct BadKeyCase
{
    const char *name;
    // Null: no setting at all.
    QString value;
    const char *problem;
};

// A key that cannot be used closes that model's packages only; registration
// goes on, and one warning names the setting but never shows what it holds.
TEST_F(BrundFamilyRegistrationTest, AMissingOrMalformedKeyClosesOnlyItsModelsPackages)
{
    // Hex text of the test key; its 64 characters give the short and long cases their lengths.
    const QString good = QString::fromLatin1(testBrundBlockKey(true, "BRUNDN02").toHex());
    const BadKeyCase cases[] = {
        {"absent", QString(), "missing"},
        {"empty", QStringLiteral(""), "missing"},
        {"one byte short", good.left(62), "malformed"},
        {"one byte long", good + QStringLiteral("ab"), "malformed"},
        {"not hexadecimal", QStringLiteral("TEST-ONLY-not-hex-").leftJustified(64, QLatin1Char('z')), "malformed"},
        {"raw key text", QString::fromLatin1(testBrundBlockKey(true, "BRUNDN02")), "malformed"},
    };
    BrundPackage qy21;
    qy21.model = 1;
    const QString qy21Path = shipPackage(qy21, QStringLiteral("qy21.qyb"));
    const QString qy26Path = shipPackage(BrundPackage(), QStringLiteral("qy26.qyb"));
    const QString setting = blockKeySetting(true, "BRUNDN02");

    // An entry of the QY26 package, as an earlier run with the key would have listed it.
    const fwup::ToskarFirmwareFileParser keyed(fwup::BRUND_MODEL_2, qyb::blockId("BRUNDA02"), qyb::blockId("BRUNDN02"),
                                               qyb::blockKey(testBrundBlockKey(true, "BRUNDA02")),
                                               qyb::blockKey(testBrundBlockKey(true, "BRUNDN02")));
    const auto listed = keyed.parse(qy26Path);
    ASSERT_FALSE(listed.empty());

    for (const BadKeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before registration, since the keys are read when the initialisers run.
        setSetting(setting, c.value);
        RegistryGuard fresh;
        QStringList warnings;
        {
            LogCapture registration;
            runInitialisers();
            warnings = registration.warnings();
        }
        // Exactly one warning per bad key, naming the setting and whether it is missing or
        // malformed.
        ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
        EXPECT_TRUE(warnings[0].contains(setting)) << warnings[0].toStdString();
        EXPECT_TRUE(warnings[0].contains(QLatin1String(c.problem))) << warnings[0].toStdString();

        LogCapture log;
        // A bad key still registers every component; only the affected model's packages stay
        // closed.
        EXPECT_EQ(registrySizes(), kFamilySizes);
        EXPECT_TRUE(parse(1, qy26Path).empty());
        // The entry listed with the right key is refused too, and the next check confirms that
        // nothing is left in temporary files.
        EXPECT_EQ(globalRegistry<fwup::FirmwareImageExtractor>().at(1)->extract(*listed.front()), nullptr);
        EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(' ').toStdString();
        EXPECT_EQ(parse(0, qy21Path).size(), 2u) << "the other model is untouched";

        for (const QString &line : warnings + log.lines()) {
            // Skipped for the absent and empty cases, which have no text to look for; the good
            // key's hex must never appear in any case.
            EXPECT_FALSE(!c.value.isEmpty() && line.contains(c.value)) << line.toStdString();
            EXPECT_FALSE(line.contains(good, Qt::CaseInsensitive)) << line.toStdString();
        }
    }
}

} // namespace

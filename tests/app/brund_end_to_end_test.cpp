// The program's road end to end, with its own components: the family
// registered from the TEST-ONLY secrets of the program's settings file, a
// package shipped in the application folder parsed into the catalog of a
// temporary data folder, the firmware-update state machine, and a simulated
// accessory behind the test hidapi. The updaters' waits are scaled down.

#include "support/app/brund_family_fixture.h"

#include "core/system_identity.h"
#include "support/app/state_machine_fakes.h"
#include "support/log_capture.h"
#include "update/toskar_file_putter.h"

#include <gtest/gtest.h>

namespace {

using namespace quu::test;
using Machine = fwup::FirmwareUpdateStateMachine;
using Putter = fwup::ToskarFilePutter;
using Restart = SimulatedBrundAccessory::RestartScript;

// Generous: the whole run takes well under a second with scaled timings.
constexpr int kInstallLimitMs = 30000;

class BrundEndToEndTest : public BrundFamilyFixture
{
protected:
    static void registerFamily(const QString &dataFolder, bool primaryKeySet)
    {
        fwup::registerBrundFamily(QDir(dataFolder), primaryKeySet, fastComponentUpdaterTimings());
    }

    // Starts the machine and ticks it once, as the window does.
    static void startSearch(Machine &machine)
    {
        machine.start();
        machine.tick();
    }
};

class BrundEndToEndKeySetTest : public BrundEndToEndTest, public ::testing::WithParamInterface<bool>
{
};

// The package of the chosen key set is offered and installed; the one
// encrypted under the other set is never offered.
TEST_P(BrundEndToEndKeySetTest, AShippedPackageIsOfferedToAQy26AndInstalled)
{
    const bool primary = GetParam();
    registerFamily(dataFolder(), primary);
    BrundPackage chosen;
    chosen.primaryKeySet = primary;
    BrundPackage otherSet;
    otherSet.primaryKeySet = !primary;
    otherSet.version = {3, 6, 0};
    otherSet.appImage = qyb::patternBytes(1800, 7);
    otherSet.netImage = qyb::patternBytes(900, 8);
    shipPackage(chosen, QStringLiteral("qy26.qyb"));
    shipPackage(otherSet, QStringLiteral("qy26-other-key-set.qyb"));

    LogCapture log;
    const auto catalog = openCatalog();
    Restart restart;
    restart.softwareVersion = std::array<std::uint8_t, 3>{3, 7, 1};
    const auto accessory = plugInQy26(restart);
    Machine machine(catalog.get());
    const StateSignalLog states(machine);

    startSearch(machine);
    ASSERT_EQ(machine.state(), Machine::AWAIT_FIRMWARE_SELECTION) << log.joined().toStdString();
    ASSERT_NE(machine.identity(), nullptr);
    EXPECT_EQ(machine.identity()->detectorType(), fwup::BRUND_MODEL_2);
    EXPECT_EQ(machine.identity()->components(), appVersions(1, 4, 2));
    const QList<Machine::AvailableFirmware> offered = machine.availableFirmware();
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0].versions, appVersions(3, 7, 1));
    EXPECT_FALSE(offered[0].needsDownload);
    EXPECT_TRUE(machine.isFirmwareVersionSupported(offered[0].versions));

    ASSERT_TRUE(installLatest(machine, kInstallLimitMs));
    EXPECT_EQ(Machine::stateName(machine.state()).toStdString(), "SUCCEEDED") << log.joined().toStdString();
    EXPECT_EQ(states.changes(),
              (std::vector<Machine::State>{Machine::SEARCHING_FOR_DETECTOR, Machine::AWAIT_FIRMWARE_SELECTION,
                                           Machine::EXTRACTING_FIRMWARE, Machine::INSTALLING_FIRMWARE,
                                           Machine::SUCCEEDED}));
    expectInstalled(*accessory, chosen);

    // The only warning: the QY21 extractor, asked first, declines the QY26 entry.
    const QStringList warnings = log.warnings();
    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Could not extract toskar component firmware for file")))
        << warnings[0].toStdString();
    for (const QString &line : log.lines()) {
        for (const QString &secret : secretTexts())
            ASSERT_FALSE(line.contains(secret, Qt::CaseInsensitive)) << "a secret in the log: " << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(KeySets, BrundEndToEndKeySetTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "PrimaryKeys" : "SecondaryKeys");
                         });

struct AfterResetCase
{
    const char *name;
    Restart restart;
};

Restart neverComesBack()
{
    Restart restart;
    restart.comesBack = false;
    return restart;
}

// Comes back still running the version it ran before the images were put.
Restart comesBackUnchanged()
{
    return Restart();
}

TEST_F(BrundEndToEndTest, AnAccessoryThatFailsAfterItsResetEndsFailedWithNothingLeftBehind)
{
    const AfterResetCase cases[] = {
        {"never comes back", neverComesBack()},
        {"comes back running the old version", comesBackUnchanged()},
    };
    const BrundPackage contents;
    shipPackage(contents, QStringLiteral("qy26.qyb"));
    for (const AfterResetCase &c : cases) {
        SCOPED_TRACE(c.name);
        RegistryGuard fresh;
        registerFamily(dataFolder(), true);
        LogCapture log;
        const auto catalog = openCatalog();
        const auto accessory = plugInQy26(c.restart);
        Machine machine(catalog.get());
        const StateSignalLog states(machine);

        startSearch(machine);
        ASSERT_EQ(machine.state(), Machine::AWAIT_FIRMWARE_SELECTION) << log.joined().toStdString();
        ASSERT_TRUE(installLatest(machine, kInstallLimitMs));

        EXPECT_EQ(Machine::stateName(machine.state()).toStdString(), "FAILED") << log.joined().toStdString();
        EXPECT_EQ(states.lastMessage(), QStringLiteral("Error while updating"));
        EXPECT_EQ(accessory->restarts(), 1);
        EXPECT_EQ(accessory->storedFile(Putter::FILE_ID_CPUAPP), toVector(contents.appImage));
        EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(' ').toStdString();
    }
}

TEST_F(BrundEndToEndTest, AQy21PackageIsCataloguedButAQy21IsNeverIdentified)
{
    registerFamily(dataFolder(), true);
    BrundPackage qy21Package;
    qy21Package.model = 1;
    shipPackage(qy21Package, QStringLiteral("qy21.qyb"));
    const auto catalog = openCatalog();

    const fwup::BrundSystemIdentity qy21({1, 4, 2}, 3, kAccessorySerial, fwup::BRUND_MODEL_1, true);
    const auto listed = catalog->findFirmware(qy21);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->componentVersions(), appVersions(3, 7, 1));

    const auto accessory = plugInAccessory(QStringLiteral("hidraw0"), 1);
    Machine machine(catalog.get());
    startSearch(machine);
    processEventsUntil(
        [&machine] {
            machine.tick();
            return false;
        },
        200);
    EXPECT_EQ(Machine::stateName(machine.state()).toStdString(), "SEARCHING_FOR_DETECTOR");
    EXPECT_EQ(machine.identity(), nullptr);
    EXPECT_EQ(accessory->restarts(), 0);
    EXPECT_TRUE(accessory->storedFile(Putter::FILE_ID_CPUAPP).empty());
    // Met, recorded, and not reported.
    const QByteArray index = readWholeFile(QDir(dataFolder()).filePath(QStringLiteral("brund_index.json")));
    EXPECT_TRUE(index.contains("qy_21")) << index.toStdString();
}

} // namespace

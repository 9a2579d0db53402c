// One whole install at the program's own timings: the family registered by
// the program's initialiser list with the defaults, a shipped package, the
// state machine and a simulated QY26. About 45 s of the updater's holds and
// ramps, plus the transfer; it runs under its own CTest label.

#include "support/app/brund_family_fixture.h"

#include "app/application_initialisers.h"
#include "support/app/state_machine_fakes.h"
#include "support/log_capture.h"
#include "update/toskar_file_putter.h"

#include <gtest/gtest.h>

namespace {

using namespace quu::test;
using Machine = fwup::FirmwareUpdateStateMachine;
using Putter = fwup::ToskarFilePutter;

// The defaults hold about 45 s; a loaded machine under the sanitizers may take
// a good deal longer.
constexpr int kInstallLimitMs = 240000;

using BrundRealTimingsTest = BrundFamilyFixture;

TEST_F(BrundRealTimingsTest, AQy26IsUpdatedAtTheDefaultTimings)
{
    fwup::ApplicationConfiguration configuration;
    configuration.dataDir = QDir(dataFolder());
    fwup::runApplicationInitialisers(
        [&configuration](const fwup::ApplicationInitialiser &initialiser) { initialiser(configuration); });
    const BrundPackage contents;
    shipPackage(contents, QStringLiteral("qy26.qyb"));

    LogCapture log;
    const auto catalog = openCatalog();
    SimulatedBrundAccessory::RestartScript restart;
    restart.softwareVersion = std::array<std::uint8_t, 3>{3, 7, 1};
    const auto accessory = plugInQy26(restart);
    Machine machine(catalog.get());
    machine.start();
    machine.tick();
    ASSERT_EQ(machine.state(), Machine::AWAIT_FIRMWARE_SELECTION) << log.joined().toStdString();

    ASSERT_TRUE(installLatest(machine, kInstallLimitMs));
    EXPECT_EQ(Machine::stateName(machine.state()).toStdString(), "SUCCEEDED") << log.joined().toStdString();
    EXPECT_EQ(accessory->storedFile(Putter::FILE_ID_CPUAPP), toVector(contents.appImage));
    EXPECT_EQ(accessory->storedFile(Putter::FILE_ID_CPUNET), toVector(contents.netImage));
    EXPECT_EQ(accessory->restarts(), 1);
    EXPECT_EQ(machine.installPercent(), 100);
}

} // namespace

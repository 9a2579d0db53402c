// The detector search of the firmware-update state machine with the real HID
// locator and Brund identifier in the registries, against simulated
// accessories plugged into and unplugged from the test hidapi.

#include "app/firmware_update_state_machine.h"
#include "core/global_registry.h"
#include "device/identify/brund_identifier.h"
#include "device/identify/detector_identifier.h"
#include "device/locate/detector_locator.h"
#include "device/link/hid_connection_mechanism_factory.h"
#include "device/locate/hid_detector_locator.h"
#include "device/identify/identification_test_support.h"
#include "firmware/filesystem_firmware_catalog.h"
#include "support/registry_guard.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using quu::test::BrundPasswordsInstalled;
using quu::test::HidSimulator;
using Accessory = quu::test::SimulatedBrundAccessory;
using Machine = fwup::FirmwareUpdateStateMachine;

// Builds a 16-byte serial whose first two bytes are 0xB7 and 0x26 and whose last byte is `last`;
// the brace initialisation leaves the other bytes zero. serialEndingIn(0x01) is reported as the
// hex string b726, then 28 zeros, then 01.
std::array<std::uint8_t, 16> serialEndingIn(std::uint8_t last)
{
    std::array<std::uint8_t, 16> serial{0xB7, 0x26};
    serial[15] = last;
    return serial;
}

class DeviceSearchTest : public ::testing::Test
{
protected:
    // The body runs after every member is built, so the temporary folder already exists when the
    // identifier is given the path of its index file inside it.
    DeviceSearchTest()
    {
        // Clears any accessories an earlier test left in the simulator before the locator is
        // registered.
        HidSimulator::instance().reset();
        // Every simulated path may be opened.
        fwup::addToGlobalRegistry<fwup::DetectorLocator, fwup::HidDetectorLocator>(
            Accessory::kVendorId, Accessory::kProductId, fwup::HidDetectorLocator::AccessCheck());
        fwup::addToGlobalRegistry<fwup::DetectorIdentifier, fwup::BrundIdentifier>(
            fwup::BRUND_MODEL_2, folder.filePath(QStringLiteral("brund_index.json")),
            quu::test::fastIdentificationTimings());
        fwup::addToGlobalRegistry<fwup::ConnectionMechanismFactory, fwup::HidConnectionMechanismFactory>();
    }

    // The body runs before the members are destroyed, so the simulator is emptied while the
    // machine still exists; the registry guard is declared first and is destroyed last.
    ~DeviceSearchTest() override { HidSimulator::instance().reset(); }


    // Returns the accessory so the test can unplug it later.
    std::shared_ptr<Accessory> plugIn(const char *path, std::uint8_t model, std::uint8_t serialEnd)
    {
        auto accessory = Accessory::plugIn(path, model);
        accessory->setSerialNumber(serialEndingIn(serialEnd));
        return accessory;
    }

    quu::test::RegistryGuard registries;
    BrundPasswordsInstalled passwords;
    QTemporaryDir folder;
    fwup::FilesystemFirmwareCatalog catalog{QDir(folder.filePath(QStringLiteral("catalog")))};
    // Declared after the catalog it points to, so it is built after the catalog and destroyed
    // before it.
    Machine machine{&catalog};
};

TEST_F(DeviceSearchTest, FindsNoneOneOrSeveralAccessories)
{
    machine.start();
    machine.tick();
    EXPECT_EQ(machine.state(), Machine::SEARCHING_FOR_DETECTOR);
    EXPECT_EQ(machine.identity(), nullptr);

    const auto first = plugIn("/dev/hidraw-a", 2, 0x01);
    machine.tick();
    ASSERT_NE(machine.identity(), nullptr);
    EXPECT_EQ(machine.identity()->serialNumber(), QStringLiteral("b7260000000000000000000000000001"));
    EXPECT_EQ(machine.identity()->detectorType(), fwup::BRUND_MODEL_2);
    EXPECT_NE(machine.state(), Machine::SEARCHING_FOR_DETECTOR);
    EXPECT_NE(machine.state(), Machine::MULTIPLE_DETECTORS_FOUND);

    const auto second = plugIn("/dev/hidraw-b", 2, 0x02);
    // The machine is started again before each tick below, so each tick makes a new search over
    // the accessories now plugged in.
    machine.start();
    machine.tick();
    // With two model 2 accessories present, the search ends here instead of with one identity.
    EXPECT_EQ(machine.state(), Machine::MULTIPLE_DETECTORS_FOUND);

    first->unplug();
    machine.start();
    machine.tick();
    ASSERT_NE(machine.identity(), nullptr);
    EXPECT_EQ(machine.identity()->serialNumber(), QStringLiteral("b7260000000000000000000000000002"));

    second->unplug();
    machine.start();
    machine.tick();
    EXPECT_EQ(machine.state(), Machine::SEARCHING_FOR_DETECTOR);
    EXPECT_EQ(machine.identity(), nullptr);
}

// Only the registered system type is reported: a QY21 beside a QY26 leaves
// one system.
TEST_F(DeviceSearchTest, AQy21BesideAQy26LeavesOneSystem)
{
    plugIn("/dev/hidraw-a", 1, 0x01);
    plugIn("/dev/hidraw-b", 2, 0x02);
    machine.start();
    machine.tick();
    ASSERT_NE(machine.identity(), nullptr);
    // The serial ending in 02 belongs to the model 2 accessory on the second path, which is found
    // although the model 1 accessory was plugged in first.
    EXPECT_EQ(machine.identity()->serialNumber(), QStringLiteral("b7260000000000000000000000000002"));
    EXPECT_NE(machine.state(), Machine::MULTIPLE_DETECTORS_FOUND);
}

} // namespace

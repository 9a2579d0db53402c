// The storer and the bootloader file putter with the real relocator: the
// simulated legacy device restarts, vanishes and comes back under a new path,
// and is found again by the HID locator and the generic identifier.

#include "core/global_registry.h"
#include "device/identify/detector_identifier.h"
#include "device/locate/detector_locator.h"
#include "device/locate/hid_detector_locator.h"
#include "support/legacy_device/test_legacy_identifier.h"
#include "update/component_relocator.h"
#include "update/legacy_update_test_support.h"
#include "update/user_settings_record_storer.h"
#include "update/wqu_bootloader_file_putter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace quu::test;
using fwup::Version;
using fwup::VersionRange;
using Mode = SimulatedLegacyDevice::Mode;

// Pause between the relocator's passes, passed to it beside the timings in SetUp.
constexpr std::chrono::milliseconds kRetryInterval{20};

class LegacyRelocationTest : public LegacyDeviceTest
{
protected:
    // The registry snapshots are members, so they are taken before this body clears the
    // registries. After the clear, only the HID locator for the simulated device's vendor and
    // product ids and TestLegacyIdentifier are left to find it.
    void SetUp() override
    {
        LegacyDeviceTest::SetUp();
        fwup::globalRegistry<fwup::DetectorLocator>().clear();
        fwup::globalRegistry<fwup::DetectorIdentifier>().clear();
        fwup::addToGlobalRegistry<fwup::DetectorLocator, fwup::HidDetectorLocator>(
            SimulatedLegacyDevice::kVendorId, SimulatedLegacyDevice::kProductId,
            fwup::HidDetectorLocator::AccessCheck());
        fwup::addToGlobalRegistry<fwup::DetectorIdentifier, TestLegacyIdentifier>();
        // After a restart the device reappears under this new path. A test that ends with this
        // path therefore proves the component was located again, not reused at
        // /dev/hidraw-legacy0.
        device->setPathAfterRestart("/dev/hidraw-legacy1");
        fwup::UpdateTimings timings = fastLegacyTimings().update;
        timings.relocationProductType = {3, 100, 100};
        relocator = std::make_shared<fwup::DirectConnectionComponentRelocator>(30, kRetryInterval, timings);
    }

    fwup::GlobalRegistrySnapshot<fwup::DetectorLocator> locators_;
    fwup::GlobalRegistrySnapshot<fwup::DetectorIdentifier> identifiers_;
    std::shared_ptr<fwup::DirectConnectionComponentRelocator> relocator;
};

TEST_F(LegacyRelocationTest, TheStorerFindsTheRestartedDeviceInItsApplication)
{
    // Starting in the bootloader means the storer must restart the device and find it again in its
    // application before it can report the record stored.
    device->setMode(Mode::BOOTLOADER);
    fwup::UserSettingsRecordStorer storer(kBootloaderType, kApplicationType, fastLegacyTimings());
    // Both handlers bump the same counter, so a run that called done and fail, or either one
    // twice, fails the check after the quiet period.
    int ends = 0;
    std::optional<bool> stored;
    storer.start({{VersionRange{Version(1, 0, 0), Version(1, 9, 255)}, 3}}, Version(1, 5, 0), Version(2, 0, 0),
                 device->serialNumberText(), device->location(), relocator,
                 [&](bool value) {
                     ++ends;
                     stored = value;
                 },
                 [&] { ++ends; });
    ASSERT_TRUE(processEventsUntil([&] { return ends > 0; }, 10000));
    // Keeps pumping after the first end to show that no second handler call follows.
    runEventsFor(50);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(stored, true);
    EXPECT_EQ(storer.location(), QStringLiteral("HID::0x2b5d::0x10a7::/dev/hidraw-legacy1"));
    // The stored record holds the bytes of the last version passed to start, 2.0.0.
    EXPECT_EQ(device->storedRecords(), (std::vector<std::array<std::uint8_t, 3>>{{2, 0, 0}}));
}

TEST_F(LegacyRelocationTest, ThePutterFindsTheDeviceInItsBootloaderAndThenInItsApplication)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("fw.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A 3000-byte image of one repeated byte; it must arrive whole as a single completed put.
    const QByteArray firmware(3000, '\x5A');
    file.write(firmware);
    file.close();

    fwup::WquBootloaderFilePutter putter(kBootloaderType, kApplicationType, kFastFilePutTimeoutMs,
                                         fastLegacyTimings());
    int failures = 0;
    QString location;
    putter.start(relocator, {{SimulatedLegacyDevice::kFirmwareFileId, file.fileName()}}, device->serialNumberText(),
                 device->location(), [&](const QString &newLocation) { location = newLocation; },
                 [](fwup::ProgressPercent) {}, [&] { ++failures; }, true);
    ASSERT_TRUE(processEventsUntil([&] { return failures > 0 || !location.isEmpty(); }, 10000));
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(location, QStringLiteral("HID::0x2b5d::0x10a7::/dev/hidraw-legacy1"));
    EXPECT_EQ(device->completedPuts(SimulatedLegacyDevice::kFirmwareFileId), std::vector<QByteArray>{firmware});
    EXPECT_EQ(device->mode(), Mode::APPLICATION);
    // Two restarts: one into the bootloader for the put and one back into the application, which
    // matches the final mode checked above.
    EXPECT_EQ(device->restartCount(), 2);
}

} // namespace

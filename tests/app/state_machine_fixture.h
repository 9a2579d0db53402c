#pragma once

#include "app/firmware_update_state_machine.h"
#include "support/app/state_machine_fakes.h"
#include "support/registry_guard.h"

#include <gtest/gtest.h>

namespace quu::test {

// A machine on a scripted catalog and a manual clock, with one locator and one
// identifier registered and every other registry empty.
class StateMachineTest : public ::testing::Test
{
protected:
    using Machine = fwup::FirmwareUpdateStateMachine;

    static constexpr const char *kFirstLocation = "HID::0x2b5d::0x1032::/dev/hidraw0";
    static constexpr const char *kSecondLocation = "HID::0x2b5d::0x1032::/dev/hidraw1";
    static constexpr const char *kThirdLocation = "HID::0x2b5d::0x1032::/dev/hidraw2";
    static constexpr const char *kSerial = "QY26-0001";

    StateMachineTest()
    {
        locator = fwup::addToGlobalRegistry<fwup::DetectorLocator, FakeLocator>();
        identifier = fwup::addToGlobalRegistry<fwup::DetectorIdentifier, FakeIdentifier>();
    }

    // Puts a system at location and makes the locator report exactly locations.
    void plug(const QStringList &locations) { locator->locations = locations; }
    void addSystem(const QString &location, const QString &serial, fwup::DetectorType type = fwup::BRUND_MODEL_2)
    {
        identifier->systems.insert(location, {serial, type});
    }

    // One system at the first location with the given firmware in the catalog,
    // started and ticked once: AWAIT_FIRMWARE_SELECTION (or NO_UPDATES_AVAILABLE).
    void identifyOneSystem(const std::vector<fwup::ComponentVersions> &firmware,
                           fwup::DetectorType type = fwup::BRUND_MODEL_2)
    {
        for (const auto &versions : firmware)
            catalog.listed.push_back({QStringLiteral("/catalog/%1").arg(catalog.listed.size()), versions});
        addSystem(QString::fromLatin1(kFirstLocation), QString::fromLatin1(kSerial), type);
        plug({QString::fromLatin1(kFirstLocation)});
        machine.start();
        machine.tick();
    }

    // Registers one extractor that provides an update and one updater that accepts.
    void registerInstallers()
    {
        extractor = fwup::addToGlobalRegistry<fwup::FirmwareImageExtractor, FakeExtractor>(FakeExtractor::Mode::Provide);
        updater = fwup::addToGlobalRegistry<fwup::DetectorUpdater, FakeUpdater>(true);
    }

    // From a fresh machine to INSTALLING_FIRMWARE with the latest of two local
    // firmwares, through the installers of registerInstallers.
    void installLatest(fwup::DetectorType type = fwup::BRUND_MODEL_2)
    {
        registerInstallers();
        identifyOneSystem({appVersions(2, 0, 0), appVersions(2, 1, 0)}, type);
        ASSERT_TRUE(machine.selectLatestFirmware());
        machine.tick();
        ASSERT_EQ(machine.state(), Machine::INSTALLING_FIRMWARE);
    }

    // Puts the fixture's locator and identifier into registries a test has just emptied.
    void registerSearch()
    {
        fwup::globalRegistry<fwup::DetectorLocator>().append(locator);
        fwup::globalRegistry<fwup::DetectorIdentifier>().append(identifier);
    }

    // Runs target from IDLE to INSTALLING_FIRMWARE with one local firmware, a
    // system of the given type and new installers.
    void installOn(Machine &target, fwup::DetectorType type = fwup::BRUND_MODEL_2)
    {
        registerInstallers();
        catalog.listed = {{QStringLiteral("/catalog/0"), appVersions(2, 0, 0)}};
        identifier->systems.clear();
        addSystem(QString::fromLatin1(kFirstLocation), QString::fromLatin1(kSerial), type);
        plug({QString::fromLatin1(kFirstLocation)});
        target.start();
        target.tick();
        ASSERT_TRUE(target.selectLatestFirmware());
        target.tick();
        ASSERT_EQ(target.state(), Machine::INSTALLING_FIRMWARE);
    }

    RegistryGuard registries;
    FakeCatalog catalog;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Machine machine{&catalog, clock};
    StateSignalLog signalLog{machine};
    QSharedPointer<FakeLocator> locator;
    QSharedPointer<FakeIdentifier> identifier;
    QSharedPointer<FakeExtractor> extractor;
    QSharedPointer<FakeUpdater> updater;
};

} // namespace quu::test

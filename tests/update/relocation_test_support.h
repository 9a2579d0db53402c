#pragma once

// Registries of a relocation test: the real HID locator (wrapped to record
// when each pass ran), the real Brund identifier with fast timings and the HID
// connection factory, for the life of the object.

#include "core/global_registry.h"
#include "core/system_identity.h"
#include "device/identify/brund_identifier.h"
#include "device/identify/detector_identifier.h"
#include "device/link/connection_mechanism_factory.h"
#include "device/link/hid_connection_mechanism_factory.h"
#include "device/locate/detector_locator.h"
#include "device/locate/hid_detector_locator.h"
#include "update/update_test_support.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <vector>

namespace quu::test {

// The HID locator of the accessory, noting the time of every pass.
class RecordingLocator : public fwup::DetectorLocator
{
public:
    explicit RecordingLocator(QStringList extra = {})
        : extra_(std::move(extra))
    {
        clock_.start();
    }

    QStringList locate() override
    {
        passTimesMs.push_back(clock_.elapsed());
        return hid_.locate() + extra_;
    }

    std::vector<qint64> passTimesMs;

private:
    fwup::HidDetectorLocator hid_{SimulatedBrundAccessory::kVendorId, SimulatedBrundAccessory::kProductId,
                                  fwup::HidDetectorLocator::AccessCheck()};
    QStringList extra_;
    QElapsedTimer clock_;
};

// Claims that the system with `serial` is at `location` without asking any
// device, and notes every location it is asked about.
class PaperIdentifier : public fwup::DetectorIdentifier
{
public:
    PaperIdentifier(QString location, QString serial)
        : location_(std::move(location))
        , serial_(std::move(serial))
    {
    }

    std::unique_ptr<fwup::ISystemIdentity> identify(const QString &location) override
    {
        asked.push_back(location);
        if (location != location_)
            return nullptr;
        return std::make_unique<fwup::BrundSystemIdentity>(fwup::Version{1, 4, 2}, 3, serial_, fwup::BRUND_MODEL_2,
                                                           true);
    }

    QStringList asked;

private:
    QString location_;
    QString serial_;
};

// The registries of one relocation test; `identifier` empty: the real Brund
// identifier.
class RelocationRegistries
{
public:
    explicit RelocationRegistries(QStringList extraLocations = {},
                                  QSharedPointer<fwup::DetectorIdentifier> identifier = {})
    {
        fwup::globalRegistry<fwup::DetectorLocator>().clear();
        fwup::globalRegistry<fwup::DetectorIdentifier>().clear();
        fwup::globalRegistry<fwup::ConnectionMechanismFactory>().clear();
        locator = fwup::addToGlobalRegistry<fwup::DetectorLocator, RecordingLocator>(std::move(extraLocations));
        if (identifier)
            fwup::globalRegistry<fwup::DetectorIdentifier>().append(identifier);
        else
            fwup::addToGlobalRegistry<fwup::DetectorIdentifier, fwup::BrundIdentifier>(
                fwup::BRUND_MODEL_2, folder.filePath(QStringLiteral("brund_index.json")), fastIdentificationTimings());
        fwup::addToGlobalRegistry<fwup::ConnectionMechanismFactory, fwup::HidConnectionMechanismFactory>();
    }

    fwup::GlobalRegistrySnapshot<fwup::DetectorLocator> locators;
    fwup::GlobalRegistrySnapshot<fwup::DetectorIdentifier> identifiers;
    fwup::GlobalRegistrySnapshot<fwup::ConnectionMechanismFactory> factories;
    BrundPasswordsInstalled passwords;
    QTemporaryDir folder;
    QSharedPointer<RecordingLocator> locator;
};

// Serial number text of the simulated accessory by default.
inline const QString kAccessorySerial = QStringLiteral("0123456789abcdef1032547698badcfe");

} // namespace quu::test

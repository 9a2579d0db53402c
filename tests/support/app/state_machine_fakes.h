#pragma once

// In-process stand-ins for every component the firmware-update state machine
// reaches through the global registries, each scripted by the test and
// recording what the machine asked of it.

#include "app/detector_readiness_checker.h"
#include "app/firmware_update_state_machine.h"
#include "app/monotonic_clock.h"
#include "core/global_registry.h"
#include "core/system_identity.h"
#include "device/identify/detector_identifier.h"
#include "device/locate/detector_locator.h"
#include "firmware/detector_version_checker.h"
#include "firmware/firmware_catalog.h"
#include "firmware/firmware_downloader.h"
#include "firmware/firmware_image_extractor.h"
#include "firmware/firmware_version_checker.h"
#include "firmware/legacy_firmware_catalog_file.h"
#include "firmware/remote_firmware_locator.h"
#include "update/detector_updater.h"
#include "support/qt_printers.h"
#include "update/firmware_file_parser.h"

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace quu::test {

// Versions of an accessory firmware: only the application component.
inline fwup::ComponentVersions appVersions(std::uint8_t major, std::uint8_t minor, std::uint8_t patch)
{
    return fwup::ComponentVersions{{fwup::ComponentKey::kAccessoryApplication, fwup::Version(major, minor, patch)}};
}

class ManualClock : public fwup::MonotonicClock
{
public:
    std::int64_t nowMs() const override { return now; }
    std::int64_t now = 0;
};

class FakeLocator : public fwup::DetectorLocator
{
public:
    QStringList locate() override
    {
        ++calls;
        return locations;
    }
    QStringList locations;
    int calls = 0;
};

// Identifies the locations it was told about; the same serial at two locations
// is the same system.
class FakeIdentifier : public fwup::DetectorIdentifier
{
public:
    struct System
    {
        QString serial;
        fwup::DetectorType type = fwup::BRUND_MODEL_2;
        // When set, a clone of it is the identification, in place of an
        // accessory at version 1.0.0 with valid components.
        std::shared_ptr<const fwup::ISystemIdentity> identity;
    };

    std::unique_ptr<fwup::ISystemIdentity> identify(const QString &location) override
    {
        ++calls;
        identified.append(location);
        if (duringIdentify)
            duringIdentify(location);
        const auto found = systems.constFind(location);
        if (found == systems.constEnd())
            return nullptr;
        if (found->identity)
            return found->identity->clone();
        return std::make_unique<fwup::BrundSystemIdentity>(fwup::Version(1, 0, 0), 1, found->serial, found->type,
                                                           true);
    }

    QMap<QString, System> systems;
    // Runs inside identify, as the events processed during a real identification would.
    std::function<void(const QString &)> duringIdentify;
    QStringList identified;
    int calls = 0;
};

// Answers every system with the entries it lists; accepts additions until told
// to refuse.
class FakeCatalog : public fwup::FirmwareCatalog
{
public:
    struct Entry
    {
        QString path;
        fwup::ComponentVersions versions;
    };

    bool addOrUpdateFirmware(const fwup::IFirmwareCatalogFile &entry) override
    {
        offered.push_back(entry.componentVersions());
        if (refuseAdding)
            return false;
        if (listAdded)
            listed.push_back({entry.filePath(), entry.componentVersions()});
        return true;
    }

    std::vector<std::unique_ptr<const fwup::IFirmwareCatalogFile>> findFirmware(
        const fwup::ISystemIdentity &identity) const override
    {
        ++finds;
        std::vector<std::unique_ptr<const fwup::IFirmwareCatalogFile>> result;
        for (const Entry &entry : listed)
            result.push_back(
                std::make_unique<fwup::LegacyFirmwareCatalogFile>(entry.path, identity.detectorType(), entry.versions));
        return result;
    }

    std::vector<Entry> listed;
    std::vector<fwup::ComponentVersions> offered;
    bool refuseAdding = false;
    bool listAdded = true;
    mutable int finds = 0;
};

// An update of no components that counts the updates alive, to show when the
// machine lets go of one.
class FakeSystemUpdate : public fwup::ISystemUpdate
{
public:
    explicit FakeSystemUpdate(std::shared_ptr<int> alive = std::make_shared<int>(0)) : alive_(std::move(alive))
    {
        ++*alive_;
    }
    ~FakeSystemUpdate() override { --*alive_; }
    fwup::ComponentVersions componentVersions() const override { return {}; }

private:
    std::shared_ptr<int> alive_;
};

class FakeExtractor : public fwup::FirmwareImageExtractor
{
public:
    enum class Mode { Decline, Provide, Throw };

    explicit FakeExtractor(Mode mode) : mode(mode) {}

    std::unique_ptr<fwup::ISystemUpdate> extract(const fwup::IFirmwareCatalogFile &entry) const override
    {
        seen.push_back({entry.filePath(), entry.componentVersions()});
        if (mode == Mode::Throw)
            throw std::runtime_error("corrupt package");
        if (mode == Mode::Decline)
            return nullptr;
        auto update = std::make_unique<FakeSystemUpdate>(alive);
        lastMade = update.get();
        return update;
    }

    Mode mode;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    mutable std::vector<FakeCatalog::Entry> seen;
    mutable const fwup::ISystemUpdate *lastMade = nullptr;
};

// Accepts or declines jobs; the test emits its progress and finished signals.
class FakeUpdater : public fwup::DetectorUpdater
{
public:
    struct Job
    {
        QString serial;
        QString location;
        const fwup::ISystemUpdate *update;
    };

    explicit FakeUpdater(bool accepts) : accepts(accepts) {}

    bool startUpdate(const fwup::ISystemIdentity &identity, const QString &location,
                     const fwup::ISystemUpdate &update) override
    {
        offers.push_back({identity.serialNumber(), location, &update});
        return accepts;
    }

    bool accepts;
    std::vector<Job> offers;
};

class FakeDownloader : public fwup::FirmwareDownloader
{
public:
    FakeDownloader(const fwup::Version &detector, const fwup::Version &third, const fwup::Version &pod, int size)
        : detector(detector), third(third), pod(pod), size(size)
    {
    }

    fwup::Version detectorVersion() const override { return detector; }
    fwup::Version thirdComponentVersion() const override { return third; }
    fwup::Version podVersion() const override { return pod; }
    int expectedDownloadSize() const override { return size; }
    void startDownload() override { ++starts; }

    fwup::Version detector, third, pod;
    int size;
    int starts = 0;
};

class FakeRemoteLocator : public fwup::RemoteFirmwareLocator
{
public:
    explicit FakeRemoteLocator(bool searches) : searches(searches) {}

    bool searchForUpdates(const fwup::ISystemIdentity &) override
    {
        ++searchCalls;
        return searches;
    }
    std::unique_ptr<fwup::FirmwareDownloader> createDownloader() override { return std::move(offer); }

    bool searches;
    int searchCalls = 0;
    std::unique_ptr<FakeDownloader> offer;
};

// Finds the listed versions in any file, named by the file's path.
class FakeParser : public fwup::FirmwareFileParser
{
public:
    std::vector<std::unique_ptr<fwup::IFirmwareCatalogFile>> parse(const QString &filePath) const override
    {
        parsed.append(filePath);
        if (readsFile) {
            QFile file(filePath);
            if (file.open(QIODevice::ReadOnly))
                file.readAll();
        }
        std::vector<std::unique_ptr<fwup::IFirmwareCatalogFile>> result;
        for (const auto &versions : finds)
            result.push_back(std::make_unique<fwup::LegacyFirmwareCatalogFile>(filePath, fwup::BRUND_MODEL_2, versions));
        return result;
    }

    std::vector<fwup::ComponentVersions> finds;
    // Opens and reads every file it is given first, as the real parsers do.
    bool readsFile = false;
    mutable QStringList parsed;
};

class FakeFirmwareVersionChecker : public fwup::FirmwareVersionChecker
{
public:
    explicit FakeFirmwareVersionChecker(fwup::VersionCheckResult result) : result(result) {}
    fwup::VersionCheckResult check(fwup::DetectorType type, const fwup::ComponentVersions &) const override
    {
        askedTypes.push_back(type);
        return result;
    }
    fwup::VersionCheckResult result;
    mutable std::vector<fwup::DetectorType> askedTypes;
};

class FakeDetectorVersionChecker : public fwup::DetectorVersionChecker
{
public:
    explicit FakeDetectorVersionChecker(fwup::VersionCheckResult result) : result(result) {}
    fwup::VersionCheckResult check(const fwup::ISystemIdentity &) const override { return result; }
    fwup::VersionCheckResult result;
};

class FakeReadinessChecker : public fwup::DetectorReadinessChecker
{
public:
    FakeReadinessChecker(bool applies, int status) : applies(applies), status(status) {}
    int readiness(const QString &location) override
    {
        askedAt.append(location);
        return status;
    }
    bool appliesTo(const fwup::DetectorType &) override { return applies; }
    bool applies;
    int status;
    QStringList askedAt;
};

// Records the machine's state signals in the order they arrive, as
// "ok 1", "error 5", "entered 11 System Error", "changed 11".
class StateSignalLog
{
public:
    explicit StateSignalLog(fwup::FirmwareUpdateStateMachine &machine);

    // The states of every stateChanged so far.
    std::vector<fwup::FirmwareUpdateStateMachine::State> changes() const;
    // The message of the last stateEntered.
    QString lastMessage() const;
    void clear() { events.clear(); }

    QStringList events;
};

} // namespace quu::test

#include "update/corble_wqu_detector_updater.h"

#include "firmware/legacy_system_update.h"

#include <QDebug>
#include <QFileInfo>

#include <chrono>
#include <stdexcept>
#include <utility>

namespace fwup {

namespace {

bool isValid(const ComponentVersions &versions, int key)
{
    const auto found = versions.constFind(key);
    return found != versions.constEnd() && !found->isNone();
}

} // namespace

std::optional<int> chooseLegacyComponent(const ComponentVersions &versions)
{
    const bool first = isValid(versions, ComponentKey::kLegacyFirst);
    const bool second = isValid(versions, ComponentKey::kLegacySecond);
    if (first == second)
        return std::nullopt;
    return first ? ComponentKey::kLegacyFirst : ComponentKey::kLegacySecond;
}

// What the stages of one job need; the stages' handlers hold it.
struct CorbleWquDetectorUpdater::Job
{
    QString firmwarePath;
    QString serialNumber;
    std::function<void(unsigned char)> onProgress;
    std::function<void(const QString &)> onDone;
    std::function<void()> onFailure;
};

CorbleWquDetectorUpdater::CorbleWquDetectorUpdater(qysw::corble::ProductTypeId bootloaderProductType,
                                                   qysw::corble::ProductTypeId applicationProductType,
                                                   SettingsRecordFormatTable settingsRecordFormats,
                                                   std::int64_t filePutTimeoutMs, const LegacyUpdateTimings &timings)
    : settingsRecordFormats_(std::move(settingsRecordFormats))
    , relocator_(std::make_shared<DirectConnectionComponentRelocator>(
          30, std::chrono::milliseconds(timings.relocationRetryIntervalMs), timings.update))
    , bootloaderFilePutter_(bootloaderProductType, applicationProductType, filePutTimeoutMs, timings)
    , settingsRecordStorer_(bootloaderProductType, applicationProductType, timings)
{
}

CorbleWquDetectorUpdater::~CorbleWquDetectorUpdater() = default;

bool CorbleWquDetectorUpdater::startUpdate(const WquComponentIdentity &component, const QString &location,
                                           const ISystemUpdate &update,
                                           const std::function<void(unsigned char)> &onProgress,
                                           const std::function<void(const QString &)> &onDone,
                                           const std::function<void()> &onFailure)
{
    if (!onProgress || !onDone || !onFailure)
        throw std::invalid_argument("Handler functors can not be null");
    const auto *legacyUpdate = dynamic_cast<const LegacySystemUpdate *>(&update);
    if (!legacyUpdate)
        return false;
    if (!QFileInfo::exists(legacyUpdate->firmwarePath())) {
        qWarning() << "Caught request to perform update with non-existant firmware:" << legacyUpdate->firmwarePath();
        return false;
    }
    const ComponentVersions versions = legacyUpdate->componentVersions();
    const std::optional<int> key = chooseLegacyComponent(versions);
    if (!key) {
        qWarning() << kLegacyComponentChoiceWarning;
        return false;
    }
    const Version target = versions.value(*key);
    const Version current = component.softwareVersion.value_or(Version());

    const auto job = std::make_shared<const Job>(
        Job{legacyUpdate->firmwarePath(), component.serialNumber, onProgress, onDone, onFailure});
    // Whether the storer's outcome comes from a run of this job. Only then has
    // it seen the device, and after a restart the device may be at a new path:
    // the put has to start where the storer saw it last. An outcome given at
    // once (nothing to store, storer busy, no connection) leaves the location
    // as it was.
    const auto storerRan = std::make_shared<bool>(false);
    const auto putFirmware = [this, job, storerRan, location] {
        startBootloaderFilePut(job, *storerRan ? settingsRecordStorer_.location() : location);
    };
    settingsRecordStorer_.start(
        settingsRecordFormats_, current, target, component.serialNumber, location,
        std::shared_ptr<IComponentRelocator>(relocator_), [putFirmware](bool) { putFirmware(); },
        [putFirmware] {
            // The put goes on all the same; the device may keep a settings
            // record that the new firmware cannot read.
            qWarning() << "Failed to store the user-settings record; putting the firmware all the same";
            putFirmware();
        });
    *storerRan = true;
    return true;
}

void CorbleWquDetectorUpdater::startBootloaderFilePut(const std::shared_ptr<const Job> &job, const QString &location)
{
    bootloaderFilePutter_.start(
        std::shared_ptr<IComponentRelocator>(relocator_), {{FILE_ID_FIRMWARE, job->firmwarePath}}, job->serialNumber,
        location, [job](const QString &newLocation) { job->onDone(newLocation); },
        [job](ProgressPercent percent) { job->onProgress(percent.value()); }, [job] { job->onFailure(); }, true);
}

} // namespace fwup

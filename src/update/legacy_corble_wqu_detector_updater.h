#pragma once

#include "core/detector_type.h"
#include "core/product_type.h"
#include "core/system_identity.h"
#include "firmware/system_update.h"
#include "update/corble_wqu_detector_updater.h"
#include "update/detector_updater.h"
#include "update/legacy_update_timings.h"
#include "update/updater_status.h"
#include "update/version_range.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace fwup {

// The updater of the legacy (Wqu) detectors of one detector type: picks the
// component an update is for, lets the engine store the settings record and
// put the firmware, then identifies the system where it came back to make
// sure the same physical system returned with the expected type. The only
// updater that reports INCOMPLETE: a system whose type was only guessed may
// come back as another type, and the update then continues.
class LegacyCorbleWquDetectorUpdater : public DetectorUpdater
{
    Q_OBJECT

public:
    // `bootloaderProductType` and `applicationProductType`: what the device
    // reports while each runs; `settingsRecordFormats`: the record format of
    // each range of firmware versions; `filePutTimeoutMs`: the first wait of
    // each chunk; `speculativeUpdatesAllowed`: a speculative system that comes
    // back as another type ends INCOMPLETE rather than FAILED.
    LegacyCorbleWquDetectorUpdater(DetectorType detectorType, qysw::corble::ProductTypeId bootloaderProductType,
                                   qysw::corble::ProductTypeId applicationProductType,
                                   SettingsRecordFormatTable settingsRecordFormats, std::int64_t filePutTimeoutMs,
                                   bool speculativeUpdatesAllowed, const LegacyUpdateTimings &timings = {});
    ~LegacyCorbleWquDetectorUpdater() override;

    // Accepts a LegacySystemIdentity of this updater's detector type with a
    // LegacySystemUpdate for exactly one of its components. The identity is
    // copied: the caller may drop it at once. After a true return the result
    // always comes later from the event loop: updateProgress(false, 100),
    // then one finished.
    bool startUpdate(const ISystemIdentity &identity, const QString &location, const ISystemUpdate &update) override;

private:
    struct Job;

    // Identifies the system at its location after the update and ends the job.
    void checkAfterUpdate(const std::shared_ptr<const Job> &job, const QString &newLocation);
    // Ends the job from the event loop: (false, 100), then finished(status).
    void finish(const std::shared_ptr<const Job> &job, UpdaterStatus status);

    DetectorType detectorType_;
    bool speculativeUpdatesAllowed_;
    CorbleWquDetectorUpdater engine_;
};

} // namespace fwup

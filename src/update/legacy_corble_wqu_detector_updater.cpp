/*
 * Adapts the CorbleWquDetectorUpdater engine to the DetectorUpdater interface for one detector
 * type. startUpdate filters jobs by type and by the concrete identity and update classes, picks
 * the component, and gives the engine three callbacks: percent progress, a new location (on which
 * checkAfterUpdate re-identifies the system) and failure. Every outcome passes through finish,
 * which queues the closing signals onto the event loop. The shared Job keeps a clone of the
 * identity alive for the check.
 */
#include "update/legacy_corble_wqu_detector_updater.h"

#include "core/global_registry.h"
#include "device/identify/detector_identifier.h"
#include "firmware/legacy_system_update.h"

#include <QDebug>
#include <QMetaObject>

#include <utility>

namespace fwup {

// The job's own copy of the system it updates.
struct LegacyCorbleWquDetectorUpdater::Job
{
    // Clone of the caller's identity, compared with whatever is found after the update.
    std::unique_ptr<ISystemIdentity> identity;
    // Taken from the identity at start; together with speculativeUpdatesAllowed_ it lets a type
    // change end INCOMPLETE.
    bool speculative = false;
};

LegacyCorbleWquDetectorUpdater::LegacyCorbleWquDetectorUpdater(
    DetectorType detectorType, qysw::corble::ProductTypeId bootloaderProductType,
    qysw::corble::ProductTypeId applicationProductType, SettingsRecordFormatTable settingsRecordFormats,
    std::int64_t filePutTimeoutMs, bool speculativeUpdatesAllowed, const LegacyUpdateTimings &timings)
    : detectorType_(detectorType)
    , speculativeUpdatesAllowed_(speculativeUpdatesAllowed)
    , engine_(bootloaderProductType, applicationProductType, std::move(settingsRecordFormats), filePutTimeoutMs,
              timings)
{
}

LegacyCorbleWquDetectorUpdater::~LegacyCorbleWquDetectorUpdater() = default;

bool LegacyCorbleWquDetectorUpdater::startUpdate(const ISystemIdentity &identity, const QString &location,
                                                 const ISystemUpdate &update)
{
    // Cheapest test first: a job for another detector type is declined before any casts.
    if (identity.detectorType() != detectorType_)
        return false;
    const auto *legacyIdentity = dynamic_cast<const LegacySystemIdentity *>(&identity);
    // Both objects must be the legacy classes; anything else is declined with nothing started.
    if (!legacyIdentity || !dynamic_cast<const LegacySystemUpdate *>(&update))
        return false;
    const std::optional<int> key = chooseLegacyComponent(update.componentVersions());
    // When no single component is chosen, or the identity lacks the chosen one, the job is
    // declined with a warning and no progress is emitted.
    if (!key || !legacyIdentity->component(*key)) {
        qWarning() << kLegacyComponentChoiceWarning;
        return false;
    }

    // Emitted before the engine runs, so it comes ahead of any progress the engine reports.
    emit updateProgress(false, 0);
    // The caller's identity may be gone before the job ends (an abort): the
    // post-update check compares against a copy.
    const auto job = std::make_shared<const Job>(Job{identity.clone(), legacyIdentity->isSpeculative()});
    // The engine's own answer is returned, and each failure or check callback keeps the job alive
    // by holding its pointer.
    return engine_.startUpdate(
        *legacyIdentity->component(*key), location, update,
        [this](unsigned char percent) { emit updateProgress(true, percent); },
        [this, job](const QString &newLocation) { checkAfterUpdate(job, newLocation); },
        [this, job] { finish(job, UpdaterStatus::FAILED); });
}

void LegacyCorbleWquDetectorUpdater::checkAfterUpdate(const std::shared_ptr<const Job> &job,
                                                      const QString &newLocation)
{
    // Each registered identifier is asked in turn; the first that finds a system at the new
    // location decides.
    const QList<QSharedPointer<DetectorIdentifier>> identifiers = globalRegistry<DetectorIdentifier>();
    std::unique_ptr<ISystemIdentity> found;
    for (const QSharedPointer<DetectorIdentifier> &identifier : identifiers) {
        found = identifier->identify(newLocation);
        if (!found)
            continue;
        // Same physical system: stop looking and judge its type below.
        if (found->isSameSystem(*job->identity))
            break;
        // Another system at that location fails the job at once, without asking the remaining
        // identifiers.
        qWarning() << "After the update we found a system that isn't the same physical system.";
        finish(job, UpdaterStatus::FAILED);
        return;
    }
    if (!found) {
        // Nothing to compare with: the update cannot be shown to have worked.
        qWarning() << "After the update no system answered at" << newLocation;
        finish(job, UpdaterStatus::FAILED);
        return;
    }
    // Same type as before means the update is done.
    if (found->detectorType() == job->identity->detectorType()) {
        finish(job, UpdaterStatus::SUCCESS);
    } else if (job->speculative && speculativeUpdatesAllowed_) {
        // Reached only when the type differs, the identity was speculative and the setting allows
        // it.
        qDebug() << "Looks like the previous update was a speculative update, entering";
        finish(job, UpdaterStatus::INCOMPLETE);
    } else {
        // Any other type change fails the job, logging both type names.
        qDebug() << "Looking for" << detectorTypeName(job->identity->detectorType()) << "but found"
                 << detectorTypeName(found->detectorType());
        finish(job, UpdaterStatus::FAILED);
    }
}

void LegacyCorbleWquDetectorUpdater::finish(const std::shared_ptr<const Job> &job, UpdaterStatus status)
{
    // Queued: the engine may fail from inside startUpdate, and the state
    // machine connects to finished only after a true return.
    QMetaObject::invokeMethod(
        this,
        [this, job, status] {
            // Progress is completed before finished, so listeners see 100 even on failure.
            emit updateProgress(false, 100);
            emit finished(status);
        },
        Qt::QueuedConnection);
}

} // namespace fwup

/*
 * Implements the firmware update state machine. start() and tick() drive the search for one
 * connected system through the registered locators and identifiers. Once a system is found, its
 * readiness is checked, and the catalog entries for it, plus at most one remote offer per search,
 * become the candidates. A selection leads either to a download, whose finished slot parses the
 * file into the catalog, or straight to extraction, then to an updater whose finished signal ends
 * in SUCCEEDED, FAILED, another search, or a timed wait for an incomplete update. Every transition
 * goes through enterState, and every component is taken from the global registry at the moment it
 * is used.
 */
#include "app/firmware_update_state_machine.h"

#include "app/detector_readiness_checker.h"
#include "core/detector_type.h"
#include "core/global_registry.h"
#include "device/identify/detector_identifier.h"
#include "device/locate/detector_locator.h"
#include "firmware/detector_version_checker.h"
#include "firmware/firmware_image_extractor.h"
#include "firmware/firmware_version_checker.h"
#include "firmware/legacy_firmware_catalog_file.h"
#include "update/firmware_file_parser.h"

#include <QDebug>

#include <array>
#include <exception>

namespace fwup {
namespace {

// Must equal the number of State enumerators: both name tables are indexed by the State value, so
// their entries must stay in enum order 0 to 11.
constexpr std::size_t kStateCount = 12;

const std::array<const char *, kStateCount> kStateNames = {
    "IDLE",
    "SEARCHING_FOR_DETECTOR",
    "MULTIPLE_DETECTORS_FOUND",
    "SEARCHING_FOR_UPDATES",
    "NO_UPDATES_AVAILABLE",
    "AWAIT_FIRMWARE_SELECTION",
    "DOWNLOADING_FIRMWARE",
    "EXTRACTING_FIRMWARE",
    "INSTALLING_FIRMWARE",
    "SUCCEEDED",
    "CONTINUING_INCOMPLETE_UPDATE",
    "FAILED",
};

const std::array<const char *, kStateCount> kStateDisplayNames = {
    "Idle",
    "Searching For Detector",
    "Multiple Detectors Found",
    "Searching For Updates",
    "No Updates Available",
    "Awaiting Firmware Selection",
    "Downloading Firmware",
    "Extracting Firmware",
    "Installing Firmware",
    "Succeeded",
    "Continuing Incomplete Update",
    "Failed",
};

// The reason given when a failure comes from a missing registered component, a missing identity or
// an exception caught in tick().
const QString kSystemError = QStringLiteral("System Error");

// The candidate with the greatest versions; the earlier one wins a tie. Null
// when there is none.
const FirmwareUpdateStateMachine::FirmwareCandidate *
greatestCandidate(const std::vector<FirmwareUpdateStateMachine::FirmwareCandidate> &candidates)
{
    const FirmwareUpdateStateMachine::FirmwareCandidate *best = nullptr;
    for (const auto &candidate : candidates) {
        if (!best || compareComponentVersions(candidate.catalogFile->componentVersions(),
                                              best->catalogFile->componentVersions()) > 0)
            best = &candidate;
    }
    return best;
}

// Lets these types travel in queued signal connections and QVariant; calling this on every
// construction is harmless because registration repeats without effect.
void registerMetaTypes()
{
    qRegisterMetaType<FirmwareUpdateStateMachine::State>();
    qRegisterMetaType<FirmwareUpdateStateMachine::AvailableFirmware>();
    qRegisterMetaType<UpdaterStatus>();
}

} // namespace

// Uses a steady monotonic clock, so the incomplete-update timeout is not disturbed by wall-clock
// changes.
FirmwareUpdateStateMachine::FirmwareUpdateStateMachine(FirmwareCatalog *catalog, QObject *parent)
    : FirmwareUpdateStateMachine(catalog, std::make_shared<SteadyMonotonicClock>(), parent)
{
}

FirmwareUpdateStateMachine::FirmwareUpdateStateMachine(FirmwareCatalog *catalog,
                                                       std::shared_ptr<const MonotonicClock> clock,
                                                       QObject *parent)
    : QObject(parent), clock_(std::move(clock)), catalog_(catalog)
{
    registerMetaTypes();
}

FirmwareUpdateStateMachine::~FirmwareUpdateStateMachine() = default;

QString FirmwareUpdateStateMachine::stateName(State state)
{
    // State is unsigned, so only values of 12 and above, which can come from casts, reach the
    // fallback.
    if (state >= kStateCount)
        return QStringLiteral("?INVALID_STATE?");
    return QString::fromLatin1(kStateNames[state]);
}

QString FirmwareUpdateStateMachine::stateDisplayName(State state)
{
    if (state >= kStateCount)
        return QStringLiteral("Invalid Firmware Update State");
    return QString::fromLatin1(kStateDisplayNames[state]);
}

void FirmwareUpdateStateMachine::enterState(State newState, bool ok, const QString &reason)
{
    // Re-entering the current state emits nothing at all, so listeners never see a step from a
    // state to itself.
    if (newState == state_)
        return;
    // Captured before state_ changes, because the step signals report the state being left, while
    // stateEntered and stateChanged, emitted after the assignment, report the new one.
    const unsigned int previous = state_;
    if (ok) {
        emit stateStepOk(previous);
    } else {
        // The reason is logged only for failed steps, but every step passes it on in stateEntered.
        qDebug() << "Failed to enter state" << qUtf8Printable(stateDisplayName(newState)) << "because:" << reason;
        emit stateStepError(previous);
    }
    state_ = newState;
    emit stateEntered(newState, reason);
    emit stateChanged(newState);
}

void FirmwareUpdateStateMachine::start()
{
    switch (state_) {
    // Clearing lastLocations_ makes the next poll treat the current device list as new, so
    // identification runs again.
    case FAILED:
        // Forget what was seen, so that whatever is connected now is identified
        // even though nothing was plugged or unplugged.
        lastLocations_.clear();
        break;
    // These states keep lastLocations_, so a restart from MULTIPLE_DETECTORS_FOUND does nothing
    // new until the located list changes.
    case IDLE:
    case MULTIPLE_DETECTORS_FOUND:
    case NO_UPDATES_AVAILABLE:
        break;
    default:
        return;
    }
    enterState(SEARCHING_FOR_DETECTOR, true);
}

void FirmwareUpdateStateMachine::tick()
{
    // Identification processes pending events, so a timer may call in again
    // while a tick is still running; that call must not start a second step.
    if (ticking_)
        return;
    // Both catch clauses end normally, so the flag is cleared on every path; any exception from a
    // step turns into FAILED with the system error reason.
    ticking_ = true;
    try {
        runTick();
    } catch (const std::exception &error) {
        qWarning() << "Firmware update step failed:" << QString::fromLocal8Bit(error.what());
        enterState(FAILED, false, kSystemError);
    } catch (...) {
        qWarning() << "Firmware update step failed with an unknown error";
        enterState(FAILED, false, kSystemError);
    }
    ticking_ = false;
}

void FirmwareUpdateStateMachine::runTick()
{
    // States that wait for a signal from a downloader, locator or updater, and the final states,
    // have no work on a tick.
    switch (state_) {
    case SEARCHING_FOR_DETECTOR:
    case MULTIPLE_DETECTORS_FOUND:
    case NO_UPDATES_AVAILABLE:
    case AWAIT_FIRMWARE_SELECTION:
        pollDetectors();
        break;
    case EXTRACTING_FIRMWARE:
        extractSelectedFirmware();
        break;
    case CONTINUING_INCOMPLETE_UPDATE:
        // The limit must be strictly exceeded: an update marked incomplete at 5000 ms fails at a
        // tick reading 15001 ms, not at 15000. The poll below still runs in the same tick.
        if (clock_->nowMs() - incompleteSinceMs_ > kIncompleteUpdateLimitMs)
            enterState(FAILED, true);
        pollDetectors();
        break;
    case IDLE:
    case SEARCHING_FOR_UPDATES:
    case DOWNLOADING_FIRMWARE:
    case INSTALLING_FIRMWARE:
    case SUCCEEDED:
    case FAILED:
        break;
    }
}

// Each component is disconnected before it is dropped, so a late signal from it cannot reach a
// slot after the return to IDLE.
void FirmwareUpdateStateMachine::abort()
{
    if (updater_)
        releaseUpdater();
    if (selection_.downloader) {
        selection_.downloader->disconnect(this);
        selection_.downloader.reset();
    }
    if (remoteLocator_) {
        remoteLocator_->disconnect(this);
        remoteLocator_.reset();
    }
    identity_.reset();
    // Cleared so that a later start() identifies whatever is then connected. Candidates and the
    // selection are left as they are.
    lastLocations_.clear();
    readiness_ = 0;
    qDebug() << "Aborting update process - going idle.";
    enterState(IDLE, true);
}

void FirmwareUpdateStateMachine::pollDetectors()
{
    // Read again on every poll; an empty registry fails the run instead of searching forever.
    const auto locators = globalRegistry<DetectorLocator>();
    if (locators.isEmpty()) {
        qDebug() << "No locators available in global registry";
        enterState(FAILED, false, kSystemError);
        return;
    }
    const auto identifiers = globalRegistry<DetectorIdentifier>();
    if (identifiers.isEmpty()) {
        qDebug() << "No identifiers available in global registry";
        enterState(FAILED, false, kSystemError);
        return;
    }

    // Locations from all locators are concatenated in registry order, and the comparison below
    // depends on that order: the same devices listed in a different order count as a change.
    QStringList locations;
    for (const auto &locator : locators)
        locations.append(locator->locate());

    // Stored before anything is identified: identification processes events,
    // and a search entered from there must see the list as unchanged.
    const QStringList previous = lastLocations_;
    lastLocations_ = locations;
    if (locations == previous)
        return;

    // Every location is tried with every identifier. A result equal to the first system is
    // skipped, and only the first is compared against. Example: locations a and b; a gives X, b
    // gives X again (skipped), then b gives Y, which is the second system and ends the poll.
    std::vector<std::unique_ptr<ISystemIdentity>> found;
    for (const QString &location : locations) {
        for (const auto &identifier : identifiers) {
            std::unique_ptr<ISystemIdentity> identity = identifier->identify(location);
            if (!identity)
                continue;
            if (!found.empty() && found.front()->isSameSystem(*identity))
                continue;
            found.push_back(std::move(identity));
            if (found.size() == 1) {
                // location_ always belongs to the first system found, which becomes identity_
                // below.
                location_ = location;
            } else {
                identity_.reset();
                enterState(MULTIPLE_DETECTORS_FOUND, true);
                return;
            }
        }
    }

    if (found.empty()) {
        // Listeners of this change still see the identity that just went away.
        enterState(SEARCHING_FOR_DETECTOR, true);
        identity_.reset();
        return;
    }
    // While a selection is awaited, a change that still shows a system keeps the old identity and
    // candidates, and the new identity is discarded.
    if (state_ == AWAIT_FIRMWARE_SELECTION)
        return;

    identity_ = std::move(found.front());
    // After an incomplete update the system is back: only catalog entries are offered, so none has
    // a downloader. The latest one is extracted and installed directly, without a remote search or
    // user selection.
    if (state_ == CONTINUING_INCOMPLETE_UPDATE) {
        refreshFirmwareCandidates();
        if (!candidates_.empty() && selectLatestFirmware())
            extractSelectedFirmware();
        else
            enterState(FAILED, true);
        return;
    }
    // Done before the update search, so readiness() is current when the next state is entered.
    checkReadiness();
    startSearchForUpdates();
}

void FirmwareUpdateStateMachine::checkReadiness()
{
    // With no checker, or none applying to the type, readiness_ keeps its earlier value. When
    // several apply, the last one in registry order wins.
    const auto checkers = globalRegistry<DetectorReadinessChecker>();
    if (checkers.isEmpty()) {
        qDebug() << "No detector readiness checker available in global registry";
        return;
    }
    const DetectorType type = identity_->detectorType();
    for (const auto &checker : checkers) {
        if (checker->appliesTo(type))
            readiness_ = checker->readiness(location_);
    }
}

void FirmwareUpdateStateMachine::refreshFirmwareCandidates()
{
    candidates_.clear();
    if (!identity_)
        return;
    // Shared ownership lets copies of a candidate, such as selection_, keep the entry alive.
    for (auto &entry : catalog_->findFirmware(*identity_))
        candidates_.push_back(FirmwareCandidate{std::shared_ptr<const IFirmwareCatalogFile>(std::move(entry)), {}, {}});
}

void FirmwareUpdateStateMachine::startSearchForUpdates()
{
    refreshFirmwareCandidates();
    // Only the first locator that accepts the search is connected. The ones after it are not
    // asked, and if none accepts, the search ends at once with the catalog candidates.
    for (const auto &locator : globalRegistry<RemoteFirmwareLocator>()) {
        if (locator->searchForUpdates(*identity_)) {
            remoteLocator_ = locator;
            connect(locator.data(), &RemoteFirmwareLocator::searchFinished, this,
                    &FirmwareUpdateStateMachine::onSearchForUpdatesFinished);
            enterState(SEARCHING_FOR_UPDATES, true);
            return;
        }
    }
    concludeSearchForUpdates();
}

void FirmwareUpdateStateMachine::concludeSearchForUpdates()
{
    enterState(candidates_.empty() ? NO_UPDATES_AVAILABLE : AWAIT_FIRMWARE_SELECTION, true);
}

void FirmwareUpdateStateMachine::onSearchForUpdatesFinished()
{
    // A finished signal after abort() or a second delivery finds no locator and does nothing.
    if (!remoteLocator_)
        return;
    // Ownership moves into a shared pointer, so the candidate and a later selection share one
    // downloader.
    QSharedPointer<FirmwareDownloader> downloader(remoteLocator_->createDownloader().release());
    remoteLocator_->disconnect(this);
    remoteLocator_.reset();

    if (!downloader) {
        qInfo() << "Search for updates yielded no results";
    } else {
        const Version offered = downloader->detectorVersion();
        bool alreadyOffered = false;
        for (const auto &candidate : candidates_) {
            // The offer is dropped when a catalog candidate already has the same component 1
            // version. Example: the catalog holds component 1 at 2.3, and a download offering 2.3
            // adds nothing.
            if (candidate.catalogFile->componentVersions().value(1) == offered) {
                alreadyOffered = true;
                break;
            }
        }
        if (!alreadyOffered) {
            // The placeholder has no file path and serves only as the versions of the offer until
            // the download puts a real entry in its place.
            const ComponentVersions versions{
                {0, downloader->podVersion()}, {1, offered}, {2, downloader->thirdComponentVersion()}};
            const DetectorType type = identity_ ? identity_->detectorType() : NONE;
            auto placeholder =
                std::make_shared<const LegacyFirmwareCatalogFile>(QString(), type, versions, Version(), QString());
            candidates_.push_back(FirmwareCandidate{placeholder, {}, downloader});
        }
    }
    concludeSearchForUpdates();
}

QList<FirmwareUpdateStateMachine::AvailableFirmware> FirmwareUpdateStateMachine::availableFirmware() const
{
    QList<AvailableFirmware> offer;
    offer.reserve(static_cast<qsizetype>(candidates_.size()));
    for (const auto &candidate : candidates_) {
        AvailableFirmware firmware;
        firmware.versions = candidate.catalogFile->componentVersions();
        // True only for placeholders from a remote offer, since catalog candidates are built
        // without a downloader.
        firmware.needsDownload = !candidate.downloader.isNull();
        firmware.downloadSize = candidate.downloader ? candidate.downloader->expectedDownloadSize() : -1;
        offer.append(firmware);
    }
    return offer;
}

FirmwareUpdateStateMachine::AvailableFirmware FirmwareUpdateStateMachine::latestAvailableFirmware() const
{
    AvailableFirmware best;
    // Builds the whole list on each call and keeps a later entry only when it compares strictly
    // greater.
    for (const auto &firmware : availableFirmware()) {
        if (compareComponentVersions(firmware.versions, best.versions) > 0)
            best = firmware;
    }
    return best;
}

bool FirmwareUpdateStateMachine::isDetectorVersionSupported(const ISystemIdentity &identity) const
{
    for (const auto &checker : globalRegistry<DetectorVersionChecker>()) {
        // Any checker reporting NEWER_THAN_SUPPORTED rejects the system; every other result counts
        // as supported, and so does an empty registry.
        if (checker->check(identity) == VersionCheckResult::NEWER_THAN_SUPPORTED)
            return false;
    }
    return true;
}

bool FirmwareUpdateStateMachine::isFirmwareVersionSupported(const ComponentVersions &versions) const
{
    // Without an identified system there is no type to judge against, and no
    // installation can follow anyway.
    if (!identity_)
        return true;
    const DetectorType type = identity_->detectorType();
    for (const auto &checker : globalRegistry<FirmwareVersionChecker>()) {
        if (checker->check(type, versions) == VersionCheckResult::NEWER_THAN_SUPPORTED)
            return false;
    }
    return true;
}

bool FirmwareUpdateStateMachine::selectFirmware(const AvailableFirmware &firmware)
{
    if (state_ != AWAIT_FIRMWARE_SELECTION) {
        qDebug() << "Rejecting selection of firmware when not in" << qUtf8Printable(stateName(state_));
        return false;
    }
    for (const auto &candidate : candidates_) {
        // Matched on exact equality of all versions; the first candidate with equal versions wins.
        if (candidate.catalogFile->componentVersions() == firmware.versions) {
            selection_ = candidate;
            if (selection_.downloader)
                startDownload(selection_.downloader);
            else
                enterState(EXTRACTING_FIRMWARE, true);
            return true;
        }
    }
    qInfo() << "Rejecting selecting FW version as we don't know about it";
    return false;
}

bool FirmwareUpdateStateMachine::selectLatestFirmware()
{
    if (state_ != AWAIT_FIRMWARE_SELECTION && state_ != CONTINUING_INCOMPLETE_UPDATE) {
        qDebug() << "Rejecting selection of latest firmware when in" << qUtf8Printable(stateName(state_));
        return false;
    }
    // In CONTINUING_INCOMPLETE_UPDATE a catalog selection does not enter extraction here;
    // pollDetectors extracts it itself.
    const FirmwareCandidate *latest = greatestCandidate(candidates_);
    if (!latest) {
        qInfo() << "Can't select latest firmware, because we don't know of any firmware";
        return false;
    }
    selection_ = *latest;
    qDebug() << "Fulfilling request to select latest version";
    if (selection_.downloader)
        startDownload(selection_.downloader);
    else if (state_ == AWAIT_FIRMWARE_SELECTION)
        enterState(EXTRACTING_FIRMWARE, true);
    return true;
}

void FirmwareUpdateStateMachine::startDownload(const QSharedPointer<FirmwareDownloader> &downloader)
{
    // Failure to create the temporary file ends the run before any connection is made to the
    // downloader.
    if (!downloadFile_.open()) {
        enterState(FAILED, false, QStringLiteral("Failed to create temporary file for download. Permissions?"));
        return;
    }
    // Only the name is needed: the downloader writes the file itself. The file
    // stays until the machine is destroyed.
    downloadFile_.close();
    // Connected before the download starts, so no progress or finished signal can be missed.
    connect(downloader.data(), &FirmwareDownloader::downloadProgress, this,
            &FirmwareUpdateStateMachine::onDownloaderProgressed);
    connect(downloader.data(), &FirmwareDownloader::finished, this,
            &FirmwareUpdateStateMachine::onDownloaderFinished);
    downloader->setOutputPath(downloadFile_.fileName());
    downloader->startDownload();
    enterState(DOWNLOADING_FIRMWARE, true);
}

void FirmwareUpdateStateMachine::onDownloaderProgressed(int percent)
{
    // Kept so that downloadPercent() reports the last value after the signal.
    downloadPercent_ = percent;
    emit downloadProgress(percent);
}

void FirmwareUpdateStateMachine::failDownload(const QString &reason)
{
    qWarning() << reason;
    enterState(FAILED, false, reason);
}

void FirmwareUpdateStateMachine::onDownloaderFinished(bool success)
{
    // The downloader is dropped, but the placeholder entry stays on the selection until a matching
    // catalog entry takes its place below.
    if (selection_.downloader)
        selection_.downloader.reset();
    else
        qCritical() << "Logic error. Selected firmware doesn't have associated downloader, when it should";

    if (!success) {
        qWarning() << "Download Failed";
        enterState(FAILED, false, QStringLiteral("Download Failed"));
        return;
    }

    // Every parser reads the same file and all their entries are collected; a single entry the
    // catalog refuses fails the whole download.
    const auto parsers = globalRegistry<FirmwareFileParser>();
    if (parsers.isEmpty()) {
        failDownload(QStringLiteral("No firmware file parser registered"));
        return;
    }
    std::vector<std::unique_ptr<IFirmwareCatalogFile>> entries;
    for (const auto &parser : parsers) {
        for (auto &entry : parser->parse(downloadFile_.fileName()))
            entries.push_back(std::move(entry));
    }
    if (entries.empty()) {
        failDownload(QStringLiteral("No firmwares found in the downloaded file"));
        return;
    }
    for (const auto &entry : entries) {
        if (!catalog_->addOrUpdateFirmware(*entry)) {
            failDownload(QStringLiteral("Failed to add downloaded firmware to catalog"));
            return;
        }
    }

    // Asked again after the additions; when no entry has the wanted versions, the selection keeps
    // its current entry and extraction still follows.
    std::vector<std::unique_ptr<const IFirmwareCatalogFile>> listed;
    if (identity_)
        listed = catalog_->findFirmware(*identity_);
    if (listed.empty()) {
        failDownload(QStringLiteral("Firmware downloaded for detector is not available in catalog"));
        return;
    }
    const ComponentVersions wanted = selection_.catalogFile->componentVersions();
    for (auto &entry : listed) {
        if (entry->componentVersions() == wanted) {
            selection_.catalogFile = std::move(entry);
            break;
        }
    }
    enterState(EXTRACTING_FIRMWARE, true);
}

void FirmwareUpdateStateMachine::extractSelectedFirmware()
{
    // Extractors are tried in registry order, and the first non-null result is used; null from
    // every extractor means an invalid file.
    const auto extractors = globalRegistry<FirmwareImageExtractor>();
    if (extractors.isEmpty()) {
        enterState(FAILED, false, kSystemError);
        return;
    }
    for (const auto &extractor : extractors) {
        selection_.systemUpdate = extractor->extract(*selection_.catalogFile);
        if (selection_.systemUpdate) {
            startUpdate();
            return;
        }
    }
    enterState(FAILED, false, QStringLiteral("Invalid Firmware File"));
}

void FirmwareUpdateStateMachine::startUpdate()
{
    const auto updaters = globalRegistry<DetectorUpdater>();
    if (updaters.isEmpty()) {
        qDebug() << "There are no detecor updaters in the global registry. Config error?";
        enterState(FAILED, false, kSystemError);
        return;
    }
    if (!identity_) {
        qWarning() << "No identified system to update at" << location_;
        enterState(FAILED, false, kSystemError);
        return;
    }
    // An updater kept from an incomplete update must not drive the machine any
    // more, whichever updater takes the new job.
    if (updater_)
        releaseUpdater();
    // The first updater that accepts the job takes it; ones that decline are skipped without being
    // connected.
    for (const auto &updater : updaters) {
        if (!updater->startUpdate(*identity_, location_, *selection_.systemUpdate))
            continue;
        qDebug() << "Async update process starting";
        // Connected exactly once, however often this updater was chosen before.
        updater->disconnect(this);
        updater_ = updater;
        connect(updater.data(), &DetectorUpdater::finished, this, &FirmwareUpdateStateMachine::onUpdaterFinished);
        connect(updater.data(), &DetectorUpdater::updateProgress, this,
                &FirmwareUpdateStateMachine::onUpdaterProgressed);
        enterState(INSTALLING_FIRMWARE, true);
        return;
    }
    qWarning() << "There were no updaters capable of updating detector at" << location_;
    enterState(FAILED, false, QStringLiteral("No capable updaters"));
}

void FirmwareUpdateStateMachine::releaseUpdater()
{
    updater_->disconnect(this);
    updater_.reset();
}

void FirmwareUpdateStateMachine::onUpdaterProgressed(bool determinate, int percent)
{
    // Kept for the getters, so that the last progress can be read after the signal.
    installDeterminate_ = determinate;
    installPercent_ = percent;
    emit installProgress(determinate, percent);
}

void FirmwareUpdateStateMachine::onUpdaterFinished(UpdaterStatus status)
{
    // The updater and selection stay in place: the machine waits for the system to reappear, and
    // tick() fails the run when the limit passes. Re-identification starts only once the located
    // list changes.
    if (status == UpdaterStatus::INCOMPLETE) {
        incompleteSinceMs_ = clock_->nowMs();
        enterState(CONTINUING_INCOMPLETE_UPDATE, true);
        return;
    }
    if (updater_)
        releaseUpdater();
    // The job is over: let go of the extracted images so that their temporary
    // files go now, not at the next selection.
    selection_.systemUpdate.reset();

    if (status == UpdaterStatus::FAILED) {
        qWarning() << "The firmware installation process failed";
        enterState(FAILED, false, QStringLiteral("Error while updating"));
        return;
    }
    // A system of these types runs without its application; once that is in
    // place the system is identified again and the normal update search follows.
    const DetectorType type = identity_ ? identity_->detectorType() : NONE;
    // The stored location list is kept, so the new search identifies the system only after the
    // located list changes.
    if (type == VESK_CB_NO_APP || type == VESK_UIM_NO_APP)
        enterState(SEARCHING_FOR_DETECTOR, true);
    else
        enterState(SUCCEEDED, true);
}

} // namespace fwup

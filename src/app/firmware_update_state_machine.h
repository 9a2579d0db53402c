#pragma once

#include "app/monotonic_clock.h"
#include "core/system_identity.h"
#include "core/version.h"
#include "firmware/firmware_catalog.h"
#include "firmware/firmware_catalog_file.h"
#include "firmware/firmware_downloader.h"
#include "firmware/remote_firmware_locator.h"
#include "firmware/system_update.h"
#include "update/detector_updater.h"
#include "update/updater_status.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <cstdint>
#include <memory>
#include <vector>

namespace fwup {

// Drives one firmware update run: finds the one connected system, gathers the
// firmware on offer for it, and downloads, extracts and installs the chosen one,
// reporting every step as a state change. Failures are states, never exceptions.
// Lives on the GUI thread and is advanced by tick().
class FirmwareUpdateStateMachine : public QObject
{
    Q_OBJECT

public:
    enum State : std::uint32_t {
        IDLE = 0,
        SEARCHING_FOR_DETECTOR = 1,
        MULTIPLE_DETECTORS_FOUND = 2,
        SEARCHING_FOR_UPDATES = 3,
        NO_UPDATES_AVAILABLE = 4,
        AWAIT_FIRMWARE_SELECTION = 5,
        DOWNLOADING_FIRMWARE = 6,
        EXTRACTING_FIRMWARE = 7,
        INSTALLING_FIRMWARE = 8,
        SUCCEEDED = 9,
        CONTINUING_INCOMPLETE_UPDATE = 10,
        FAILED = 11,
    };
    Q_ENUM(State)

    // How long a continued update may wait for its system to come back.
    static constexpr std::int64_t kIncompleteUpdateLimitMs = 10000;

    // One firmware on offer. A value: copies share the three objects.
    struct FirmwareCandidate
    {
        // The catalog entry; a placeholder for remote firmware not yet downloaded.
        std::shared_ptr<const IFirmwareCatalogFile> catalogFile;
        // Set on the selection once its entry has been extracted.
        std::shared_ptr<const ISystemUpdate> systemUpdate;
        // Only for remote firmware that must be downloaded first.
        QSharedPointer<FirmwareDownloader> downloader;
    };

    // What the user interface sees of one candidate; matched back to a candidate
    // by its versions alone.
    struct AvailableFirmware
    {
        ComponentVersions versions;
        bool needsDownload = false;
        // Expected bytes of the download; -1 when nothing must be downloaded.
        int downloadSize = -1;
    };

    // The catalog is not owned and must outlive the machine.
    explicit FirmwareUpdateStateMachine(FirmwareCatalog *catalog, QObject *parent = nullptr);
    // As above, measuring the wait of a continued update on clock (not null).
    FirmwareUpdateStateMachine(FirmwareCatalog *catalog, std::shared_ptr<const MonotonicClock> clock,
                               QObject *parent = nullptr);
    ~FirmwareUpdateStateMachine() override;

    FirmwareUpdateStateMachine(const FirmwareUpdateStateMachine &) = delete;
    FirmwareUpdateStateMachine &operator=(const FirmwareUpdateStateMachine &) = delete;

    // "IDLE" ... "FAILED"; "?INVALID_STATE?" for any other value.
    static QString stateName(State state);
    // "Idle" ... "Failed"; "Invalid Firmware Update State" for any other value.
    static QString stateDisplayName(State state);

    // Begins (or begins again) the search for a system. Only from IDLE, FAILED,
    // MULTIPLE_DETECTORS_FOUND and NO_UPDATES_AVAILABLE; ignored otherwise.
    void start();
    // One step of the periodic work; meant to be called every 100 ms. Never
    // throws; a call made while a tick is running does nothing.
    void tick();
    // Lets go of every running component and returns to IDLE.
    void abort();

    State state() const { return state_; }
    // The one identified system, owned by the machine; null when there is none.
    const ISystemIdentity *identity() const { return identity_.get(); }
    // The last status of an applicable readiness checker; 0 when none answered.
    int readiness() const { return readiness_; }
    int downloadPercent() const { return downloadPercent_; }
    bool installDeterminate() const { return installDeterminate_; }
    int installPercent() const { return installPercent_; }

    // One entry per candidate, in candidate order.
    QList<AvailableFirmware> availableFirmware() const;
    // The candidate with the greatest versions (the earlier one on a tie); the
    // default value when there is none.
    AvailableFirmware latestAvailableFirmware() const;
    // False when a registered detector version checker finds the system newer
    // than this build supports.
    bool isDetectorVersionSupported(const ISystemIdentity &identity) const;
    // False when a registered firmware version checker finds these versions newer
    // than supported for the identified system; true when there is no system.
    bool isFirmwareVersionSupported(const ComponentVersions &versions) const;
    // Chooses the candidate with the given versions and goes on to its download
    // or extraction. False outside AWAIT_FIRMWARE_SELECTION or when no candidate
    // has those versions; nothing changes then.
    bool selectFirmware(const AvailableFirmware &firmware);
    // Chooses the greatest candidate and goes on to its download or extraction.
    // False outside AWAIT_FIRMWARE_SELECTION and CONTINUING_INCOMPLETE_UPDATE or
    // when there is no candidate; nothing changes then.
    bool selectLatestFirmware();

signals:
    void stateStepOk(unsigned int previousState);
    void stateStepError(unsigned int previousState);
    void stateEntered(unsigned int state, QString message);
    void stateChanged(fwup::FirmwareUpdateStateMachine::State state);
    void downloadProgress(int percent);
    void installProgress(bool determinate, int percent);

private slots:
    void onSearchForUpdatesFinished();
    void onDownloaderProgressed(int percent);
    void onDownloaderFinished(bool success);
    void onUpdaterProgressed(bool determinate, int percent);
    void onUpdaterFinished(fwup::UpdaterStatus status);

private:
    void enterState(State newState, bool ok, const QString &reason = QString());
    void runTick();
    void pollDetectors();
    void checkReadiness();
    void refreshFirmwareCandidates();
    void startSearchForUpdates();
    void concludeSearchForUpdates();
    void startDownload(const QSharedPointer<FirmwareDownloader> &downloader);
    void failDownload(const QString &reason);
    void extractSelectedFirmware();
    void startUpdate();
    void releaseUpdater();

    std::shared_ptr<const MonotonicClock> clock_;
    // When the last update reported INCOMPLETE, on clock_.
    std::int64_t incompleteSinceMs_ = 0;
    State state_ = IDLE;
    std::unique_ptr<ISystemIdentity> identity_;
    QString location_;
    int readiness_ = 0;
    std::vector<FirmwareCandidate> candidates_;
    FirmwareCandidate selection_;
    FirmwareCatalog *catalog_;
    QTemporaryFile downloadFile_;
    QSharedPointer<RemoteFirmwareLocator> remoteLocator_;
    QSharedPointer<DetectorUpdater> updater_;
    int downloadPercent_ = 0;
    bool installDeterminate_ = false;
    int installPercent_ = 0;
    QStringList lastLocations_;
    bool ticking_ = false;
};

} // namespace fwup

Q_DECLARE_METATYPE(fwup::FirmwareUpdateStateMachine::AvailableFirmware)

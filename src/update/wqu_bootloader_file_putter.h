#pragma once

#include "core/product_type.h"
#include "device/login/operator_user_login_agent.h"
#include "device/session/device_info_getters.h"
#include "qysw/protocol/control_centre.h"
#include "qysw/protocol/file_id.h"
#include "update/component_relocator.h"
#include "update/event_sequence.h"
#include "update/file_putter.h"
#include "update/legacy_device_link.h"
#include "update/legacy_update_timings.h"
#include "update/ranged_integer.h"
#include "update/reset_requesters.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <utility>

namespace fwup {

// Puts firmware files into a legacy (Wqu) device through its bootloader:
// connects, learns from the product type whether the bootloader or the
// application runs, logs in as operator, restarts the device into its
// bootloader when needed (then finds it again and logs in again), puts each
// file in turn, and, when asked, restarts the device into its application and
// finds it there. Reports one percentage over all files of a run. Everything
// runs on the GUI thread, on the putter's pump timer.
class WquBootloaderFilePutter
{
public:
    // Events of the putter's queue, handled oldest first by the pump.
    enum Event : int {
        LOGIN_BOOTLOADER = 0,
        LOGIN_APPLICATION = 1,
        CHECK_NEXT_OFFSET = 2,
        RESET_TO_BOOTLOADER = 3,
        FIND_BOOTLOADER = 4,
        FIND_APPLICATION = 5,
        RELOGIN_BOOTLOADER = 6,
        PUT_NEXT_FILE = 7,
        RESET_TO_APPLICATION = 8,
        RUN_FAILED = 9,
        RUN_SUCCEEDED = 10,
    };

    using FileList = std::list<std::pair<qysw::quenlar::FileId, QString>>;

    // Chunks of the file put.
    static constexpr std::uint16_t kChunkSizeBytes = 1024;

    // `filePutTimeoutMs`: how long the first send of each chunk waits.
    WquBootloaderFilePutter(qysw::corble::ProductTypeId bootloaderProductType,
                            qysw::corble::ProductTypeId applicationProductType, std::int64_t filePutTimeoutMs,
                            const LegacyUpdateTimings &timings = {});
    // Ends a running run without calling a handler.
    ~WquBootloaderFilePutter();

    WquBootloaderFilePutter(const WquBootloaderFilePutter &) = delete;
    WquBootloaderFilePutter &operator=(const WquBootloaderFilePutter &) = delete;

    // Puts `files` (file id, local path), in order, into the device at
    // `location`; `systemId` is the identifier by which `relocator` finds the
    // device after a restart (its serial number). Throws std::invalid_argument
    // ("Handler functor can not be null") when a handler is empty. Exactly one
    // of onSuccess (with the device's location at the end: in its application
    // after restartIntoApplication, else in its bootloader) and onFailure is
    // called per start: onFailure inside start when the run cannot begin (a
    // run under way, no connection), otherwise later from the pump, after the
    // run has ended, so the handler may start another. progress gets the
    // percentage of the bytes of all files put so far.
    void start(std::shared_ptr<IComponentRelocator> &&relocator, FileList files, const QString &systemId,
               const QString &location, const std::function<void(const QString &)> &onSuccess,
               const std::function<void(ProgressPercent)> &progress, const std::function<void()> &onFailure,
               bool restartIntoApplication);

    bool isRunning() const { return state_ != IDLE; }

private:
    enum State : int { IDLE = 0, CONNECTED = 1, RELOCATING = 2 };
    struct Run;

    void handle(int event, const std::shared_ptr<const Run> &run);
    void relocate(const Run &run, bool toApplication);
    void reportProgress(const Run &run, const QString &path, int filePercent) const;
    // Back to idle, the link dropped; calls nothing.
    void endRun();
    // Ends the run, then calls `handler`.
    void endRunThen(const std::function<void()> &handler);

    int state_ = IDLE;
    EventSequence events_;
    std::shared_ptr<IComponentRelocator> relocator_;
    std::shared_ptr<qysw::corble::ControlCentre> controlCentre_;
    OperatorUserLoginAgent loginAgent_;
    // The product types, the device's location and the connection to it.
    LegacyDeviceLink link_;
    FilePutOffsetGetter offsetGetter_;
    FilePutter filePutter_;
    FileList files_;
    std::list<qysw::quenlar::FileId> pendingOffsetChecks_;
    // 64-bit sums: many or large files must not wrap round to a small total.
    std::uint64_t bytesOfCompletedFiles_ = 0;
    std::uint64_t totalBytes_ = 0;
    ProductTypeGetter productTypeGetter_;
    SoftwareResetToBootloaderRequester resetToBootloaderRequester_;
    SoftwareResetToApplicationRequester resetRequester_;
    int applicationStartHoldMs_;
    // Counts runs, so that a hold outlived by its run posts nothing.
    std::uint64_t runCount_ = 0;
};

} // namespace fwup

#pragma once

#include "core/product_type.h"
#include "device/link/corble_connection.h"
#include "device/login/operator_user_login_agent.h"
#include "qysw/protocol/control_centre.h"
#include "qysw/protocol/file_id.h"
#include "update/component_relocator.h"
#include "update/event_sequence.h"
#include "update/file_putter.h"
#include "update/ranged_integer.h"
#include "update/reset_requesters.h"
#include "update/update_timings.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace fwup {

// The device side of one update of a two-core (Toskar) component: connects to
// the device, logs in as operator, puts the app-core image and then the
// net-core image, asks the device to restart into its application, waits for
// it (the reset ramp, 0 to 90 %), has the relocator find it again and ends
// after the relocation ramp (90 to 100 %) with the device's new location. The
// steps run as events of one sequence pumped every pump interval.
class ToskarFilePutter
{
public:
    // Files on the device.
    static constexpr qysw::quenlar::FileId FILE_ID_CPUAPP = 0x2B49;
    static constexpr qysw::quenlar::FileId FILE_ID_CPUNET = 0x2B4A;
    // Largest chunk of a put, in bytes.
    static constexpr std::uint16_t kChunkSize = 1024;
    // Progress at which the reset ramp ends and the relocation ramp begins.
    static constexpr int kResetRampEndPercent = 90;

    using ProgressHandler = std::function<void(ProgressPercent)>;

    // The product type and model select the operator password.
    ToskarFilePutter(qysw::corble::ProductTypeId productType, std::uint8_t productModel,
                     const UpdateTimings &timings = {});
    ~ToskarFilePutter();

    ToskarFilePutter(const ToskarFilePutter &) = delete;
    ToskarFilePutter &operator=(const ToskarFilePutter &) = delete;

    // Begins a run on the device at `location`; an empty image path skips that
    // put. `systemId` (the serial number) is how `relocator` recognises the
    // device after its restart. Throws std::invalid_argument when a handler or
    // the relocator is empty. While a run goes on, or when no connection can be
    // built, calls onFailure at once (the running run goes on). Otherwise
    // exactly one of onSuccess (with the location found after the restart) and
    // onFailure comes later, after the run has ended.
    void start(const std::shared_ptr<IComponentRelocator> &relocator, const QString &appImagePath,
               const QString &netImagePath, const QString &systemId, const QString &location,
               const std::function<void(const QString &)> &onSuccess, const ProgressHandler &appProgress,
               const ProgressHandler &netProgress, const ProgressHandler &resetProgress,
               const std::function<void()> &onFailure);

    bool isIdle() const { return state_ == IDLE; }

private:
    enum State { IDLE = 0, CONNECTED = 1, RELOCATING = 2 };
    enum Event {
        LOGGED_IN = 0,
        PUT_APP_IMAGE = 1,
        PUT_NET_IMAGE = 2,
        RESET_TO_APPLICATION = 3,
        RELOCATE = 4,
        RUN_FAILED = 5,
        RUN_SUCCEEDED = 6,
    };

    // What one run was started with.
    struct Run
    {
        std::shared_ptr<IComponentRelocator> relocator;
        QString appImagePath;
        QString netImagePath;
        QString systemId;
        QString location;
        std::function<void(const QString &)> onSuccess;
        ProgressHandler appProgress;
        ProgressHandler netProgress;
        ProgressHandler resetProgress;
        std::function<void()> onFailure;
    };

    bool connectToDevice(const QString &location);
    // Ends the run without calling a handler.
    void stop();
    void dropConnection();
    void handleEvent(const Run &run, int event);
    // Reports first..last on `progress`, holding `stepMs` after each step.
    // False when the run ended meanwhile.
    bool ramp(const ProgressHandler &progress, int first, int last, int stepMs);

    UpdateTimings timings_;
    State state_ = IDLE;
    EventSequence events_;
    qysw::corble::ProductTypeId productType_;
    std::uint8_t productModel_;
    QString location_;
    std::shared_ptr<IComponentRelocator> relocator_;
    std::shared_ptr<qysw::corble::ControlCentre> controlCentre_;
    OperatorUserLoginAgent loginAgent_;
    std::shared_ptr<CorbleConnection> connection_;
    FilePutter filePutter_;
    SoftwareResetToApplicationRequester resetRequester_;
    // Counts runs, so that a ramp outlived by its run posts nothing.
    std::uint64_t runCount_ = 0;
};

} // namespace fwup

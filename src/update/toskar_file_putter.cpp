/*
 * Puts the two CPU images onto a Toskar component and has it restart and be found again, as a
 * chain of event codes posted to events_ and handled one by one in handleEvent. The steps run in
 * order: log in, put the app image, put the net image, ask for a reset, then relocate. Each device
 * callback posts the next code or RUN_FAILED, and RUN_SUCCEEDED and RUN_FAILED stop the run before
 * its handler is called. state_ decides whether the link is pumped, and runCount_ lets a progress
 * ramp see that its run has ended.
 */
#include "update/toskar_file_putter.h"

#include "device/link/connection_builder.h"
#include "update/hold.h"

#include <QDebug>

#include <stdexcept>

namespace fwup {

ToskarFilePutter::ToskarFilePutter(qysw::corble::ProductTypeId productType, std::uint8_t productModel,
                                   const UpdateTimings &timings)
    : timings_(timings)
    , events_(timings.pumpIntervalMs, EventSequence::PumpOrder::LINK_THEN_EVENTS)
    , productType_(productType)
    , productModel_(productModel)
    , controlCentre_(std::make_shared<qysw::corble::ControlCentre>())
    , loginAgent_(controlCentre_.get(), timings.login)
    , filePutter_(controlCentre_, kChunkSize, timings.filePutExchange)
    , resetRequester_(controlCentre_, timings.resetExchange)
{
}

// stop() only runs after the cancel, so relocator_ is still set when it is asked to cancel.
ToskarFilePutter::~ToskarFilePutter()
{
    // The relocator may outlive this putter (its owner shares it): a
    // relocation still running must not call back into a destroyed putter.
    if (state_ == RELOCATING && relocator_)
        relocator_->cancel();
    stop();
}

void ToskarFilePutter::start(const std::shared_ptr<IComponentRelocator> &relocator, const QString &appImagePath,
                             const QString &netImagePath, const QString &systemId, const QString &location,
                             const std::function<void(const QString &)> &onSuccess,
                             const ProgressHandler &appProgress, const ProgressHandler &netProgress,
                             const ProgressHandler &resetProgress, const std::function<void()> &onFailure)
{
    // Both checks throw before any state changes, so a bad call leaves a run in progress
    // untouched.
    if (!onSuccess || !onFailure || !appProgress || !netProgress || !resetProgress)
        throw std::invalid_argument("Handler functor can not be null");
    // Without a relocator the run could not end after the restart.
    if (!relocator)
        throw std::invalid_argument("Relocator can not be null");
    // Only this call's onFailure runs; the run in progress is left alone.
    if (state_ != IDLE) {
        onFailure();
        return;
    }
    location_ = location;
    relocator_ = relocator;
    // A ramp that is still holding for an earlier run sees the new count and stops.
    ++runCount_;
    // Codes left over from an earlier run must not drive this one.
    events_.clear();
    const auto run = std::make_shared<const Run>(Run{relocator, appImagePath, netImagePath, systemId, location,
                                                     onSuccess, appProgress, netProgress, resetProgress, onFailure});
    events_.start([this, run](int event) { handleEvent(*run, event); },
                  [this] {
                      if (state_ == CONNECTED && connection_) {
                          // The local copy keeps the link alive during pump(), even if a callback
                          // that runs inside it drops connection_.
                          const std::shared_ptr<CorbleConnection> connection = connection_;
                          connection->pump();
                      }
                  });
    // stop() undoes the events_.start above, so a failed connect leaves the putter IDLE.
    if (!connectToDevice(location)) {
        stop();
        onFailure();
        return;
    }
    loginAgent_.start(
        productType_, productModel_, [this] { events_.post(LOGGED_IN); }, [this] { events_.post(RUN_FAILED); });
    state_ = CONNECTED;
}

bool ToskarFilePutter::connectToDevice(const QString &location)
{
    location_ = location;
    connection_ = makeDeviceConnectionChain(location);
    if (!connection_) {
        qDebug() << "Failed to establish connection to" << location;
        return false;
    }
    connection_->addPortal(controlCentre_);
    return true;
}

void ToskarFilePutter::stop()
{
    events_.stop();
    dropConnection();
    relocator_.reset();
    state_ = IDLE;
}

void ToskarFilePutter::dropConnection()
{
    if (connection_) {
        connection_->removePortal(controlCentre_);
        connection_.reset();
    }
}

void ToskarFilePutter::handleEvent(const Run &run, int event)
{
    switch (event) {
    case LOGGED_IN:
        events_.post(PUT_APP_IMAGE);
        state_ = CONNECTED;
        break;
    case PUT_APP_IMAGE:
        // An empty path skips that image and moves on to the next step.
        if (run.appImagePath.isEmpty()) {
            events_.post(PUT_NET_IMAGE);
        } else {
            filePutter_.start([this] { events_.post(PUT_NET_IMAGE); }, run.appProgress,
                              [this] { events_.post(RUN_FAILED); }, run.appImagePath, FILE_ID_CPUAPP);
        }
        state_ = CONNECTED;
        break;
    case PUT_NET_IMAGE:
        if (run.netImagePath.isEmpty()) {
            events_.post(RESET_TO_APPLICATION);
        } else {
            filePutter_.start([this] { events_.post(RESET_TO_APPLICATION); }, run.netProgress,
                              [this] { events_.post(RUN_FAILED); }, run.netImagePath, FILE_ID_CPUNET);
        }
        state_ = CONNECTED;
        break;
    case RESET_TO_APPLICATION: {
        const ProgressHandler resetProgress = run.resetProgress;
        // The reset requester also counts a time-out as success, because a device that restarts at
        // once may never answer.
        resetRequester_.start(
            [this, resetProgress] {
                // Gives the device time to restart before it is looked for.
                if (ramp(resetProgress, 0, kResetRampEndPercent, timings_.resetRampStepMs))
                    events_.post(RELOCATE);
            },
            [this] { events_.post(RUN_FAILED); });
        state_ = CONNECTED;
        break;
    }
    case RELOCATE: {
        // While RELOCATING the pump does nothing, and the destructor cancels the relocation.
        state_ = RELOCATING;
        // The device vanishes while it restarts: a HID handle that failed never
        // reopens, and a connection kept now would shadow the device when it
        // comes back at the same path.
        dropConnection();
        const ProgressHandler resetProgress = run.resetProgress;
        // A local copy keeps the relocator alive through the call, even if stop() resets
        // relocator_ inside it.
        const std::shared_ptr<IComponentRelocator> relocator = relocator_;
        relocator->relocate(
            run.location, run.systemId,
            [this, resetProgress](qysw::corble::ProductTypeId, const QString &newLocation) {
                // The rest of the reset phase is ramped from kResetRampEndPercent to 100 before
                // success is posted; if the run ended during the ramp, nothing is posted.
                if (!ramp(resetProgress, kResetRampEndPercent, 100, timings_.relocationRampStepMs))
                    return;
                location_ = newLocation;
                events_.post(RUN_SUCCEEDED);
            },
            [this] { events_.post(RUN_FAILED); });
        break;
    }
    case RUN_FAILED:
        stop();
        // stop() runs before the handler, so the handler can start the next run.
        run.onFailure();
        break;
    case RUN_SUCCEEDED: {
        // The location is copied, so a handler that starts another run and overwrites location_
        // still gets the one found for this run.
        const QString location = location_;
        stop();
        run.onSuccess(location);
        break;
    }
    default:
        // Codes of no step are dropped.
        break;
    }
}

// Reports first to last inclusive, holding stepMs after each; with first 0 and last 3 that is four
// reports. It returns false as soon as, after a hold, the putter has stopped or a new run has
// begun, and the caller then posts nothing.
bool ToskarFilePutter::ramp(const ProgressHandler &progress, int first, int last, int stepMs)
{
    const std::uint64_t runCount = runCount_;
    for (int percent = first; percent <= last; ++percent) {
        progress(ProgressPercent(percent));
        hold(stepMs);
        if (state_ == IDLE || runCount != runCount_)
            return false;
    }
    return true;
}

} // namespace fwup

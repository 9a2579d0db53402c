/*
 * Runs one update of a Toskar component as a chain of steps on a single poll timer. The file
 * putter puts both images and relocates the device; then the version, the login and the validity
 * checks each open a fresh link to the new location and run the pump until their callback queues a
 * result. onPollTick takes one result per tick: a failure goes to finish(false), and a success
 * drops the link and moves on to the next step. Progress is mapped so that the file phases cover 0
 * to 97 and the checks cover 97 to 100; report() keeps it from going down.
 */
#include "update/toskar_component_updater.h"

#include "device/link/connection_builder.h"
#include "update/hold.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace fwup {

namespace {

constexpr std::uint8_t kStepFailed = 0;
constexpr std::uint8_t kStepSucceeded = 1;

// Overall percentage of a phase's progress p (0 to 100): base + p * span / 100,
// in floating point, truncated toward zero and capped at 100.
ProgressPercent phasePercent(ProgressPercent p, int span, int base)
{
    // For p = 50, span 25 and base 50 the value is 50 * 25 / 100 + 50 = 62.5, which is truncated
    // to 62; the three phases therefore span 0 to 50, 50 to 75 and 75 to 97.
    const double value = static_cast<double>(static_cast<int>(p.value()) * span) / 100.0 + base;
    return static_cast<int>(std::min(100.0, std::trunc(value)));
}

} // namespace

ToskarComponentUpdater::ToskarComponentUpdater(qysw::corble::ProductTypeId productType, std::uint8_t productModel,
                                               std::shared_ptr<IComponentRelocator> relocator,
                                               const ToskarComponentUpdaterTimings &timings)
    : productType_(productType)
    , productModel_(productModel)
    , relocator_(std::move(relocator))
    , controlCentre_(std::make_shared<qysw::corble::ControlCentre>())
    , timings_(timings)
    , loginAgent_(controlCentre_.get(), timings.update.login)
    , versionGetter_(controlCentre_, timings.versionExchange)
    , validityGetter_(controlCentre_, timings.validityMaxPolls, timings.validityPollIntervalMs,
                      timings.validityExchange)
    , filePutter_(productType, productModel, timings.update)
{
    pollTimer_.setInterval(timings_.update.pumpIntervalMs);
    // Pumps the link of the current check; between checks connection_ is empty and a tick pumps
    // nothing.
    poll_ = [this] {
        if (connection_)
            connection_->pump();
    };
    // Every end of a run, wherever it happens, goes through finish().
    onFailure_ = [this] { finish(false); };
    onSuccess_ = [this] { finish(true); };
}

ToskarComponentUpdater::~ToskarComponentUpdater()
{
    stopPolling();
    dropConnection();
}

bool ToskarComponentUpdater::startUpdate(const ToskarComponentIdentity &identity, const QString &location,
                                         const ToskarComponentUpdate &update, const ProgressHandler &progress,
                                         const DoneHandler &done, const QString &locationPrefix)
{
    // Tested before done_ is replaced: an empty handler must never stand in
    // for the completion of a run.
    if (!progress || !done)
        throw std::invalid_argument("Handler functors can not be null");
    done_ = done;
    progress_ = progress;
    // At -1 the first report, even one of 0, is never below the highest value so far.
    highestPercent_ = -1;
    targetVersion_ = update.targetVersion();

    const QString effectiveLocation = locationPrefix + location;
    const QString appPath = update.cpuAppFile().fileName();
    const QString netPath = update.cpuNetFile().fileName();
    // A missing file reads as size 0 too: nothing would be put.
    const qint64 appSize = QFileInfo(appPath).size();
    const qint64 netSize = QFileInfo(netPath).size();
    if (appSize == 0) {
        qWarning() << "CPUAPP file has size of 0";
        finish(false);
        return false;
    }
    if (netSize == 0) {
        qWarning() << "CPUNET file has size of 0";
        finish(false);
        return false;
    }

    filePutter_.start(
        relocator_, appPath, netPath, identity.serialNumber(), effectiveLocation,
        [this](const QString &newLocation) {
            newLocation_ = newLocation;
            // newLocation_ is set before the result is queued, so checkVersion, which the tick
            // starts, connects to the relocated device.
            results_.push_back(kStepSucceeded);
        },
        [this](ProgressPercent p) { report(phasePercent(p, 50, 0)); },
        [this](ProgressPercent p) { report(phasePercent(p, 25, 50)); },
        [this](ProgressPercent p) { report(phasePercent(p, 22, 75)); },
        [this] { results_.push_back(kStepFailed); });
    // The file putter pumps its own link: nothing to pump meanwhile.
    runUntilResult([] {}, [this] { checkVersion(); });
    return true;
}

void ToskarComponentUpdater::runUntilResult(const std::function<void()> &step,
                                            const std::function<void()> &continuation)
{
    // Only one tick handler is connected at a time: the previous step's handler is cut before the
    // next one is attached.
    QObject::disconnect(pollConnection_);
    pollConnection_ = QObject::connect(
        &pollTimer_, &QTimer::timeout, &pollTimer_, [this, step, continuation] { onPollTick(step, continuation); },
        Qt::DirectConnection);
    pollTimer_.start();
}

void ToskarComponentUpdater::onPollTick(const std::function<void()> &step, const std::function<void()> &continuation)
{
    // The continuation reconnects the timer, which releases the handler that
    // called us: keep our own copy.
    const std::function<void()> next = continuation;
    // step runs on every tick before the queue is checked; for the checks it is poll_, which moves
    // the exchange forward.
    step();
    if (results_.empty())
        return;
    const std::uint8_t result = results_.front();
    results_.pop_front();
    // On failure finish() stops the timer and drops the link, so the continuation never runs.
    if (result == kStepFailed) {
        onFailure_();
        return;
    }
    // The link of the finished check is dropped before the next step, because each check builds
    // its own.
    stopPolling();
    dropConnection();
    next();
}

bool ToskarComponentUpdater::connectToDevice(const QString &location)
{
    // Any link left over from an earlier step is removed from the control centre before a new one
    // is attached.
    dropConnection();
    connection_ = makeDeviceConnectionChain(location);
    if (!connection_)
        return false;
    connection_->addPortal(controlCentre_);
    return true;
}

void ToskarComponentUpdater::stopPolling()
{
    pollTimer_.stop();
    QObject::disconnect(pollConnection_);
}

void ToskarComponentUpdater::dropConnection()
{
    if (!connection_)
        return;
    connection_->removePortal(controlCentre_);
    connection_.reset();
}

void ToskarComponentUpdater::finish(bool ok)
{
    stopPolling();
    dropConnection();
    // The handler may start the next run, which replaces done_.
    const DoneHandler done = std::exchange(done_, DoneHandler());
    progress_ = ProgressHandler();
    done(ok);
}

void ToskarComponentUpdater::report(ProgressPercent percent)
{
    // A resent chunk acknowledged again must not move the bar back.
    if (static_cast<int>(percent.value()) < highestPercent_)
        return;
    highestPercent_ = percent.value();
    if (progress_)
        progress_(percent);
}

void ToskarComponentUpdater::reportAndHold(int first, int second)
{
    // The checks call this with (97, 98), (98, 99) and (99, 100), so each successful check moves
    // the bar one point, and the last one reaches 100.
    report(first);
    hold(timings_.checkHoldMs);
    report(second);
    hold(timings_.checkHoldMs);
}

void ToskarComponentUpdater::checkVersion()
{
    if (!connectToDevice(newLocation_)) {
        onFailure_();
        return;
    }
    versionGetter_.start(
        [this](Version version) {
            // The wait happens inside the getter's callback, before the result is queued, so the
            // next tick only sees success once the percentages have been shown.
            reportAndHold(97, 98);
            deviceVersion_ = version;
            results_.push_back(kStepSucceeded);
        },
        [this] { results_.push_back(kStepFailed); });
    runUntilResult(poll_, [this] { checkLogin(); });
}

void ToskarComponentUpdater::checkLogin()
{
    // A device that answers but runs another version fails the update before the login is tried.
    if (deviceVersion_ != targetVersion_) {
        qWarning() << "Firmware update failed. Wanted to update to" << versionToString(targetVersion_)
                   << "but device now has" << versionToString(deviceVersion_);
        onFailure_();
        return;
    }
    if (!connectToDevice(newLocation_)) {
        onFailure_();
        return;
    }
    loginAgent_.start(
        productType_, productModel_,
        [this] {
            reportAndHold(98, 99);
            results_.push_back(kStepSucceeded);
        },
        [this] { results_.push_back(kStepFailed); });
    runUntilResult(poll_, [this] { checkValidity(); });
}

void ToskarComponentUpdater::checkValidity()
{
    if (!connectToDevice(newLocation_)) {
        onFailure_();
        return;
    }
    validityGetter_.start(
        [this](bool /*complete: an answer still incomplete after the last poll is judged by its flags*/,
               unsigned validFlags, unsigned validMask) {
            reportAndHold(99, 100);
            componentFlags_ = validFlags;
            componentMask_ = validMask;
            results_.push_back(kStepSucceeded);
        },
        [this] { results_.push_back(kStepFailed); });
    runUntilResult(poll_, [this] { decide(); });
}

void ToskarComponentUpdater::decide()
{
    // Every bit of the mask must be set in the flags: with flags 0b1011 and mask 0b0011 the update
    // succeeds, and with mask 0b0111 the masked flags 0b0011 differ from the mask and it fails.
    if ((componentFlags_ & componentMask_) == componentMask_) {
        onSuccess_();
        return;
    }
    qWarning() << "Firmware update failed. Component flags are invalid after update.";
    onFailure_();
}

} // namespace fwup

/*
 * Drives one store of the device's user-settings record for a firmware version. A GET asks whether
 * the device can store a record for that version, a SET starts the store, and further GETs sent
 * off the single-shot poll timer read its status until it is stored, fails, reports an unknown
 * status or the polls run out. All requests go through the one exchange_, and busy_ gates every
 * callback, so nothing is sent or handled once finish() has run. The Run shared by the callbacks
 * of one store carries its handlers and version.
 */
#include "update/store_user_settings_record_coordinator.h"

#include <QDebug>

#include <stdexcept>

namespace fwup {

namespace c = qysw::corble::control;

// The handlers and the version of one store; shared by its callbacks, so a
// handler that starts the next store cannot pull its own functors away.
struct StoreUserSettingsRecordCoordinator::Run
{
    std::function<void(const bool &)> done;
    std::function<void()> fail;
    Version version;
};

StoreUserSettingsRecordCoordinator::StoreUserSettingsRecordCoordinator(
    std::shared_ptr<qysw::corble::ControlCentre> controlCentre, const SettingsRecordCoordinatorTimings &timings)
    : exchange_(std::move(controlCentre), timings.exchange.maxAttempts, timings.exchange.firstTimeoutMs,
                timings.exchange.retryTimeoutMs)
    , statusPollIntervalMs_(timings.statusPollIntervalMs)
    , maxStatusPolls_(timings.maxStatusPolls)
{
    pollTimer_.setSingleShot(true);
}

StoreUserSettingsRecordCoordinator::~StoreUserSettingsRecordCoordinator() = default;

void StoreUserSettingsRecordCoordinator::start(const std::function<void(const bool &)> &done,
                                               const std::function<void()> &fail, Version version)
{
    if (!done || !fail)
        throw std::invalid_argument("Handler functor can not be null");
    // Only this call's fail runs: the store in progress keeps its own handlers, and its poll
    // connection is not replaced.
    if (busy_ == 1) {
        qDebug() << "Attempt to start while busy";
        fail();
        return;
    }
    // Each store gets its own Run, and the callbacks hold it by shared pointer, so a handler that
    // calls start() again does not destroy the functors of the callback still running.
    const auto run = std::make_shared<const Run>(Run{done, fail, version});
    // Connected anew for each store and cut in finish(), so a timer tick always asks on behalf of
    // the store in progress, and its reply goes to onStatus.
    pollConnection_ = QObject::connect(
        &pollTimer_, &QTimer::timeout, this,
        [this, run] { ask(c::Mode::GET, run, &StoreUserSettingsRecordCoordinator::onStatus); }, Qt::DirectConnection);
    busy_ = 1;
    statusPolls_ = 0;
    // The first GET only learns whether the version is supported; its flag decides between
    // done(false) and the SET.
    ask(c::Mode::GET, run, &StoreUserSettingsRecordCoordinator::onFirstReply);
}

void StoreUserSettingsRecordCoordinator::ask(
    c::Mode mode, const std::shared_ptr<const Run> &run,
    void (StoreUserSettingsRecordCoordinator::*onReply)(const std::shared_ptr<const Run> &, const Command &))
{
    // A poll tick or a step that comes after finish() sends nothing.
    if (busy_ != 1)
        return;
    // The request builder keeps mode and version by value and builds a fresh command each time it
    // is called.
    exchange_.start({[mode, version = run->version] {
                         auto request = std::make_unique<Command>(mode);
                         request->version = version;
                         return request;
                     },
                     [this, run, onReply](const Command &reply) {
                         // A reply that arrives after the store has ended is dropped, so no second
                         // handler runs.
                         if (busy_ == 1)
                             (this->*onReply)(run, reply);
                     },
                     [this, run](CorbleCommandExchangeBase::FailureReason) {
                         if (busy_ != 1)
                             return;
                         // The run ends before the handler, so the handler may start a new store.
                         finish();
                         run->fail();
                     }});
}

void StoreUserSettingsRecordCoordinator::onFirstReply(const std::shared_ptr<const Run> &run, const Command &reply)
{
    if (!reply.flag) {
        qDebug() << "Device does not support downgrading to" << versionToString(run->version);
        finish();
        run->done(false);
        return;
    }
    // The reply to the SET is already a status, so it goes straight to onStatus, as the replies to
    // the later polls do.
    ask(c::Mode::SET, run, &StoreUserSettingsRecordCoordinator::onStatus);
}

void StoreUserSettingsRecordCoordinator::onStatus(const std::shared_ptr<const Run> &run, const Command &reply)
{
    switch (reply.status) {
    case STORED:
        qDebug() << "Settings stored for" << versionToString(run->version);
        finish();
        run->done(true);
        return;
    case IDLE:
        qDebug() << "Unexpected IDLE status reported";
        pollAgain(run, reply.status);
        return;
    case STORING:
        pollAgain(run, reply.status);
        return;
    default:
        break;
    }
    // Statuses 3 to 5 are the device's own failures; any other value not handled by the switch,
    // such as 6, ends up in the else branch.
    if (reply.status >= FIRST_FAILURE && reply.status <= LAST_FAILURE)
        qDebug() << "Failed to save settings";
    else
        // A status this program does not know: waiting on could last forever,
        // so the store counts as failed.
        qDebug() << "Unknown settings record status reported:" << unsigned{reply.status};
    finish();
    run->fail();
}

void StoreUserSettingsRecordCoordinator::pollAgain(const std::shared_ptr<const Run> &run, std::uint8_t status)
{
    // With maxStatusPolls_ at 30, calls 1 to 30 send a poll and the 31st fails the store, so after
    // the SET the device is asked at most 30 more times, about 30 s at a 1000 ms interval plus
    // reply time.
    if (statusPolls_ >= maxStatusPolls_) {
        // A device that never finishes would otherwise be polled for ever.
        qDebug() << "Settings record not stored after" << statusPolls_
                 << "status polls, giving up; the device still reports" << (status == IDLE ? "IDLE" : "STORING");
        finish();
        run->fail();
        return;
    }
    ++statusPolls_;
    pollTimer_.start(statusPollIntervalMs_);
}

// Stops the timer and cuts its connection before busy_ drops, so no late tick asks again for a
// store that has ended.
void StoreUserSettingsRecordCoordinator::finish()
{
    pollTimer_.stop();
    QObject::disconnect(pollConnection_);
    busy_ = 0;
}

} // namespace fwup

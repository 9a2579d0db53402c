#pragma once

#include "core/version.h"
#include "device/session/device_info_getters.h"
#include "qysw/protocol/command_exchange.h"
#include "qysw/protocol/commands.h"
#include "qysw/protocol/control_centre.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

namespace fwup {

// Patience of the store-user-settings-record command; tests shorten it.
struct SettingsRecordCoordinatorTimings
{
    // Each question and the store request: 10 sends, 1000 ms each.
    ExchangeSettings exchange{10, 1000, 1000};
    // A store under way is asked about again after this long.
    int statusPollIntervalMs = 1000;
    // Polls after which a store still idle or under way counts as failed.
    // Storing the record is one flash write, which a device ends within
    // seconds: 30 polls (30 s at the interval above) leave a slow device ample
    // time, yet a device that never finishes cannot hold the update for ever.
    int maxStatusPolls = 30;
};

// Asks a logged-in device to store its user-settings record for a firmware
// version and polls the store's status until the device reports the record
// stored or the store failed. Talks through the owner's control centre; the
// owner pumps the connection.
class StoreUserSettingsRecordCoordinator : public QObject
{
public:
    // Device statuses of a store (the INF reply's status byte).
    enum Status : std::uint8_t {
        IDLE = 0,
        STORING = 1,
        STORED = 2,
        // 3, 4 and 5: the store failed.
        FIRST_FAILURE = 3,
        LAST_FAILURE = 5,
    };

    explicit StoreUserSettingsRecordCoordinator(std::shared_ptr<qysw::corble::ControlCentre> controlCentre,
                                                const SettingsRecordCoordinatorTimings &timings = {});
    ~StoreUserSettingsRecordCoordinator() override;

    // Asks the device to store its record for `version`. Throws
    // std::invalid_argument ("Handler functor can not be null") when a handler
    // is empty. While a store is being driven, calls this call's fail at once
    // and leaves the running one alone. Otherwise exactly one handler follows,
    // later: done(true) when the device reports the record stored, done(false)
    // when it cannot store a record for that version, fail() when the store
    // failed, the device reported a status this program does not know or
    // still reported idle or busy after the last status poll, or an exchange
    // failed. The run has ended before the handler is called, so the handler
    // may start another. Destruction calls no handler.
    void start(const std::function<void(const bool &)> &done, const std::function<void()> &fail, Version version);

    bool isBusy() const { return busy_ == 1; }

private:
    using Command = qysw::corble::control::StoreUserSettingsRecordCommand;
    struct Run;

    void ask(qysw::corble::control::Mode mode, const std::shared_ptr<const Run> &run,
             void (StoreUserSettingsRecordCoordinator::*onReply)(const std::shared_ptr<const Run> &, const Command &));
    void onFirstReply(const std::shared_ptr<const Run> &run, const Command &reply);
    void onStatus(const std::shared_ptr<const Run> &run, const Command &reply);
    // Schedules the next status poll, or fails the store once the polls ran out.
    void pollAgain(const std::shared_ptr<const Run> &run, std::uint8_t status);
    void finish();

    QTimer pollTimer_;
    int busy_ = 0;
    CorbleCommandExchange<Command> exchange_;
    int statusPollIntervalMs_;
    int maxStatusPolls_;
    // Status polls sent in the current store.
    int statusPolls_ = 0;
    QMetaObject::Connection pollConnection_;
};

} // namespace fwup

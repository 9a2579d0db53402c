#pragma once

#include "core/product_type.h"
#include "device/link/corble_connection.h"
#include "device/login/user_login_agent.h"
#include "qysw/protocol/control_centre.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace fwup {

// Pace and patience of the older login wrapper; tests shorten them.
struct DeviceLoginTimings
{
    LoginTimings agent;
    // An attempt without a result for this long is started again...
    std::int64_t attemptTimeoutMs = 500;
    // ...and a login gives up once more than this many attempts failed.
    int maxRetries = 3;
    // The event loop runs this long between two polls and pumps.
    int pumpIntervalMs = 5;
};

// Older, blocking login wrapper around the login agent: logs a connection in
// with the password registered for its product type, retrying whole logins.
// Part of the library's offer; this program's own identification and updaters
// use the agent directly.
class CorbleDeviceLoginAgent
{
public:
    enum State : std::uint8_t {
        IDLE = 0,
        ISSUE_LOGIN = 1,
        WAIT_FOR_LOGIN = 2,
        COMPLETE = 3,
        ERROR = 4,
    };

    explicit CorbleDeviceLoginAgent(const DeviceLoginTimings &timings = {});
    ~CorbleDeviceLoginAgent();

    CorbleDeviceLoginAgent(const CorbleDeviceLoginAgent &) = delete;
    CorbleDeviceLoginAgent &operator=(const CorbleDeviceLoginAgent &) = delete;

    // Logs the device on `connection` in; returns when the login has ended,
    // processing events and pumping the connection meanwhile. True when it
    // succeeded. A device without a registered password is tried with an
    // empty one.
    bool login(CorbleConnection &connection, const qysw::corble::ProductTypeId &productType);

    // Prepares a new login of the same product type; false when no password is
    // registered for it.
    bool reset();

    // One step of the wrapper's state machine.
    void poll();

    bool isComplete() const { return state_ == COMPLETE; }
    bool isBusy() const { return state_ == ISSUE_LOGIN || state_ == WAIT_FOR_LOGIN; }
    State state() const { return state_; }

    // "IDLE" ... "ERROR"; "?INVALID_STATE?" for any other value.
    static QString stateName(State state);

private:
    void onResult(bool ok);
    void transition(State next);
    bool lookUpPassword();

    std::shared_ptr<qysw::corble::ControlCentre> controlCentre_;
    UserLoginAgent agent_;
    State state_ = IDLE;
    bool resultReceived_ = false;
    bool result_ = false;
    qysw::corble::ProductTypeId productType_ = qysw::corble::ProductTypeId::RESERVED;
    std::vector<std::uint8_t> password_;
    int tryCount_ = 0;
    QElapsedTimer stopwatch_;
    DeviceLoginTimings timings_;
};

} // namespace fwup

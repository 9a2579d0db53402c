#pragma once

#include "device/link/corble_connection.h"
#include "qysw/protocol/control_centre.h"

#include <QDeadlineTimer>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>

namespace fwup {

// A blocking device session never lets the event loop run longer than this
// between two pumps, whatever pace its owner asks for.
inline constexpr int kMaxDeviceWaitSliceMs = 100;

// Lets the event loop run for `intervalMs` between two pumps of a blocking
// device wait, so a slow device does not keep a core busy. Timers keep firing
// even after the application has been asked to quit (a nested QEventLoop then
// refuses to run), so the device session can still end by its own time-outs.
void paceDeviceWait(int intervalMs);

// Keeps a control centre attached to a connection for its own lifetime:
// detaches it on every way out of the scope, a thrown exception included.
class AttachedControlCentre
{
public:
    AttachedControlCentre(CorbleConnection &connection, std::shared_ptr<qysw::corble::ControlCentre> centre);
    ~AttachedControlCentre();

    AttachedControlCentre(const AttachedControlCentre &) = delete;
    AttachedControlCentre &operator=(const AttachedControlCentre &) = delete;

private:
    CorbleConnection &connection_;
    std::shared_ptr<qysw::corble::ControlCentre> centre_;
};

// Runs one blocking, poll-driven device session: attaches `centre` to
// `connection`, then, while `isBusy` holds and `deadline` has not passed, lets
// the event loop run for `pumpIntervalMs` (at most kMaxDeviceWaitSliceMs, and
// never past the deadline), calls `poll` (if set) and pumps the connection.
// The centre is detached on every way out, also when `poll`, a handler or the
// pump throws; the exception then passes on. Timers and other device links
// stay alive meanwhile. True when `isBusy` turned false; false when the
// deadline passed first. Without a deadline the session's own time-outs must
// end it.
bool runPolledDeviceSession(CorbleConnection &connection, const std::shared_ptr<qysw::corble::ControlCentre> &centre,
                            int pumpIntervalMs, const std::function<bool()> &isBusy,
                            const std::function<void()> &poll = {},
                            const QDeadlineTimer &deadline = QDeadlineTimer(QDeadlineTimer::Forever));

// The name of `state` in `names` (indexed by state), or "?INVALID_STATE?".
QString polledSessionStateName(int state, std::initializer_list<const char *> names);

} // namespace fwup

#pragma once

#include "device/link/corble_connection.h"
#include "qysw/protocol/control_centre.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>

namespace fwup {

// Lets the event loop run for `intervalMs` between two pumps of a blocking
// device wait, so a slow device does not keep a core busy. Timers keep firing
// even after the application has been asked to quit (a nested QEventLoop then
// refuses to run), so the device session can still end by its own time-outs.
void paceDeviceWait(int intervalMs);

// Runs one blocking, poll-driven device session: attaches `centre` to
// `connection`, then, while `isBusy` holds, lets the event loop run for
// `pumpIntervalMs`, calls `poll` and pumps the connection; detaches the centre
// at the end. Timers and other device links stay alive meanwhile.
void runPolledDeviceSession(CorbleConnection &connection, const std::shared_ptr<qysw::corble::ControlCentre> &centre,
                            int pumpIntervalMs, const std::function<bool()> &isBusy,
                            const std::function<void()> &poll);

// The name of `state` in `names` (indexed by state), or "?INVALID_STATE?".
QString polledSessionStateName(int state, std::initializer_list<const char *> names);

} // namespace fwup

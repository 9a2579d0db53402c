/*
 * Waits in device-wait slices until a deadline passes; a negative duration is clamped to 0, so the
 * deadline has already expired.
 */
#include "update/hold.h"

#include "device/session/polled_device_session.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace fwup {

void hold(int durationMs)
{
    const QDeadlineTimer deadline(std::max(durationMs, 0));
    while (!deadline.hasExpired()) {
        const qint64 remainingMs = deadline.remainingTime();
        paceDeviceWait(static_cast<int>(std::min<qint64>(kMaxDeviceWaitSliceMs, remainingMs)));
    }
}

} // namespace fwup

#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace quu::test {

// Runs the Qt event loop in 1 ms slices until `condition` holds or timeoutMs
// passed; returns the condition. For waits on real I/O (sockets,
// pseudo-terminals, the simulated devices' answers) that no injected clock can
// shorten; a slice sleeps in the event loop, so the wait spins no core.
template <class Condition>
bool processEventsUntil(Condition condition, int timeoutMs = 5000)
{
    constexpr int kCheckIntervalMs = 1;
    QDeadlineTimer deadline(timeoutMs);
    while (!condition() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(kCheckIntervalMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return condition();
}

} // namespace quu::test

#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace quu::test {

// Runs the Qt event loop until `condition` holds or timeoutMs passed, checking
// every few milliseconds; returns the condition. For waits on real I/O (sockets,
// pseudo-terminals) that no injected clock can shorten.
template <class Condition>
bool processEventsUntil(Condition condition, int timeoutMs = 5000)
{
    constexpr int kCheckIntervalMs = 2;
    QDeadlineTimer deadline(timeoutMs);
    while (!condition() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(kCheckIntervalMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return condition();
}

} // namespace quu::test

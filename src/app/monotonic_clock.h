#pragma once

#include <QElapsedTimer>

#include <cstdint>

namespace fwup {

// A source of monotonic milliseconds, so that waits measured by the update
// flow can be driven by a test instead of the wall clock.
class MonotonicClock
{
public:
    virtual ~MonotonicClock();

    // Milliseconds since some fixed point of this clock; never goes back.
    virtual std::int64_t nowMs() const = 0;
};

// The machine's own monotonic clock.
class SteadyMonotonicClock : public MonotonicClock
{
public:
    SteadyMonotonicClock();

    std::int64_t nowMs() const override;

private:
    QElapsedTimer timer_;
};

} // namespace fwup

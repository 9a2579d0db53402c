/*
 * Wraps a timer started on construction, so nowMs counts milliseconds since then.
 */
#include "app/monotonic_clock.h"

namespace fwup {

MonotonicClock::~MonotonicClock() = default;

SteadyMonotonicClock::SteadyMonotonicClock()
{
    timer_.start();
}

std::int64_t SteadyMonotonicClock::nowMs() const
{
    return timer_.elapsed();
}

} // namespace fwup

#pragma once

// Timings of the component updater's tests.

#include "update/toskar_component_updater.h"
#include "update/update_test_support.h"

namespace quu::test {

// Every wait of a component updater scaled down: the fast update timings,
// 1 ms holds between the checks' reports, fast exchanges and validity polls
// 1 ms apart.
inline fwup::ToskarComponentUpdaterTimings fastComponentUpdaterTimings()
{
    fwup::ToskarComponentUpdaterTimings timings;
    timings.update = fastUpdateTimings();
    timings.checkHoldMs = 1;
    timings.versionExchange = kFastExchange;
    timings.validityPollIntervalMs = 1;
    timings.validityExchange = kFastExchange;
    return timings;
}

} // namespace quu::test

#pragma once

#include "device/login/user_login_agent.h"
#include "device/session/device_info_getters.h"

#include <cstdint>

namespace fwup {

// Every wait of the updaters in one value: pump period, exchange time-outs,
// holds, progress ramps and the relocation pace. The defaults are the
// program's own; tests scale them down and hand them to the constructors.
struct UpdateTimings
{
    // The updaters' event pumps and device links step on this period.
    int pumpIntervalMs = 10;
    // One chunk of a file put: up to 3 sends, each awaited for 1000 ms.
    ExchangeSettings filePutExchange{3, 1000, 1000};
    // A reset request is sent once; silence for 1000 ms counts as a restart.
    ExchangeSettings resetExchange{0, 1000, 1000};
    // The relocator's product-type question to the device it found again.
    ExchangeSettings relocationProductType = kProductTypeExchangeSettings;
    // The operator login before the images are put.
    LoginTimings login;
    // Wait between two passes of a relocation, and before the first one.
    int relocationRetryIntervalMs = 2000;
    // Failed passes after which a relocation fails (one more pass is made).
    std::uint32_t relocationMaxAttempts = 30;
    // After the restart request: 91 steps (0 to 90 %) of this hold each,
    // which gives the device time to restart before it is looked for.
    int resetRampStepMs = 388;
    // After the device was found again: 11 steps (90 to 100 %).
    int relocationRampStepMs = 100;
};

} // namespace fwup

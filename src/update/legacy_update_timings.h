#pragma once

#include "device/session/device_info_getters.h"
#include "update/store_user_settings_record_coordinator.h"
#include "update/update_timings.h"

#include <cstdint>

namespace fwup {

// The waits of the legacy (single-image) update's device sequences beside the
// updaters' common ones: the product-type and offset questions, the resends
// of a chunk, the application's start-up after the restart and the
// settings-record command. The defaults are the program's own; tests scale
// them down.
struct LegacyUpdateTimings
{
    // Pump period, login, the reset requests (one send, 1000 ms) and the
    // number of sends of a chunk (3).
    UpdateTimings update;
    // Is the bootloader or the application running? 10 sends, 250 ms then 1000 ms.
    ExchangeSettings productType = kProductTypeExchangeSettings;
    // The bootloader's put offset of a file: 10 sends, 1000 ms each.
    ExchangeSettings offsetQuestion{10, 1000, 1000};
    // Each resend of a chunk waits this long; the first send waits the file
    // put time-out given to the bootloader file putter.
    std::int64_t filePutRetryTimeoutMs = 250;
    // After the restart into the application, the device gets this long to
    // start before it is looked for.
    int applicationStartHoldMs = 5000;
    SettingsRecordCoordinatorTimings settingsRecord;
    // The legacy updater's relocator: at most 30 failed passes, this far apart.
    int relocationRetryIntervalMs = 1000;
};

} // namespace fwup

#pragma once

#include "core/product_type.h"
#include "core/version.h"
#include "device/login/user_login_agent.h"
#include "device/session/device_info_getters.h"
#include "qysw/protocol/control_centre.h"
#include "update/component_relocator.h"
#include "update/reset_requesters.h"
#include "update/event_sequence.h"
#include "update/legacy_device_link.h"
#include "update/legacy_update_timings.h"
#include "update/store_user_settings_record_coordinator.h"
#include "update/version_range.h"

#include <QString>

#include <functional>
#include <memory>

namespace fwup {

// Before a legacy detector is given firmware whose user-settings record has a
// lower format number, has it store its record for the target version: finds out
// from the product type whether the device runs its application or its
// bootloader, restarts it into its application when needed and finds it
// again, logs in, and lets a StoreUserSettingsRecordCoordinator drive the
// store. Everything runs on the GUI thread, on the storer's pump timer.
class UserSettingsRecordStorer
{
public:
    // Events of the storer's queue, handled oldest first by the pump.
    enum Event : int {
        RELOCATE = 0,
        STORE = 1,
        LOG_IN = 2,
        RESET_TO_APPLICATION = 3,
        NOT_STORED = 4,
        STORED = 5,
        FAILED = 6,
    };

    UserSettingsRecordStorer(qysw::corble::ProductTypeId bootloaderProductType,
                             qysw::corble::ProductTypeId applicationProductType,
                             const LegacyUpdateTimings &timings = {});
    // Ends a running run without calling a handler.
    ~UserSettingsRecordStorer();

    UserSettingsRecordStorer(const UserSettingsRecordStorer &) = delete;
    UserSettingsRecordStorer &operator=(const UserSettingsRecordStorer &) = delete;

    // Stores the device's record when going from version `from` (on the
    // device now) to `to` (about to be installed) moves to a lower record
    // format of `table`. `systemId` is the device's serial number, by which
    // `relocator` finds it after a restart. Throws std::invalid_argument
    // ("Handler functor can not be null") when a handler is empty. Exactly
    // one of done(stored) and fail() follows, from inside start or later from
    // the event loop; the run has ended before, so the handler may start
    // another. done(false): nothing needed storing, the device cannot store
    // its record for `to`, or it stayed in its bootloader. A start while a run
    // is under way calls its own fail() at once.
    void start(const SettingsRecordFormatTable &table, const Version &from, const Version &to, const QString &systemId,
               const QString &location, std::shared_ptr<IComponentRelocator> &&relocator,
               const std::function<void(bool)> &done, const std::function<void()> &fail);

    bool isRunning() const { return state_ != IDLE; }
    // Where the device was last seen: the start location, or where the
    // relocator found it.
    const QString &location() const { return link_.location(); }

private:
    enum State : int { IDLE = 0, CONNECTED = 1, RELOCATING = 2 };
    struct Run;

    void handle(int event, const Run &run);
    void relocate(const Run &run);
    // Back to idle, the link dropped; calls nothing.
    void endRun();
    // Ends the run, then calls `handler`.
    void endRunThen(const std::function<void()> &handler);

    int state_ = IDLE;
    EventSequence events_;
    std::shared_ptr<IComponentRelocator> relocator_;
    std::shared_ptr<qysw::corble::ControlCentre> controlCentre_;
    UserLoginAgent loginAgent_;
    // The product types, the device's location and the connection to it.
    LegacyDeviceLink link_;
    StoreUserSettingsRecordCoordinator coordinator_;
    ProductTypeGetter productTypeGetter_;
    SoftwareResetToApplicationRequester resetRequester_;
};

} // namespace fwup

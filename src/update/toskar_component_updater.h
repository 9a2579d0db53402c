#pragma once

#include "core/product_type.h"
#include "core/system_identity.h"
#include "core/version.h"
#include "device/link/corble_connection.h"
#include "device/login/operator_user_login_agent.h"
#include "device/session/device_info_getters.h"
#include "firmware/toskar_system_update.h"
#include "qysw/protocol/control_centre.h"
#include "update/component_relocator.h"
#include "update/ranged_integer.h"
#include "update/toskar_file_putter.h"
#include "update/update_timings.h"

#include <QMetaObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace fwup {

// Every wait of a component updater: the shared update timings (the poll tick
// is their pump interval; the file putter and the relocator take them too)
// and those of the checks after the restart. Tests scale them down.
struct ToskarComponentUpdaterTimings
{
    UpdateTimings update;
    // Each check shows its answer for two holds of this length.
    int checkHoldMs = 1000;
    // The software version question: 10 sends, 1000 ms each.
    ExchangeSettings versionExchange = kDeviceInfoExchangeSettings;
    // The validity question, asked again while the device's check is
    // incomplete: at most 45 answers, 1000 ms apart.
    int validityMaxPolls = 45;
    std::int64_t validityPollIntervalMs = 1000;
    ExchangeSettings validityExchange = kDeviceInfoExchangeSettings;
};

// Installs one update on a Toskar component (the two-core accessory): has the
// Toskar file putter put both images, restart the device and find it again,
// then checks on the restarted device, each over a fresh link, that it reports
// the target version, lets the operator log in and declares its upgradeable
// components valid. Every started run ends with exactly one done(bool).
//
// A plain class driven by a poll timer and device callbacks on the GUI
// thread. Every step's callback queues one result; the next poll tick takes
// it, one result per tick.
class ToskarComponentUpdater
{
public:
    using ProgressHandler = std::function<void(ProgressPercent)>;
    using DoneHandler = std::function<void(bool)>;

    // The Brund system updater passes product type 162 and its model number.
    ToskarComponentUpdater(qysw::corble::ProductTypeId productType, std::uint8_t productModel,
                           std::shared_ptr<IComponentRelocator> relocator,
                           const ToskarComponentUpdaterTimings &timings = {});
    ~ToskarComponentUpdater();

    ToskarComponentUpdater(const ToskarComponentUpdater &) = delete;
    ToskarComponentUpdater &operator=(const ToskarComponentUpdater &) = delete;

    // Starts a run on the component found at locationPrefix + location (joined
    // without a separator). True: the run has started and done follows once,
    // later, from the event loop. False: an image file is empty (or missing);
    // nothing was sent and done(false) has already been called. Throws
    // std::invalid_argument ("Handler functors can not be null") when progress
    // or done is empty; nothing changes then. The serial number, the image
    // paths and the target version are copied here: the caller keeps only the
    // image files (the update) until done, and nothing is read through
    // identity or update later. Progress runs from 0 to 100 and never falls
    // within a run. The caller offers one run at a time.
    bool startUpdate(const ToskarComponentIdentity &identity, const QString &location,
                     const ToskarComponentUpdate &update, const ProgressHandler &progress, const DoneHandler &done,
                     const QString &locationPrefix);

private:
    // Runs step on every poll tick until a result is queued; takes one result
    // per tick: a failure ends the run, a success drops the check's link and
    // runs continuation.
    void runUntilResult(const std::function<void()> &step, const std::function<void()> &continuation);
    void onPollTick(const std::function<void()> &step, const std::function<void()> &continuation);
    // Builds connection_ for location and attaches the control centre; false
    // (and nothing logged) when no link can be built.
    bool connectToDevice(const QString &location);
    // Stops the poll timer, drops the check's link.
    void stopPolling();
    void dropConnection();
    void finish(bool ok);

    void checkVersion();
    void checkLogin();
    void checkValidity();
    void decide();

    // Reports a percentage unless it lies below one already reported in this run.
    void report(ProgressPercent percent);
    // Reports a, holds, reports b, holds: a check's answer shown for a while.
    void reportAndHold(int first, int second);

    QString newLocation_;
    QTimer pollTimer_;
    qysw::corble::ProductTypeId productType_;
    std::uint8_t productModel_;
    std::shared_ptr<CorbleConnection> connection_;
    std::shared_ptr<IComponentRelocator> relocator_;
    std::shared_ptr<qysw::corble::ControlCentre> controlCentre_;
    ToskarComponentUpdaterTimings timings_;
    OperatorUserLoginAgent loginAgent_;
    SoftwareVersionGetter versionGetter_;
    UpgradeableComponentValidityGetter validityGetter_;
    ToskarFilePutter filePutter_;
    std::deque<std::uint8_t> results_;
    Version deviceVersion_;
    std::uint32_t componentFlags_ = 0;
    std::uint32_t componentMask_ = 0;
    DoneHandler done_;
    std::function<void()> poll_;
    std::function<void()> onFailure_;
    std::function<void()> onSuccess_;

    // Of the current run, copied when it starts.
    Version targetVersion_;
    ProgressHandler progress_;
    int highestPercent_ = -1;
    QMetaObject::Connection pollConnection_;
};

} // namespace fwup

#pragma once

#include "core/product_type.h"
#include "device/link/corble_connection.h"
#include "device/session/device_info_getters.h"
#include "qysw/protocol/control_centre.h"
#include "update/event_sequence.h"
#include "update/update_timings.h"

#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace fwup {

// Finds a system again after it restarted, possibly at another location.
class IComponentRelocator
{
public:
    using FoundHandler = std::function<void(qysw::corble::ProductTypeId, const QString &)>;

    // Starts a relocation of the system whose serial number is `systemId` and
    // returns at once; `location`, its last known place, is not needed, since
    // every pass searches all locations. Throws std::invalid_argument ("Handler
    // functor can not be null") when a handler is empty. Exactly one handler is
    // called: onFail at once while another relocation runs (which goes on);
    // otherwise later, from the event loop, onFound(product type, new
    // location) or onFail(), unless the relocation is cancelled first.
    virtual void relocate(const QString &location, const QString &systemId, const FoundHandler &onFound,
                          const std::function<void()> &onFail) = 0;
    // Stops a relocation without calling either handler.
    virtual void cancel() = 0;
    virtual ~IComponentRelocator() = default;
};

// Relocates by searching: every pass asks each registered locator for its
// locations and each registered identifier to identify them, and the first
// identity with the same serial number (exact, case-sensitive) is the system.
// It then connects there and asks the product type the device reports now (an
// application and a bootloader report different ones). The first pass runs
// one retry interval after `relocate`, each further one a retry interval after
// the previous pass ended; when maxAttempts passes have failed, one more
// failed pass fails the relocation. One relocation at a time; a handler is
// called after the relocator is idle again, so it may relocate at once.
class DirectConnectionComponentRelocator : public IComponentRelocator
{
public:
    DirectConnectionComponentRelocator(std::uint32_t maxAttempts, std::chrono::milliseconds retryInterval,
                                       const UpdateTimings &timings = {});
    // Attempts and retry interval from `timings` (30 and 2000 ms by default).
    explicit DirectConnectionComponentRelocator(const UpdateTimings &timings);
    ~DirectConnectionComponentRelocator() override;

    void relocate(const QString &location, const QString &systemId, const FoundHandler &onFound,
                  const std::function<void()> &onFail) override;
    void cancel() override;

    bool isIdle() const { return state_ == IDLE; }

private:
    enum State { IDLE = 0, LOCATING = 1, CONNECTED = 2 };
    enum Event { LOCATE = 0, CONNECT = 1, FOUND = 2, FAIL = 3 };

    void locatePass(const QString &systemId);
    // Back to idle: timers stopped, the link dropped; calls nothing.
    void reset();
    void pumpLink();

    std::shared_ptr<qysw::corble::ControlCentre> controlCentre_;
    std::uint32_t maxAttempts_;
    std::chrono::milliseconds retryInterval_;
    qysw::corble::ProductTypeId productType_ = qysw::corble::ProductTypeId::RESERVED;
    QString location_;
    std::shared_ptr<CorbleConnection> connection_;
    ProductTypeGetter productTypeGetter_;
    EventSequence events_;
    QTimer retryTimer_;
    State state_ = IDLE;
    std::uint32_t attempts_ = 0;
    // Counts relocations, so that a pass outlived by its relocation stops.
    std::uint64_t relocation_ = 0;
};

} // namespace fwup

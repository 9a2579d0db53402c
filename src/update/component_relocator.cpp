/*
 * Finds a restarted system by repeated search passes, then connects to it and reads the product
 * type it reports now. Each step runs as an event on events_: the retry timer posts LOCATE, a pass
 * posts CONNECT or FAIL, and the product-type getter posts FOUND or FAIL. state_ and the
 * relocation_ counter let a pass learn that its relocation ended while identification ran. FOUND
 * and FAIL reset the relocator before calling a handler.
 */
#include "update/component_relocator.h"

#include "core/global_registry.h"
#include "core/system_identity.h"
#include "device/identify/detector_identifier.h"
#include "device/link/connection_builder.h"
#include "device/locate/detector_locator.h"

#include <QDebug>

#include <stdexcept>

namespace fwup {

DirectConnectionComponentRelocator::DirectConnectionComponentRelocator(std::uint32_t maxAttempts,
                                                                       std::chrono::milliseconds retryInterval,
                                                                       const UpdateTimings &timings)
    : controlCentre_(std::make_shared<qysw::corble::ControlCentre>())
    , maxAttempts_(maxAttempts)
    , retryInterval_(retryInterval)
    , productTypeGetter_(controlCentre_, timings.relocationProductType)
    , events_(timings.pumpIntervalMs, EventSequence::PumpOrder::EVENTS_THEN_LINK)
{
    // Single-shot because each failed pass restarts the timer itself, so one pass starts only
    // after the previous one has ended.
    retryTimer_.setSingleShot(true);
    // Direct connection: the timeout posts LOCATE straight into events_ rather than through a
    // queued signal.
    QObject::connect(&retryTimer_, &QTimer::timeout, &retryTimer_, [this] { events_.post(LOCATE); },
                     Qt::DirectConnection);
}

DirectConnectionComponentRelocator::DirectConnectionComponentRelocator(const UpdateTimings &timings)
    : DirectConnectionComponentRelocator(timings.relocationMaxAttempts,
                                         std::chrono::milliseconds(timings.relocationRetryIntervalMs), timings)
{
}

DirectConnectionComponentRelocator::~DirectConnectionComponentRelocator()
{
    reset();
}

void DirectConnectionComponentRelocator::relocate(const QString &, const QString &systemId,
                                                  const FoundHandler &onFound, const std::function<void()> &onFail)
{
    if (!onFound || !onFail)
        throw std::invalid_argument("Handler functor can not be null");
    if (state_ != IDLE) {
        qDebug() << "Attempt to Connect while busy connecting";
        onFail();
        return;
    }
    // An event left from a cancelled relocation must not end this one.
    events_.clear();
    // A pass still inside identify for an earlier relocation sees a different counter and stops.
    ++relocation_;
    attempts_ = 0;
    state_ = LOCATING;
    events_.start(
        [this, systemId, onFound, onFail](int event) {
            switch (event) {
            case LOCATE:
                locatePass(systemId);
                break;
            case CONNECT:
                // location_ was set by the pass that matched the serial number.
                connection_ = makeDeviceConnectionChain(location_);
                if (!connection_) {
                    qDebug() << "Failed to establish a connection at" << location_;
                    reset();
                    onFail();
                    return;
                }
                // Lets controlCentre_ receive the product-type reply; reset removes it again.
                connection_->addPortal(controlCentre_);
                productTypeGetter_.start(
                    [this](const qysw::corble::ProductTypeId &type) {
                        productType_ = type;
                        events_.post(FOUND);
                    },
                    [this] { events_.post(FAIL); });
                // Only in this state does pumpLink drive the link.
                state_ = CONNECTED;
                break;
            case FOUND: {
                // Copied so the handler gets a value of its own, even if a relocation it starts
                // overwrites location_.
                const QString location = location_;
                // Resetting first leaves the relocator idle, so the handler may call relocate at
                // once.
                reset();
                onFound(productType_, location);
                break;
            }
            case FAIL:
                reset();
                onFail();
                break;
            default:
                break;
            }
        },
        [this] { pumpLink(); });
    // The first pass runs one retry interval after this call, not immediately.
    retryTimer_.start(retryInterval_);
}

void DirectConnectionComponentRelocator::cancel()
{
    productTypeGetter_.abort();
    reset();
    // The abort above queued a failure that belongs to no relocation now.
    events_.clear();
}

void DirectConnectionComponentRelocator::locatePass(const QString &systemId)
{
    const std::uint64_t relocation = relocation_;
    // Identification lets the event loop run: the relocation may be cancelled
    // (and even another begun) meanwhile, and then this pass is void.
    const auto stillCurrent = [this, relocation] { return state_ != IDLE && relocation_ == relocation; };

    QStringList locations;
    const auto locators = globalRegistry<DetectorLocator>();
    for (const auto &locator : locators)
        locations += locator->locate();
    for (const QString &location : locations) {
        const auto identifiers = globalRegistry<DetectorIdentifier>();
        for (const auto &identifier : identifiers) {
            const std::unique_ptr<ISystemIdentity> identity = identifier->identify(location);
            if (!stillCurrent())
                return;
            if (identity && identity->serialNumber() == systemId) {
                location_ = location;
                events_.post(CONNECT);
                return;
            }
        }
    }
    qWarning() << "Can't locate the requested system";
    ++attempts_;
    // With maxAttempts 30, the 31st failed pass makes attempts_ 31 and fails the relocation, so 31
    // passes are tried in all.
    if (attempts_ > maxAttempts_) {
        qDebug() << "Exceeded retries";
        events_.post(FAIL);
        return;
    }
    retryTimer_.start(retryInterval_);
    state_ = LOCATING;
}

void DirectConnectionComponentRelocator::reset()
{
    // Stopping the timer here keeps a later LOCATE from starting a pass after the relocation has
    // ended.
    retryTimer_.stop();
    events_.stop();
    if (connection_) {
        connection_->removePortal(controlCentre_);
        connection_.reset();
    }
    state_ = IDLE;
}

void DirectConnectionComponentRelocator::pumpLink()
{
    // No link before CONNECT, and none after reset.
    if (state_ != CONNECTED || !connection_)
        return;
    // The local copy keeps the connection alive for the whole pump, even if connection_ is reset
    // meanwhile.
    const std::shared_ptr<CorbleConnection> connection = connection_;
    connection->pump();
}

} // namespace fwup

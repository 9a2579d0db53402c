/*
 * Runs a fake relocation on a QTimer. relocate records the call, keeps the system id and both
 * handlers, and starts the timer. Each tick of poll then does one of three things: spends a
 * failure queued by failNext, reports what the probe finds, or counts an empty answer until
 * maxPolls_ is reached. Every outcome calls stop before its handler runs. cancel also goes through
 * stop, so it ends a run without calling either handler.
 */
#include "support/legacy_device/fake_relocator.h"

#include "support/legacy_device/simulated_legacy_device.h"

#include <stdexcept>

namespace quu::test {

FakeRelocator::FakeRelocator(Probe probe, int pollIntervalMs, int maxPolls)
    : probe_(std::move(probe))
    , maxPolls_(maxPolls)
{
    timer_.setInterval(pollIntervalMs);
    // The timer is the connection's context, so the connection ends when the member timer is
    // destroyed with the relocator.
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { poll(); });
}

FakeRelocator::~FakeRelocator() = default;

std::shared_ptr<FakeRelocator> FakeRelocator::following(const std::shared_ptr<SimulatedLegacyDevice> &device)
{
    // The probe holds only a weak pointer, so it does not keep the device alive; once the device
    // is gone, every poll finds nothing.
    const std::weak_ptr<SimulatedLegacyDevice> weak = device;
    return std::make_shared<FakeRelocator>([weak](const QString &systemId) -> std::optional<Found> {
        const auto device = weak.lock();
        if (!device || !device->isPlugged() || device->isRestarting() || device->serialNumberText() != systemId)
            return std::nullopt;
        return Found{static_cast<qysw::corble::ProductTypeId>(device->productType()), device->location()};
    });
}

void FakeRelocator::relocate(const QString &location, const QString &systemId, const FoundHandler &onFound,
                             const std::function<void()> &onFail)
{
    if (!onFound || !onFail)
        throw std::invalid_argument("Handler functor can not be null");
    calls_.push_back(Call{location, systemId, std::chrono::steady_clock::now()});
    // A relocation requested while one runs is still recorded in calls_, but it fails at once,
    // synchronously, and leaves the running relocation's handlers and timer untouched.
    if (running_) {
        onFail();
        return;
    }
    running_ = true;
    polls_ = 0;
    systemId_ = systemId;
    onFound_ = onFound;
    onFail_ = onFail;
    timer_.start();
}

void FakeRelocator::cancel()
{
    ++cancels_;
    stop();
}

void FakeRelocator::stop()
{
    timer_.stop();
    running_ = false;
}

void FakeRelocator::poll()
{
    if (!running_)
        return;
    // Copies: a handler may relocate again at once.
    const FoundHandler onFound = onFound_;
    const std::function<void()> onFail = onFail_;
    if (failures_ > 0) {
        --failures_;
        // stop comes before the handler, so running_ is already false and a relocate made from
        // inside the handler starts a fresh run instead of failing.
        stop();
        onFail();
        return;
    }
    std::optional<Found> found = probe_(systemId_);
    if (found) {
        stop();
        onFound(productTypeOverride_.value_or(found->productType), found->location);
        return;
    }
    // With the defaults (1 ms interval, maxPolls 2000), a device that never shows up fails after
    // 2000 empty probes, which takes at least about two seconds.
    if (++polls_ >= maxPolls_) {
        stop();
        onFail();
    }
}

} // namespace quu::test

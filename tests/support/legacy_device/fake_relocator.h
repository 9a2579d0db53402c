#pragma once

#include "core/product_type.h"
#include "update/component_relocator.h"

#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quu::test {

class SimulatedLegacyDevice;

// A relocator for the fast tests of the device sequences: instead of
// searching every locator and identifier it asks a probe, every pollIntervalMs,
// what a search would find now, and reports the first answer (or fails after
// maxPolls empty answers). Keeps the relocator's contract: handlers checked,
// one relocation at a time (a second one fails at once), outcome later from
// the event loop, cancel calls nothing.
class FakeRelocator : public fwup::IComponentRelocator
{
public:
    struct Found
    {
        qysw::corble::ProductTypeId productType;
        QString location;
    };
    // What a search for systemId finds now; no value while nothing is found.
    using Probe = std::function<std::optional<Found>(const QString &systemId)>;

    // A relocation made of one request.
    struct Call
    {
        QString location;
        QString systemId;
        std::chrono::steady_clock::time_point at;
    };

    explicit FakeRelocator(Probe probe, int pollIntervalMs = 1, int maxPolls = 2000);
    ~FakeRelocator() override;

    // Finds `device` again once it is back from a restart and the serial
    // number asked for is its own, with the product type of the mode it came
    // back in and its location now.
    static std::shared_ptr<FakeRelocator> following(const std::shared_ptr<SimulatedLegacyDevice> &device);

    void relocate(const QString &location, const QString &systemId, const FoundHandler &onFound,
                  const std::function<void()> &onFail) override;
    void cancel() override;

    // The next `times` relocations fail (from the event loop) without a search.
    void failNext(int times = 1) { failures_ = times; }
    // Found devices report this product type in place of their own.
    void overrideProductType(std::optional<qysw::corble::ProductTypeId> type) { productTypeOverride_ = type; }

    const std::vector<Call> &calls() const { return calls_; }
    int cancelCount() const { return cancels_; }
    bool isRelocating() const { return running_; }

private:
    void poll();
    void stop();

    Probe probe_;
    int maxPolls_;
    QTimer timer_;
    bool running_ = false;
    int polls_ = 0;
    int failures_ = 0;
    int cancels_ = 0;
    std::optional<qysw::corble::ProductTypeId> productTypeOverride_;
    QString systemId_;
    FoundHandler onFound_;
    std::function<void()> onFail_;
    std::vector<Call> calls_;
};

} // namespace quu::test

#pragma once

// Fixture of the tests of the legacy update's device sequences: a simulated
// legacy device behind the test hidapi, the HID connection factory and the
// TEST-ONLY password generator registered, and scaled-down timings.

#include "core/global_registry.h"
#include "device/link/connection_mechanism_factory.h"
#include "device/link/hid_connection_mechanism_factory.h"
#include "update/legacy_update_timings.h"
#include "update/update_test_support.h"
#include "support/hidapi_sim/hid_simulator.h"
#include "support/legacy_device/fake_relocator.h"
#include "support/legacy_device/simulated_legacy_device.h"
#include "support/legacy_device/test_legacy_password_generator.h"
#include "support/log_capture.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace quu::test {

inline constexpr qysw::corble::ProductTypeId kApplicationType{
    static_cast<std::uint16_t>(SimulatedLegacyDevice::kApplicationType)};
inline constexpr qysw::corble::ProductTypeId kBootloaderType{
    static_cast<std::uint16_t>(SimulatedLegacyDevice::kBootloaderType)};

// Every wait of the legacy sequences scaled down: each timeout path ends
// within a few hundred milliseconds, yet the simulated device's immediate
// answers are never late.
inline fwup::LegacyUpdateTimings fastLegacyTimings()
{
    fwup::LegacyUpdateTimings timings;
    timings.update = fastUpdateTimings();
    timings.productType = kFastExchange;
    timings.offsetQuestion = kFastExchange;
    timings.filePutRetryTimeoutMs = 100;
    timings.applicationStartHoldMs = 30;
    timings.settingsRecord = {kFastExchange, 5};
    timings.relocationRetryIntervalMs = 20;
    return timings;
}

// The first wait of each chunk in the fast tests.
inline constexpr std::int64_t kFastFilePutTimeoutMs = 100;

// Runs the event loop for a while whatever happens, to show that nothing more comes.
inline void runEventsFor(int durationMs)
{
    processEventsUntil([] { return false; }, durationMs);
}

// One simulated legacy device, reachable through makeDeviceConnectionChain,
// with the TEST-ONLY passwords registered; the device's restarts are quick.
class LegacyDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HidSimulator::instance().reset();
        fwup::globalRegistry<fwup::ConnectionMechanismFactory>().clear();
        fwup::addToGlobalRegistry<fwup::ConnectionMechanismFactory, fwup::HidConnectionMechanismFactory>();
        device = SimulatedLegacyDevice::plugIn("/dev/hidraw-legacy0", initialMode());
        device->setRestartDelays(5, 5);
        clock_.start();
        device->setOutputReportHandler([this](const HidReport &) { requestTimesMs_.push_back(clock_.elapsed()); });
    }

    void TearDown() override { HidSimulator::instance().reset(); }

    virtual SimulatedLegacyDevice::Mode initialMode() const { return SimulatedLegacyDevice::Mode::APPLICATION; }

    // Milliseconds between consecutive output reports of the device (each
    // request of these tests fits one report), in order.
    std::vector<std::int64_t> gapsBetweenRequestsMs() const
    {
        std::vector<std::int64_t> gaps;
        for (std::size_t i = 1; i < requestTimesMs_.size(); ++i)
            gaps.push_back(requestTimesMs_[i] - requestTimesMs_[i - 1]);
        return gaps;
    }

    // Milliseconds since the test began, on the clock of requestTimesMs().
    std::int64_t elapsedMs() const { return clock_.elapsed(); }
    // When each output report of the device arrived, in order.
    const std::vector<std::int64_t> &requestTimesMs() const { return requestTimesMs_; }

    // The requests of one id the device received, with their modes.
    std::vector<MessageMode> modesOf(MessageId id) const
    {
        std::vector<MessageMode> modes;
        for (const DeviceRequest &request : device->requests())
            if (request.id == id)
                modes.push_back(request.mode);
        return modes;
    }

    fwup::GlobalRegistrySnapshot<fwup::ConnectionMechanismFactory> factories_;
    LegacyPasswordsRegistered passwords_;
    std::shared_ptr<SimulatedLegacyDevice> device;

private:
    QElapsedTimer clock_;
    std::vector<std::int64_t> requestTimesMs_;
};

} // namespace quu::test

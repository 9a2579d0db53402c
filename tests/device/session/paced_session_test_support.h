#pragma once

// Fixture of the tests of the blocking, poll-driven device sessions (feature
// flags, generic identification): the simulated accessory and its connection,
// and the times at which the accessory received each request.

#include "device/identify/identification_test_support.h"
#include "support/qt_printers.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quu::test {

// Waits in these tests time out after 100 ms: short enough for four of them in
// a test, long enough that the accessory's immediate answers are never late.
inline constexpr int kSessionTimeoutMs = 100;
// A late answer arrives this long after its request: well outside a wait, and
// long after the resend that the time-out caused has been answered.
inline constexpr int kLateAnswerDelayMs = 3 * kSessionTimeoutMs;
// The device sees a request a little after the session restarted its wait for
// it (the pump that writes it runs after the poll that queued it). On a loaded
// machine that delay varies by a few milliseconds, so the gap the device sees
// between two requests may fall short of a full wait by as much.
inline constexpr int kSchedulingSlackMs = 20;

class PacedSessionTest : public AccessoryTest
{
protected:
    void SetUp() override
    {
        AccessoryTest::SetUp();
        clock_.start();
        // Every request of these sessions fits one output report.
        accessory->setOutputReportHandler([this](const HidReport &) { requestTimesMs_.push_back(clock_.elapsed()); });
    }

    // Milliseconds between consecutive requests, in order.
    std::vector<std::int64_t> gapsBetweenRequestsMs() const
    {
        std::vector<std::int64_t> gaps;
        for (std::size_t i = 1; i < requestTimesMs_.size(); ++i)
            gaps.push_back(requestTimesMs_[i] - requestTimesMs_[i - 1]);
        return gaps;
    }

    // Expects consecutive requests to be a full wait apart, give or take the
    // scheduling slack: a resend that does not wait for its time-out fails.
    void expectRequestsAFullWaitApart() const
    {
        for (const std::int64_t gap : gapsBetweenRequestsMs())
            EXPECT_GE(gap, kSessionTimeoutMs - kSchedulingSlackMs);
    }

    // Expects every request the accessory decoded to be a GET with no body
    // (written as the three bytes 02, id high, id low) and their ids in order.
    void expectBareGets(const std::vector<MessageId> &ids) const
    {
        EXPECT_EQ(accessory->requestIds(), ids);
        for (const DeviceRequest &request : accessory->requests()) {
            EXPECT_EQ(request.mode, MessageMode::GET) << "request " << request.id;
            EXPECT_TRUE(request.body.empty()) << "request " << request.id;
        }
    }

private:
    QElapsedTimer clock_;
    std::vector<std::int64_t> requestTimesMs_;
};

} // namespace quu::test

#include "device/session/polled_device_session.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using qysw::corble::ControlCentre;

// A connection that only counts its pumps and records which centres are
// attached; the session loop needs nothing else of it.
class CountingConnection : public fwup::CorbleConnection
{
public:
    void pump() override { ++pumps; }
    void pump(fwup::FrameHandler &) override { ++pumps; }
    void send(std::uint8_t, const QByteArray &) override {}

    void addPortal(std::weak_ptr<ControlCentre> centre) override
    {
        attached.push_back(centre.lock());
        fwup::CorbleConnection::addPortal(std::move(centre));
    }
    void removePortal(const std::shared_ptr<ControlCentre> &centre) override
    {
        attached.erase(std::remove(attached.begin(), attached.end(), centre), attached.end());
        fwup::CorbleConnection::removePortal(centre);
    }

    int pumps = 0;
    std::vector<std::shared_ptr<ControlCentre>> attached;
};

// A blocking device wait that runs while the user closes the program must keep
// the timers running: the exchanges' and the login's time-outs are what end
// the wait. Once QCoreApplication::exit() has been called, a nested
// QEventLoop::exec() returns at once without running anything.
TEST(DeviceWaitPacing, TimersStillFireAfterTheApplicationWasAskedToQuit)
{
    bool timerFired = false;
    int waits = 0;
    QTimer::singleShot(0, qApp, [&] {
        QCoreApplication::exit(0);
        QTimer::singleShot(20, qApp, [&] { timerFired = true; });
        // The bound only keeps a broken wait from looping forever.
        while (!timerFired && waits < 1000) {
            fwup::paceDeviceWait(5);
            ++waits;
        }
    });
    QCoreApplication::exec();
    EXPECT_TRUE(timerFired);
    EXPECT_LT(waits, 1000);
}

TEST(PolledDeviceSession, AttachesTheCentreWhileBusyAndDetachesItWhenDone)
{
    auto connection = std::make_shared<CountingConnection>();
    auto centre = std::make_shared<ControlCentre>();
    int polls = 0;
    const bool finished = fwup::runPolledDeviceSession(
        *connection, centre, 1,
        [&] {
            EXPECT_EQ(connection->attached, std::vector<std::shared_ptr<ControlCentre>>{centre});
            return polls < 3;
        },
        [&] { ++polls; });
    EXPECT_TRUE(finished);
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(connection->pumps, 3);
    EXPECT_TRUE(connection->attached.empty());
}

// A step that throws must not leave its centre attached: the caller catches
// the exception and goes on using the connection.
TEST(PolledDeviceSession, DetachesTheCentreWhenAStepThrows)
{
    auto connection = std::make_shared<CountingConnection>();
    auto centre = std::make_shared<ControlCentre>();
    int polls = 0;
    EXPECT_THROW(fwup::runPolledDeviceSession(
                     *connection, centre, 1, [] { return true; },
                     [&] {
                         if (++polls == 2)
                             throw std::runtime_error("step failed");
                     }),
                 std::runtime_error);
    EXPECT_EQ(polls, 2);
    EXPECT_TRUE(connection->attached.empty());
}

// A session that stays busy ends at its deadline, pumping at least once per
// slice: a pump interval beyond the slice limit is cut to it.
TEST(PolledDeviceSession, EndsAtItsDeadlineAndPumpsInSlices)
{
    auto connection = std::make_shared<CountingConnection>();
    auto centre = std::make_shared<ControlCentre>();
    const bool finished = fwup::runPolledDeviceSession(*connection, centre, 60'000, [] { return true; }, {},
                                                       QDeadlineTimer(3 * fwup::kMaxDeviceWaitSliceMs));
    EXPECT_FALSE(finished);
    // One slice per pump; a session that waited for its own pace would pump
    // once, one that spun thousands of times.
    EXPECT_GE(connection->pumps, 2);
    EXPECT_LE(connection->pumps, 4);
    EXPECT_TRUE(connection->attached.empty());
}

// The deadline is kept by a timer, so it still ends the session after the
// application was asked to quit.
TEST(PolledDeviceSession, DeadlineStillEndsTheSessionAfterTheApplicationWasAskedToQuit)
{
    auto connection = std::make_shared<CountingConnection>();
    auto centre = std::make_shared<ControlCentre>();
    bool finished = true;
    QTimer::singleShot(0, qApp, [&] {
        QCoreApplication::exit(0);
        finished = fwup::runPolledDeviceSession(*connection, centre, 5, [] { return true; }, {}, QDeadlineTimer(50));
    });
    QCoreApplication::exec();
    EXPECT_FALSE(finished);
    EXPECT_GE(connection->pumps, 1);
    EXPECT_TRUE(connection->attached.empty());
}

} // namespace

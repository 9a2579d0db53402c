#include "device/session/polled_device_session.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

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

} // namespace

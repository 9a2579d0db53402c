// The updaters' event sequence and hold.

#include "update/event_sequence.h"
#include "update/hold.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace {

using fwup::EventSequence;

// What one tick did, in order: "link" for a pump of the link, the event codes.
TEST(EventSequenceTest, OrderInsideATickFollowsThePumpOrder)
{
    const struct
    {
        EventSequence::PumpOrder order;
        const char *expected;
    } cases[] = {
        {EventSequence::PumpOrder::LINK_THEN_EVENTS, "link 1 2 3 "},
        {EventSequence::PumpOrder::EVENTS_THEN_LINK, "1 2 3 link "},
    };
    for (const auto &c : cases) {
        EventSequence sequence(1000, c.order);
        std::string trace;
        sequence.start(
            [&](int event) {
                trace += std::to_string(event) + " ";
                // Posted while handling: handled in the same tick.
                if (event == 2)
                    sequence.post(3);
            },
            [&] { trace += "link "; });
        sequence.post(1);
        sequence.post(2);
        sequence.tick();
        EXPECT_EQ(trace, c.expected);
        sequence.stop();
    }
}

// endThen stops the run first, so its handler may begin the next run; the
// events behind the ending one wait for that next run.
TEST(EventSequenceTest, EndThenStopsTheRunBeforeItsHandler)
{
    EventSequence sequence(1000, EventSequence::PumpOrder::LINK_THEN_EVENTS);
    std::string trace;
    int ended = 0;
    sequence.start(
        [&](int event) {
            trace += std::to_string(event) + " ";
            sequence.endThen([&] {
                ++ended;
                EXPECT_FALSE(sequence.isRunning());
                sequence.start([&](int next) { trace += "next" + std::to_string(next) + " "; }, {});
            });
        },
        {});
    sequence.post(1);
    sequence.post(2);
    sequence.tick();
    EXPECT_EQ(trace, "1 ");
    EXPECT_EQ(ended, 1);
    sequence.tick();
    EXPECT_EQ(trace, "1 next2 ");
}

// The pump timer drives the ticks; a hold inside a handler does not let the
// next tick in until the handler has returned.
TEST(EventSequenceTest, TimerTicksAndAHoldDoesNotReenter)
{
    EventSequence sequence(1, EventSequence::PumpOrder::LINK_THEN_EVENTS);
    int depth = 0;
    int deepest = 0;
    int handled = 0;
    sequence.start(
        [&](int) {
            ++depth;
            deepest = std::max(deepest, depth);
            fwup::hold(20);
            --depth;
            ++handled;
        },
        [&] { sequence.post(0); });
    QElapsedTimer clock;
    clock.start();
    while (handled < 3 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    sequence.stop();
    EXPECT_GE(handled, 3);
    EXPECT_EQ(deepest, 1);
}

// A hold ends by its own timer, also after the application was asked to quit
// (a nested event loop then refuses to run), and lets other timers run
// meanwhile.
TEST(HoldTest, EndsOnTimeEvenAfterQuitWasAsked)
{
    for (const bool quitAsked : {false, true}) {
        int fired = 0;
        qint64 elapsed = -1;
        QTimer other;
        QObject::connect(&other, &QTimer::timeout, [&] { ++fired; });
        QTimer::singleShot(0, qApp, [&] {
            if (quitAsked)
                QCoreApplication::exit(0);
            other.start(5);
            QElapsedTimer clock;
            clock.start();
            fwup::hold(250);
            elapsed = clock.elapsed();
            other.stop();
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
        EXPECT_GE(elapsed, 249) << quitAsked;
        EXPECT_LT(elapsed, 2000) << quitAsked;
        EXPECT_GT(fired, 5) << quitAsked;
    }
}

} // namespace

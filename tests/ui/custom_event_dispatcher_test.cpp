/*
 * Exercises the process-wide CustomEventDispatcher directly through eventFilter, and once as an
 * application event filter. Receivers are registered under integer keys and offered each event
 * from the lowest key up until one consumes it. The tests check this order, replacement under a
 * key, removal of a destroyed receiver's keys, refusal of null and a receiver destroyed mid-offer.
 * Each test destroys its own receivers before it ends, so the singleton is left without them.
 */
#include "ui/custom_event_dispatcher.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace fwup {
namespace {

// A receiver that records the events offered to it and consumes them when told.
class Receiver : public QObject
{
public:
    explicit Receiver(bool consumes = false) : consumes_(consumes) {}

    // Records the event type, then runs the optional hook, which may do arbitrary work mid-offer,
    // then returns whether it consumes.
    bool eventFilter(QObject *, QEvent *event) override
    {
        offered.push_back(event->type());
        if (onOffer)
            onOffer();
        return consumes_;
    }

    std::vector<QEvent::Type> offered;
    std::function<void()> onOffer;

private:
    bool consumes_;
};

// An object that counts the events delivered to it.
class Target : public QObject
{
public:
    // Counts every event, then defers to QObject so handling stays standard.
    bool event(QEvent *event) override
    {
        ++delivered;
        return QObject::event(event);
    }

    int delivered = 0;
};

// The dispatcher is process-wide; every test registers its receivers under keys
// of its own and destroys them before it ends, which unregisters them.
class CustomEventDispatcherTest : public ::testing::Test
{
protected:
    // The fixture only refers to the singleton and never owns or deletes it.
    CustomEventDispatcher &dispatcher = *CustomEventDispatcher::instance();
    QObject watched;
    QEvent event{QEvent::User};
};

TEST_F(CustomEventDispatcherTest, OneDispatcherForTheProcess)
{
    EXPECT_EQ(CustomEventDispatcher::instance(), CustomEventDispatcher::instance());
}

TEST_F(CustomEventDispatcherTest, WithoutReceiversEveryEventPasses)
{
    EXPECT_FALSE(dispatcher.eventFilter(&watched, &event));
}

TEST_F(CustomEventDispatcherTest, ConsumedEventStopsAtTheLowerKey)
{
    Receiver consuming(true);
    Receiver later;
    // Registered in reverse order to show that the key, not the order of registration, decides who
    // is offered first.
    dispatcher.registerReceiver(&later, 5);
    dispatcher.registerReceiver(&consuming, 1);

    EXPECT_TRUE(dispatcher.eventFilter(&watched, &event));
    EXPECT_EQ(consuming.offered.size(), 1u);
    EXPECT_TRUE(later.offered.empty());
}

TEST_F(CustomEventDispatcherTest, PassedEventIsOfferedToTheNextKey)
{
    Receiver first;
    Receiver second;
    dispatcher.registerReceiver(&first, 1);
    dispatcher.registerReceiver(&second, 5);

    EXPECT_FALSE(dispatcher.eventFilter(&watched, &event));
    EXPECT_EQ(first.offered.size(), 1u);
    EXPECT_EQ(second.offered.size(), 1u);
}

TEST_F(CustomEventDispatcherTest, ReplacedReceiverLosesOnlyItsOwnKeysWhenDestroyed)
{
    auto replaced = std::make_unique<Receiver>();
    Receiver replacement;
    dispatcher.registerReceiver(replaced.get(), 3);
    dispatcher.registerReceiver(replaced.get(), 4);
    // Key 3 now points at the replacement while key 4 still belongs to replaced, so destroying
    // replaced must clear only key 4.
    dispatcher.registerReceiver(&replacement, 3);

    replaced.reset();
    EXPECT_EQ(dispatcher.receiver(3), &replacement);
    EXPECT_EQ(dispatcher.receiver(4), nullptr);
    dispatcher.eventFilter(&watched, &event);
    EXPECT_EQ(replacement.offered.size(), 1u);
}

TEST_F(CustomEventDispatcherTest, DestroyedReceiverLosesEveryKey)
{
    auto receiver = std::make_unique<Receiver>();
    dispatcher.registerReceiver(receiver.get(), 2);
    dispatcher.registerReceiver(receiver.get(), 7);

    receiver.reset();
    EXPECT_EQ(dispatcher.receiver(2), nullptr);
    EXPECT_EQ(dispatcher.receiver(7), nullptr);
    EXPECT_FALSE(dispatcher.eventFilter(&watched, &event));
}

TEST_F(CustomEventDispatcherTest, NullReceiverIsRefused)
{
    dispatcher.registerReceiver(nullptr, 9);
    EXPECT_EQ(dispatcher.receiver(9), nullptr);
    EXPECT_FALSE(dispatcher.eventFilter(&watched, &event));
}

TEST_F(CustomEventDispatcherTest, ReceiverDestroyedDuringAnOfferIsNotCalled)
{
    // The first receiver runs code (as a menu's nested event loop would) that
    // destroys the receiver with the next key while the offer is under way.
    Receiver first;
    auto doomed = std::make_unique<Receiver>();
    Receiver last;
    dispatcher.registerReceiver(&first, 1);
    dispatcher.registerReceiver(doomed.get(), 2);
    dispatcher.registerReceiver(&last, 3);
    // The hook destroys the key-2 receiver while key 1 is still handling the offer; the dispatcher
    // must skip it and still reach key 3.
    first.onOffer = [&doomed] { doomed.reset(); };

    EXPECT_FALSE(dispatcher.eventFilter(&watched, &event));
    EXPECT_EQ(last.offered.size(), 1u);
    EXPECT_EQ(dispatcher.receiver(2), nullptr);
}

TEST_F(CustomEventDispatcherTest, AsApplicationFilterAConsumedEventIsNotDelivered)
{
    Receiver deciding;
    Target target;
    dispatcher.registerReceiver(&deciding, 1);
    // On the application, the dispatcher sees events sent to any object, and returning true stops
    // their delivery.
    QCoreApplication::instance()->installEventFilter(&dispatcher);

    QEvent passed(QEvent::User);
    QCoreApplication::sendEvent(&target, &passed);
    EXPECT_EQ(target.delivered, 1);

    Receiver consuming(true);
    // Replaces deciding under key 1, so this receiver now decides the event's fate.
    dispatcher.registerReceiver(&consuming, 1);
    QEvent consumed(QEvent::User);
    QCoreApplication::sendEvent(&target, &consumed);
    // Removed right after the send so later tests run without the application filter.
    QCoreApplication::instance()->removeEventFilter(&dispatcher);

    EXPECT_EQ(target.delivered, 1);
    EXPECT_FALSE(consuming.offered.empty());
}

} // namespace
} // namespace fwup

#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace fwup {

// The event queue of the updaters' small state machines: device operations
// post event codes as they complete; a repeating pump timer moves the device
// link and handles the queued codes, oldest first, events posted meanwhile in
// the same tick. A run begins with `start` (which takes the handlers of that
// run) and ends with `stop` or `endThen`; codes posted while no run is going
// wait for the next tick of the next run unless cleared.
class EventSequence
{
public:
    // Which comes first in a tick.
    enum class PumpOrder {
        // Pump the link once, then handle every queued event (the putters).
        LINK_THEN_EVENTS,
        // Handle every queued event; pump the link only when the queue is
        // empty, and end the tick there (the relocator).
        EVENTS_THEN_LINK,
    };

    // `onEvent` handles one code; `pumpLink` moves the device link (empty or
    // returning without work when there is none).
    using EventHandler = std::function<void(int)>;
    using LinkPump = std::function<void()>;

    EventSequence(int pumpIntervalMs, PumpOrder order);
    ~EventSequence();

    EventSequence(const EventSequence &) = delete;
    EventSequence &operator=(const EventSequence &) = delete;

    // Begins a run: the timer ticks every pump interval with these handlers
    // until `stop`. The queue is left as it is.
    void start(EventHandler onEvent, LinkPump pumpLink);
    // Ends the run: stops the timer and drops the run's handlers (a tick in
    // progress stops handling events). Calls nothing.
    void stop();
    // Ends the run, then calls `handler` (exactly once): the one way a run
    // reports its outcome, so the handler may start the next run at once.
    void endThen(const std::function<void()> &handler);

    void post(int event) { events_.push_back(event); }
    void clear() { events_.clear(); }
    bool isEmpty() const { return events_.empty(); }
    bool isRunning() const { return run_ != nullptr; }

    // One tick, as the timer does it; for owners that drive the pump by hand.
    void tick();

private:
    struct Run
    {
        EventHandler onEvent;
        LinkPump pumpLink;
    };

    PumpOrder order_;
    QTimer timer_;
    std::deque<int> events_;
    // Handlers of the current run; null between runs. Shared so that a tick
    // keeps them alive while a handler ends the run.
    std::shared_ptr<const Run> run_;
    bool ticking_ = false;
};

} // namespace fwup

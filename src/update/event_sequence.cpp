#include "update/event_sequence.h"

namespace fwup {

EventSequence::EventSequence(int pumpIntervalMs, PumpOrder order)
    : order_(order)
{
    timer_.setInterval(pumpIntervalMs);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); }, Qt::DirectConnection);
}

EventSequence::~EventSequence() = default;

void EventSequence::start(EventHandler onEvent, LinkPump pumpLink)
{
    run_ = std::make_shared<const Run>(Run{std::move(onEvent), std::move(pumpLink)});
    timer_.start();
}

void EventSequence::stop()
{
    timer_.stop();
    run_.reset();
}

void EventSequence::endThen(const std::function<void()> &handler)
{
    // The handler may belong to the run being ended: keep a copy for the call.
    const std::function<void()> call = handler;
    stop();
    if (call)
        call();
}

void EventSequence::tick()
{
    // A handler that lets the event loop run (a hold) must not see this tick
    // again from inside itself.
    if (ticking_)
        return;
    const std::shared_ptr<const Run> run = run_;
    if (!run)
        return;
    ticking_ = true;
    struct TickEnd
    {
        bool &ticking;
        ~TickEnd() { ticking = false; }
    } tickEnd{ticking_};

    if (order_ == PumpOrder::LINK_THEN_EVENTS && run->pumpLink)
        run->pumpLink();
    // A handler that ends this run (or begins the next) ends this tick too.
    while (run_ == run) {
        if (events_.empty()) {
            if (order_ == PumpOrder::EVENTS_THEN_LINK && run->pumpLink)
                run->pumpLink();
            return;
        }
        const int event = events_.front();
        events_.pop_front();
        run->onEvent(event);
    }
}

} // namespace fwup

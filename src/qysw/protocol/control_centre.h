#pragma once

#include "qysw/protocol/buffer.h"
#include "qysw/protocol/control_message.h"
#include "qysw/protocol/endian.h"
#include "qysw/protocol/notifier.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace qysw::corble {

// Control-channel multiplexer of one device session: queues outgoing command
// messages by priority and hands each received message to the handler
// registered for its channel and id. Knows nothing of transports or timing.
class ControlCentre
{
public:
    enum Priority : std::uint8_t {
        LOW = 0,
        NORMAL = 1,
        HIGH = 2,
    };

    // Frame type that carries control messages.
    static constexpr std::uint8_t kControlFrameType = 0xFF;
    // Channels 0 to kChannelCount - 1 are served.
    static constexpr std::uint8_t kChannelCount = 7;

    // Raw view of a received message: mode, channel, id, the bytes after the
    // id and their count. For the intercept, true means "dealt with".
    using RawHandler = std::function<bool(control::Mode, std::uint8_t, std::uint16_t, const std::uint8_t *,
                                          std::size_t)>;

    // Told about messages the centre could not hand to anyone.
    class Observer
    {
    public:
        virtual ~Observer() = default;
        virtual void handlerReplaced(std::uint8_t channel, std::uint16_t id) = 0;
        virtual void badChannel(std::uint8_t channel) = 0;
        virtual void unhandledMessage(std::uint8_t channel, std::uint16_t id) = 0;
        virtual void malformedMessage() = 0;
    };

    ControlCentre() = default;
    ControlCentre(const ControlCentre &) = delete;
    ControlCentre &operator=(const ControlCentre &) = delete;

    // Registers `functor` for Cmd's id on Cmd's channel, replacing any
    // handler there. Throws std::invalid_argument when the functor is empty;
    // the registration is then unchanged. May be called from inside a
    // handler, also for that handler's own id.
    template <class Cmd>
    void setHandler(const std::function<void(std::unique_ptr<Cmd> &&)> &functor);

    // Removes the handler of Cmd's id on Cmd's channel, if any.
    template <class Cmd>
    void clearHandler()
    {
        handlers_[Cmd::messageChannel].erase(Cmd::messageId);
    }

    // Writes `command` as a control message at the back of the queue of
    // `priority` (any value other than LOW or HIGH counts as NORMAL). A null
    // pointer queues nothing; the command stays with the caller.
    template <class Cmd>
    void send(const std::unique_ptr<Cmd> &command, Priority priority = NORMAL);

    // Parses and dispatches one received control message (the whole payload
    // of a frame of type 0xFF). Messages nobody can take are reported to the
    // observer only.
    void receive(const std::uint8_t *data, std::size_t length);

    // Moves the next queued message (HIGH, then NORMAL, then LOW) into `out`
    // and sets `frameType` to 0xFF. False when nothing was moved; a message
    // for which `out` gives no room is dropped.
    bool nextFrame(Notifier &notifier, std::uint8_t &frameType, Buffer &out);

    // Optional hooks; none is installed by default.
    void setIntercept(RawHandler intercept) { intercept_ = std::move(intercept); }
    void setFallback(RawHandler fallback) { fallback_ = std::move(fallback); }
    // Not owned; must outlive the centre or be reset first.
    void setObserver(Observer *observer) { observer_ = observer; }

private:
    using DecodingHandler = std::function<void(EndianExtractor<> &, control::Mode)>;
    using HandlerMap = std::map<std::uint16_t, std::shared_ptr<const DecodingHandler>>;

    void enqueue(std::vector<std::uint8_t> message, Priority priority);
    void reportMalformed();
    void registerHandler(std::uint8_t channel, std::uint16_t id, DecodingHandler handler);

    std::array<std::deque<std::vector<std::uint8_t>>, 3> queues_;
    RawHandler intercept_;
    RawHandler fallback_;
    std::array<HandlerMap, kChannelCount> handlers_;
    Observer *observer_ = nullptr;
};

template <class Cmd>
void ControlCentre::setHandler(const std::function<void(std::unique_ptr<Cmd> &&)> &functor)
{
    static_assert(Cmd::messageChannel < kChannelCount, "command on a channel the centre does not serve");
    if (!functor)
        throw std::invalid_argument("Handler functor can not be null");
    registerHandler(Cmd::messageChannel, Cmd::messageId,
                    [this, functor](EndianExtractor<> &in, control::Mode mode) {
                        auto command = std::make_unique<Cmd>(mode);
                        control::deserialise(*command, in);
                        // An ERR reply is delivered even when it is short; any
                        // other mode needs its whole body.
                        if (mode != control::Mode::ERR && in.error()) {
                            reportMalformed();
                            return;
                        }
                        functor(std::move(command));
                    });
}

template <class Cmd>
void ControlCentre::send(const std::unique_ptr<Cmd> &command, Priority priority)
{
    if (!command)
        return;
    std::vector<std::uint8_t> message;
    EndianInserter out(message, EndianInserter::kDefaultBudgetBytes);
    control::serialise(*command, out);
    enqueue(std::move(message), priority);
}

} // namespace qysw::corble

/*
 * Implements the centre's receive path and its send queues. receive splits the three-byte header,
 * then offers the message to the intercept, the handler registered for its channel and id, the
 * fallback, and finally the observer, stopping at the first that takes it. send fills three
 * priority queues through enqueue, and nextFrame drains them one message per call. Handlers are
 * held by shared pointer, so registerHandler and clearHandler may run from inside a handler while
 * receive still holds its own reference.
 */
#include "qysw/protocol/control_centre.h"

#include <cstring>

namespace qysw::corble {

namespace {

// Byte 0 carries the mode in its top two bits and the channel in its low six bits, and bytes 1 and
// 2 carry the id.
constexpr std::size_t kMessageHeaderBytes = 3; // mode and channel, id
constexpr std::uint8_t kChannelMask = 0x3F;
constexpr int kModeShift = 6;

} // namespace

void ControlCentre::registerHandler(std::uint8_t channel, std::uint16_t id, DecodingHandler handler)
{
    HandlerMap &map = handlers_[channel];
    if (map.count(id) != 0) {
        if (observer_)
            observer_->handlerReplaced(channel, id);
        // The running handler, if this is it, lives on in receive()'s copy.
        map.erase(id);
    }
    map[id] = std::make_shared<const DecodingHandler>(std::move(handler));
}

void ControlCentre::reportMalformed()
{
    if (observer_)
        observer_->malformedMessage();
}

void ControlCentre::enqueue(std::vector<std::uint8_t> message, Priority priority)
{
    // A Priority value that matches neither LOW nor HIGH, such as one cast from 7, lands in
    // queues_[1], so the index always stays within the three queues.
    std::size_t queue = NORMAL;
    if (priority == LOW)
        queue = LOW;
    else if (priority == HIGH)
        queue = HIGH;
    queues_[queue].push_back(std::move(message));
}

void ControlCentre::receive(const std::uint8_t *data, std::size_t length)
{
    // Three bytes is a bare header with an empty body, and anything shorter cannot name a channel
    // and id.
    if (data == nullptr || length < kMessageHeaderBytes) {
        reportMalformed();
        return;
    }
    const std::uint8_t channel = data[0] & kChannelMask;
    // A first byte of 0x87 gives mode 2 and channel 7. Since 7 is not below kChannelCount, the
    // message is dropped once the observer has been told.
    if (channel >= kChannelCount) {
        if (observer_)
            observer_->badChannel(channel);
        return;
    }
    const auto mode = static_cast<control::Mode>(data[0] >> kModeShift);
    // The id is big-endian, so bytes 0x00 0x4E give 0x004E.
    const auto id = static_cast<std::uint16_t>(data[1] << 8 | data[2]);
    const std::uint8_t *body = data + kMessageHeaderBytes;
    const std::size_t bodyLength = length - kMessageHeaderBytes;

    // Hooks and handlers are called through copies: each may replace or
    // remove itself, or any other registration, while it runs.
    if (intercept_) {
        const RawHandler intercept = intercept_;
        if (intercept(mode, channel, id, body, bodyLength))
            return;
    }

    const HandlerMap &map = handlers_[channel];
    const auto found = map.find(id);
    if (found != map.end()) {
        const std::shared_ptr<const DecodingHandler> handler = found->second;
        // The extractor sees only the body, and the handler's deserialise decides whether it is
        // short.
        EndianExtractor<> in(body, static_cast<std::uint32_t>(bodyLength));
        (*handler)(in, mode);
        return;
    }

    // The fallback's return value is ignored, so reaching it always ends dispatch.
    if (fallback_) {
        const RawHandler fallback = fallback_;
        fallback(mode, channel, id, body, bodyLength);
        return;
    }

    if (observer_)
        observer_->unhandledMessage(channel, id);
}

bool ControlCentre::nextFrame(Notifier &notifier, std::uint8_t &frameType, Buffer &out)
{
    // Queues are tried from HIGH down to LOW.
    for (const std::size_t queue : {std::size_t{HIGH}, std::size_t{NORMAL}, std::size_t{LOW}}) {
        auto &pending = queues_[queue];
        if (pending.empty())
            continue;
        const std::vector<std::uint8_t> message = std::move(pending.front());
        pending.pop_front();
        const auto size = static_cast<std::uint32_t>(message.size());
        unsigned char *room = out.prepare(notifier, size);
        if (room == nullptr)
            return false;
        // The copy is skipped for an empty message, whose data() may be null.
        if (size > 0)
            std::memcpy(room, message.data(), size);
        out.commit(notifier, size);
        // frameType is written only on success, so a false return leaves the caller's value as it
        // was.
        frameType = kControlFrameType;
        return true;
    }
    return false;
}

} // namespace qysw::corble

#pragma once

#include "qysw/protocol/buffer.h"
#include "qysw/protocol/frame_portal.h"
#include "qysw/protocol/notifier.h"

#include <cstdint>

namespace qysw::corble {

// Framing codec: turns a raw byte stream into checked frames and one frame at
// a time into bytes. Keeps its receive state and transmit sequence between
// calls, so a frame may arrive split over any number of decode calls.
class Codec
{
public:
    virtual ~Codec() = default;

    // Feeds every committed byte of `input` through the receive state machine
    // and hands each complete frame that passes its check to
    // `portal.frameReceived`. `frame` is the caller's working store between
    // calls. The input is read, not consumed: the caller empties it afterwards.
    virtual void decode(Notifier &notifier, Buffer &input, Buffer &frame, FramePortal &portal) = 0;

    // Appends one framed copy of `payload`'s committed bytes to `output`
    // (one prepare, one commit). A payload that cannot be framed leaves
    // `output` unchanged and is reported through the notifier.
    virtual void encode(Notifier &notifier, std::uint8_t frameType, const Buffer &payload, Buffer &output) = 0;
};

} // namespace qysw::corble

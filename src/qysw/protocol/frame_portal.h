#pragma once

#include "qysw/protocol/buffer.h"
#include "qysw/protocol/notifier.h"

#include <cstdint>

namespace qysw::corble {

// Receiver of decoded frames and source of the next frame to encode.
class FramePortal
{
public:
    virtual ~FramePortal() = default;

    // One decoded frame whose check passed; `payload` is valid only during the call.
    virtual void frameReceived(Notifier &notifier, std::uint8_t frameType, const unsigned char *payload,
                               std::uint32_t length) = 0;

    // The next frame to send, if any: true with `frameType` and `payload` set.
    // The caller encodes the payload buffer's bytes and then clears it; a
    // portal that returns true with a null payload is reported as (PORTAL, 4).
    virtual bool nextFrame(Notifier &notifier, std::uint8_t &frameType, Buffer *&payload) = 0;
};

} // namespace qysw::corble

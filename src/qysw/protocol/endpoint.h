#pragma once

#include "qysw/protocol/buffer.h"
#include "qysw/protocol/notifier.h"

namespace qysw::corble {

// Byte transport that never blocks: moves whatever it can between a transport
// and the connection's buffers and returns at once.
class Endpoint
{
public:
    virtual ~Endpoint() = default;

    // Hands tx's committed bytes to the transport and consumes what was taken.
    // Transport failures are reported as (ENDPOINT, 5).
    virtual void write(Notifier &notifier, Buffer &tx) = 0;

    // Appends whatever has arrived to rx. Transport failures are reported as
    // (ENDPOINT, 5).
    virtual void read(Notifier &notifier, Buffer &rx) = 0;
};

} // namespace qysw::corble

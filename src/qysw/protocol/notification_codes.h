#pragma once

#include "qysw/protocol/buffer.h"
#include "qysw/protocol/notifier.h"

#include <cstdint>
#include <cstring>

// The (category, code) pairs that codecs and endpoints hand to their Notifier.
// They are diagnostics only: no notifier changes what a codec or endpoint does.
namespace qysw::corble::notification {

// Category CODEC, notifyEvent.
inline constexpr std::uint8_t kFrameStarted = 0;
inline constexpr std::uint8_t kFrameDiscarded = 1;   // framing error, too long, payload refused
inline constexpr std::uint8_t kFramePassed = 2;      // 0x7E-demarcated codec only
inline constexpr std::uint8_t kSequenceGap = 3;      // sequence byte did not follow the previous one
inline constexpr std::uint8_t kChecksumMismatch = 4;
inline constexpr std::uint8_t kFrameNotEncoded = 5;  // payload too long or no output space

// Category CODEC, notifyError.
inline constexpr std::uint8_t kCodecErrorRefused = 1;  // encode failure or refused payload
inline constexpr std::uint8_t kCodecErrorChecksum = 3;

// Category ENDPOINT, notifyError: the transport failed a read or a write.
inline constexpr std::uint8_t kEndpointFailure = 5;

// Raises (CODEC, code) as an event with count 1.
inline void codecEvent(Notifier &notifier, std::uint8_t code)
{
    notifier.notifyEvent(Notifier::CODEC, code, 1);
}

// Appends `count` bytes to a codec's frame buffer in one prepare and commit.
// Returns false, leaving the buffer as it was, when the buffer has no room.
inline bool appendToFrame(Notifier &notifier, Buffer &frame, const std::uint8_t *bytes, std::uint32_t count)
{
    if (frame.freeSpace() < count)
        return false;
    unsigned char *target = frame.prepare(notifier, count);
    if (!target)
        return false;
    if (count > 0)
        std::memcpy(target, bytes, count);
    frame.commit(notifier, count);
    return true;
}

// Room for `count` bytes at the end of an encoder's output, or null when the
// buffer has none.
inline unsigned char *prepareOutput(Notifier &notifier, Buffer &output, std::uint32_t count)
{
    if (output.freeSpace() < count)
        return nullptr;
    return output.prepare(notifier, count);
}

} // namespace qysw::corble::notification

#pragma once

#include "qysw/protocol/codec.h"

#include <cstdint>

namespace qysw::corble {

// DLE STX ... DLE ETX framing with a sequence byte and CRC-16/AUG-CCITT; every
// 0x10 between the markers is sent twice.
class Dle16EscapedCodec : public Codec
{
public:
    // Longest payload either way: the limit of the 16-bit length field.
    static constexpr std::uint32_t kMaxPayloadBytes = 0xFFFF;

    // A gap in the received sequence raises event (CODEC, 3); the frame is still delivered.
    void decode(Notifier &notifier, Buffer &input, Buffer &frame, FramePortal &portal) override;

    // A payload above kMaxPayloadBytes, or an output without room, raises event
    // (CODEC, 5) and writes nothing. Each frame written advances the transmit
    // sequence byte, 0xFF wrapping to 0x00.
    void encode(Notifier &notifier, std::uint8_t frameType, const Buffer &payload, Buffer &output) override;

private:
    enum State : std::uint8_t {
        HUNTING = 0,
        SEQUENCE,
        TYPE,
        LENGTH_HIGH,
        LENGTH_LOW,
        PAYLOAD,
        CHECKSUM_HIGH,
        CHECKSUM_LOW,
        END_MARKER,
    };

    void handleByte(Notifier &notifier, Buffer &frame, FramePortal &portal, std::uint8_t byte, bool escaped);
    void endFrame(Notifier &notifier, Buffer &frame, FramePortal &portal);

    std::uint8_t state_ = HUNTING;
    std::uint8_t lastSequence_ = 0xFF;
    std::uint8_t receivedSequence_ = 0;
    std::uint16_t receivedChecksum_ = 0;
    std::uint8_t frameType_ = 0;
    std::uint16_t payloadLength_ = 0;
    bool escapePending_ = false;
    std::uint8_t transmitSequence_ = 0;
};

} // namespace qysw::corble

#pragma once

#include "qysw/protocol/codec.h"

#include <cstdint>

namespace qysw::corble {

// 0x7E-demarcated framing with a sequence byte and CRC-8/MAXIM-DOW over the
// payload. Nothing is escaped, so a receive limit and a skip counter bound how
// far a lost frame can mislead the hunt for the next 0x7E.
class SevenEDemarcatedCodec : public Codec
{
public:
    // Longest payload sent: the limit of the 16-bit length field.
    static constexpr std::uint32_t kMaxPayloadBytes = 0xFFFF;

    // receiveLimitBytes: longest payload accepted; longer frames are discarded.
    explicit SevenEDemarcatedCodec(std::uint16_t receiveLimitBytes);

    // Raises event (CODEC, 2) before every delivered frame; a gap in the
    // received sequence raises event (CODEC, 3) and the frame is still delivered.
    void decode(Notifier &notifier, Buffer &input, Buffer &frame, FramePortal &portal) override;

    // A payload above kMaxPayloadBytes, or an output without room, raises error
    // (CODEC, 1) and event (CODEC, 5) and writes nothing. Each frame written
    // advances the transmit sequence byte, wrapping at 256.
    void encode(Notifier &notifier, std::uint8_t frameType, const Buffer &payload, Buffer &output) override;

private:
    enum State : std::uint8_t {
        HUNTING = 0,
        SEQUENCE,
        CHECKSUM,
        TYPE,
        LENGTH_HIGH,
        LENGTH_LOW,
        PAYLOAD,
    };

    void checkFrame(Notifier &notifier, Buffer &frame, FramePortal &portal);

    std::uint8_t state_ = HUNTING;
    std::uint16_t skipCounter_ = 0;
    std::uint8_t previousSequence_ = 0;
    std::uint8_t receivedSequence_ = 0;
    std::uint8_t receivedChecksum_ = 0;
    std::uint8_t frameType_ = 0;
    std::uint16_t payloadLength_ = 0;
    std::uint8_t transmitSequence_ = 0;
    std::uint16_t receiveLimit_;
};

} // namespace qysw::corble

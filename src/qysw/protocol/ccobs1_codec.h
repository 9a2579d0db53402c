#pragma once

#include "qysw/protocol/codec.h"

#include <cstdint>

namespace qysw::corble {

// COBS framing with CRC-16/AUG-CCITT: a record (length, type, payload, CRC) is
// byte-stuffed so that it holds no 0x00, and every frame ends with one 0x00.
// The framing of the accessories this build looks for.
class Ccobs1Codec : public Codec
{
public:
    // Longest payload either way: the limit of the 14-bit length field.
    static constexpr std::uint32_t kMaxPayloadBytes = 0x3FFF;

    void decode(Notifier &notifier, Buffer &input, Buffer &frame, FramePortal &portal) override;

    // A payload above kMaxPayloadBytes, or an output without room, raises event
    // (CODEC, 5) and writes nothing.
    void encode(Notifier &notifier, std::uint8_t frameType, const Buffer &payload, Buffer &output) override;

private:
    // Record states; kSkipping drops bytes up to the next 0x00 after a record error.
    enum State : std::uint8_t {
        IDLE = 0,
        LENGTH_FIRST,
        LENGTH_SECOND,
        TYPE,
        PAYLOAD,
        CHECKSUM_HIGH,
        CHECKSUM_LOW,
        COMPLETE,
        SKIPPING,
    };

    // Feeds one unstuffed record byte; false on a record error.
    bool parseRecordByte(Notifier &notifier, Buffer &frame, std::uint8_t byte);
    // Copies as many payload bytes as the block and input hold; false when refused.
    bool copyPayloadRun(Notifier &notifier, Buffer &frame, const std::uint8_t *bytes, std::uint32_t count,
                        std::uint32_t &taken);
    void recordError(Notifier &notifier);
    void endFrame(Notifier &notifier, Buffer &frame, FramePortal &portal);

    std::uint8_t state_ = IDLE;
    std::uint16_t receivedChecksum_ = 0;
    std::uint8_t frameType_ = 0;
    std::uint16_t payloadLength_ = 0;
    std::uint8_t lengthFirst_ = 0;
    std::uint8_t lengthSecond_ = 0;
    std::uint16_t blockBytesLeft_ = 0;
    bool fullBlock_ = false;
};

} // namespace qysw::corble

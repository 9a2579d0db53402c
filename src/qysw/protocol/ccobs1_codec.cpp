/*
 * Frames records on a byte stream with COBS. encode builds the header (one or two length bytes and
 * a frame type), adds the payload and a big-endian CRC-16, and stuffs the record through Stuffer
 * straight into prepared output space, ending with one 0x00. decode is a resumable state machine
 * whose fields persist between calls, so a block or record may be split across inputs. Each code
 * byte opens a block whose data bytes, plus the implied zero of a non-full block, are fed record
 * byte by record byte; a 0x00 delimiter closes the frame, whose CRC endFrame checks before handing
 * the payload to the portal.
 */
#include "qysw/protocol/ccobs1_codec.h"

#include "qysw/protocol/crc16.h"
#include "qysw/protocol/notification_codes.h"

#include <algorithm>
#include <cstring>

namespace qysw::corble {

using namespace notification;

namespace {

// A COBS block holds at most 254 data bytes; code 0xFF marks such a full block,
// which carries no implied zero.
constexpr std::uint8_t kFullBlockCode = 0xFF;
// 254 is the most data a one-byte code can count, since the code is data length plus one and 0xFF
// is the largest.
constexpr std::uint32_t kMaxBlockDataBytes = 254;
// Payloads from this length up take two length bytes.
constexpr std::uint32_t kTwoByteLengthFrom = 128;

// Writes a record as COBS blocks straight into reserved output space.
class Stuffer
{
public:
    // code_ is the slot of the current block's code byte, filled in when the block closes; data is
    // written after it.
    explicit Stuffer(unsigned char *out)
        : code_(out)
        , write_(out + 1)
    {
    }

    void put(std::uint8_t byte)
    {
        // A zero is not written: closing the block records it as the implied zero at the block's
        // end.
        if (byte == 0) {
            closeBlock();
            return;
        }
        *write_++ = byte;
        // A full block closes with code 0xFF, which implies no zero, so a following byte starts a
        // fresh block.
        if (++count_ == kMaxBlockDataBytes)
            closeBlock();
    }

    // Bulk form of put() for the payload: copies runs of non-zero bytes.
    void put(const std::uint8_t *bytes, std::uint32_t length)
    {
        while (length > 0) {
            // room stops the run at the end of the current block so a block never exceeds 254
            // bytes.
            const std::uint32_t room = std::min<std::uint32_t>(length, kMaxBlockDataBytes - count_);
            const void *zero = std::memchr(bytes, 0, room);
            const std::uint32_t run =
                zero ? static_cast<std::uint32_t>(static_cast<const std::uint8_t *>(zero) - bytes) : room;
            std::memcpy(write_, bytes, run);
            write_ += run;
            count_ += run;
            bytes += run;
            length -= run;
            // These branches cannot both hold, since a zero found within room leaves count_ below
            // 254; the found zero is skipped, having become the closed block's implied zero.
            if (count_ == kMaxBlockDataBytes) {
                closeBlock();
            } else if (zero) {
                closeBlock();
                ++bytes;
                --length;
            }
        }
    }

    // Closes the last block and appends the frame delimiter; returns the end.
    unsigned char *finish()
    {
        *code_ = static_cast<std::uint8_t>(count_ + 1);
        *write_++ = 0x00;
        // The last block's implied zero is not record data; the decoder drops it because the
        // record is COMPLETE by then. Example: record bytes 05 00 07 become 02 05 02 07 00.
        return write_;
    }

private:
    void closeBlock()
    {
        *code_ = count_ == kMaxBlockDataBytes ? kFullBlockCode : static_cast<std::uint8_t>(count_ + 1);
        // The byte after the closed block is reserved as the next block's code slot.
        code_ = write_++;
        count_ = 0;
    }

    unsigned char *code_;
    unsigned char *write_;
    std::uint32_t count_ = 0;
};

} // namespace

void Ccobs1Codec::encode(Notifier &notifier, std::uint8_t frameType, const Buffer &payload, Buffer &output)
{
    const std::uint32_t length = payload.size();
    if (length > kMaxPayloadBytes) {
        codecEvent(notifier, kFrameNotEncoded);
        return;
    }
    // Worst case: 5 record header/trailer bytes, one code byte per 254 bytes,
    // a first code byte and the delimiter.
    const std::uint32_t reserve = length + 7 + (length + 7) / kMaxBlockDataBytes;
    // Example: for a 300-byte payload reserve is 307 + 307/254 = 308, which is 305 record bytes,
    // two code bytes and the delimiter; stuffing a zero only trades a data byte for a code byte.
    unsigned char *out = prepareOutput(notifier, output, reserve);
    if (!out) {
        codecEvent(notifier, kFrameNotEncoded);
        return;
    }

    std::uint8_t header[3];
    std::uint32_t headerLength = 0;
    if (length < kTwoByteLengthFrom) {
        header[headerLength++] = static_cast<std::uint8_t>(length);
    } else {
        // Two-byte form: high bit set in the first byte, then 7 bits each; 300 becomes 0x82 0x2C.
        header[headerLength++] = static_cast<std::uint8_t>(0x80 | (length >> 7));
        header[headerLength++] = static_cast<std::uint8_t>(length & 0x7F);
    }
    header[headerLength++] = frameType;
    const std::uint8_t *bytes = payload.data();
    // The CRC covers the header bytes as sent, then the payload, before any stuffing.
    std::uint16_t crc = crc16Update(kCrc16Initial, header, headerLength);
    crc = crc16Update(crc, bytes, length);

    Stuffer stuffer(out);
    for (std::uint32_t i = 0; i < headerLength; ++i)
        stuffer.put(header[i]);
    if (length > 0)
        stuffer.put(bytes, length);
    stuffer.put(static_cast<std::uint8_t>(crc >> 8));
    stuffer.put(static_cast<std::uint8_t>(crc & 0xFF));
    const unsigned char *end = stuffer.finish();
    // Only the bytes actually written are committed, not the whole reservation.
    output.commit(notifier, static_cast<std::uint32_t>(end - out));
}

void Ccobs1Codec::decode(Notifier &notifier, Buffer &input, Buffer &frame, FramePortal &portal)
{
    const std::uint8_t *in = input.data();
    const std::uint32_t size = input.size();
    std::uint32_t i = 0;
    while (i < size) {
        if (state_ == SKIPPING) {
            // After a record error nothing counts until the next delimiter.
            const void *zero = std::memchr(in + i, 0, size - i);
            // No delimiter in this input: stay SKIPPING and drop the rest; the next call continues
            // the search.
            if (!zero)
                return;
            i = static_cast<std::uint32_t>(static_cast<const std::uint8_t *>(zero) - in) + 1;
            codecEvent(notifier, kFrameDiscarded);
            state_ = IDLE;
            continue;
        }

        // blockBytesLeft_ persists between calls, so a block cut off by the end of input resumes
        // its data bytes next call instead of reading a code byte.
        if (blockBytesLeft_ == 0) {
            const std::uint8_t code = in[i++];
            if (code == 0) {
                // A delimiter ends an open frame; idle 0x00 bytes (HID report
                // padding) are silent.
                if (state_ != IDLE)
                    endFrame(notifier, frame, portal);
                continue;
            }
            // Example: code 0x03 announces two data bytes followed by an implied zero; code 0x01
            // announces none.
            blockBytesLeft_ = static_cast<std::uint16_t>(code - 1);
            fullBlock_ = code == kFullBlockCode;
            if (state_ == IDLE) {
                // The payload collects in frame from its first byte, so it is emptied when a new
                // frame starts.
                frame.clear();
                codecEvent(notifier, kFrameStarted);
                state_ = LENGTH_FIRST;
            }
        }

        while (blockBytesLeft_ > 0 && i < size) {
            if (state_ == PAYLOAD) {
                std::uint32_t taken = 0;
                // Bounded by both the block and the input, so a run never crosses a block boundary
                // or the input end.
                const std::uint32_t count = std::min<std::uint32_t>(blockBytesLeft_, size - i);
                if (!copyPayloadRun(notifier, frame, in + i, count, taken))
                    break;
                i += taken;
                blockBytesLeft_ = static_cast<std::uint16_t>(blockBytesLeft_ - taken);
                // taken is 0 only when the next byte is 0, which the byte path below then treats
                // as a cut frame.
                if (taken > 0)
                    continue;
            }
            const std::uint8_t byte = in[i++];
            if (byte == 0) {
                // The frame was cut short; this 0x00 is the next frame's start.
                codecEvent(notifier, kFrameDiscarded);
                // Clearing the count makes the following byte read as a new frame's code byte.
                blockBytesLeft_ = 0;
                state_ = IDLE;
                break;
            }
            --blockBytesLeft_;
            // On failure recordError has already set SKIPPING and cleared the block, so the outer
            // loop starts skipping.
            if (!parseRecordByte(notifier, frame, byte))
                break;
        }

        // The implied zero of a block that is not full belongs to the record
        // unless the record is already complete; it is fed as soon as the block
        // ends, which is how a record whose first byte is 0 (length 0) gets through.
        if (blockBytesLeft_ == 0 && !fullBlock_ && state_ != IDLE && state_ != COMPLETE && state_ != SKIPPING)
            parseRecordByte(notifier, frame, 0);
    }
}

bool Ccobs1Codec::copyPayloadRun(Notifier &notifier, Buffer &frame, const std::uint8_t *bytes, std::uint32_t count,
                                 std::uint32_t &taken)
{
    // Limits the run to the bytes the payload still lacks, so the checksum that follows is never
    // copied as payload.
    count = std::min<std::uint32_t>(count, payloadLength_ - frame.size());
    const void *zero = std::memchr(bytes, 0, count);
    const std::uint32_t run = zero ? static_cast<std::uint32_t>(static_cast<const std::uint8_t *>(zero) - bytes) : count;
    taken = 0;
    if (run == 0)
        return true;
    if (!appendToFrame(notifier, frame, bytes, run)) {
        recordError(notifier);
        return false;
    }
    taken = run;
    // Reaching the announced length hands the next byte to the checksum.
    if (frame.size() == payloadLength_)
        state_ = CHECKSUM_HIGH;
    return true;
}

bool Ccobs1Codec::parseRecordByte(Notifier &notifier, Buffer &frame, std::uint8_t byte)
{
    switch (state_) {
    case LENGTH_FIRST:
        lengthFirst_ = byte;
        if (byte & 0x80) {
            state_ = LENGTH_SECOND;
        } else {
            payloadLength_ = byte;
            state_ = TYPE;
        }
        return true;
    case LENGTH_SECOND:
        if (byte & 0x80)
            break;
        lengthSecond_ = byte;
        // Example: 0x82 then 0x2C gives (2 << 7) | 44 = 300.
        payloadLength_ = static_cast<std::uint16_t>(((lengthFirst_ & 0x7F) << 7) | byte);
        state_ = TYPE;
        return true;
    case TYPE:
        frameType_ = byte;
        state_ = payloadLength_ == 0 ? CHECKSUM_HIGH : PAYLOAD;
        return true;
    case PAYLOAD:
        if (!appendToFrame(notifier, frame, &byte, 1))
            break;
        if (frame.size() == payloadLength_)
            state_ = CHECKSUM_HIGH;
        return true;
    case CHECKSUM_HIGH:
        receivedChecksum_ = static_cast<std::uint16_t>(byte << 8);
        state_ = CHECKSUM_LOW;
        return true;
    case CHECKSUM_LOW:
        receivedChecksum_ = static_cast<std::uint16_t>(receivedChecksum_ | byte);
        state_ = COMPLETE;
        return true;
    // Reached for a byte fed in COMPLETE; the decode loop does not feed the implied zero there, so
    // only a real extra byte lands here.
    default:
        break; // a byte after the checksum
    }
    recordError(notifier);
    return false;
}

void Ccobs1Codec::recordError(Notifier &notifier)
{
    codecEvent(notifier, kFrameDiscarded);
    // Clearing the block count drops the rest of the block, so no more bytes are parsed as record
    // data.
    blockBytesLeft_ = 0;
    state_ = SKIPPING;
}

void Ccobs1Codec::endFrame(Notifier &notifier, Buffer &frame, FramePortal &portal)
{
    const bool complete = state_ == COMPLETE;
    // State becomes IDLE before any check, so the next code byte starts a new frame whatever the
    // outcome.
    state_ = IDLE;
    if (!complete) {
        codecEvent(notifier, kFrameDiscarded);
        return;
    }
    std::uint8_t header[3];
    std::uint32_t headerLength = 0;
    // The header is rebuilt from the bytes as received, so the CRC is recomputed over exactly what
    // the sender hashed.
    header[headerLength++] = lengthFirst_;
    if (lengthFirst_ & 0x80)
        header[headerLength++] = lengthSecond_;
    header[headerLength++] = frameType_;
    std::uint16_t crc = crc16Update(kCrc16Initial, header, headerLength);
    crc = crc16Update(crc, frame.data(), frame.size());
    if (crc != receivedChecksum_) {
        codecEvent(notifier, kChecksumMismatch);
        return;
    }
    // The payload is passed straight from the frame buffer, which the next frame start clears.
    portal.frameReceived(notifier, frameType_, frame.data(), frame.size());
}

} // namespace qysw::corble

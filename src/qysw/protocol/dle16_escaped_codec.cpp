/*
 * Encodes and decodes frames laid out as DLE STX, sequence, type, 16-bit length, payload, CRC-16,
 * DLE ETX, with each 0x10 between the markers sent twice. encode sizes the escaped frame exactly,
 * writes it in one prepare and commit, and only then advances the transmit sequence. decode
 * removes escapes and passes each byte to handleByte, a state machine whose state, pending escape
 * and partial frame persist across calls, so input may be split anywhere. endFrame checks the CRC
 * and hands a good frame to the portal.
 */
#include "qysw/protocol/dle16_escaped_codec.h"

#include "qysw/protocol/crc16.h"
#include "qysw/protocol/notification_codes.h"

#include <algorithm>
#include <cstring>

namespace qysw::corble {

using namespace notification;

namespace {

constexpr std::uint8_t kDle = 0x10;
constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
// DLE STX, sequence, type, two length bytes, two CRC bytes, DLE ETX.
constexpr std::uint32_t kFrameOverheadBytes = 10;

// Each 0x10 counted here costs one extra output byte once escaped.
std::uint32_t countDle(const std::uint8_t *bytes, std::uint32_t length)
{
    return static_cast<std::uint32_t>(std::count(bytes, bytes + length, kDle));
}

// Copies bytes doubling every DLE; returns the new write position.
unsigned char *putEscaped(unsigned char *out, const std::uint8_t *bytes, std::uint32_t length)
{
    // Each pass copies the run before the next DLE in one memcpy, then writes that DLE twice and
    // steps past it; {0x41, 0x10, 0x42} becomes 0x41 0x10 0x10 0x42.
    const std::uint8_t *end = bytes + length;
    while (bytes < end) {
        const void *dle = std::memchr(bytes, kDle, static_cast<std::size_t>(end - bytes));
        const std::uint8_t *runEnd = dle ? static_cast<const std::uint8_t *>(dle) : end;
        std::memcpy(out, bytes, static_cast<std::size_t>(runEnd - bytes));
        out += runEnd - bytes;
        bytes = runEnd;
        if (dle) {
            *out++ = kDle;
            *out++ = kDle;
            ++bytes;
        }
    }
    return out;
}

} // namespace

void Dle16EscapedCodec::encode(Notifier &notifier, std::uint8_t frameType, const Buffer &payload, Buffer &output)
{
    const std::uint32_t length = payload.size();
    // The length must fit the two length bytes; 0x10000 would wrap to 0.
    if (length > kMaxPayloadBytes) {
        codecEvent(notifier, kFrameNotEncoded);
        return;
    }
    const std::uint8_t *bytes = payload.data();
    const std::uint8_t header[4] = {transmitSequence_, frameType, static_cast<std::uint8_t>(length >> 8),
                                    static_cast<std::uint8_t>(length & 0xFF)};
    std::uint16_t crc = crc16Update(kCrc16Initial, header + 1, 3); // the sequence byte is not covered
    // Type, length and payload are covered in that order, the same bytes endFrame checks on
    // receipt.
    crc = crc16Update(crc, bytes, length);
    const std::uint8_t trailer[2] = {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc & 0xFF)};

    // A 2-byte payload {0x10, 0x01} with no DLE in header or CRC needs 10 + 2 + 1 = 13 bytes.
    const std::uint32_t escapedLength =
        kFrameOverheadBytes + length + countDle(header, 4) + countDle(bytes, length) + countDle(trailer, 2);
    unsigned char *out = prepareOutput(notifier, output, escapedLength);
    if (!out) {
        codecEvent(notifier, kFrameNotEncoded);
        return;
    }
    unsigned char *write = out;
    *write++ = kDle;
    *write++ = kStx;
    write = putEscaped(write, header, 4);
    write = putEscaped(write, bytes, length);
    write = putEscaped(write, trailer, 2);
    *write++ = kDle;
    *write++ = kEtx;
    output.commit(notifier, static_cast<std::uint32_t>(write - out));
    // Advanced only after a commit, so a refused frame uses no sequence number.
    ++transmitSequence_;
}

void Dle16EscapedCodec::decode(Notifier &notifier, Buffer &input, Buffer &frame, FramePortal &portal)
{
    const std::uint8_t *in = input.data();
    const std::uint32_t size = input.size();
    std::uint32_t i = 0;
    while (i < size) {
        // want is at least 1 here, because reaching the declared length leaves PAYLOAD. A run of 0
        // means in[i] is a DLE, which takes the byte path below.
        if (state_ == PAYLOAD && !escapePending_) {
            // Fast path: a run of payload bytes up to the next DLE.
            const std::uint32_t want = std::min<std::uint32_t>(payloadLength_ - frame.size(), size - i);
            const void *dle = std::memchr(in + i, kDle, want);
            const std::uint32_t run =
                dle ? static_cast<std::uint32_t>(static_cast<const std::uint8_t *>(dle) - (in + i)) : want;
            if (run > 0) {
                // Take what the frame buffer has room for; the first refused
                // byte is used up by the error, as it would be one at a time.
                const std::uint32_t fit = std::min(run, frame.freeSpace());
                const bool stored = fit == 0 || appendToFrame(notifier, frame, in + i, fit);
                if (stored)
                    i += fit;
                if (!stored || fit < run) {
                    codecEvent(notifier, kFrameDiscarded);
                    state_ = HUNTING;
                    ++i;
                    continue;
                }
                if (frame.size() == payloadLength_)
                    state_ = CHECKSUM_HIGH;
                continue;
            }
        }
        const std::uint8_t byte = in[i++];
        // The pending flag persists across decode calls, so a DLE ending one input pairs with the
        // first byte of the next.
        if (byte == kDle && !escapePending_) {
            escapePending_ = true;
            continue;
        }
        const bool escaped = escapePending_;
        escapePending_ = false;
        handleByte(notifier, frame, portal, byte, escaped);
    }
}

void Dle16EscapedCodec::handleByte(Notifier &notifier, Buffer &frame, FramePortal &portal, std::uint8_t byte,
                                   bool escaped)
{
    // Only DLE STX leaves HUNTING; DLE DLE and unescaped bytes are skipped.
    if (state_ == HUNTING) {
        if (escaped && byte == kStx) {
            frame.clear();
            state_ = SEQUENCE;
            codecEvent(notifier, kFrameStarted);
        }
        return;
    }
    if (state_ != END_MARKER && escaped && byte != kDle) {
        // DLE followed by anything but DLE inside a frame: the frame is lost and
        // the byte is used up, so a DLE STX here starts nothing.
        codecEvent(notifier, kFrameDiscarded);
        state_ = HUNTING;
        return;
    }
    // An escaped byte reaching here is a doubled 0x10 and counts as an ordinary field byte.
    switch (state_) {
    case SEQUENCE:
        // lastSequence_ starts at 0xFF, so the first expected byte is 0x00; the received byte
        // becomes the new base even after a gap.
        if (byte != static_cast<std::uint8_t>(lastSequence_ + 1))
            codecEvent(notifier, kSequenceGap);
        lastSequence_ = byte;
        receivedSequence_ = byte;
        state_ = TYPE;
        break;
    case TYPE:
        frameType_ = byte;
        state_ = LENGTH_HIGH;
        break;
    case LENGTH_HIGH:
        payloadLength_ = static_cast<std::uint16_t>(byte << 8);
        state_ = LENGTH_LOW;
        break;
    case LENGTH_LOW:
        payloadLength_ = static_cast<std::uint16_t>(payloadLength_ | byte);
        // A zero length skips PAYLOAD and goes straight to the CRC.
        state_ = payloadLength_ == 0 ? CHECKSUM_HIGH : PAYLOAD;
        break;
    case PAYLOAD:
        if (!appendToFrame(notifier, frame, &byte, 1)) {
            codecEvent(notifier, kFrameDiscarded);
            state_ = HUNTING;
            break;
        }
        if (frame.size() == payloadLength_)
            state_ = CHECKSUM_HIGH;
        break;
    case CHECKSUM_HIGH:
        receivedChecksum_ = static_cast<std::uint16_t>(byte << 8);
        state_ = CHECKSUM_LOW;
        break;
    case CHECKSUM_LOW:
        receivedChecksum_ = static_cast<std::uint16_t>(receivedChecksum_ | byte);
        state_ = END_MARKER;
        break;
    case END_MARKER:
        state_ = HUNTING;
        // Anything but DLE ETX after the CRC drops the frame; either way the decoder hunts again.
        if (escaped && byte == kEtx)
            endFrame(notifier, frame, portal);
        else
            codecEvent(notifier, kFrameDiscarded);
        break;
    default:
        state_ = HUNTING;
        break;
    }
}

void Dle16EscapedCodec::endFrame(Notifier &notifier, Buffer &frame, FramePortal &portal)
{
    const std::uint8_t header[3] = {frameType_, static_cast<std::uint8_t>(payloadLength_ >> 8),
                                    static_cast<std::uint8_t>(payloadLength_ & 0xFF)};
    // The sequence byte is left out, as in encode; on a mismatch the portal sees nothing.
    std::uint16_t crc = crc16Update(kCrc16Initial, header, 3);
    crc = crc16Update(crc, frame.data(), frame.size());
    if (crc != receivedChecksum_) {
        codecEvent(notifier, kChecksumMismatch);
        return;
    }
    portal.frameReceived(notifier, frameType_, frame.data(), frame.size());
}

} // namespace qysw::corble

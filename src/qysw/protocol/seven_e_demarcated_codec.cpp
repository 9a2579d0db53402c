/*
 * Frames payloads for sending and parses received bytes back into frames with a byte-at-a-time
 * state machine. encode writes a six-byte header and the payload into the output in one step.
 * decode walks the input and carries its state, the partial frame and the skip counter across
 * calls, so a frame may arrive split over several inputs. A frame whose length is accepted and
 * whose CRC-8 matches goes to the portal; every other path returns the state to hunting for the
 * next 0x7E.
 */
#include "qysw/protocol/seven_e_demarcated_codec.h"

#include "qysw/protocol/crc8.h"
#include "qysw/protocol/notification_codes.h"

#include <algorithm>
#include <cstring>

namespace qysw::corble {

using namespace notification;

namespace {

constexpr std::uint8_t kStartByte = 0x7E;
// Start byte, sequence, CRC-8, type and two length bytes.
constexpr std::uint32_t kHeaderBytes = 6;

} // namespace

SevenEDemarcatedCodec::SevenEDemarcatedCodec(std::uint16_t receiveLimitBytes)
    : receiveLimit_(receiveLimitBytes)
{
}

void SevenEDemarcatedCodec::encode(Notifier &notifier, std::uint8_t frameType, const Buffer &payload, Buffer &output)
{
    const std::uint32_t length = payload.size();
    // An oversized payload never asks for output space, so nothing is prepared for a frame that
    // cannot be written.
    unsigned char *out = length > kMaxPayloadBytes ? nullptr : prepareOutput(notifier, output, length + kHeaderBytes);
    if (!out) {
        notifier.notifyError(Notifier::CODEC, kCodecErrorRefused);
        codecEvent(notifier, kFrameNotEncoded);
        return;
    }
    const std::uint8_t *bytes = payload.data();
    out[0] = kStartByte;
    out[1] = transmitSequence_;
    out[2] = crc8(bytes, length);
    out[3] = frameType;
    // The length is big-endian: a 300-byte payload gives 0x01 then 0x2C.
    out[4] = static_cast<std::uint8_t>(length >> 8);
    out[5] = static_cast<std::uint8_t>(length & 0xFF);
    if (length > 0)
        std::memcpy(out + kHeaderBytes, bytes, length);
    output.commit(notifier, length + kHeaderBytes);
    // The sequence advances only for frames actually written, and after 255 it wraps to 0.
    ++transmitSequence_;
}

void SevenEDemarcatedCodec::decode(Notifier &notifier, Buffer &input, Buffer &frame, FramePortal &portal)
{
    const std::uint8_t *in = input.data();
    const std::uint32_t size = input.size();
    std::uint32_t i = 0;
    while (i < size) {
        switch (state_) {
        case HUNTING: {
            if (skipCounter_ > 0) {
                // A skip may span several inputs: with 40 bytes left to skip and 25 in this input,
                // all 25 are passed over and 15 remain for the next call.
                const std::uint32_t skip = std::min<std::uint32_t>(skipCounter_, size - i);
                skipCounter_ = static_cast<std::uint16_t>(skipCounter_ - skip);
                i += skip;
                break;
            }
            const void *start = std::memchr(in + i, kStartByte, size - i);
            // With no start byte in the rest of the input, those bytes are passed over and the
            // state stays hunting.
            if (!start)
                return;
            i = static_cast<std::uint32_t>(static_cast<const std::uint8_t *>(start) - in) + 1;
            frame.clear();
            codecEvent(notifier, kFrameStarted);
            state_ = SEQUENCE;
            break;
        }
        case SEQUENCE:
            // The sequence is compared with that of the last frame whose length was accepted:
            // after 0x41, a 0x43 raises the gap event and parsing goes on.
            receivedSequence_ = in[i++];
            // A previous sequence of 0 means "none yet" (or just wrapped): anything goes.
            if (previousSequence_ != 0 && receivedSequence_ != static_cast<std::uint8_t>(previousSequence_ + 1))
                codecEvent(notifier, kSequenceGap);
            state_ = CHECKSUM;
            break;
        case CHECKSUM:
            receivedChecksum_ = in[i++];
            state_ = TYPE;
            break;
        case TYPE:
            frameType_ = in[i++];
            state_ = LENGTH_HIGH;
            break;
        case LENGTH_HIGH:
            payloadLength_ = static_cast<std::uint16_t>(in[i++] << 8);
            state_ = LENGTH_LOW;
            break;
        case LENGTH_LOW:
            payloadLength_ = static_cast<std::uint16_t>(payloadLength_ | in[i++]);
            if (payloadLength_ > receiveLimit_) {
                // The frame's own bytes are then hunted through like any others.
                codecEvent(notifier, kFrameDiscarded);
                state_ = HUNTING;
                break;
            }
            // Recorded only once the length passes, so a discarded oversized frame does not become
            // the reference for the next gap check.
            previousSequence_ = receivedSequence_;
            if (payloadLength_ == 0)
                checkFrame(notifier, frame, portal);
            else
                state_ = PAYLOAD;
            break;
        case PAYLOAD: {
            // frame was cleared at the start byte, so it holds only this frame's payload so far.
            // missing counts what is still due, which may arrive in later inputs.
            const std::uint32_t missing = payloadLength_ - frame.size();
            const std::uint32_t count = std::min(missing, size - i);
            if (!appendToFrame(notifier, frame, in + i, count)) {
                notifier.notifyError(Notifier::CODEC, kCodecErrorRefused);
                codecEvent(notifier, kFrameDiscarded);
                state_ = HUNTING;
                // Resume hunting right after the refused payload.
                skipCounter_ = static_cast<std::uint16_t>(missing);
                break;
            }
            i += count;
            if (count == missing)
                checkFrame(notifier, frame, portal);
            break;
        }
        default:
            state_ = HUNTING;
            break;
        }
    }
}

void SevenEDemarcatedCodec::checkFrame(Notifier &notifier, Buffer &frame, FramePortal &portal)
{
    state_ = HUNTING;
    if (crc8(frame.data(), frame.size()) != receivedChecksum_) {
        notifier.notifyError(Notifier::CODEC, kCodecErrorChecksum);
        codecEvent(notifier, kFrameDiscarded);
        codecEvent(notifier, kChecksumMismatch);
        return;
    }
    codecEvent(notifier, kFramePassed);
    portal.frameReceived(notifier, frameType_, frame.data(), frame.size());
}

} // namespace qysw::corble

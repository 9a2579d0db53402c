// Properties every framing codec shares: it decodes what it encoded, whatever
// the payload bytes and however the stream is cut, and it recovers from
// garbage and bad checksums.

#include "transport_test_support.h"

#include "qysw/protocol/ccobs1_codec.h"
#include "qysw/protocol/dle16_escaped_codec.h"
#include "qysw/protocol/notification_codes.h"
#include "qysw/protocol/seven_e_demarcated_codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace quu::test;
using namespace qysw::corble;
using namespace qysw::corble::notification;

// One codec under test: make builds a fresh instance so that sender and receiver never share
// state, and maxPayloadBytes sets the boundary the refusal test probes.
struct CodecKind
{
    const char *name;
    std::function<std::unique_ptr<Codec>()> make;
    std::uint32_t maxPayloadBytes; // longest payload sent and received
};

// The GoogleTest printing hook, so a failing parameter shows the codec's name rather than its raw
// bytes.
void PrintTo(const CodecKind &kind, std::ostream *os)
{
    *os << kind.name;
}

const CodecKind kCodecs[] = {
    {"Ccobs1", [] { return std::make_unique<Ccobs1Codec>(); }, Ccobs1Codec::kMaxPayloadBytes},
    {"Dle16Escaped", [] { return std::make_unique<Dle16EscapedCodec>(); }, Dle16EscapedCodec::kMaxPayloadBytes},
    // The largest receive limit, so every payload it sends also comes back.
    {"SevenEDemarcated", [] { return std::make_unique<SevenEDemarcatedCodec>(0xFFFF); },
     SevenEDemarcatedCodec::kMaxPayloadBytes},
};

// Payload fillers that stress each framing: its delimiter, escape or start byte.
Bytes payloadOf(std::size_t length, int fill)
{
    // A fill of 0 or more repeats that byte; -1 gives i*7+3 cut to a byte: 3, 10, 17, ..., 255 at
    // i = 36, then 6 at i = 37.
    Bytes payload(length);
    for (std::size_t i = 0; i < length; ++i)
        payload[i] = fill >= 0 ? static_cast<std::uint8_t>(fill) : static_cast<std::uint8_t>(i * 7 + 3);
    return payload;
}

// The -1 entry selects the varying pattern of payloadOf.
const int kFills[] = {0x00, 0x10, 0x7E, 0xFF, -1};

class CodecRoundTripTest : public ::testing::TestWithParam<CodecKind>
{
protected:
    // sender and receiver are declared before tx and rx, so both codecs exist before the harnesses
    // that bind to them are built.
    std::unique_ptr<Codec> sender = GetParam().make();
    std::unique_ptr<Codec> receiver = GetParam().make();
    CodecHarness tx{*sender};
    CodecHarness rx{*receiver};

    void expectRoundTrip(std::uint8_t type, const Bytes &payload, std::size_t chunkBytes)
    {
        // Only the frame list is cleared: the notifier's reports build up across calls, which the
        // discard and mismatch checks at the end of a test rely on.
        rx.portal.frames.clear();
        rx.decode(tx.encode(type, payload), chunkBytes);
        ASSERT_EQ(rx.portal.frames.size(), 1u);
        EXPECT_EQ(rx.portal.frames[0], (ReceivedFrame{type, payload}));
    }
};

TEST_P(CodecRoundTripTest, EveryShortLengthWithEveryFillComesBackWhole)
{
    for (const int fill : kFills) {
        // The type tracks the length and wraps past 255, so type bytes vary along with the
        // payloads.
        for (std::size_t length = 0; length <= 600; ++length) {
            SCOPED_TRACE(::testing::Message() << "fill " << fill << " length " << length);
            expectRoundTrip(static_cast<std::uint8_t>(length), payloadOf(length, fill), 0);
            // An ASSERT inside expectRoundTrip only leaves that helper, so the loop stops here to
            // avoid thousands of follow-on failures.
            if (HasFatalFailure())
                return;
        }
    }
    EXPECT_EQ(codecEvents(rx.notifier, kFrameDiscarded), 0);
    EXPECT_EQ(codecEvents(rx.notifier, kChecksumMismatch), 0);
}

TEST_P(CodecRoundTripTest, BytesFedOneAtATimeComeBackWhole)
{
    for (const int fill : kFills) {
        // Short lengths, lengths around the 127/128 and full-block sizes the golden frames probe,
        // and longer ones, each fed one byte per call.
        for (const std::size_t length : {0, 1, 2, 127, 128, 253, 254, 255, 300, 509}) {
            SCOPED_TRACE(::testing::Message() << "fill " << fill << " length " << length);
            expectRoundTrip(0xFF, payloadOf(length, fill), 1);
        }
    }
}

TEST_P(CodecRoundTripTest, LongestPayloadFitsExactlyAndOneMoreIsRefused)
{
    const std::uint32_t longest = GetParam().maxPayloadBytes;
    for (const int fill : kFills) {
        SCOPED_TRACE(::testing::Message() << "fill " << fill);
        // The longest allowed payload, decoded in 64-byte chunks with every fill.
        expectRoundTrip(0x42, payloadOf(longest, fill), 64);
    }

    StdVectorBuffer payload;
    // One byte over the limit, with the varying pattern.
    appendBytes(payload, payloadOf(longest + 1, -1));
    StdVectorBuffer output;
    // The output is seeded with AA BB so that the test can show a refused frame adds nothing to
    // it.
    appendBytes(output, {0xAA, 0xBB});
    sender->encode(tx.notifier, 0x42, payload, output);
    EXPECT_EQ(bufferBytes(output), hex("AA BB")) << "a refused frame leaves the output as it was";
    EXPECT_EQ(codecEvents(tx.notifier, kFrameNotEncoded), 1);
    EXPECT_EQ(bufferBytes(payload).size(), longest + 1u) << "the payload buffer is left alone";
}

TEST_P(CodecRoundTripTest, EncodeWithoutOutputRoomWritesNothing)
{
    StdVectorBuffer payload;
    appendBytes(payload, hex("01 02 03"));
    // Four bytes cannot hold a framed three-byte payload, so encode must write nothing rather than
    // a partial frame, and it reports kFrameNotEncoded.
    CappedBuffer output(4);
    sender->encode(tx.notifier, 0x12, payload, output);
    EXPECT_EQ(output.size(), 0u);
    EXPECT_EQ(codecEvents(tx.notifier, kFrameNotEncoded), 1);
}

TEST_P(CodecRoundTripTest, FramesSplitAcrossZeroPaddedReportsAllArrive)
{
    // A HID device packs the stream into 64-byte reports and pads the last one with zeros.
    std::vector<ReceivedFrame> sent;
    Bytes stream;
    for (std::size_t i = 0; i < 20; ++i) {
        // Twenty frames with types 0..19 and payload lengths 0, 13, ..., 247, alternating between
        // the 0x10 fill and the varying pattern.
        sent.push_back({static_cast<std::uint8_t>(i), payloadOf(i * 13, i % 2 ? -1 : 0x10)});
        const Bytes frame = tx.encode(sent.back().type, sent.back().payload);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    // Pads up to the next multiple of 64: 1000 bytes become (15 + 1) * 64 = 1024, and a stream
    // already on a multiple gets a full 64 zeros.
    stream.resize((stream.size() / 64 + 1) * 64, 0x00);
    stream.insert(stream.end(), 64, 0x00); // and a whole idle report

    // Fed as 64-byte reports; every frame must arrive in order with no discards, so the zero
    // padding counts as idle bytes.
    rx.decode(stream, 64);
    EXPECT_EQ(rx.portal.frames, sent);
    EXPECT_EQ(codecEvents(rx.notifier, kFrameStarted), 20);
    EXPECT_EQ(codecEvents(rx.notifier, kFrameDiscarded), 0);
}

TEST_P(CodecRoundTripTest, GarbageBeforeAFrameIsDropped)
{
    // Noise as a line might carry it, ended by a zero (a padded report).
    const Bytes frame = tx.encode(0x12, hex("01 02 03"));
    rx.decode(concat({hex("11 22 33 44 00"), frame}));
    ASSERT_EQ(rx.portal.frames.size(), 1u);
    EXPECT_EQ(rx.portal.frames[0], (ReceivedFrame{0x12, hex("01 02 03")}));
}

TEST_P(CodecRoundTripTest, BadChecksumIsNeverDeliveredAndTheNextFrameIs)
{
    Bytes corrupted = tx.encode(0x12, hex("A1 A2 A3"));
    const Bytes good = tx.encode(0x13, hex("B1 B2"));
    const Bytes marker = hex("A1 A2");
    // Finds the payload bytes in the encoded frame; the ASSERT stops the test if the framing does
    // not carry them unchanged.
    const auto at = std::search(corrupted.begin(), corrupted.end(), marker.begin(), marker.end());
    ASSERT_NE(at, corrupted.end());
    at[1] = 0xA5; // same framing, wrong checksum

    for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(chunk);
        rx.portal.frames.clear();
        // Both lists are reset so that each chunk size must yield exactly one mismatch and one
        // delivered frame.
        rx.notifier.reports.clear();
        rx.decode(concat({corrupted, good}), chunk);
        ASSERT_EQ(rx.portal.frames.size(), 1u);
        EXPECT_EQ(rx.portal.frames[0], (ReceivedFrame{0x13, hex("B1 B2")}));
        EXPECT_EQ(codecEvents(rx.notifier, kChecksumMismatch), 1);
    }
}

// The name generator puts each codec's name into the test names.
INSTANTIATE_TEST_SUITE_P(AllCodecs, CodecRoundTripTest, ::testing::ValuesIn(kCodecs),
                         [](const ::testing::TestParamInfo<CodecKind> &info) { return info.param.name; });

} // namespace

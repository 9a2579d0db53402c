// DLE STX framing with sequence byte and CRC-16: golden frames, the sequence
// rules in both directions, and resynchronisation after damage.

#include "transport_test_support.h"

#include "qysw/protocol/dle16_escaped_codec.h"
#include "qysw/protocol/notification_codes.h"

#include <gtest/gtest.h>

namespace {

using namespace quu::test;
using namespace qysw::corble;
using namespace qysw::corble::notification;

// The framing's own example, and one where every escapable field is 0x10
// (sequence 0x10, type 0x10, payload 10), from an independent reference encoder.
const Bytes kExample = hex("10 02 00 12 00 03 01 10 10 03 3F 06 10 03");
// Indices 10 and 11 of kExample hold 3F 06. That is the CRC-16 that crc_test expects for the
// unescaped bytes 12 00 03 01 10 03.
const Bytes kAllDle = hex("10 02 10 10 10 10 00 01 10 10 34 B7 10 03");

// A frame with another sequence byte; the checksum does not cover it.
Bytes withSequence(Bytes frame, std::uint8_t sequence)
{
    // This writes one raw byte at index 2, right after DLE STX. It only suits sequence values that
    // need no escaping; kAllDle shows that a sequence of 0x10 goes on the wire doubled.
    frame[2] = sequence;
    return frame;
}

TEST(Dle16EscapedCodecTest, EncodesTheGoldenFrames)
{
    Dle16EscapedCodec codec;
    CodecHarness harness(codec);
    EXPECT_EQ(toHex(harness.encode(0x12, hex("01 10 03"))), toHex(kExample));
    // The first encode used sequence 0x00. These fifteen frames take 0x01 through 0x0F, so the
    // next frame carries 0x10, which is what kAllDle holds.
    for (int i = 1; i < 0x10; ++i)
        harness.encode(0x00, {});
    EXPECT_EQ(toHex(harness.encode(0x10, hex("10"))), toHex(kAllDle));
}

TEST(Dle16EscapedCodecTest, DecodesTheGoldenFramesWholeAndByteByByte)
{
    // With chunk 0 each frame is fed in one call; with chunk 1 it is fed one byte per call. Both
    // must produce the same frames and the same event counts.
    for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(chunk);
        Dle16EscapedCodec codec;
        CodecHarness harness(codec);
        harness.decode(kExample, chunk);
        harness.decode(kAllDle, chunk);
        EXPECT_EQ(harness.portal.frames,
                  (std::vector<ReceivedFrame>{{0x12, hex("01 10 03")}, {0x10, hex("10")}}));
        EXPECT_EQ(codecEvents(harness.notifier, kFrameStarted), 2);
        EXPECT_EQ(codecEvents(harness.notifier, kSequenceGap), 1) << "0x10 does not follow 0x00";
        EXPECT_EQ(codecEvents(harness.notifier, kFrameDiscarded), 0);
    }
}

TEST(Dle16EscapedCodecTest, SequenceGapsAreReportedAndTheFramesStillDelivered)
{
    struct Case
    {
        const char *name;
        std::vector<std::uint8_t> sequences;
        int gaps;
    };
    // The receiver expects 0x00 first and treats a repeated value as a gap. In {0x00, 0xFE, 0xFF,
    // 0x00}, the step from 0x00 to 0xFE is the one gap, while 0xFF back to 0x00 is the expected
    // wrap.
    const Case cases[] = {
        {"first frame after start-up carries 0", {0x00}, 0},
        {"first frame carries 5", {0x05}, 1},
        {"3 after 1", {0x00, 0x01, 0x03}, 1},
        {"0 after 0xFF", {0x00, 0xFE, 0xFF, 0x00}, 1},
        {"the same sequence twice", {0x00, 0x00}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dle16EscapedCodec codec;
        CodecHarness harness(codec);
        for (const std::uint8_t sequence : c.sequences)
            harness.decode(withSequence(kExample, sequence));
        // A gap is only reported; every frame is still delivered.
        EXPECT_EQ(harness.portal.frames.size(), c.sequences.size());
        EXPECT_EQ(codecEvents(harness.notifier, kSequenceGap), c.gaps);
    }
}

TEST(Dle16EscapedCodecTest, TransmitSequenceCountsFramesAndWraps)
{
    Dle16EscapedCodec codec;
    CodecHarness harness(codec);
    std::vector<std::uint8_t> sequences;
    // 257 frames reach the first wrap: indices 0 to 255 hold 0x00 to 0xFF, and index 256 is back
    // at 0x00.
    for (int i = 0; i < 257; ++i) {
        const Bytes frame = harness.encode(0x01, {});
        sequences.push_back(frame[2]);
    }
    EXPECT_EQ(sequences[0], 0x00);
    EXPECT_EQ(sequences[1], 0x01);
    EXPECT_EQ(sequences[254], 0xFE);
    EXPECT_EQ(sequences[255], 0xFF);
    EXPECT_EQ(sequences[256], 0x00);
}

TEST(Dle16EscapedCodecTest, DleStxInsideAnUnfinishedFrameStartsNothing)
{
    // The escape that breaks the first frame uses up the STX behind it, so the
    // second frame is lost too; the codec hunts on to the third.
    Dle16EscapedCodec codec;
    CodecHarness harness(codec);
    // This frame is delivered as type 0x13 with an empty payload, so its own checksum must match.
    const Bytes third = hex("10 02 00 13 00 00 0B 3F 10 03");
    harness.decode(concat({hex("10 02 00 12 00"), kExample, third}));
    EXPECT_EQ(harness.portal.frames, (std::vector<ReceivedFrame>{{0x13, {}}}));
    // Only the broken first frame is counted as discarded. The example frame whose start was
    // swallowed produces no discard event of its own.
    EXPECT_EQ(codecEvents(harness.notifier, kFrameDiscarded), 1);
}

TEST(Dle16EscapedCodecTest, WrongEndMarkerDiscardsTheFrame)
{
    for (const Bytes &ending : {hex("10 04"), hex("03"), hex("10 10")}) {
        SCOPED_TRACE(toHex(ending));
        Dle16EscapedCodec codec;
        CodecHarness harness(codec);
        // This drops the last two bytes, the end marker, and each ending replaces them. The valid
        // frame that follows shows that decoding recovers.
        Bytes broken(kExample.begin(), kExample.end() - 2);
        harness.decode(concat({broken, ending, withSequence(kExample, 1)}));
        EXPECT_EQ(harness.portal.frames, (std::vector<ReceivedFrame>{{0x12, hex("01 10 03")}}));
        EXPECT_EQ(codecEvents(harness.notifier, kFrameDiscarded), 1);
    }
}

TEST(Dle16EscapedCodecTest, ChecksumMismatchIsNotDelivered)
{
    Dle16EscapedCodec codec;
    CodecHarness harness(codec);
    Bytes bad = kExample;
    // Index 11 is the second CRC byte. Flipping its lowest bit makes the checksum disagree while
    // the framing stays intact.
    bad[11] ^= 0x01;
    harness.decode(bad);
    EXPECT_TRUE(harness.portal.frames.empty());
    EXPECT_EQ(codecEvents(harness.notifier, kChecksumMismatch), 1);
}

TEST(Dle16EscapedCodecTest, PayloadTheFrameBufferRefusesIsDiscarded)
{
    for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(chunk);
        Dle16EscapedCodec codec;
        CodecHarness harness(codec);
        // This frame buffer holds at most two payload bytes, and the harness decodes payloads into
        // it.
        CappedBuffer frame(2);
        harness.frame = &frame;
        const Bytes tooLong = harness.encode(0x12, hex("01 02 03"));
        const Bytes fits = harness.encode(0x12, hex("04 05"));
        harness.decode(concat({tooLong, fits}), chunk);
        EXPECT_EQ(harness.portal.frames, (std::vector<ReceivedFrame>{{0x12, hex("04 05")}}));
        // Only the three-byte payload is discarded. The two-byte frame right after it decodes
        // normally, whether fed whole or byte by byte.
        EXPECT_EQ(codecEvents(harness.notifier, kFrameDiscarded), 1);
    }
}

} // namespace

// COBS framing with CRC-16: golden frames (from the framing's own examples and
// an independent reference encoder) and the decoder's handling of damage.

#include "transport_test_support.h"

#include "qysw/protocol/ccobs1_codec.h"
#include "qysw/protocol/notification_codes.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using namespace quu::test;
using namespace qysw::corble;
using namespace qysw::corble::notification;

// Returns count bytes starting at first and rising by one each, wrapping as a byte; counting(1,
// 127) gives 1..127.
Bytes counting(std::uint8_t first, std::size_t count)
{
    Bytes bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// A frame type and payload together with the exact wire bytes expected for them; the same table
// drives both the encode test and the decode test.
struct GoldenFrame
{
    const char *name;
    std::uint8_t type;
    Bytes payload;
    Bytes wire;
};

// A function-local static, so the table is built once on first use and shared by both golden
// tests.
const std::vector<GoldenFrame> &goldenFrames()
{
    // The entries cover an empty payload, payload bytes the framing must stand in for, the step
    // from one to two length bytes at 127 and 128, and a record that exactly fills one block.
    static const std::vector<GoldenFrame> frames = {
        // Length 0 is the record's first byte, so it rides as the implied zero of a one-byte block.
        {"empty payload", 0x01, {}, hex("01 04 01 94 E1 00")},
        {"three bytes", 0x12, hex("01 02 03"), hex("08 03 12 01 02 03 88 E2 00")},
        {"zeros and a DLE in the payload", 0xFF, hex("00 00 10 00"), hex("03 04 FF 01 02 10 03 6E 43 00")},
        {"127 bytes: one length byte", 0x05, repeated(127, 0x01),
         concat({hex("84 7F 05"), repeated(127, 0x01), hex("8F B0 00")})},
        {"128 bytes: two length bytes", 0x05, counting(0, 128),
         concat({hex("02 81 02 05 82"), counting(1, 127), hex("FF B8 00")})},
        // 254 record bytes fill one 0xFF block exactly, so an extra 0x01 block follows.
        {"record of one full block", 0x22, repeated(249, 0x01),
         concat({hex("FF 81 79 22"), repeated(249, 0x01), hex("F9 4E 01 00")})},
    };
    return frames;
}

TEST(Ccobs1CodecTest, EncodesTheGoldenFrames)
{
    Ccobs1Codec codec;
    CodecHarness harness(codec);
    for (const GoldenFrame &golden : goldenFrames()) {
        SCOPED_TRACE(golden.name);
        // Compared as hex text so that a mismatch prints readable bytes; encoding a golden frame
        // must raise no report at all.
        EXPECT_EQ(toHex(harness.encode(golden.type, golden.payload)), toHex(golden.wire));
    }
    EXPECT_TRUE(harness.notifier.reports.empty());
}

TEST(Ccobs1CodecTest, DecodesTheGoldenFramesWholeAndByteByByte)
{
    // Chunk 0 hands each wire frame to the decoder in one call and chunk 1 hands it over one byte
    // per call, so block and length parsing must carry across calls.
    for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}}) {
        for (const GoldenFrame &golden : goldenFrames()) {
            SCOPED_TRACE(::testing::Message() << golden.name << ", chunk " << chunk);
            // A fresh codec and harness for each frame, so decoder state left by one frame cannot
            // affect the next.
            Ccobs1Codec codec;
            CodecHarness harness(codec);
            harness.decode(golden.wire, chunk);
            ASSERT_EQ(harness.portal.frames.size(), 1u);
            EXPECT_EQ(harness.portal.frames[0], (ReceivedFrame{golden.type, golden.payload}));
            // A clean decode raises only the kFrameStarted event, and nothing else.
            EXPECT_EQ(harness.notifier.reports, (std::vector<RecordingNotifier::Report>{
                                                    {false, Notifier::CODEC, kFrameStarted}}));
        }
    }
}

TEST(Ccobs1CodecTest, IdleZeroBytesAreSilent)
{
    Ccobs1Codec codec;
    CodecHarness harness(codec);
    // 64 zeros alone give no frame and no report, and a frame followed by 63 zeros gives one frame
    // and only its start event, so surplus zero bytes are treated as idle.
    harness.decode(repeated(64, 0x00));
    harness.decode(concat({hex("01 04 01 94 E1 00"), repeated(63, 0x00)}));
    EXPECT_EQ(harness.portal.frames.size(), 1u);
    EXPECT_EQ(harness.notifier.reports.size(), 1u) << "only the frame start";
}

TEST(Ccobs1CodecTest, FrameCutShortByAZeroIsDiscardedAndTheNextDecodes)
{
    struct Case
    {
        const char *name;
        Bytes cut;
    };
    // Each prefix is ended by a zero byte before its frame is complete.
    const Case cases[] = {
        {"zero inside a block", hex("08 03 12 01 00")},
        {"zero after a complete block, record unfinished", hex("04 03 12 01 00")},
        {"zero right after the first code byte", hex("05 00")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Ccobs1Codec codec;
        CodecHarness harness(codec);
        // The cut prefix counts as a started frame and is discarded once; the good frame after it
        // starts again and is delivered.
        harness.decode(concat({c.cut, hex("08 03 12 01 02 03 88 E2 00")}));
        ASSERT_EQ(harness.portal.frames.size(), 1u);
        EXPECT_EQ(harness.portal.frames[0], (ReceivedFrame{0x12, hex("01 02 03")}));
        EXPECT_EQ(codecEvents(harness.notifier, kFrameDiscarded), 1);
        EXPECT_EQ(codecEvents(harness.notifier, kFrameStarted), 2);
    }
}

TEST(Ccobs1CodecTest, AfterARecordErrorBytesAreDroppedUntilTheNextZero)
{
    struct Case
    {
        const char *name;
        Bytes bad;
    };
    const Case cases[] = {
        // The bytes after the error would read as code bytes if they were not dropped.
        {"second length byte with bit 7 set", hex("07 81 80 05 03 12 01 00")},
        {"byte after the checksum", hex("01 05 01 94 E1 AA 02 11 00")},
    };
    for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", chunk " << chunk);
            Ccobs1Codec codec;
            CodecHarness harness(codec);
            // Each bad prefix ends in a zero byte, and the good frame follows; the pass with one
            // byte per call checks that the skip state carries across calls.
            harness.decode(concat({c.bad, hex("08 03 12 01 02 03 88 E2 00")}), chunk);
            ASSERT_EQ(harness.portal.frames.size(), 1u);
            EXPECT_EQ(harness.portal.frames[0], (ReceivedFrame{0x12, hex("01 02 03")}));
            // Once at the error and once more at the zero that ends the skip.
            EXPECT_EQ(codecEvents(harness.notifier, kFrameDiscarded), 2);
            EXPECT_EQ(codecEvents(harness.notifier, kFrameStarted), 2);
        }
    }
}

TEST(Ccobs1CodecTest, PayloadTheFrameBufferRefusesIsDiscarded)
{
    Ccobs1Codec codec;
    CodecHarness harness(codec);
    // The frame buffer refuses anything over 3 bytes, so the 4-byte payload is refused while the
    // 3-byte one fits exactly.
    CappedBuffer frame(3);
    harness.frame = &frame;
    harness.decode(concat({harness.encode(0x12, hex("01 02 03 04")), harness.encode(0x12, hex("05 06 07"))}));
    ASSERT_EQ(harness.portal.frames.size(), 1u);
    EXPECT_EQ(harness.portal.frames[0], (ReceivedFrame{0x12, hex("05 06 07")}));
    // The test expects two kFrameDiscarded events, both from the single refused frame.
    EXPECT_EQ(codecEvents(harness.notifier, kFrameDiscarded), 2);
}

TEST(Ccobs1CodecTest, ChecksumMismatchRaisesItsEventOnly)
{
    Ccobs1Codec codec;
    CodecHarness harness(codec);
    // The three-byte golden frame with its last checksum byte altered: no frame is delivered,
    // kChecksumMismatch is raised once, and no discard event is raised.
    harness.decode(hex("08 03 12 01 02 03 88 E3 00"));
    EXPECT_TRUE(harness.portal.frames.empty());
    EXPECT_EQ(codecEvents(harness.notifier, kChecksumMismatch), 1);
    EXPECT_EQ(codecEvents(harness.notifier, kFrameDiscarded), 0);
}

TEST(Ccobs1CodecTest, EncodeAppendsBehindWhatTheOutputHolds)
{
    Ccobs1Codec codec;
    RecordingNotifier notifier;
    StdVectorBuffer payload;
    appendBytes(payload, hex("01 02 03"));
    StdVectorBuffer output;
    // The output already holds the empty-payload golden frame; encode must append the three-byte
    // frame behind it and leave the existing bytes alone.
    appendBytes(output, hex("01 04 01 94 E1 00"));
    codec.encode(notifier, 0x12, payload, output);
    EXPECT_EQ(toHex(bufferBytes(output)), "01 04 01 94 E1 00 08 03 12 01 02 03 88 E2 00");
}

} // namespace

// 0x7E-demarcated framing with sequence byte and CRC-8: golden frames, the
// receive limit, sequence rules and the skip over a refused payload.

#include "transport_test_support.h"

#include "qysw/protocol/notification_codes.h"
#include "qysw/protocol/seven_e_demarcated_codec.h"

#include <gtest/gtest.h>

namespace {

using namespace quu::test;
using namespace qysw::corble;
using namespace qysw::corble::notification;

constexpr std::uint16_t kReceiveLimitBytes = 256;

// The framing's own example (sequence 1) and an empty control frame (sequence 0).
const Bytes kExample = hex("7E 01 D8 12 00 03 01 02 03");
// By index: 0 is the 0x7E marker, 1 the sequence, 2 the CRC-8, 3 the type, 4 and 5 the length (00
// 03 for a three-byte payload), then the payload.
const Bytes kEmpty = hex("7E 00 00 FF 00 00");

// A frame with another sequence byte; the checksum does not cover it.
Bytes withSequence(Bytes frame, std::uint8_t sequence)
{
    frame[1] = sequence;
    return frame;
}

class SevenEDemarcatedCodecTest : public ::testing::Test
{
protected:
    // The fixture codec accepts received payloads of at most 256 bytes.
    SevenEDemarcatedCodec codec{kReceiveLimitBytes};
    CodecHarness harness{codec};
};

TEST_F(SevenEDemarcatedCodecTest, EncodesTheGoldenFrames)
{
    // A fresh codec numbers frames from 0, so kEmpty is encoded first with sequence 0 and kExample
    // second with sequence 1.
    EXPECT_EQ(toHex(harness.encode(0xFF, {})), toHex(kEmpty));
    EXPECT_EQ(toHex(harness.encode(0x12, hex("01 02 03"))), toHex(kExample));
}

TEST_F(SevenEDemarcatedCodecTest, DecodesTheGoldenFramesWholeAndByteByByte)
{
    for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(chunk);
        // Each pass gets a fresh codec so the sequence state from the first pass cannot create a
        // gap.
        SevenEDemarcatedCodec fresh(kReceiveLimitBytes);
        CodecHarness receiver(fresh);
        receiver.decode(concat({kEmpty, kExample}), chunk);
        EXPECT_EQ(receiver.portal.frames, (std::vector<ReceivedFrame>{{0xFF, {}}, {0x12, hex("01 02 03")}}));
        EXPECT_EQ(codecEvents(receiver.notifier, kFramePassed), 2);
        EXPECT_EQ(codecEvents(receiver.notifier, kSequenceGap), 0);
    }
}

TEST_F(SevenEDemarcatedCodecTest, EmptyFrameIsDeliveredAsSoonAsItsLengthIsComplete)
{
    harness.decode(kEmpty);
    EXPECT_EQ(harness.portal.frames.size(), 1u) << "no byte after the length field is needed";
}

TEST_F(SevenEDemarcatedCodecTest, ReceiveLimitAdmitsItsOwnLengthAndNoMore)
{
    // The sender has a limit of 0xFFFF, so it can produce payloads larger than the receiver's 256.
    SevenEDemarcatedCodec sender(0xFFFF);
    CodecHarness tx(sender);
    harness.decode(tx.encode(0x12, repeated(256, 0x01)));
    ASSERT_EQ(harness.portal.frames.size(), 1u);
    EXPECT_EQ(harness.portal.frames[0].payload.size(), 256u);

    harness.decode(tx.encode(0x12, repeated(257, 0x01)));
    EXPECT_EQ(harness.portal.frames.size(), 1u);
    // 257 bytes is one over the limit, so the frame is discarded. The frame that follows shows
    // that decoding carries on.
    EXPECT_EQ(codecEvents(harness.notifier, kFrameDiscarded), 1);

    harness.decode(tx.encode(0x13, hex("09")));
    EXPECT_EQ(harness.portal.frames.back(), (ReceivedFrame{0x13, hex("09")}));
}

TEST_F(SevenEDemarcatedCodecTest, SequenceGapsAreReportedAndTheFramesStillDelivered)
{
    struct Case
    {
        const char *name;
        std::vector<std::uint8_t> sequences;
        int gaps;
    };
    // Unlike the DLE codec, any first sequence is accepted, the wrap is not a gap, and any value
    // after 0x00 is accepted. Only a jump such as 1 to 3 counts as a gap.
    const Case cases[] = {
        {"any first sequence", {0x37}, 0},
        {"3 after 1", {0x01, 0x03}, 1},
        {"0 after 0xFF", {0xFE, 0xFF, 0x00}, 0},
        {"anything after 0", {0x00, 0x09}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SevenEDemarcatedCodec fresh(kReceiveLimitBytes);
        CodecHarness receiver(fresh);
        for (const std::uint8_t sequence : c.sequences)
            receiver.decode(withSequence(kExample, sequence));
        EXPECT_EQ(receiver.portal.frames.size(), c.sequences.size());
        EXPECT_EQ(codecEvents(receiver.notifier, kSequenceGap), c.gaps);
    }
}

TEST_F(SevenEDemarcatedCodecTest, ChecksumMismatchReportsErrorAndEventsAndIsNotDelivered)
{
    Bytes bad = kExample;
    // This flips a bit in the CRC-8 byte. The mismatch produces one error plus a discard event and
    // a mismatch event, while kFramePassed counts only the good frame that follows.
    bad[2] ^= 0x40;
    harness.decode(concat({bad, withSequence(kExample, 2)}));
    EXPECT_EQ(harness.portal.frames, (std::vector<ReceivedFrame>{{0x12, hex("01 02 03")}}));
    EXPECT_EQ(codecErrors(harness.notifier, kCodecErrorChecksum), 1);
    EXPECT_EQ(codecEvents(harness.notifier, kFrameDiscarded), 1);
    EXPECT_EQ(codecEvents(harness.notifier, kChecksumMismatch), 1);
    EXPECT_EQ(codecEvents(harness.notifier, kFramePassed), 1);
}

TEST_F(SevenEDemarcatedCodecTest, RefusedPayloadIsSkippedWholeBeforeHuntingResumes)
{
    // The refused payload holds a complete empty frame; hunting inside it
    // would deliver that frame.
    CappedBuffer frame(4);
    harness.frame = &frame;
    // Traced: marker, sequence 10, CRC F1, type 20, length 00 08, then eight payload bytes 7E 00
    // 00 FF 00 00 7E 01. Those bytes contain all of kEmpty, and the four-byte cap refuses them.
    const Bytes refused = hex("7E 10 F1 20 00 08 7E 00 00 FF 00 00 7E 01");
    for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(chunk);
        // The fixture's harness is reused across passes, so frames and reports are cleared at the
        // start of each one.
        harness.portal.frames.clear();
        harness.notifier.reports.clear();
        harness.decode(concat({refused, withSequence(kExample, 0x12)}), chunk);
        EXPECT_EQ(harness.portal.frames, (std::vector<ReceivedFrame>{{0x12, hex("01 02 03")}}));
        EXPECT_EQ(codecErrors(harness.notifier, kCodecErrorRefused), 1);
        EXPECT_EQ(codecEvents(harness.notifier, kFrameDiscarded), 1);
    }
}

TEST_F(SevenEDemarcatedCodecTest, TransmitSequenceWrapsAndTooLongPayloadRaisesErrorAndEvent)
{
    std::vector<std::uint8_t> sequences;
    for (int i = 0; i < 257; ++i)
        sequences.push_back(harness.encode(0x01, {})[1]);
    EXPECT_EQ(sequences[255], 0xFF);
    EXPECT_EQ(sequences[256], 0x00);

    // 0x10000 bytes is one more than 0xFFFF. The encode returns no bytes and reports one error and
    // one event.
    EXPECT_TRUE(harness.encode(0x01, repeated(0x10000, 0x00)).empty());
    EXPECT_EQ(codecErrors(harness.notifier, kCodecErrorRefused), 1);
    EXPECT_EQ(codecEvents(harness.notifier, kFrameNotEncoded), 1);
    // The 257 encodes above ended on sequence 0x00. The refused frame takes no sequence number, so
    // this frame gets 0x01.
    EXPECT_EQ(harness.encode(0x01, {})[1], 0x01) << "a refused frame takes no sequence number";
}

} // namespace

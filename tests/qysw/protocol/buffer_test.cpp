/*
 * Exercises StdVectorBuffer's prepare, commit, consume and clear cycle against a
 * RecordingNotifier, then the big-endian EndianExtractor reader and EndianInserter writer. The
 * buffer tests share one fixture that holds a buffer and a notifier; its fill helper prepares
 * space, writes a counting pattern and commits it. Together they pin down four rules. Prepare
 * hands out space right behind the committed bytes, and commit moves that space into size(). A
 * commit that overruns what was prepared is clamped and reported, and consume shifts what is left
 * to the front. The reader and writer tests check field order with the most significant byte
 * first, and check that an out-of-range read or write sets a sticky error that leaves
 * destinations, output and cursor as they were.
 */
#include "qysw/protocol/buffer.h"
#include "qysw/protocol/endian.h"

#include "support/bytes.h"
#include "support/notifiers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using qysw::corble::Notifier;
using qysw::corble::StdVectorBuffer;
using quu::test::Bytes;
using quu::test::RecordingNotifier;

using Report = RecordingNotifier::Report;

class BufferTest : public ::testing::Test
{
protected:
    // Writes 0, 1, 2, ... into freshly prepared space and commits it all, so that after a consume
    // the remaining values show which bytes survived; the cast wraps values past 255.
    void fill(std::uint32_t count)
    {
        unsigned char *p = buffer.prepare(notifier, count);
        for (std::uint32_t i = 0; i < count; ++i)
            p[i] = static_cast<unsigned char>(i);
        buffer.commit(notifier, count);
    }

    // Copies only data() to data()+size(), so prepared but uncommitted bytes never appear in the
    // result.
    Bytes contents() const { return Bytes(buffer.data(), buffer.data() + buffer.size()); }

    // Collects every report the buffer raises; tests expecting silence check that reports stays
    // empty.
    RecordingNotifier notifier;
    StdVectorBuffer buffer;
};

TEST_F(BufferTest, NewBufferIsEmptyWithFullFreeSpaceAndNoData)
{
    EXPECT_EQ(buffer.size(), 0u);
    // A fresh buffer is expected to report 0x7FFFFFFF free bytes; the next test shows each
    // committed byte takes one off that figure.
    EXPECT_EQ(buffer.freeSpace(), 0x7FFFFFFFu);
    // No storage exists before the first prepare, unlike after clear (see
    // ClearKeepsTheAllocation).
    EXPECT_EQ(buffer.data(), nullptr);
}

TEST_F(BufferTest, PrepareAfterCommitContinuesBehindCommittedBytes)
{
    unsigned char *first = buffer.prepare(notifier, 64);
    std::memset(first, 0xAB, 10);
    EXPECT_EQ(buffer.commit(notifier, 10), 10u);
    EXPECT_EQ(buffer.size(), 10u);
    EXPECT_EQ(buffer.freeSpace(), 0x7FFFFFFFu - 10);

    unsigned char *second = buffer.prepare(notifier, 64);
    // The second region starts right behind the 10 committed bytes, so the uncommitted 54 bytes of
    // the first prepare are handed out again.
    EXPECT_EQ(second, buffer.data() + 10);
    // Storage grew to committed + 64: all of it is writable.
    std::memset(second, 0xCD, 64);
    // commit returns the new total size: 10 already held plus 64 gives 74.
    EXPECT_EQ(buffer.commit(notifier, 64), 74u);
    EXPECT_TRUE(notifier.reports.empty());
}

TEST_F(BufferTest, PreparedButUncommittedBytesAreOverwrittenByTheNextPrepare)
{
    unsigned char *p = buffer.prepare(notifier, 4);
    std::memset(p, 0x11, 4);
    unsigned char *again = buffer.prepare(notifier, 2);
    // Uncommitted space is not kept: the next prepare starts at the same place, and size() is
    // still 0.
    EXPECT_EQ(again, p);
    EXPECT_EQ(buffer.size(), 0u);
}

TEST_F(BufferTest, CommitBeyondPreparedReportsAndClamps)
{
    buffer.prepare(notifier, 3);
    // Only 3 bytes were prepared, so committing 5 is clamped to 3 and raises exactly one BUFFER
    // report with code 0.
    EXPECT_EQ(buffer.commit(notifier, 5), 3u);
    EXPECT_EQ(buffer.size(), 3u);
    EXPECT_EQ(notifier.reports, (std::vector<Report>{{true, Notifier::BUFFER, 0}}));
}

TEST_F(BufferTest, ConsumeMovesTheRemainingBytesToTheFront)
{
    fill(10);
    // Consuming 3 of the values 0..9 leaves 3..9 starting at data().
    buffer.consume(notifier, 3);
    EXPECT_EQ(contents(), (Bytes{3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(notifier.reports.empty());
}

TEST_F(BufferTest, ConsumeKeepsPreparedBytesBehindTheCommittedOnes)
{
    fill(4);
    unsigned char *p = buffer.prepare(notifier, 2);
    p[0] = 0xEE;
    p[1] = 0xFF;
    // Consuming all 4 committed bytes still keeps the 2 prepared bytes behind them, so the next
    // commit turns them into the whole content.
    buffer.consume(notifier, 4);
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.commit(notifier, 2), 2u);
    EXPECT_EQ(contents(), (Bytes{0xEE, 0xFF}));
}

TEST_F(BufferTest, ConsumeMoreThanHeldReportsAndEmpties)
{
    fill(10);
    // Consuming 20 of 10 held bytes empties the buffer and reports code 2, which differs from the
    // code 0 of a commit overrun.
    buffer.consume(notifier, 20);
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(notifier.reports, (std::vector<Report>{{true, Notifier::BUFFER, 2}}));
}

TEST_F(BufferTest, ClearKeepsTheAllocation)
{
    buffer.prepare(notifier, 100);
    buffer.clear();
    EXPECT_EQ(buffer.size(), 0u);
    // clear drops the size but keeps the storage, so the next prepare returns data() again and
    // data() stays non-null.
    EXPECT_EQ(buffer.prepare(notifier, 1), buffer.data());
    EXPECT_NE(buffer.data(), nullptr);
}

TEST_F(BufferTest, PrepareOfNothingStillGivesAPointer)
{
    // Even on a fresh buffer, whose data() is null, a zero-byte prepare yields a pointer, and
    // committing 0 is silent.
    EXPECT_NE(buffer.prepare(notifier, 0), nullptr);
    EXPECT_EQ(buffer.commit(notifier, 0), 0u);
    EXPECT_TRUE(notifier.reports.empty());
}

// --- big-endian reader ---------------------------------------------------------

using Extractor = qysw::EndianExtractor<>;

TEST(EndianExtractorTest, ReadsBigEndianFieldsInOrder)
{
    const Bytes bytes{0x01, 0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF, 0xA0, 0xA1};
    // The reader gets a pointer and a byte count; each extract call returns the reader so that
    // reads can be chained.
    Extractor in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::uint8_t u8 = 0;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    std::array<std::uint8_t, 2> raw{};
    // The reads take 1 + 2 + 4 + 2 = 9 bytes, which uses the whole range, and each multi-byte
    // value is assembled high byte first: 12 34 becomes 0x1234.
    in.extractU8(u8).extractU16(u16).extractU32(u32).extractBytes(raw);
    EXPECT_FALSE(in.error());
    EXPECT_EQ(u8, 0x01);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(raw, (std::array<std::uint8_t, 2>{0xA0, 0xA1}));
    EXPECT_EQ(in.remaining(), 0u);
    // length() keeps the range size given to the constructor while remaining() counts down.
    EXPECT_EQ(in.length(), bytes.size());
}

TEST(EndianExtractorTest, ErrorIsStickyAndLeavesDestinationsUntouched)
{
    const Bytes bytes{0x12, 0x34, 0x56};
    Extractor in(bytes.data(), 2); // only the first two bytes are in range
    std::uint16_t u16 = 0;
    std::uint8_t late = 0x77;
    // The U16 uses both in-range bytes; the U8 then finds 0 left, sets the error and leaves late
    // at 0x77.
    in.extractU16(u16).extractU8(late);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_TRUE(in.error());
    EXPECT_EQ(late, 0x77);

    // A read that would fit an untouched reader still fails now.
    Extractor fresh(bytes.data(), 3);
    std::uint32_t tooWide = 0x99;
    std::uint8_t fits = 0x55;
    // The U32 needs 4 of 3 bytes and fails without consuming any; the U8, which would fit, is
    // skipped because the error sticks, so cursor and remaining stay at the start.
    fresh.extractU32(tooWide).extractU8(fits);
    EXPECT_TRUE(fresh.error());
    EXPECT_EQ(tooWide, 0x99u);
    EXPECT_EQ(fits, 0x55);
    EXPECT_EQ(fresh.remaining(), 3u);
    EXPECT_EQ(fresh.cursor(), bytes.data());
}

TEST(EndianExtractorTest, ShortByteArrayReadsNothing)
{
    const Bytes bytes{1, 2, 3};
    Extractor in(bytes.data(), 3);
    std::array<std::uint8_t, 4> raw{9, 9, 9, 9};
    // Byte arrays are all or nothing: 4 wanted and 3 available leaves raw unchanged.
    in.extractBytes(raw);
    EXPECT_TRUE(in.error());
    EXPECT_EQ(raw, (std::array<std::uint8_t, 4>{9, 9, 9, 9}));
}

TEST(EndianExtractorTest, EmptyRangeFailsFirstRead)
{
    // A null pointer with length 0 is accepted, and only the first read fails.
    Extractor in(nullptr, 0);
    std::uint8_t value = 4;
    in.extractU8(value);
    EXPECT_TRUE(in.error());
    EXPECT_EQ(value, 4);
}

// --- big-endian writer ---------------------------------------------------------

TEST(EndianInserterTest, AppendsMostSignificantByteFirst)
{
    // out starts with 0x99 to show that the inserter appends behind what the vector already holds.
    Bytes out{0x99};
    qysw::EndianInserter writer(out);
    const Bytes raw{0xC0, 0xC1};
    const unsigned char *p = raw.data();
    writer.insertU16(0xABCD).insertU8(1).insertU32(0x01020304).insertBytes(p, 2);
    EXPECT_FALSE(writer.error());
    EXPECT_EQ(p, raw.data() + 2);
    EXPECT_EQ(out, (Bytes{0x99, 0xAB, 0xCD, 0x01, 0x01, 0x02, 0x03, 0x04, 0xC0, 0xC1}));
    // Without a budget argument the writer starts at 0x7FFFFFFF; 2 + 1 + 4 + 2 = 9 bytes were
    // written.
    EXPECT_EQ(writer.remaining(), 0x7FFFFFFFu - 9);
}

TEST(EndianInserterTest, WriteBeyondBudgetAppendsNothingAndSticks)
{
    Bytes out;
    qysw::EndianInserter writer(out, 3);
    const Bytes raw{1, 2};
    const unsigned char *p = raw.data();
    // The first U16 uses 2 of the 3-byte budget. The second needs 2 with only 1 left, so it fails
    // and appends nothing. The U8 would fit, but the error sticks, and even the zero-length
    // insertBytes no longer moves p.
    writer.insertU16(0x1122).insertU16(0x3344).insertU8(5).insertBytes(p, 0);
    EXPECT_TRUE(writer.error());
    EXPECT_EQ(out, (Bytes{0x11, 0x22}));
    EXPECT_EQ(p, raw.data());
    // A failed write does not spend budget: the 1 byte left after the first U16 is still reported.
    EXPECT_EQ(writer.remaining(), 1u);
}

TEST(EndianInserterTest, EmptySpanSucceedsWhileClear)
{
    Bytes out;
    qysw::EndianInserter writer(out, 0);
    const unsigned char *p = nullptr;
    // With budget 0, a zero-length insert of a null pointer succeeds while no error is set; the U8
    // that follows then fails.
    writer.insertBytes(p, 0);
    EXPECT_FALSE(writer.error());
    writer.insertU8(1);
    EXPECT_TRUE(writer.error());
    EXPECT_TRUE(out.empty());
}

} // namespace

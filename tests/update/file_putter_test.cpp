// The file putter against the simulated accessory through the test hidapi:
// the reply decisions over scripted reply sequences, in both reply forms, the
// resend count, the sends one put may make, and answers naming another file.

#include "update/file_putter.h"

#include "update/update_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using quu::test::AccessoryTest;
using quu::test::LogCapture;
using quu::test::MessageId;
using quu::test::PutPacket;
using Accessory = quu::test::SimulatedBrundAccessory;
using Answer = quu::test::SimulatedCorbleDevice::Answer;
using Form = Accessory::FilePutReplyForm;

constexpr std::uint16_t kAppFile = 0x2B49;

// Before its answer to the chunk at `chunkOffset`, the accessory sends an
// answer naming `fileId` and `offset`.
struct Stray
{
    std::uint32_t chunkOffset;
    std::uint16_t fileId;
    std::uint32_t offset;
};

struct PutCase
{
    const char *name;
    int fileBytes;
    Form form;
    // Offsets the accessory names in its next replies instead of its own.
    std::vector<std::uint32_t> scriptedOffsets;
    // Replies to file puts come this late (0: at once), for `lateReplies` replies.
    int lateMs;
    int lateReplies;
    bool completes;
    // Packets sent, in order; not compared when empty and `anyPackets`.
    std::vector<PutPacket> packets;
    bool anyPackets;
    std::vector<int> progress;
    const char *logLine;
    // Answers naming another file that precede the answer to a chunk.
    std::vector<Stray> strays = {};
    // Closing chunks the accessory answers by naming the file's last byte
    // (negative: every one).
    int closingStepBacks = 0;
};

void PrintTo(const PutCase &c, std::ostream *os)
{
    *os << c.name;
}

PutPacket at(std::uint32_t offset, std::size_t length)
{
    return {kAppFile, offset, length};
}

// A device that acknowledges 1024 and then asks for 0 again, `times` over.
std::vector<std::uint32_t> acknowledgeThenFallBack(int times)
{
    std::vector<std::uint32_t> offsets;
    for (int i = 0; i < times; ++i) {
        offsets.push_back(1024);
        offsets.push_back(0);
    }
    return offsets;
}

// `count` whole chunks at 0, 1024, 0, 1024 and so on.
std::vector<PutPacket> alternatingChunks(int count)
{
    std::vector<PutPacket> packets;
    for (int i = 0; i < count; ++i)
        packets.push_back(at(i % 2 == 0 ? 0 : 1024, 1024));
    return packets;
}

// The chunks of a 6000-byte file from `from` up to `until`; up to its end,
// the short last chunk and the closing packet included.
std::vector<PutPacket> chunksOfSixThousand(std::uint32_t from, std::uint32_t until = 6000)
{
    std::vector<PutPacket> packets;
    for (std::uint32_t offset = from; offset < until; offset += 1024)
        packets.push_back(at(offset, std::min<std::size_t>(1024, 6000 - offset)));
    if (until == 6000)
        packets.push_back(at(6000, 0));
    return packets;
}

std::vector<PutPacket> operator+(std::vector<PutPacket> first, const std::vector<PutPacket> &second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<int> operator+(std::vector<int> first, const std::vector<int> &second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The chunks of a 2500-byte file and its closing packet, then `rounds` times
// its last byte again and the closing packet again.
std::vector<PutPacket> closedAndSteppedBack(int rounds)
{
    std::vector<PutPacket> packets{at(0, 1024), at(1024, 1024), at(2048, 452), at(2500, 0)};
    for (int i = 0; i < rounds; ++i)
        packets.insert(packets.end(), {at(2499, 1), at(2500, 0)});
    return packets;
}

// A put of 2500 bytes, 3 chunks of 1024, may make 4 x 3 + 64 = 76 sends.
constexpr int kSendsInTheBudgetOf2500 = 76;

const PutCase kPutCases[] = {
    {"OneWholeChunk", 1024, Form::WITH_DATA_PREFIX, {}, 0, 0, true, {at(0, 1024), at(1024, 0)}, false, {100, 100},
     nullptr},
    {"ThreeChunksWithPrefix", 2500, Form::WITH_DATA_PREFIX, {}, 0, 0, true,
     {at(0, 1024), at(1024, 1024), at(2048, 452), at(2500, 0)}, false, {40, 81, 100, 100}, nullptr},
    {"ThreeChunksOffsetOnly", 2500, Form::OFFSET_ONLY, {}, 0, 0, true,
     {at(0, 1024), at(1024, 1024), at(2048, 452), at(2500, 0)}, false, {40, 81, 100, 100}, nullptr},
    {"EmptyFile", 0, Form::OFFSET_ONLY, {}, 0, 0, true, {at(0, 0)}, false, {}, nullptr},
    {"OffsetZeroMidFileStartsAgain", 2500, Form::WITH_DATA_PREFIX, {1024, 0}, 0, 0, true,
     {at(0, 1024), at(1024, 1024), at(0, 1024), at(1024, 1024), at(2048, 452), at(2500, 0)}, false,
     {40, 40, 81, 100, 100}, "Resending chunk at 0 instead of 2048"},
    {"FourthEarlierOffsetInARowFails", 2500, Form::WITH_DATA_PREFIX, {0, 0, 0, 0}, 0, 0, false,
     {at(0, 1024), at(0, 1024), at(0, 1024), at(0, 1024)}, false, {}, "Exceeded retransmissions of packet at 0"},
    {"AcknowledgementResetsTheResendCount", 2500, Form::WITH_DATA_PREFIX, {0, 0, 0, 1024, 1024, 1024, 1024}, 0, 0,
     true,
     {at(0, 1024), at(0, 1024), at(0, 1024), at(0, 1024), at(1024, 1024), at(1024, 1024), at(1024, 1024),
      at(1024, 1024), at(2048, 452), at(2500, 0)},
     false, {40, 81, 100, 100}, "Resending chunk at 1024 instead of 2048"},
    // Every acknowledgement resets the resend count, so only the sends the
    // put may make end a device that acknowledges and falls back for ever.
    {"AcknowledgingAndFallingBackForEverFailsWithinTheBudget", 2500, Form::WITH_DATA_PREFIX,
     acknowledgeThenFallBack(300), 0, 0, false, alternatingChunks(kSendsInTheBudgetOf2500), false,
     std::vector<int>(kSendsInTheBudgetOf2500 / 2, 40),
     "File put gave up: 76 chunks sent for a file of 2500 bytes in 3 chunks, and the chunk at offset 0 (length "
     "1024) would pass the limit of 76 chunks"},
    // Answering every closing packet with the file's last byte: a round costs
    // one byte and an empty packet, and still counts two sends. 4 sends to
    // close the file, then 36 rounds; the 37th last byte is not sent.
    {"SteppingBackFromEveryClosingPacketFailsWithinTheBudget", 2500, Form::WITH_DATA_PREFIX, {}, 0, 0, false,
     closedAndSteppedBack((kSendsInTheBudgetOf2500 - 4) / 2), false,
     std::vector<int>{40, 81, 100} + std::vector<int>((kSendsInTheBudgetOf2500 - 4) / 2, 100),
     "File put gave up: 76 chunks sent for a file of 2500 bytes in 3 chunks, and the chunk at offset 2499 (length "
     "1) would pass the limit of 76 chunks",
     {}, -1},
    {"SteppingBackFromTheClosingPacketTwiceCompletes", 2500, Form::WITH_DATA_PREFIX, {}, 0, 0, true,
     closedAndSteppedBack(2), false, {40, 81, 100, 100, 100, 100}, "Resending chunk at 2499 instead of 2500", {},
     2},
    // A device that starts the file over after four acknowledged chunks, or
    // goes back three chunks, and then acknowledges each chunk again.
    {"StartingOverLateInTheFileCompletes", 6000, Form::WITH_DATA_PREFIX, {1024, 2048, 3072, 4096, 0}, 0, 0, true,
     chunksOfSixThousand(0, 5120) + chunksOfSixThousand(0), false, {17, 34, 51, 68, 17, 34, 51, 68, 85, 100, 100},
     "Resending chunk at 0 instead of 5120"},
    {"GoingBackThreeChunksCompletes", 6000, Form::WITH_DATA_PREFIX, {1024, 2048, 3072, 4096, 1024, 2048, 3072, 4096},
     0, 0, true,
     chunksOfSixThousand(0, 5120) + chunksOfSixThousand(1024), false, {17, 34, 51, 68, 34, 51, 68, 85, 100, 100},
     "Resending chunk at 1024 instead of 5120"},
    // Going back and forth: an acknowledgement of a chunk acknowledged before
    // resets the count as well.
    {"AcknowledgingAnEarlierChunkAgainResetsTheCount", 3072, Form::WITH_DATA_PREFIX,
     {1024, 0, 1024, 1024, 2048, 1024, 2048, 2048}, 0, 0, true,
     {at(0, 1024), at(1024, 1024), at(0, 1024), at(1024, 1024), at(1024, 1024), at(2048, 1024), at(1024, 1024),
      at(2048, 1024), at(2048, 1024), at(3072, 0)},
     false, {33, 33, 66, 66, 100, 100}, "Resending chunk at 2048 instead of 3072"},
    // Each chunk is first answered with the acknowledgement of the chunk
    // before, as the stale answer to a resend would be.
    {"RepeatedAcknowledgementsSendEveryChunkTwice", 2500, Form::WITH_DATA_PREFIX, {1024, 1024, 2048, 2048}, 0, 0,
     true, {at(0, 1024), at(1024, 1024), at(1024, 1024), at(2048, 452), at(2048, 452), at(2500, 0)}, false,
     {40, 81, 100, 100}, "Resending chunk at 1024 instead of 2048"},
    // Answers for another file, one ahead and one asking for its start,
    // change nothing.
    {"RepliesNamingAnotherFileAreIgnored", 2500, Form::WITH_DATA_PREFIX, {}, 0, 0, true,
     {at(0, 1024), at(1024, 1024), at(2048, 452), at(2500, 0)}, false, {40, 81, 100, 100},
     "Ignoring file put reply for file 0x2b4a while putting 0x2b49", {{1024, 0x2B4A, 3000}, {2048, 0x2B4A, 0}}},
    {"OffsetAheadFails", 2500, Form::WITH_DATA_PREFIX, {2048}, 0, 0, false, {at(0, 1024)}, false, {},
     "File offset mismatch 2048 instead of 1024"},
    // The first reply comes after the resend was answered and the put ended.
    {"LateReplyAfterTheEndIsIgnored", 1024, Form::WITH_DATA_PREFIX, {}, 150, 1, true,
     {at(0, 1024), at(0, 1024), at(1024, 0)}, false, {100, 100}, "Resending."},
    // Every reply comes after the resend: stale acknowledgements arrive in
    // the middle of later chunks, and the put still gets through.
    {"SlowDeviceStillCompletes", 2500, Form::OFFSET_ONLY, {}, 150, -1, true, {}, true, {}, nullptr},
};

class FilePutterTest : public AccessoryTest, public ::testing::WithParamInterface<PutCase>
{
protected:
    void SetUp() override
    {
        AccessoryTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        putter = std::make_unique<fwup::FilePutter>(centre, 1024, quu::test::fastUpdateTimings().filePutExchange);
    }

    QTemporaryDir folder;
    std::unique_ptr<fwup::FilePutter> putter;
    int completions = 0;
    int failures = 0;
    std::vector<int> progress;
};

TEST_P(FilePutterTest, FollowsTheOffsetsTheDeviceAsksFor)
{
    const PutCase &c = GetParam();
    const QByteArray image = quu::test::imageBytes(c.fileBytes);
    const QString path = quu::test::writeImage(folder.filePath("image.bin"), image);
    accessory->setFilePutReplyForm(c.form);
    accessory->scriptFilePutOffsets(c.scriptedOffsets);
    for (const Stray &stray : c.strays)
        accessory->scriptStrayFilePutReply(stray.chunkOffset, stray.fileId, stray.offset);
    accessory->setClosingStepBacks(c.closingStepBacks);
    if (c.lateMs > 0)
        accessory->script(MessageId::FILE_PUT, Answer::LATE, c.lateReplies, 8, c.lateMs);

    LogCapture log;
    putter->start([&] { ++completions; }, [&](fwup::ProgressPercent p) { progress.push_back(p.value()); },
                 [&] { ++failures; }, path, kAppFile);
    ASSERT_TRUE(pumpUntil([&] { return !putter->isBusy(); }, 10000));
    // Nothing more arrives afterwards, a late reply included.
    pumpFor(c.lateMs > 0 ? c.lateMs + 50 : 20);

    EXPECT_EQ(completions, c.completes ? 1 : 0);
    EXPECT_EQ(failures, c.completes ? 0 : 1);
    if (!c.anyPackets) {
        EXPECT_EQ(quu::test::filePutPackets(*accessory), c.packets);
        EXPECT_EQ(progress, c.progress);
    } else if (c.completes) {
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 100);
    }
    if (c.completes) {
        EXPECT_EQ(accessory->storedFile(kAppFile), quu::test::toVector(image));
        EXPECT_TRUE(accessory->fileClosed(kAppFile));
    }
    if (c.logLine) {
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.logLine))) << log.joined().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, FilePutterTest, ::testing::ValuesIn(kPutCases),
                         [](const ::testing::TestParamInfo<PutCase> &info) { return std::string(info.param.name); });

class FilePutterStartTest : public AccessoryTest
{
protected:
    void SetUp() override
    {
        AccessoryTest::SetUp();
        putter = std::make_unique<fwup::FilePutter>(centre, 1024, quu::test::fastUpdateTimings().filePutExchange);
    }

    QTemporaryDir folder;
    std::unique_ptr<fwup::FilePutter> putter;
};

TEST_F(FilePutterStartTest, StartWhileBusyFailsOnlyTheNewCaller)
{
    const QByteArray image = quu::test::imageBytes(3000);
    const QString path = quu::test::writeImage(folder.filePath("image.bin"), image);
    int firstDone = 0;
    int firstFailed = 0;
    int secondFailed = 0;
    LogCapture log;
    putter->start([&] { ++firstDone; }, [](fwup::ProgressPercent) {}, [&] { ++firstFailed; }, path, kAppFile);
    putter->start([] { FAIL() << "second put completed"; }, [](fwup::ProgressPercent) {}, [&] { ++secondFailed; },
                 path, 0x2B4A);
    EXPECT_EQ(secondFailed, 1);
    EXPECT_TRUE(log.contains("Attempt to start while busy"));
    ASSERT_TRUE(pumpUntil([&] { return !putter->isBusy(); }));
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(firstFailed, 0);
    EXPECT_EQ(accessory->storedFile(kAppFile), quu::test::toVector(image));
    EXPECT_TRUE(accessory->storedFile(0x2B4A).empty());
}

TEST_F(FilePutterStartTest, MissingFileAndEmptyHandlersFailAtOnce)
{
    int failed = 0;
    LogCapture log;
    putter->start([] {}, [](fwup::ProgressPercent) {}, [&] { ++failed; }, folder.filePath("none.bin"), kAppFile);
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(putter->isBusy());
    EXPECT_TRUE(log.contains("Could not open")) << log.joined().toStdString();
    quu::test::expectInvalidArgument(
        [&] { putter->start({}, [](fwup::ProgressPercent) {}, [] {}, folder.filePath("none.bin"), kAppFile); },
        "Handler functor can not be null");
    EXPECT_EQ(accessory->requestCount(MessageId::FILE_PUT), 0);
}

// A file cut short while it is put ends the put with a failure: an empty chunk
// before its end would read to the device as the end of the file.
TEST_F(FilePutterStartTest, AFileCutShortDuringThePutFailsIt)
{
    // Larger than what the file reads ahead, so the cut is seen mid-put.
    const QString path = quu::test::writeImage(folder.filePath("image.bin"), quu::test::imageBytes(100000));
    int completed = 0;
    int failed = 0;
    LogCapture log;
    putter->start([&] { ++completed; }, [&](fwup::ProgressPercent) { QFile::resize(path, 1024); },
                 [&] { ++failed; }, path, kAppFile);
    ASSERT_TRUE(pumpUntil([&] { return !putter->isBusy(); }, 5000));
    pumpFor(20);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(log.contains("Failed to read chunk from firmware file:")) << log.joined().toStdString();
    EXPECT_TRUE(log.contains("Couldn't start sending next packet at")) << log.joined().toStdString();
    for (const PutPacket &packet : quu::test::filePutPackets(*accessory))
        EXPECT_EQ(packet, at(packet.offset, 1024));
}

// The exchange's failures end the put once: an error reply and silence.
TEST_F(FilePutterStartTest, ErrorReplyOrSilenceFailsThePutOnce)
{
    const QString path = quu::test::writeImage(folder.filePath("image.bin"), quu::test::imageBytes(2500));
    for (const Answer answer : {Answer::ERROR, Answer::MISSING}) {
        accessory->clearRequests();
        accessory->script(MessageId::FILE_PUT, answer, -1);
        int failed = 0;
        putter->start([] { FAIL() << "completed"; }, [](fwup::ProgressPercent) {}, [&] { ++failed; }, path,
                     kAppFile);
        ASSERT_TRUE(pumpUntil([&] { return !putter->isBusy(); }));
        pumpFor(20);
        EXPECT_EQ(failed, 1);
        // Silence: the chunk is sent three times before the put gives up.
        EXPECT_EQ(accessory->requestCount(MessageId::FILE_PUT), answer == Answer::MISSING ? 3 : 1);
    }
}

} // namespace

// The blocking device file putter against the simulated legacy device's
// bootloader: the chunks at the offsets the device names and the closing empty
// chunk, progress, the offset questions of a silent device, ERR replies, a
// stranger's INF, an offset inside the file after the closing chunk, a busy
// device that names the same offset again, the sends one put may make, an
// offset far past the end, and a read failure in the middle of a put.

#include "device/link/connection_builder.h"
#include "support/qt_printers.h"
#include "update/corble_device_file_putter.h"
#include "update/legacy_update_test_support.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

namespace {

using namespace quu::test;
using fwup::CorbleDeviceFilePutter;
using Answer = SimulatedCorbleDevice::Answer;

constexpr std::uint16_t kFirmware = SimulatedLegacyDevice::kFirmwareFileId;

// The offset and length of one file-put SET.
using Set = std::pair<std::uint32_t, std::size_t>;

// Delays short enough for a test, far enough apart to tell each question.
fwup::DeviceFilePutTimings fastTimings()
{
    fwup::DeviceFilePutTimings timings;
    timings.retryDelaysMs = {10, 20, 30, 40, 50, 60, 300};
    return timings;
}

// A first question late enough that a busy machine never asks before the
// device's answer is in, for the courses that need no question.
fwup::DeviceFilePutTimings patientTimings(std::int64_t firstQuestionMs = 1000)
{
    fwup::DeviceFilePutTimings timings;
    for (std::size_t i = 0; i < timings.retryDelaysMs.size(); ++i)
        timings.retryDelaysMs[i] = firstQuestionMs + static_cast<std::int64_t>(i) * 50;
    return timings;
}

// Bytes of a source that fails every read from `failFrom` on, as a disk that
// breaks in the middle of a file.
class FailingSource : public QBuffer
{
public:
    FailingSource(const QByteArray &bytes, qint64 failFrom)
        : failFrom_(failFrom)
    {
        setData(bytes);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (pos() >= failFrom_) {
            setErrorString(QStringLiteral("simulated read error"));
            return -1;
        }
        return QBuffer::readData(data, maxSize);
    }

private:
    qint64 failFrom_;
};

class DeviceFilePutterTest : public LegacyDeviceTest
{
protected:
    SimulatedLegacyDevice::Mode initialMode() const override { return SimulatedLegacyDevice::Mode::BOOTLOADER; }

    void SetUp() override
    {
        LegacyDeviceTest::SetUp();
        ASSERT_TRUE(files_.isValid());
        device->setOperatorLoggedIn(true);
        connection = fwup::makeDeviceConnectionChain(device->location());
        ASSERT_TRUE(connection);
    }

    // A putter of the firmware file whose progress reports land in `progress`.
    std::unique_ptr<CorbleDeviceFilePutter> makePutter(std::uint16_t chunkSize,
                                                       const fwup::DeviceFilePutTimings &timings = patientTimings())
    {
        auto putter = std::make_unique<CorbleDeviceFilePutter>(kFirmware, chunkSize, timings);
        QObject::connect(putter.get(), &CorbleDeviceFilePutter::filePutProgress,
                         [this](int percent) { progress.push_back(percent); });
        return putter;
    }

    // Starts the next case of a table on the same device: reads whatever the
    // device still had to say to the put before (copies of answers, say), so
    // that none of it reaches the next put, and forgets requests and progress.
    void beginCase()
    {
        processEventsUntil(
            [this] {
                connection->pump();
                return false;
            },
            20);
        device->clearRequests();
        progress.clear();
    }

    QString writeFile(const QByteArray &bytes) { return writeImage(files_.filePath("firmware.bin"), bytes); }

    // Every file-put SET, in order.
    std::vector<Set> sets() const
    {
        std::vector<Set> result;
        for (const PutPacket &packet : filePutPackets(*device))
            result.emplace_back(packet.offset, packet.length);
        return result;
    }

    std::shared_ptr<fwup::CorbleConnection> connection;
    std::vector<int> progress;
    LogCapture log;

private:
    QTemporaryDir files_;
};

TEST_F(DeviceFilePutterTest, PutsTheFileAtTheOffsetsTheDeviceNamesAndClosesItWithAnEmptyChunk)
{
    const QByteArray bytes = imageBytes(2500);
    auto putter = makePutter(1024);

    EXPECT_TRUE(putter->putFile(*connection, writeFile(bytes)));

    EXPECT_EQ(sets(), (std::vector<Set>{{0, 1024}, {1024, 1024}, {2048, 452}, {2500, 0}}));
    // 1024 / 2500 and 2048 / 2500 of the file, truncated.
    EXPECT_EQ(progress, (std::vector<int>{40, 81, 100}));
    EXPECT_EQ(device->completedPuts(kFirmware), std::vector<QByteArray>{bytes});
    EXPECT_EQ(putter->state(), CorbleDeviceFilePutter::COMPLETE);
    EXPECT_EQ(modesOf(MessageId::FILE_PUT), std::vector<MessageMode>(4, MessageMode::SET)) << "no question needed";
}

TEST_F(DeviceFilePutterTest, AnEmptyFileIsOnlyTheClosingChunk)
{
    auto putter = makePutter(1024);

    EXPECT_TRUE(putter->putFile(*connection, writeFile({})));

    EXPECT_EQ(sets(), (std::vector<Set>{{0, 0}}));
    EXPECT_EQ(device->completedPuts(kFirmware), std::vector<QByteArray>{QByteArray()});
}

TEST_F(DeviceFilePutterTest, AnOffsetInsideTheFileAfterTheClosingChunkResendsFromThereAndClosesTheFileAgain)
{
    struct Case
    {
        const char *name;
        int fileBytes;
        // What the device names in answer to the first closing chunk.
        std::uint32_t named;
        // Whether it then takes every chunk from there again (else it stands
        // at the end and says so).
        bool takesEachChunkAgain;
        std::vector<Set> sets;
        // Closing chunks answered so, before the device takes one.
        int times = 1;
    };
    const Case cases[] = {
        {"one chunk back, standing at the end", 40, 16, false,
         {{0, 16}, {16, 16}, {32, 8}, {40, 0}, {16, 16}, {40, 0}}},
        {"four chunks back, taking each again",
         100,
         32,
         true,
         {{0, 16}, {16, 16}, {32, 16}, {48, 16}, {64, 16}, {80, 16}, {96, 4}, {100, 0},
          {32, 16}, {48, 16}, {64, 16}, {80, 16}, {96, 4}, {100, 0}}},
        {"the last byte, twice",
         40,
         39,
         false,
         {{0, 16}, {16, 16}, {32, 8}, {40, 0}, {39, 1}, {40, 0}, {39, 1}, {40, 0}},
         2},
    };
    for (const Case &c : cases) {
        beginCase();
        const QByteArray bytes = imageBytes(c.fileBytes);
        int named = 0;
        device->setHandler(MessageId::FILE_PUT, [&](const DeviceRequest &request) {
            if (request.mode != MessageMode::SET)
                return device->filePutReply(request);
            if (named < c.times && request.body.size() == 8u) {
                ++named;
                return DeviceReply::inf(MessageId::FILE_PUT).u16(kFirmware).u32(c.named).u16(0);
            }
            if (named > 0 && c.takesEachChunkAgain && request.body.size() > 8u) {
                const std::uint32_t end = request.u32At(2) + request.u16At(6);
                return DeviceReply::inf(MessageId::FILE_PUT).u16(kFirmware).u32(end).u16(0);
            }
            return device->filePutReply(request);
        });
        auto putter = makePutter(16);

        EXPECT_TRUE(putter->putFile(*connection, writeFile(bytes))) << c.name;

        // The device that named an earlier offset stands at the end again: the
        // file is closed once more.
        EXPECT_EQ(sets(), c.sets) << c.name;
        ASSERT_FALSE(device->completedPuts(kFirmware).empty()) << c.name;
        EXPECT_EQ(device->completedPuts(kFirmware).back(), bytes) << c.name;
    }
}

TEST_F(DeviceFilePutterTest, ASilentDeviceIsAskedSevenTimesAfterTheDelaysSinceTheChunkThenThePutFails)
{
    device->script(MessageId::FILE_PUT, Answer::MISSING);
    const fwup::DeviceFilePutTimings timings = fastTimings();
    auto putter = makePutter(16, timings);

    const QString path = writeFile(imageBytes(10));
    // Before the putter starts its clock: no question can come earlier than
    // its delay after this, however late the chunk reaches the device.
    const std::int64_t startMs = elapsedMs();
    EXPECT_FALSE(putter->putFile(*connection, path));

    EXPECT_EQ(modesOf(MessageId::FILE_PUT),
              (std::vector<MessageMode>{MessageMode::SET, MessageMode::GET, MessageMode::GET, MessageMode::GET,
                                        MessageMode::GET, MessageMode::GET, MessageMode::GET, MessageMode::GET}));
    const std::vector<std::int64_t> &times = requestTimesMs();
    ASSERT_EQ(times.size(), 8u);
    for (std::size_t i = 0; i < timings.retryDelaysMs.size(); ++i)
        EXPECT_GE(times[i + 1] - startMs, timings.retryDelaysMs[i]) << "question " << i + 1;
    // Counted from the chunk, not from the question before: 300 ms, not 510.
    EXPECT_LT(times.back() - startMs, 450);
    EXPECT_EQ(log.count("Retrying with GET file put LPD. Last index"), 7);
    EXPECT_EQ(log.warnings(), QStringList{"Command retry exceeded, giving up"});
    EXPECT_EQ(putter->state(), CorbleDeviceFilePutter::ERROR);
    EXPECT_TRUE(progress.empty());
}

TEST_F(DeviceFilePutterTest, AnErrReplyKeepsThePutWaitingAndAParameterErrorAsksForTheOffsetAtOnce)
{
    struct Case
    {
        const char *name;
        std::uint8_t errorCode;
        const char *message;
        bool asksAtOnce;
    };
    const Case cases[] = {
        {"parameter", 2, "File put LPD parameter, is this device sending the correct offset?", true},
        {"unauthorised", 4, "File put LPD unauthorised, is this device logged in as operator?", false},
        {"unhandled", 9, "File put LPD unhandled, is this device a bootloader?", false},
        {"other", 8, "Received ERR command : ", false},
    };
    const fwup::DeviceFilePutTimings timings = patientTimings(400);
    const QByteArray bytes = imageBytes(40);
    for (const Case &c : cases) {
        device->clearRequests();
        device->script(MessageId::FILE_PUT, Answer::ERROR, 1, c.errorCode);
        LogCapture caseLog;
        auto putter = makePutter(16, timings);
        QElapsedTimer clock;
        clock.start();

        EXPECT_TRUE(putter->putFile(*connection, writeFile(bytes))) << c.name;

        ASSERT_GE(device->requests().size(), 2u) << c.name;
        EXPECT_EQ(device->requests()[1].mode, MessageMode::GET) << c.name << ": the offset is asked";
        EXPECT_EQ(clock.elapsed() < 400, c.asksAtOnce) << c.name << ": " << clock.elapsed() << " ms";
        EXPECT_TRUE(caseLog.contains(c.message)) << c.name;
        EXPECT_EQ(device->completedPuts(kFirmware).back(), bytes) << c.name;
    }
}

TEST_F(DeviceFilePutterTest, AnInfForAnotherFileIsLoggedAsUnexpectedAndChangesNothing)
{
    struct Case
    {
        const char *name;
        // The stranger's INF takes the place of the device's first answer;
        // otherwise it comes before each of the device's answers.
        bool replacesFirstAnswer;
        std::vector<Set> sets;
        std::vector<int> progress;
        int unexpected;
    };
    const Case cases[] = {
        // The question brings offset 0 again.
        {"instead of the first answer", true, {{0, 16}, {0, 16}, {16, 16}, {32, 8}, {40, 0}}, {0, 40, 80, 100}, 1},
        {"before every answer", false, {{0, 16}, {16, 16}, {32, 8}, {40, 0}}, {40, 80, 100}, 4},
    };
    const QByteArray bytes = imageBytes(40);
    for (const Case &c : cases) {
        beginCase();
        LogCapture caseLog;
        int answers = 0;
        device->setHandler(MessageId::FILE_PUT, [&](const DeviceRequest &request) {
            // An offset far past the end: taken, it would close the file at once.
            const DeviceReply stranger = DeviceReply::inf(MessageId::FILE_PUT).u16(0x1234).u32(0xEE00E300).u16(0);
            if (c.replacesFirstAnswer && answers++ == 0)
                return stranger;
            if (!c.replacesFirstAnswer)
                device->sendReply(stranger);
            return device->filePutReply(request);
        });
        auto putter = makePutter(16, patientTimings(200));

        EXPECT_TRUE(putter->putFile(*connection, writeFile(bytes))) << c.name;

        EXPECT_EQ(caseLog.count("Received unexpected"), c.unexpected) << c.name;
        EXPECT_TRUE(caseLog.contains("INF")) << c.name;
        EXPECT_EQ(sets(), c.sets) << c.name << ": offset 0xEE00E300 of the other file is never sent";
        EXPECT_EQ(progress, c.progress) << c.name;
        ASSERT_FALSE(device->completedPuts(kFirmware).empty()) << c.name;
        EXPECT_EQ(device->completedPuts(kFirmware).back(), bytes) << c.name;
    }
}

// While it writes a chunk, a device answers the offset questions with the
// offset it still wants; each answer brings that chunk again, and once the
// device has taken it the put goes on.
TEST_F(DeviceFilePutterTest, ABusyDeviceNamingTheSameOffsetAgainGetsItsChunkAgainAndThePutCompletes)
{
    constexpr int kBusySets = 4;
    int ignored = 0;
    device->setHandler(MessageId::FILE_PUT, [&](const DeviceRequest &request) {
        if (request.mode == MessageMode::SET && request.body.size() > 8u && request.u32At(2) == 16 &&
            ignored < kBusySets) {
            ++ignored;
            return DeviceReply::silence();
        }
        return device->filePutReply(request);
    });
    const QByteArray bytes = imageBytes(40);
    auto putter = makePutter(16, patientTimings(200));

    EXPECT_TRUE(putter->putFile(*connection, writeFile(bytes)));

    EXPECT_EQ(sets(), (std::vector<Set>{{0, 16}, {16, 16}, {16, 16}, {16, 16}, {16, 16}, {16, 16}, {32, 8}, {40, 0}}));
    using M = MessageMode;
    EXPECT_EQ(modesOf(MessageId::FILE_PUT),
              (std::vector<M>{M::SET, M::SET, M::GET, M::SET, M::GET, M::SET, M::GET, M::SET, M::GET, M::SET, M::SET,
                              M::SET}));
    EXPECT_EQ(device->completedPuts(kFirmware), std::vector<QByteArray>{bytes});
    EXPECT_TRUE(log.warnings().isEmpty()) << log.joined().toStdString();
}

// A device that keeps asking for what it has already taken is fed until the
// put has made 4 x 3 + 64 = 76 sends (a 40-byte file is 3 chunks of 16); the
// 77th fails the put, whatever its length.
TEST_F(DeviceFilePutterTest, ADeviceThatNeverGetsFurtherFailsThePutOnceItsSendsAreSpent)
{
    constexpr std::size_t kSendsInTheBudget = 76;
    struct Case
    {
        const char *name;
        // The offset the device names in answer to a SET instead of its own;
        // none: its own.
        std::function<std::optional<std::uint32_t>(std::uint32_t offset, std::size_t length)> answer;
        // The first SETs, then the last two over and over.
        std::vector<Set> sets;
        const char *warning;
    };
    const Case cases[] = {
        {"alternating with an earlier offset",
         [](std::uint32_t offset, std::size_t length) {
             return offset == 16 && length > 0 ? std::optional<std::uint32_t>(0) : std::nullopt;
         },
         {{0, 16}, {16, 16}},
         "File put gave up: 76 chunks sent for a file of 40 bytes in 3 chunks, and the chunk at offset 0 (length 16) "
         "would pass the limit of 76 chunks"},
        {"repeating the same offset",
         [](std::uint32_t offset, std::size_t length) {
             return offset == 16 && length > 0 ? std::optional<std::uint32_t>(16) : std::nullopt;
         },
         {{0, 16}, {16, 16}, {16, 16}},
         "File put gave up: 76 chunks sent for a file of 40 bytes in 3 chunks, and the chunk at offset 16 (length 16) "
         "would pass the limit of 76 chunks"},
        // One byte and an empty chunk a round: the sends run out as fast as
        // whole chunks would.
        {"stepping back from every closing chunk to the last byte",
         [](std::uint32_t offset, std::size_t length) {
             return offset == 40 && length == 0 ? std::optional<std::uint32_t>(39) : std::nullopt;
         },
         {{0, 16}, {16, 16}, {32, 8}, {40, 0}, {39, 1}, {40, 0}},
         "File put gave up: 76 chunks sent for a file of 40 bytes in 3 chunks, and the chunk at offset 39 (length 1) "
         "would pass the limit of 76 chunks"},
    };
    for (const Case &c : cases) {
        beginCase();
        LogCapture caseLog;
        device->setHandler(MessageId::FILE_PUT, [&](const DeviceRequest &request) {
            // Gives in long after the budget, so that a putter without one
            // ends (and fails the test) instead of feeding the device for ever.
            const bool givesIn = device->requests().size() > 3u * kSendsInTheBudget;
            if (givesIn || request.mode != MessageMode::SET || request.body.size() < 8u)
                return device->filePutReply(request);
            const std::optional<std::uint32_t> named = c.answer(request.u32At(2), request.u16At(6));
            if (!named)
                return device->filePutReply(request);
            return DeviceReply::inf(MessageId::FILE_PUT).u16(kFirmware).u32(*named).u16(0);
        });
        auto putter = makePutter(16);

        EXPECT_FALSE(putter->putFile(*connection, writeFile(imageBytes(40)))) << c.name;

        std::vector<Set> expected = c.sets;
        while (expected.size() < kSendsInTheBudget)
            expected.push_back(expected[expected.size() - 2]);
        EXPECT_EQ(sets(), expected) << c.name;
        EXPECT_EQ(modesOf(MessageId::FILE_PUT), std::vector<MessageMode>(kSendsInTheBudget, MessageMode::SET))
            << c.name << ": ended by the replies, not by silence";
        EXPECT_EQ(caseLog.warnings(), QStringList{c.warning}) << c.name;
        EXPECT_EQ(putter->state(), CorbleDeviceFilePutter::ERROR) << c.name;
        EXPECT_TRUE(device->completedPuts(kFirmware).empty()) << c.name;
    }
}

TEST_F(DeviceFilePutterTest, AnswersThatCameAgainMakeChunksGoAgainAndThePutStillCompletes)
{
    // A slow device's late answer to a chunk and its answer to the question
    // that crossed it name the same offset: each comes back for every later
    // chunk, as the putter answers both.
    struct Case
    {
        const char *name;
        // Copies of the answer to the first chunk besides the answer itself.
        int extraCopies;
        std::vector<Set> sets;
        std::vector<int> progress;
    };
    const Case cases[] = {
        {"twice", 1, {{0, 16}, {16, 16}, {16, 16}, {32, 8}, {32, 8}, {40, 0}}, {40, 40, 80, 80, 100}},
        {"five times",
         4,
         {{0, 16}, {16, 16}, {16, 16}, {16, 16}, {16, 16}, {16, 16}, {32, 8}, {32, 8}, {32, 8}, {32, 8}, {32, 8},
          {40, 0}},
         {40, 40, 40, 40, 40, 80, 80, 80, 80, 80, 100}},
    };
    const QByteArray bytes = imageBytes(40);
    for (const Case &c : cases) {
        beginCase();
        LogCapture caseLog;
        bool first = true;
        device->setHandler(MessageId::FILE_PUT, [&](const DeviceRequest &request) {
            DeviceReply reply = device->filePutReply(request);
            if (std::exchange(first, false)) {
                for (int i = 0; i < c.extraCopies; ++i)
                    device->sendReply(reply);
            }
            return reply;
        });
        auto putter = makePutter(16);

        EXPECT_TRUE(putter->putFile(*connection, writeFile(bytes))) << c.name;

        EXPECT_EQ(sets(), c.sets) << c.name;
        EXPECT_EQ(progress, c.progress) << c.name;
        ASSERT_FALSE(device->completedPuts(kFirmware).empty()) << c.name;
        EXPECT_EQ(device->completedPuts(kFirmware).back(), bytes) << c.name;
        EXPECT_TRUE(caseLog.warnings().isEmpty()) << caseLog.joined().toStdString();
    }
}

TEST_F(DeviceFilePutterTest, AnOffsetFarPastTheEndShowsFullProgressAndAcknowledgesNothing)
{
    const QByteArray bytes = imageBytes(64);
    bool named = false;
    device->setHandler(MessageId::FILE_PUT, [&](const DeviceRequest &request) {
        // The device takes the first chunk but names an offset far past the end.
        DeviceReply reply = device->filePutReply(request);
        if (std::exchange(named, true))
            return reply;
        return DeviceReply::inf(MessageId::FILE_PUT).u16(kFirmware).u32(0xEE00E300).u16(0);
    });
    auto putter = makePutter(16);

    EXPECT_TRUE(putter->putFile(*connection, writeFile(bytes)));

    EXPECT_EQ(sets(), (std::vector<Set>{{0, 16}, {0xEE00E300, 0}, {16, 16}, {32, 16}, {48, 16}, {64, 0}}))
        << "the closing chunk goes where the device said; the device names its own offset again";
    // 0xEE00E300 / 64 of the file is far beyond the whole; then 16, 32 and 48 of 64.
    EXPECT_EQ(progress, (std::vector<int>{100, 25, 50, 75, 100}));
    EXPECT_EQ(device->completedPuts(kFirmware), std::vector<QByteArray>{bytes});
}

TEST_F(DeviceFilePutterTest, AReadFailureInTheMiddleOfThePutEndsItAtOnce)
{
    FailingSource source(imageBytes(2500), 1024);
    auto putter = makePutter(1024);

    EXPECT_FALSE(putter->put(*connection, source));

    EXPECT_EQ(filePutPackets(*device).size(), 1u) << "only the chunk before the failure";
    EXPECT_EQ(device->requestCount(MessageId::FILE_PUT), 1) << "no question about an offset it cannot read";
    EXPECT_TRUE(log.contains(QtWarningMsg, "Failed to read chunk from firmware file:"));
    EXPECT_TRUE(log.contains("simulated read error"));
    EXPECT_EQ(putter->state(), CorbleDeviceFilePutter::ERROR);
}

TEST_F(DeviceFilePutterTest, AFileThatCannotBeOpenedSendsNothing)
{
    auto putter = makePutter(1024);

    EXPECT_FALSE(putter->putFile(*connection, QStringLiteral("/nonexistent/firmware.bin")));

    EXPECT_TRUE(device->requests().empty());
    ASSERT_EQ(log.warnings().size(), 1);
    EXPECT_TRUE(log.warnings().front().startsWith(R"(Could not open "/nonexistent/firmware.bin" for reading:)"))
        << log.warnings().front().toStdString();
}

TEST(DeviceFilePutterStates, NamesEveryStateAndNoOther)
{
    EXPECT_EQ(CorbleDeviceFilePutter::stateName(CorbleDeviceFilePutter::IDLE), "IDLE");
    EXPECT_EQ(CorbleDeviceFilePutter::stateName(CorbleDeviceFilePutter::ISSUE_FILE_PUT_LPD), "ISSUE_FILE_PUT_LPD");
    EXPECT_EQ(CorbleDeviceFilePutter::stateName(CorbleDeviceFilePutter::WAIT_FOR_FILE_PUT), "WAIT_FOR_FILE_PUT");
    EXPECT_EQ(CorbleDeviceFilePutter::stateName(CorbleDeviceFilePutter::COMPLETE), "COMPLETE");
    EXPECT_EQ(CorbleDeviceFilePutter::stateName(CorbleDeviceFilePutter::ERROR), "ERROR");
    EXPECT_EQ(CorbleDeviceFilePutter::stateName(5), "?INVALID_STATE?");
    EXPECT_EQ(CorbleDeviceFilePutter::stateName(-1), "?INVALID_STATE?");
}

} // namespace

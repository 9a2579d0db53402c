// The bootloader file putter against the simulated legacy device: its three
// successful courses, the product-type rules of both searches, the progress
// over all files, the hold before the application is looked for, and that
// every failure ends in exactly one onFailure.

#include "update/legacy_update_test_support.h"
#include "update/wqu_bootloader_file_putter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace {

using namespace quu::test;
using fwup::WquBootloaderFilePutter;
using Answer = SimulatedCorbleDevice::Answer;
using Mode = SimulatedLegacyDevice::Mode;

// The file id every put in this suite uses; the simulated device keeps its completed puts under
// it.
constexpr qysw::quenlar::FileId kFirmware = SimulatedLegacyDevice::kFirmwareFileId;
// Where the device is found before any restart; start passes device->location() unless a test
// gives another, and the tests expect relocator calls to begin here.
const QString kFirstLocation = QStringLiteral("HID::0x2b5d::0x10a7::/dev/hidraw-legacy0");
// Where the device shows up after a restart, as set in SetUp, so a run that restarted reports this
// location to its success handler.
const QString kSecondLocation = QStringLiteral("HID::0x2b5d::0x10a7::/dev/hidraw-legacy1");

// How one run ended.
struct Outcome
{
    // The handlers are counted rather than flagged, so a second call of either one shows as 2 and
    // fails the tests that expect exactly one end.
    int successCalls = 0;
    int failureCalls = 0;
    // The location the last success call passed; it stays empty when the run fails.
    QString location;
    // Every percent in the order it arrived, repeats included, so the second 100 of the closing
    // packet can be checked.
    std::vector<int> progress;

    // How often the run ended either way; runUntilEnded waits for a value above 0.
    int ends() const { return successCalls + failureCalls; }
};

class BootloaderPutterTest : public LegacyDeviceTest
{
protected:
    void SetUp() override
    {
        LegacyDeviceTest::SetUp();
        // Without the temporary folder the image files could not be written, so the test stops
        // here.
        ASSERT_TRUE(files_.isValid());
        // A restart moves the device to this path, which gives kSecondLocation, so a relocated
        // location can be told from the first one.
        device->setPathAfterRestart("/dev/hidraw-legacy1");
        relocator = FakeRelocator::following(device);
    }

    QString writeFile(const QString &name, const QByteArray &content)
    {
        // Returns the path that was written, which the file lists hand to the putter.
        return writeImage(files_.filePath(name), content);
    }

    // Starts the fixture's putter with handlers that record into outcome; by default the run
    // restarts into the application and begins at the device's own location.
    void start(WquBootloaderFilePutter::FileList files, bool restartIntoApplication = true,
               std::optional<QString> location = std::nullopt)
    {
        // The relocator is passed as the interface type the putter takes, while the fixture keeps
        // its own pointer to read calls() afterwards.
        putter.start(
            std::shared_ptr<fwup::IComponentRelocator>(relocator), std::move(files), device->serialNumberText(),
            location.value_or(device->location()),
            [this](const QString &newLocation) {
                ++outcome.successCalls;
                outcome.location = newLocation;
            },
            [this](fwup::ProgressPercent percent) { outcome.progress.push_back(percent); },
            [this] { ++outcome.failureCalls; }, restartIntoApplication);
    }

    // Runs until the run ended, then a little longer to show that nothing more comes.
    void runUntilEnded()
    {
        // Waits only for the first end; whether another one follows is shown by the extra events
        // below.
        processEventsUntil([this] { return outcome.ends() > 0; });
        // 50 ms more of event processing lets a late second handler call or a stray timer show up
        // in outcome.
        runEventsFor(50);
    }

    int offsetQuestions() const
    {
        // FILE_PUT carries both the offset question and the chunks; only its GET requests are
        // offset questions.
        int count = 0;
        for (const MessageMode mode : modesOf(MessageId::FILE_PUT))
            count += mode == MessageMode::GET ? 1 : 0;
        return count;
    }

    // Holds the image files and is removed with the fixture.
    QTemporaryDir files_;
    std::shared_ptr<FakeRelocator> relocator;
    // Members are built before SetUp runs, so the putter cannot get the relocator here; it only
    // gets it in start.
    WquBootloaderFilePutter putter{kBootloaderType, kApplicationType, kFastFilePutTimeoutMs, fastLegacyTimings()};
    Outcome outcome;
};

TEST_F(BootloaderPutterTest, FromTheApplicationTheDeviceGoesThroughItsBootloaderAndComesBackUpdated)
{
    // 2500 bytes make three chunks of 1024, the last one 452 bytes long.
    const QByteArray firmware = imageBytes(2500);
    start({{kFirmware, writeFile(QStringLiteral("fw.bin"), firmware)}});
    // isRunning is already true before any event has run, because the run goes on in the event
    // loop.
    EXPECT_TRUE(putter.isRunning());
    runUntilEnded();

    EXPECT_EQ(outcome.successCalls, 1);
    EXPECT_EQ(outcome.failureCalls, 0);
    EXPECT_FALSE(putter.isRunning());
    // A device in its application is never asked for an offset.
    EXPECT_EQ(offsetQuestions(), 0);
    // Exactly one reset to the bootloader and one to the application, each sent as SET.
    EXPECT_EQ(modesOf(MessageId::SOFTWARE_RESET_TO_BOOTLOADER), std::vector<MessageMode>{MessageMode::SET});
    EXPECT_EQ(modesOf(MessageId::SOFTWARE_RESET), std::vector<MessageMode>{MessageMode::SET});
    EXPECT_EQ(device->completedPuts(kFirmware), std::vector<QByteArray>{firmware});
    EXPECT_EQ(device->mode(), Mode::APPLICATION);
    // The application reports 2.0.0 after the put; without a put it stays at 1.5.0, as the
    // empty-list test shows.
    EXPECT_EQ(device->softwareVersion(), (std::array<std::uint8_t, 3>{2, 0, 0}));
    // Two restarts, into the bootloader and back, and so two relocations, both begun at the first
    // location.
    EXPECT_EQ(device->restartCount(), 2);
    ASSERT_EQ(relocator->calls().size(), 2u);
    for (const FakeRelocator::Call &call : relocator->calls()) {
        EXPECT_EQ(call.location, kFirstLocation);
        EXPECT_EQ(call.systemId, device->serialNumberText());
    }
    // The run reports where the device was found after the last restart, not where it began.
    EXPECT_EQ(outcome.location, kSecondLocation);
    // 2500 bytes in chunks of 1024: 40, 81, 100 and 100 again for the closing packet.
    EXPECT_EQ(outcome.progress, (std::vector<int>{40, 81, 100, 100}));
}

TEST_F(BootloaderPutterTest, InTheBootloaderEveryFileIsAskedForItsOffsetFirst)
{
    // Starting in the bootloader skips the reset to it, so the run has one restart and one
    // relocation.
    device->setMode(Mode::BOOTLOADER);
    const QByteArray first = imageBytes(100, 1);
    const QByteArray second = imageBytes(1500, 2);
    // Two files under the same id, filled differently so that the completed puts can be told apart
    // and their order checked.
    start({{kFirmware, writeFile(QStringLiteral("a.bin"), first)},
           {kFirmware, writeFile(QStringLiteral("b.bin"), second)}});
    runUntilEnded();

    EXPECT_EQ(outcome.successCalls, 1);
    // Both offset questions (GET) before the first chunk (SET); the question
    // and the chunks share one command id on one control centre.
    const std::vector<MessageMode> modes = modesOf(MessageId::FILE_PUT);
    // At least two GETs and one SET, so the first two entries can be read below.
    ASSERT_GE(modes.size(), 3u);
    EXPECT_EQ(modes[0], MessageMode::GET);
    EXPECT_EQ(modes[1], MessageMode::GET);
    EXPECT_EQ(offsetQuestions(), 2);
    EXPECT_EQ(device->requestCount(MessageId::SOFTWARE_RESET_TO_BOOTLOADER), 0);
    // Both puts complete, in the order of the list.
    EXPECT_EQ(device->completedPuts(kFirmware), (std::vector<QByteArray>{first, second}));
    EXPECT_EQ(device->restartCount(), 1);
    EXPECT_EQ(relocator->calls().size(), 1u);
    EXPECT_EQ(outcome.location, kSecondLocation);
}

TEST_F(BootloaderPutterTest, AFileAtAnotherOffsetRestartsTheBootloaderBeforeThePut)
{
    device->setMode(Mode::BOOTLOADER);
    // The device answers the offset question for this id with 512 instead of 0.
    device->setFileOffset(kFirmware, 512);
    const QByteArray firmware = imageBytes(1100);
    start({{kFirmware, writeFile(QStringLiteral("a.bin"), firmware)},
           {kFirmware, writeFile(QStringLiteral("b.bin"), firmware)}});
    runUntilEnded();

    EXPECT_EQ(outcome.successCalls, 1);
    // The first answer was not 0: the second file is not asked about.
    EXPECT_EQ(offsetQuestions(), 1);
    EXPECT_EQ(modesOf(MessageId::SOFTWARE_RESET_TO_BOOTLOADER), std::vector<MessageMode>{MessageMode::SET});
    // Logged in before the restart and again after it, in the bootloader.
    EXPECT_EQ(device->requestCount(MessageId::USER_LOGIN), 2);
    EXPECT_EQ(device->completedPuts(kFirmware).size(), 2u);
    // One restart into the bootloader before the puts and one back into the application at the
    // end.
    EXPECT_EQ(device->restartCount(), 2);
    EXPECT_EQ(relocator->calls().size(), 2u);
    // The request log: GET, reset, then the chunks.
    const std::vector<MessageId> ids = device->requestIds();
    const auto firstReset = std::find(ids.begin(), ids.end(), MessageId::SOFTWARE_RESET_TO_BOOTLOADER);
    const auto firstPut = std::find(ids.begin(), ids.end(), MessageId::FILE_PUT);
    ASSERT_NE(firstReset, ids.end());
    // The offset question is the first FILE_PUT in the log and comes before the reset.
    EXPECT_LT(firstPut, firstReset);
    // Only that GET lies between them; no chunk is sent before the restart.
    EXPECT_EQ(std::count(firstPut, firstReset, MessageId::FILE_PUT), 1);
}

TEST_F(BootloaderPutterTest, WithoutARestartTheRunEndsInTheBootloaderAtItsLocation)
{
    // With restartIntoApplication false the run ends after its single relocation, and no
    // SOFTWARE_RESET is sent.
    start({{kFirmware, writeFile(QStringLiteral("fw.bin"), imageBytes(300))}}, false);
    runUntilEnded();
    EXPECT_EQ(outcome.successCalls, 1);
    // The reported location is still the relocated one, since the reset to the bootloader already
    // moved the device.
    EXPECT_EQ(outcome.location, kSecondLocation);
    EXPECT_EQ(device->mode(), Mode::BOOTLOADER);
    EXPECT_EQ(device->requestCount(MessageId::SOFTWARE_RESET), 0);
    EXPECT_EQ(relocator->calls().size(), 1u);
}

TEST_F(BootloaderPutterTest, AnEmptyFileListStillGoesThroughTheBootloader)
{
    // An empty list from the application still resets to the bootloader and back, but sends no
    // FILE_PUT and reports no progress.
    start({});
    runUntilEnded();
    EXPECT_EQ(outcome.successCalls, 1);
    EXPECT_TRUE(outcome.progress.empty());
    EXPECT_EQ(device->requestCount(MessageId::SOFTWARE_RESET_TO_BOOTLOADER), 1);
    EXPECT_EQ(device->requestCount(MessageId::SOFTWARE_RESET), 1);
    EXPECT_EQ(modesOf(MessageId::FILE_PUT).size(), 0u);
    // No firmware came in: the application keeps its version.
    EXPECT_EQ(device->softwareVersion(), (std::array<std::uint8_t, 3>{1, 5, 0}));
}

TEST_F(BootloaderPutterTest, TheProgressCoversAllFilesOfTheRun)
{
    device->setMode(Mode::BOOTLOADER);
    // Sizes 1 : 3 as 100 and 300 bytes, in whole chunks so that the first
    // file reports 50 %: the overall 12, 25, 62 and 100 of that example, and
    // the steps between (computed outside the program).
    start({{kFirmware, writeFile(QStringLiteral("a.bin"), imageBytes(2048))},
           {kFirmware, writeFile(QStringLiteral("b.bin"), imageBytes(6144))}});
    runUntilEnded();
    EXPECT_EQ(outcome.successCalls, 1);
    EXPECT_EQ(outcome.progress, (std::vector<int>{12, 25, 25, 36, 49, 62, 74, 87, 100, 100}));
}

// An answer naming another file, such as a late one to an earlier put, is no
// answer to this put: the put goes on as if it had not come.
TEST_F(BootloaderPutterTest, AnAnswerNamingAnotherFileChangesNothing)
{
    device->setMode(Mode::BOOTLOADER);
    bool sent = false;
    // Replaces the device's FILE_PUT handling for this test, while still answering each request
    // through filePutReply.
    device->setHandler(MessageId::FILE_PUT, [&](const DeviceRequest &request) {
        // Fires once, on the first SET with data whose 32-bit field at byte 2 is 1024, and pushes
        // an extra reply for kFirmware + 1 at offset 4000 ahead of the real answer.
        if (!sent && request.mode == MessageMode::SET && request.body.size() > 8u && request.u32At(2) == 1024) {
            sent = true;
            device->sendReply(
                DeviceReply::inf(MessageId::FILE_PUT).u16(static_cast<std::uint16_t>(kFirmware + 1)).u32(4000).u16(0));
        }
        return device->filePutReply(request);
    });
    const QByteArray firmware = imageBytes(2500);
    LogCapture capture;
    start({{kFirmware, writeFile(QStringLiteral("fw.bin"), firmware)}});
    runUntilEnded();
    EXPECT_TRUE(sent);
    EXPECT_EQ(outcome.successCalls, 1);
    EXPECT_EQ(device->completedPuts(kFirmware), std::vector<QByteArray>{firmware});
    // Still three data packets: the stray reply neither moved the offset nor caused an extra send.
    EXPECT_EQ(device->dataPacketCount(), 3);
    EXPECT_EQ(outcome.progress, (std::vector<int>{40, 81, 100, 100}));
    // The log names the other file's id and the id being put, in hexadecimal.
    EXPECT_TRUE(capture.contains(QStringLiteral("Ignoring file put reply for file 0x2af9 while putting 0x2af8")))
        << capture.joined().toStdString();
}

// A file missing when the run starts counts 0 bytes, so the run's total is 0;
// when the file is there by the time it is put, its progress is still
// reported, from what is known then, and nothing throws from the device's
// callback.
TEST_F(BootloaderPutterTest, AFileThatAppearsAfterTheStartStillReportsProgress)
{
    device->setMode(Mode::BOOTLOADER);
    const QString path = files_.filePath(QStringLiteral("late.bin"));
    // The path is handed over before the file exists, so the total counted at start is 0 bytes.
    start({{kFirmware, path}});
    // Written after start returns, before the event loop gets to the put.
    writeFile(QStringLiteral("late.bin"), imageBytes(2048));
    runUntilEnded();
    EXPECT_EQ(outcome.successCalls, 1);
    EXPECT_EQ(outcome.failureCalls, 0);
    // 2048 bytes: 50 after the first chunk, 100 after the second and 100 again on closing, taken
    // from the size known when the file is put.
    EXPECT_EQ(outcome.progress, (std::vector<int>{50, 100, 100}));
}

TEST_F(BootloaderPutterTest, TheApplicationIsLookedForOnlyAfterTheHold)
{
    constexpr int kHoldMs = 150;
    auto timings = fastLegacyTimings();
    // Only the hold is lengthened; the other fast timings stay as they are.
    timings.applicationStartHoldMs = kHoldMs;
    // A separate putter, because the fixture's putter is already built with the default hold.
    WquBootloaderFilePutter slowPutter(kBootloaderType, kApplicationType, kFastFilePutTimeoutMs, timings);
    // From the bootloader the only reset is the one into the application, so
    // resetRequestTimes()[0] is that reset.
    device->setMode(Mode::BOOTLOADER);
    slowPutter.start(
        std::shared_ptr<fwup::IComponentRelocator>(relocator),
        {{kFirmware, writeFile(QStringLiteral("fw.bin"), imageBytes(10))}}, device->serialNumberText(),
        device->location(),
        [this](const QString &) { ++outcome.successCalls; }, [](fwup::ProgressPercent) {},
        [this] { ++outcome.failureCalls; }, true);
    runUntilEnded();
    ASSERT_EQ(outcome.successCalls, 1);
    ASSERT_EQ(device->resetRequestTimes().size(), 1u);
    ASSERT_EQ(relocator->calls().size(), 1u);
    // Time from the reset request to the moment the relocator was asked.
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(relocator->calls()[0].at
                                                                              - device->resetRequestTimes()[0]);
    EXPECT_GE(waited.count(), kHoldMs - 5);
}

TEST_F(BootloaderPutterTest, WhenBothProductTypesAreEqualTheDeviceCountsAsInItsBootloader)
{
    // Both product types are set to the one the device reports, so the device is taken to be in
    // its bootloader.
    WquBootloaderFilePutter samePutter(kApplicationType, kApplicationType, kFastFilePutTimeoutMs,
                                       fastLegacyTimings());
    samePutter.start(
        std::shared_ptr<fwup::IComponentRelocator>(relocator), {}, device->serialNumberText(), device->location(),
        [this](const QString &) { ++outcome.successCalls; }, [](fwup::ProgressPercent) {},
        [this] { ++outcome.failureCalls; }, false);
    runUntilEnded();
    // Taken for the bootloader: no reset to it, no relocation.
    EXPECT_EQ(outcome.successCalls, 1);
    EXPECT_EQ(device->requestCount(MessageId::SOFTWARE_RESET_TO_BOOTLOADER), 0);
    EXPECT_TRUE(relocator->calls().empty());
}

// After the reset to the bootloader the found device's product type is not
// looked at; after the reset to the application it decides.
TEST_F(BootloaderPutterTest, TheProductTypeOfTheFoundDeviceCountsOnlyAfterTheResetToTheApplication)
{
    // Every device the relocator finds reports this type instead of its own.
    relocator->overrideProductType(qysw::corble::ProductTypeId::FOURTH_MD);
    LogCapture capture;
    start({{kFirmware, writeFile(QStringLiteral("fw.bin"), imageBytes(100))}});
    runUntilEnded();
    EXPECT_EQ(outcome.failureCalls, 1);
    EXPECT_EQ(outcome.successCalls, 0);
    // The put itself went through after the first relocation.
    EXPECT_EQ(device->completedPuts(kFirmware).size(), 1u);
    // Both relocations ran; only the check after the second one rejected the type.
    EXPECT_EQ(relocator->calls().size(), 2u);
    EXPECT_TRUE(capture.contains(QStringLiteral("Invalid product type reported FOURTH_MD")));
}

// One way a run can fail: the starting mode, what to change on the device or relocator before
// start, an optional log text and the expected number of completed puts.
struct FailureCase
{
    const char *name;
    Mode mode;
    std::function<void(SimulatedLegacyDevice &, FakeRelocator &)> arrange;
    // nullptr skips the log check.
    const char *log;
    // The number of completed puts the device holds at the end.
    std::size_t puts;
};

// gtest prints a parameter through PrintTo, so failures and listings show the case's name.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class BootloaderPutterFailureTest : public BootloaderPutterTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(BootloaderPutterFailureTest, EndsWithExactlyOneFailure)
{
    const FailureCase &c = GetParam();
    device->setMode(c.mode);
    // Applied before start, so the first request already meets the changed behaviour.
    c.arrange(*device, *relocator);
    LogCapture capture;
    // 1500 bytes make two chunks, so a fallback after the first chunk is possible.
    start({{kFirmware, writeFile(QStringLiteral("fw.bin"), imageBytes(1500))}});
    runUntilEnded();
    EXPECT_EQ(outcome.failureCalls, 1);
    EXPECT_EQ(outcome.successCalls, 0);
    EXPECT_FALSE(putter.isRunning());
    // Puts finished before the failure stay on the device: 1 for the cases that fail after the
    // put.
    EXPECT_EQ(device->completedPuts(kFirmware).size(), c.puts);
    if (c.log) {
        EXPECT_TRUE(capture.contains(QString::fromLatin1(c.log))) << capture.joined().toStdString();
    }
}

// The last argument names each instance after FailureCase::name.
INSTANTIATE_TEST_SUITE_P(
    Failures, BootloaderPutterFailureTest,
    ::testing::Values(
        FailureCase{"ProductTypeUnanswered", Mode::APPLICATION,
                    [](SimulatedLegacyDevice &d, FakeRelocator &) {
                        // PRODUCT_TYPE gets no answer at all.
                        d.script(MessageId::PRODUCT_TYPE, Answer::MISSING);
                    },
                    nullptr, 0},
        FailureCase{"StrangeProductType", Mode::APPLICATION,
                    [](SimulatedLegacyDevice &d, FakeRelocator &) { d.overrideProductType(ProductType{300}); },
                    "Invalid product type reported ?INVALID_PRODUCT_TYPE_ID?", 0},
        FailureCase{"LoginRefusedInTheApplication", Mode::APPLICATION,
                    [](SimulatedLegacyDevice &d, FakeRelocator &) { d.setPassword(QByteArrayLiteral("WRONG")); },
                    nullptr, 0},
        FailureCase{"LoginRefusedInTheBootloader", Mode::BOOTLOADER,
                    [](SimulatedLegacyDevice &d, FakeRelocator &) { d.setPassword(QByteArrayLiteral("WRONG")); },
                    nullptr, 0},
        FailureCase{"OffsetQuestionUnanswered", Mode::BOOTLOADER,
                    [](SimulatedLegacyDevice &d, FakeRelocator &) { d.script(MessageId::FILE_PUT, Answer::MISSING); },
                    nullptr, 0},
        FailureCase{"PutRefused", Mode::APPLICATION,
                    [](SimulatedLegacyDevice &d, FakeRelocator &) { d.script(MessageId::FILE_PUT, Answer::ERROR); },
                    nullptr, 0},
        // Acknowledges the first chunk, then asks for the start again and
        // acknowledges the first chunk again, without end, until the sends
        // the put may make run out.
        FailureCase{"AcknowledgesAndFallsBackForEver", Mode::BOOTLOADER,
                    [](SimulatedLegacyDevice &d, FakeRelocator &) {
                        // Shared, so the count survives copies of the handler and outlives the
                        // arrange lambda.
                        auto sets = std::make_shared<int>(0);
                        d.setHandler(MessageId::FILE_PUT, [&d, sets](const DeviceRequest &request) {
                            if (request.mode != MessageMode::SET)
                                return d.filePutReply(request);
                            // Even-numbered SETs are told 1024 and odd-numbered ones 0, so the
                            // offset moves forward and back again without end.
                            const std::uint32_t offset = (*sets)++ % 2 == 0 ? 1024 : 0;
                            return DeviceReply::inf(MessageId::FILE_PUT).u16(kFirmware).u32(offset).u16(0);
                        });
                    },
                    "File put gave up: ", 0},
        FailureCase{"ResetToBootloaderRefused", Mode::APPLICATION,
                    [](SimulatedLegacyDevice &d, FakeRelocator &) {
                        d.script(MessageId::SOFTWARE_RESET_TO_BOOTLOADER, Answer::ERROR);
                    },
                    nullptr, 0},
        FailureCase{"ResetToApplicationRefused", Mode::BOOTLOADER,
                    [](SimulatedLegacyDevice &d, FakeRelocator &) {
                        // The put completes before the refused reset, hence the 1 completed put.
                        d.script(MessageId::SOFTWARE_RESET, Answer::ERROR);
                    },
                    nullptr, 1},
        FailureCase{"BootloaderNotFoundAgain", Mode::APPLICATION,
                    [](SimulatedLegacyDevice &, FakeRelocator &r) { r.failNext(); }, nullptr, 0},
        FailureCase{"ApplicationNotFoundAgain", Mode::BOOTLOADER,
                    [](SimulatedLegacyDevice &, FakeRelocator &r) { r.failNext(); }, nullptr, 1},
        FailureCase{"StaysInTheBootloader", Mode::BOOTLOADER,
                    [](SimulatedLegacyDevice &d, FakeRelocator &) { d.setStaysInBootloader(true); }, nullptr, 1}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST_F(BootloaderPutterTest, AMissingFileFailsTheRunAndPutsNothingMore)
{
    device->setMode(Mode::BOOTLOADER);
    const QString present = writeFile(QStringLiteral("a.bin"), imageBytes(100));
    // The missing file comes first; the run fails on it, and the file that is present is not put
    // either.
    start({{kFirmware, files_.filePath(QStringLiteral("missing.bin"))}, {kFirmware, present}});
    runUntilEnded();
    EXPECT_EQ(outcome.failureCalls, 1);
    EXPECT_TRUE(device->completedPuts(kFirmware).empty());
    // Not a single chunk was sent.
    EXPECT_EQ(device->dataPacketCount(), 0);
}

TEST_F(BootloaderPutterTest, NoConnectionFailsInsideStart)
{
    LogCapture capture;
    // A location no connection can be made to; the failure handler runs inside start, before any
    // event is processed.
    start({}, true, QStringLiteral("NOWHERE::1"));
    EXPECT_EQ(outcome.failureCalls, 1);
    EXPECT_FALSE(putter.isRunning());
    EXPECT_TRUE(capture.contains(QStringLiteral("Failed to establish connection to \"NOWHERE::1\"")));
    // More events confirm that no second end follows.
    runEventsFor(30);
    EXPECT_EQ(outcome.ends(), 1);
}

TEST_F(BootloaderPutterTest, AStartWhileRunningFailsOnlyTheNewRequest)
{
    device->setMode(Mode::BOOTLOADER);
    // First run, from the bootloader with an empty list, still going when the second start comes.
    start({});
    int secondFailures = 0;
    putter.start(
        std::shared_ptr<fwup::IComponentRelocator>(relocator), {}, device->serialNumberText(), device->location(),
        [](const QString &) { ADD_FAILURE() << "second run succeeded"; }, [](fwup::ProgressPercent) {},
        [&secondFailures] { ++secondFailures; }, true);
    // The second start fails at once, inside the call.
    EXPECT_EQ(secondFailures, 1);
    runUntilEnded();
    EXPECT_EQ(outcome.successCalls, 1);
    // The first run ended once and on its own course, unaffected by the refused start.
    EXPECT_EQ(outcome.ends(), 1);
}

// The offset question and the chunks use the same command id on one control
// centre: a second run, started from the first one's success handler, asks
// and puts again.
TEST_F(BootloaderPutterTest, TheSuccessHandlerMayStartTheNextRun)
{
    device->setMode(Mode::BOOTLOADER);
    const QByteArray firmware = imageBytes(1500);
    const QString path = writeFile(QStringLiteral("fw.bin"), firmware);
    int firstSuccesses = 0;
    // Started directly so that this run has its own handlers; its progress is dropped, so
    // outcome.progress holds only the second run.
    putter.start(
        std::shared_ptr<fwup::IComponentRelocator>(relocator), {{kFirmware, path}}, device->serialNumberText(),
        device->location(),
        [&](const QString &location) {
            ++firstSuccesses;
            // Starts the fixture's putter again from inside its own success handler, at the
            // reported location and without a restart.
            start({{kFirmware, path}}, false, location);
        },
        [](fwup::ProgressPercent) {}, [] { ADD_FAILURE() << "first run failed"; }, false);
    runUntilEnded();
    EXPECT_EQ(firstSuccesses, 1);
    EXPECT_EQ(outcome.successCalls, 1);
    EXPECT_EQ(outcome.failureCalls, 0);
    // One offset question for each run.
    EXPECT_EQ(offsetQuestions(), 2);
    EXPECT_EQ(device->completedPuts(kFirmware), (std::vector<QByteArray>{firmware, firmware}));
    // The totals are those of the new run.
    EXPECT_EQ(outcome.progress, (std::vector<int>{68, 100, 100}));
}

TEST_F(BootloaderPutterTest, EmptyHandlersAreRefused)
{
    const auto success = [](const QString &) {};
    const auto progress = [](fwup::ProgressPercent) {};
    const auto failure = [] {};
    // Each call leaves one handler empty; expectInvalidArgument checks what start throws and the
    // message it carries.
    const auto attempt = [&](std::function<void(const QString &)> s, std::function<void(fwup::ProgressPercent)> p,
                             std::function<void()> f) {
        expectInvalidArgument(
            [&] {
                putter.start(std::shared_ptr<fwup::IComponentRelocator>(relocator), {}, device->serialNumberText(),
                             device->location(), s, p, f, true);
            },
            "Handler functor can not be null");
    };
    attempt({}, progress, failure);
    attempt(success, {}, failure);
    attempt(success, progress, {});
    // A refused start leaves the putter idle.
    EXPECT_FALSE(putter.isRunning());
    runEventsFor(20);
    // None of the three refused attempts reached the device.
    EXPECT_TRUE(device->requests().empty());
}

TEST_F(BootloaderPutterTest, DestructionWhileRelocatingCallsNoHandlerAndCancelsTheRelocation)
{
    // Slowed restarts leave time to destroy the putter while the relocator is still busy.
    device->setRestartDelays(5, 300);
    {
        WquBootloaderFilePutter local(kBootloaderType, kApplicationType, kFastFilePutTimeoutMs, fastLegacyTimings());
        local.start(
            std::shared_ptr<fwup::IComponentRelocator>(relocator), {}, device->serialNumberText(), device->location(),
            [this](const QString &) { ++outcome.successCalls; }, [](fwup::ProgressPercent) {},
            [this] { ++outcome.failureCalls; }, true);
        // Waits until the relocation is under way; the putter goes out of scope right after.
        ASSERT_TRUE(processEventsUntil([&] { return relocator->isRelocating(); }));
    }
    // Destruction cancels the relocation exactly once.
    EXPECT_EQ(relocator->cancelCount(), 1);
    // Long enough for the slowed restart to finish; still no handler may be called.
    runEventsFor(400);
    EXPECT_EQ(outcome.ends(), 0);
}

} // namespace

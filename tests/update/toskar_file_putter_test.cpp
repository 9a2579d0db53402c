// The two-core file putter against the simulated accessory through the test
// hidapi, the real relocator, identifier and connections, with scaled
// timings: whole runs in both file-put reply forms, and the failure table.

#include "update/toskar_file_putter.h"

#include "update/relocation_test_support.h"

#include <gtest/gtest.h>

namespace {

using quu::test::HidSimulator;
using quu::test::kAccessorySerial;
using quu::test::LogCapture;
using quu::test::MessageId;
using quu::test::RelocationRegistries;
using quu::test::processEventsUntil;
using Accessory = quu::test::SimulatedBrundAccessory;
using Answer = quu::test::SimulatedCorbleDevice::Answer;
using Form = Accessory::FilePutReplyForm;
using Putter = fwup::ToskarFilePutter;

constexpr qysw::corble::ProductTypeId kProductType{162};

// Inclusive at both ends: rampFrom(0, 90) holds 91 values, the count the destruction test waits
// for.
std::vector<int> rampFrom(int first, int last)
{
    std::vector<int> values;
    for (int i = first; i <= last; ++i)
        values.push_back(i);
    return values;
}

// Fast timings, and a relocation that gives up after three passes.
fwup::UpdateTimings relocationTimings()
{
    // Only the relocation attempt limit differs from fastUpdateTimings().
    fwup::UpdateTimings timings = quu::test::fastUpdateTimings();
    timings.relocationMaxAttempts = 2;
    return timings;
}

class ToskarFilePutterTest : public ::testing::Test
{
protected:
    // Members are built in order before this body runs. So registries and its folder exist when
    // the images are written, and the relocator and putter are constructed only after the
    // registries are replaced.
    ToskarFilePutterTest()
    {
        // The simulator is reset before plugging in so no accessory from an earlier test remains;
        // the destructor resets it again.
        HidSimulator::instance().reset();
        accessory = Accessory::plugIn("/dev/hidraw-a");
        Accessory::RestartScript restart;
        restart.newPath = "/dev/hidraw-b";
        // After its restart the accessory reports software version 1.5.0 at /dev/hidraw-b.
        restart.softwareVersion = std::array<std::uint8_t, 3>{1, 5, 0};
        accessory->setRestartScript(restart);
        appPath = quu::test::writeImage(registries.folder.filePath("app.bin"), appImage);
        netPath = quu::test::writeImage(registries.folder.filePath("net.bin"), netImage);
    }
    ~ToskarFilePutterTest() override { HidSimulator::instance().reset(); }

    void start(const QString &app, const QString &net, const QString &location)
    {
        // Each progress stream goes to its own list. successes and failures count every call, and
        // foundAt keeps the last location reported.
        putter.start(relocator, app, net, kAccessorySerial, location,
                     [this](const QString &where) {
                         ++successes;
                         foundAt = where;
                     },
                     [this](fwup::ProgressPercent p) { appProgress.push_back(p.value()); },
                     [this](fwup::ProgressPercent p) { netProgress.push_back(p.value()); },
                     [this](fwup::ProgressPercent p) { resetProgress.push_back(p.value()); },
                     [this] { ++failures; });
    }

    // Runs until the run ended, then a little longer to show nothing follows.
    bool runToEnd()
    {
        // Waits up to 10000 ms for either handler, then 30 ms more so that a late second call
        // would still be counted.
        const bool ended = processEventsUntil([&] { return successes + failures > 0; }, 10000);
        processEventsUntil([] { return false; }, 30);
        return ended;
    }

    // Consecutive packets of one file collapse into one entry, so the list shows the order in
    // which the puts began.
    std::vector<std::uint16_t> putFileIds() const
    {
        std::vector<std::uint16_t> ids;
        for (const quu::test::PutPacket &packet : quu::test::filePutPackets(*accessory))
            if (ids.empty() || ids.back() != packet.fileId)
                ids.push_back(packet.fileId);
        return ids;
    }

    RelocationRegistries registries;
    std::shared_ptr<Accessory> accessory;
    const QByteArray appImage = quu::test::imageBytes(3000, 1);
    const QByteArray netImage = quu::test::imageBytes(1500, 2);
    QString appPath;
    QString netPath;
    std::shared_ptr<fwup::IComponentRelocator> relocator =
        std::make_shared<fwup::DirectConnectionComponentRelocator>(relocationTimings());
    Putter putter{kProductType, 2, quu::test::fastUpdateTimings()};
    int successes = 0;
    int failures = 0;
    QString foundAt;
    std::vector<int> appProgress;
    std::vector<int> netProgress;
    std::vector<int> resetProgress;
};

// A whole run in each reply form, and with the app image left out: the images
// arrive byte for byte, the accessory restarts and is found at its new path.
TEST_F(ToskarFilePutterTest, PutsTheImagesRestartsAndFindsTheDeviceAgain)
{
    // Each case plugs in a fresh accessory and clears the counters, so no case sees another's
    // packets or restarts. This restart script sets no software version.
    const struct
    {
        const char *name;
        Form form;
        bool withApp;
    } cases[] = {{"prefix", Form::WITH_DATA_PREFIX, true},
                 {"offset only", Form::OFFSET_ONLY, true},
                 {"no app image", Form::OFFSET_ONLY, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HidSimulator::instance().reset();
        accessory = Accessory::plugIn("/dev/hidraw-a");
        Accessory::RestartScript restart;
        restart.newPath = "/dev/hidraw-b";
        accessory->setRestartScript(restart);
        accessory->setFilePutReplyForm(c.form);
        successes = failures = 0;
        appProgress.clear();
        netProgress.clear();
        resetProgress.clear();

        // An empty app path leaves the app image out; the net image is always given.
        start(c.withApp ? appPath : QString(), netPath, accessory->location());
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(successes, 1);
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(foundAt, QStringLiteral("HID::0x2b5d::0x1032::/dev/hidraw-b"));
        EXPECT_EQ(accessory->storedFile(Putter::FILE_ID_CPUNET), quu::test::toVector(netImage));
        if (c.withApp) {
            EXPECT_EQ(accessory->storedFile(Putter::FILE_ID_CPUAPP), quu::test::toVector(appImage));
            // The app image's put comes first. Without an app image only 0x2B4A appears, so that
            // id belongs to the net image.
            EXPECT_EQ(putFileIds(), (std::vector<std::uint16_t>{0x2B49, 0x2B4A}));
            // Progress per chunk ends at 100 and then reports 100 once more. The 1500-byte net
            // image's first step, 68, is twice the 3000-byte app image's 34.
            EXPECT_EQ(appProgress, (std::vector<int>{34, 68, 100, 100}));
        } else {
            EXPECT_TRUE(accessory->storedFile(Putter::FILE_ID_CPUAPP).empty());
            EXPECT_EQ(putFileIds(), (std::vector<std::uint16_t>{0x2B4A}));
            EXPECT_TRUE(appProgress.empty());
        }
        EXPECT_EQ(netProgress, (std::vector<int>{68, 100, 100}));
        // The reset ramp runs from 0 to 90 and the relocation ramp from 90 to 100, so 90 appears
        // twice, 102 values in all.
        std::vector<int> ramps = rampFrom(0, 90);
        const std::vector<int> relocation = rampFrom(90, 100);
        ramps.insert(ramps.end(), relocation.begin(), relocation.end());
        EXPECT_EQ(resetProgress, ramps);
        EXPECT_EQ(accessory->restarts(), 1);
        // A finished run leaves the putter idle for the next start.
        EXPECT_TRUE(putter.isIdle());
    }
}

// With neither image the run goes from login straight to the restart and sends no FILE_PUT at all.
TEST_F(ToskarFilePutterTest, BothImagesEmptyGoFromLoginStraightToTheRestart)
{
    start(QString(), QString(), accessory->location());
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(accessory->requestCount(MessageId::FILE_PUT), 0);
    EXPECT_EQ(accessory->restarts(), 1);
}

// Every failure ends the run with exactly one failure call and no hang; a
// failed put stops the run before the next image and the restart.
TEST_F(ToskarFilePutterTest, EveryFailureEndsTheRunOnce)
{
    // Per case: what to break on the accessory before the start, and which of the two puts and the
    // restart should still begin.
    struct Case
    {
        const char *name;
        std::function<void(Accessory &)> arrange;
        bool appPutStarts;
        bool netPutStarts;
        bool restarts;
    };
    // A refused or silent chunk stops the run after the app put began, before the net put. A
    // refused reset comes after both puts but brings no restart. A device that never returns, or
    // returns with another serial, has restarted, yet the run still fails.
    const Case cases[] = {
        {"login refused", [](Accessory &a) { a.setPassword("TEST-ONLY-WRONG!"); }, false, false, false},
        {"login silent", [](Accessory &a) { a.script(MessageId::USER_LOGIN_STATUS, Answer::MISSING); }, false,
         false, false},
        {"error to a chunk", [](Accessory &a) { a.script(MessageId::FILE_PUT, Answer::ERROR); }, true, false,
         false},
        {"silence to a chunk", [](Accessory &a) { a.script(MessageId::FILE_PUT, Answer::MISSING); }, true, false,
         false},
        {"reset refused", [](Accessory &a) { a.script(MessageId::SOFTWARE_RESET, Answer::ERROR); }, true, true,
         false},
        {"never returns",
         [](Accessory &a) {
             Accessory::RestartScript restart;
             restart.comesBack = false;
             a.setRestartScript(restart);
         },
         true, true, true},
        {"returns with another serial",
         [](Accessory &a) {
             Accessory::RestartScript restart;
             // Only the first serial byte is set, 0x99, which differs from the first byte of
             // kAccessorySerial.
             restart.serialNumber = std::array<std::uint8_t, 16>{0x99};
             a.setRestartScript(restart);
         },
         true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HidSimulator::instance().reset();
        accessory = Accessory::plugIn("/dev/hidraw-a");
        c.arrange(*accessory);
        successes = failures = 0;
        start(appPath, netPath, accessory->location());
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(successes, 0);
        const std::vector<std::uint16_t> ids = putFileIds();
        // The ids are counted, not compared as a list, so each case checks only whether each put
        // started.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x2B49), c.appPutStarts ? 1 : 0);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x2B4A), c.netPutStarts ? 1 : 0);
        EXPECT_EQ(accessory->restarts(), c.restarts ? 1 : 0);
        EXPECT_TRUE(putter.isIdle());
    }
}

TEST_F(ToskarFilePutterTest, StartWhileRunningOrWithoutConnectionFailsOnlyTheNewCall)
{
    int refused = 0;
    const auto refuse = [&] { ++refused; };
    const auto ignore = [](fwup::ProgressPercent) {};
    LogCapture log;
    // No connection can be made to "NONE::x", so the refusal comes inside start with a log line,
    // and the putter stays idle.
    putter.start(relocator, appPath, netPath, kAccessorySerial, QStringLiteral("NONE::x"), [](const QString &) {},
                 ignore, ignore, ignore, refuse);
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(log.contains("Failed to establish connection to")) << log.joined().toStdString();
    EXPECT_TRUE(putter.isIdle());

    start(appPath, netPath, accessory->location());
    // A start while the first run is under way is refused at once and leaves that run going.
    putter.start(relocator, appPath, netPath, kAccessorySerial, accessory->location(), [](const QString &) {},
                 ignore, ignore, ignore, refuse);
    EXPECT_EQ(refused, 2);
    // A null success handler throws instead of calling refuse, so refused stays at 2.
    quu::test::expectInvalidArgument(
        [&] {
            putter.start(relocator, appPath, netPath, kAccessorySerial, accessory->location(), {}, ignore, ignore,
                         ignore, refuse);
        },
        "Handler functor can not be null");
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(refused, 2);

    // Idle again: a second run works.
    start(QString(), netPath, foundAt);
    // The second run starts from the location the first run reported and puts the net image only.
    ASSERT_TRUE(processEventsUntil([&] { return successes == 2; }, 10000));
}

// The relocator is shared with the putter's owner and may outlive it: a
// putter destroyed while relocating leaves no relocation calling back into it.
TEST_F(ToskarFilePutterTest, DestroyedWhileRelocatingCancelsTheRelocation)
{
    // The accessory never comes back, so the relocator keeps searching after the restart.
    Accessory::RestartScript restart;
    restart.comesBack = false;
    accessory->setRestartScript(restart);
    auto shortLived = std::make_unique<Putter>(kProductType, 2, quu::test::fastUpdateTimings());
    int calls = 0;
    int rampSteps = 0;
    // Ignores progress; only the reset ramp is counted.
    const auto count = [&](fwup::ProgressPercent) {};
    shortLived->start(relocator, QString(), QString(), kAccessorySerial, accessory->location(),
                      [&](const QString &) { ++calls; }, count, count,
                      [&](fwup::ProgressPercent) { ++rampSteps; }, [&] { ++calls; });
    // The reset ramp has ended and the relocator's first pass is due.
    ASSERT_TRUE(processEventsUntil([&] { return rampSteps == 91; }));
    // A few more milliseconds so that the relocator's first pass has been scheduled before the
    // putter goes.
    processEventsUntil([] { return false; }, 5);
    // Destroying the putter must cancel the relocation it started, even though the fixture still
    // holds the relocator.
    shortLived.reset();
    // 200 ms with neither handler called: no callback reached the destroyed putter.
    processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(calls, 0);
}

} // namespace

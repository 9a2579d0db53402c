// The Brund system updater's acceptance of jobs, its signals, and the
// component updater's refusal of empty images.

#include "update/brund_system_updater.h"

#include "core/system_identity.h"
#include "firmware/toskar_system_update.h"
#include "support/brund_accessory/simulated_brund_accessory.h"
#include "support/hidapi_sim/hid_simulator.h"
#include "support/log_capture.h"
#include "support/process_events_until.h"
#include "update/component_updater_test_support.h"
#include "update/relocation_test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <memory>

namespace fwup {
namespace {

using quu::test::HidSimulator;
using quu::test::LogCapture;
using Accessory = quu::test::SimulatedBrundAccessory;
using qysw::corble::ProductTypeId;

// Product type handed to every updater built in this file and reported by UnreachableRelocator as
// the type found at its place.
constexpr ProductTypeId kAccessoryProductType{162};

// An update that passes as an ISystemUpdate but is not a ToskarSystemUpdate, so that only the
// updater's check on the update's class can refuse it, after the identity has been accepted.
class NotAToskarUpdate : public ISystemUpdate
{
public:
    ComponentVersions componentVersions() const override { return {}; }
};

// Records every signal of an updater as text, in order: "progress 0 0",
// "progress 1 57", "finished 2".
class UpdaterSignals
{
public:
    // Both connections live in the recorder's thread, so Qt makes them direct: each event is
    // appended during the emit itself, and a test can read events as soon as startUpdate returns.
    explicit UpdaterSignals(DetectorUpdater &updater)
    {
        // The flag is written as 0 or 1, so "progress 1 57" is a determinate 57 percent and
        // "progress 0 100" an indeterminate report.
        QObject::connect(&updater, &DetectorUpdater::updateProgress, &context_, [this](bool determinate, int percent) {
            events.append(QStringLiteral("progress %1 %2").arg(int(determinate)).arg(percent));
        });
        // The status is written as its integer value; the tests below expect "finished 0" after a
        // successful run and "finished 2" after an empty image is refused.
        QObject::connect(&updater, &DetectorUpdater::finished, &context_, [this](UpdaterStatus status) {
            events.append(QStringLiteral("finished %1").arg(static_cast<int>(status)));
        });
    }
    QStringList events;

private:
    // Ends the connections with the recorder.
    QObject context_;
};

// Writes the bytes to the file's path rather than through the open QTemporaryFile, so the update's
// component files hold exactly these bytes.
void writeFile(QTemporaryFile &file, const QByteArray &bytes)
{
    quu::test::writeImage(file.fileName(), bytes);
}

class BrundSystemUpdaterTest : public ::testing::Test
{
protected:
    // Clears the HID simulator before each test, so accessories plugged in by an earlier test
    // cannot answer this one.
    BrundSystemUpdaterTest() { HidSimulator::instance().reset(); }
    // Clears it again afterwards, so this test's accessories reach no later test.
    ~BrundSystemUpdaterTest() override { HidSimulator::instance().reset(); }

    // Every field is fixed except the detector type, so a test varies only what the updater checks
    // first.
    BrundSystemIdentity identity(DetectorType type) const
    {
        return BrundSystemIdentity(Version(1, 4, 2), 3, QStringLiteral("0123456789abcdef1032547698badcfe"), type, true);
    }

    // Each test gets fresh updaters, one for each model, both with the same product type.
    BrundSystemUpdater qy21{BRUND_MODEL_1, kAccessoryProductType, 1};
    BrundSystemUpdater qy26{BRUND_MODEL_2, kAccessoryProductType, 2};
};

TEST_F(BrundSystemUpdaterTest, AnIdentityOfAnotherSystemTypeIsDeclinedSilently)
{
    const ToskarSystemUpdate update(BRUND_MODEL_2, Version(3, 7, 1));
    UpdaterSignals emitted(qy21);
    LogCapture log;
    // The location is never reached, because the identity is declined first: no signal and one
    // debug line.
    EXPECT_FALSE(qy21.startUpdate(identity(BRUND_MODEL_2), QStringLiteral("HID::0x2b5d::0x1032::/dev/x"), update));
    EXPECT_TRUE(emitted.events.isEmpty());
    EXPECT_EQ(log.taggedLines(), QStringList({QStringLiteral("D This updater is not suitable for this identity")}));
}

// The type matches qy26, but the identity's class does not, which is logged as critical rather
// than declined quietly.
TEST_F(BrundSystemUpdaterTest, AnIdentityOfTheRightTypeButAnotherClassIsRefusedAsCritical)
{
    const LegacySystemIdentity legacy({}, BRUND_MODEL_2, false, QStringLiteral("SN"), 0, nullptr);
    const ToskarSystemUpdate update(BRUND_MODEL_2, Version(3, 7, 1));
    UpdaterSignals emitted(qy26);
    LogCapture log;
    EXPECT_FALSE(qy26.startUpdate(legacy, QStringLiteral("HID::0x2b5d::0x1032::/dev/x"), update));
    EXPECT_TRUE(emitted.events.isEmpty());
    EXPECT_EQ(log.taggedLines(), QStringList({QStringLiteral("C This identity is not the expected type!")}));
}

// Here the identity is accepted, so the starting indeterminate 0 is emitted before the update's
// class is checked; no finished signal follows.
TEST_F(BrundSystemUpdaterTest, AnUpdateOfAnotherClassIsRefusedAfterTheFirstProgress)
{
    UpdaterSignals emitted(qy26);
    LogCapture log;
    EXPECT_FALSE(qy26.startUpdate(identity(BRUND_MODEL_2), QStringLiteral("HID::0x2b5d::0x1032::/dev/x"),
                                  NotAToskarUpdate()));
    EXPECT_EQ(emitted.events, QStringList({QStringLiteral("progress 0 0")}));
    EXPECT_EQ(log.taggedLines(), QStringList({QStringLiteral("C System update not expected type!")}));
}

// An empty image is refused before anything reaches the accessory, and the
// refusal is a finished job that nobody is connected to yet.
TEST_F(BrundSystemUpdaterTest, EmptyImagesAreRefusedInsideStartWithoutTraffic)
{
    // The second row shows that an empty app image is reported even when the net image is not
    // empty, and the first row that only the first empty image found is logged.
    const struct
    {
        QByteArray app;
        QByteArray net;
        const char *warning;
    } rows[] = {
        {QByteArray(), QByteArray(), "W CPUAPP file has size of 0"},
        {QByteArray(), QByteArray(100, 'n'), "W CPUAPP file has size of 0"},
        {QByteArray(100, 'a'), QByteArray(), "W CPUNET file has size of 0"},
    };
    // One accessory serves all rows; the check at the end of each row shows that none of them
    // sends it anything.
    const auto accessory = Accessory::plugIn("/dev/hidraw-empty", 2);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.warning);
        // A fresh update in each row, so its files hold only this row's bytes.
        const ToskarSystemUpdate update(BRUND_MODEL_2, Version(3, 7, 1));
        writeFile(update.componentUpdate().cpuAppFile(), row.app);
        writeFile(update.componentUpdate().cpuNetFile(), row.net);
        UpdaterSignals emitted(qy26);
        LogCapture log;
        // startUpdate returns false, yet the job still ends with "finished 2" after an
        // indeterminate 100, all before the call returns.
        EXPECT_FALSE(qy26.startUpdate(identity(BRUND_MODEL_2), accessory->location(), update));
        EXPECT_EQ(emitted.events, QStringList({QStringLiteral("progress 0 0"), QStringLiteral("progress 0 100"),
                                               QStringLiteral("finished 2")}));
        EXPECT_EQ(log.taggedLines(), QStringList({QString::fromLatin1(row.warning)}));
        // Runs anything the start may have queued, so the empty request list also covers sends
        // deferred to the event loop.
        QCoreApplication::processEvents();
        EXPECT_TRUE(accessory->requests().empty());
    }
}

// Either handler left empty makes startUpdate throw std::invalid_argument. The loop covers both
// cases: an empty progress handler with a real done handler, and the reverse.
TEST(ToskarComponentUpdaterTest, EmptyHandlersAreRefusedBeforeAnythingStarts)
{
    ToskarComponentUpdater updater(kAccessoryProductType, 2, nullptr);
    const ToskarSystemUpdate update(BRUND_MODEL_2, Version(3, 7, 1));
    const ToskarComponentIdentity identity(Version(1, 0, 0), 3, QStringLiteral("SN"), true);
    for (const bool emptyProgress : {true, false}) {
        const ToskarComponentUpdater::ProgressHandler progress =
            emptyProgress ? ToskarComponentUpdater::ProgressHandler() : [](ProgressPercent) {};
        const ToskarComponentUpdater::DoneHandler done =
            emptyProgress ? [](bool) {} : ToskarComponentUpdater::DoneHandler();
        try {
            updater.startUpdate(identity, QStringLiteral("HID::x"), update.componentUpdate(), progress, done, {});
            // Reached only if nothing was thrown; an exception of another type escapes the try and
            // fails the test.
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument &error) {
            EXPECT_STREQ(error.what(), "Handler functors can not be null");
        }
    }
}

// Runs of the updaters on a simulated QY26 with scaled timings, the real
// relocator, Brund identifier and connections.
class AccessoryRunTest : public ::testing::Test
{
protected:
    // Each run starts with the accessory at /dev/hidraw-a. After its restart it comes back at
    // /dev/hidraw-b reporting 3.7.1, the same version the update carries.
    AccessoryRunTest()
    {
        HidSimulator::instance().reset();
        accessory = Accessory::plugIn("/dev/hidraw-a", 2);
        Accessory::RestartScript restart;
        restart.newPath = "/dev/hidraw-b";
        restart.softwareVersion = std::array<std::uint8_t, 3>{3, 7, 1};
        accessory->setRestartScript(restart);
        // Members are initialised before this body runs, so update, appImage and netImage already
        // exist here.
        writeFile(update->componentUpdate().cpuAppFile(), appImage);
        writeFile(update->componentUpdate().cpuNetFile(), netImage);
    }
    ~AccessoryRunTest() override { HidSimulator::instance().reset(); }

    static ToskarComponentUpdaterTimings fastTimings() { return quu::test::fastComponentUpdaterTimings(); }

    // Kept for the whole test, so the relocation inside a run goes through these registries.
    quu::test::RelocationRegistries registries;
    std::shared_ptr<Accessory> accessory;
    // 3000 bytes is three chunks at the 1024-byte offsets scripted below (1024, 1024, 952), and
    // the 1500-byte net image is two.
    const QByteArray appImage = quu::test::imageBytes(3000, 5);
    const QByteArray netImage = quu::test::imageBytes(1500, 6);
    // A unique_ptr, so the run test can destroy the update before the run ends.
    std::unique_ptr<ToskarSystemUpdate> update = std::make_unique<ToskarSystemUpdate>(BRUND_MODEL_2, Version(3, 7, 1));
    const BrundSystemIdentity identity{Version(1, 4, 2), 3, quu::test::kAccessorySerial, BRUND_MODEL_2, true};
};

// A whole run: the signals in order, the percentages exactly as the phases
// map them and never falling, even when the device has a chunk resent from
// the start. The update is let go once the images are in: the checks read
// nothing of it any more.
TEST_F(AccessoryRunTest, ASuccessfulRunReportsRisingProgressAndFinishesOnce)
{
    BrundSystemUpdater qy26(BRUND_MODEL_2, kAccessoryProductType, 2, fastTimings());
    UpdaterSignals emitted(qy26);
    LogCapture log;
    // Connected after the recorder, so each event is recorded before the update is destroyed. 95
    // is first reached at step 91 of the ramps (75 + 91 * 22 / 100 = 95), well after both images
    // have been put.
    QObject::connect(&qy26, &DetectorUpdater::updateProgress, &qy26, [this](bool determinate, int percent) {
        if (determinate && percent >= 95)
            update.reset();
    });
    // Acknowledges the first two app-core chunks, then asks for offset 0 again.
    accessory->scriptFilePutOffsets({1024, 2048, 0});
    // With the accessory's offset script and the fast timings, the run goes on from here through
    // the event loop.
    ASSERT_TRUE(qy26.startUpdate(identity, accessory->location(), *update));
    // Waits up to 10 s for a finished event, then pumps 20 ms more, so a second finished or any
    // late progress would show in the comparison.
    ASSERT_TRUE(quu::test::processEventsUntil([&] { return emitted.events.last().startsWith("finished"); }, 10000));
    quu::test::processEventsUntil([] { return false; }, 20);

    // App core (3000 bytes): 34, 68, then 34 again after the resend (not
    // shown), 68, 100, 100 percent of 0-50; net core (1500 bytes): 68, 100,
    // 100 percent of 50-75; the reset ramp 0..90 and the relocation ramp
    // 90..100 over 75-97; then the three checks.
    QStringList expected{"progress 0 0"};
    // Each phase maps its own percent into its span: 34 % of the 0-50 span is 17, and 68 % of the
    // 25-wide net span after 50 is 50 + 17 = 67.
    for (const int percent : {17, 34, 34, 50, 50, 67, 75, 75})
        expected.append(QStringLiteral("progress 1 %1").arg(percent));
    // Integer division: step 0 gives 75, step 90 gives 75 + 1980 / 100 = 94. Step 90 appears
    // twice, as the end of one ramp and the start of the next.
    for (int step = 0; step <= 90; ++step)
        expected.append(QStringLiteral("progress 1 %1").arg(75 + step * 22 / 100));
    // Step 100 gives 75 + 22 = 97, where the checks take over.
    for (int step = 90; step <= 100; ++step)
        expected.append(QStringLiteral("progress 1 %1").arg(75 + step * 22 / 100));
    for (const int percent : {97, 98, 98, 99, 99, 100})
        expected.append(QStringLiteral("progress 1 %1").arg(percent));
    // An indeterminate 100 before a single "finished 0": the comparison of the whole list proves
    // the job finished only once.
    expected << "progress 0 100"
             << "finished 0";
    EXPECT_EQ(emitted.events.join('\n').toStdString(), expected.join('\n').toStdString());
    // The stored files equal the images byte for byte, so the resend from offset 0 overwrote the
    // first chunks rather than adding to them.
    EXPECT_EQ(accessory->storedFile(0x2B49), quu::test::toVector(appImage));
    EXPECT_EQ(accessory->storedFile(0x2B4A), quu::test::toVector(netImage));
}

// Finds the system at a place no link can be built to.
class UnreachableRelocator : public IComponentRelocator
{
public:
    // Ignores the location, the serial and the fail handler, and always reports a NONE:: place,
    // for which no connection can be built here.
    void relocate(const QString &, const QString &, const FoundHandler &onFound,
                  const std::function<void()> &) override
    {
        // Deferred by a zero timer, so onFound never runs inside relocate itself; the lambda
        // copies the handler, so the caller's reference may go away.
        QTimer::singleShot(0, [onFound] { onFound(kAccessoryProductType, QStringLiteral("NONE::nowhere")); });
    }
    void cancel() override {}
};

// Keeps every done call in order, so a second call would show up as a second element.
struct DoneCalls
{
    ToskarComponentUpdater::DoneHandler handler()
    {
        // Captures this: the DoneCalls must outlive every use the updater makes of the handler.
        return [this](bool ok) { results.push_back(ok); };
    }
    std::vector<bool> results;
};

TEST_F(AccessoryRunTest, ARelocatedPlaceWithoutALinkEndsTheRunWithoutAMessage)
{
    // The run restarts the accessory once, is sent to an unreachable place, and ends with
    // done(false), logging no warning.
    ToskarComponentUpdater updater(kAccessoryProductType, 2, std::make_shared<UnreachableRelocator>(), fastTimings());
    DoneCalls done;
    LogCapture log;
    ASSERT_TRUE(updater.startUpdate(identity.componentIdentity(), accessory->location(), update->componentUpdate(),
                                    [](ProgressPercent) {}, done.handler(), QString()));
    // Waits for the first done call, then pumps 20 ms more, so that a second call would be caught.
    ASSERT_TRUE(quu::test::processEventsUntil([&] { return !done.results.empty(); }, 10000));
    quu::test::processEventsUntil([] { return false; }, 20);
    EXPECT_EQ(done.results, std::vector<bool>{false});
    EXPECT_EQ(accessory->restarts(), 1);
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join('\n').toStdString();
}

// The prefix is joined to the location as it is; a run that fails before any
// traffic still ends from the event loop, not inside the start.
TEST_F(AccessoryRunTest, APrefixIsJoinedAndAnEarlyFailureEndsOnTheNextTick)
{
    // The location has no HID:: of its own; the prefix passed last supplies the scheme.
    ToskarComponentUpdater updater(kAccessoryProductType, 2, std::make_shared<UnreachableRelocator>(), fastTimings());
    DoneCalls done;
    LogCapture log;
    // Only HID locations have a connection factory here.
    ASSERT_TRUE(updater.startUpdate(identity.componentIdentity(), QStringLiteral("0x2b5d::0x1032::/dev/hidraw-a"),
                                    update->componentUpdate(), [](ProgressPercent) {}, done.handler(),
                                    QStringLiteral("SRL::")));
    // The connection has already failed inside startUpdate, yet done is still pending: it is
    // called only from the event loop.
    EXPECT_TRUE(done.results.empty());
    // The location appears in quotes because it is logged as a quoted QString.
    const QString joined = QStringLiteral("\"SRL::0x2b5d::0x1032::/dev/hidraw-a\"");
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to establish connection to ") + joined)) << log.joined().toStdString();
    ASSERT_TRUE(quu::test::processEventsUntil([&] { return !done.results.empty(); }, 10000));
    quu::test::processEventsUntil([] { return false; }, 20);
    EXPECT_EQ(done.results, std::vector<bool>{false});
    // The failure came before any traffic, so the accessory received no request.
    EXPECT_TRUE(accessory->requests().empty());
}

} // namespace
} // namespace fwup

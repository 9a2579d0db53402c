// The user-settings-record storer against the simulated legacy device: when a
// store is needed, its courses through the application and the bootloader,
// and that every failure ends in exactly one fail().

#include "update/legacy_update_test_support.h"
#include "update/user_settings_record_storer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace quu::test;
using fwup::SettingsRecordFormatTable;
using fwup::UserSettingsRecordStorer;
using fwup::Version;
using fwup::VersionRange;
using Answer = SimulatedCorbleDevice::Answer;
using Mode = SimulatedLegacyDevice::Mode;

// Firmware 1.x keeps record format 3, 2.x format 2.
const SettingsRecordFormatTable kTable{{VersionRange{Version(1, 0, 0), Version(1, 9, 255)}, 3},
                                       {VersionRange{Version(2, 0, 0), Version(2, 9, 255)}, 2}};
// Going from 1.5.0 (format 3) to 2.1.0 (format 2) needs the record stored.
const Version kFrom(1, 5, 0);
// 1.5.0 lies in the format 3 range and 2.1.0 in the format 2 range. Going to a lower format needs
// a store, and the device then stores the target's bytes {2, 1, 0}.
const Version kTo(2, 1, 0);

// How one run ended.
struct Outcome
{
    // Counts the calls to each handler. stored keeps the last argument passed to done and stays
    // empty until done is called.
    int doneCalls = 0;
    int failCalls = 0;
    std::optional<bool> stored;

    // The sum lets tests check that a run ended exactly once, through either handler.
    int ends() const { return doneCalls + failCalls; }
};

class StorerTest : public LegacyDeviceTest
{
protected:
    // Defaults to the 1.5.0 to 2.1.0 step at the device's current location. The relocator is
    // shared with the storer as its interface type.
    void start(const Version &from = kFrom, const Version &to = kTo, std::optional<QString> location = std::nullopt)
    {
        storer.start(
            kTable, from, to, device->serialNumberText(), location.value_or(device->location()),
            std::shared_ptr<fwup::IComponentRelocator>(relocator),
            [this](bool stored) {
                ++outcome.doneCalls;
                outcome.stored = stored;
            },
            [this] { ++outcome.failCalls; });
    }

    // Runs until the run ended, then a little longer to show that nothing more comes.
    void runUntilEnded()
    {
        processEventsUntil([this] { return outcome.ends() > 0; });
        // Waiting 50 ms more catches a second handler call or a late request after the first end.
        runEventsFor(50);
    }

    // The login exchange in the order the device receives it.
    std::vector<MessageId> loginIds() const
    {
        return {MessageId::USER_LOGIN_STATUS, MessageId::USER_LOGIN_SESSION, MessageId::USER_LOGIN};
    }

    void SetUp() override
    {
        LegacyDeviceTest::SetUp();
        // Built after the base SetUp so that the simulated device already exists.
        relocator = FakeRelocator::following(device);
    }

    std::shared_ptr<FakeRelocator> relocator;
    // Uses the scaled-down legacy timings so polls and restarts finish within milliseconds.
    UserSettingsRecordStorer storer{kBootloaderType, kApplicationType, fastLegacyTimings()};
    Outcome outcome;
};

// Per the cases, a store happens only when the target's format number is lower than the source's.
// An unlisted version counts as format 0.
TEST_F(StorerTest, NothingIsStoredWhenTheTargetKeepsTheSameOrANewerFormat)
{
    struct Case
    {
        Version from;
        Version to;
    };
    // To a higher format number; the same format; unlisted (format 0) to
    // listed; unlisted to unlisted.
    for (const Case &c : {Case{Version(2, 1, 0), Version(1, 5, 0)}, Case{Version(2, 0, 0), Version(2, 9, 255)},
                          Case{Version(0, 9, 0), Version(1, 0, 0)}, Case{Version(3, 0, 0), Version(4, 0, 0)}}) {
        // Each case gets its own capture and outcome because the same storer is reused across
        // cases.
        LogCapture capture;
        Outcome local;
        storer.start(
            kTable, c.from, c.to, device->serialNumberText(), device->location(),
            std::shared_ptr<fwup::IComponentRelocator>(relocator),
            [&local](bool stored) {
                ++local.doneCalls;
                local.stored = stored;
            },
            [&local] { ++local.failCalls; });
        // Decided inside start.
        EXPECT_EQ(local.doneCalls, 1);
        // The decision is made inside start: done(false) is called at once, and nothing is sent to
        // the device.
        EXPECT_EQ(local.stored, false);
        EXPECT_EQ(local.failCalls, 0);
        EXPECT_TRUE(capture.contains(QStringLiteral("No need to store settings going from")));
        EXPECT_FALSE(storer.isRunning());
    }
    // After all four cases the device has still received no request at all.
    runEventsFor(30);
    EXPECT_TRUE(device->requests().empty());
}

TEST_F(StorerTest, AnUnlistedTargetVersionHasFormatZeroSoTheRecordIsStored)
{
    // 2.1.0 (format 2) to 7.0.0 (unlisted, format 0) lowers the format, so the record is stored
    // with the bytes {7, 0, 0}.
    start(Version(2, 1, 0), Version(7, 0, 0));
    runUntilEnded();
    EXPECT_EQ(outcome.stored, true);
    EXPECT_EQ(device->storedRecords(), (std::vector<std::array<std::uint8_t, 3>>{{7, 0, 0}}));
}

TEST_F(StorerTest, InTheApplicationTheDeviceIsLoggedInAndStoresItsRecord)
{
    // With statuses 1 then 2, the run sends three STORE_USER_SETTINGS_RECORD requests in all. A
    // device that only ever answers 1 leads to the 30-poll failure below.
    device->setSettingsRecordStatuses({1, 2});
    start();
    // start only begins the run; it ends later, on the event loop.
    EXPECT_TRUE(storer.isRunning());
    runUntilEnded();

    EXPECT_EQ(outcome.doneCalls, 1);
    EXPECT_EQ(outcome.failCalls, 0);
    EXPECT_EQ(outcome.stored, true);
    EXPECT_FALSE(storer.isRunning());
    std::vector<MessageId> expected{MessageId::PRODUCT_TYPE};
    for (const MessageId id : loginIds())
        expected.push_back(id);
    for (int i = 0; i < 3; ++i)
        expected.push_back(MessageId::STORE_USER_SETTINGS_RECORD);
    EXPECT_EQ(device->requestIds(), expected);
    EXPECT_EQ(device->storedRecords(), (std::vector<std::array<std::uint8_t, 3>>{{2, 1, 0}}));
    // In the application no relocation and no restart are needed.
    EXPECT_TRUE(relocator->calls().empty());
    EXPECT_EQ(device->restartCount(), 0);
}

TEST_F(StorerTest, InTheBootloaderTheDeviceIsRestartedFoundAgainAndStoresItsRecord)
{
    device->setMode(Mode::BOOTLOADER);
    // After its restart the device reappears under a new path.
    device->setPathAfterRestart("/dev/hidraw-legacy1");
    start();
    runUntilEnded();

    EXPECT_EQ(outcome.doneCalls, 1);
    EXPECT_EQ(outcome.stored, true);
    EXPECT_EQ(device->restartCount(), 1);
    EXPECT_EQ(device->mode(), Mode::APPLICATION);
    // Exactly one SOFTWARE_RESET, sent as a SET.
    EXPECT_EQ(modesOf(MessageId::SOFTWARE_RESET), std::vector<MessageMode>{MessageMode::SET});
    ASSERT_EQ(relocator->calls().size(), 1u);
    EXPECT_EQ(relocator->calls()[0].systemId, device->serialNumberText());
    // The relocator is asked with the serial number and the location from before the restart.
    EXPECT_EQ(relocator->calls()[0].location, QStringLiteral("HID::0x2b5d::0x10a7::/dev/hidraw-legacy0"));
    // The storer went on at the device's new location.
    EXPECT_EQ(storer.location(), device->location());
    // The storer now holds the device's new location.
    EXPECT_EQ(storer.location(), QStringLiteral("HID::0x2b5d::0x10a7::/dev/hidraw-legacy1"));
    EXPECT_EQ(device->storedRecords(), (std::vector<std::array<std::uint8_t, 3>>{{2, 1, 0}}));
}

// A reset that gets no answer still counts as a restart, and the run goes on to store the record.
TEST_F(StorerTest, AnUnansweredResetRequestStillCountsAsARestart)
{
    device->setMode(Mode::BOOTLOADER);
    device->setAnswersResets(false);
    start();
    runUntilEnded();
    EXPECT_EQ(outcome.stored, true);
    EXPECT_EQ(device->restartCount(), 1);
}

// A device that never leaves its bootloader ends the run with done(false), not fail, and never
// gets a login or store request.
TEST_F(StorerTest, ADeviceThatStaysInItsBootloaderStoresNothing)
{
    device->setMode(Mode::BOOTLOADER);
    device->setStaysInBootloader(true);
    start();
    runUntilEnded();
    EXPECT_EQ(outcome.doneCalls, 1);
    EXPECT_EQ(outcome.stored, false);
    EXPECT_EQ(outcome.failCalls, 0);
    EXPECT_EQ(device->requestCount(MessageId::STORE_USER_SETTINGS_RECORD), 0);
    EXPECT_EQ(device->requestCount(MessageId::USER_LOGIN), 0);
}

// Refusal by the device ends the run with done(false), and the log names the target version.
TEST_F(StorerTest, ADeviceThatCannotStoreForTheTargetEndsWithDoneFalse)
{
    device->setSettingsRecordSupported(false);
    LogCapture capture;
    start();
    runUntilEnded();
    EXPECT_EQ(outcome.doneCalls, 1);
    EXPECT_EQ(outcome.stored, false);
    EXPECT_TRUE(capture.contains(QStringLiteral("Device does not support downgrading to \"2.1.0\"")));
}

// arrange changes the device or relocator before start. A null log means the case checks no
// message.
struct FailureCase
{
    const char *name;
    std::function<void(SimulatedLegacyDevice &, FakeRelocator &)> arrange;
    const char *log;
};

// Prints only the name, since a std::function cannot be printed.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class StorerFailureTest : public StorerTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(StorerFailureTest, EndsWithExactlyOneFail)
{
    GetParam().arrange(*device, *relocator);
    LogCapture capture;
    start();
    runUntilEnded();
    EXPECT_EQ(outcome.failCalls, 1);
    EXPECT_EQ(outcome.doneCalls, 0);
    EXPECT_FALSE(storer.isRunning());
    // Only cases that name a message check the log.
    if (GetParam().log) {
        EXPECT_TRUE(capture.contains(QString::fromLatin1(GetParam().log))) << capture.joined().toStdString();
    }
}

// The generator uses each case's name as the test name, so names must be valid identifiers and
// unique.
INSTANTIATE_TEST_SUITE_P(
    Failures, StorerFailureTest,
    ::testing::Values(
        FailureCase{"ProductTypeUnanswered",
                    [](SimulatedLegacyDevice &d, FakeRelocator &) {
                        // The product-type request gets no answer.
                        d.script(MessageId::PRODUCT_TYPE, Answer::MISSING);
                    },
                    nullptr},
        FailureCase{"StrangeProductType",
                    [](SimulatedLegacyDevice &d, FakeRelocator &) { d.overrideProductType(ProductType{7}); },
                    "Invalid product type reported FOURTH_MD"},
        FailureCase{"ProductTypeWithoutAName",
                    [](SimulatedLegacyDevice &d, FakeRelocator &) { d.overrideProductType(ProductType{300}); },
                    "Invalid product type reported ?INVALID_PRODUCT_TYPE_ID?"},
        FailureCase{"LoginRefused",
                    [](SimulatedLegacyDevice &d, FakeRelocator &) { d.setPassword(QByteArrayLiteral("WRONG")); },
                    nullptr},
        FailureCase{"StoreFailed",
                    [](SimulatedLegacyDevice &d, FakeRelocator &) { d.setSettingsRecordStatuses({1, 4}); },
                    "Failed to save settings"},
        FailureCase{"UnknownStoreStatus",
                    [](SimulatedLegacyDevice &d, FakeRelocator &) { d.setSettingsRecordStatuses({9}); },
                    "Unknown settings record status reported: 9"},
        FailureCase{"StoreNeverEnds",
                    [](SimulatedLegacyDevice &d, FakeRelocator &) { d.setSettingsRecordStatuses({1}); },
                    "Settings record not stored after 30 status polls"},
        FailureCase{"StoreRefused",
                    [](SimulatedLegacyDevice &d, FakeRelocator &) {
                        // The store request is answered with an error.
                        d.script(MessageId::STORE_USER_SETTINGS_RECORD, Answer::ERROR);
                    },
                    nullptr},
        FailureCase{"ResetRefused",
                    [](SimulatedLegacyDevice &d, FakeRelocator &) {
                        // Bootloader mode makes the run go through the reset, so the scripted
                        // reset error is reached.
                        d.setMode(Mode::BOOTLOADER);
                        d.script(MessageId::SOFTWARE_RESET, Answer::ERROR);
                    },
                    nullptr},
        FailureCase{"NotFoundAgain",
                    [](SimulatedLegacyDevice &d, FakeRelocator &r) {
                        d.setMode(Mode::BOOTLOADER);
                        // The next relocation fails, so the device is not found after its restart.
                        r.failNext();
                    },
                    nullptr}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST_F(StorerTest, WithoutAPasswordTheLoginFailsWithAWarningNamingTheProductType)
{
    // Without any password generator the login fails before any login request is sent, with a
    // warning naming the product type.
    fwup::globalRegistry<fwup::CorblePasswordGenerator>().clear();
    LogCapture capture;
    start();
    runUntilEnded();
    EXPECT_EQ(outcome.failCalls, 1);
    EXPECT_EQ(capture.warnings(),
              QStringList{QStringLiteral("No device login password for product type TAVO_METAL_DETECTOR")});
    EXPECT_EQ(device->requestCount(MessageId::USER_LOGIN_STATUS), 0);
}

TEST_F(StorerTest, NoConnectionFailsInsideStart)
{
    LogCapture capture;
    // An unknown location fails synchronously inside start, and no later end follows.
    start(kFrom, kTo, QStringLiteral("NOWHERE::1"));
    EXPECT_EQ(outcome.failCalls, 1);
    EXPECT_FALSE(storer.isRunning());
    EXPECT_TRUE(capture.contains(QStringLiteral("Failed to establish connection to \"NOWHERE::1\"")));
    runEventsFor(30);
    EXPECT_EQ(outcome.ends(), 1);
}

TEST_F(StorerTest, AStartWhileRunningFailsOnlyTheNewRequest)
{
    start();
    Outcome second;
    // A second start while a run is active fails at once, while the first run still completes with
    // done(true).
    storer.start(
        kTable, kFrom, kTo, device->serialNumberText(), device->location(),
        std::shared_ptr<fwup::IComponentRelocator>(relocator), [&second](bool) { ++second.doneCalls; },
        [&second] { ++second.failCalls; });
    EXPECT_EQ(second.failCalls, 1);
    runUntilEnded();
    EXPECT_EQ(outcome.stored, true);
    EXPECT_EQ(outcome.ends(), 1);
    EXPECT_EQ(second.ends(), 1);
}

TEST_F(StorerTest, TheHandlerMayStartTheNextRun)
{
    Outcome second;
    // The first done handler starts a second run toward 2.2.0. The storer must accept it, so both
    // records end up stored, in order.
    storer.start(
        kTable, kFrom, kTo, device->serialNumberText(), device->location(),
        std::shared_ptr<fwup::IComponentRelocator>(relocator),
        [&](bool) {
            ++outcome.doneCalls;
            storer.start(
                kTable, kFrom, Version(2, 2, 0), device->serialNumberText(), device->location(),
                std::shared_ptr<fwup::IComponentRelocator>(relocator),
                [&second](bool stored) {
                    ++second.doneCalls;
                    second.stored = stored;
                },
                [&second] { ++second.failCalls; });
        },
        [this] { ++outcome.failCalls; });
    processEventsUntil([&] { return second.ends() > 0; });
    runEventsFor(30);
    EXPECT_EQ(outcome.doneCalls, 1);
    EXPECT_EQ(outcome.failCalls, 0);
    EXPECT_EQ(second.stored, true);
    EXPECT_EQ(device->storedRecords(), (std::vector<std::array<std::uint8_t, 3>>{{2, 1, 0}, {2, 2, 0}}));
}

TEST_F(StorerTest, EmptyHandlersAreRefused)
{
    // start throws invalid-argument with this message when either handler is empty, and does not
    // start a run.
    const auto expectRefused = [&](const std::function<void(bool)> &done, const std::function<void()> &fail) {
        expectInvalidArgument(
            [&] {
                storer.start(kTable, kFrom, kTo, device->serialNumberText(), device->location(),
                             std::shared_ptr<fwup::IComponentRelocator>(relocator), done, fail);
            },
            "Handler functor can not be null");
    };
    expectRefused(nullptr, [] {});
    expectRefused([](bool) {}, nullptr);
    EXPECT_FALSE(storer.isRunning());
}

TEST_F(StorerTest, DestructionWhileRelocatingCallsNoHandlerAndCancelsTheRelocation)
{
    device->setMode(Mode::BOOTLOADER);
    // The restart is slowed so the storer is still relocating when it goes out of scope.
    device->setRestartDelays(5, 300);
    {
        UserSettingsRecordStorer local(kBootloaderType, kApplicationType, fastLegacyTimings());
        local.start(
            kTable, kFrom, kTo, device->serialNumberText(), device->location(),
            std::shared_ptr<fwup::IComponentRelocator>(relocator), [this](bool) { ++outcome.doneCalls; },
            [this] { ++outcome.failCalls; });
        ASSERT_TRUE(processEventsUntil([&] { return relocator->isRelocating(); }));
    }
    // Destruction cancels the relocation exactly once and calls neither handler, even 400 ms
    // later.
    EXPECT_EQ(relocator->cancelCount(), 1);
    EXPECT_FALSE(relocator->isRelocating());
    runEventsFor(400);
    EXPECT_EQ(outcome.ends(), 0);
}

} // namespace

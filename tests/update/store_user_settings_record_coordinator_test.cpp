// The store-user-settings-record coordinator against the simulated legacy
// device: the first question, the store request, the status polls and what
// each status means.

#include "device/link/connection_builder.h"
#include "update/legacy_update_test_support.h"
#include "update/store_user_settings_record_coordinator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace quu::test;
using fwup::StoreUserSettingsRecordCoordinator;
using fwup::Version;
using Answer = SimulatedCorbleDevice::Answer;

// Interval between status polls; it also sets how long runUntilEnded keeps pumping after the end.
constexpr int kPollIntervalMs = 40;
// A store still idle or under way after this many polls fails.
constexpr int kMaxStatusPolls = 4;
// The device sees a poll a little after the timer fired (the next pump writes it).
constexpr int kSchedulingSlackMs = 15;
// Every coordinator in these tests uses these timings, so the poll limit of 4 fixes the longest
// request lists in the status table.
const fwup::SettingsRecordCoordinatorTimings kFastTimings{{3, 100, 100}, kPollIntervalMs, kMaxStatusPolls};
// Every request body must be these three bytes, 1, 4, 0, and the success log names "1.4.0".
const Version kTarget(1, 4, 0);

// How one store ended.
struct Outcome
{
    // Counting the two handlers separately lets each test check that exactly one of them ran,
    // exactly once.
    int doneCalls = 0;
    int failCalls = 0;
    std::optional<bool> stored;
};

class CoordinatorTest : public LegacyDeviceTest
{
protected:
    // The connection is built to the simulated device's location and the ControlCentre is added as
    // its portal. The coordinator is constructed with that centre, so a failed build stops the
    // test here.
    void SetUp() override
    {
        LegacyDeviceTest::SetUp();
        device->setOperatorLoggedIn(true);
        connection = fwup::makeDeviceConnectionChain(device->location());
        ASSERT_TRUE(connection);
        connection->addPortal(centre);
    }

    void TearDown() override
    {
        // Only a connection that was built had the portal added.
        if (connection)
            connection->removePortal(centre);
        LegacyDeviceTest::TearDown();
    }

    // The handlers capture outcome by reference, so it must outlive the coordinator's run.
    void start(StoreUserSettingsRecordCoordinator &coordinator, Outcome &outcome)
    {
        coordinator.start(
            [&outcome](const bool &stored) {
                ++outcome.doneCalls;
                outcome.stored = stored;
            },
            [&outcome] { ++outcome.failCalls; }, kTarget);
    }

    // Pumps until the store ended, then three poll intervals longer to show
    // that nothing more comes.
    void runUntilEnded(const Outcome &outcome, int timeoutMs = 3000)
    {
        // pumpUntil pumps the connection on each check, which is what writes the queued requests
        // to the device.
        pumpUntil([&] { return outcome.doneCalls + outcome.failCalls > 0; }, timeoutMs);
        // Three further poll intervals, 120 ms, so a stray poll or a second handler call would
        // still show.
        pumpUntil([] { return false; }, kPollIntervalMs * 3);
    }

    template <class Condition>
    bool pumpUntil(Condition condition, int timeoutMs = 3000)
    {
        return processEventsUntil(
            [&] {
                connection->pump();
                return condition();
            },
            timeoutMs);
    }

    std::shared_ptr<qysw::corble::ControlCentre> centre = std::make_shared<qysw::corble::ControlCentre>();
    std::shared_ptr<fwup::CorbleConnection> connection;
};

struct StatusCase
{
    const char *name;
    bool supported;
    // The statuses the device reports in turn: the reply to the store request (SET) carries the
    // first, and each poll (GET) carries the next. StaysStoring's single 1 shows that the last
    // status keeps being reported.
    std::vector<std::uint8_t> statuses;
    // The result: done(stored) or, without a value, fail().
    std::optional<bool> stored;
    // The requests of 0x69 the device received, in order.
    std::vector<MessageMode> requests;
    // Text expected logCount times in the captured log; null skips the check.
    const char *log;
    int logCount;
};

void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << c.name;
}

class CoordinatorStatusTest : public CoordinatorTest, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(CoordinatorStatusTest, StatusSequence)
{
    const StatusCase &c = GetParam();
    // An unsupported device is told apart at the first question, so the store ends with
    // done(false) after that single GET.
    device->setSettingsRecordSupported(c.supported);
    device->setSettingsRecordStatuses(c.statuses);
    LogCapture capture;
    StoreUserSettingsRecordCoordinator coordinator(centre, kFastTimings);
    Outcome outcome;
    start(coordinator, outcome);
    runUntilEnded(outcome);

    // Exactly one handler in total, whichever one the case expects.
    EXPECT_EQ(outcome.doneCalls + outcome.failCalls, 1);
    if (c.stored) {
        EXPECT_EQ(outcome.doneCalls, 1);
        EXPECT_EQ(outcome.stored, c.stored);
    } else {
        EXPECT_EQ(outcome.failCalls, 1);
    }
    // Every ending, success or failure, leaves the coordinator not busy.
    EXPECT_FALSE(coordinator.isBusy());
    EXPECT_EQ(modesOf(MessageId::STORE_USER_SETTINGS_RECORD), c.requests);
    for (const DeviceRequest &request : device->requests())
        EXPECT_EQ(request.body, (std::vector<std::uint8_t>{1, 4, 0})) << "every request names the target version";
    if (c.log) {
        EXPECT_EQ(capture.count(QString::fromLatin1(c.log)), c.logCount) << capture.joined().toStdString();
    }
    // No case, not even a failure, may log a warning.
    EXPECT_TRUE(capture.warnings().isEmpty()) << capture.joined().toStdString();
}

using M = MessageMode;
// Worked example, StoredAtTheLastPoll: the SET reply reports 1, then the polls report 0, 1, 0 and
// 2. The fourth poll is the last that kMaxStatusPolls allows, and its 2 still ends with
// done(true). StaysStoring gets the same four polls but never a 2, so it fails.
INSTANTIATE_TEST_SUITE_P(
    Statuses, CoordinatorStatusTest,
    ::testing::Values(
        StatusCase{"StoringStoringStored", true, {1, 1, 2}, true, {M::GET, M::SET, M::GET, M::GET},
                   "Settings stored for \"1.4.0\"", 1},
        StatusCase{"StoredAtOnce", true, {2}, true, {M::GET, M::SET}, "Settings stored for", 1},
        StatusCase{"NotSupported", false, {2}, false, {M::GET}, "Device does not support downgrading to \"1.4.0\"", 1},
        StatusCase{"FailureThree", true, {1, 3}, std::nullopt, {M::GET, M::SET, M::GET}, "Failed to save settings", 1},
        StatusCase{"FailureFour", true, {4}, std::nullopt, {M::GET, M::SET}, "Failed to save settings", 1},
        StatusCase{"FailureFive", true, {5}, std::nullopt, {M::GET, M::SET}, "Failed to save settings", 1},
        StatusCase{"IdleKeepsPolling", true, {0, 0, 2}, true, {M::GET, M::SET, M::GET, M::GET},
                   "Unexpected IDLE status reported", 2},
        // A status this program does not know ends the store as failed rather
        // than leaving it busy with nothing scheduled.
        StatusCase{"UnknownSix", true, {1, 6}, std::nullopt, {M::GET, M::SET, M::GET},
                   "Unknown settings record status reported: 6", 1},
        StatusCase{"UnknownHighest", true, {255}, std::nullopt, {M::GET, M::SET},
                   "Unknown settings record status reported: 255", 1},
        // A device that never finishes (or never starts) the store is polled
        // kMaxStatusPolls times, then the store fails.
        StatusCase{"StaysStoring", true, {1}, std::nullopt, {M::GET, M::SET, M::GET, M::GET, M::GET, M::GET},
                   "Settings record not stored after 4 status polls, giving up; the device still reports STORING",
                   1},
        StatusCase{"StaysIdle", true, {0}, std::nullopt, {M::GET, M::SET, M::GET, M::GET, M::GET, M::GET},
                   "Settings record not stored after 4 status polls, giving up; the device still reports IDLE", 1},
        StatusCase{"StoredAtTheLastPoll", true, {1, 0, 1, 0, 2}, true,
                   {M::GET, M::SET, M::GET, M::GET, M::GET, M::GET}, "Settings stored for", 1}),
    [](const ::testing::TestParamInfo<StatusCase> &info) { return std::string(info.param.name); });

// Four requests: the question, the store request, and two polls for statuses 1 and then 2.
TEST_F(CoordinatorTest, StatusPollsComeOnePollIntervalApart)
{
    device->setSettingsRecordStatuses({1, 1, 2});
    StoreUserSettingsRecordCoordinator coordinator(centre, kFastTimings);
    Outcome outcome;
    start(coordinator, outcome);
    runUntilEnded(outcome);
    ASSERT_EQ(outcome.stored, true);
    ASSERT_EQ(device->requests().size(), 4u);
    const std::vector<std::int64_t> gaps = gapsBetweenRequestsMs();
    ASSERT_EQ(gaps.size(), 3u);
    // GET and SET follow each other at once; each poll waits its interval.
    EXPECT_LT(gaps[0], kPollIntervalMs);
    // At least 25 ms apart: the 40 ms interval less the 15 ms slack.
    EXPECT_GE(gaps[1], kPollIntervalMs - kSchedulingSlackMs);
    EXPECT_GE(gaps[2], kPollIntervalMs - kSchedulingSlackMs);
    // The device kept exactly one record, the target version's bytes.
    EXPECT_EQ(device->storedRecords(), (std::vector<std::array<std::uint8_t, 3>>{{1, 4, 0}}));
}

// The handler set in the test replaces the device's status behaviour and answers GET and SET as
// this case says.
struct ExchangeFailureCase
{
    const char *name;
    // How the device answers the first question (GET) and the store request (SET).
    Answer question;
    Answer storeRequest;
    // Requests of 0x69 the device receives: an unanswered one is sent as
    // often as the exchange allows (3 times here).
    std::size_t requests;
};

void PrintTo(const ExchangeFailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class CoordinatorExchangeFailureTest : public CoordinatorTest,
                                       public ::testing::WithParamInterface<ExchangeFailureCase>
{
};

TEST_P(CoordinatorExchangeFailureTest, AFailedExchangeEndsTheStoreWithFail)
{
    const ExchangeFailureCase &c = GetParam();
    // A normal answer echoes the request body followed by two bytes of 1; an error answer carries
    // code 2.
    device->setHandler(MessageId::STORE_USER_SETTINGS_RECORD, [&c](const DeviceRequest &request) {
        const Answer answer = request.mode == MessageMode::GET ? c.question : c.storeRequest;
        if (answer == Answer::MISSING)
            return DeviceReply::silence();
        if (answer == Answer::ERROR)
            return DeviceReply::err(MessageId::STORE_USER_SETTINGS_RECORD, 2);
        return DeviceReply::inf(MessageId::STORE_USER_SETTINGS_RECORD).bytes(request.body).u8(1).u8(1);
    });
    StoreUserSettingsRecordCoordinator coordinator(centre, kFastTimings);
    Outcome outcome;
    start(coordinator, outcome);
    runUntilEnded(outcome);
    EXPECT_EQ(outcome.failCalls, 1);
    EXPECT_EQ(outcome.doneCalls, 0);
    EXPECT_FALSE(coordinator.isBusy());
    EXPECT_EQ(modesOf(MessageId::STORE_USER_SETTINGS_RECORD).size(), c.requests);
}

// Counts worked: an unanswered question is sent 3 times and a refused one once. An unanswered
// store request follows one answered question, so 1 + 3 = 4; a refused one gives 1 + 1 = 2.
INSTANTIATE_TEST_SUITE_P(
    Failures, CoordinatorExchangeFailureTest,
    ::testing::Values(ExchangeFailureCase{"QuestionUnanswered", Answer::MISSING, Answer::NORMAL, 3},
                      ExchangeFailureCase{"QuestionRefused", Answer::ERROR, Answer::NORMAL, 1},
                      ExchangeFailureCase{"StoreRequestUnanswered", Answer::NORMAL, Answer::MISSING, 4},
                      ExchangeFailureCase{"StoreRequestRefused", Answer::NORMAL, Answer::ERROR, 2}),
                         [](const ::testing::TestParamInfo<ExchangeFailureCase> &info) {
                             return std::string(info.param.name);
                         });

// The second start is refused before any pumping, so its fail handler runs inside start itself.
TEST_F(CoordinatorTest, AStartWhileBusyFailsOnlyTheNewRequest)
{
    device->setSettingsRecordStatuses({1, 2});
    LogCapture capture;
    StoreUserSettingsRecordCoordinator coordinator(centre, kFastTimings);
    Outcome first;
    Outcome second;
    start(coordinator, first);
    start(coordinator, second);
    EXPECT_EQ(second.failCalls, 1);
    EXPECT_EQ(capture.count(QStringLiteral("Attempt to start while busy")), 1);
    // The first store is untouched: the device's statuses 1 and then 2 still bring it to
    // done(true).
    runUntilEnded(first);
    EXPECT_EQ(first.stored, true);
    EXPECT_EQ(first.failCalls, 0);
    EXPECT_EQ(second.doneCalls, 0);
}

// A new store started from inside the done handler is accepted. A start while busy fails, so the
// coordinator must already be idle when it calls the handler.
TEST_F(CoordinatorTest, TheHandlerMayStartTheNextStore)
{
    device->setSettingsRecordStatuses({2});
    StoreUserSettingsRecordCoordinator coordinator(centre, kFastTimings);
    Outcome second;
    int firstDone = 0;
    coordinator.start(
        [&](const bool &) {
            ++firstDone;
            start(coordinator, second);
        },
        [] { ADD_FAILURE() << "first store failed"; }, kTarget);
    runUntilEnded(second);
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(second.stored, true);
    // Both stores reached the device, one record each.
    EXPECT_EQ(device->storedRecords().size(), 2u);
}

TEST_F(CoordinatorTest, EmptyHandlersAreRefusedAndNothingIsSent)
{
    StoreUserSettingsRecordCoordinator coordinator(centre, kFastTimings);
    // Either null handler throws before anything is sent.
    expectInvalidArgument([&] { coordinator.start({}, [] {}, kTarget); }, "Handler functor can not be null");
    expectInvalidArgument([&] { coordinator.start([](const bool &) {}, {}, kTarget); },
                          "Handler functor can not be null");
    EXPECT_FALSE(coordinator.isBusy());
    // Pumping for 50 ms shows that the refused starts queued no request.
    pumpUntil([] { return false; }, 50);
    EXPECT_TRUE(device->requests().empty());
}

// Status 1 forever keeps the store polling, so the coordinator is still busy when it is destroyed.
TEST_F(CoordinatorTest, DestructionWhileStoringCallsNoHandler)
{
    device->setSettingsRecordStatuses({1});
    Outcome outcome;
    {
        StoreUserSettingsRecordCoordinator coordinator(centre, kFastTimings);
        start(coordinator, outcome);
        // Waits only for the question and the store request, so destruction comes while the first
        // poll is still scheduled 40 ms later.
        pumpUntil([&] { return device->requestCount(MessageId::STORE_USER_SETTINGS_RECORD) >= 2; });
    }
    pumpUntil([] { return false; }, kPollIntervalMs * 3);
    EXPECT_EQ(outcome.doneCalls + outcome.failCalls, 0);
    // Still two requests: destruction stopped the scheduled poll as well as the handlers.
    EXPECT_EQ(device->requestCount(MessageId::STORE_USER_SETTINGS_RECORD), 2);
}

} // namespace

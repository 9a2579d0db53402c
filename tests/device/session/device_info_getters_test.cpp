// Device information getters against the simulated accessory, through the
// test hidapi, the HID connection and the control centre.

#include "device/session/device_info_getters.h"
#include "device/identify/identification_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace {

using quu::test::AccessoryTest;
using quu::test::kFastExchange;
using quu::test::LogCapture;
using Answer = quu::test::SimulatedBrundAccessory::Answer;
using Accessory = quu::test::SimulatedBrundAccessory;
using quu::test::MessageId;

// Adds nothing to AccessoryTest; it only groups these tests under one fixture name.
class DeviceInfoGettersTest : public AccessoryTest
{
};

TEST_F(DeviceInfoGettersTest, OneShotGettersHandOnTheDecodedAnswers)
{
    accessory->setSoftwareVersion(3, 7, 1);
    accessory->setHardwareRevision(200);
    // The 16 serial bytes are expected back as 32 lower-case hex digits, with the trailing zero
    // bytes kept.
    accessory->setSerialNumber({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0, 0, 0, 0, 0, 0, 0, 0});
    LogCapture capture;

    std::optional<qysw::corble::ProductTypeId> type;
    std::optional<fwup::Version> version;
    std::optional<unsigned> revision;
    std::optional<QString> serial;
    int failures = 0;
    const auto fail = [&failures] { ++failures; };

    // All four getters share one centre and run at the same time; each answer must reach only its
    // own getter.
    fwup::ProductTypeGetter typeGetter(centre, kFastExchange);
    fwup::SoftwareVersionGetter versionGetter(centre, kFastExchange);
    fwup::HardwareRevisionGetter revisionGetter(centre, kFastExchange);
    fwup::SerialNumberGetter serialGetter(centre, kFastExchange);
    typeGetter.start([&](const qysw::corble::ProductTypeId &id) { type = id; }, fail);
    versionGetter.start([&](fwup::Version v) { version = v; }, fail);
    revisionGetter.start([&](unsigned char r) { revision = r; }, fail);
    serialGetter.start([&](const QString &s) { serial = s; }, fail);

    // Pumps the simulated link until every result is filled.
    ASSERT_TRUE(pumpUntil([&] { return type && version && revision && serial; }));
    EXPECT_EQ(*type, qysw::corble::ProductTypeId::NORDIC_BLUETOOTH_LE_AUDIO_SINK);
    EXPECT_EQ(*version, fwup::Version(3, 7, 1));
    EXPECT_EQ(*revision, 200u);
    EXPECT_EQ(*serial, QStringLiteral("0123456789abcdef0000000000000000"));
    EXPECT_EQ(failures, 0);
    // Each decoded value is logged exactly once; the serial number is not among the logged values
    // checked here.
    EXPECT_EQ(capture.count(QStringLiteral("Received SW Version \"3.7.1\"")), 1);
    EXPECT_EQ(capture.count(QStringLiteral("Received product type NORDIC_BLUETOOTH_LE_AUDIO_SINK")), 1);
    EXPECT_EQ(capture.count(QStringLiteral("Received device hardware revision 200")), 1);
    // One request each: nothing was resent.
    EXPECT_EQ(accessory->requests().size(), 4u);
}

struct FailingAnswer
{
    const char *name;
    Answer answer;
    // How many software version requests the accessory sees before the single failure.
    int expectedRequests;
};

void PrintTo(const FailingAnswer &c, std::ostream *os)
{
    *os << c.name;
}

class OneShotFailureTest : public DeviceInfoGettersTest, public ::testing::WithParamInterface<FailingAnswer>
{
};

// An ERR reply ends at once; a missing or malformed (dropped) answer only by
// timing out after every send.
TEST_P(OneShotFailureTest, EndsWithOneFailure)
{
    accessory->script(MessageId::SOFTWARE_VERSION, GetParam().answer);
    fwup::SoftwareVersionGetter getter(centre, kFastExchange);
    int versions = 0;
    int failures = 0;
    getter.start([&](fwup::Version) { ++versions; }, [&] { ++failures; });

    // After the first failure, 60 more ms of pumping would reveal a second failure or a late
    // success.
    ASSERT_TRUE(pumpUntil([&] { return failures > 0; }));
    pumpFor(60);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(versions, 0);
    EXPECT_EQ(accessory->requestCount(MessageId::SOFTWARE_VERSION), GetParam().expectedRequests);
}

// An error reply ends the exchange after one request. A missing or malformed answer uses all three
// sends, since a malformed answer is dropped and only the timeout ends the exchange.
INSTANTIATE_TEST_SUITE_P(Answers, OneShotFailureTest,
                         ::testing::Values(FailingAnswer{"Error", Answer::ERROR, 1},
                                           FailingAnswer{"Missing", Answer::MISSING, 3},
                                           FailingAnswer{"Malformed", Answer::MALFORMED, 3}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DeviceInfoGettersTest, ALateAnswerToTheFirstSendIsTakenAfterTheResend)
{
    // Resent at 30 ms, answered at 60 ms, long before the resend times out.
    accessory->script(MessageId::HARDWARE_VERSION, Answer::LATE, 1, 0, 60);
    fwup::HardwareRevisionGetter getter(centre, fwup::ExchangeSettings{3, 30, 1000});
    int revisions = 0;
    int failures = 0;
    getter.start([&](unsigned char) { ++revisions; }, [&] { ++failures; });

    ASSERT_TRUE(pumpUntil([&] { return revisions > 0; }));
    pumpFor(60);
    // Exactly one revision and two requests: the late answer to the first send completes the
    // exchange, and no further send follows.
    EXPECT_EQ(revisions, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(accessory->requestCount(MessageId::HARDWARE_VERSION), 2);
}

TEST_F(DeviceInfoGettersTest, AbortOfAnOutstandingOneShotFailsInsideAbortAndIgnoresTheLateReply)
{
    accessory->script(MessageId::SERIAL_NUMBER, Answer::LATE, 1, 0, 30);
    fwup::SerialNumberGetter getter(centre, kFastExchange);
    int serials = 0;
    int failures = 0;
    getter.start([&](const QString &) { ++serials; }, [&] { ++failures; });
    connection->pump(); // the request leaves; its answer comes later
    // abort() calls the failure handler synchronously, before it returns.
    getter.abort();
    EXPECT_EQ(failures, 1);
    pumpFor(100);
    // The reply that arrives after the abort reaches neither handler.
    EXPECT_EQ(serials, 0);
    EXPECT_EQ(failures, 1);

    getter.abort(); // idle: nothing
    EXPECT_EQ(failures, 1);
}

struct ModelCase
{
    const char *name;
    // How many "not ready" answers the accessory gives before it reports the model.
    int notReadyPolls;
    std::uint8_t model;
    // The poll limit given to the getter.
    int maxPolls;
    bool succeeds;
    int expectedRequests;
};

void PrintTo(const ModelCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProductModelTest : public DeviceInfoGettersTest, public ::testing::WithParamInterface<ModelCase>
{
};

TEST_P(ProductModelTest, PollsWhileNotReady)
{
    const ModelCase &c = GetParam();
    accessory->setModel(c.model);
    accessory->setModelNotReadyPolls(c.notReadyPolls);
    fwup::ProductModelGetter getter(centre, c.maxPolls, 5, kFastExchange);
    std::optional<unsigned> model;
    int failures = 0;
    getter.start([&](unsigned char m) { model = m; }, [&] { ++failures; });

    ASSERT_TRUE(pumpUntil([&] { return model || failures > 0; }));
    pumpFor(30);
    EXPECT_EQ(model.has_value(), c.succeeds);
    EXPECT_EQ(failures, c.succeeds ? 0 : 1);
    if (c.succeeds) {
        EXPECT_EQ(*model, c.model);
    }
    EXPECT_EQ(accessory->requestCount(MessageId::PRODUCT_MODEL), c.expectedRequests);
}

// Trace: ReadyOnTheLastPoll answers not-ready four times and ready on the fifth request, exactly
// the limit; NeverReady uses all five and fails. Model 255 fails as soon as it is read, after one
// request or after three. With a limit of 0 one request is still sent, and its not-ready answer
// fails the getter.
INSTANTIATE_TEST_SUITE_P(Models, ProductModelTest,
                         ::testing::Values(ModelCase{"ReadyAtOnce", 0, 1, 5, true, 1},
                                           ModelCase{"ReadyOnTheLastPoll", 4, 2, 5, true, 5},
                                           ModelCase{"NeverReady", 5, 2, 5, false, 5},
                                           ModelCase{"Invalid", 0, 255, 5, false, 1},
                                           ModelCase{"InvalidAfterTwoPolls", 2, 255, 5, false, 3},
                                           ModelCase{"NoPollsGivesUpAtOnce", 1, 2, 0, false, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// A getter kept for several runs gets its full number of polls every time.
TEST_F(DeviceInfoGettersTest, APollingGetterStartsEveryRunWithAFreshPollCount)
{
    // Three polls are allowed and each run needs three requests (two not-ready and one ready). If
    // the count carried over, the second run would have none left and would fail.
    fwup::ProductModelGetter getter(centre, 3, 5, kFastExchange);
    for (int run = 0; run < 2; ++run) {
        accessory->setModelNotReadyPolls(2);
        std::optional<unsigned> model;
        int failures = 0;
        getter.start([&](unsigned char m) { model = m; }, [&] { ++failures; });
        ASSERT_TRUE(pumpUntil([&] { return model || failures > 0; })) << "run " << run;
        EXPECT_TRUE(model.has_value()) << "run " << run;
        EXPECT_EQ(failures, 0) << "run " << run;
    }
}

TEST_F(DeviceInfoGettersTest, ValidityReportsACompleteCheck)
{
    accessory->setOperatorLoggedIn(true);
    // The flags and the mask are handed on unchanged when the check is complete.
    accessory->setValidity(0b0110, 0b0010);
    LogCapture capture;
    fwup::UpgradeableComponentValidityGetter getter(centre, 45, 5, kFastExchange);
    std::optional<std::tuple<bool, unsigned, unsigned>> result;
    getter.start([&](bool complete, unsigned flags, unsigned mask) { result.emplace(complete, flags, mask); },
                 [] { FAIL(); });

    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::make_tuple(true, 0b0110u, 0b0010u));
    // The log prints the values in binary without leading zeros, so 0b0110 appears as 0b110.
    EXPECT_EQ(capture.count(QStringLiteral("Received valid flags 0b110 (valid mask: 0b10)")), 1);
}

TEST_F(DeviceInfoGettersTest, ValidityIncompleteOnEveryPollHandsOnTheLastFlags)
{
    accessory->setOperatorLoggedIn(true);
    accessory->setValidity(0b1, 0b11);
    accessory->setValidityIncompletePolls(-1);
    // The first count argument, 45, caps the number of polls.
    fwup::UpgradeableComponentValidityGetter getter(centre, 45, 1, kFastExchange);
    std::optional<std::tuple<bool, unsigned, unsigned>> result;
    int failures = 0;
    getter.start([&](bool complete, unsigned flags, unsigned mask) { result.emplace(complete, flags, mask); },
                 [&] { ++failures; });

    // The long wait covers all 45 polls.
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }, 20000));
    // After 45 incomplete polls the getter still reports success, with complete false and the last
    // flags and mask, instead of failing.
    EXPECT_EQ(*result, std::make_tuple(false, 0b1u, 0b11u));
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(accessory->requestCount(MessageId::COMPONENT_VALIDITY), 45);
}

TEST_F(DeviceInfoGettersTest, AbortWhileWaitingForThePollTimerEndsSilently)
{
    accessory->setModelNotReadyPolls(100);
    fwup::ProductModelGetter getter(centre, 5, 1000, kFastExchange);
    int calls = 0;
    getter.start([&](unsigned char) { ++calls; }, [&] { ++calls; });
    ASSERT_TRUE(pumpUntil([&] { return accessory->requestCount(MessageId::PRODUCT_MODEL) == 1; }));
    // The first request has been answered not-ready, so the getter is waiting to poll again, with
    // no request outstanding.
    pumpFor(50); // the "not ready" reply arrives; the poll timer runs
    getter.abort();
    pumpFor(150);
    EXPECT_EQ(calls, 0);
    // Neither handler runs and no second request is sent: an abort between polls ends the getter
    // without any call.
    EXPECT_EQ(accessory->requestCount(MessageId::PRODUCT_MODEL), 1);
}

TEST_F(DeviceInfoGettersTest, AbortWithARequestOutstandingFailsThePollingGetterOnce)
{
    accessory->script(MessageId::PRODUCT_MODEL, Answer::MISSING);
    fwup::ProductModelGetter getter(centre, 5, 5, kFastExchange);
    int failures = 0;
    getter.start([](unsigned char) { FAIL(); }, [&] { ++failures; });
    // The request is still outstanding, so abort() fails the getter at once, unlike an abort
    // between polls.
    getter.abort();
    EXPECT_EQ(failures, 1);
    // The unanswered request times out later, but that gives no second failure.
    pumpFor(150);
    EXPECT_EQ(failures, 1);
}

TEST_F(DeviceInfoGettersTest, AStartWhileRunningFailsOnlyTheNewCaller)
{
    LogCapture capture;
    fwup::ProductModelGetter getter(centre, 5, 5, kFastExchange);
    int firstModels = 0;
    int firstFailures = 0;
    int secondFailures = 0;
    getter.start([&](unsigned char) { ++firstModels; }, [&] { ++firstFailures; });
    // The second start fails only its own caller, synchronously, and logs the attempt; the run
    // already in progress is untouched.
    getter.start([](unsigned char) { FAIL(); }, [&] { ++secondFailures; });
    EXPECT_EQ(secondFailures, 1);
    EXPECT_EQ(capture.count(QStringLiteral("Attempt to start while busy")), 1);

    ASSERT_TRUE(pumpUntil([&] { return firstModels > 0; }));
    // The first run still finishes normally after the refused second start.
    EXPECT_EQ(firstFailures, 0);
}

TEST_F(DeviceInfoGettersTest, PollingGettersRefuseEmptyHandlers)
{
    fwup::ProductModelGetter model(centre, 5, 5, kFastExchange);
    fwup::UpgradeableComponentValidityGetter validity(centre, 5, 5, kFastExchange);
    const char *text = "Handler functors can not be null";
    quu::test::expectInvalidArgument([&] { model.start({}, [] {}); }, text);
    quu::test::expectInvalidArgument([&] { model.start([](unsigned char) {}, {}); }, text);
    quu::test::expectInvalidArgument([&] { validity.start({}, [] {}); }, text);
    quu::test::expectInvalidArgument([&] { validity.start([](bool, unsigned, unsigned) {}, {}); }, text);
    // One pump would carry any queued request to the accessory; none arrives, so the refusals
    // happened before anything was sent.
    connection->pump();
    EXPECT_TRUE(accessory->requests().empty());
}

TEST_F(DeviceInfoGettersTest, FilePutOffsetGetterAsksForTheGivenFile)
{
    fwup::FilePutOffsetGetter getter(centre, kFastExchange);
    int failures = 0;
    std::optional<unsigned> offset;
    // The file id is passed as the third argument to start(), after the two handlers.
    getter.start([&](const unsigned &next) { offset = next; }, [&] { ++failures; }, 0x2B49);
    ASSERT_TRUE(pumpUntil([&] { return offset || failures > 0; }));
    EXPECT_EQ(offset, 0u); // nothing stored in that file yet
    EXPECT_EQ(failures, 0);
    // Guards the front() call below when no request was recorded.
    ASSERT_GE(accessory->requests().size(), 1u);
    const auto &request = accessory->requests().front();
    EXPECT_EQ(request.mode, quu::test::MessageMode::GET);
    EXPECT_EQ(request.id, quu::test::MessageId::FILE_PUT);
    // The file id goes out high byte first, the same order composeU16 and splitU16 use.
    EXPECT_EQ(request.body, (std::vector<std::uint8_t>{0x2B, 0x49}));
}

} // namespace

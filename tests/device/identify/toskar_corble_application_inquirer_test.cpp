// The application inquirer against the simulated accessory: the order of its
// questions, the operator login between model and validity, and every way an
// inquiry ends.

#include "device/identify/identification_test_support.h"
#include "device/identify/toskar_corble_application_inquirer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace {

using quu::test::AccessoryTest;
using quu::test::BrundPasswordsInstalled;
using Accessory = quu::test::SimulatedBrundAccessory;
using Answer = Accessory::Answer;
using Details = fwup::ToskarCorbleApplicationInquirer::ApplicationDetails;

constexpr auto kBrund = qysw::corble::ProductTypeId::NORDIC_BLUETOOTH_LE_AUDIO_SINK;


class InquirerTest : public AccessoryTest
{
protected:
    void SetUp() override
    {
        AccessoryTest::SetUp();
        inquirer =
            std::make_unique<fwup::ToskarCorbleApplicationInquirer>(centre, quu::test::fastInquiryTimings());
    }

    void TearDown() override
    {
        inquirer.reset();
        AccessoryTest::TearDown();
    }

    void start()
    {
        inquirer->start(
            kBrund,
            [this](const Details &d) {
                details = d;
                ++successes;
            },
            [this] { ++failures; });
    }

    // Starts an inquiry and pumps until it ends, then a little longer.
    void inquire()
    {
        start();
        pumpUntil([this] { return successes + failures > 0; }, 20000);
        pumpFor(30);
    }

    BrundPasswordsInstalled passwords;
    std::unique_ptr<fwup::ToskarCorbleApplicationInquirer> inquirer;
    std::optional<Details> details;
    int successes = 0;
    int failures = 0;
};

TEST_F(InquirerTest, AsksEveryQuestionInOrderWithTheLoginBeforeTheValidity)
{
    accessory->setSoftwareVersion(2, 5, 9);
    accessory->setHardwareRevision(4);
    accessory->setValidity(0b111, 0b101);
    inquire();

    ASSERT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(details->softwareVersion, fwup::Version(2, 5, 9));
    EXPECT_EQ(details->hardwareRevision, 4);
    EXPECT_EQ(details->serialNumber, QStringLiteral("0123456789abcdef1032547698badcfe"));
    EXPECT_EQ(details->productModel, 2);
    EXPECT_TRUE(details->validityComplete);
    EXPECT_EQ(details->validFlags, 0b111u);
    EXPECT_EQ(details->validMask, 0b101u);
    EXPECT_EQ(accessory->requestIds(),
              (std::vector<std::uint16_t>{Accessory::kSoftwareVersionId, Accessory::kHardwareVersionId,
                                          Accessory::kSerialNumberId, Accessory::kProductModelId,
                                          Accessory::kUserLoginStatusId, Accessory::kUserLoginSessionId,
                                          Accessory::kUserLoginId, Accessory::kComponentValidityId}));
}

TEST_F(InquirerTest, AValidityCheckIncompleteOnEveryPollIsNoFailure)
{
    accessory->setValidityIncompletePolls(-1);
    inquire();
    ASSERT_EQ(successes, 1);
    EXPECT_FALSE(details->validityComplete);
    EXPECT_EQ(accessory->requestCount(Accessory::kComponentValidityId), 45);
}

struct FailureCase
{
    const char *name;
    std::function<void(Accessory &)> setUp;
    // Asked no more once the inquiry has failed.
    std::vector<std::uint16_t> notAsked;
};

class InquirerFailureTest : public InquirerTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(InquirerFailureTest, EndsWithOneFailure)
{
    GetParam().setUp(*accessory);
    inquire();
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(failures, 1);
    for (const std::uint16_t id : GetParam().notAsked)
        EXPECT_EQ(accessory->requestCount(id), 0) << "id " << id;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, InquirerFailureTest,
    ::testing::Values(
        FailureCase{"SoftwareVersionRefused",
                    [](Accessory &a) { a.script(Accessory::kSoftwareVersionId, Answer::ERROR); },
                    {Accessory::kHardwareVersionId}},
        FailureCase{"SerialNumberMissing", [](Accessory &a) { a.script(Accessory::kSerialNumberId, Answer::MISSING); },
                    {Accessory::kProductModelId}},
        FailureCase{"ModelNeverReady", [](Accessory &a) { a.setModelNotReadyPolls(5); },
                    {Accessory::kUserLoginStatusId, Accessory::kComponentValidityId}},
        FailureCase{"ModelInvalid", [](Accessory &a) { a.setModel(255); },
                    {Accessory::kUserLoginStatusId, Accessory::kComponentValidityId}},
        FailureCase{"ModelWithoutPassword", [](Accessory &a) { a.setModel(3); },
                    {Accessory::kUserLoginStatusId, Accessory::kComponentValidityId}},
        FailureCase{"LoginRefused", [](Accessory &a) { a.setPassword(QByteArrayLiteral("TEST-ONLY-WRONGPW")); },
                    {Accessory::kComponentValidityId}},
        FailureCase{"ValidityRefused", [](Accessory &a) { a.script(Accessory::kComponentValidityId, Answer::ERROR); },
                    {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(InquirerTest, AbortWhileTheSerialNumberIsOutstandingCallsNothing)
{
    accessory->script(Accessory::kSerialNumberId, Answer::LATE, 1, 0, 20);
    start();
    ASSERT_TRUE(pumpUntil([&] { return accessory->requestCount(Accessory::kSerialNumberId) == 1; }));
    inquirer->abort();
    pumpFor(80);
    EXPECT_EQ(successes + failures, 0);
    EXPECT_EQ(accessory->requestCount(Accessory::kProductModelId), 0);
}

TEST_F(InquirerTest, AbortDuringTheLoginKeepsTheValidityUnasked)
{
    start();
    ASSERT_TRUE(pumpUntil([&] { return accessory->requestCount(Accessory::kUserLoginStatusId) == 1; }));
    inquirer->abort();
    ASSERT_TRUE(pumpUntil([&] { return accessory->operatorLoggedIn(); }));
    pumpFor(50);
    EXPECT_EQ(successes + failures, 0);
    EXPECT_EQ(accessory->requestCount(Accessory::kComponentValidityId), 0);
}

TEST_F(InquirerTest, AStartWhileRunningFailsOnlyTheNewCaller)
{
    start();
    int secondFailures = 0;
    quu::test::LogCapture log;
    inquirer->start(kBrund, [](const Details &) { FAIL(); }, [&] { ++secondFailures; });
    EXPECT_EQ(secondFailures, 1);
    EXPECT_EQ(log.count(QStringLiteral("Attempt to start inquiring whilst busy.")), 1) << log.joined().toStdString();
    pumpUntil([this] { return successes + failures > 0; });
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
}

TEST_F(InquirerTest, ANewStartResetsTheDetailsOfTheLastInquiry)
{
    inquire();
    ASSERT_EQ(successes, 1);
    accessory->script(Accessory::kSoftwareVersionId, Answer::MISSING);
    start();
    EXPECT_EQ(inquirer->details().serialNumber, QString());
    EXPECT_EQ(inquirer->details().productModel, 0);
    EXPECT_FALSE(inquirer->details().validityComplete);
}

TEST_F(InquirerTest, EmptyHandlersAreRefused)
{
    const char *text = "Handler functors can not be null";
    quu::test::expectInvalidArgument([&] { inquirer->start(kBrund, {}, [] {}); }, text);
    quu::test::expectInvalidArgument([&] { inquirer->start(kBrund, [](const Details &) {}, {}); }, text);
    pumpFor(10);
    EXPECT_TRUE(accessory->requests().empty());
}

} // namespace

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
using quu::test::MessageId;
using Answer = Accessory::Answer;
using Details = fwup::ToskarCorbleApplicationInquirer::ApplicationDetails;

// The product type given to every start of the inquirer.
constexpr auto kBrund = qysw::corble::ProductTypeId::NORDIC_BLUETOOTH_LE_AUDIO_SINK;


class InquirerTest : public AccessoryTest
{
protected:
    // The base SetUp runs first, so the control centre the inquirer is built with already exists.
    void SetUp() override
    {
        AccessoryTest::SetUp();
        inquirer =
            std::make_unique<fwup::ToskarCorbleApplicationInquirer>(centre, quu::test::fastInquiryTimings());
    }

    // The inquirer is destroyed before the base tear-down removes the control centre portal and
    // empties the simulator.
    void TearDown() override
    {
        inquirer.reset();
        AccessoryTest::TearDown();
    }

    // The success handler keeps the details and both handlers count their calls, so tests can
    // check that exactly one outcome was reported.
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
        // Waits up to 20 seconds for either handler; the 30 ms afterwards give a second callback
        // or a stray request time to show.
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
    // The flags and the mask are passed through unchanged into the details.
    accessory->setValidity(0b111, 0b101);
    inquire();

    ASSERT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(details->softwareVersion, fwup::Version(2, 5, 9));
    EXPECT_EQ(details->hardwareRevision, 4);
    // This serial number and model 2 are the accessory's defaults, as this test sets neither.
    EXPECT_EQ(details->serialNumber, QStringLiteral("0123456789abcdef1032547698badcfe"));
    EXPECT_EQ(details->productModel, 2);
    EXPECT_TRUE(details->validityComplete);
    EXPECT_EQ(details->validFlags, 0b111u);
    EXPECT_EQ(details->validMask, 0b101u);
    // The three login requests fall between the product model and the component validity, and no
    // question is asked twice.
    EXPECT_EQ(accessory->requestIds(),
              (std::vector<MessageId>{MessageId::SOFTWARE_VERSION, MessageId::HARDWARE_VERSION,
                                          MessageId::SERIAL_NUMBER, MessageId::PRODUCT_MODEL,
                                          MessageId::USER_LOGIN_STATUS, MessageId::USER_LOGIN_SESSION,
                                          MessageId::USER_LOGIN, MessageId::COMPONENT_VALIDITY}));
}

TEST_F(InquirerTest, AValidityCheckIncompleteOnEveryPollIsNoFailure)
{
    accessory->setValidityIncompletePolls(-1);
    inquire();
    ASSERT_EQ(successes, 1);
    EXPECT_FALSE(details->validityComplete);
    // The inquirer stops polling after 45 validity requests and still reports success, with
    // validityComplete false.
    EXPECT_EQ(accessory->requestCount(MessageId::COMPONENT_VALIDITY), 45);
}

// How the accessory is set up so that the inquiry fails, and the questions that must then never be
// asked.
struct FailureCase
{
    const char *name;
    std::function<void(Accessory &)> setUp;
    // Asked no more once the inquiry has failed.
    std::vector<MessageId> notAsked;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class InquirerFailureTest : public InquirerTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(InquirerFailureTest, EndsWithOneFailure)
{
    GetParam().setUp(*accessory);
    inquire();
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(failures, 1);
    // Each later question has zero requests, so the inquiry stops at the step that failed.
    for (const MessageId id : GetParam().notAsked)
        EXPECT_EQ(accessory->requestCount(id), 0) << "id " << id;
}

// Model 3 has no installed password, since the test passwords cover only models 1 and 2, so the
// login never starts; a wrong accessory password fails at the login, before the validity.
INSTANTIATE_TEST_SUITE_P(
    Failures, InquirerFailureTest,
    ::testing::Values(
        FailureCase{"SoftwareVersionRefused",
                    [](Accessory &a) { a.script(MessageId::SOFTWARE_VERSION, Answer::ERROR); },
                    {MessageId::HARDWARE_VERSION}},
        FailureCase{"SerialNumberMissing", [](Accessory &a) { a.script(MessageId::SERIAL_NUMBER, Answer::MISSING); },
                    {MessageId::PRODUCT_MODEL}},
        FailureCase{"ModelNeverReady", [](Accessory &a) { a.setModelNotReadyPolls(5); },
                    {MessageId::USER_LOGIN_STATUS, MessageId::COMPONENT_VALIDITY}},
        FailureCase{"ModelInvalid", [](Accessory &a) { a.setModel(255); },
                    {MessageId::USER_LOGIN_STATUS, MessageId::COMPONENT_VALIDITY}},
        FailureCase{"ModelWithoutPassword", [](Accessory &a) { a.setModel(3); },
                    {MessageId::USER_LOGIN_STATUS, MessageId::COMPONENT_VALIDITY}},
        FailureCase{"LoginRefused", [](Accessory &a) { a.setPassword(QByteArrayLiteral("TEST-ONLY-WRONGPW")); },
                    {MessageId::COMPONENT_VALIDITY}},
        FailureCase{"ValidityRefused", [](Accessory &a) { a.script(MessageId::COMPONENT_VALIDITY, Answer::ERROR); },
                    {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(InquirerTest, AbortWhileTheSerialNumberIsOutstandingCallsNothing)
{
    // The serial number is answered once, 20 ms late; pumping for 80 ms after the abort lets that
    // answer arrive and shows that it triggers nothing.
    accessory->script(MessageId::SERIAL_NUMBER, Answer::LATE, 1, 0, 20);
    start();
    ASSERT_TRUE(pumpUntil([&] { return accessory->requestCount(MessageId::SERIAL_NUMBER) == 1; }));
    inquirer->abort();
    pumpFor(80);
    EXPECT_EQ(successes + failures, 0);
    EXPECT_EQ(accessory->requestCount(MessageId::PRODUCT_MODEL), 0);
}

TEST_F(InquirerTest, AbortDuringTheLoginKeepsTheValidityUnasked)
{
    start();
    ASSERT_TRUE(pumpUntil([&] { return accessory->requestCount(MessageId::USER_LOGIN_STATUS) == 1; }));
    inquirer->abort();
    // The login exchange already begun still completes at the accessory, yet neither handler runs
    // and the validity is never asked.
    ASSERT_TRUE(pumpUntil([&] { return accessory->operatorLoggedIn(); }));
    pumpFor(50);
    EXPECT_EQ(successes + failures, 0);
    EXPECT_EQ(accessory->requestCount(MessageId::COMPONENT_VALIDITY), 0);
}

TEST_F(InquirerTest, AStartWhileRunningFailsOnlyTheNewCaller)
{
    start();
    int secondFailures = 0;
    quu::test::LogCapture log;
    // The busy start fails at once, before any pumping, and its success handler must never run.
    inquirer->start(kBrund, [](const Details &) { FAIL(); }, [&] { ++secondFailures; });
    EXPECT_EQ(secondFailures, 1);
    EXPECT_EQ(log.count(QStringLiteral("Attempt to start inquiring whilst busy.")), 1) << log.joined().toStdString();
    // The first inquiry runs on untouched to its own success.
    pumpUntil([this] { return successes + failures > 0; });
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
}

TEST_F(InquirerTest, ANewStartResetsTheDetailsOfTheLastInquiry)
{
    inquire();
    ASSERT_EQ(successes, 1);
    // With the software version unanswered, the new inquiry cannot fill any field, so the checks
    // below see only what start itself reset.
    accessory->script(MessageId::SOFTWARE_VERSION, Answer::MISSING);
    start();
    EXPECT_EQ(inquirer->details().serialNumber, QString());
    EXPECT_EQ(inquirer->details().productModel, 0);
    EXPECT_FALSE(inquirer->details().validityComplete);
}

TEST_F(InquirerTest, EmptyHandlersAreRefused)
{
    const char *text = "Handler functors can not be null";
    // An empty handler in either position throws with the same text.
    quu::test::expectInvalidArgument([&] { inquirer->start(kBrund, {}, [] {}); }, text);
    quu::test::expectInvalidArgument([&] { inquirer->start(kBrund, [](const Details &) {}, {}); }, text);
    pumpFor(10);
    // A refused start sends nothing to the accessory.
    EXPECT_TRUE(accessory->requests().empty());
}

} // namespace

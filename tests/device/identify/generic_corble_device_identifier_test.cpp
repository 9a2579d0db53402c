// The generic Corble device identifier against the simulated accessory: the
// product-type check, the burst of four questions, resends of the unanswered
// ones, error replies and the shared retry budget.

#include "device/identify/generic_corble_device_identifier.h"
#include "device/session/paced_session_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using quu::test::LogCapture;
using quu::test::PacedSessionTest;
using Accessory = quu::test::SimulatedBrundAccessory;
using quu::test::MessageId;
using Answer = Accessory::Answer;
using fwup::CorbleDeviceIdentifier;
using qysw::corble::ProductTypeId;

constexpr fwup::CorbleDeviceIdentifierTimings kFastTimings{quu::test::kSessionTimeoutMs, 1};
// The simulated accessory's raw product type 162 is logged under this id's name and 161 under the
// gateway's, as the unaccepted cases below show.
constexpr ProductTypeId kBrund = ProductTypeId::NORDIC_BLUETOOTH_LE_AUDIO_SINK;
// Tests compare the whole warning list with this one entry, so a failed identification must warn
// exactly once.
const QStringList kGiveUpWarning{QStringLiteral("Command retry exceeded, giving up")};

// The requests of an identification that every question answered at once.
const std::vector<MessageId> kAllQuestions{MessageId::PRODUCT_TYPE, MessageId::HARDWARE_VERSION,
                                               MessageId::USER_VERIFICATION_CODE, MessageId::SERIAL_NUMBER,
                                               MessageId::SOFTWARE_VERSION};

// The paced-session base supplies the accessory, the connection and the checks on the requests the
// accessory received.
class GenericIdentifierTest : public PacedSessionTest
{
protected:
    // A new identifier is made on each call, so nothing carries over between calls; by default
    // only kBrund is accepted.
    std::optional<CorbleDeviceIdentifier::Result> identify(const QList<ProductTypeId> &accepted = {kBrund})
    {
        CorbleDeviceIdentifier identifier(accepted, kFastTimings);
        return identifier.identify(*connection);
    }
};

TEST_F(GenericIdentifierTest, ACompleteIdentificationAsksEachQuestionOnceInOrder)
{
    // The serial bytes 0x00 to 0x0F come back as the lowercase hex string 000102…0f, two digits
    // per byte.
    accessory->setSerialNumber({0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                                0x0E, 0x0F});
    accessory->setHardwareRevision(7);
    accessory->setSoftwareVersion(2, 5, 9);
    accessory->setUserVerificationCode(42);
    LogCapture capture;
    CorbleDeviceIdentifier identifier({kBrund}, kFastTimings);
    const std::optional<CorbleDeviceIdentifier::Result> result = identifier.identify(*connection);

    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(identifier.isComplete());
    EXPECT_EQ(result->productType, kBrund);
    EXPECT_EQ(result->hardwareVersion, std::uint8_t{7});
    EXPECT_EQ(result->softwareVersion, fwup::Version(2, 5, 9));
    EXPECT_EQ(result->serialNumber, QStringLiteral("000102030405060708090a0b0c0d0e0f"));
    EXPECT_EQ(result->userVerificationCode, 42u);
    EXPECT_EQ(result->moduleName, std::nullopt);
    // Five requests in exactly this order show that the product type is asked first and each
    // question of the burst once, with no resend.
    expectBareGets(kAllQuestions);
    EXPECT_TRUE(capture.warnings().isEmpty());
    // A single transition from WAIT_FOR_INFS to COMPLETE shows that the burst was waited on only
    // once.
    EXPECT_EQ(capture.count(QStringLiteral("Transition \"WAIT_FOR_INFS\" -> \"COMPLETE\"")), 1);
}

// The user verification code is a credential: the log tells that it came,
// never what it is.
TEST_F(GenericIdentifierTest, TheUserVerificationCodeIsNeverLogged)
{
    // 73519 is 0x11F2F, which is why the log is also searched for 11f2f in either case: the code
    // must appear in neither form.
    constexpr std::uint32_t kCode = 73519;
    accessory->setUserVerificationCode(kCode);
    LogCapture capture;
    const auto result = identify();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->userVerificationCode, kCode);
    EXPECT_EQ(capture.count(QStringLiteral("Received device user verification code")), 1);
    EXPECT_EQ(capture.count(QStringLiteral("73519")), 0) << capture.joined().toStdString();
    EXPECT_FALSE(capture.joined().contains(QStringLiteral("11f2f"), Qt::CaseInsensitive));
}

struct ErrorCase
{
    const char *name;
    MessageId id;
    // Raw error code of the reply: 4 is logged as UNAUTHORISED and 8 as FAILED, while 11 lies past
    // the error names and is logged as ?INVALID_CORBLE_ERROR?.
    std::uint8_t errorCode;
    // Whether the identification completes, and how often the refused
    // question was asked.
    bool completes;
    // One request when the field is dropped at once; four, the first and three retries, when the
    // refusal counts as no answer.
    int requestsOfId;
    // Message expected once for every request of the id; null skips that check.
    const char *log;
};

// Lets googletest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const ErrorCase &c, std::ostream *os)
{
    *os << c.name;
}

class GenericIdentifierErrorTest : public GenericIdentifierTest, public ::testing::WithParamInterface<ErrorCase>
{
};

// A serial number refused as UNAUTHORISED and a refused user verification code
// still complete the identification without that field; any other refusal
// counts as no answer.
TEST_P(GenericIdentifierErrorTest, ErrorReplies)
{
    const ErrorCase &c = GetParam();
    // A count of -1 makes every request of c.id get the error reply with c.errorCode.
    accessory->script(c.id, Answer::ERROR, -1, c.errorCode);
    LogCapture capture;
    const auto result = identify();

    EXPECT_EQ(accessory->requestCount(c.id), c.requestsOfId);
    if (c.log) {
        EXPECT_EQ(capture.count(QString::fromLatin1(c.log)), c.requestsOfId) << capture.joined().toStdString();
    }
    if (!c.completes) {
        EXPECT_EQ(result, std::nullopt);
        EXPECT_EQ(capture.warnings(), kGiveUpWarning);
        return;
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(capture.warnings().isEmpty());
    EXPECT_EQ(result->productType, kBrund);
    // Hardware revision 3 and software 1.4.2 are the simulated accessory's values when the test
    // sets none.
    EXPECT_EQ(result->hardwareVersion, std::uint8_t{3});
    EXPECT_EQ(result->softwareVersion, fwup::Version(1, 4, 2));
    // Only the refused field is absent; every other answer still reaches the result.
    EXPECT_EQ(result->serialNumber.has_value(), c.id != MessageId::SERIAL_NUMBER);
    EXPECT_EQ(result->userVerificationCode.has_value(), c.id != MessageId::USER_VERIFICATION_CODE);
}

// The last three cases use up the retries: a FAILED serial number, a FAILED hardware version and
// even an UNAUTHORISED product type are treated as silence.
INSTANTIATE_TEST_SUITE_P(
    Replies, GenericIdentifierErrorTest,
    ::testing::Values(
        ErrorCase{"SerialNumberUnauthorised", MessageId::SERIAL_NUMBER, 4, true, 1,
                  "The current user does not have permission to request the serial number"},
        ErrorCase{"UserVerificationCodeFailed", MessageId::USER_VERIFICATION_CODE, 8, true, 1,
                  "Received error FAILED for user verification code"},
        ErrorCase{"UserVerificationCodeBeyondTheErrorNames", MessageId::USER_VERIFICATION_CODE, 11, true, 1,
                  "Received error ?INVALID_CORBLE_ERROR? for user verification code"},
        ErrorCase{"SerialNumberFailed", MessageId::SERIAL_NUMBER, 8, false, 4, nullptr},
        ErrorCase{"HardwareVersionFailed", MessageId::HARDWARE_VERSION, 8, false, 4, nullptr},
        ErrorCase{"ProductTypeUnauthorised", MessageId::PRODUCT_TYPE, 4, false, 4, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GenericIdentifierTest, TheUnauthorisedSerialNumberIsLoggedWithTheErrorName)
{
    // Unlike the parameterised case, this checks for the error's name inside the log line rather
    // than the permission message.
    accessory->script(MessageId::SERIAL_NUMBER, Answer::ERROR, -1, 4);
    LogCapture capture;
    ASSERT_TRUE(identify().has_value());
    EXPECT_TRUE(capture.contains(QStringLiteral("Received error UNAUTHORISED for serial number")));
}

TEST_F(GenericIdentifierTest, ASilentDeviceIsAskedItsProductTypeFourTimesEachAfterAFullWait)
{
    // With no count given, the product type is never answered, so the burst is never reached and
    // only product-type requests go out.
    accessory->script(MessageId::PRODUCT_TYPE, Answer::MISSING);
    LogCapture capture;
    CorbleDeviceIdentifier identifier({kBrund}, kFastTimings);
    EXPECT_EQ(identifier.identify(*connection), std::nullopt);
    EXPECT_EQ(identifier.state(), CorbleDeviceIdentifier::ERROR);
    expectBareGets(std::vector<MessageId>(4, MessageId::PRODUCT_TYPE));
    // Each resend waits out the whole answer timeout instead of following the previous request at
    // once.
    expectRequestsAFullWaitApart();
    EXPECT_EQ(capture.warnings(), kGiveUpWarning);
}

// An accepted list, the raw product type the accessory reports against it, and the name the
// identifier logs for that raw value.
struct UnacceptedCase
{
    const char *name;
    QList<ProductTypeId> accepted;
    quu::test::ProductType reported;
    // 200 lies past the product-type names and is logged as ?INVALID_PRODUCT_TYPE_ID?.
    const char *loggedName;
};

void PrintTo(const UnacceptedCase &c, std::ostream *os)
{
    *os << c.name;
}

class GenericIdentifierUnacceptedTest : public GenericIdentifierTest,
                                        public ::testing::WithParamInterface<UnacceptedCase>
{
};

// An answer with a product type outside the list is no answer: the question
// times out until the retries are spent, and nothing else is asked.
TEST_P(GenericIdentifierUnacceptedTest, AnUnacceptedProductTypeEndsInErrorAfterFourRequests)
{
    const UnacceptedCase &c = GetParam();
    accessory->setProductType(c.reported);
    LogCapture capture;
    EXPECT_EQ(identify(c.accepted), std::nullopt);
    expectBareGets(std::vector<MessageId>(4, MessageId::PRODUCT_TYPE));
    // The rejection is logged once per answer: four times, for the first request and the three
    // retries.
    EXPECT_EQ(capture.count(QStringLiteral("Received unexpected device product type ") + QLatin1String(c.loggedName)),
              4);
    EXPECT_EQ(capture.warnings(), kGiveUpWarning);
}

// EmptyList reports 162, kBrund's own value; with an empty list even that type is refused.
INSTANTIATE_TEST_SUITE_P(
    ProductTypes, GenericIdentifierUnacceptedTest,
    ::testing::Values(UnacceptedCase{"OtherProduct", {kBrund}, quu::test::ProductType{161}, "NORDIC_BLUETOOTH_LE_GATEWAY"},
                      UnacceptedCase{"EmptyList", {}, quu::test::ProductType{162}, "NORDIC_BLUETOOTH_LE_AUDIO_SINK"},
                      UnacceptedCase{"BeyondTheNameTable", {kBrund}, quu::test::ProductType{200}, "?INVALID_PRODUCT_TYPE_ID?"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GenericIdentifierTest, AnyTypeOfTheAcceptedListIsAccepted)
{
    accessory->setProductType(quu::test::ProductType{161});
    // The reported gateway type is accepted as the second entry of the list, and the result gives
    // the type the accessory reported rather than the first accepted one.
    const auto result = identify({kBrund, ProductTypeId::NORDIC_BLUETOOTH_LE_GATEWAY});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->productType, ProductTypeId::NORDIC_BLUETOOTH_LE_GATEWAY);
}

// The one question that goes unanswered at first, and how: no reply, a reply after the wait, or a
// malformed reply.
struct ResendCase
{
    const char *name;
    MessageId id;
    Answer answer;
};

void PrintTo(const ResendCase &c, std::ostream *os)
{
    *os << c.name;
}

class GenericIdentifierResendTest : public GenericIdentifierTest, public ::testing::WithParamInterface<ResendCase>
{
};

// Three of the four questions are answered at once, the fourth only after a
// resend: the resend carries that question alone.
TEST_P(GenericIdentifierResendTest, OneUnansweredQuestionIsResentAlone)
{
    // Only the first request of the id gets the scripted answer; a LATE one arrives
    // kLateAnswerDelayMs later, beyond the identifier's wait, and the resend is answered normally.
    accessory->script(GetParam().id, GetParam().answer, 1, 8, quu::test::kLateAnswerDelayMs);
    const auto result = identify();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->serialNumber && result->userVerificationCode && result->hardwareVersion
                && result->softwareVersion);
    std::vector<MessageId> expected = kAllQuestions;
    // The resend is appended after all five first requests, so the questions already answered are
    // never asked again.
    expected.push_back(GetParam().id);
    expectBareGets(expected);
}

INSTANTIATE_TEST_SUITE_P(
    Questions, GenericIdentifierResendTest,
    ::testing::Values(ResendCase{"HardwareVersionMissing", MessageId::HARDWARE_VERSION, Answer::MISSING},
                      ResendCase{"UserVerificationCodeMissing", MessageId::USER_VERIFICATION_CODE, Answer::MISSING},
                      ResendCase{"SerialNumberLateBeyondTheWait", MessageId::SERIAL_NUMBER, Answer::LATE},
                      ResendCase{"SoftwareVersionMalformed", MessageId::SOFTWARE_VERSION, Answer::MALFORMED}),
    [](const auto &info) { return std::string(info.param.name); });

// The product type answered only after the wait: the question is asked again
// and the identification goes on from the answer to the resend.
TEST_F(GenericIdentifierTest, AProductTypeAnsweredBeyondTheWaitIsAskedAgain)
{
    accessory->script(MessageId::PRODUCT_TYPE, Answer::LATE, 1, 8, quu::test::kLateAnswerDelayMs);
    const auto result = identify();
    ASSERT_TRUE(result.has_value());
    std::vector<MessageId> expected = kAllQuestions;
    // The product type is asked twice before the burst, and the burst goes out only once, although
    // a late answer follows the first request.
    expected.insert(expected.begin(), MessageId::PRODUCT_TYPE);
    expectBareGets(expected);
}

// The number of unanswered requests each id gets before it is answered normally.
struct BudgetCase
{
    const char *name;
    int productTypeSilences;
    int softwareVersionSilences;
    bool completes;
};

void PrintTo(const BudgetCase &c, std::ostream *os)
{
    *os << c.name;
}

class GenericIdentifierBudgetTest : public GenericIdentifierTest, public ::testing::WithParamInterface<BudgetCase>
{
};

// Both waits draw on one budget of three retries per identification.
TEST_P(GenericIdentifierBudgetTest, TheRetriesAreSharedByBothWaits)
{
    const BudgetCase &c = GetParam();
    accessory->script(MessageId::PRODUCT_TYPE, Answer::MISSING, c.productTypeSilences);
    accessory->script(MessageId::SOFTWARE_VERSION, Answer::MISSING, c.softwareVersionSilences);
    LogCapture capture;
    EXPECT_EQ(identify().has_value(), c.completes);
    // The product type is answered in every case once its silences are spent, so it is asked one
    // time more than it stays silent.
    EXPECT_EQ(accessory->requestCount(MessageId::PRODUCT_TYPE), c.productTypeSilences + 1);
    EXPECT_EQ(accessory->requestCount(MessageId::SOFTWARE_VERSION),
              c.completes ? c.softwareVersionSilences + 1 : c.softwareVersionSilences);
    EXPECT_EQ(capture.warnings(), c.completes ? QStringList{} : kGiveUpWarning);
}

// ThreeRetriesInAll spends two retries on the product type and one on the burst;
// AllThreeForTheBurst spends all three on the software version, which is then asked four times.
INSTANTIATE_TEST_SUITE_P(Budgets, GenericIdentifierBudgetTest,
                         ::testing::Values(BudgetCase{"ThreeRetriesInAll", 2, 1, true},
                                           BudgetCase{"AFourthRetryIsNotMade", 2, 2, false},
                                           BudgetCase{"AllThreeForTheBurst", 0, 3, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Each identification starts afresh: a field learned before does not survive a
// later refusal, and a failed identification leaves nothing behind.
TEST_F(GenericIdentifierTest, AnIdentificationKeepsNothingOfTheOneBefore)
{
    // The same identifier is used for all four identifications below.
    CorbleDeviceIdentifier identifier({kBrund}, kFastTimings);
    const auto first = identifier.identify(*connection);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(first->userVerificationCode.has_value());

    // Refuses only the next user verification code request, so later identifications get the code
    // again.
    accessory->script(MessageId::USER_VERIFICATION_CODE, Answer::ERROR, 1);
    const auto second = identifier.identify(*connection);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->userVerificationCode, std::nullopt);
    EXPECT_EQ(second->serialNumber, first->serialNumber);

    accessory->setProductType(quu::test::ProductType{161});
    // 161 is not in the accepted list, so this identification fails.
    EXPECT_EQ(identifier.identify(*connection), std::nullopt);
    accessory->setProductType(quu::test::ProductType{162});
    // Clears the requests made so far, so the next check sees only those of the fourth
    // identification.
    accessory->clearRequests();
    const auto fourth = identifier.identify(*connection);
    ASSERT_TRUE(fourth.has_value());
    EXPECT_TRUE(fourth->userVerificationCode.has_value());
    expectBareGets(kAllQuestions);
}

TEST(GenericIdentifierSteps, StateNames)
{
    EXPECT_EQ(CorbleDeviceIdentifier::stateName(CorbleDeviceIdentifier::WAIT_FOR_PRODUCT_TYPE_INF),
              QStringLiteral("WAIT_FOR_PRODUCT_TYPE_INF"));
    // 7 is outside the states, so the placeholder name is returned.
    EXPECT_EQ(CorbleDeviceIdentifier::stateName(7), QStringLiteral("?INVALID_STATE?"));
}

} // namespace

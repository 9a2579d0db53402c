// Feature-flag retrieval against the simulated accessory: the flags taken from
// the reply, error replies, silence and resends.

#include "device/session/feature_flag_retriever.h"
#include "device/session/paced_session_test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using quu::test::LogCapture;
using quu::test::PacedSessionTest;
using Accessory = quu::test::SimulatedBrundAccessory;
using quu::test::MessageId;
using Answer = Accessory::Answer;
using Flags = fwup::FeatureFlagRetriever::Flags;
using fwup::FeatureFlagRetriever;

// Each wait times out after the support header's session time-out, so the four waits of a silent
// device fit in one test.
constexpr fwup::FeatureFlagTimings kFastTimings{quu::test::kSessionTimeoutMs, 1};
// This is the only warning any test here expects, and only the silent-device test expects it; the
// other tests require no warnings at all.
const QStringList kGiveUpWarning{QStringLiteral("Command retry exceeded, giving up")};

// Every test gets a fresh retriever, which runs against the simulated accessory and connection
// that PacedSessionTest sets up.
class FeatureFlagRetrieverTest : public PacedSessionTest
{
protected:
    FeatureFlagRetriever retriever{kFastTimings};
};

// These are the two words the accessory reports for its feature unlocks, together with the flags
// the retriever must derive from them.
struct FlagsCase
{
    std::uint32_t firstWord;
    std::uint32_t secondWord;
    Flags expected;
};

// gtest uses this to label a failing case by its words in hex; the first case prints as "0xF and
// 0x6".
void PrintTo(const FlagsCase &c, std::ostream *os)
{
    *os << std::hex << std::uppercase << "0x" << c.firstWord << " and 0x" << c.secondWord << std::dec;
}

class FeatureFlagValuesTest : public FeatureFlagRetrieverTest, public ::testing::WithParamInterface<FlagsCase>
{
};

// The second word, then both words ANDed; flags of 0 are still flags.
TEST_P(FeatureFlagValuesTest, OneRequestGivesTheSecondWordAndBothWordsAnded)
{
    // The expected flags are {second word, first AND second}. For 15 and 6 that is {6, 15 & 6 =
    // 6}, and for 0 and 6 it is {6, 0}.
    accessory->setFeatureUnlocks(GetParam().firstWord, GetParam().secondWord);
    const std::optional<Flags> flags = retriever.retrieve(*connection);
    // An ASSERT is used here so the test stops before dereferencing an empty optional.
    ASSERT_TRUE(flags.has_value());
    EXPECT_EQ(*flags, GetParam().expected);
    EXPECT_TRUE(retriever.isComplete());
    // A reply that arrives in time gives exactly one bare GET, so no resend is sent.
    expectBareGets({MessageId::FEATURE_UNLOCKS});
}

// In the third case, 0xFFFF0000 AND 0x0F0F0F0F keeps only the upper half of the second word, which
// gives 0x0F0F0000.
INSTANTIATE_TEST_SUITE_P(Replies, FeatureFlagValuesTest,
                         ::testing::Values(FlagsCase{15, 6, {6, 6}}, FlagsCase{0, 6, {6, 0}},
                                           FlagsCase{0xFFFF0000u, 0x0F0F0F0Fu, {0x0F0F0F0Fu, 0x0F0F0000u}}));

TEST_F(FeatureFlagRetrieverTest, AnErrorReplyEndsWithoutFlagsAfterOneRequest)
{
    // An error reply ends the retrieval at once: unlike silence, it gets no resend and no give-up
    // warning.
    accessory->script(MessageId::FEATURE_UNLOCKS, Answer::ERROR, -1, 10);
    LogCapture capture;
    EXPECT_EQ(retriever.retrieve(*connection), std::nullopt);
    EXPECT_EQ(accessory->requestCount(MessageId::FEATURE_UNLOCKS), 1);
    EXPECT_TRUE(capture.warnings().isEmpty());
}

TEST_F(FeatureFlagRetrieverTest, ASilentDeviceIsAskedFourTimesEachAfterAFullWait)
{
    accessory->script(MessageId::FEATURE_UNLOCKS, Answer::MISSING);
    LogCapture capture;
    EXPECT_EQ(retriever.retrieve(*connection), std::nullopt);
    // Once the resends are used up, the retriever ends in ERROR instead of staying busy.
    EXPECT_EQ(retriever.state(), FeatureFlagRetriever::ERROR);
    expectBareGets(std::vector<MessageId>(4, MessageId::FEATURE_UNLOCKS));
    expectRequestsAFullWaitApart();
    EXPECT_EQ(capture.warnings(), kGiveUpWarning);
    // The transition into ERROR must be logged once, not once for each unanswered request.
    EXPECT_EQ(capture.count(QStringLiteral("Transition \"WAIT_FOR_USER_FEATURES\" -> \"ERROR\"")), 1);
}

// The name becomes the test-name suffix; the answer and its count script the failure, and
// expectedRequests is how many GETs it takes to get past it.
struct ResendCase
{
    const char *name;
    Answer answer;
    int times;
    int expectedRequests;
};

void PrintTo(const ResendCase &c, std::ostream *os)
{
    *os << c.name;
}

class FeatureFlagResendTest : public FeatureFlagRetrieverTest, public ::testing::WithParamInterface<ResendCase>
{
};

// Answers that do not arrive within a wait (late, dropped as malformed, or
// missing until the last request) are made up for by resends.
TEST_P(FeatureFlagResendTest, AResendBringsTheFlags)
{
    // A LATE answer arrives three waits after its request, so the resend is answered first.
    // MISSING three times leaves only the fourth and last request answered, which is still before
    // the give-up.
    accessory->script(MessageId::FEATURE_UNLOCKS, GetParam().answer, GetParam().times, 8,
                      quu::test::kLateAnswerDelayMs);
    LogCapture capture;
    EXPECT_EQ(retriever.retrieve(*connection), (Flags{6, 6}));
    EXPECT_EQ(accessory->requestCount(MessageId::FEATURE_UNLOCKS), GetParam().expectedRequests);
    EXPECT_TRUE(capture.warnings().isEmpty());
}

// The lambda names each instance by its case, for example
// Answers/FeatureFlagResendTest.AResendBringsTheFlags/Malformed.
INSTANTIATE_TEST_SUITE_P(Answers, FeatureFlagResendTest,
                         ::testing::Values(ResendCase{"LateBeyondTheWait", Answer::LATE, 1, 2},
                                           ResendCase{"Malformed", Answer::MALFORMED, 1, 2},
                                           ResendCase{"SilentUntilTheFourthRequest", Answer::MISSING, 3, 4}),
                         [](const auto &info) { return std::string(info.param.name); });

// Each retrieval starts from a clean result: flags of an earlier one do not
// survive a refusal.
TEST_F(FeatureFlagRetrieverTest, ARetrievalKeepsNothingOfTheOneBefore)
{
    // The first retrieval gets the accessory's normal reply; only the second one is scripted to
    // fail.
    EXPECT_TRUE(retriever.retrieve(*connection).has_value());
    accessory->script(MessageId::FEATURE_UNLOCKS, Answer::ERROR);
    EXPECT_EQ(retriever.retrieve(*connection), std::nullopt);
}

// A reply taken before the request has been sent does not answer it.
TEST(FeatureFlagRetrieverSteps, AReplyBeforeTheRequestIsIgnored)
{
    // This test uses no connection: the retriever is driven by hand through reset, the reply
    // callback and polls.
    FeatureFlagRetriever retriever(kFastTimings);
    retriever.reset();
    auto early = std::make_unique<qysw::corble::control::FeatureUnlocksCommand>(qysw::corble::control::Mode::INF);
    // The reply is handed over after reset but before any poll.
    retriever.onFeatureUnlocks(std::move(early));
    retriever.poll();
    // Two polls later the retriever is still waiting and still busy, so the early reply was not
    // taken as the answer.
    EXPECT_EQ(retriever.state(), FeatureFlagRetriever::WAIT_FOR_USER_FEATURES);
    retriever.poll();
    EXPECT_EQ(retriever.state(), FeatureFlagRetriever::WAIT_FOR_USER_FEATURES);
    EXPECT_TRUE(retriever.isBusy());
}

TEST(FeatureFlagRetrieverSteps, StateNames)
{
    EXPECT_EQ(FeatureFlagRetriever::stateName(FeatureFlagRetriever::WAIT_FOR_USER_FEATURES),
              QStringLiteral("WAIT_FOR_USER_FEATURES"));
    // Both sides of the valid range, 5 and -1, fall back to the placeholder name.
    EXPECT_EQ(FeatureFlagRetriever::stateName(5), QStringLiteral("?INVALID_STATE?"));
    EXPECT_EQ(FeatureFlagRetriever::stateName(-1), QStringLiteral("?INVALID_STATE?"));
}

} // namespace

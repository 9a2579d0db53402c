/*
 * Tests CorbleCommandExchange for ProductTypeCommand against a real ControlCentre, with FakePeer
 * playing the device. FakePeer drains the frames the centre queues and feeds replies back in
 * through receive. The fixture attaches a RecordingObserver to the centre for the test's lifetime,
 * and recording() turns the three required callbacks into outcome strings, so each test compares
 * plain text. The cases cover which replies count as answers, the number and timing of sends
 * driven by Qt timers while QTest waits, refusals while busy, abort, destruction from inside
 * callbacks, and which of two exchanges hears a reply. Log output is captured and compared line by
 * line.
 */
#include "qysw/protocol/command_exchange.h"

#include "support/bytes.h"
#include "support/notifiers.h"
#include "support/log_capture.h"

#include <QElapsedTimer>
#include <QMetaEnum>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using fwup::CorbleCommandExchange;
using Reason = fwup::CorbleCommandExchangeBase::FailureReason;
using qysw::corble::ControlCentre;
using qysw::corble::ProductTypeId;
using namespace qysw::corble::control;
using quu::test::Bytes;
using quu::test::hex;
using quu::test::LogCapture;
using quu::test::RecordingNotifier;
using quu::test::toHex;

using Exchange = CorbleCommandExchange<ProductTypeCommand>;

// Longest a test waits for an outcome it expects; short timings make the
// real wait a few milliseconds.
constexpr int kWaitLimitMs = 5000;

// Stands in for the device: takes what the control centre would send, and
// answers through the centre as a connection would.
class FakePeer
{
public:
    // Shares ownership of the centre with the fixture and with every exchange the fixture makes.
    explicit FakePeer(std::shared_ptr<ControlCentre> centre)
        : centre_(std::move(centre))
    {
    }

    // Everything queued so far, in sending order; also keeps it in `sent`.
    std::vector<std::string> collect()
    {
        // Takes frames until nextFrame returns false, rendering each as hex text; each pass uses a
        // new buffer so that frames never run together.
        std::vector<std::string> now;
        for (;;) {
            qysw::corble::StdVectorBuffer buffer;
            std::uint8_t frameType = 0;
            if (!centre_->nextFrame(notifier_, frameType, buffer))
                break;
            now.push_back(toHex(Bytes(buffer.data(), buffer.data() + buffer.size())));
        }
        sent.insert(sent.end(), now.begin(), now.end());
        return now;
    }

    std::size_t sentCount()
    {
        // Collects first, so anything queued since the last collect is counted too.
        collect();
        return sent.size();
    }

    void reply(const std::string &message)
    {
        // Hands the raw message straight to the centre's receive.
        const Bytes bytes = hex(message);
        centre_->receive(bytes.data(), bytes.size());
    }

    std::vector<std::string> sent;

private:
    std::shared_ptr<ControlCentre> centre_;
    RecordingNotifier notifier_;
};

// Every line logged so far, as plain strings to compare with the expected lines.
std::vector<std::string> loggedLines(const LogCapture &log)
{
    // Converts the captured QStrings so they can be compared with std::string literals.
    std::vector<std::string> lines;
    for (const QString &line : log.lines())
        lines.push_back(line.toStdString());
    return lines;
}

class CommandExchangeTest : public ::testing::Test
{
protected:
    // The observer is detached in the destructor body, before any member is destroyed, so the
    // centre never keeps a pointer to a dead observer.
    CommandExchangeTest() { centre->setObserver(&observer); }
    ~CommandExchangeTest() override { centre->setObserver(nullptr); }

    std::unique_ptr<Exchange> makeExchange(std::uint32_t maxAttempts, std::int64_t firstMs, std::int64_t retryMs)
    {
        // The arguments are the attempt count, the wait after the first send and the wait after
        // each resend, in milliseconds.
        return std::make_unique<Exchange>(centre, maxAttempts, firstMs, retryMs);
    }

    // Callbacks that record the outcome as text: "type 162" or a reason name.
    Exchange::ExchangeCallbacks recording(std::vector<std::string> &outcomes)
    {
        // The lambdas hold outcomes by reference, so the vector must outlive every use of these
        // callbacks. makeRequest builds a new GET each time it is called.
        Exchange::ExchangeCallbacks callbacks;
        callbacks.makeRequest = [] { return std::make_unique<ProductTypeCommand>(Mode::GET); };
        callbacks.onResponse = [&outcomes](const ProductTypeCommand &c) {
            outcomes.push_back("type " + std::to_string(static_cast<unsigned>(c.productType)));
        };
        callbacks.onFailure = [&outcomes](Reason r) { outcomes.push_back(reasonName(r)); };
        return callbacks;
    }

    // Uses Qt's meta-enum, so names equal the enum keys, such as "TIMEOUT".
    static std::string reasonName(Reason r) { return QMetaEnum::fromType<Reason>().valueToKey(int(r)); }

    // Runs the Qt event loop until the condition holds or 5000 ms pass; the exchange's timers can
    // only fire inside such waits.
    static bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, kWaitLimitMs); }

    quu::test::RecordingObserver observer;
    std::shared_ptr<ControlCentre> centre = std::make_shared<ControlCentre>();
    // Declared after centre, so it is built from an already constructed centre.
    FakePeer peer{centre};
    std::vector<std::string> outcomes;
};

// The tests expect kTypeReply to report "type 162" and kOtherTypeReply to report "type 161".
const char *const kTypeReply = "82 00 14 00 A2 00 00 00 00";
const char *const kOtherTypeReply = "82 00 14 00 A1 00 00 00 00";

// --- answers ----------------------------------------------------------------------

TEST_F(CommandExchangeTest, InfAnswerEndsTheTransaction)
{
    // Timeouts of 1000 ms never fire during this synchronous test, so only replies decide the
    // outcome.
    auto exchange = makeExchange(3, 1000, 1000);
    exchange->start(recording(outcomes));
    // start sends the first request before it returns.
    EXPECT_EQ(peer.collect(), (std::vector<std::string>{"02 00 14"}));
    peer.reply(kTypeReply);
    // The answer is delivered inside receive, with no event loop needed.
    EXPECT_EQ(outcomes, (std::vector<std::string>{"type 162"}));

    // Idle again: a second answer is ignored and a new start is accepted.
    peer.reply(kTypeReply);
    // The second reply came while the exchange was idle and was dropped; the new start is accepted
    // and sends again.
    exchange->start(recording(outcomes));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"type 162"}));
    EXPECT_EQ(peer.collect(), (std::vector<std::string>{"02 00 14"}));
}

TEST_F(CommandExchangeTest, ErrAnswerEndsWithItsFailureReason)
{
    struct Case
    {
        const char *reply;
        const char *reason;
        const char *logLine;
    };
    // Only the UNAUTHORISED case gets its own reason; every other ERR reply, including the short
    // ones and one with an unknown error, ends as CORBLE_ERROR with one log line naming the error.
    const Case cases[] = {
        {"C2 00 14 04 02 00 00 00 00", "UNAUTHORISED", "\"Received error UNAUTHORISED to Product Type\""},
        {"C2 00 14 00 02 00 00 00 00", "CORBLE_ERROR", "\"Received error NONE to Product Type\""},
        {"C2 00 14 02", "CORBLE_ERROR", "\"Received error PARAMETER to Product Type\""},
        {"C2 00 14", "CORBLE_ERROR", "\"Received error NONE to Product Type\""},
        {"C2 00 14 0B 02 00 00 00 00", "CORBLE_ERROR",
         "\"Received error ?INVALID_CORBLE_ERROR? to Product Type\""},
    };
    // One exchange serves every case, since each ERR leaves it idle for the next start.
    auto exchange = makeExchange(3, 1000, 1000);
    for (const Case &c : cases) {
        outcomes.clear();
        // The capture is scoped to one case, so each case sees only its own line.
        LogCapture log;
        exchange->start(recording(outcomes));
        peer.reply(c.reply);
        EXPECT_EQ(outcomes, (std::vector<std::string>{c.reason})) << c.reply;
        EXPECT_EQ(loggedLines(log), (std::vector<std::string>{c.logLine})) << c.reply;
    }
}

TEST_F(CommandExchangeTest, GetOrSetWithTheIdIsNoAnswer)
{
    auto exchange = makeExchange(1, 1000, 1000);
    exchange->start(recording(outcomes));
    // Per the test's name, the GET and SET echoes do not end the transaction; only the INF reply
    // does.
    peer.reply("02 00 14");
    peer.reply("42 00 14");
    EXPECT_TRUE(outcomes.empty());
    peer.reply(kTypeReply);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"type 162"}));
}

// INF replies that the transaction's isAnswer refuses are no answers: they do
// not hold off the response timer (refused replies keep coming while it runs),
// trigger no resend and log nothing, so the transaction times out exactly as
// in silence. An accepted INF and an ERR still end it.
TEST_F(CommandExchangeTest, RepliesThatIsAnswerRefusesLeaveTheTransactionRunning)
{
    std::vector<std::string> asked;
    // isAnswer records each reply it is offered and accepts only type 162.
    const auto only162 = [this, &asked] {
        auto callbacks = recording(outcomes);
        callbacks.isAnswer = [&asked](const ProductTypeCommand &c) {
            asked.push_back("type " + std::to_string(static_cast<unsigned>(c.productType)));
            return c.productType == ProductTypeId{162};
        };
        return callbacks;
    };

    LogCapture log;
    auto exchange = makeExchange(2, 40, 40);
    exchange->start(only162());
    // The refused reply is sent again on every poll until an outcome appears; the result is still
    // TIMEOUT after two sends, the same as silence.
    ASSERT_TRUE(waitFor([&] {
        peer.reply(kOtherTypeReply);
        return !outcomes.empty();
    }));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"TIMEOUT"}));
    EXPECT_EQ(peer.sentCount(), 2u);
    EXPECT_EQ(loggedLines(log), (std::vector<std::string>{
                                    "Timed out waiting for reseponse to  Product Type",
                                    "Resending.",
                                    "Timed out waiting for reseponse to  Product Type",
                                    "Giving Up.",
                                }));
    ASSERT_FALSE(asked.empty());
    // The last reply offered was type 161, which shows that refused replies did reach isAnswer.
    EXPECT_EQ(asked.back(), "type 161");

    // Refused, then accepted: the accepted one is the answer.
    outcomes.clear();
    asked.clear();
    // Reassigning destroys the previous exchange before the new one is used.
    exchange = makeExchange(3, 1000, 1000);
    exchange->start(only162());
    peer.reply(kOtherTypeReply);
    EXPECT_TRUE(outcomes.empty());
    peer.reply("02 00 14"); // a GET is not offered to isAnswer
    peer.reply(kTypeReply);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"type 162"}));
    // Only the two INF replies were offered to isAnswer.
    EXPECT_EQ(asked, (std::vector<std::string>{"type 161", "type 162"}));

    // An ERR ends the transaction whatever isAnswer would say.
    outcomes.clear();
    exchange->start(only162());
    peer.reply(kOtherTypeReply);
    // The ERR ends the transaction, although isAnswer would refuse type 161.
    peer.reply("C2 00 14 02");
    EXPECT_EQ(outcomes, (std::vector<std::string>{"CORBLE_ERROR"}));
}

TEST_F(CommandExchangeTest, NothingIsDeliveredFromInsideStart)
{
    // With zero timeouts the failure still arrives only from the event loop and never inside
    // start; the reply sent before start reaches no one.
    auto exchange = makeExchange(1, 0, 0);
    peer.reply(kTypeReply); // before any start: nobody listens yet
    exchange->start(recording(outcomes));
    EXPECT_TRUE(outcomes.empty());
    ASSERT_TRUE(waitFor([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"TIMEOUT"}));
}

// --- timeouts and resends --------------------------------------------------------------

TEST_F(CommandExchangeTest, SendsMaxAttemptsTimesThenTimesOut)
{
    struct Case
    {
        std::uint32_t maxAttempts;
        std::size_t sends;
    };
    // An attempt count of 0 still sends once, the same as 1.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{10, 10}}) {
        outcomes.clear();
        peer.sent.clear();
        auto exchange = makeExchange(c.maxAttempts, 1, 1);
        exchange->start(recording(outcomes));
        ASSERT_TRUE(waitFor([&] { return !outcomes.empty(); })) << c.maxAttempts;
        EXPECT_EQ(outcomes, (std::vector<std::string>{"TIMEOUT"}));
        // peer.sent was cleared above, so this counts only this case's sends.
        EXPECT_EQ(peer.sentCount(), c.sends) << c.maxAttempts;
    }
}

TEST_F(CommandExchangeTest, FirstSendWaitsFirstTimeoutAndResendsWaitRetryTimeout)
{
    // Lower bounds only (timers never fire much early): with F and R far
    // apart, swapping them or using one for all sends ends far too soon.
    struct Case
    {
        std::int64_t firstMs;
        std::int64_t retryMs;
    };
    // With 5/60, the three waits total 5 + 2*60 = 125 ms, or a floor of 112 ms. Swapping the
    // values gives 60 + 2*5 = 70 ms, and using 5 ms for every wait gives 15 ms, so both fail the
    // bound.
    for (const Case c : {Case{5, 60}, Case{60, 5}}) {
        outcomes.clear();
        auto exchange = makeExchange(3, c.firstMs, c.retryMs);
        QElapsedTimer clock;
        clock.start();
        exchange->start(recording(outcomes));
        ASSERT_TRUE(waitFor([&] { return !outcomes.empty(); }));
        // Three attempts mean the first wait plus two retry waits.
        const std::int64_t expectedMs = c.firstMs + 2 * c.retryMs;
        EXPECT_GE(clock.elapsed(), expectedMs * 9 / 10) << c.firstMs << "/" << c.retryMs;
    }
}

TEST_F(CommandExchangeTest, TimeoutLogLines)
{
    LogCapture log;
    // Two attempts: one timeout and resend, then a second timeout and give up.
    auto exchange = makeExchange(2, 1, 1);
    exchange->start(recording(outcomes));
    ASSERT_TRUE(waitFor([&] { return !outcomes.empty(); }));
    EXPECT_EQ(loggedLines(log), (std::vector<std::string>{
                                       "Timed out waiting for reseponse to  Product Type",
                                       "Resending.",
                                       "Timed out waiting for reseponse to  Product Type",
                                       "Giving Up.",
                                   }));
}

TEST_F(CommandExchangeTest, LateReplyAfterAResendEndsTheTransaction)
{
    auto exchange = makeExchange(5, 5, 5);
    exchange->start(recording(outcomes));
    // Waits for at least two sends, so the reply lands after a resend.
    ASSERT_TRUE(waitFor([&] { return peer.sentCount() >= 2; }));
    // The answer to the first send arrives after the resend.
    peer.reply(kTypeReply);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"type 162"}));
    // The answer to the resend finds the exchange idle; no timer is left.
    peer.reply(kOtherTypeReply);
    // Several 5 ms periods pass, and no TIMEOUT follows, so no timer survived the answer.
    QTest::qWait(20);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"type 162"}));
}

TEST_F(CommandExchangeTest, SecondAnswerIsTakenByATransactionStartedInTheCallback)
{
    auto exchange = makeExchange(5, 5, 5);
    auto callbacks = recording(outcomes);
    // The original recorder is kept, so the wrapper can record first and then restart once.
    const auto record = callbacks.onResponse;
    bool restarted = false;
    callbacks.onResponse = [&](const ProductTypeCommand &c) {
        record(c);
        if (!restarted) {
            restarted = true;
            exchange->start(recording(outcomes));
        }
    };
    exchange->start(callbacks);
    ASSERT_TRUE(waitFor([&] { return peer.sentCount() >= 2; }));
    peer.reply(kTypeReply);
    peer.reply(kOtherTypeReply);
    // The second reply goes to the transaction started inside onResponse, hence "type 161".
    EXPECT_EQ(outcomes, (std::vector<std::string>{"type 162", "type 161"}));
}

TEST_F(CommandExchangeTest, LateAnswerAfterTimeoutOrAbortIsIgnoredUntilTheNextStart)
{
    auto exchange = makeExchange(1, 1, 1);
    exchange->start(recording(outcomes));
    ASSERT_TRUE(waitFor([&] { return !outcomes.empty(); }));
    // This reply arrives after the TIMEOUT and is dropped; the following start and abort report
    // ABORTED at once, and the reply after the abort is dropped too.
    peer.reply(kTypeReply);
    exchange->start(recording(outcomes));
    exchange->abort();
    peer.reply(kTypeReply);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"TIMEOUT", "ABORTED"}));

    // A late answer is taken by whatever transaction runs when it comes.
    exchange->start(recording(outcomes));
    peer.reply(kOtherTypeReply);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"TIMEOUT", "ABORTED", "type 161"}));
}

TEST_F(CommandExchangeTest, RestartFromOnResponseArmsTheFirstTimeout)
{
    // A retry timeout far beyond the wait limit: only the first timeout can
    // end the second transaction in time.
    auto exchange = makeExchange(1, 5, 10 * kWaitLimitMs);
    auto callbacks = recording(outcomes);
    callbacks.onResponse = [&](const ProductTypeCommand &) {
        // start succeeds from inside onResponse, so the exchange is already idle there; the new
        // transaction sends before "first done" is recorded.
        exchange->start(recording(outcomes));
        outcomes.push_back("first done");
    };
    exchange->start(callbacks);
    peer.collect();
    peer.reply(kTypeReply);
    // The restart queued exactly one request.
    EXPECT_EQ(peer.collect(), (std::vector<std::string>{"02 00 14"}));
    ASSERT_TRUE(waitFor([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"first done", "TIMEOUT"}));
}

TEST_F(CommandExchangeTest, MakeRequestIsAskedForEverySend)
{
    auto exchange = makeExchange(3, 1, 1);
    auto callbacks = recording(outcomes);
    int calls = 0;
    // The first call yields no request, so that attempt sends nothing. Setting channel to the call
    // count makes the two sent frames differ.
    callbacks.makeRequest = [&calls]() -> std::unique_ptr<ProductTypeCommand> {
        if (++calls == 1)
            return nullptr;
        auto request = std::make_unique<ProductTypeCommand>(Mode::GET);
        request->channel = static_cast<std::uint8_t>(calls); // tells the sends apart
        return request;
    };
    exchange->start(callbacks);
    // Nothing was sent on the first attempt, yet the exchange still waits and resends.
    EXPECT_TRUE(peer.collect().empty());
    ASSERT_TRUE(waitFor([&] { return !outcomes.empty(); }));
    // makeRequest is called once per attempt, 3 in all, even though only two frames went out.
    EXPECT_EQ(calls, 3);
    peer.collect();
    EXPECT_EQ(peer.sent, (std::vector<std::string>{"02 00 14", "03 00 14"}));
}

TEST_F(CommandExchangeTest, RequestsThatNeverComeEndInTimeout)
{
    auto exchange = makeExchange(2, 1, 1);
    auto callbacks = recording(outcomes);
    // With every request missing the exchange sends nothing and still ends in TIMEOUT.
    callbacks.makeRequest = [] { return std::unique_ptr<ProductTypeCommand>(); };
    exchange->start(callbacks);
    ASSERT_TRUE(waitFor([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"TIMEOUT"}));
    EXPECT_EQ(peer.sentCount(), 0u);
}

// --- refusals, abort and destruction -----------------------------------------------

TEST_F(CommandExchangeTest, EmptyCallbackThrowsEvenWhileBusy)
{
    auto exchange = makeExchange(1, 1000, 1000);
    // Each pass clears one of the three required callbacks; start throws std::invalid_argument
    // with this message and sends nothing.
    for (int missing = 0; missing < 3; ++missing) {
        auto callbacks = recording(outcomes);
        if (missing == 0)
            callbacks.makeRequest = nullptr;
        else if (missing == 1)
            callbacks.onResponse = nullptr;
        else
            callbacks.onFailure = nullptr;
        try {
            exchange->start(callbacks);
            ADD_FAILURE() << "no exception, callback " << missing;
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "Handler functor can not be null");
        }
    }
    EXPECT_EQ(peer.sentCount(), 0u);

    exchange->start(recording(outcomes));
    auto empty = recording(outcomes);
    empty.onResponse = nullptr;
    // Even while a transaction runs, an empty callback throws instead of reporting BUSY, and the
    // running transaction reports nothing.
    EXPECT_THROW(exchange->start(empty), std::invalid_argument);
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(CommandExchangeTest, StartWhileBusyIsRefusedAndTheRunningOneGoesOn)
{
    auto exchange = makeExchange(1, 1000, 1000);
    std::vector<std::string> refused;
    exchange->start(recording(outcomes));
    LogCapture log;
    auto second = recording(refused);
    // The first refusal starts again from inside onFailure and is refused a second time; that
    // second set of callbacks does not restart, so refusals stop at two.
    second.onFailure = [&](Reason r) {
        refused.push_back(reasonName(r));
        // Starting again from the refusal meets the same running transaction.
        if (refused.size() == 1)
            exchange->start(recording(refused));
    };
    exchange->start(second);
    EXPECT_EQ(refused, (std::vector<std::string>{"BUSY", "BUSY"}));
    EXPECT_EQ(loggedLines(log),
              (std::vector<std::string>{"Attempt to start while busy", "Attempt to start while busy"}));
    // Only the running transaction's request was ever sent.
    EXPECT_EQ(peer.sentCount(), 1u);

    // abort reports ABORTED to the running transaction alone; the second abort finds it idle and
    // reports nothing.
    exchange->abort();
    EXPECT_EQ(outcomes, (std::vector<std::string>{"ABORTED"}));
    EXPECT_EQ(refused.size(), 2u);
    exchange->abort();
    EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(CommandExchangeTest, DestroyingABusyExchangeIsSilentAndFreesTheId)
{
    auto exchange = makeExchange(1, 1, 1);
    exchange->start(recording(outcomes));
    // Destroying a busy exchange calls no callback, and no TIMEOUT fires in the following 10 ms;
    // the later reply reaches the observer as unhandled.
    exchange.reset();
    QTest::qWait(10);
    peer.reply(kTypeReply);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(observer.unhandled, (std::vector<std::uint16_t>{0x14}));
}

TEST_F(CommandExchangeTest, CallbackMayDestroyTheExchange)
{
    std::unique_ptr<Exchange> exchange = makeExchange(1, 1, 1);
    auto callbacks = recording(outcomes);
    const auto recordFailure = callbacks.onFailure;
    const auto recordResponse = callbacks.onResponse;
    // The exchange is destroyed first and the outcome recorded after, so the callbacks hold copies
    // of the original recorders and not the callbacks object.
    callbacks.onFailure = [&, recordFailure](Reason r) {
        exchange.reset();
        recordFailure(r);
    };
    callbacks.onResponse = [&, recordResponse](const ProductTypeCommand &c) {
        exchange.reset();
        recordResponse(c);
    };

    exchange->start(callbacks);
    ASSERT_TRUE(waitFor([&] { return !outcomes.empty(); }));
    EXPECT_EQ(exchange, nullptr);

    // The same callbacks are reused; this time the exchange is destroyed inside onResponse, called
    // from receive.
    exchange = makeExchange(1, 1000, 1000);
    exchange->start(callbacks);
    peer.reply(kTypeReply);
    EXPECT_EQ(exchange, nullptr);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"TIMEOUT", "type 162"}));
}

TEST_F(CommandExchangeTest, OnlyTheLastStartedExchangeOfAClassHearsAnswers)
{
    auto first = makeExchange(1, 1000, 1000);
    auto second = makeExchange(1, 1000, 1000);
    std::vector<std::string> secondOutcomes;
    first->start(recording(outcomes));
    second->start(recording(secondOutcomes));
    // Both exchanges use the same command class, and only the one started last gets the reply.
    peer.reply(kTypeReply);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(secondOutcomes, (std::vector<std::string>{"type 162"}));

    first.reset(); // takes the id away from the second one as well
    second->start(recording(secondOutcomes));
    second.reset();
    peer.reply(kTypeReply);
    // With both exchanges gone, the reply falls to the observer as unhandled.
    EXPECT_EQ(observer.unhandled, (std::vector<std::uint16_t>{0x14}));
}

TEST_F(CommandExchangeTest, ChunkedFilePutRestartsFromOnResponse)
{
    using FilePut = FilePutLpdCommand<LpdVector<unsigned short>>;
    CorbleCommandExchange<FilePut> exchange(centre, 3, 1000, 1000);
    std::vector<std::uint32_t> acknowledged;
    // Each response starts the next chunk from inside onResponse at the offset the reply
    // acknowledges, and stops once that offset reaches 4. Two 2-byte chunks are sent, at offsets 0
    // and 2, which are acknowledged as 2 and 4.
    std::function<void(std::uint32_t)> putChunk = [&](std::uint32_t offset) {
        CorbleCommandExchange<FilePut>::ExchangeCallbacks callbacks;
        callbacks.makeRequest = [offset] {
            auto request = std::make_unique<FilePut>(Mode::SET);
            request->fileId = 0x2B49;
            request->offset = offset;
            request->data = {0xAA, 0xBB};
            return request;
        };
        callbacks.onResponse = [&](const FilePut &reply) {
            acknowledged.push_back(reply.offset);
            if (reply.offset < 4)
                putChunk(reply.offset);
        };
        callbacks.onFailure = [&](Reason r) { outcomes.push_back(reasonName(r)); };
        exchange.start(callbacks);
    };
    putChunk(0);
    EXPECT_EQ(peer.collect(), (std::vector<std::string>{"42 00 4E 2B 49 00 00 00 00 00 02 AA BB"}));
    peer.reply("82 00 4E 2B 49 00 00 00 02 00 00");
    EXPECT_EQ(peer.collect(), (std::vector<std::string>{"42 00 4E 2B 49 00 00 00 02 00 02 AA BB"}));
    peer.reply("82 00 4E 2B 49 00 00 00 04 00 00");
    EXPECT_EQ(acknowledged, (std::vector<std::uint32_t>{2, 4}));
    // After the acknowledgement of offset 4 no further request is queued.
    EXPECT_TRUE(peer.collect().empty());
    EXPECT_TRUE(outcomes.empty());
}

TEST(CommandExchangeMetaTest, ReasonsAndClassNameAreKnownToTheMetaObjectSystem)
{
    const QMetaEnum reasons = QMetaEnum::fromType<Reason>();
    const char *expected[] = {"ABORTED", "BUSY", "CORBLE_ERROR", "TIMEOUT", "UNAUTHORISED"};
    // Five keys, listed in value order 0 to 4.
    ASSERT_EQ(reasons.keyCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(reasons.valueToKey(i), expected[i]);

    Exchange exchange(std::make_shared<ControlCentre>(), 1, 1, 1);
    // metaObject reports the base class name, and the exchange is built with no QObject parent.
    EXPECT_STREQ(exchange.metaObject()->className(), "fwup::CorbleCommandExchangeBase");
    EXPECT_EQ(exchange.parent(), nullptr);
}

} // namespace

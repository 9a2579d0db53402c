/*
 * Exercises ControlCentre's receive path, handler registration and outgoing queues through its
 * public interface. The RecordingObserver logs what the centre reports, and the test hooks append
 * to the same log, so the order of events can be checked. An incoming message first passes a
 * length check and a channel check, then goes to the intercept hook, then to the handler
 * registered for its channel and id, or to the fallback when none is registered. Handlers take
 * ownership of the decoded command, may change registrations while they run, and may queue
 * outgoing commands that nextFrame hands out one frame at a time.
 */
#include "qysw/protocol/control_centre.h"

#include "qysw/protocol/commands.h"
#include "support/bytes.h"
#include "support/notifiers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qysw::corble::ControlCentre;
using qysw::corble::ProductTypeId;
using qysw::corble::StdVectorBuffer;
using namespace qysw::corble::control;
using quu::test::Bytes;
using quu::test::hex;
using quu::test::RecordingNotifier;
using quu::test::RecordingObserver;
using quu::test::toHex;

// A command on channel 6, to show that channels keep separate handlers.
struct ChannelSixCommand : CommandHeader
{
    // Shares the id 0x14 with ProductTypeCommand; only the channel differs.
    static constexpr std::uint16_t messageId = 0x14;
    static constexpr std::uint8_t messageChannel = 6;
    explicit ChannelSixCommand(Mode m)
        : CommandHeader(m, messageChannel, messageId)
    {
    }
    // No body fields in any mode, so an empty body decodes without error.
    template <class Self, class Visitor>
    static void visitBody(Self &, Mode, Visitor &)
    {
    }
};

class ControlCentreTest : public ::testing::Test
{
protected:
    // Set before any test body runs, so reports from the first receive are logged.
    ControlCentreTest() { centre.setObserver(&observer); }

    void receive(const std::string &message)
    {
        const Bytes bytes = hex(message);
        centre.receive(bytes.data(), bytes.size());
    }

    ControlCentre::RawHandler recordingHook(const std::string &name, bool result)
    {
        // Logs name, mode, channel and id in decimal (0x14 shows as 20), plus the raw body bytes,
        // then returns the fixed result to the centre.
        return [this, name, result](Mode mode, std::uint8_t channel, std::uint16_t id, const std::uint8_t *body,
                                    std::size_t length) {
            observer.log.push_back(name + " " + modeName(mode) + " " + std::to_string(channel) + " "
                                   + std::to_string(id) + " [" + toHex(Bytes(body, body + length)) + "]");
            return result;
        };
    }

    // Registers a ProductTypeCommand handler that keeps what it received.
    void keepProductTypes()
    {
        // The handler takes ownership of the decoded command and moves it into received, so its
        // fields can be checked after receive returns.
        centre.setHandler<ProductTypeCommand>([this](std::unique_ptr<ProductTypeCommand> &&c) {
            observer.log.push_back("handler");
            received.push_back(std::move(c));
        });
    }

    // Drains the queues; returns the messages in the order they leave.
    std::vector<std::string> drain()
    {
        std::vector<std::string> out;
        for (;;) {
            // A new buffer per frame, so each entry holds exactly one message.
            StdVectorBuffer buffer;
            std::uint8_t frameType = 0x00;
            // Returns false once nothing is queued, which ends the loop.
            if (!centre.nextFrame(notifier, frameType, buffer))
                return out;
            // Every frame drained here is expected to carry frame type 0xFF.
            EXPECT_EQ(frameType, 0xFF);
            out.push_back(toHex(Bytes(buffer.data(), buffer.data() + buffer.size())));
        }
    }

    RecordingNotifier notifier;
    RecordingObserver observer;
    ControlCentre centre;
    std::vector<std::unique_ptr<ProductTypeCommand>> received;
};

// --- receiving ------------------------------------------------------------------

TEST_F(ControlCentreTest, MessageShorterThanAHeaderIsMalformed)
{
    // Two bytes leave the id incomplete, and a null pointer with zero length has nothing at all;
    // both are reported as malformed and reach neither the handler nor the fallback.
    keepProductTypes();
    centre.setFallback(recordingHook("fallback", false));
    receive("02 00");
    centre.receive(nullptr, 0);
    EXPECT_EQ(observer.log, (std::vector<std::string>{"malformed", "malformed"}));
}

TEST_F(ControlCentreTest, ChannelAboveSixIsRefusedBeforeAnyHook)
{
    centre.setIntercept(recordingHook("intercept", false));
    centre.setFallback(recordingHook("fallback", false));
    // The low six bits of byte 0 are the channel, so 07 gives 7 and 3F gives 63; both are reported
    // without calling intercept or fallback.
    receive("07 00 14");
    receive("3F 00 14");
    EXPECT_EQ(observer.log, (std::vector<std::string>{"badChannel 7", "badChannel 63"}));
}

TEST_F(ControlCentreTest, ChannelSixReachesInterceptHandlerAndFallback)
{
    centre.setIntercept(recordingHook("intercept", false));
    centre.setFallback(recordingHook("fallback", false));
    // Id 0x15 has no handler on channel 6, so after the declining intercept it goes to the
    // fallback, raw body included.
    receive("06 00 15 AB");
    int calls = 0;
    centre.setHandler<ChannelSixCommand>([&calls](std::unique_ptr<ChannelSixCommand> &&c) {
        EXPECT_EQ(c->channel, 6);
        ++calls;
    });
    // Id 0x14 now has a handler; the intercept still sees the message first, and the fallback is
    // not called.
    receive("06 00 14");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(observer.log, (std::vector<std::string>{"intercept GET 6 21 [AB]", "fallback GET 6 21 [AB]",
                                                      "intercept GET 6 20 []"}));
}

TEST_F(ControlCentreTest, InfReplyReachesItsHandlerWithAllFields)
{
    keepProductTypes();
    // INF body 00 A2 00 01 00 02: product type 0x00A2, then words 1 and 2.
    receive("82 00 14 00 A2 00 01 00 02");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]->mode, Mode::INF);
    EXPECT_EQ(received[0]->productType, ProductTypeId{0x00A2});
    EXPECT_EQ(received[0]->secondWord, 1);
    EXPECT_EQ(received[0]->thirdWord, 2);
}

TEST_F(ControlCentreTest, ShortBodyIsMalformedForEveryModeButErr)
{
    keepProductTypes();
    // An INF body one byte short of the three words, then a SET logout with no body where one byte
    // is expected; both are malformed and no handler runs.
    receive("82 00 14 00 A2 00 01");
    centre.setHandler<UserLogoutCommand>([](std::unique_ptr<UserLogoutCommand> &&) { ADD_FAILURE(); });
    receive("42 00 53");
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(observer.log, (std::vector<std::string>{"malformed", "malformed"}));
}

TEST_F(ControlCentreTest, ErrReplyIsDeliveredEvenWithAShortHeader)
{
    keepProductTypes();
    // 08 is FAILED with no inner mode, and the second message has no error byte at all; both still
    // reach the handler, unread fields keep their defaults and nothing is reported as malformed.
    receive("C2 00 14 08");
    receive("C2 00 14");
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0]->mode, Mode::ERR);
    EXPECT_EQ(received[0]->error, CorbleError::FAILED);
    EXPECT_EQ(received[0]->innerMode, Mode::ERR);
    EXPECT_EQ(received[1]->error, CorbleError::NONE);
    EXPECT_EQ(observer.log, (std::vector<std::string>{"handler", "handler"}));
}

TEST_F(ControlCentreTest, OtherChannelGoesToFallbackOrIsUnhandled)
{
    keepProductTypes();
    // 0x80 is INF on channel 0, which has no handler for id 0x14 although channel 2 does, so with
    // no fallback the centre reports it unhandled.
    receive("80 00 14 00 A2 00 01 00 02");
    centre.setFallback(recordingHook("fallback", true));
    // With a fallback set, a message with no handler goes there and nothing is reported.
    receive("80 00 14 00 A2");
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(observer.log, (std::vector<std::string>{"unhandled 0 20", "fallback INF 0 20 [00 A2]"}));
}

TEST_F(ControlCentreTest, InterceptDecidesWhetherTheHandlerRuns)
{
    keepProductTypes();
    // A false return lets the handler run; a true return stops it, as the missing second handler
    // entry shows.
    centre.setIntercept(recordingHook("declining", false));
    receive("02 00 14");
    centre.setIntercept(recordingHook("taking", true));
    receive("02 00 14");
    EXPECT_EQ(observer.log,
              (std::vector<std::string>{"declining GET 2 20 []", "handler", "taking GET 2 20 []"}));
}

// --- registering ----------------------------------------------------------------

TEST_F(ControlCentreTest, SecondRegistrationReplacesTheFirst)
{
    int first = 0;
    int second = 0;
    // The second registration logs replaced for channel 2, id 20, and only the second handler
    // runs.
    centre.setHandler<ProductTypeCommand>([&first](std::unique_ptr<ProductTypeCommand> &&) { ++first; });
    centre.setHandler<ProductTypeCommand>([&second](std::unique_ptr<ProductTypeCommand> &&) { ++second; });
    receive("02 00 14");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(observer.log, (std::vector<std::string>{"replaced 2 20"}));
}

TEST_F(ControlCentreTest, EmptyFunctorThrowsAndKeepsTheEarlierHandler)
{
    keepProductTypes();
    try {
        // An empty functor is refused with invalid_argument, and the handler registered earlier
        // stays in place.
        centre.setHandler<ProductTypeCommand>({});
        FAIL() << "no exception";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Handler functor can not be null");
    }
    receive("02 00 14");
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(ControlCentreTest, ClearHandlerRemovesOnlyThatId)
{
    keepProductTypes();
    centre.setHandler<ProductModelCommand>([this](std::unique_ptr<ProductModelCommand> &&) {
        observer.log.push_back("model");
    });
    centre.clearHandler<ProductTypeCommand>();
    // A second clear of the same id is accepted and reports nothing.
    centre.clearHandler<ProductTypeCommand>();
    receive("02 00 14");
    receive("02 00 6E");
    EXPECT_EQ(observer.log, (std::vector<std::string>{"unhandled 2 20", "model"}));
}

// --- re-entrancy: handlers change the centre while they run ---------------------------

TEST_F(ControlCentreTest, HandlerThatRemovesItselfFinishesNormally)
{
    // The captured text lives in the functor: reading it after clearHandler
    // would trip the address sanitizer if the running handler had been freed.
    const std::string tag(64, 'x');
    // Clears its own registration and then still reads its captured string; the second message
    // finds no handler.
    centre.setHandler<ProductTypeCommand>([this, tag](std::unique_ptr<ProductTypeCommand> &&) {
        centre.clearHandler<ProductTypeCommand>();
        observer.log.push_back("ran " + std::to_string(tag.size()));
    });
    receive("02 00 14");
    receive("02 00 14");
    EXPECT_EQ(observer.log, (std::vector<std::string>{"ran 64", "unhandled 2 20"}));
}

TEST_F(ControlCentreTest, HandlerThatRegistersAReplacementFinishesNormally)
{
    const std::string tag(64, 'y');
    centre.setHandler<ProductTypeCommand>([this, tag](std::unique_ptr<ProductTypeCommand> &&) {
        // Registering from inside the running handler logs replaced before the handler's own
        // entry, and the new handler serves the next message.
        centre.setHandler<ProductTypeCommand>([this](std::unique_ptr<ProductTypeCommand> &&) {
            observer.log.push_back("second");
        });
        observer.log.push_back("first " + std::to_string(tag.size()));
    });
    receive("02 00 14");
    receive("02 00 14");
    EXPECT_EQ(observer.log, (std::vector<std::string>{"replaced 2 20", "first 64", "second"}));
}

TEST_F(ControlCentreTest, HandlerMayQueueARequestAndKeepItsCommand)
{
    centre.setHandler<ProductTypeCommand>([this](std::unique_ptr<ProductTypeCommand> &&c) {
        // Queuing from inside a handler is allowed; the handler also keeps the command it was
        // given.
        centre.send(std::make_unique<ProductModelCommand>(Mode::GET), ControlCentre::NORMAL);
        received.push_back(std::move(c));
    });
    receive("82 00 14 00 A2 00 00 00 00");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]->productType, ProductTypeId{0x00A2});
    // The queued GET leaves as 02 00 6E: mode GET on channel 2, id 0x6E, no body.
    EXPECT_EQ(drain(), (std::vector<std::string>{"02 00 6E"}));
}

TEST_F(ControlCentreTest, FallbackAndInterceptMayReplaceThemselves)
{
    centre.setIntercept([this](Mode, std::uint8_t, std::uint16_t, const std::uint8_t *, std::size_t) {
        // Unlike handlers, hooks accept an empty functor, even from inside themselves; the second
        // message then reaches neither hook and is reported unhandled.
        centre.setIntercept({});
        observer.log.push_back("intercept");
        return false;
    });
    centre.setFallback([this](Mode, std::uint8_t, std::uint16_t, const std::uint8_t *, std::size_t) {
        centre.setFallback({});
        observer.log.push_back("fallback");
        return true;
    });
    receive("02 00 14");
    receive("02 00 14");
    EXPECT_EQ(observer.log, (std::vector<std::string>{"intercept", "fallback", "unhandled 2 20"}));
}

// --- sending ----------------------------------------------------------------------

TEST_F(ControlCentreTest, QueuesLeaveByPriorityThenInOrder)
{
    // Each command carries a distinct product type, so the drained order can be read from the
    // fifth byte.
    auto withType = [](std::uint16_t type) {
        auto c = std::make_unique<ProductTypeCommand>(Mode::INF);
        c->productType = ProductTypeId{type};
        return c;
    };
    centre.send(withType(1), ControlCentre::NORMAL);
    centre.send(withType(2), ControlCentre::LOW);
    centre.send(withType(3), ControlCentre::HIGH);
    centre.send(withType(4), ControlCentre::NORMAL);
    // Priority 7 is none of the named levels; in the drained order this message leaves after both
    // NORMAL ones and before the LOW one.
    centre.send(withType(5), static_cast<ControlCentre::Priority>(7));
    // A null command is accepted and produces no frame.
    centre.send(std::unique_ptr<ProductTypeCommand>(), ControlCentre::HIGH);
    EXPECT_EQ(drain(), (std::vector<std::string>{
                           "82 00 14 00 03 00 00 00 00",
                           "82 00 14 00 01 00 00 00 00",
                           "82 00 14 00 04 00 00 00 00",
                           "82 00 14 00 05 00 00 00 00",
                           "82 00 14 00 02 00 00 00 00",
                       }));
}

TEST_F(ControlCentreTest, EmptyQueuesLeaveTheFrameTypeAlone)
{
    StdVectorBuffer buffer;
    // Arbitrary marker that must survive a false return.
    std::uint8_t frameType = 0x42;
    EXPECT_FALSE(centre.nextFrame(notifier, frameType, buffer));
    EXPECT_EQ(frameType, 0x42);
    EXPECT_EQ(buffer.size(), 0u);
}

TEST_F(ControlCentreTest, SendKeepsTheCommandWithTheCaller)
{
    const auto command = std::make_unique<FilePutLpdCommand<>>(Mode::SET);
    command->fileId = 0x2B49;
    command->offset = 0x100;
    command->data = {0xAA, 0xBB, 0xCC};
    // Passed as an lvalue, the command stays with the caller with its data untouched, and the
    // drained frame carries those bytes.
    centre.send(command, ControlCentre::NORMAL);
    EXPECT_EQ(command->data.size(), 3u);
    EXPECT_EQ(drain(), (std::vector<std::string>{"42 00 4E 2B 49 00 00 01 00 00 03 AA BB CC"}));
}

// A buffer that never has room.
class FullBuffer : public StdVectorBuffer
{
public:
    // Returning null from prepare reports that the frame does not fit.
    unsigned char *prepare(qysw::corble::Notifier &, std::uint32_t) override { return nullptr; }
};

TEST_F(ControlCentreTest, MessageForWhichTheBufferHasNoRoomIsDropped)
{
    centre.send(std::make_unique<ProductTypeCommand>(Mode::GET), ControlCentre::NORMAL);
    centre.send(std::make_unique<ProductModelCommand>(Mode::GET), ControlCentre::NORMAL);
    FullBuffer full;
    std::uint8_t frameType = 0;
    // The first queued message is taken and dropped for lack of room: nextFrame returns false, the
    // frame type is untouched, and only the second message is left to drain.
    EXPECT_FALSE(centre.nextFrame(notifier, frameType, full));
    EXPECT_EQ(frameType, 0);
    EXPECT_EQ(drain(), (std::vector<std::string>{"02 00 6E"}));
}

} // namespace

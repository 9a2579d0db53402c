/*
 * Checks formatTrace, which writes a line such as 'W|qyb_file.cpp:42|hello' into a caller's
 * buffer: a level letter, the path's tail and line, then the message with %1 to %9 replaced by
 * typed arguments. Anything longer than the buffer is cut to end in '~'. Each argument is a 64-bit
 * value plus a descriptor byte whose bits give the kind, a hex flag or, for text, a length. The
 * last tests check forwardQybLog, which formats the same way and passes the line to the message
 * functions with the level turned into a message type.
 */
#include "core/trace_hook.h"

#include "support/log_capture.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Descriptors of the argument kinds.
constexpr std::uint8_t kSigned = 1 << 1;
// Non-text kinds are shifted left by one with bit 0 clear, so kUnsigned is 4. Setting the top bit,
// as in 0x84, asks for the same value in hex.
constexpr std::uint8_t kUnsigned = 2 << 1;
constexpr std::uint8_t kUnsignedHex = (2 << 1) | 0x80;
constexpr std::uint8_t kBool = 3 << 1;
constexpr std::uint8_t kChar = 4 << 1;
constexpr std::uint8_t kPointer = 5 << 1;
constexpr std::uint8_t kFloat = 6 << 1;

// A text argument carries the pointer as the 64-bit value and sets bit 0 of the descriptor, with
// the length in the seven bits above it. Only lengths up to 127 fit: 127 gives (127 << 1) | 1 =
// 0xFF.
TraceArgument textArgument(const char *text, std::size_t length)
{
    return {static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(text)),
            static_cast<std::uint8_t>((length << 1) | 1)};
}

TraceArgument floatArgument(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return {bits, kFloat};
}

// Formats into a heap buffer of exactly `size` bytes, so that the address
// sanitizer sees any write past its end.
std::string format(const char *text, const std::vector<TraceArgument> &arguments = {}, int level = 1,
                   const char *file = "f.c", int line = 7, std::size_t size = kTraceBufferSize)
{
    // Filling with 'Z' instead of zeros means the string read back ends only at a terminator that
    // formatTrace wrote.
    std::vector<char> buffer(size, 'Z');
    char *result = formatTrace(buffer.data(), buffer.size(), level, file, line, text, arguments.data(),
                               static_cast<int>(arguments.size()));
    // formatTrace returns the buffer it was handed.
    EXPECT_EQ(result, buffer.data());
    return std::string(buffer.data());
}

TEST(FormatTraceTest, HeaderHoldsLevelLetterPathTailAndLine)
{
    // Only the part after the last backslash is kept, and forward slashes pass through whole. A
    // path ending in a backslash leaves an empty name. Level 3 gives 'W' and level 1 gives 'I'.
    EXPECT_EQ(format("hello", {}, 3, "C:\\work\\qyb\\qyb_file.cpp", 42), "W|qyb_file.cpp:42|hello");
    EXPECT_EQ(format("x", {}, 1, "src/qysw/qybv3/qyb_file.cpp", 9), "I|src/qysw/qybv3/qyb_file.cpp:9|x");
    EXPECT_EQ(format("x", {}, 1, "ends\\", 1), "I|:1|x");
}

TEST(FormatTraceTest, LevelLetters)
{
    // Levels 0 to 6 index this string; any level outside that range, above or below, gives '?'.
    const char letters[] = "DISWEFV";
    for (int level = 0; level <= 6; ++level)
        EXPECT_EQ(format("m", {}, level)[0], letters[level]) << level;
    EXPECT_EQ(format("m", {}, 7)[0], '?');
    EXPECT_EQ(format("m", {}, -1)[0], '?');
}

TEST(FormatTraceTest, PercentSequences)
{
    const std::vector<TraceArgument> two = {{1, kSigned}, {2, kSigned}};
    // '%%' gives one '%', and '%' followed by anything but 1 to 9 stays literal. A trailing '%' is
    // kept, and placeholders may appear in any order.
    EXPECT_EQ(format("100%% sure", two), "I|f.c:7|100% sure");
    EXPECT_EQ(format("%0 and %x stay", two), "I|f.c:7|%0 and %x stay");
    EXPECT_EQ(format("second=%2 first=%1", two), "I|f.c:7|second=2 first=1");
    EXPECT_EQ(format("ends with %", two), "I|f.c:7|ends with %");
}

TEST(FormatTraceTest, PlaceholdersBeyondTheArgumentsWriteNothing)
{
    const std::vector<TraceArgument> one = {{5, kUnsigned}};
    // A placeholder past the argument count writes nothing. A null argument array also writes
    // nothing, even when the count says 3.
    EXPECT_EQ(format("[%1][%2][%9]", one), "I|f.c:7|[5][][]");
    std::vector<char> buffer(kTraceBufferSize);
    formatTrace(buffer.data(), buffer.size(), 1, "f.c", 7, "[%1]", nullptr, 3);
    EXPECT_STREQ(buffer.data(), "I|f.c:7|[]");
}

struct ArgumentCase
{
    const char *name;
    TraceArgument argument;
    const char *expected;
};

// Lets gtest name a failing case by its name field instead of dumping its bytes.
void PrintTo(const ArgumentCase &c, std::ostream *os)
{
    *os << c.name;
}

class FormatTraceArgumentTest : public ::testing::TestWithParam<ArgumentCase>
{
};

TEST_P(FormatTraceArgumentTest, WritesTheKindsText)
{
    // The angle brackets make an empty result show as '<>'.
    EXPECT_EQ(format("<%1>", {GetParam().argument}), std::string("I|f.c:7|<") + GetParam().expected + ">");
}

const char kHelloText[] = "hello world";
// The length says 4, but text output stops at the zero byte, giving 'ab'.
const char kEmbeddedTerminator[] = {'a', 'b', '\0', 'c'};

INSTANTIATE_TEST_SUITE_P(
    Kinds, FormatTraceArgumentTest,
    ::testing::Values(ArgumentCase{"Signed", {static_cast<std::uint32_t>(-5), kSigned}, "-5"},
                      ArgumentCase{"Unsigned", {4000000000u, kUnsigned}, "4000000000"},
                      ArgumentCase{"UnsignedHex", {255, kUnsignedHex}, "0x000000FF"},
                      ArgumentCase{"UnsignedHexWide", {0xDEADBEEF, kUnsignedHex}, "0xDEADBEEF"},
                      ArgumentCase{"BoolTrue", {1, kBool}, "true"},
                      ArgumentCase{"BoolFalse", {0x100, kBool}, "false"},
                      ArgumentCase{"Char", {'A', kChar}, "A"},
                      ArgumentCase{"PointerAbove32Bits", {0x123456789ABCull, kPointer}, "0x123456789abc"},
                      ArgumentCase{"Float", floatArgument(1.5f), "1.500000"},
                      ArgumentCase{"Text", textArgument(kHelloText, 5), "hello"},
                      ArgumentCase{"TextStopsAtTerminator", textArgument(kEmbeddedTerminator, 4), "ab"},
                      ArgumentCase{"EmptyText", textArgument(kHelloText, 0), ""},
                      ArgumentCase{"NullText", {0, (3 << 1) | 1}, ""},
                      ArgumentCase{"UnknownKind", {1, 7 << 1}, ""},
                      ArgumentCase{"KindZero", {1, 0}, ""}),
    [](const ::testing::TestParamInfo<ArgumentCase> &info) { return std::string(info.param.name); });

TEST(FormatTraceTest, TextArgumentPointerKeepsAll64Bits)
{
    // A heap pointer on 64-bit Linux lies above 4 GiB; a 32-bit record would cut it.
    const std::string text(40, 'q');
    const TraceArgument argument = textArgument(text.c_str(), text.size());
    // All 40 characters come back, so the pointer was carried intact through the 64-bit value.
    EXPECT_EQ(format("%1", {argument}), "I|f.c:7|" + text);
}

TEST(FormatTraceTest, TextOf199CharactersFitsWithoutMark)
{
    const std::string header = "I|f.c:7|";
    // The buffer holds 199 characters plus the terminator. Eight header characters and 191 of text
    // fill it exactly, so no '~' is added.
    const std::string message(199 - header.size(), 'm');
    EXPECT_EQ(format(message.c_str()), header + message);
}

TEST(FormatTraceTest, LongerTextIsCutTo199CharactersEndingInTilde)
{
    const std::string header = "I|f.c:7|";
    for (const std::size_t length : {std::size_t(200) - header.size(), std::size_t(300), std::size_t(1000)}) {
        const std::string message(length, 'm');
        const std::string out = format(message.c_str());
        ASSERT_EQ(out.size(), 199u) << length;
        EXPECT_EQ(out.back(), '~');
        EXPECT_EQ(out.substr(0, 198), (header + message).substr(0, 198));
    }
}

TEST(FormatTraceTest, HeaderLongerThanTheBufferIsCut)
{
    const std::string file(300, 'p');
    // A 300-character path fills the buffer before the message starts, so the header itself is
    // cut, leaving 'I|', 196 'p's and '~'.
    const std::string out = format("message", {}, 1, file.c_str());
    ASSERT_EQ(out.size(), 199u);
    EXPECT_EQ(out.back(), '~');
    EXPECT_EQ(out.substr(0, 4), "I|pp");
}

TEST(FormatTraceTest, ArgumentLongerThanTheSpaceLeftNeverWritesPastTheBuffer)
{
    // The first argument overflows what is left; the pieces after it must not
    // be written beyond the buffer (the heap buffer is exactly 200 bytes).
    const std::string filler(150, 'f');
    const std::string longText(127, 't');
    const std::string formatText = filler + "%1%2 tail %1";
    const std::string out =
        format(formatText.c_str(), {textArgument(longText.c_str(), longText.size()), {0xFFFFFFFF, kUnsignedHex}});
    ASSERT_EQ(out.size(), 199u);
    EXPECT_EQ(out.back(), '~');
    EXPECT_EQ(out.substr(0, 8 + 150), "I|f.c:7|" + filler);
    EXPECT_EQ(out.substr(158, 40), longText.substr(0, 40));
}

TEST(FormatTraceTest, NumberArgumentCutAtTheEnd)
{
    const std::string filler(188, 'f');
    const std::string formatText = filler + "%1";
    // 8 + 188 = 196 characters leave three places. '0x000000AB' needs ten, so only '0x' fits
    // before the '~'.
    const std::string out = format(formatText.c_str(), {{0xAB, kUnsignedHex}});
    ASSERT_EQ(out.size(), 199u);
    EXPECT_EQ(out, "I|f.c:7|" + filler + "0x~");
}

TEST(FormatTraceTest, TinyBuffers)
{
    // With 2 bytes only one character fits, and it is the '~'; with 1 byte only the terminator
    // fits.
    EXPECT_EQ(format("abc", {}, 1, "f.c", 7, 2), "~");
    EXPECT_EQ(format("abc", {}, 1, "f.c", 7, 1), "");
}

// Each test constructs its own fixture, so every test starts with a fresh capture.
class ForwardQybLogTest : public ::testing::Test
{
protected:
    // Captures what reaches the message functions.
    quu::test::LogCapture log;
};

TEST_F(ForwardQybLogTest, MapsLevelsOntoMessageTypes)
{
    // Levels 0 to 6 map onto debug, info, info, warning, warning, critical and info, while 7 and
    // -1 produce no message. The capture is cleared before each level so exactly one message is
    // counted.
    const struct
    {
        int level;
        QtMsgType type;
    } cases[] = {{0, QtDebugMsg},   {1, QtInfoMsg},    {2, QtInfoMsg},    {3, QtWarningMsg},
                 {4, QtWarningMsg}, {5, QtCriticalMsg}, {6, QtInfoMsg}};
    for (const auto &c : cases) {
        log.clear();
        forwardQybLog(c.level, 99, "a\\b.cpp", 3, "m", nullptr, 0);
        ASSERT_EQ(log.messages().size(), 1) << c.level;
        EXPECT_EQ(log.messages()[0].type, c.type) << c.level;
    }
    log.clear();
    forwardQybLog(7, 0, "a\\b.cpp", 3, "m", nullptr, 0);
    forwardQybLog(-1, 0, "a\\b.cpp", 3, "m", nullptr, 0);
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(ForwardQybLogTest, ContextCarriesTheFullPathAndTheTextItsTail)
{
    const TraceArgument argument{255, kUnsignedHex};
    // The message context keeps the full path, the line and the 'default' category, while the text
    // holds only the path tail, as formatTrace writes it.
    forwardQybLog(3, 0, "C:\\src\\qyb_file.cpp", 120, "bad block %1", &argument, 1);
    ASSERT_EQ(log.messages().size(), 1);
    const quu::test::CapturedMessage m = log.messages()[0];
    EXPECT_EQ(m.file, QStringLiteral("C:\\src\\qyb_file.cpp"));
    EXPECT_EQ(m.line, 120);
    EXPECT_EQ(m.category, QStringLiteral("default"));
    EXPECT_EQ(m.text, QStringLiteral("W|qyb_file.cpp:120|bad block 0x000000FF"));
}

TEST_F(ForwardQybLogTest, PercentInTheTextIsNotReadAsAFormat)
{
    // '%%' collapses to '%' in formatTrace, and the result reaches the message functions as plain
    // text, so '%s %n' arrives literally and is never read as a format.
    forwardQybLog(1, 0, "f.c", 1, "%%s %%n", nullptr, 0);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0].text, QStringLiteral("I|f.c:1|%s %n"));
}

} // namespace

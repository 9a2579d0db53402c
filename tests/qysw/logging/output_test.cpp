// Formatters, sinks, the output list, the factories and the console sink.

#include "logging_test_support.h"

#include "qysw/logging/console_sink.h"
#include "qysw/logging/factories.h"
#include "qysw/logging/formatter.h"
#include "qysw/logging/log_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

namespace qysw::logging::test {
namespace {

// Source file name given to every entry that logInfo writes.
constexpr char kFile[] = "src/radio/tuner.cpp";

void logInfo(const std::string &text)
{
    // The entry is delivered when it is destroyed at the end of this function, so every sink has
    // written by the time logInfo returns.
    MessageLogEntry entry(Level::INFO, GLOBAL_MODULE_ID, kFile, 1, 0);
    entry.stream() << text;
}

// Keeps what is written to it and counts flushes; can be told to fail.
class RecordingBuffer : public std::streambuf
{
public:
    // Holds all accepted bytes, while pieces keeps each write call separately so a test can check
    // that the last write was a lone line feed.
    std::string bytes;
    std::vector<std::string> pieces;
    int flushes = 0;
    bool failing = false;

protected:
    // Handles single characters; returning eof while failing makes the stream treat the write as
    // failed.
    int_type overflow(int_type c) override
    {
        if (failing || traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::eof();
        bytes.push_back(traits_type::to_char_type(c));
        pieces.emplace_back(1, traits_type::to_char_type(c));
        return c;
    }
    // Returning 0 reports a short write, which the ostream treats as a failure, just as overflow
    // does.
    std::streamsize xsputn(const char *s, std::streamsize n) override
    {
        if (failing)
            return 0;
        bytes.append(s, static_cast<std::size_t>(n));
        pieces.emplace_back(s, static_cast<std::size_t>(n));
        return n;
    }
    // Each flush is counted, and the console test expects exactly one per write.
    int sync() override
    {
        ++flushes;
        return 0;
    }
};

// Points standard output at a recording buffer for its lifetime.
class StdoutCapture
{
public:
    // rdbuf returns the buffer it replaces. The exception mask is saved as well because one test
    // turns on badbit exceptions.
    StdoutCapture() : previous_(std::cout.rdbuf(&buffer)), previousExceptions_(std::cout.exceptions()) {}
    ~StdoutCapture()
    {
        // Exceptions are switched off first so that swapping the buffer back and clearing the
        // state cannot throw here. The saved mask is set only after clear, because setting a mask
        // while a matching error bit is set throws at once.
        std::cout.exceptions(std::ios::goodbit);
        std::cout.rdbuf(previous_);
        std::cout.clear();
        std::cout.exceptions(previousExceptions_);
    }
    RecordingBuffer buffer;

private:
    std::streambuf *previous_;
    std::ios::iostate previousExceptions_;
};

// Counts what it makes; its formatters carry the argument as their header.
class TestFormatterFactory : public detail::ManagedFormatterFactory
{
public:
    // The base constructor registers the factory under this name, as
    // LaterFactoryTakesTheNameAndKeepsIt shows.
    explicit TestFormatterFactory(const char *name) : ManagedFormatterFactory(name) {}
    std::unique_ptr<Formatter> create(const std::string &argument) override
    {
        ++made;
        arguments.push_back(argument);
        return std::make_unique<TestFormatter>();
    }
    int made = 0;
    std::vector<std::string> arguments;
};

// Makes capturing sinks that write to one shared log.
class TestSinkFactory : public detail::ManagedSinkFactory
{
public:
    explicit TestSinkFactory(const char *name) : ManagedSinkFactory(name) {}
    std::unique_ptr<Sink> create(const std::string &argument) override
    {
        arguments.push_back(argument);
        // Every sink this factory makes writes into the factory's own log under the tag "made", so
        // two sinks produce two "made:" lines for one entry.
        return std::make_unique<CapturingSink>("made", &log);
    }
    std::vector<std::string> arguments;
    std::vector<std::string> log;
};

using LoggingFormatters = LoggingTest;

// The entry is formatted once, and its text reaches the sinks in the order they were added.
TEST_F(LoggingFormatters, EverySinkGetsTheTextInOrder)
{
    std::vector<std::string> log;
    CapturingSink a("A", &log), b("B", &log);
    TestFormatter formatter;
    formatter.add_sink(&a);
    formatter.add_sink(&b);
    add_output_group(&formatter);
    logInfo("x");
    EXPECT_EQ(log, (std::vector<std::string>{"A:INFO x", "B:INFO x"}));
    EXPECT_EQ(formatter.records().size(), 1u);
}

TEST_F(LoggingFormatters, FormatterWithoutSinksWritesNothing)
{
    TestFormatter lonely;
    add_output_group(&lonely);
    logInfo("x");
    EXPECT_EQ(lonely.records().size(), 1u);
    EXPECT_EQ(lonely.sink_count(), 0u);
}

// The header reaches each sink once, before that sink's first entry. A gets it before "one", and B
// gets it before the warning. Offering A a second time produces the warning, not a second header.
TEST_F(LoggingFormatters, HeaderGoesOnceToEachSinkBeforeAnyEntry)
{
    std::vector<std::string> log;
    CapturingSink a("A", &log), b("B", &log);
    TestFormatter withHeader("== radio log ==");
    withHeader.add_sink(&a);
    add_output_group(&withHeader);
    logInfo("one");
    withHeader.add_sink(&b);
    withHeader.add_sink(&a);
    logInfo("two");
    // The warning about the second offer of A is an entry like any other.
    const std::string warning = "WARN Attempt to add sink that has already been added";
    EXPECT_EQ(log, (std::vector<std::string>{"A:== radio log ==", "A:INFO one", "B:== radio log ==", "A:" + warning,
                                             "B:" + warning, "A:INFO two", "B:INFO two"}));
    EXPECT_EQ(withHeader.sink_count(), 2u);
    EXPECT_EQ(libraryReports(), (std::vector<std::string>{warning}));
}

// Removing A from [A, B, C] moves C into A's slot, giving [C, B], so C writes before B. Removing A
// again or removing the never-added D returns false.
TEST_F(LoggingFormatters, RemovingASinkMovesTheLastIntoItsPlace)
{
    std::vector<std::string> log;
    CapturingSink a("A", &log), b("B", &log), c("C", &log), d("D", &log);
    TestFormatter formatter;
    formatter.add_sink(&a);
    formatter.add_sink(&b);
    formatter.add_sink(&c);
    add_output_group(&formatter);

    EXPECT_TRUE(formatter.remove_sink(&a));
    EXPECT_FALSE(formatter.remove_sink(&a));
    EXPECT_FALSE(formatter.remove_sink(&d));
    EXPECT_EQ(formatter.sink_count(), 2u);
    logInfo("x");
    EXPECT_EQ(log, (std::vector<std::string>{"C:INFO x", "B:INFO x"}));

    log.clear();
    EXPECT_TRUE(formatter.remove_sink(&b));
    EXPECT_TRUE(formatter.remove_sink(&c));
    EXPECT_EQ(formatter.sink_count(), 0u);
    logInfo("y");
    EXPECT_TRUE(log.empty());
}

// The list [fixture, a, b, a, fixture] becomes [fixture, b, fixture]; a second removal finds
// nothing and leaves three entries.
TEST_F(LoggingFormatters, OutputGroupRemovalTakesEveryOccurrence)
{
    TestFormatter a, b;
    add_output_group(&a);
    add_output_group(&b);
    add_output_group(&a);
    add_output_group(&formatter_);
    remove_output_group(&a);
    EXPECT_EQ(output_groups(), (std::vector<Formatter *>{&formatter_, &b, &formatter_}));
    remove_output_group(&a);
    EXPECT_EQ(output_groups().size(), 3u);
}

TEST_F(LoggingFormatters, DestroyedFormatterLeavesTheOutputList)
{
    {
        TestFormatter twice;
        add_output_group(&twice);
        add_output_group(&twice);
        // The two entries for twice are counted along with the fixture's formatter, and twice's
        // destructor removes both of them.
        EXPECT_EQ(output_groups().size(), 3u);
    }
    EXPECT_EQ(output_groups(), (std::vector<Formatter *>{&formatter_}));
    logInfo("after");
    EXPECT_EQ(sink_.texts(), (std::vector<std::string>{"INFO after"}));
}

using LoggingFactories = LoggingTest;

TEST_F(LoggingFactories, UnknownFormatterIsReportedFirst)
{
    // Neither case reaches the sink lookup: "console" exists and "nowhere" does not, yet the
    // unknown formatter is reported in both.
    for (const char *sinkName : {"console", "nowhere"}) {
        try {
            add_sink("fancy", "", sinkName, "");
            ADD_FAILURE() << "no exception for " << sinkName;
        } catch (const UnknownFormatterException &error) {
            EXPECT_STREQ(error.what(), "fancy");
        }
    }
    EXPECT_EQ(output_groups().size(), 1u);
}

TEST_F(LoggingFactories, UnknownSinkMakesNoFormatter)
{
    TestFormatterFactory formatters("plain");
    try {
        add_sink("plain", "", "nowhere", "");
        ADD_FAILURE() << "no exception";
    } catch (const UnknownSinkException &error) {
        EXPECT_STREQ(error.what(), "nowhere");
    }
    // No formatter was made, which shows the sink name is checked before the formatter factory is
    // called.
    EXPECT_EQ(formatters.made, 0);
    EXPECT_EQ(output_groups().size(), 1u);
    // Both are logic errors.
    EXPECT_THROW(add_sink("plain", "", "nowhere", ""), std::logic_error);
    EXPECT_THROW(add_sink("none", "", "console", ""), std::logic_error);
}

TEST_F(LoggingFactories, AddSinkJoinsANewFormatterAndSink)
{
    TestFormatterFactory formatters("plain");
    TestSinkFactory sinks("memory");
    add_sink("plain", "format-arg", "memory", "sink-arg");
    add_sink("plain", "", "memory", "");
    EXPECT_EQ(formatters.arguments, (std::vector<std::string>{"format-arg", ""}));
    EXPECT_EQ(sinks.arguments, (std::vector<std::string>{"sink-arg", ""}));
    // Each add_sink call appends its own formatter with one sink, so the fixture's formatter plus
    // two calls gives 3 distinct entries.
    ASSERT_EQ(output_groups().size(), 3u);
    EXPECT_EQ(output_groups()[1]->sink_count(), 1u);
    EXPECT_NE(output_groups()[1], output_groups()[2]);

    logInfo("twice");
    // One logged entry reaches both made sinks, and both share the factory's log.
    EXPECT_EQ(sinks.log, (std::vector<std::string>{"made:INFO twice", "made:INFO twice"}));
}

TEST_F(LoggingFactories, ConsoleThroughAddSinkWritesEachEntryToStandardOutput)
{
    TestFormatterFactory formatters("plain");
    StdoutCapture capture;
    // Each call adds a console sink, so one entry yields two lines on standard output.
    add_sink("plain", "", "console", "ignored");
    add_sink("plain", "", "console", "");
    logInfo("on air");
    EXPECT_EQ(capture.buffer.bytes, "INFO on air\nINFO on air\n");
}

TEST_F(LoggingFactories, LaterFactoryTakesTheNameAndKeepsIt)
{
    auto first = std::make_unique<TestSinkFactory>("console");
    EXPECT_EQ(detail::sink_factories().at("console"), first.get());
    // A later factory with the same name replaces the entry. Destroying the earlier one leaves the
    // later one's mapping in place, and destroying the later one removes the name altogether.
    auto second = std::make_unique<TestSinkFactory>("console");
    EXPECT_EQ(detail::sink_factories().at("console"), second.get());
    first.reset();
    EXPECT_EQ(detail::sink_factories().at("console"), second.get());
    second.reset();
    EXPECT_EQ(detail::sink_factories().count("console"), 0u);
}

// The first entry in name order goes, whichever name the factory was made with.
TEST_F(LoggingFactories, DestroyedFactoryTakesOnlyItsFirstEntry)
{
    struct Case
    {
        const char *constructedAs;
        const char *alsoAs;
    };
    for (const Case &c : {Case{"a", "b"}, Case{"b", "a"}}) {
        auto formatters = std::make_unique<TestFormatterFactory>(c.constructedAs);
        // Maps the other name to the same factory, so it is registered under both "a" and "b".
        detail::formatter_factories()[c.alsoAs] = formatters.get();
        formatters.reset();
        EXPECT_EQ(detail::formatter_factories().count("a"), 0u) << c.constructedAs;
        EXPECT_EQ(detail::formatter_factories().count("b"), 1u) << c.constructedAs;
        // The remaining "b" points at a destroyed factory, and it is erased so the next case
        // starts without either name.
        detail::formatter_factories().erase("b");
    }
}

TEST_F(LoggingFactories, NullNameRegistersNothing)
{
    const auto sinksBefore = detail::sink_factories();
    // A null name throws before anything is registered. The formatter registry is expected to be
    // empty, so any entry would come from these attempts.
    EXPECT_THROW(TestSinkFactory(nullptr), std::logic_error);
    EXPECT_THROW(TestFormatterFactory(nullptr), std::logic_error);
    EXPECT_EQ(detail::sink_factories(), sinksBefore);
    EXPECT_TRUE(detail::formatter_factories().empty());
}

TEST_F(LoggingFactories, ConsoleFactoryMakesConsoleSinks)
{
    // at throws if no console factory is registered; the fixture expects one to exist from
    // start-up.
    std::unique_ptr<Sink> sink = detail::sink_factories().at("console")->create("anything");
    ASSERT_NE(sink, nullptr);
    EXPECT_STREQ(sink->name(), "console");
    EXPECT_NE(dynamic_cast<ConsoleSink *>(sink.get()), nullptr);
}

TEST(LoggingConsoleSink, WritesTheTextALineFeedAndFlushes)
{
    struct Case
    {
        std::string text;
        std::string bytes;
    };
    // Empty text still produces a line feed, and an embedded line feed is passed through
    // unchanged.
    for (const Case &c : {Case{"abc", "abc\n"}, Case{"", "\n"}, Case{"two\nlines", "two\nlines\n"}}) {
        StdoutCapture capture;
        ConsoleSink sink;
        sink.write(c.text);
        EXPECT_EQ(capture.buffer.bytes, c.bytes);
        // The line feed arrives as a separate write after the text.
        EXPECT_EQ(capture.buffer.pieces.back(), "\n");
        EXPECT_EQ(capture.buffer.flushes, 1);
    }
    EXPECT_STREQ(ConsoleSink().name(), "console");
}

// Lines written through one console sink by several threads stay whole.
TEST(LoggingConsoleSink, LinesOfSeveralThreadsDoNotInterleave)
{
    // That is 4 × 200 = 800 distinct lines in all.
    constexpr int kThreads = 4;
    constexpr int kLinesPerThread = 200;
    StdoutCapture capture;
    ConsoleSink sink;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&sink, t] {
            for (int i = 0; i < kLinesPerThread; ++i)
                sink.write("writer " + std::to_string(t) + " line " + std::to_string(i));
        });
    }
    for (std::thread &writer : writers)
        writer.join();

    std::set<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLinesPerThread; ++i)
            expected.insert("writer " + std::to_string(t) + " line " + std::to_string(i));
    }
    std::set<std::string> seen;
    std::istringstream lines(capture.buffer.bytes);
    for (std::string line; std::getline(lines, line);)
        seen.insert(line);
    EXPECT_EQ(seen, expected);
    // The set comparison catches fragments, and the line-feed count of 800 catches merged or
    // missing lines that a set would hide.
    EXPECT_EQ(std::count(capture.buffer.bytes.begin(), capture.buffer.bytes.end(), '\n'), kThreads * kLinesPerThread);
}

// A failing standard output that throws must not end the process when an
// entry is delivered to the console from its destructor.
TEST_F(LoggingFactories, FailingConsoleDropsTheEntry)
{
    // These are declared before capture, so capture is destroyed first and restores standard
    // output before the formatter leaves the output list.
    ConsoleSink console;
    TestFormatter toConsole;
    toConsole.add_sink(&console);
    add_output_group(&toConsole);
    StdoutCapture capture;
    capture.buffer.failing = true;
    // With badbit exceptions on, the failing buffer makes the write inside the sink throw
    // std::ios_base::failure; the entry must still be delivered without the exception escaping
    // logInfo.
    std::cout.exceptions(std::ios::badbit);
    EXPECT_NO_THROW(logInfo("lost"));
    EXPECT_TRUE(capture.buffer.bytes.empty());
    // The mutex was released: the sink writes again once standard output works.
    std::cout.exceptions(std::ios::goodbit);
    std::cout.clear();
    capture.buffer.failing = false;
    // Writing "back" shows both that the entry path still works and that the earlier failure did
    // not leave the sink blocked.
    logInfo("back");
    EXPECT_EQ(capture.buffer.bytes, "INFO back\n");
}

} // namespace
} // namespace qysw::logging::test

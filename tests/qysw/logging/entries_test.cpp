// Entries, their delivery and time stamps, event entries and function scopes.

#include "logging_test_support.h"

#include "qysw/logging/function_log_scope.h"
#include "qysw/logging/log_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qysw::logging::test {
namespace {

constexpr char kFile[] = "src/radio/tuner.cpp";

// Milliseconds since the epoch from the system clock, the unit the records' timestamps are
// expected in, so readings taken before and after an entry bracket its stamp.
std::int64_t wallClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A sink whose every write fails.
class ThrowingSink : public Sink
{
public:
    const char *name() const override { return "throwing"; }
    // Throws on every write, to show that a failure inside a sink does not escape the entry's
    // destructor.
    void write(const std::string &) override { throw std::runtime_error("sink failed"); }
};

using LoggingEntries = LoggingTest;

TEST_F(LoggingEntries, MessageEntryIsDeliveredOnceWhenItEnds)
{
    const std::int64_t before = wallClockMs();
    {
        // Delivery happens when the entry is destroyed, not as text is streamed, so nothing is
        // recorded while it is still in scope.
        MessageLogEntry entry(Level::SUCC, 7, kFile, 42, 3);
        entry.stream() << "tuned to " << 101.5 << " MHz";
        EXPECT_TRUE(formatter_.records().empty());
    }
    const std::int64_t after = wallClockMs();
    ASSERT_EQ(formatter_.records().size(), 1u);
    const EntryRecord &record = formatter_.records().front();
    EXPECT_EQ(record.level, Level::SUCC);
    EXPECT_EQ(record.module, 7);
    EXPECT_EQ(record.file, kFile);
    EXPECT_EQ(record.line, 42);
    EXPECT_EQ(record.depth, 3);
    EXPECT_EQ(record.message, "tuned to 101.5 MHz");
    // One reading of the system clock in milliseconds since the epoch.
    EXPECT_GE(record.timestamp, before);
    EXPECT_LE(record.timestamp, after);
    // The sink receives the level name, a space and the message text.
    EXPECT_EQ(sink_.texts(), (std::vector<std::string>{"SUCC tuned to 101.5 MHz"}));
}

TEST_F(LoggingEntries, DeliveryIgnoresTheSwitches)
{
    // INFO and this file are both switched off, yet the entry is still delivered: delivery itself
    // does not consult the switches.
    set_global_level_enabled(Level::INFO, false);
    set_file_enabled(kFile, false);
    { MessageLogEntry(Level::INFO, GLOBAL_MODULE_ID, kFile, 1, 0).stream() << "still written"; }
    EXPECT_EQ(formatter_.messages(), (std::vector<std::string>{"still written"}));
}

TEST_F(LoggingEntries, EveryOccurrenceInTheOutputListFormatsTheEntry)
{
    TestFormatter second;
    CapturingSink secondSink;
    second.add_sink(&secondSink);
    // formatter_, already in the list from the fixture, is added a second time after second, so
    // its sink gets the entry twice and secondSink once.
    add_output_group(&second);
    add_output_group(&formatter_);
    { MessageLogEntry(Level::INFO, GLOBAL_MODULE_ID, kFile, 1, 0).stream() << "hello"; }
    EXPECT_EQ(sink_.texts(), (std::vector<std::string>{"INFO hello", "INFO hello"}));
    EXPECT_EQ(secondSink.texts(), (std::vector<std::string>{"INFO hello"}));
}

TEST_F(LoggingEntries, MovedEntryIsDeliveredOnce)
{
    {
        MessageLogEntry first(Level::INFO, GLOBAL_MODULE_ID, kFile, 1, 0);
        first.stream() << "moved ";
        {
            // The move carries the pending text along, and the moved-from first must deliver
            // nothing when it ends, so one record appears as soon as second closes.
            MessageLogEntry second(std::move(first));
            second.stream() << "once";
        }
        EXPECT_EQ(formatter_.messages(), (std::vector<std::string>{"moved once"}));
    }
    EXPECT_EQ(formatter_.records().size(), 1u);

    {
        EventLogEntry first(Level::EVENT, GLOBAL_MODULE_ID, kFile, 1, 0);
        first.stream() << "tune(";
        std::optional<EventLogEntry> kept;
        // An event entry moved into an optional keeps its text, so the argument added after the
        // move lands in the single delivered message, closed by the parenthesis.
        kept.emplace(std::move(first));
        kept->add_argument("FM");
    }
    EXPECT_EQ(formatter_.messages(), (std::vector<std::string>{"moved once", "tune(\"FM\")"}));
}

TEST_F(LoggingEntries, EntryMovedOutOfAScopeIsDeliveredOnce)
{
    // The scope announces its function text before the first entry made through it, giving three
    // messages: the announcement, the kept warning and the empty info entry.
    FunctionLogScope scope(kFile, 10, GLOBAL_MODULE_ID, "void tune()");
    {
        std::vector<MessageLogEntry> entries;
        entries.push_back(scope.warning(12));
        entries.back().stream() << "kept for later";
        entries.push_back(scope.info(13)); // moves the first entry as the vector grows
    }
    const std::vector<std::string> messages = formatter_.messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages.front(), "void tune()");
    // The moved-from copy left behind by the vector's growth must deliver nothing, so the warning
    // text occurs exactly once.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "kept for later"), 1);
}

// The entry ends in a destructor; what its output throws must not escape.
TEST_F(LoggingEntries, ThrowingSinkDropsTheEntry)
{
    ThrowingSink throwing;
    TestFormatter failing;
    failing.add_sink(&throwing);
    // Putting the failing group first shows that a throw in one group drops the rest of that
    // entry's delivery: sink_ receives nothing while it is listed.
    output_groups().insert(output_groups().begin(), &failing);
    EXPECT_NO_THROW({ MessageLogEntry(Level::EROR, GLOBAL_MODULE_ID, kFile, 1, 0).stream() << "lost"; });
    EXPECT_NO_THROW({ EventLogEntry(Level::EVENT, GLOBAL_MODULE_ID, kFile, 1, 0).stream() << "lost("; });
    {
        FunctionLogScope scope(kFile, 1, GLOBAL_MODULE_ID, "void lost()");
        EXPECT_NO_THROW(scope.info(2));
    }
    // Four records: the message, the event, the scope's announcement and its info entry, each
    // formatted before the sink threw.
    EXPECT_EQ(failing.records().size(), 4u);
    EXPECT_TRUE(sink_.texts().empty());

    // Once the failing group is gone, delivery to sink_ resumes as normal.
    remove_output_group(&failing);
    { MessageLogEntry(Level::EROR, GLOBAL_MODULE_ID, kFile, 1, 0).stream() << "written"; }
    EXPECT_EQ(sink_.texts(), (std::vector<std::string>{"EROR written"}));
}

TEST_F(LoggingEntries, EventArguments)
{
    struct Case
    {
        const char *name;
        std::vector<const char *> arguments;
        std::string message;
    };
    // Each argument is wrapped in double quotes and joined by a comma and a space, and ")" is
    // added on delivery; only inner double quotes are escaped, with a backslash. For example {"a",
    // "b"} becomes tune("a", "b").
    const std::vector<Case> cases = {
        {"two arguments", {"a", "b"}, R"(tune("a", "b"))"},
        {"no arguments", {}, "tune()"},
        {"empty argument", {""}, R"(tune(""))"},
        {"double quotes escaped", {R"(say "hi")"}, R"(tune("say \"hi\""))"},
        {"backslash unchanged", {R"(C:\radio)"}, R"(tune("C:\radio"))"},
        {"other characters unchanged", {"a'b\tc, d"}, "tune(\"a'b\tc, d\")"},
    };
    for (const Case &c : cases) {
        // Taking the count before each case lets every case check that exactly one record was
        // added.
        const std::size_t before = formatter_.records().size();
        {
            EventLogEntry entry(Level::EVENT, GLOBAL_MODULE_ID, kFile, 5, 0);
            entry.stream() << "tune(";
            for (const char *argument : c.arguments)
                entry.add_argument(argument);
        }
        ASSERT_EQ(formatter_.records().size(), before + 1) << c.name;
        EXPECT_EQ(formatter_.records().back().message, c.message) << c.name;
    }
}

TEST_F(LoggingEntries, EventTextEndingInSeparatorLosesItOnce)
{
    { EventLogEntry(Level::EVENT, GLOBAL_MODULE_ID, kFile, 5, 0).stream() << "tune(1, , "; }
    { EventLogEntry(Level::EVENT, GLOBAL_MODULE_ID, kFile, 5, 0).stream() << ","; }
    // A trailing ", " is dropped once before ")" is appended, so "tune(1, , " becomes "tune(1, )";
    // a lone "," has no following space and is kept, giving ",)".
    EXPECT_EQ(formatter_.messages(), (std::vector<std::string>{"tune(1, )", ",)"}));
}

TEST_F(LoggingEntries, NullEventArgumentIsRefused)
{
    {
        EventLogEntry entry(Level::EVENT, GLOBAL_MODULE_ID, kFile, 5, 0);
        entry.stream() << "tune(";
        entry.add_argument("a");
        // A null argument throws logic_error and adds nothing; the entry still delivers the text
        // built before it.
        EXPECT_THROW(entry.add_argument(nullptr), std::logic_error);
    }
    EXPECT_EQ(formatter_.messages(), (std::vector<std::string>{R"(tune("a"))"}));
}

using LoggingScopes = LoggingTest;

TEST_F(LoggingScopes, NestedScopesCountDepthAndAnnounceOnceBeforeTheirFirstMessage)
{
    {
        // Depth counts the scopes currently open: outer is 0 and inner 1. A sibling opened after
        // inner closes is again 1, and after outer closes a new scope starts from 0.
        FunctionLogScope outer(kFile, 10, 1, "void outer()");
        EXPECT_EQ(outer.depth(), 0);
        outer.info(11).stream() << "first";
        outer.info(12).stream() << "second";
        {
            FunctionLogScope inner(kFile, 20, 1, "void inner()");
            EXPECT_EQ(inner.depth(), 1);
            inner.debug(21).stream() << "deep";
        }
        // A scope with no entries made through it never announces itself, so there are five
        // records, not six.
        FunctionLogScope silent(kFile, 30, 1, "void silent()");
        EXPECT_EQ(silent.depth(), 1);
    }
    FunctionLogScope again(kFile, 40, 1, "void again()");
    EXPECT_EQ(again.depth(), 0);

    const auto &records = formatter_.records();
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(formatter_.messages(),
              (std::vector<std::string>{"void outer()", "first", "second", "void inner()", "deep"}));
    // Announcements: level INFO at the scope's line and depth.
    EXPECT_EQ(records[0].level, Level::INFO);
    EXPECT_EQ(records[0].line, 10);
    EXPECT_EQ(records[0].depth, 0);
    EXPECT_EQ(records[3].level, Level::INFO);
    EXPECT_EQ(records[3].line, 20);
    EXPECT_EQ(records[3].depth, 1);
    // Messages: the given line, the scope's module, file and depth.
    EXPECT_EQ(records[4].level, Level::DBUG);
    EXPECT_EQ(records[4].line, 21);
    EXPECT_EQ(records[4].depth, 1);
    EXPECT_EQ(records[4].module, 1);
    EXPECT_EQ(records[4].file, kFile);
    // The message entry is made before the announcement.
    EXPECT_LE(records[1].timestamp, records[0].timestamp);
}

TEST_F(LoggingScopes, ShortcutsCarryTheirLevels)
{
    FunctionLogScope scope(kFile, 1, GLOBAL_MODULE_ID, "void f()");
    scope.debug(2).stream() << "d";
    scope.info(2).stream() << "i";
    scope.success(2).stream() << "s";
    scope.warning(2).stream() << "w";
    scope.error(2).stream() << "e";
    scope.failure(2).stream() << "f";
    scope.message(Level::EVENT, 2).stream() << "v";
    std::vector<Level> levels;
    for (const EntryRecord &record : formatter_.records())
        levels.push_back(record.level);
    // The leading INFO is the scope's announcement. The six shortcuts then map to DBUG, INFO,
    // SUCC, WARN, EROR and FAIL, and message takes the level it is given.
    EXPECT_EQ(levels, (std::vector<Level>{Level::INFO, Level::DBUG, Level::INFO, Level::SUCC, Level::WARN,
                                          Level::EROR, Level::FAIL, Level::EVENT}));
}

TEST_F(LoggingScopes, AnnouncementIgnoresTheSwitches)
{
    set_global_level_enabled(Level::INFO, false);
    set_module_enabled(GLOBAL_MODULE_ID, false);
    // The announcement is delivered even with INFO and the module switched off, since delivery
    // ignores the switches.
    FunctionLogScope scope(kFile, 1, GLOBAL_MODULE_ID, "void f()");
    scope.warning(2).stream() << "w";
    EXPECT_EQ(formatter_.messages(), (std::vector<std::string>{"void f()", "w"}));
}

TEST_F(LoggingScopes, NullFunctionTextIsRefusedBeforeAnythingIsDelivered)
{
    {
        // The constructor accepts a null function text and still counts depth. The throw comes
        // when the first entry would trigger the announcement, and no record is delivered.
        FunctionLogScope scope(kFile, 1, GLOBAL_MODULE_ID, nullptr);
        EXPECT_EQ(scope.depth(), 0);
        EXPECT_THROW(scope.info(2), std::logic_error);
    }
    EXPECT_TRUE(formatter_.records().empty());
    FunctionLogScope next(kFile, 1, GLOBAL_MODULE_ID, "void f()");
    // The refused scope's depth was given back when it ended, so the next scope starts at 0.
    EXPECT_EQ(next.depth(), 0);
}

} // namespace
} // namespace qysw::logging::test

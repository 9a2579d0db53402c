#pragma once

// Test doubles and a fixture for the logging library: a sink that keeps what it
// is given, a formatter that records each entry's fields, and a guard that puts
// the library's process-wide tables back as they were.

#include "qysw/logging/factories.h"
#include "qysw/logging/formatter.h"
#include "qysw/logging/log_entry.h"
#include "qysw/logging/logging.h"
#include "qysw/logging/sink.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qysw::logging::test {

// Snapshots every table, the focus, the output list, the factory registries and
// what add_sink has made; restores them all when it ends.
class LoggingStateGuard
{
public:
    LoggingStateGuard();
    ~LoggingStateGuard();
    LoggingStateGuard(const LoggingStateGuard &) = delete;
    LoggingStateGuard &operator=(const LoggingStateGuard &) = delete;

private:
    std::vector<std::string> moduleNames_;
    std::vector<bool> enabledModules_;
    std::vector<std::uint32_t> moduleLevels_;
    std::bitset<kLevelCount> enabledLevels_;
    std::bitset<kLevelCount> unfocusedLevels_;
    std::set<std::string, std::less<>> disabledFiles_;
    std::int32_t focusedModule_;
    std::vector<Formatter *> outputGroups_;
    std::map<std::string, detail::ManagedSinkFactory *> sinkFactories_;
    std::map<std::string, detail::ManagedFormatterFactory *> formatterFactories_;
    std::size_t madeFormatters_;
    std::size_t madeSinks_;
};

// Keeps every text written to it, optionally also in a log shared by several
// sinks, each line then prefixed with the sink's tag.
class CapturingSink : public Sink
{
public:
    explicit CapturingSink(std::string tag = "capture", std::vector<std::string> *sharedLog = nullptr)
        : tag_(std::move(tag)), sharedLog_(sharedLog)
    {
    }
    const char *name() const override { return tag_.c_str(); }
    void write(const std::string &text) override;

    const std::vector<std::string> &texts() const { return texts_; }

private:
    std::string tag_;
    std::vector<std::string> *sharedLog_;
    std::vector<std::string> texts_;
};

// What the test formatter saw of one entry.
struct EntryRecord
{
    std::int64_t timestamp;
    Level level;
    std::int32_t module;
    std::string file;
    std::int32_t line;
    std::int32_t depth;
    std::string message;
};

// Formats an entry as "LEVEL message" and records all of its fields.
class TestFormatter : public Formatter
{
public:
    explicit TestFormatter(const char *header = nullptr) : header_(header) {}
    std::string format(const LogEntry &entry) override;
    const char *header() const override { return header_; }

    const std::vector<EntryRecord> &records() const { return records_; }
    // The messages seen, in order.
    std::vector<std::string> messages() const;

private:
    const char *header_;
    std::vector<EntryRecord> records_;
};

// Each test starts from the state after start-up with one test formatter and
// one capturing sink on the output list; the state is restored afterwards.
class LoggingTest : public ::testing::Test
{
protected:
    LoggingTest();

    // The library's own reports and warnings captured so far, as "LEVEL message".
    std::vector<std::string> libraryReports() const;

    LoggingStateGuard guard_;
    TestFormatter formatter_;
    CapturingSink sink_;
};

} // namespace qysw::logging::test

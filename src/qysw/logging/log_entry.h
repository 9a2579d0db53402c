#pragma once

#include "qysw/logging/level.h"

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

namespace qysw::logging {

// One log entry; when it ends it is handed to every formatter of the output
// list, once. A moved-from entry is not delivered.
class LogEntry
{
public:
    // The file is not copied and must outlive the entry; the time stamp is taken now.
    LogEntry(Level level, std::int32_t module, const char *file, std::int32_t line, std::int32_t depth);
    LogEntry(LogEntry &&other) noexcept;
    LogEntry(const LogEntry &) = delete;
    LogEntry &operator=(const LogEntry &) = delete;
    LogEntry &operator=(LogEntry &&) = delete;
    // Delivers the entry. Whatever a formatter or sink throws is swallowed and
    // the entry dropped, because an exception must not leave a destructor.
    virtual ~LogEntry();

    // Milliseconds since 1970-01-01 00:00 UTC.
    std::int64_t timestamp() const { return timestamp_; }
    Level level() const { return level_; }
    std::int32_t module() const { return module_; }
    const char *file() const { return file_; }
    std::int32_t line() const { return line_; }
    std::int32_t depth() const { return depth_; }
    const std::string &message() const { return message_; }

protected:
    void set_message(std::string message) { message_ = std::move(message); }
    // Keeps the entry from being delivered; for a derived entry that could not
    // complete its message.
    void drop() { deliver_ = false; }

private:
    std::int64_t timestamp_;
    Level level_;
    std::int32_t module_;
    const char *file_;
    std::int32_t line_;
    std::int32_t depth_;
    std::string message_;
    bool deliver_ = true;
};

// An entry whose message is written into its stream.
class MessageLogEntry : public LogEntry
{
public:
    MessageLogEntry(Level level, std::int32_t module, const char *file, std::int32_t line, std::int32_t depth);
    MessageLogEntry(MessageLogEntry &&other) = default;
    ~MessageLogEntry() override;

    std::ostream &stream() { return stream_; }

private:
    std::stringstream stream_;
};

// An entry that records a call: the caller writes its opening text (for
// example "connect(") and the arguments; the entry closes the list with ")".
class EventLogEntry : public LogEntry
{
public:
    EventLogEntry(Level level, std::int32_t module, const char *file, std::int32_t line, std::int32_t depth);
    EventLogEntry(EventLogEntry &&other) = default;
    ~EventLogEntry() override;

    std::ostream &stream() { return stream_; }
    // Writes the text in double quotes, a backslash before every double quote
    // in it, followed by ", ". Throws std::logic_error for a null text.
    EventLogEntry &add_argument(const char *text);

private:
    std::stringstream stream_;
};

} // namespace qysw::logging

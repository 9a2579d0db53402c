/*
 * An entry takes its time stamp when made and delivers itself when it ends. A derived entry's
 * destructor runs before LogEntry's and turns its stream into the message, so deliver sees the
 * finished text. Moving hands the delivery to the new object.
 */
#include "qysw/logging/log_entry.h"

#include "qysw/logging/formatter.h"

#include <chrono>
#include <stdexcept>

namespace qysw::logging {

namespace {

// One reading of the wall clock, so the seconds and the milliseconds agree.
std::int64_t now_ms()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
}

} // namespace

LogEntry::LogEntry(Level level, std::int32_t module, const char *file, std::int32_t line, std::int32_t depth)
    : timestamp_(now_ms()), level_(level), module_(module), file_(file), line_(line), depth_(depth)
{
}

LogEntry::LogEntry(LogEntry &&other) noexcept
    : timestamp_(other.timestamp_),
      level_(other.level_),
      module_(other.module_),
      file_(other.file_),
      line_(other.line_),
      depth_(other.depth_),
      message_(std::move(other.message_)),
      deliver_(other.deliver_)
{
    // The source no longer delivers, so an entry returned by value goes out once, from its last
    // owner.
    other.deliver_ = false;
}

LogEntry::~LogEntry()
{
    if (!deliver_)
        return;
    try {
        detail::deliver(*this);
    } catch (...) {
        // Dropped: see the declaration.
    }
}

MessageLogEntry::MessageLogEntry(Level level, std::int32_t module, const char *file, std::int32_t line,
                                 std::int32_t depth)
    : LogEntry(level, module, file, line, depth)
{
}

MessageLogEntry::~MessageLogEntry()
{
    try {
        set_message(stream_.str());
    } catch (...) {
        // A message that could not be built, for example on a failed allocation, is not delivered
        // half-made.
        drop();
    }
}

EventLogEntry::EventLogEntry(Level level, std::int32_t module, const char *file, std::int32_t line,
                             std::int32_t depth)
    : LogEntry(level, module, file, line, depth)
{
}

EventLogEntry::~EventLogEntry()
{
    static constexpr char kSeparator[] = ", ";
    try {
        std::string text = stream_.str();
        // Trims the ", " left by the last argument: connect( followed by "a", becomes
        // connect("a"); with no arguments f( becomes f().
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, kSeparator) == 0)
            text.erase(text.size() - 2);
        text += ')';
        set_message(std::move(text));
    } catch (...) {
        drop();
    }
}

EventLogEntry &EventLogEntry::add_argument(const char *text)
{
    if (!text)
        throw std::logic_error("Event argument is nullptr");
    stream_ << '"';
    for (const char *c = text; *c != '\0'; ++c) {
        // Only double quotes are escaped; a backslash in the text passes unchanged.
        if (*c == '"')
            stream_ << '\\';
        stream_ << *c;
    }
    stream_ << "\", ";
    return *this;
}

} // namespace qysw::logging

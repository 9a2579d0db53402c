#pragma once

#include "qysw/logging/level.h"
#include "qysw/logging/log_entry.h"

#include <cstdint>

namespace qysw::logging {

// Counts the call depth of a function while it runs and announces the
// function once, before its first message.
class FunctionLogScope
{
public:
    // The file and function texts are not copied and must outlive the scope.
    FunctionLogScope(const char *file, std::int32_t line, std::int32_t module, const char *function);
    FunctionLogScope(const FunctionLogScope &) = delete;
    FunctionLogScope &operator=(const FunctionLogScope &) = delete;
    ~FunctionLogScope();

    // A new entry of that level at that line, carrying the scope's module, file
    // and depth; the first call also delivers the announcement (level INFO,
    // message = the function text), whatever the switches say. Throws
    // std::logic_error when the function text is null.
    MessageLogEntry message(Level level, std::int32_t line);
    MessageLogEntry debug(std::int32_t line) { return message(Level::DBUG, line); }
    MessageLogEntry info(std::int32_t line) { return message(Level::INFO, line); }
    MessageLogEntry success(std::int32_t line) { return message(Level::SUCC, line); }
    MessageLogEntry warning(std::int32_t line) { return message(Level::WARN, line); }
    MessageLogEntry error(std::int32_t line) { return message(Level::EROR, line); }
    MessageLogEntry failure(std::int32_t line) { return message(Level::FAIL, line); }

    std::int32_t depth() const { return depth_; }

private:
    bool entered_ = false;
    std::int32_t depth_;
    const char *file_;
    std::int32_t line_;
    std::int32_t module_;
    const char *function_;
};

} // namespace qysw::logging

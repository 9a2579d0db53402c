#include "qysw/logging/function_log_scope.h"

#include <stdexcept>

namespace qysw::logging {

namespace {

// Nesting counter of the live scopes of the whole process; -1 when none is alive.
std::int32_t g_functionDepth = -1;

// The announcement of a function scope.
class FunctionLogEntry : public LogEntry
{
public:
    FunctionLogEntry(std::int32_t module, const char *file, std::int32_t line, std::int32_t depth,
                     const char *function)
        : LogEntry(Level::INFO, module, file, line, depth)
    {
        set_message(function);
    }
};

} // namespace

FunctionLogScope::FunctionLogScope(const char *file, std::int32_t line, std::int32_t module, const char *function)
    : depth_(++g_functionDepth), file_(file), line_(line), module_(module), function_(function)
{
}

FunctionLogScope::~FunctionLogScope()
{
    --g_functionDepth;
}

MessageLogEntry FunctionLogScope::message(Level level, std::int32_t line)
{
    // Tested before the entry exists, so a refused call delivers nothing.
    if (!function_)
        throw std::logic_error("Function name is nullptr");
    MessageLogEntry entry(level, module_, file_, line, depth_);
    if (!entered_) {
        entered_ = true;
        const FunctionLogEntry announcement(module_, file_, line_, depth_, function_);
    }
    return entry;
}

} // namespace qysw::logging

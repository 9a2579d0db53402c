#pragma once

#include "core/trace_hook.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace qysw::qybv3 {

// Trace levels of the package library (letters "DISWEFV").
constexpr int kTraceWarning = 3;
constexpr int kTraceError = 4;

// The library's trace switch; on from start-up.
void setTraceEnabled(bool enabled);
bool traceEnabled();

TraceArgument traceSigned(std::int64_t value);
TraceArgument traceUnsigned(std::uint64_t value);
// A text argument; the text must outlive the trace call (at most 127 bytes are named).
TraceArgument traceText(const char *text, std::size_t length);

// Hands one trace to the application's hook while the switch is on.
void trace(int level, int eventId, const char *sourceFile, int line, const char *format,
           std::initializer_list<TraceArgument> arguments = {});

} // namespace qysw::qybv3

// Traces with the caller's source file and line.
#define QYB_TRACE(level, eventId, format, ...) \
    ::qysw::qybv3::trace((level), (eventId), __FILE__, __LINE__, (format), {__VA_ARGS__})

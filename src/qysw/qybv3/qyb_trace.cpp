/*
 * Packs trace arguments into a value plus a one-byte descriptor and hands traces to the
 * application's hook while a global switch is on.
 */
#include "qysw/qybv3/qyb_trace.h"

#include <algorithm>

namespace qysw::qybv3 {

namespace {

// Descriptor layout of TraceArgument: bit 0 marks a text whose length sits
// above it; otherwise bits 1..6 hold the type.
constexpr std::uint8_t kTypeSigned = 1;
constexpr std::uint8_t kTypeUnsigned = 2;
constexpr std::size_t kMaxTextBytes = 127;

bool gTraceEnabled = true;

} // namespace

void setTraceEnabled(bool enabled)
{
    gTraceEnabled = enabled;
}

bool traceEnabled()
{
    return gTraceEnabled;
}

TraceArgument traceSigned(std::int64_t value)
{
    // A signed value is kept as its two's-complement bits. The descriptor is 1 shifted into the
    // type bits, giving 2.
    return TraceArgument{static_cast<std::uint64_t>(value), static_cast<std::uint8_t>(kTypeSigned << 1)};
}

TraceArgument traceUnsigned(std::uint64_t value)
{
    // Type 2 shifted into the type bits gives descriptor 4.
    return TraceArgument{value, static_cast<std::uint8_t>(kTypeUnsigned << 1)};
}

TraceArgument traceText(const char *text, std::size_t length)
{
    const std::size_t named = std::min(length, kMaxTextBytes);
    // The value holds the text's address. A length of 10 gives descriptor 21, and a length of 200
    // is clipped to 127, giving 255.
    return TraceArgument{static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(text)),
                         static_cast<std::uint8_t>((named << 1) | 1u)};
}

void trace(int level, int eventId, const char *sourceFile, int line, const char *format,
           std::initializer_list<TraceArgument> arguments)
{
    // When the switch is off, the hook is never reached.
    if (!gTraceEnabled)
        return;
    forwardQybLog(level, eventId, sourceFile, line, format, arguments.begin(), static_cast<int>(arguments.size()));
}

} // namespace qysw::qybv3

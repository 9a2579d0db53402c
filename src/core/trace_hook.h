#pragma once

#include <cstddef>
#include <cstdint>

// The package library's compact trace hook: one short line per event, handed
// to Qt's message functions (see forwardQybLog).

// One placeholder argument of a trace. The value is wide enough for a pointer
// on 64-bit systems; the descriptor says what it holds:
//   bit 0 set: value points to a text of (descriptor >> 1) bytes, not terminated;
//   otherwise (descriptor >> 1) & 63: 1 signed int, 2 unsigned int (bit 7 set:
//   printed as 0x and 8 upper-case hex digits), 3 bool, 4 char, 5 pointer, 6 float.
struct TraceArgument
{
    std::uint64_t value;
    std::uint8_t descriptor;
};

// Formats the trace (level 0..6, source file, line, format with %1..%9) and logs
// it in the category "default": level 0 as debug, 1, 2 and 6 as info, 3 and 4 as
// warning, 5 as critical; above 6 nothing. eventId is unused. Placeholders beyond
// argumentCount write nothing. Never fails.
void forwardQybLog(int level, int eventId, const char *sourceFile, int line, const char *format,
                   const TraceArgument *arguments, int argumentCount);

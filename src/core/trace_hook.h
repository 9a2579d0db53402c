#pragma once

#include <cstddef>
#include <cstdint>

// The package library's compact trace hook: one short line per event, handed
// to Qt's message functions (see forwardQybLog).

// One placeholder argument of a trace. The value is wide enough for a pointer
// on 64-bit systems; the descriptor says what it holds:
//   bit 0 set: value points to a text of (descriptor >> 1) bytes, not terminated;
//   otherwise (descriptor >> 1) & 63: 1 signed int, 2 unsigned int (bit 7 set:
//   printed as 0x and 8 upper-case hex digits), 3 bool, 4 char, 5 pointer,
//   6 float. Integers, bools and chars sit in the low bits of the value; a float
//   is its 32-bit pattern in the low 32 bits.
struct TraceArgument
{
    std::uint64_t value;
    std::uint8_t descriptor;
};

// Size of the buffer forwardQybLog formats into: at most 199 visible characters.
constexpr std::size_t kTraceBufferSize = 200;

// Formats the trace (level 0..6, source file, line, format with %1..%9) and logs
// it in the category "default": level 0 as debug, 1, 2 and 6 as info, 3 and 4 as
// warning, 5 as critical; above 6 nothing. eventId is unused. Placeholders beyond
// argumentCount write nothing. Never fails.
void forwardQybLog(int level, int eventId, const char *sourceFile, int line, const char *format,
                   const TraceArgument *arguments, int argumentCount);

// Writes the trace text into buffer (bufferSize bytes, terminated): the level
// letter from "DISWEFV" ('?' outside 0..6), "|", the part of sourceFile after its
// last backslash, ":", the line, "|", then format with "%%" as "%" and %1..%9
// replaced by the matching argument. A text that does not fit is cut so that it
// ends in '~' at byte bufferSize - 2. Returns buffer.
char *formatTrace(char *buffer, std::size_t bufferSize, int level, const char *sourceFile, int line,
                  const char *format, const TraceArgument *arguments, int argumentCount);

// Writes the text of one argument at out, within space bytes (terminator
// included; nothing when space is 0), and returns the length the full text has,
// which may exceed the space: the caller clamps. An unknown kind writes nothing
// and returns 0.
std::size_t formatTraceArgument(const TraceArgument &argument, char *out, std::size_t space);

/*
 * Turns compact trace events into bounded text lines and hands them to Qt logging. forwardQybLog
 * formats into a stack buffer through formatTrace. formatTrace writes a header, then walks the
 * format, copying literal runs and expanding placeholders through formatTraceArgument. TraceWriter
 * holds the write position and a cut flag shared by every step: append copies pieces, advance
 * accounts for pieces snprintf already wrote in place, and finish terminates the buffer, putting
 * '~' before the terminator once anything was cut.
 */
#include "core/trace_hook.h"

#include <QMessageLogger>

#include <cstdio>
#include <cstring>

namespace {

// Indexed by level; kHighestLevel is the last valid index.
constexpr char kLevelLetters[] = "DISWEFV";
constexpr int kHighestLevel = 6;
constexpr char kTraceCategory[] = "default";

// Descriptor layout of a TraceArgument.
constexpr std::uint8_t kTextFlag = 0x01;
constexpr std::uint8_t kHexFlag = 0x80;
// Applied after shifting out bit 0, so the kind sits in bits 1 to 6 and bit 7 stays free for
// kHexFlag.
constexpr int kKindMask = 63;
enum ArgumentKind { kSignedKind = 1, kUnsignedKind = 2, kBoolKind = 3, kCharKind = 4, kPointerKind = 5, kFloatKind = 6 };

// Appends pieces to a fixed buffer, cutting at its end. Every piece is clamped to
// the space left, so a piece that is longer than reported space never runs over.
class TraceWriter
{
public:
    TraceWriter(char *buffer, std::size_t size) : buffer_(buffer), size_(size) {}

    void append(const char *text, std::size_t length)
    {
        // One byte is kept for the terminator. With size 10 and 7 used, room is 2, so a 5-byte
        // piece copies 2 bytes and sets the cut flag.
        const std::size_t room = spaceLeft() > 0 ? spaceLeft() - 1 : 0;
        const std::size_t copied = length < room ? length : room;
        std::memcpy(buffer_ + used_, text, copied);
        used_ += copied;
        if (copied < length)
            truncated_ = true;
    }

    // Advances past a piece written in place whose full length was reported as
    // `length`; a piece that did not fit marks the cut.
    void advance(std::size_t length)
    {
        // snprintf has already stopped at space - 1 characters, so the position moves by at most
        // room and never onto the terminator byte.
        const std::size_t room = spaceLeft() > 0 ? spaceLeft() - 1 : 0;
        if (length > room) {
            used_ += room;
            truncated_ = true;
        } else {
            used_ += length;
        }
    }

    char *cursor() { return buffer_ + used_; }
    std::size_t spaceLeft() const { return size_ - used_; }
    bool truncated() const { return truncated_; }
    void markTruncated() { truncated_ = true; }

    void finish()
    {
        if (size_ == 0)
            return;
        // The last visible byte becomes '~' wherever used_ stands; a one-byte buffer takes the
        // other branch and gets only the terminator.
        if (truncated_ && size_ >= 2) {
            buffer_[size_ - 2] = '~';
            buffer_[size_ - 1] = '\0';
        } else {
            // Terminates right after the written text; used_ stays below size_ because every step
            // reserves a byte.
            buffer_[used_ < size_ ? used_ : size_ - 1] = '\0';
        }
    }

private:
    char *buffer_;
    std::size_t size_;
    std::size_t used_ = 0;
    bool truncated_ = false;
};

// The part of the path after its last backslash; forward slashes are no separator.
const char *pathTail(const char *path)
{
    if (!path)
        return "";
    const char *backslash = std::strrchr(path, '\\');
    return backslash ? backslash + 1 : path;
}

std::size_t reportedLength(int printed)
{
    // snprintf returns a negative value on an encoding error, and that counts as nothing written.
    return printed < 0 ? 0 : static_cast<std::size_t>(printed);
}

} // namespace

std::size_t formatTraceArgument(const TraceArgument &argument, char *out, std::size_t space)
{
    if (argument.descriptor & kTextFlag) {
        // The length field has seven bits, so a text piece is at most 127 bytes.
        const std::size_t length = argument.descriptor >> 1;
        const char *text = reinterpret_cast<const char *>(static_cast<std::uintptr_t>(argument.value));
        if (!text || length == 0)
            return 0;
        // The text stops at an embedded terminator, as it would in the line.
        const void *end = std::memchr(text, '\0', length);
        const std::size_t textLength = end ? static_cast<std::size_t>(static_cast<const char *>(end) - text) : length;
        // The precision limits reading to textLength bytes, because the text need not be
        // terminated.
        return reportedLength(std::snprintf(out, space, "%.*s", static_cast<int>(textLength), text));
    }

    // Every kind except pointer reads only the low 32 bits, and bool and char only the low byte.
    // For example, a value of 0xFFFFFFFF as signed prints -1.
    const std::uint32_t low32 = static_cast<std::uint32_t>(argument.value);
    switch ((argument.descriptor >> 1) & kKindMask) {
    case kSignedKind:
        return reportedLength(std::snprintf(out, space, "%i", static_cast<std::int32_t>(low32)));
    case kUnsignedKind:
        // With the hex flag, 255 prints as 0x000000FF, because precision 8 pads with zeros.
        if (argument.descriptor & kHexFlag)
            return reportedLength(std::snprintf(out, space, "0x%.*X", 8, static_cast<unsigned>(low32)));
        return reportedLength(std::snprintf(out, space, "%u", static_cast<unsigned>(low32)));
    case kBoolKind:
        return reportedLength(std::snprintf(out, space, "%s", (argument.value & 0xFF) ? "true" : "false"));
    case kCharKind:
        return reportedLength(std::snprintf(out, space, "%c", static_cast<char>(argument.value & 0xFF)));
    case kPointerKind:
        return reportedLength(
            std::snprintf(out, space, "%p", reinterpret_cast<void *>(static_cast<std::uintptr_t>(argument.value))));
    case kFloatKind: {
        float number;
        static_assert(sizeof number == sizeof low32, "float is 32 bits");
        // memcpy reinterprets the bit pattern without an aliasing cast; the float is widened to
        // double for %f.
        std::memcpy(&number, &low32, sizeof number);
        return reportedLength(std::snprintf(out, space, "%f", static_cast<double>(number)));
    }
    default:
        // Kind 0 and kinds 7 to 63 end up here.
        return 0;
    }
}

char *formatTrace(char *buffer, std::size_t bufferSize, int level, const char *sourceFile, int line,
                  const char *format, const TraceArgument *arguments, int argumentCount)
{
    TraceWriter writer(buffer, bufferSize);
    // An empty buffer may not be written at all, not even a terminator.
    if (bufferSize == 0)
        return buffer;

    const char letter = (level >= 0 && level <= kHighestLevel) ? kLevelLetters[level] : '?';
    // snprintf terminates the header itself and returns its full length, which advance then clamps
    // to the room left.
    const int header = std::snprintf(buffer, bufferSize, "%c|%s:%u|", letter, pathTail(sourceFile),
                                     static_cast<unsigned>(line));
    // On an encoding error the header counts as cut, so a buffer of two bytes or more ends in '~'.
    if (header < 0) {
        writer.markTruncated();
        writer.finish();
        return buffer;
    }
    writer.advance(static_cast<std::size_t>(header));

    const char *run = format ? format : "";
    const char *p = run;
    // Literal characters are not copied one at a time: they collect in the pending run from run to
    // p and are flushed as one piece. The walk stops once anything is cut.
    while (*p && !writer.truncated()) {
        if (*p != '%') {
            ++p;
            continue;
        }
        writer.append(run, static_cast<std::size_t>(p - run));
        const char next = p[1];
        if (next == '%') {
            writer.append("%", 1);
            p += 2;
        } else if (next >= '1' && next <= '9') {
            // '1' maps to index 0, so %1 is arguments[0]; %0 is not a placeholder and falls to the
            // literal copy below.
            const int index = next - '1';
            if (arguments && index < argumentCount)
                writer.advance(formatTraceArgument(arguments[index], writer.cursor(), writer.spaceLeft()));
            p += 2;
        } else if (next == '\0') {
            // A lone '%' at the end is copied; the format ends here.
            writer.append("%", 1);
            p += 1;
        } else {
            // Any other pair, such as %d, is copied unchanged as two characters.
            writer.append(p, 2);
            p += 2;
        }
        run = p;
    }
    // Flushes the literal text after the last '%'. It is skipped once cut, since finish will place
    // '~'.
    if (!writer.truncated())
        writer.append(run, static_cast<std::size_t>(p - run));
    writer.finish();
    return buffer;
}

void forwardQybLog(int level, int /*eventId*/, const char *sourceFile, int line, const char *format,
                   const TraceArgument *arguments, int argumentCount)
{
    // The text lives on the stack and is cut to fit kTraceBufferSize.
    char text[kTraceBufferSize];
    formatTrace(text, sizeof text, level, sourceFile, line, format, arguments, argumentCount);

    // The context carries the full source path; the text its tail.
    const QMessageLogger logger(sourceFile, line, nullptr, kTraceCategory);
    // The text goes through "%s", so a '%' inside it is never read as a format directive. Levels
    // outside 0 to 6 fall to default and log nothing.
    switch (level) {
    case 0:
        logger.debug("%s", text);
        break;
    case 1:
    case 2:
    case 6:
        logger.info("%s", text);
        break;
    case 3:
    case 4:
        logger.warning("%s", text);
        break;
    case 5:
        logger.critical("%s", text);
        break;
    default:
        break;
    }
}

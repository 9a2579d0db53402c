#pragma once

#include "qysw/protocol/endian.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace qysw::corble::control {

// Mode of a control message: the two top bits of its first byte.
enum class Mode : std::uint8_t {
    GET = 0,
    SET = 1,
    INF = 2,
    ERR = 3,
};

// "GET", "SET", "INF", "ERR"; "?INVALID_CONTROL_MODE?" for any other value.
const char *modeName(Mode mode);

// Error code carried by an ERR reply.
enum class CorbleError : std::uint8_t {
    NONE = 0,
    UNKNOWN_FRAME_TYPE = 1,
    PARAMETER = 2,
    LENGTH = 3,
    UNAUTHORISED = 4,
    NOT_OPEN = 5,
    TX = 6,
    TIMEOUT = 7,
    FAILED = 8,
    UNHANDLED = 9,
    UNSUPPORTED_OPERATION = 10,
};

// The enumerator's name; "?INVALID_CORBLE_ERROR?" for values above 10.
const char *corbleErrorName(CorbleError error);

// Byte vector sent as a big-endian length prefix of type Prefix (unsigned char
// or unsigned short) followed by the data bytes.
template <class Prefix>
class LpdVector : public std::vector<std::uint8_t>
{
    static_assert(std::is_same_v<Prefix, unsigned char> || std::is_same_v<Prefix, unsigned short>,
                  "an LpdVector prefix is one or two bytes");

public:
    using PrefixType = Prefix;
    static constexpr std::size_t kMaxDataBytes = std::numeric_limits<Prefix>::max();

    using std::vector<std::uint8_t>::vector;
    LpdVector() = default;
    LpdVector(std::vector<std::uint8_t> bytes)
        : std::vector<std::uint8_t>(std::move(bytes))
    {
    }
};

// First fields of every command object.
struct CommandHeader
{
    Mode mode;
    std::uint8_t channel;
    std::uint16_t id;
    CorbleError error = CorbleError::NONE;
    // Mode of the body of an ERR reply; any byte value is carried.
    Mode innerMode = Mode::ERR;
    std::array<std::uint8_t, 4> errorDetail{};

    // The mode whose body the message carries: innerMode for ERR, else mode.
    Mode effectiveMode() const { return mode == Mode::ERR ? innerMode : mode; }

protected:
    CommandHeader(Mode mode_, std::uint8_t channel_, std::uint16_t id_)
        : mode(mode_)
        , channel(channel_)
        , id(id_)
    {
    }
};

namespace detail {

// Writes body fields in wire form.
class BodyWriter
{
public:
    explicit BodyWriter(EndianInserter &out)
        : out_(out)
    {
    }

    void operator()(std::uint8_t value) { out_.insertU8(value); }
    void operator()(std::uint16_t value) { out_.insertU16(value); }
    void operator()(std::uint32_t value) { out_.insertU32(value); }
    void operator()(bool value) { out_.insertU8(value ? 1 : 0); }

    template <class Enum, std::enable_if_t<std::is_enum_v<Enum>, int> = 0>
    void operator()(Enum value)
    {
        (*this)(static_cast<std::underlying_type_t<Enum>>(value));
    }

    template <std::size_t N>
    void operator()(const std::array<std::uint8_t, N> &bytes)
    {
        const unsigned char *p = bytes.data();
        out_.insertBytes(p, static_cast<std::uint32_t>(N));
    }

    // A vector longer than its prefix can express is cut to the prefix's
    // largest value, so the prefix always counts the bytes that follow.
    template <class Prefix>
    void operator()(const LpdVector<Prefix> &vector)
    {
        const auto count = static_cast<std::uint32_t>(std::min(vector.size(), LpdVector<Prefix>::kMaxDataBytes));
        if constexpr (sizeof(Prefix) == 1)
            out_.insertU8(static_cast<std::uint8_t>(count));
        else
            out_.insertU16(static_cast<std::uint16_t>(count));
        const unsigned char *p = vector.data();
        out_.insertBytes(p, count);
    }

    // Written like any other vector.
    template <class Prefix>
    void absentAtEnd(const LpdVector<Prefix> &vector)
    {
        (*this)(vector);
    }

private:
    EndianInserter &out_;
};

// Reads body fields; once the extractor's error flag is set no field is read.
class BodyReader
{
public:
    explicit BodyReader(EndianExtractor<> &in)
        : in_(in)
    {
    }

    void operator()(std::uint8_t &value) { in_.extractU8(value); }
    void operator()(std::uint16_t &value) { in_.extractU16(value); }
    void operator()(std::uint32_t &value) { in_.extractU32(value); }

    void operator()(bool &value)
    {
        std::uint8_t byte = 0;
        if (!in_.extractU8(byte).error())
            value = byte != 0;
    }

    template <class Enum, std::enable_if_t<std::is_enum_v<Enum>, int> = 0>
    void operator()(Enum &value)
    {
        std::underlying_type_t<Enum> raw{};
        (*this)(raw);
        if (!in_.error())
            value = static_cast<Enum>(raw);
    }

    template <std::size_t N>
    void operator()(std::array<std::uint8_t, N> &bytes)
    {
        in_.extractBytes(bytes);
    }

    // The vector takes the announced length even when fewer bytes follow;
    // then it holds zeros and the error flag is set.
    template <class Prefix>
    void operator()(LpdVector<Prefix> &vector)
    {
        if (in_.error())
            return;
        std::uint32_t count = 0;
        if constexpr (sizeof(Prefix) == 1) {
            std::uint8_t prefix = 0;
            in_.extractU8(prefix);
            count = prefix;
        } else {
            std::uint16_t prefix = 0;
            in_.extractU16(prefix);
            count = prefix;
        }
        if (in_.error())
            return;
        vector.assign(count, 0);
        in_.extractBytes(vector.data(), count);
    }

    // A vector that a device may leave out at the very end of a body: a body
    // that ends right before it reads as an empty vector; otherwise it is read
    // like any other vector.
    template <class Prefix>
    void absentAtEnd(LpdVector<Prefix> &vector)
    {
        if (!in_.error() && in_.remaining() == 0) {
            vector.clear();
            return;
        }
        (*this)(vector);
    }

private:
    EndianExtractor<> &in_;
};

template <class Cmd>
using EnableIfCommand = std::enable_if_t<std::is_base_of_v<CommandHeader, Cmd>>;

} // namespace detail

// Appends the whole control message for `command` to the inserter's vector:
// mode and channel byte, id, the error header when the mode is ERR, then the
// body of the effective mode. A write beyond the inserter's budget sets its
// sticky error flag.
template <class Cmd, class = detail::EnableIfCommand<Cmd>>
void serialise(const Cmd &command, EndianInserter &out)
{
    out.insertU8(static_cast<std::uint8_t>((static_cast<std::uint8_t>(command.mode) & 0x03) << 6
                                           | (command.channel & 0x3F)));
    out.insertU16(command.id);
    if (command.mode == Mode::ERR) {
        out.insertU8(static_cast<std::uint8_t>(command.error));
        out.insertU8(static_cast<std::uint8_t>(command.innerMode));
        const unsigned char *detail = command.errorDetail.data();
        out.insertBytes(detail, static_cast<std::uint32_t>(command.errorDetail.size()));
    }
    detail::BodyWriter writer(out);
    Cmd::visitBody(command, command.effectiveMode(), writer);
}

// Reads what follows the id of a received message into `command`, whose mode
// is already set. A shortage of bytes sets the extractor's sticky error flag;
// the unread fields keep their defaults. Bytes after the body are ignored.
template <class Cmd, class = detail::EnableIfCommand<Cmd>>
void deserialise(Cmd &command, EndianExtractor<> &in)
{
    if (command.mode == Mode::ERR) {
        std::uint8_t error = 0;
        std::uint8_t innerMode = 0;
        if (!in.extractU8(error).error())
            command.error = static_cast<CorbleError>(error);
        if (!in.extractU8(innerMode).error())
            command.innerMode = static_cast<Mode>(innerMode);
        in.extractBytes(command.errorDetail);
        if (in.error())
            return;
    }
    detail::BodyReader reader(in);
    Cmd::visitBody(command, command.effectiveMode(), reader);
}

} // namespace qysw::corble::control

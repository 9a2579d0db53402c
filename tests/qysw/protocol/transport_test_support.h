#pragma once

// Helpers shared by the codec and endpoint tests.

#include "support/bytes.h"
#include "support/notifiers.h"

#include "qysw/protocol/buffer.h"
#include "qysw/protocol/codec.h"
#include "qysw/protocol/frame_portal.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

namespace quu::test {

// One frame as a portal received it.
struct ReceivedFrame
{
    std::uint8_t type;
    Bytes payload;
    bool operator==(const ReceivedFrame &other) const { return type == other.type && payload == other.payload; }
};

inline void PrintTo(const ReceivedFrame &frame, std::ostream *os)
{
    *os << "type " << int(frame.type) << " [" << frame.payload.size() << "] " << toHex(frame.payload);
}

// Portal that keeps a copy of every frame handed to it and never has one to send.
class RecordingPortal : public qysw::corble::FramePortal
{
public:
    void frameReceived(qysw::corble::Notifier &, std::uint8_t frameType, const unsigned char *payload,
                       std::uint32_t length) override
    {
        frames.push_back({frameType, Bytes(payload, payload + length)});
    }

    bool nextFrame(qysw::corble::Notifier &, std::uint8_t &, qysw::corble::Buffer *&) override { return false; }

    std::vector<ReceivedFrame> frames;
};

// A vector buffer that admits at most `capacity` committed bytes, to show what
// a codec or endpoint does when a buffer has no room.
class CappedBuffer : public qysw::corble::StdVectorBuffer
{
public:
    explicit CappedBuffer(std::uint32_t capacity)
        : capacity_(capacity)
    {
    }
    std::uint32_t freeSpace() const override { return capacity_ - std::min(capacity_, size()); }

private:
    std::uint32_t capacity_;
};

inline void appendBytes(qysw::corble::Buffer &buffer, const Bytes &bytes)
{
    RecordingNotifier ignored;
    unsigned char *target = buffer.prepare(ignored, static_cast<std::uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), target);
    buffer.commit(ignored, static_cast<std::uint32_t>(bytes.size()));
}

inline Bytes bufferBytes(const qysw::corble::Buffer &buffer)
{
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

// Counts the reports equal to (isError, category, code).
inline int countReports(const RecordingNotifier &notifier, bool isError, qysw::corble::Notifier::Category category,
                        std::uint8_t code)
{
    const RecordingNotifier::Report wanted{isError, category, code};
    return static_cast<int>(std::count(notifier.reports.begin(), notifier.reports.end(), wanted));
}

inline int codecEvents(const RecordingNotifier &notifier, std::uint8_t code)
{
    return countReports(notifier, false, qysw::corble::Notifier::CODEC, code);
}

inline int codecErrors(const RecordingNotifier &notifier, std::uint8_t code)
{
    return countReports(notifier, true, qysw::corble::Notifier::CODEC, code);
}

// Drives one codec the way a connection does: input buffer filled, decoded,
// then emptied; the frame buffer persists between calls.
class CodecHarness
{
public:
    explicit CodecHarness(qysw::corble::Codec &codec)
        : codec_(codec)
    {
    }

    Bytes encode(std::uint8_t type, const Bytes &payload)
    {
        qysw::corble::StdVectorBuffer in;
        qysw::corble::StdVectorBuffer out;
        appendBytes(in, payload);
        codec_.encode(notifier, type, in, out);
        return bufferBytes(out);
    }

    // Feeds `stream` in pieces of at most `chunkBytes` (0: all at once).
    void decode(const Bytes &stream, std::size_t chunkBytes = 0)
    {
        const std::size_t step = chunkBytes == 0 ? std::max<std::size_t>(stream.size(), 1) : chunkBytes;
        for (std::size_t at = 0; at < stream.size(); at += step) {
            const std::size_t end = std::min(stream.size(), at + step);
            appendBytes(input_, Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                      stream.begin() + static_cast<std::ptrdiff_t>(end)));
            codec_.decode(notifier, input_, *frame, portal);
            input_.clear();
        }
    }

    RecordingNotifier notifier;
    RecordingPortal portal;
    qysw::corble::StdVectorBuffer defaultFrame;
    qysw::corble::Buffer *frame = &defaultFrame;

private:
    qysw::corble::Codec &codec_;
    qysw::corble::StdVectorBuffer input_;
};

inline Bytes repeated(std::size_t count, std::uint8_t value)
{
    return Bytes(count, value);
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace quu::test

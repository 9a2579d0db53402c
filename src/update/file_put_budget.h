#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace fwup {

// The chunk bytes one file put may send, resends included: four times the
// file plus 64 whole chunks. A device that goes back some chunks to rewrite a
// flash page, or starts the file over once or twice, stays well inside it; a
// device that keeps asking again for bytes it has already acknowledged cannot
// keep a put (and the install around it) going for ever.
class FilePutBudget
{
public:
    static constexpr std::uint64_t kFileTimes = 4;
    static constexpr std::uint64_t kSpareChunks = 64;

    // A new put of a file of `fileSize` bytes in chunks of at most
    // `chunkSize` bytes; nothing sent yet.
    void reset(std::uint64_t fileSize, std::uint16_t chunkSize);

    // Counts a chunk of `length` bytes that is about to be sent. False, with
    // nothing counted, when it would take the bytes sent past the limit: the
    // put must fail instead of sending it.
    bool take(std::size_t length);

    // Why the put gave up when a chunk of `length` bytes at `offset` was
    // refused.
    QString exhaustedText(std::uint64_t offset, std::size_t length) const;

private:
    std::uint64_t fileSize_ = 0;
    std::uint64_t limit_ = 0;
    std::uint64_t sent_ = 0;
};

} // namespace fwup

#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace fwup {

// The sends one file put may make, resends and the closing empty chunk
// included: four times the file's chunks plus 64. A device that goes back some
// chunks to rewrite a flash page, answers every chunk twice, or starts the file
// over once or twice stays well inside it. A device that keeps asking again
// for what it has already acknowledged cannot keep a put (and the install
// around it) going for long, however few bytes each of its requests costs: a
// device that steps back to the file's last byte after every closing chunk
// spends a send on a single byte and another on the empty chunk.
class FilePutBudget
{
public:
    static constexpr std::uint64_t kFileTimes = 4;
    static constexpr std::uint64_t kSpareSends = 64;

    // A new put of a file of `fileSize` bytes in chunks of at most
    // `chunkSize` (at least 1) bytes; nothing sent yet.
    void reset(std::uint64_t fileSize, std::uint16_t chunkSize);

    // Counts a send that is about to be made. False, with nothing counted,
    // when it would pass the limit: the put must fail instead of sending.
    bool take();

    // Why the put gave up when the send of `length` bytes at `offset` was
    // refused.
    QString exhaustedText(std::uint64_t offset, std::size_t length) const;

private:
    std::uint64_t fileSize_ = 0;
    std::uint64_t fileChunks_ = 0;
    std::uint64_t limit_ = 0;
    std::uint64_t sent_ = 0;
};

} // namespace fwup

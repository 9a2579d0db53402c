/*
 * Counts the sends of one file put against a limit set from the file's chunk count, and words the
 * refusal once that limit is reached.
 */
#include "update/file_put_budget.h"

#include <algorithm>
#include <limits>

namespace fwup {

void FilePutBudget::reset(std::uint64_t fileSize, std::uint16_t chunkSize)
{
    const std::uint64_t chunk = std::max<std::uint16_t>(chunkSize, 1);
    fileSize_ = fileSize;
    // Chunks are rounded up: 1000 bytes in chunks of 256 give 3 full chunks plus 1 partial, so 4
    // chunks and a limit of 4*4+64 = 80; an empty file has 0 chunks and a limit of 64.
    fileChunks_ = fileSize / chunk + (fileSize % chunk != 0 ? 1 : 0);
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    // When the product would overflow, the limit saturates at the largest value instead of
    // wrapping.
    limit_ = fileChunks_ <= (most - kSpareSends) / kFileTimes ? kFileTimes * fileChunks_ + kSpareSends : most;
    sent_ = 0;
}

bool FilePutBudget::take()
{
    if (sent_ >= limit_)
        return false;
    ++sent_;
    return true;
}

QString FilePutBudget::exhaustedText(std::uint64_t offset, std::size_t length) const
{
    return QStringLiteral("File put gave up: %1 chunks sent for a file of %2 bytes in %3 chunks, and the chunk at "
                          "offset %4 (length %5) would pass the limit of %6 chunks")
        .arg(sent_)
        .arg(fileSize_)
        .arg(fileChunks_)
        .arg(offset)
        .arg(length)
        .arg(limit_);
}

} // namespace fwup

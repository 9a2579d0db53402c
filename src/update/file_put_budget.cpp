#include "update/file_put_budget.h"

namespace fwup {

void FilePutBudget::reset(std::uint64_t fileSize, std::uint16_t chunkSize)
{
    fileSize_ = fileSize;
    // At most 4 GiB times four plus 64 chunks of 64 KiB: no overflow.
    limit_ = kFileTimes * fileSize + kSpareChunks * chunkSize;
    sent_ = 0;
}

bool FilePutBudget::take(std::size_t length)
{
    if (length > limit_ - sent_)
        return false;
    sent_ += length;
    return true;
}

QString FilePutBudget::exhaustedText(std::uint64_t offset, std::size_t length) const
{
    return QStringLiteral("File put gave up: %1 bytes sent for a file of %2 bytes, and the %3 bytes at offset %4 "
                          "would pass the limit of %5")
        .arg(sent_)
        .arg(fileSize_)
        .arg(length)
        .arg(offset)
        .arg(limit_);
}

} // namespace fwup

/*
 * Serves bytes held in memory through the QYB data-source interface. open rewinds the source and
 * refills the stall counter, and each delivery is preceded by stallReads zero-length reads.
 */
#include "support/qyb/byte_array_data_source.h"

#include <algorithm>
#include <cstring>

namespace quu::test::qyb {

ByteArrayDataSource::ByteArrayDataSource(QByteArray bytes, int stallReads)
    : bytes_(std::move(bytes)), stallReads_(stallReads)
{
}

void ByteArrayDataSource::open()
{
    position_ = 0;
    stallsLeft_ = stallReads_;
    ++openCount_;
}

// Does nothing; only open rewinds the source.
void ByteArrayDataSource::reset() {}

std::uint32_t ByteArrayDataSource::read(std::uint8_t *buffer, std::uint32_t count)
{
    // Stalls only while bytes remain. For example, with 10 bytes, stallReads 2 and count 4, the
    // reads return 0,0,4,0,0,4,0,0,2 and then 0, with no stall once at the end.
    if (stallsLeft_ > 0 && position_ < bytes_.size()) {
        --stallsLeft_;
        return 0;
    }
    stallsLeft_ = stallReads_;
    // Takes the smaller of count and what remains; at the end this is 0 and nothing is copied.
    const int take = std::min<int>(static_cast<int>(count), static_cast<int>(bytes_.size()) - position_);
    std::memcpy(buffer, bytes_.constData() + position_, static_cast<std::size_t>(take));
    position_ += take;
    return static_cast<std::uint32_t>(take);
}

bool ByteArrayDataSource::atEnd()
{
    return position_ >= bytes_.size();
}

} // namespace quu::test::qyb

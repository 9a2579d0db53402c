/*
 * Out-of-line parts of the big-endian field writer, plus the single instantiation of the default
 * field reader that the header declares extern.
 */
#include "qysw/protocol/endian.h"

namespace qysw {

template class EndianExtractor<const unsigned char *, BigEndianExtract, NoopOnError>;

bool EndianInserter::take(std::uint32_t count)
{
    // Once error_ is set, every later write fails, even one that would fit the budget.
    if (error_ || remaining_ < count) {
        error_ = true;
        return false;
    }
    remaining_ -= count;
    return true;
}

EndianInserter &EndianInserter::insertU8(std::uint8_t value)
{
    if (take(1))
        output_->push_back(value);
    return *this;
}

EndianInserter &EndianInserter::insertU16(std::uint16_t value)
{
    if (take(2)) {
        // High byte first: 0x1234 appends 0x12 then 0x34.
        output_->push_back(static_cast<unsigned char>(value >> 8));
        output_->push_back(static_cast<unsigned char>(value));
    }
    return *this;
}

EndianInserter &EndianInserter::insertU32(std::uint32_t value)
{
    if (take(4)) {
        output_->push_back(static_cast<unsigned char>(value >> 24));
        output_->push_back(static_cast<unsigned char>(value >> 16));
        output_->push_back(static_cast<unsigned char>(value >> 8));
        output_->push_back(static_cast<unsigned char>(value));
    }
    return *this;
}

EndianInserter &EndianInserter::insertBytes(const unsigned char *&data, std::uint32_t count)
{
    // A zero count succeeds but appends nothing and leaves data where it was.
    if (take(count) && count > 0) {
        output_->insert(output_->end(), data, data + count);
        data += count;
    }
    return *this;
}

} // namespace qysw

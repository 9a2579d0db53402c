/*
 * Adapts a block's stored payload to the data-source interface by reading through the block at a
 * running offset. The block is held strongly when passed to the constructor, or weakly when built
 * with overOwnBlock.
 */
#include "qysw/qybv3/raw_block_data_source.h"

namespace qysw::qybv3 {

RawBlockDataSource::RawBlockDataSource(std::shared_ptr<QybBlock> block) : block_(std::move(block)) {}

std::shared_ptr<RawBlockDataSource> RawBlockDataSource::overOwnBlock(const std::shared_ptr<QybBlock> &block)
{
    std::shared_ptr<RawBlockDataSource> source(new RawBlockDataSource());
    source->ownBlock_ = block;
    return source;
}

std::shared_ptr<QybBlock> RawBlockDataSource::currentBlock() const
{
    // The strong pointer wins if set. If a weakly held block is gone, read returns 0 and atEnd
    // reports true.
    return block_ ? block_ : ownBlock_.lock();
}

void RawBlockDataSource::open()
{
    // open restarts from the first byte. reset does nothing, so the offset survives it.
    delivered_ = 0;
}

void RawBlockDataSource::reset() {}

std::uint32_t RawBlockDataSource::read(std::uint8_t *buffer, std::uint32_t count)
{
    const std::shared_ptr<QybBlock> block = currentBlock();
    if (!block)
        return 0;
    const std::int32_t got = block->read(delivered_, buffer, count);
    // A failed or empty read leaves the offset unchanged.
    if (got <= 0)
        return 0;
    delivered_ += static_cast<std::uint32_t>(got);
    return static_cast<std::uint32_t>(got);
}

std::int32_t RawBlockDataSource::preferredReadSize()
{
    // 0 makes save fall back to its default chunk size.
    return 0;
}

bool RawBlockDataSource::atEnd()
{
    const std::shared_ptr<QybBlock> block = currentBlock();
    return !block || delivered_ >= block->header.dataLength();
}

} // namespace qysw::qybv3

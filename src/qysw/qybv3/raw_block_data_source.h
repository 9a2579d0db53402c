#pragma once

#include "qysw/qybv3/qyb_block.h"

namespace qysw::qybv3 {

// Reads a block's stored payload through the block.
class RawBlockDataSource : public QybBlock::DataSource
{
public:
    // Holds block by shared ownership.
    explicit RawBlockDataSource(std::shared_ptr<QybBlock> block);

    // The source a block gets while loading: it holds its own block weakly,
    // since the block holds the source and a shared pair would never be freed.
    static std::shared_ptr<RawBlockDataSource> overOwnBlock(const std::shared_ptr<QybBlock> &block);

    void open() override;
    void reset() override;
    std::uint32_t read(std::uint8_t *buffer, std::uint32_t count) override;
    std::int32_t preferredReadSize() override;
    bool atEnd() override;

private:
    RawBlockDataSource() = default;
    std::shared_ptr<QybBlock> currentBlock() const;

    std::shared_ptr<QybBlock> block_;
    std::weak_ptr<QybBlock> ownBlock_;
    std::uint32_t delivered_ = 0;
};

} // namespace qysw::qybv3

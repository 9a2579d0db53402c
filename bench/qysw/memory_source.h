/*
 * Serves a byte vector as a QybBlock data source. open rewinds to the start and reset does
 * nothing, so reading the bytes a second time needs another open. read returns at most count bytes
 * and fewer near the end.
 */
#pragma once

#include "qysw/qybv3/qyb_block.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quu::bench {

// Bytes in memory, delivered in whatever pieces are asked for.
class MemorySource : public qysw::qybv3::QybBlock::DataSource
{
public:
    explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    void open() override { position_ = 0; }
    void reset() override {}
    std::uint32_t read(std::uint8_t *buffer, std::uint32_t count) override
    {
        // Clamped to what is left, so a read at the end copies nothing and returns 0; for example,
        // 10 bytes left and count 4096 gives 10.
        const std::size_t take = std::min<std::size_t>(count, bytes_.size() - position_);
        std::memcpy(buffer, bytes_.data() + position_, take);
        position_ += take;
        return static_cast<std::uint32_t>(take);
    }
    std::int32_t preferredReadSize() override { return 0; }
    bool atEnd() override { return position_ >= bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

} // namespace quu::bench

#pragma once

#include "qysw/qybv3/qyb_block.h"

namespace qysw::qybv3 {

// Drops a fixed number of leading bytes of its input (a metadata header).
class SkipHeaderDataSource : public QybBlock::DataSource
{
public:
    SkipHeaderDataSource(const std::uint32_t &headerLength, std::shared_ptr<QybBlock::DataSource> input);

    // Opens the input and drops the header; throws std::runtime_error
    // "Insufficient data to skip metadata header." when it is shorter.
    void open() override;
    void reset() override;
    std::uint32_t read(std::uint8_t *buffer, std::uint32_t count) override;
    std::int32_t preferredReadSize() override;
    bool atEnd() override;

private:
    std::uint32_t headerLength_;
    std::shared_ptr<QybBlock::DataSource> input_;
};

} // namespace qysw::qybv3

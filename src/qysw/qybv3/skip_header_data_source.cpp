/*
 * Wraps another data source: open opens it and consumes its first headerLength bytes. Every other
 * call is passed straight through, and a null input reads nothing and is at its end.
 */
#include "qysw/qybv3/skip_header_data_source.h"

#include "qysw/qybv3/read_fully.h"

#include <stdexcept>
#include <vector>

namespace qysw::qybv3 {

SkipHeaderDataSource::SkipHeaderDataSource(const std::uint32_t &headerLength,
                                           std::shared_ptr<QybBlock::DataSource> input)
    : headerLength_(headerLength), input_(std::move(input))
{
}

void SkipHeaderDataSource::open()
{
    if (!input_)
        return;
    input_->open();
    // The skipped bytes go to a throwaway buffer.
    std::vector<std::uint8_t> skipped(headerLength_, 0);
    // readFully gives up at the input's end or after five empty reads; a short count then throws.
    if (readFully(input_, skipped.data(), headerLength_, kDefaultMaxZeroReads) < headerLength_)
        throw std::runtime_error("Insufficient data to skip metadata header.");
}

void SkipHeaderDataSource::reset()
{
    // The header is skipped only in open, not again on reset.
    if (input_)
        input_->reset();
}

std::uint32_t SkipHeaderDataSource::read(std::uint8_t *buffer, std::uint32_t count)
{
    return input_ ? input_->read(buffer, count) : 0;
}

std::int32_t SkipHeaderDataSource::preferredReadSize()
{
    return input_ ? input_->preferredReadSize() : 0;
}

bool SkipHeaderDataSource::atEnd()
{
    return input_ ? input_->atEnd() : true;
}

} // namespace qysw::qybv3

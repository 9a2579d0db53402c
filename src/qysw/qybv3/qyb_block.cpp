/*
 * Connects a block to its owning file for reading stored bytes. On the writer side it pulls the
 * payload from dataSource, keeping a package CRC-32 and a byte count that endData writes into the
 * header. Call beginData, then pullData, then endData.
 */
#include "qysw/qybv3/qyb_block.h"

#include "qysw/qybv3/qyb_file.h"

#include <stdexcept>

namespace qysw::qybv3 {

QybBlock::QybBlock(QybFile *owner) : owner_(owner) {}

std::int32_t QybBlock::read(std::uint32_t offset, std::uint8_t *buffer, std::uint32_t count)
{
    if (owner_ == nullptr)
        throw std::runtime_error("Block not in file.");
    // The file is asked for this block's index and then reads the bytes at offset within the
    // block.
    return owner_->readBlockData(owner_->indexOfBlock(this), offset, buffer, count);
}

void QybBlock::beginData()
{
    runningCrc_ = 0;
    runningLength_ = 0;
    if (dataSource)
        dataSource->open();
}

std::int32_t QybBlock::preferredReadSize()
{
    return dataSource ? dataSource->preferredReadSize() : 0;
}

std::uint32_t QybBlock::pullData(std::uint8_t *buffer, std::uint32_t count)
{
    if (!dataSource)
        return 0;
    const std::uint32_t got = dataSource->read(buffer, count);
    // Chaining through the previous result gives the CRC of the whole payload however it is split
    // into reads.
    runningCrc_ = packageCrc32(buffer, got, runningCrc_);
    runningLength_ += got;
    return got;
}

void QybBlock::endData()
{
    if (dataSource)
        dataSource->reset();
    header.setDataCrc(runningCrc_);
    header.setDataLength(runningLength_);
    // Must come last, because the header CRC covers the data length and data CRC fields written
    // just before.
    header.updateCrc();
}

} // namespace qysw::qybv3

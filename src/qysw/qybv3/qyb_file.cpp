/*
 * Loads a QYBv3 package from a storage, checks it, and writes packages back out. load checks the
 * main header's fields, then scanBlocks walks the block headers one after another and records
 * where each payload starts and how long it is; checkBlock then reads every payload back to
 * confirm its size and CRC. Each loaded block points back at this file through owner_, and
 * detachBlocks clears that link on reload and destruction. save writes zeroed placeholder headers,
 * streams each payload from its block, then seeks back to fill in that block's header and finally
 * the main header. readBlockData needs a successful load first, since only load sets storage_.
 */
#include "qysw/qybv3/qyb_file.h"

#include "qysw/qybv3/qfile_source.h"
#include "qysw/qybv3/raw_block_data_source.h"
#include "qysw/qybv3/std_ifstream_source.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace qysw::qybv3 {

namespace {

void requireRuntime(bool condition, const char *text)
{
    if (!condition)
        throw std::runtime_error(text);
}

} // namespace

QybFile::~QybFile()
{
    detachBlocks();
}

void QybFile::detachBlocks()
{
    for (BlockRecord &record : records_) {
        // Records may hold a null block, which addBlock accepts. Blocks owned by another file are
        // left alone.
        if (record.block && record.block->owner_ == this)
            record.block->owner_ = nullptr;
    }
    // After this, block(index) and indexOfBlock fail for every earlier block.
    records_.clear();
}

void QybFile::open(const QString &path)
{
    auto source = std::make_unique<QFileSource>(path);
    // Existence is checked before opening, so the two failures carry different texts.
    requireRuntime(source->exists(), "File does not exist");
    requireRuntime(source->open(), "File could not be opened");
    load(std::move(source));
}

bool QybFile::open(const std::string &path)
{
    std::ifstream stream(path, std::ios::in | std::ios::binary);
    requireRuntime(stream.is_open(), "Could not open file");
    // A short read then raises the stream's failure instead of a short count.
    stream.exceptions(std::ios::failbit | std::ios::badbit);
    // The source takes over the stream. Every failure throws, so the only return value is true.
    load(std::make_unique<StdIfstreamSource>(std::move(stream)));
    return true;
}

void QybFile::load(std::unique_ptr<FileSource> storage)
{
    if (!storage)
        throw std::logic_error("null storage supplied for QYBv3 loading");
    storage_ = std::move(storage);
    // Blocks of an earlier load may still be held elsewhere; they must not
    // keep pointing at this file, which may be gone when they are read.
    detachBlocks();

    const std::int32_t size = storage_->size();
    requireRuntime(size >= static_cast<std::int32_t>(QybMainHeader::kSize), "File not large enough to hold main header");

    storage_->seek(0);
    QybMainHeader header;
    const std::int32_t got = storage_->read(header.data(), QybMainHeader::kSize);
    requireRuntime(got >= static_cast<std::int32_t>(QybMainHeader::kSize),
                   "Failed to read enough data for the main header");
    mainHeader = header;

    requireRuntime(mainHeader.magicValid(), "Main Header Magic Number Invalid");
    requireRuntime(mainHeader.formatVersion() == QybMainHeader::kFormatVersion, "Invalid Main Header QYB Version number.");
    requireRuntime(mainHeader.reservedIsZero(), "Non-zero data in Main Header reserved space.");
    // The CRC is checked after magic and version, so a file of another kind fails with the magic
    // message first.
    requireRuntime(mainHeader.headerCrc() == mainHeader.computeCrc(), "Main Header CRC Invalid");

    // A declared length of 2^31 or more turns negative here. For example, 0x80000000 gives this
    // error rather than the length mismatch below.
    if (static_cast<std::int32_t>(mainHeader.fileLength()) < 0)
        throw std::out_of_range("QYB file too large for this implementation to handle");
    requireRuntime(mainHeader.fileLength() == static_cast<std::uint32_t>(size), "File length != Main Header data length.");
    // Exactly the header's bytes must have been consumed, because scanBlocks reads from the
    // current position.
    requireRuntime(storage_->position() == static_cast<std::int32_t>(QybMainHeader::kSize), "Failed to read in main header.");

    scanBlocks(size);

    requireRuntime(mainHeader.blockCount() == records_.size(), "Block count mis-match");
    // Trailing bytes too few to hold a block header are never scanned, so they show up here as a
    // size mismatch.
    requireRuntime(mainHeader.fileLength() == expectedSize(), "Data size mis-match");

    std::vector<std::uint8_t> buffer(kCheckBufferBytes);
    // Payloads are read only after the block count and total size have matched.
    for (const BlockRecord &record : records_)
        checkBlock(record, buffer);
}

// Reads a block header at the current storage position, skips its payload, and repeats. It stops
// when fewer bytes remain than a block header needs.
void QybFile::scanBlocks(std::int64_t size)
{
    std::int64_t position = QybMainHeader::kSize;
    // 64-bit arithmetic keeps the sum from wrapping near the 32-bit limit.
    while (position + static_cast<std::int64_t>(QybBlockHeader::kSize) <= size) {
        QybBlockHeader header;
        const std::int32_t got = storage_->read(header.data(), QybBlockHeader::kSize);
        requireRuntime(got >= static_cast<std::int32_t>(QybBlockHeader::kSize), "Failed to read enough data for a block header");
        requireRuntime(header.magicValid(), "Block Header Magic Invalid");

        const std::uint32_t start = static_cast<std::uint32_t>(storage_->position());
        const std::uint32_t dataLength = header.dataLength();
        const std::uint32_t end32 = start + dataLength;
        // With start 300 and dataLength 0x7FFFFFF0, end32 is 0x8000011C, which is negative as an
        // int32, so this throws.
        if (static_cast<std::int32_t>(end32) < 0)
            throw std::out_of_range("QYB file block contents too large for this implementation to handle");
        // A wrapped sum ends below dataLength. For example, start 300 and dataLength 0xFFFFFF00
        // give end32 44.
        if (end32 < dataLength)
            throw std::out_of_range("Reported block length exceeds QYB 32-bit limit");

        storage_->skip(static_cast<std::int32_t>(dataLength));
        // The recorded length comes from the position reached, not the header. checkBlock then
        // compares what can be read against the header's length.
        const std::uint32_t end = static_cast<std::uint32_t>(storage_->position());

        auto block = std::make_shared<QybBlock>(this);
        // indexOfBlock's fast path relies on index_ matching the record's position.
        block->index_ = static_cast<std::uint32_t>(records_.size());
        block->header = header;
        // The block gets a source over its own stored bytes, which save pulls from.
        block->dataSource = RawBlockDataSource::overOwnBlock(block);
        records_.push_back(BlockRecord{block, start, end - start});
        position = end;
    }
}

// Checks the header CRC, then reads the payload in buffer-sized chunks, chaining the CRC from 0. A
// 70000-byte payload reads 32768, 32768 and 4464 bytes, then stops at the first empty read.
void QybFile::checkBlock(const BlockRecord &record, std::vector<std::uint8_t> &buffer)
{
    QybBlock &block = *record.block;
    requireRuntime(block.header.headerCrc() == block.header.computeCrc(), "Block header CRC invalid.");

    // One pass over the data gives both its size and its CRC; the CRC only
    // counts once the size has been found right.
    const std::uint32_t dataLength = block.header.dataLength();
    std::uint64_t readable = 0;
    std::uint32_t crc = 0;
    for (;;) {
        const std::int32_t got = block.read(static_cast<std::uint32_t>(readable), buffer.data(), kCheckBufferBytes);
        if (got <= 0)
            break;
        crc = packageCrc32(buffer.data(), static_cast<std::size_t>(got), crc);
        readable += static_cast<std::uint32_t>(got);
    }
    requireRuntime(readable == dataLength, "Block data size invalid.");
    requireRuntime(crc == block.header.dataCrc(), "Block data CRC invalid.");
}

std::shared_ptr<QybBlock> QybFile::block(std::uint32_t index) const
{
    // at() throws std::out_of_range for a bad index.
    return records_.at(index).block;
}

std::uint32_t QybFile::indexOfBlock(const QybBlock *block) const
{
    // Every block this file loaded or added knows its index; a search is left
    // only for blocks of another file (which it rejects).
    if (block != nullptr && block->index_ < records_.size() && records_[block->index_].block.get() == block)
        return block->index_;
    // A null pointer matches a record that holds a null block.
    const auto found = std::find_if(records_.begin(), records_.end(),
                                    [block](const BlockRecord &record) { return record.block.get() == block; });
    requireRuntime(found != records_.end(), "Block not in file.");
    return static_cast<std::uint32_t>(found - records_.begin());
}

// An 8-byte id compare on each header. A from at or past the count returns empty, and calling
// again with the found index plus one finds the next block with the same id.
std::shared_ptr<QybBlock> QybFile::findBlock(const std::uint8_t id[8], std::uint32_t from) const
{
    for (std::size_t index = from; index < records_.size(); ++index) {
        const QybBlockHeader &header = records_[index].block->header;
        if (std::memcmp(header.data() + QybBlockHeader::kBlockIdOffset, id, 8) == 0)
            return records_[index].block;
    }
    return {};
}

std::int32_t QybFile::readBlockData(std::uint32_t index, std::uint32_t offset, std::uint8_t *buffer, std::uint32_t count)
{
    requireRuntime(storage_ != nullptr, "Cannot read raw blocks because there is no file storage");
    // Seeks on every call, so calls never depend on the storage position left by an earlier one.
    if (index >= records_.size())
        throw std::out_of_range("Block index out of range.");
    const BlockRecord &record = records_[index];
    if (offset > record.dataLength)
        return 0;
    // With dataLength 100, offset 90 and count 50, ten bytes are read. An offset equal to
    // dataLength reads zero bytes.
    const std::uint32_t wanted = std::min(count, record.dataLength - offset);
    storage_->seek(static_cast<std::int32_t>(record.dataOffset + offset));
    return storage_->read(buffer, static_cast<std::int32_t>(wanted));
}

std::uint32_t QybFile::expectedSize() const
{
    // Records added by addBlock have length 0, so they contribute only their header size.
    std::uint32_t size = QybMainHeader::kSize;
    for (const BlockRecord &record : records_)
        size += QybBlockHeader::kSize + record.dataLength;
    return size;
}

std::shared_ptr<QybBlock> QybFile::addBlock(std::shared_ptr<QybBlock> &&block)
{
    // Null blocks and blocks with no owner are accepted, and owner_ is left unchanged. The
    // record's offset and length stay 0.
    if (block && block->owner() != nullptr && block->owner() != this)
        throw std::logic_error("Attempt to add a block that belongs to another QybFile.");
    if (block)
        block->index_ = static_cast<std::uint32_t>(records_.size());
    records_.push_back(BlockRecord{block, 0, 0});
    return records_.back().block;
}

std::shared_ptr<QybBlock> QybFile::createBlock()
{
    return addBlock(std::make_shared<QybBlock>(this));
}

bool QybFile::save(const std::string &path)
{
    std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return false;

    const std::vector<char> zeros(QybMainHeader::kSize, 0);
    // The zero buffer also serves as the placeholder for each block header.
    out.write(zeros.data(), QybMainHeader::kSize);
    std::uint64_t total = QybMainHeader::kSize;

    std::vector<std::uint8_t> chunk(kWriteChunkBytes);
    for (const BlockRecord &record : records_) {
        QybBlock &block = *record.block;
        const std::streamoff headerPosition = out.tellp();
        if (!out || headerPosition < 0)
            return false;
        // Offsets in the format are 32-bit, so this case throws instead of returning false.
        if (static_cast<std::uint64_t>(headerPosition) >= (std::uint64_t(1) << 32))
            throw std::range_error("File exceeds 32 bit length limit.");

        out.write(zeros.data(), QybBlockHeader::kSize);
        const std::streamoff dataStart = out.tellp();

        block.beginData();
        const std::int32_t preferred = block.preferredReadSize();
        // A preferred size between 1 and 4096 is used as is; anything else uses 4096.
        // RawBlockDataSource prefers 0, so it gets 4096.
        const std::uint32_t chunkBytes = (preferred >= 1 && preferred <= static_cast<std::int32_t>(kWriteChunkBytes))
                                             ? static_cast<std::uint32_t>(preferred)
                                             : kWriteChunkBytes;
        for (;;) {
            const std::uint32_t got = block.pullData(chunk.data(), chunkBytes);
            if (got == 0)
                break;
            out.write(reinterpret_cast<const char *>(chunk.data()), got);
            total += got;
        }
        block.endData();
        const std::streamoff dataEnd = out.tellp();
        if (!out || dataStart < 0 || dataEnd < 0)
            return false;
        // The header's bytes are written as they stand. This length check is the only tie between
        // header and payload.
        if (static_cast<std::uint64_t>(dataEnd - dataStart) != block.header.dataLength())
            throw std::runtime_error("Block data written length does not match block header.");

        // Writes the real block header over its placeholder, then returns to the end for the next
        // block.
        out.seekp(headerPosition);
        out.write(reinterpret_cast<const char *>(block.header.data()), QybBlockHeader::kSize);
        total += QybBlockHeader::kSize;
        out.seekp(dataEnd);
    }

    mainHeader.setFileLength(static_cast<std::uint32_t>(total));
    mainHeader.setBlockCount(static_cast<std::uint32_t>(records_.size()));
    mainHeader.updateCrc();
    // The main header is written last, once the length and block count are known.
    out.seekp(0);
    out.write(reinterpret_cast<const char *>(mainHeader.data()), QybMainHeader::kSize);
    out.close();
    // Close flushes the stream, so a failed final write shows up here.
    return !out.fail();
}

} // namespace qysw::qybv3

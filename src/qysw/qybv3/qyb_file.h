#pragma once

#include "qysw/qybv3/file_source.h"
#include "qysw/qybv3/qyb_block.h"
#include "qysw/qybv3/qyb_main_header.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace qysw::qybv3 {

// The file's entry for one block: where its payload starts and how many of
// its bytes were present while loading.
struct BlockRecord
{
    std::shared_ptr<QybBlock> block;
    std::uint32_t dataOffset = 0;
    std::uint32_t dataLength = 0;
};

// One QYBv3 package: loads and checks a package from a storage, gives access
// to its blocks and their stored bytes, and writes a package. Every failure
// is an exception with a fixed English text.
class QybFile
{
public:
    static constexpr std::uint32_t kCheckBufferBytes = 32768;
    static constexpr std::uint32_t kWriteChunkBytes = 4096;

    QybFile() = default;
    // Detaches the blocks, so a block outliving its file fails to read
    // ("Block not in file.") instead of reaching freed memory.
    ~QybFile();
    QybFile(const QybFile &) = delete;
    QybFile &operator=(const QybFile &) = delete;

    // Opens and loads the package at path. Throws std::runtime_error
    // "File does not exist" / "File could not be opened", std::out_of_range
    // "File too large to be a QYB package" before anything is read, and every
    // error of load.
    void open(const QString &path);
    // The same over a std::ifstream that throws on short reads; throws
    // std::runtime_error "Could not open file", and the errors above from the
    // size on. Returns true.
    bool open(const std::string &path);
    // Reads and checks the whole package; on success the file owns storage
    // and holds one record per block. Throws the load errors of the format.
    void load(std::unique_ptr<FileSource> storage);

    std::uint32_t blockCount() const { return static_cast<std::uint32_t>(records_.size()); }
    // Throws std::out_of_range for an index at or past the block count.
    std::shared_ptr<QybBlock> block(std::uint32_t index) const;
    // Throws std::runtime_error "Block not in file." for a foreign block.
    std::uint32_t indexOfBlock(const QybBlock *block) const;
    // The first block at index from or later with this id; empty if none.
    std::shared_ptr<QybBlock> findBlock(const std::uint8_t id[8], std::uint32_t from) const;
    // Stored payload bytes of one block, clipped to the block; 0 at or past
    // its end. Throws std::runtime_error without storage, std::out_of_range
    // "Block index out of range." for a bad index.
    std::int32_t readBlockData(std::uint32_t index, std::uint32_t offset, std::uint8_t *buffer, std::uint32_t count);
    std::uint32_t expectedSize() const;

    // Appends a block; throws std::logic_error for a block of another file.
    std::shared_ptr<QybBlock> addBlock(std::shared_ptr<QybBlock> &&block);
    std::shared_ptr<QybBlock> createBlock();
    // Writes the package, pulling each block's payload from its data source.
    // False when the file cannot be opened or a write or the close fails;
    // the format's writing errors and the data sources' errors are thrown.
    bool save(const std::string &path);

    QybMainHeader mainHeader;

private:
    // Drops the block records; their blocks no longer read through this file.
    void detachBlocks();
    void scanBlocks(std::int64_t size);
    void checkBlock(const BlockRecord &record, std::vector<std::uint8_t> &buffer);

    std::vector<BlockRecord> records_;
    std::unique_ptr<FileSource> storage_;
};

} // namespace qysw::qybv3

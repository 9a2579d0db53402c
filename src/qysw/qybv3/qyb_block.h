#pragma once

#include "qysw/qybv3/qyb_block_header.h"

#include <memory>

namespace qysw::qybv3 {

class QybFile;

// One block of a package: its header and where its payload comes from.
// Always held by std::shared_ptr.
class QybBlock
{
public:
    // A small pull stream of block bytes; sources that read from another
    // source hold it by shared ownership, so the outermost keeps a chain alive.
    class DataSource
    {
    public:
        virtual ~DataSource() = default;
        // Prepares for reading from the start (opens the input first).
        virtual void open() = 0;
        // Ends a pass; passed on to the input.
        virtual void reset() = 0;
        // Delivers up to count bytes and returns how many; 0 means nothing more now.
        virtual std::uint32_t read(std::uint8_t *buffer, std::uint32_t count) = 0;
        // Preferred request size for a reader; 0 for no preference.
        virtual std::int32_t preferredReadSize() = 0;
        // True when nothing more will be delivered.
        virtual bool atEnd() = 0;
    };

    explicit QybBlock(QybFile *owner);
    virtual ~QybBlock() = default;

    // Stored payload bytes of this block through its file; reads never cross
    // the block's end. Throws std::runtime_error "Block not in file." when the
    // block belongs to no (living) file, and the storage's errors.
    virtual std::int32_t read(std::uint32_t offset, std::uint8_t *buffer, std::uint32_t count);

    QybFile *owner() const { return owner_; }

    // Writer side: pull the payload from dataSource while keeping its CRC and
    // length, then store both in the header (endData).
    void beginData();
    std::int32_t preferredReadSize();
    std::uint32_t pullData(std::uint8_t *buffer, std::uint32_t count);
    void endData();

    QybBlockHeader header;
    // After loading: a raw source over this very block; for writing: the
    // payload to write; empty in a new block.
    std::shared_ptr<DataSource> dataSource;

private:
    friend class QybFile;

    QybFile *owner_;
    // Where the owning file keeps this block, so reading a block's bytes
    // needs no search over the file's blocks.
    std::uint32_t index_ = 0;
    std::uint32_t runningCrc_ = 0;
    std::uint32_t runningLength_ = 0;
};

} // namespace qysw::qybv3

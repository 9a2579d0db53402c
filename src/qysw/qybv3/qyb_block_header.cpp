/*
 * Reads and writes the fields of the 88-byte block header: the magic, set at construction, and the
 * 8-byte component id at offset 4, available as raw bytes or as one number.
 */
#include "qysw/qybv3/qyb_block_header.h"

namespace qysw::qybv3 {

namespace {
constexpr char kBlockMagic[5] = "QYBB";
}

BlockId blockIdFromText(const char *text)
{
    BlockId id{};
    // Copies exactly 8 characters, so text must have at least 8.
    std::copy(text, text + id.size(), id.begin());
    return id;
}

QybBlockHeader::QybBlockHeader()
{
    setMagic(kBlockMagic);
}

bool QybBlockHeader::magicValid() const
{
    return hasMagic(kBlockMagic);
}

std::uint64_t QybBlockHeader::blockId() const
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i)
        value |= std::uint64_t(bytes()[kBlockIdOffset + i]) << (8 * i);
    return value;
}

BlockId QybBlockHeader::blockIdBytes() const
{
    BlockId id{};
    std::copy_n(bytes().begin() + kBlockIdOffset, id.size(), id.begin());
    return id;
}

void QybBlockHeader::setBlockId(const char *id)
{
    std::copy(id, id + 8, data() + kBlockIdOffset);
}

} // namespace qysw::qybv3

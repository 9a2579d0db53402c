#pragma once

#include "qysw/qybv3/fixed_header.h"

namespace qysw::qybv3 {

// The 8 raw bytes naming a block's component, such as "BRUNDA01"; ordered
// as unsigned bytes (memcmp order).
using BlockId = std::array<std::uint8_t, 8>;

// Makes a block id from the first 8 characters of text (a literal such as
// "BRUNDA01").
BlockId blockIdFromText(const char *text);

// The 88-byte header in front of every block payload (magic "QYBB").
class QybBlockHeader : public FixedHeader<88, 84>
{
public:
    static constexpr std::size_t kBlockIdOffset = 4;
    static constexpr std::size_t kDataLengthOffset = 12;
    static constexpr std::size_t kDataCrcOffset = 16;
    static constexpr std::size_t kDescriptionOffset = 20;

    // All zero except magic "QYBB".
    QybBlockHeader();

    bool magicValid() const;
    // The 8 id bytes as one number, first byte lowest.
    std::uint64_t blockId() const;
    BlockId blockIdBytes() const;
    // Takes the first 8 characters of id.
    void setBlockId(const char *id);
    std::uint32_t dataLength() const { return readUint32(kDataLengthOffset); }
    void setDataLength(std::uint32_t length) { writeUint32(kDataLengthOffset, length); }
    std::uint32_t dataCrc() const { return readUint32(kDataCrcOffset); }
    void setDataCrc(std::uint32_t crc) { writeUint32(kDataCrcOffset, crc); }
    std::string description() const { return readText(kDescriptionOffset); }
    // Throws std::length_error for a text of more than 64 bytes.
    void setDescription(const std::string &text) { writeText(kDescriptionOffset, text); }
};

} // namespace qysw::qybv3

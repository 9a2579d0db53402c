#pragma once

#include "qysw/qybv3/fixed_header.h"

namespace qysw::qybv3 {

// The 256-byte main header at the start of every package (magic "QYBF").
class QybMainHeader : public FixedHeader<256, 188>
{
public:
    static constexpr std::size_t kBlockCountOffset = 4;
    static constexpr std::size_t kFileLengthOffset = 8;
    static constexpr std::size_t kBuildDescriptionOffset = 12;
    static constexpr std::size_t kFormatVersionOffset = 76;
    static constexpr std::size_t kReservedOffset = 80;
    static constexpr std::size_t kReservedBytes = 108;
    static constexpr std::uint32_t kFormatVersion = 3;

    // All zero except magic "QYBF" and format version 3.
    QybMainHeader();

    bool magicValid() const;
    std::uint32_t blockCount() const { return readUint32(kBlockCountOffset); }
    void setBlockCount(std::uint32_t count) { writeUint32(kBlockCountOffset, count); }
    std::uint32_t fileLength() const { return readUint32(kFileLengthOffset); }
    void setFileLength(std::uint32_t length) { writeUint32(kFileLengthOffset, length); }
    std::string buildDescription() const { return readText(kBuildDescriptionOffset); }
    // Throws std::length_error for a text of more than 64 bytes.
    void setBuildDescription(const std::string &text) { writeText(kBuildDescriptionOffset, text); }
    std::uint32_t formatVersion() const { return readUint32(kFormatVersionOffset); }
    bool reservedIsZero() const;
};

} // namespace qysw::qybv3

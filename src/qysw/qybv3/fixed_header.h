#pragma once

#include "qysw/qybv3/crc32.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qysw::qybv3 {

// Byte image of one fixed-size package header (main or block header) with the
// little-endian field access both share. Fields are read byte by byte, never
// by copying structs, so the layout does not depend on the compiler.
template <std::size_t Size, std::size_t CrcOffset>
class FixedHeader
{
public:
    static constexpr std::size_t kSize = Size;
    static constexpr std::size_t kCrcOffset = CrcOffset;
    static constexpr std::size_t kDescriptionBytes = 64;

    const std::uint8_t *data() const { return bytes_.data(); }
    std::uint8_t *data() { return bytes_.data(); }
    const std::array<std::uint8_t, Size> &bytes() const { return bytes_; }

    // Little-endian read at any offset; throws std::out_of_range
    // "Offset out of range." when offset + 4 exceeds the header size.
    std::uint32_t readUint32(std::size_t offset) const
    {
        checkOffset(offset);
        return std::uint32_t(bytes_[offset]) | (std::uint32_t(bytes_[offset + 1]) << 8) |
               (std::uint32_t(bytes_[offset + 2]) << 16) | (std::uint32_t(bytes_[offset + 3]) << 24);
    }

    // Little-endian write at any offset; same failure as readUint32.
    void writeUint32(std::size_t offset, std::uint32_t value)
    {
        checkOffset(offset);
        bytes_[offset] = static_cast<std::uint8_t>(value);
        bytes_[offset + 1] = static_cast<std::uint8_t>(value >> 8);
        bytes_[offset + 2] = static_cast<std::uint8_t>(value >> 16);
        bytes_[offset + 3] = static_cast<std::uint8_t>(value >> 24);
    }

    std::uint32_t headerCrc() const { return readUint32(CrcOffset); }
    void setHeaderCrc(std::uint32_t crc) { writeUint32(CrcOffset, crc); }
    // The CRC over the bytes before the CRC field.
    std::uint32_t computeCrc() const { return packageCrc32(bytes_.data(), CrcOffset); }
    void updateCrc() { setHeaderCrc(computeCrc()); }

    bool operator==(const FixedHeader &other) const { return bytes_ == other.bytes_; }
    bool operator!=(const FixedHeader &other) const { return bytes_ != other.bytes_; }

protected:
    FixedHeader() = default;

    bool hasMagic(const char (&magic)[5]) const { return std::equal(magic, magic + 4, bytes_.begin()); }
    void setMagic(const char (&magic)[5]) { std::copy(magic, magic + 4, bytes_.begin()); }

    // A NUL-padded text field of 64 bytes; a 64-byte text has no terminator.
    std::string readText(std::size_t offset) const
    {
        const auto begin = bytes_.begin() + offset;
        const auto end = std::find(begin, begin + kDescriptionBytes, std::uint8_t(0));
        return std::string(begin, end);
    }

    // Throws std::length_error "String longer than build description." for
    // more than 64 bytes.
    void writeText(std::size_t offset, const std::string &text)
    {
        if (text.size() > kDescriptionBytes)
            throw std::length_error("String longer than build description.");
        const auto begin = bytes_.begin() + offset;
        std::fill(begin, begin + kDescriptionBytes, std::uint8_t(0));
        std::copy(text.begin(), text.end(), begin);
    }

private:
    static void checkOffset(std::size_t offset)
    {
        if (offset > Size || Size - offset < 4)
            throw std::out_of_range("Offset out of range.");
    }

    std::array<std::uint8_t, Size> bytes_{};
};

} // namespace qysw::qybv3

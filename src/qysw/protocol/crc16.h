#pragma once

#include <cstddef>
#include <cstdint>

namespace qysw::corble {

// CRC-16/AUG-CCITT, the checksum of the COBS and DLE STX framings:
// width 16, polynomial 0x1021, initial value 0x1D0F, input and output not
// reflected, no final XOR; "123456789" gives 0xE5CC. Sent most significant byte first.
inline constexpr std::uint16_t kCrc16Initial = 0x1D0F;

// Continues a CRC-16 over `length` bytes at `data` from the running value `crc`,
// so a record may be checked in pieces. `data` may be null when `length` is 0.
std::uint16_t crc16Update(std::uint16_t crc, const std::uint8_t *data, std::size_t length);

// CRC-16/AUG-CCITT of one byte range.
inline std::uint16_t crc16(const std::uint8_t *data, std::size_t length)
{
    return crc16Update(kCrc16Initial, data, length);
}

} // namespace qysw::corble

#pragma once

#include <cstddef>
#include <cstdint>

namespace qysw::corble {

// CRC-8/MAXIM-DOW (Dallas/Maxim), the checksum of the 0x7E-demarcated framing:
// width 8, polynomial 0x31 reflected (0x8C), initial value 0, input and output
// reflected, no final XOR; "123456789" gives 0xA1.
inline constexpr std::uint8_t kCrc8Initial = 0x00;

// Continues a CRC-8 over `length` bytes at `data` from the running value `crc`.
// `data` may be null when `length` is 0.
std::uint8_t crc8Update(std::uint8_t crc, const std::uint8_t *data, std::size_t length);

// CRC-8/MAXIM-DOW of one byte range.
inline std::uint8_t crc8(const std::uint8_t *data, std::size_t length)
{
    return crc8Update(kCrc8Initial, data, length);
}

} // namespace qysw::corble

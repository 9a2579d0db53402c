#pragma once

#include <cstddef>
#include <cstdint>

namespace qysw::qybv3 {

// The package CRC-32: reflected polynomial 0xEDB88320 (the common CRC-32
// table), but with initial value 0 and no final XOR, so neither zlib's crc32
// nor qChecksum gives the same value directly; computed through zlib as
// crc32(crc ^ 0xFFFFFFFF, data) ^ 0xFFFFFFFF. "123456789" gives 0x2DFD2D88.
// Data arriving in pieces is checked by passing the previous result as crc.
std::uint32_t packageCrc32(const std::uint8_t *data, std::size_t length, std::uint32_t crc = 0);

} // namespace qysw::qybv3

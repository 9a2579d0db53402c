#include "qysw/protocol/crc16.h"

#include <array>

namespace qysw::corble {
namespace {

constexpr std::uint16_t kPolynomial = 0x1021;

// Entry i is the CRC register after shifting the byte i through it MSB first.
constexpr std::array<std::uint16_t, 256> makeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t value = static_cast<std::uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            value = static_cast<std::uint16_t>((value & 0x8000) ? (value << 1) ^ kPolynomial : value << 1);
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = makeTable();

} // namespace

std::uint16_t crc16Update(std::uint16_t crc, const std::uint8_t *data, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

} // namespace qysw::corble

#include "qysw/protocol/crc8.h"

#include <array>

namespace qysw::corble {
namespace {

constexpr std::uint8_t kReflectedPolynomial = 0x8C;

// Entry i is the register after shifting the byte i through it LSB first
// (entry 1 is 0x5E).
constexpr std::array<std::uint8_t, 256> makeTable()
{
    std::array<std::uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint8_t value = static_cast<std::uint8_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            value = static_cast<std::uint8_t>((value & 1) ? (value >> 1) ^ kReflectedPolynomial : value >> 1);
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kTable = makeTable();
static_assert(kTable[1] == 0x5E, "Dallas/Maxim table");

} // namespace

std::uint8_t crc8Update(std::uint8_t crc, const std::uint8_t *data, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        crc = kTable[crc ^ data[i]];
    return crc;
}

} // namespace qysw::corble

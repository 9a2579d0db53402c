// CRC-16/AUG-CCITT and CRC-8/MAXIM-DOW against values computed independently
// (a bit-by-bit reference outside this code base).

#include "qysw/protocol/crc16.h"
#include "qysw/protocol/crc8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace {

using qysw::corble::crc16;
using qysw::corble::crc16Update;
using qysw::corble::crc8;
using qysw::corble::crc8Update;
using Bytes = std::vector<std::uint8_t>;

// Copies the string's characters in order, with no terminating zero, so "123456789" becomes the
// nine-byte check input.
Bytes text(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

Bytes everyByteValue()
{
    Bytes all(256);
    // std::iota writes 0, 1, ..., 255, so each byte value appears exactly once and in ascending
    // order.
    std::iota(all.begin(), all.end(), 0);
    return all;
}

struct CrcCase
{
    const char *name;
    Bytes input;
    std::uint16_t crc16;
    std::uint8_t crc8;
};

const std::vector<CrcCase> &crcCases()
{
    // This is a function-local static, so the table is built on the first call and every later
    // call gets the same vector. The "check string" values 0xE5CC and 0xA1 are the published check
    // values for these two CRCs. Empty input leaves each CRC at its initial value, because no byte
    // is processed and neither CRC applies a final XOR.
    static const std::vector<CrcCase> cases = {
        {"check string", text("123456789"), 0xE5CC, 0xA1},
        {"empty", {}, 0x1D0F, 0x00},
        {"COBS empty record", {0x00, 0x01}, 0x94E1, 0x5E},
        {"DLE example", {0x12, 0x00, 0x03, 0x01, 0x10, 0x03}, 0x3F06, 0x18},
        {"every byte value", everyByteValue(), 0x3C8E, 0x18},
        {"64 zero bytes", Bytes(64, 0x00), 0xD5B6, 0x00},
        {"64 0xFF bytes", Bytes(64, 0xFF), 0xF238, 0x74},
        {"single 0x80", {0x80}, 0x5D14, 0x8C},
    };
    return cases;
}

TEST(CrcTest, MatchesIndependentlyComputedValues)
{
    for (const CrcCase &c : crcCases()) {
        // All rows run inside one test, so SCOPED_TRACE adds the row name to any failure message.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(crc16(c.input.data(), c.input.size()), c.crc16);
        EXPECT_EQ(crc8(c.input.data(), c.input.size()), c.crc8);
    }
}

TEST(CrcTest, ComputingInPiecesGivesTheSameValue)
{
    const Bytes all = everyByteValue();
    // Split 0 leaves the first piece empty and split all.size() leaves the second piece empty.
    // Every split must still reproduce the whole-input values from the "every byte value" row.
    for (std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{100}, all.size()}) {
        SCOPED_TRACE(split);
        const std::uint16_t first16 = crc16Update(qysw::corble::kCrc16Initial, all.data(), split);
        EXPECT_EQ(crc16Update(first16, all.data() + split, all.size() - split), 0x3C8E);
        const std::uint8_t first8 = crc8Update(qysw::corble::kCrc8Initial, all.data(), split);
        EXPECT_EQ(crc8Update(first8, all.data() + split, all.size() - split), 0x18);
    }
}

} // namespace

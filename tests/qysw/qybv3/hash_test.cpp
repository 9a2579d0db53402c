// CRC-32 of the package format and SHA-256 against independent vectors.

#include "qysw/qybv3/crc32.h"
#include "qysw/qybv3/sha256.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <string>

using qysw::qybv3::packageCrc32;
using qysw::qybv3::Sha256;

namespace {

// Views the string's bytes without copying. With a temporary, as in bytesOf("abc"), the pointer
// stays valid to the end of the full expression, which includes the call it is passed to.
const std::uint8_t *bytesOf(const std::string &text)
{
    return reinterpret_cast<const std::uint8_t *>(text.data());
}

// Lower-case hex, as in the vector tables and QByteArray::toHex.
std::string hexOf(const qysw::qybv3::Sha256Digest &digest)
{
    return QByteArray(reinterpret_cast<const char *>(digest.data()), int(digest.size())).toHex().toStdString();
}

struct CrcCase
{
    std::string data;
    std::uint32_t crc;  // zlib.crc32(d, 0xFFFFFFFF) ^ 0xFFFFFFFF
};

TEST(PackageCrc32, MatchesIndependentVectors)
{
    std::string allBytes;
    // All 256 byte values, so each one passes through the CRC once.
    for (int i = 0; i < 256; ++i)
        allBytes += static_cast<char>(i);
    const CrcCase cases[] = {
        {"", 0x00000000u},
        {"123456789", 0x2DFD2D88u},
        {"a", 0x3AB551CEu},
        {"QYBF", 0x4D2CB4DAu},
        // Zero bytes leave a zero register: unlike the common CRC-32.
        {std::string(256, '\0'), 0x00000000u},
        {allBytes, 0x2493092Bu},
    };
    for (const CrcCase &c : cases)
        EXPECT_EQ(packageCrc32(bytesOf(c.data), c.data.size()), c.crc) << "length " << c.data.size();
}

TEST(PackageCrc32, ContinuesOverPiecesAndDiffersFromCommonCrc)
{
    const std::string text = "123456789";
    // Every split from 0 to 9 bytes is tried, including an empty first piece and an empty second
    // piece. Each must give the whole-string value when the first piece's CRC is passed as the
    // starting value.
    for (std::size_t split = 0; split <= text.size(); ++split) {
        const std::uint32_t first = packageCrc32(bytesOf(text), split);
        EXPECT_EQ(packageCrc32(bytesOf(text) + split, text.size() - split, first), 0x2DFD2D88u) << split;
    }
    EXPECT_NE(packageCrc32(bytesOf(text), text.size()), 0xCBF43926u);  // the common CRC-32
    // No bytes leave a running CRC as it is, even without a buffer.
    EXPECT_EQ(packageCrc32(nullptr, 0, 0x2DFD2D88u), 0x2DFD2D88u);
}

struct ShaCase
{
    std::string message;
    const char *digest;
};

TEST(Sha256Test, FipsVectors)
{
    // The last case is 1000000 bytes, which is 15625 whole 64-byte blocks before padding.
    const ShaCase cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const ShaCase &c : cases)
        EXPECT_EQ(hexOf(Sha256::of(bytesOf(c.message), c.message.size())), c.digest) << c.message.substr(0, 16);
}

// Lengths around the 55/56/64-byte padding boundaries, fed in every split,
// against Qt's independent implementation.
TEST(Sha256Test, IncrementalMatchesQtAcrossPaddingBoundaries)
{
    for (int length : {31, 32, 55, 56, 57, 63, 64, 65, 119, 120, 128, 200}) {
        std::string message;
        // Byte i is i*13+5 modulo 256. Because 13 is odd, no value repeats within the 200-byte
        // maximum.
        for (int i = 0; i < length; ++i)
            message += static_cast<char>(i * 13 + 5);
        const QByteArray expected =
            QCryptographicHash::hash(QByteArray(message.data(), length), QCryptographicHash::Sha256);
        // Splits run 0, 7, 14 and so on. For lengths 56, 63 and 119 the last split is the whole
        // length, so the second add gets no bytes.
        for (int split = 0; split <= length; split += 7) {
            Sha256 hash;
            hash.add(bytesOf(message), static_cast<std::size_t>(split));
            hash.add(bytesOf(message) + split, static_cast<std::size_t>(length - split));
            EXPECT_EQ(hexOf(hash.finish()), expected.toHex().toStdString()) << length << " split " << split;
        }
    }
}

TEST(Sha256Test, RestartDropsEarlierInput)
{
    Sha256 hash;
    // Four bytes are less than one 64-byte block, so restart must also drop bytes still waiting
    // for a full block.
    hash.add(bytesOf("junk"), 4);
    hash.restart();
    hash.add(bytesOf("abc"), 3);
    EXPECT_EQ(hexOf(hash.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace

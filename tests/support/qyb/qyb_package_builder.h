#pragma once

// Writes QYBv3 packages for tests, independently of the library's own writer:
// its own CRC (bit by bit) and SHA-256 (Qt's), every field overridable so
// that each corruption can be produced. Integers of package headers are
// little-endian, those of the metadata headers big-endian.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quu::test::qyb {

// Package CRC-32: reflected 0xEDB88320, initial value 0, no final XOR.
std::uint32_t crc0(const QByteArray &data);
QByteArray sha256(const QByteArray &data);
QByteArray le32(std::uint32_t value);
QByteArray be32(std::uint32_t value);
QByteArray be16(std::uint16_t value);

constexpr int kMainHeaderBytes = 256;
constexpr int kBlockHeaderBytes = 88;
constexpr int kCryptoHeaderBytes = 128;
constexpr int kAppCoreHeaderBytes = 53;
constexpr int kNetCoreHeaderBytes = 40;

// Main header fields; unset optionals take the value a correct package has.
struct MainHeaderFields
{
    QByteArray magic = "QYBF";
    std::optional<std::uint32_t> blockCount;  // default: number of blocks
    std::optional<std::uint32_t> fileLength;  // default: real package length
    QByteArray buildDescription;              // NUL-padded to 64 bytes (longer is cut)
    std::uint32_t formatVersion = 3;
    QByteArray reserved;                      // 108 bytes, zero-padded
    std::optional<std::uint32_t> headerCrc;   // default: CRC of bytes 0..187
    QByteArray trailing;                      // the 64 bytes after the CRC, zero-padded
};

// Block fields; unset optionals take the value a correct block has.
struct BlockFields
{
    QByteArray magic = "QYBB";
    QByteArray blockId = "BRUNDA01";          // 8 bytes, zero-padded
    QByteArray payload;
    std::optional<std::uint32_t> dataLength;  // default: payload size
    std::optional<std::uint32_t> dataCrc;     // default: CRC of the payload
    QByteArray description;
    std::optional<std::uint32_t> headerCrc;   // default: CRC of bytes 0..83
};

struct PackageFields
{
    MainHeaderFields header;
    std::vector<BlockFields> blocks;
    QByteArray appended;                      // bytes after the last block
};

QByteArray mainHeader(const MainHeaderFields &fields, std::uint32_t blockCount, std::uint32_t fileLength);
QByteArray blockHeader(const BlockFields &fields);
// The whole package; the default file length counts the appended bytes too.
QByteArray package(const PackageFields &fields);

// Crypto header and encryption parameters of one encrypted payload.
struct CryptoFields
{
    QByteArray key;                            // 32 bytes
    QByteArray prefix;                         // generator secrets
    QByteArray suffix;
    QByteArray nonce = QByteArray(64, '\x11');
    QByteArray filler = QByteArray(32, '\x5A'); // fills the last block behind the plaintext
    std::optional<QByteArray> maskedPayloadDigest;
    std::optional<QByteArray> responseDigest;
    std::optional<std::uint8_t> paddingCount;  // overrides the last block's count byte
};

// The plaintext cut into 32-byte blocks, the last one completed with filler
// and the padding count.
QByteArray paddedPlaintext(const QByteArray &plaintext, const CryptoFields &fields);
// SHA-256(prefix || challenge || suffix).
QByteArray authResponse(const QByteArray &prefix, const QByteArray &challenge, const QByteArray &suffix);
// The 128-byte crypto header followed by the ciphertext.
QByteArray encryptPayload(const QByteArray &plaintext, const CryptoFields &fields);

struct AppCoreHeaderFields
{
    std::uint32_t headerVersion = 1;
    std::uint8_t major = 1;
    std::uint8_t minor = 0;
    std::uint8_t patch = 0;
    std::uint32_t compatibleHardwareVersions = 0x2;
    std::uint32_t appHeaderVersion = 1;
    QByteArray compatibilityId = QByteArray(32, '\x42');
    std::uint16_t bluetoothIcdRevision = 1;
    std::optional<std::uint32_t> headerCrc;  // default: CRC of bytes 0..48
};

struct NetCoreHeaderFields
{
    std::uint32_t headerVersion = 1;
    QByteArray compatibilityId = QByteArray(32, '\x42');
    std::optional<std::uint32_t> headerCrc;  // default: CRC of bytes 0..35
};

QByteArray appCoreHeader(const AppCoreHeaderFields &fields);  // 53 bytes
QByteArray netCoreHeader(const NetCoreHeaderFields &fields);  // 40 bytes

// count bytes of a recognisable pattern (byte i = i * 7 + seed).
QByteArray patternBytes(int count, std::uint8_t seed = 3);

} // namespace quu::test::qyb

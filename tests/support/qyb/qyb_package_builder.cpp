/*
 * Builds QYBv3 packages and metadata headers byte by byte for tests. Each header function
 * concatenates fixed-width fields, cutting or padding text fields with NULs. Where an optional
 * override is unset, it computes the CRC over the bytes already written. package puts block
 * headers and payloads after a main header whose count and length come from the body.
 * encryptPayload pads the plaintext, builds a 128-byte crypto header and XORs each 32-byte block
 * with a SHA-256 keystream derived from a counter.
 */
#include "support/qyb/qyb_package_builder.h"

#include <QCryptographicHash>
#include <QFile>

namespace quu::test::qyb {

namespace {

// Cuts to size or pads with NULs, e.g. a 2-byte input fitted to 4 gets two zero bytes.
QByteArray fitted(QByteArray bytes, int size)
{
    bytes = bytes.left(size);
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

QByteArray xorBytes(const QByteArray &a, const QByteArray &b)
{
    // The output has a's length; b must be at least that long.
    QByteArray out(a.size(), '\0');
    for (int i = 0; i < a.size(); ++i)
        out[i] = static_cast<char>(a[i] ^ b[i]);
    return out;
}

// Byte 0 is least significant. A carry moves on only while a byte wraps to zero, and a counter of
// all 0xFF bytes becomes all zeros.
void incrementLittleEndian(QByteArray &counter)
{
    for (int i = 0; i < counter.size(); ++i) {
        counter[i] = static_cast<char>(static_cast<std::uint8_t>(counter[i]) + 1);
        if (counter[i] != '\0')
            return;
    }
}

} // namespace

std::uint32_t crc0(const QByteArray &data)
{
    std::uint32_t crc = 0;
    for (char byte : data) {
        crc ^= static_cast<std::uint8_t>(byte);
        // Processes each byte's bits from least significant to most, which matches the reflected
        // form of the polynomial.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

QByteArray sha256(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

QByteArray le32(std::uint32_t value)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(value >> (8 * i));
    return out;
}

QByteArray be32(std::uint32_t value)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(value >> (24 - 8 * i));
    return out;
}

QByteArray be16(std::uint16_t value)
{
    QByteArray out(2, '\0');
    out[0] = static_cast<char>(value >> 8);
    out[1] = static_cast<char>(value);
    return out;
}

QByteArray mainHeader(const MainHeaderFields &fields, std::uint32_t blockCount, std::uint32_t fileLength)
{
    // The fields up to reserved take 4+4+4+64+4+108 = 188 bytes, which the CRC covers. With the
    // CRC and 64 trailing bytes the header totals 256.
    QByteArray header = fitted(fields.magic, 4);
    header += le32(fields.blockCount.value_or(blockCount));
    header += le32(fields.fileLength.value_or(fileLength));
    header += fitted(fields.buildDescription, 64);
    header += le32(fields.formatVersion);
    header += fitted(fields.reserved, 108);
    header += le32(fields.headerCrc.value_or(crc0(header)));
    header += fitted(fields.trailing, 64);
    return header;
}

QByteArray blockHeader(const BlockFields &fields)
{
    // 4+8+4+4+64 = 84 bytes are covered by the header CRC, giving 88 bytes in all. The data CRC
    // and length refer to the payload, not the header.
    QByteArray header = fitted(fields.magic, 4);
    header += fitted(fields.blockId, 8);
    header += le32(fields.dataLength.value_or(static_cast<std::uint32_t>(fields.payload.size())));
    header += le32(fields.dataCrc.value_or(crc0(fields.payload)));
    header += fitted(fields.description, 64);
    header += le32(fields.headerCrc.value_or(crc0(header)));
    return header;
}

QByteArray package(const PackageFields &fields)
{
    QByteArray body;
    for (const BlockFields &block : fields.blocks)
        body += blockHeader(block) + block.payload;
    // Appended bytes count toward the default file length but not toward the block count.
    body += fields.appended;
    const auto length = static_cast<std::uint32_t>(kMainHeaderBytes + body.size());
    return mainHeader(fields.header, static_cast<std::uint32_t>(fields.blocks.size()), length) + body;
}

QByteArray paddedPlaintext(const QByteArray &plaintext, const CryptoFields &fields)
{
    // Adds at least one byte and ends on a 32-byte boundary. For 40 bytes, the remainder is 8,
    // filler bytes 8..30 (23 of them) are added, then a count of 24, giving 64. With remainder 0,
    // 31 filler bytes and a count of 32 add a whole block. A filler shorter than 31 bytes yields a
    // shorter result.
    const int remainder = plaintext.size() % 32;
    QByteArray padded = plaintext;
    padded += fields.filler.mid(remainder, 31 - remainder);
    padded += static_cast<char>(fields.paddingCount.value_or(static_cast<std::uint8_t>(32 - remainder)));
    return padded;
}

QByteArray authResponse(const QByteArray &prefix, const QByteArray &challenge, const QByteArray &suffix)
{
    return sha256(prefix + challenge + suffix);
}

QByteArray encryptPayload(const QByteArray &plaintext, const CryptoFields &fields)
{
    const QByteArray padded = paddedPlaintext(plaintext, fields);
    const QByteArray payloadDigest = sha256(padded + fields.key);

    // The crypto header is 32 masked-digest bytes, the nonce (64 by default) and 32
    // response-digest bytes, 128 in all. The challenge hashed for the response covers the first
    // two parts.
    QByteArray header = fields.maskedPayloadDigest.value_or(xorBytes(fields.nonce.left(32), payloadDigest));
    header += fields.nonce;
    const QByteArray response = authResponse(fields.prefix, sha256(header), fields.suffix);
    header += fields.responseDigest.value_or(sha256(response + fields.key));

    // The keystream for each block is SHA-256 of the counter, and the counter is incremented after
    // each block. The counter itself starts as a hash of the header, the response and the key.
    QByteArray counter = sha256(header + response + fields.key);
    QByteArray out = header;
    for (int offset = 0; offset < padded.size(); offset += 32) {
        out += xorBytes(padded.mid(offset, 32), sha256(counter));
        incrementLittleEndian(counter);
    }
    return out;
}

QByteArray appCoreHeader(const AppCoreHeaderFields &fields)
{
    // Integers here are big-endian. The fields take 4+3+4+4+32+2 = 49 bytes before the 4-byte CRC,
    // giving 53.
    QByteArray header = be32(fields.headerVersion);
    header += static_cast<char>(fields.major);
    header += static_cast<char>(fields.minor);
    header += static_cast<char>(fields.patch);
    header += be32(fields.compatibleHardwareVersions);
    header += be32(fields.appHeaderVersion);
    header += fitted(fields.compatibilityId, 32);
    header += be16(fields.bluetoothIcdRevision);
    header += be32(fields.headerCrc.value_or(crc0(header)));
    return header;
}

QByteArray netCoreHeader(const NetCoreHeaderFields &fields)
{
    // 4 + 32 = 36 bytes are covered by the CRC, giving 40 bytes.
    QByteArray header = be32(fields.headerVersion);
    header += fitted(fields.compatibilityId, 32);
    header += be32(fields.headerCrc.value_or(crc0(header)));
    return header;
}

QByteArray patternBytes(int count, std::uint8_t seed)
{
    QByteArray out(count, '\0');
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<char>(i * 7 + seed);
    return out;
}

} // namespace quu::test::qyb

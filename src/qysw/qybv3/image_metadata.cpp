/*
 * Decodes the big-endian metadata headers in front of app-core and net-core images. It also opens
 * the decrypting chain a block's metadata is read through, and turns a JSON list of hardware
 * versions into a bit mask. Each decode reads all fields first and then checks the versions and
 * the CRC, so only a header that passes comes back. openMetadataSource stacks a DecryptDataSource
 * on a RawBlockDataSource and reads the header out of the plaintext, leaving the source at the
 * image bytes that follow.
 */
#include "qysw/qybv3/image_metadata.h"

#include "qysw/qybv3/crc32.h"
#include "qysw/qybv3/decrypt_data_source.h"
#include "qysw/qybv3/raw_block_data_source.h"
#include "qysw/qybv3/read_fully.h"

#include <QJsonArray>
#include <QtEndian>

#include <algorithm>
#include <stdexcept>

namespace qysw::qybv3 {

namespace {

// Bit 0 stays unused and 31 is the highest bit a 32-bit mask holds, so 1 << 31 still fits.
constexpr int kLowestHardwareVersion = 1;
constexpr int kHighestHardwareVersion = 31;

std::uint32_t be32At(const std::uint8_t *bytes, std::uint32_t offset)
{
    return qFromBigEndian<std::uint32_t>(bytes + offset);
}

CompatibilityId compatibilityIdAt(const std::uint8_t *bytes, std::uint32_t offset)
{
    CompatibilityId id{};
    std::copy_n(bytes + offset, id.size(), id.begin());
    return id;
}

// The CRC covers every byte before the CRC field: 49 bytes for the app header and 36 for the net
// header.
void requireCrc(const std::uint8_t *bytes, std::uint32_t crcOffset, std::uint32_t headerCrc)
{
    if (packageCrc32(bytes, crcOffset) != headerCrc)
        throw std::runtime_error("Header checksum mis-matched.");
}

} // namespace

CpuAppMetadataHeader CpuAppMetadataHeader::decode(const std::uint8_t *bytes)
{
    CpuAppMetadataHeader header;
    // Layout: version at 0..3, software version as three single bytes at 4..6, mask at 7..10, app
    // header version at 11..14, id at 15..46, ICD revision at 47..48, and CRC at 49..52, which
    // makes 53 bytes.
    header.headerVersion = be32At(bytes, 0);
    header.softwareVersion = fwup::Version(bytes[4], bytes[5], bytes[6]);
    header.compatibleHardwareVersions = be32At(bytes, 7);
    header.appHeaderVersion = be32At(bytes, 11);
    header.compatibilityId = compatibilityIdAt(bytes, 15);
    header.bluetoothIcdRevision = qFromBigEndian<std::uint16_t>(bytes + 47);
    header.headerCrc = be32At(bytes, kCrcOffset);

    if (header.headerVersion != 1)
        throw std::runtime_error("Mis-matched block header version.");
    if (header.appHeaderVersion != 1)
        throw std::runtime_error("Mis-matched block Toskar CPUAPP header version.");
    requireCrc(bytes, kCrcOffset, header.headerCrc);
    return header;
}

CpuNetMetadataHeader CpuNetMetadataHeader::decode(const std::uint8_t *bytes)
{
    CpuNetMetadataHeader header;
    header.headerVersion = be32At(bytes, 0);
    // Layout: version at 0..3, id at 4..35 and CRC at 36..39, which makes 40 bytes.
    header.compatibilityId = compatibilityIdAt(bytes, 4);
    header.headerCrc = be32At(bytes, kCrcOffset);

    if (header.headerVersion != 1)
        throw std::runtime_error("Mis-matched block for CPUNET header version.");
    requireCrc(bytes, kCrcOffset, header.headerCrc);
    return header;
}

std::shared_ptr<QybBlock::DataSource> openMetadataSource(const std::shared_ptr<QybBlock> &block,
                                                         std::shared_ptr<AuthResponseGenerator> generator,
                                                         const BlockKey &key, std::uint8_t *header,
                                                         std::uint32_t headerBytes)
{
    // Tested before the chain is built: a raw source over no block would only
    // fail later with a less helpful message.
    if (!block)
        throw std::runtime_error("Invalid block provided to the block reader.");
    auto decrypt = std::make_shared<DecryptDataSource>();
    // The decrypting source holds the raw source by shared ownership, so returning it keeps the
    // whole chain alive.
    decrypt->setInputSource(std::make_shared<RawBlockDataSource>(block));
    decrypt->setKey(key);
    decrypt->registerAuthResponseGenerator(std::move(generator));

    std::shared_ptr<QybBlock::DataSource> source = decrypt;
    source->open();
    // If this throws, the opened source is not returned.
    if (readFully(source, header, headerBytes, kDefaultMaxZeroReads) != headerBytes)
        throw std::runtime_error("Bytes read does not match the expected metadata header length.");
    return source;
}

std::uint32_t parseCompatibleHardwareVersions(const QJsonValue &value)
{
    if (!value.isArray())
        throw std::runtime_error("Compatible hardware versions field is not an array.");
    std::uint32_t mask = 0;
    for (const QJsonValue &element : value.toArray()) {
        // A non-integer element becomes -1 and so fails the range test.
        const int version = element.toInt(-1);
        if (version < kLowestHardwareVersion || version > kHighestHardwareVersion)
            throw std::runtime_error("Hardware version out of range.");
        // Example: [1, 3] gives 0b1010 = 10. A duplicate version sets the same bit again without
        // error.
        mask |= std::uint32_t{1} << version;
    }
    return mask;
}

} // namespace qysw::qybv3

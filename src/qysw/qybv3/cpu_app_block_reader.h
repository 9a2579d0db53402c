#pragma once

#include "qysw/qybv3/image_metadata.h"

namespace qysw::qybv3 {

// Decrypts the start of an app-core block, decodes and checks its metadata
// header, and keeps the decrypting source for reading the image behind it.
class CpuAppBlockReader
{
public:
    // Throws std::runtime_error for no block, a payload shorter than the
    // header, a header that fails its checks, and the decrypting source's own
    // errors (see openMetadataSource and CpuAppMetadataHeader::decode); a
    // constructed reader is always valid.
    CpuAppBlockReader(std::shared_ptr<QybBlock> block, std::shared_ptr<AuthResponseGenerator> generator,
                      const std::array<std::uint8_t, 32> &key);

    std::shared_ptr<QybBlock> block;
    // Positioned just behind the header.
    std::shared_ptr<QybBlock::DataSource> source;
    std::uint32_t headerVersion = 0;
    fwup::Version softwareVersion;
    std::uint32_t compatibleHardwareVersions = 0;
    CompatibilityId compatibilityId{};
    std::uint32_t appHeaderVersion = 0;
    std::uint16_t bluetoothIcdRevision = 0;
    std::uint32_t headerCrc = 0;
    bool valid = false;
};

} // namespace qysw::qybv3

/*
 * Builds an app-core block reader. openMetadataSource decrypts the metadata header into a local
 * buffer, the header is decoded, and its fields are copied into the public members.
 */
#include "qysw/qybv3/cpu_app_block_reader.h"

namespace qysw::qybv3 {

CpuAppBlockReader::CpuAppBlockReader(std::shared_ptr<QybBlock> blockToRead,
                                     std::shared_ptr<AuthResponseGenerator> generator,
                                     const std::array<std::uint8_t, 32> &key)
    : block(std::move(blockToRead))
{
    std::array<std::uint8_t, CpuAppMetadataHeader::kBytes> bytes{};
    source = openMetadataSource(block, std::move(generator), key, bytes.data(), CpuAppMetadataHeader::kBytes);
    const CpuAppMetadataHeader header = CpuAppMetadataHeader::decode(bytes.data());
    headerVersion = header.headerVersion;
    softwareVersion = header.softwareVersion;
    compatibleHardwareVersions = header.compatibleHardwareVersions;
    compatibilityId = header.compatibilityId;
    appHeaderVersion = header.appHeaderVersion;
    bluetoothIcdRevision = header.bluetoothIcdRevision;
    headerCrc = header.headerCrc;
    // Set last: if any step above throws, no reader object is left behind.
    valid = true;
}

} // namespace qysw::qybv3

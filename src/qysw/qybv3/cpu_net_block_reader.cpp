/*
 * Builds a network-core block reader the same way as the app-core one, from a smaller header that
 * carries only the version, the compatibility id and the CRC.
 */
#include "qysw/qybv3/cpu_net_block_reader.h"

namespace qysw::qybv3 {

CpuNetBlockReader::CpuNetBlockReader(std::shared_ptr<QybBlock> blockToRead,
                                     std::shared_ptr<AuthResponseGenerator> generator,
                                     const std::array<std::uint8_t, 32> &key)
    : block(std::move(blockToRead))
{
    std::array<std::uint8_t, CpuNetMetadataHeader::kBytes> bytes{};
    source = openMetadataSource(block, std::move(generator), key, bytes.data(), CpuNetMetadataHeader::kBytes);
    const CpuNetMetadataHeader header = CpuNetMetadataHeader::decode(bytes.data());
    headerVersion = header.headerVersion;
    compatibilityId = header.compatibilityId;
    headerCrc = header.headerCrc;
    // Set only after every step that can throw has returned.
    valid = true;
}

} // namespace qysw::qybv3

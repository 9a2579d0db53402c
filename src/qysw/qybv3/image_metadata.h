#pragma once

#include "core/version.h"
#include "qysw/qybv3/auth_response_generator.h"
#include "qysw/qybv3/block_cipher_source.h"
#include "qysw/qybv3/qyb_block.h"

#include <QJsonValue>

#include <array>
#include <cstdint>
#include <memory>

namespace qysw::qybv3 {

// 32 bytes that an app-core image shares with the net-core image it belongs with.
using CompatibilityId = std::array<std::uint8_t, 32>;

// The metadata header in front of an app-core image (big-endian): version 1,
// the image's software version, the hardware versions it fits (bit n set:
// hardware version n), app header version 1, the compatibility id, the
// Bluetooth ICD revision and a package CRC-32 over the bytes before it.
struct CpuAppMetadataHeader
{
    static constexpr std::uint32_t kBytes = 53;
    static constexpr std::uint32_t kCrcOffset = 49;

    std::uint32_t headerVersion = 0;
    fwup::Version softwareVersion;
    std::uint32_t compatibleHardwareVersions = 0;
    std::uint32_t appHeaderVersion = 0;
    CompatibilityId compatibilityId{};
    std::uint16_t bluetoothIcdRevision = 0;
    std::uint32_t headerCrc = 0;

    // Decodes kBytes bytes and tests the header version, the app header
    // version and the CRC, in that order. Throws std::runtime_error
    // "Mis-matched block header version.", "Mis-matched block Toskar CPUAPP
    // header version." or "Header checksum mis-matched.".
    static CpuAppMetadataHeader decode(const std::uint8_t *bytes);
};

// The metadata header in front of a net-core image (big-endian): version 1,
// the compatibility id and a package CRC-32 over the bytes before it.
struct CpuNetMetadataHeader
{
    static constexpr std::uint32_t kBytes = 40;
    static constexpr std::uint32_t kCrcOffset = 36;

    std::uint32_t headerVersion = 0;
    CompatibilityId compatibilityId{};
    std::uint32_t headerCrc = 0;

    // Decodes kBytes bytes and tests the header version, then the CRC. Throws
    // std::runtime_error "Mis-matched block for CPUNET header version." or
    // "Header checksum mis-matched.".
    static CpuNetMetadataHeader decode(const std::uint8_t *bytes);
};

// Builds the decrypting source of block (raw block source, key, generator),
// opens it and reads the first headerBytes plaintext bytes into header. The
// source is left just behind the header. Throws std::runtime_error "Invalid
// block provided to the block reader." for no block, "Bytes read does not
// match the expected metadata header length." for a shorter payload, and the
// decrypting source's own errors (e.g. "No ResponseGenerator present.").
std::shared_ptr<QybBlock::DataSource> openMetadataSource(const std::shared_ptr<QybBlock> &block,
                                                         std::shared_ptr<AuthResponseGenerator> generator,
                                                         const BlockKey &key, std::uint8_t *header,
                                                         std::uint32_t headerBytes);

// The compatibleHardwareVersions mask of a JSON array of hardware version
// numbers (1 to 31); an empty array gives 0. Throws std::runtime_error
// "Compatible hardware versions field is not an array." or "Hardware version
// out of range." (also for an element that is not an integer).
std::uint32_t parseCompatibleHardwareVersions(const QJsonValue &value);

} // namespace qysw::qybv3

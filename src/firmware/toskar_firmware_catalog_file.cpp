/*
 * Builds the immutable catalog entry of a two-core package firmware and stores each argument
 * unchanged. It reports what it installs as a single accessory-application entry that holds the
 * firmware version, whatever the block indexes, revisions or product type.
 */
#include "firmware/toskar_firmware_catalog_file.h"

namespace fwup {

ToskarFirmwareCatalogFile::ToskarFirmwareCatalogFile(std::uint32_t cpuAppBlockIndex, std::uint32_t cpuNetBlockIndex,
                                                     DetectorType productType, const Version &version,
                                                     std::int32_t bluetoothIcdRevision,
                                                     std::int32_t compatibleHardwareRevision, const QString &filePath)
    : cpuAppBlockIndex_(cpuAppBlockIndex),
      cpuNetBlockIndex_(cpuNetBlockIndex),
      productType_(productType),
      version_(version),
      bluetoothIcdRevision_(bluetoothIcdRevision),
      compatibleHardwareRevision_(compatibleHardwareRevision),
      filePath_(filePath)
{
}

// Built fresh on each call from version_ alone.
ComponentVersions ToskarFirmwareCatalogFile::componentVersions() const
{
    ComponentVersions versions;
    versions.insert(ComponentKey::kAccessoryApplication, version_);
    return versions;
}

} // namespace fwup

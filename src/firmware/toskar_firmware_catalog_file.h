#pragma once

#include "firmware/firmware_catalog_file.h"

#include <cstdint>

namespace fwup {

// One firmware of a two-core package: the package file, the indexes of its
// app-core and net-core blocks and what the pair installs on which hardware.
// Immutable once built.
class ToskarFirmwareCatalogFile : public IFirmwareCatalogFile
{
public:
    ToskarFirmwareCatalogFile(std::uint32_t cpuAppBlockIndex, std::uint32_t cpuNetBlockIndex, DetectorType productType,
                              const Version &version, std::int32_t bluetoothIcdRevision,
                              std::int32_t compatibleHardwareRevision, const QString &filePath);

    QString filePath() const override { return filePath_; }
    // One entry: the accessory application mapped to the firmware's version.
    ComponentVersions componentVersions() const override;
    DetectorType productType() const override { return productType_; }

    std::uint32_t cpuAppBlockIndex() const { return cpuAppBlockIndex_; }
    std::uint32_t cpuNetBlockIndex() const { return cpuNetBlockIndex_; }
    const Version &version() const { return version_; }
    std::int32_t bluetoothIcdRevision() const { return bluetoothIcdRevision_; }
    std::int32_t compatibleHardwareRevision() const { return compatibleHardwareRevision_; }

private:
    std::uint32_t cpuAppBlockIndex_;
    std::uint32_t cpuNetBlockIndex_;
    DetectorType productType_;
    Version version_;
    std::int32_t bluetoothIcdRevision_;
    std::int32_t compatibleHardwareRevision_;
    QString filePath_;
};

} // namespace fwup

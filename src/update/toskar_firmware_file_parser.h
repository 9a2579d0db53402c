#pragma once

#include "core/detector_type.h"
#include "qysw/qybv3/block_cipher_source.h"
#include "qysw/qybv3/qyb_block_header.h"
#include "update/firmware_file_parser.h"

namespace fwup {

// Lists the firmware of one accessory model's two-core packages: every
// app-core image paired with the first net-core image of equal compatibility
// id, once per hardware revision the app-core image supports.
class ToskarFirmwareFileParser : public FirmwareFileParser
{
public:
    ToskarFirmwareFileParser(DetectorType productType, const qysw::qybv3::BlockId &cpuAppBlockId,
                             const qysw::qybv3::BlockId &cpuNetBlockId, const qysw::qybv3::BlockKey &cpuAppKey,
                             const qysw::qybv3::BlockKey &cpuNetKey);

    // New ToskarFirmwareCatalogFiles whose path is filePath unchanged; empty
    // when the file is no package of this model, cannot be read, or the
    // model's auth-response generators are missing. Never throws.
    std::vector<std::unique_ptr<IFirmwareCatalogFile>> parse(const QString &filePath) const override;

private:
    DetectorType productType_;
    qysw::qybv3::BlockId cpuAppBlockId_;
    qysw::qybv3::BlockId cpuNetBlockId_;
    qysw::qybv3::BlockKey cpuAppKey_;
    qysw::qybv3::BlockKey cpuNetKey_;
};

} // namespace fwup

#pragma once

#include "firmware/firmware_catalog_file.h"
#include "firmware/firmware_image_extractor.h"
#include "firmware/legacy_system_update.h"

#include <memory>

namespace quu::test {

// Takes every catalog entry for a single-image legacy firmware file: a legacy
// update of the entry's file and versions, as a legacy family's extractor
// would make one.
class TestLegacyExtractor : public fwup::FirmwareImageExtractor
{
public:
    std::unique_ptr<fwup::ISystemUpdate> extract(const fwup::IFirmwareCatalogFile &entry) const override
    {
        ++calls;
        return std::make_unique<fwup::LegacySystemUpdate>(entry.filePath(), entry.componentVersions());
    }

    mutable int calls = 0;
};

} // namespace quu::test

#pragma once

#include "firmware/firmware_catalog_file.h"
#include "firmware/system_update.h"

#include <memory>

namespace fwup {

// Turns a catalog entry into a system update holding its decrypted images.
class FirmwareImageExtractor
{
public:
    virtual ~FirmwareImageExtractor();

    // The update with every image written, owned by the caller; empty when the
    // entry is not of this extractor's kind or cannot be extracted.
    virtual std::unique_ptr<ISystemUpdate> extract(const IFirmwareCatalogFile &entry) const = 0;
};

} // namespace fwup

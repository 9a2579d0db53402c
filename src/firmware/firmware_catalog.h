#pragma once

#include "core/system_identity.h"
#include "firmware/firmware_catalog_file.h"

#include <memory>
#include <vector>

namespace fwup {

// The store of firmware files and their manifest.
class FirmwareCatalog
{
public:
    virtual ~FirmwareCatalog();

    // Stores the entry's file in the catalog and lets every registered catalog
    // manager record it. False (after logging why) when the file is missing,
    // cannot be read or copied, a manager fails, or the manifest cannot be saved.
    virtual bool addOrUpdateFirmware(const IFirmwareCatalogFile &entry) = 0;

    // The catalog's entries for that system, owned by the caller, in the
    // catalog's order; empty when it has none. Never fails.
    virtual std::vector<std::unique_ptr<const IFirmwareCatalogFile>> findFirmware(
        const ISystemIdentity &identity) const = 0;
};

} // namespace fwup

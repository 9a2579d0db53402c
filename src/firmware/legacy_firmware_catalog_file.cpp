/*
 * Stores a catalog entry's file path, product type and component versions as given and returns
 * them unchanged through the catalog file interface.
 */
#include "firmware/legacy_firmware_catalog_file.h"

namespace fwup {

LegacyFirmwareCatalogFile::LegacyFirmwareCatalogFile(const QString &filePath, DetectorType productType,
                                                     const ComponentVersions &componentVersions)
    : filePath_(filePath), productType_(productType), componentVersions_(componentVersions)
{
}

// Forwards to the three-argument constructor, so both forms build the same entry.
LegacyFirmwareCatalogFile::LegacyFirmwareCatalogFile(const QString &filePath, DetectorType productType,
                                                     const ComponentVersions &componentVersions,
                                                     const Version & /*unusedVersion*/,
                                                     const QString & /*unusedText*/)
    : LegacyFirmwareCatalogFile(filePath, productType, componentVersions)
{
}

} // namespace fwup

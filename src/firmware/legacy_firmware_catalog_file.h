#pragma once

#include "firmware/firmware_catalog_file.h"

namespace fwup {

// A catalog entry described only by its component versions; stands for a
// firmware that a remote locator offers for download.
class LegacyFirmwareCatalogFile : public IFirmwareCatalogFile
{
public:
    LegacyFirmwareCatalogFile(const QString &filePath, DetectorType productType,
                              const ComponentVersions &componentVersions);
    // The further version and text of older callers are accepted and not kept.
    LegacyFirmwareCatalogFile(const QString &filePath, DetectorType productType,
                              const ComponentVersions &componentVersions, const Version &unusedVersion,
                              const QString &unusedText);

    QString filePath() const override { return filePath_; }
    ComponentVersions componentVersions() const override { return componentVersions_; }
    DetectorType productType() const override { return productType_; }

private:
    QString filePath_;
    DetectorType productType_;
    ComponentVersions componentVersions_;
};

} // namespace fwup

#pragma once

#include "core/detector_type.h"
#include "core/version.h"

#include <QString>

namespace fwup {

// One firmware offered for installation: where its file is, what it installs
// and which system type it is for.
class IFirmwareCatalogFile
{
public:
    virtual ~IFirmwareCatalogFile();

    virtual QString filePath() const = 0;
    virtual ComponentVersions componentVersions() const = 0;
    // The system type the firmware is for.
    virtual DetectorType productType() const = 0;
};

} // namespace fwup

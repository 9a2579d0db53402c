#pragma once

#include "core/version.h"

namespace fwup {

// An update ready to install on a system, as an image extractor made it.
// (Kept here, below the updaters, because the extractors create it.)
class ISystemUpdate
{
public:
    virtual ~ISystemUpdate();

    // The versions the update installs.
    virtual ComponentVersions componentVersions() const = 0;
};

} // namespace fwup

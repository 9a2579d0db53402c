#pragma once

#include "firmware/firmware_catalog_file.h"

#include <QString>

#include <memory>
#include <vector>

namespace fwup {

// Turns one firmware file into the catalog entries it holds.
class FirmwareFileParser
{
public:
    virtual ~FirmwareFileParser();

    // The entries found in the file at filePath, owned by the caller; empty when
    // the file holds nothing this parser understands or cannot be read (the
    // parser logs its own reasons). Never throws for bad file content.
    virtual std::vector<std::unique_ptr<IFirmwareCatalogFile>> parse(const QString &filePath) const = 0;
};

} // namespace fwup

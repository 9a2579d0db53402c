#pragma once

#include "app/parse_firmware_file.h"
#include "startup/raw_data_resources.h"

#include <QString>
#include <QTemporaryFile>

#include <functional>
#include <memory>

namespace fwup {

class FirmwareCatalog;

// Makes the temporary file into which an embedded package is written before it
// is parsed; the default makes a QTemporaryFile in the system's temporary folder.
using TemporaryFileFactory = std::function<std::unique_ptr<QTemporaryFile>()>;

// Parses every regular file below folder, subfolders included. A missing folder
// holds no files.
void scanBundledFirmware(const QString &folder, FirmwareCatalog &catalog);

// Parses the raw-data resources from 666 upwards, each through a temporary file.
// The scan ends at the first number that does not exist, or cannot be loaded,
// written or given a temporary file; what was parsed before stays in catalog.
void scanRawDataResources(FirmwareCatalog &catalog, const RawDataResources &resources,
                          const TemporaryFileFactory &makeTemporaryFile = {});

// Fills catalog with the firmware shipped with the program, in this order: the
// resource folder ":/firmware", the folder "firmware" in applicationFolder, then
// the raw-data resources.
void loadShippedFirmware(FirmwareCatalog &catalog, const QString &applicationFolder,
                         const RawDataResources &resources = RawDataResources(),
                         const TemporaryFileFactory &makeTemporaryFile = {});

} // namespace fwup

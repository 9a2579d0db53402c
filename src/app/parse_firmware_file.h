#pragma once

#include <QString>

namespace fwup {

class FirmwareCatalog;

// Offers the file to every registered firmware file parser, in registry order,
// and adds every entry they return to catalog. A file that no parser takes is
// left alone (the parsers log their reasons); a failed add is logged by catalog.
void parseFirmwareFile(const QString &filePath, FirmwareCatalog &catalog);

} // namespace fwup

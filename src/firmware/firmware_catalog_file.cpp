/*
 * Gives the catalog file interface its out-of-line default destructor.
 */
#include "firmware/firmware_catalog_file.h"

namespace fwup {

IFirmwareCatalogFile::~IFirmwareCatalogFile() = default;

} // namespace fwup

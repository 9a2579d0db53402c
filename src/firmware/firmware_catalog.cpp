/*
 * Gives the abstract firmware catalog its out-of-line default destructor.
 */
#include "firmware/firmware_catalog.h"

namespace fwup {

FirmwareCatalog::~FirmwareCatalog() = default;

} // namespace fwup

/*
 * Gives the abstract image extractor its out-of-line default destructor.
 */
#include "firmware/firmware_image_extractor.h"

namespace fwup {

FirmwareImageExtractor::~FirmwareImageExtractor() = default;

} // namespace fwup

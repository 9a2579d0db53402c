/*
 * Gives the locator interface its out-of-line virtual destructor.
 */
#include "device/locate/detector_locator.h"

namespace fwup {

DetectorLocator::~DetectorLocator() = default;

} // namespace fwup

/*
 * Gives the abstract identifier interface its out-of-line virtual destructor.
 */
#include "device/identify/detector_identifier.h"

namespace fwup {

DetectorIdentifier::~DetectorIdentifier() = default;

} // namespace fwup

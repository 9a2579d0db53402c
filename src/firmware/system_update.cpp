/*
 * Out-of-line virtual destructor of the system update interface.
 */
#include "firmware/system_update.h"

namespace fwup {

ISystemUpdate::~ISystemUpdate() = default;

} // namespace fwup

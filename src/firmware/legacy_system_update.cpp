/*
 * Keeps the firmware path and component versions exactly as passed in.
 */
#include "firmware/legacy_system_update.h"

namespace fwup {

LegacySystemUpdate::LegacySystemUpdate(const QString &firmwarePath, const ComponentVersions &componentVersions)
    : firmwarePath_(firmwarePath), componentVersions_(componentVersions)
{
}

} // namespace fwup

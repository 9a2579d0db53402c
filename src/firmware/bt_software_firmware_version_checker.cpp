/*
 * Fixes the checked component to kAccessoryApplication; all comparison logic is inherited.
 */
#include "firmware/bt_software_firmware_version_checker.h"

namespace fwup {

BtSoftwareFirmwareVersionChecker::BtSoftwareFirmwareVersionChecker(DetectorType detectorType, const Version &newestSupported)
    : ComponentFirmwareVersionChecker(detectorType, newestSupported, ComponentKey::kAccessoryApplication)
{
}

} // namespace fwup

/*
 * Configures the component checker to judge the control-pod component for the given type against
 * the given newest version.
 */
#include "firmware/md_software_firmware_version_checker.h"

namespace fwup {

MdSoftwareFirmwareVersionChecker::MdSoftwareFirmwareVersionChecker(DetectorType detectorType, const Version &newestSupported)
    : ComponentFirmwareVersionChecker(detectorType, newestSupported, ComponentKey::kControlPod)
{
}

} // namespace fwup

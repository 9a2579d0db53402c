#pragma once

#include "firmware/component_firmware_version_checker.h"

namespace fwup {

// Limits the control-pod software (component 8) of firmware for one system type.
class MdSoftwareFirmwareVersionChecker : public ComponentFirmwareVersionChecker
{
    Q_OBJECT

public:
    MdSoftwareFirmwareVersionChecker(DetectorType detectorType, const Version &newestSupported);
};

} // namespace fwup

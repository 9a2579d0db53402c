#pragma once

#include "firmware/component_firmware_version_checker.h"

namespace fwup {

// Limits the accessory application (component 10) of firmware for one system type.
class BtSoftwareFirmwareVersionChecker : public ComponentFirmwareVersionChecker
{
    Q_OBJECT

public:
    BtSoftwareFirmwareVersionChecker(DetectorType detectorType, const Version &newestSupported);
};

} // namespace fwup

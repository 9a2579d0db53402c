#pragma once

#include "firmware/firmware_version_checker.h"

namespace fwup {

// Limits one software component of firmware for one system type to a newest
// supported version: another type is NOT_APPLICABLE; a checker at 0.0.0, or
// versions without the component, are SUPPORTED; a newer component is
// NEWER_THAN_SUPPORTED.
class ComponentFirmwareVersionChecker : public FirmwareVersionChecker
{
    Q_OBJECT

public:
    ComponentFirmwareVersionChecker(DetectorType detectorType, const Version &newestSupported, int componentKey);

    VersionCheckResult check(DetectorType detectorType, const ComponentVersions &versions) const override;

private:
    DetectorType detectorType_;
    Version newestSupported_;
    int componentKey_;
};

} // namespace fwup

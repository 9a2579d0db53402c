#pragma once

#include "firmware/detector_version_checker.h"

namespace fwup {

// Limits the control-pod software (component 8) of a connected system of one
// type to a newest supported version; 0.0.0 accepts everything.
class MdSoftwareDetectorVersionChecker : public DetectorVersionChecker
{
    Q_OBJECT

public:
    MdSoftwareDetectorVersionChecker(DetectorType detectorType, const Version &newestSupported);

    // NOT_APPLICABLE for another type, and (with a critical message) for a
    // system that reported no control-pod version.
    VersionCheckResult check(const ISystemIdentity &identity) const override;

private:
    DetectorType detectorType_;
    Version newestSupported_;
};

} // namespace fwup

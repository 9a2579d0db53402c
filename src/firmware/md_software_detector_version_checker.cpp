/*
 * Decides whether a connected system's reported control-pod version is within the configured
 * newest supported version, for one system type only.
 */
#include "firmware/md_software_detector_version_checker.h"

#include <QDebug>

namespace fwup {

MdSoftwareDetectorVersionChecker::MdSoftwareDetectorVersionChecker(DetectorType detectorType,
                                                                   const Version &newestSupported)
    : detectorType_(detectorType), newestSupported_(newestSupported)
{
}

VersionCheckResult MdSoftwareDetectorVersionChecker::check(const ISystemIdentity &identity) const
{
    if (identity.detectorType() != detectorType_)
        return VersionCheckResult::NOT_APPLICABLE;
    // A none limit answers SUPPORTED before components are read, so a system lacking a pod version
    // still passes when no limit is set.
    if (newestSupported_.isNone())
        return VersionCheckResult::SUPPORTED;
    const ComponentVersions components = identity.components();
    const auto pod = components.constFind(ComponentKey::kControlPod);
    if (pod == components.constEnd()) {
        qCritical() << "Expected to find a Control Pod version for system " << detectorTypeDisplayName(detectorType_);
        return VersionCheckResult::NOT_APPLICABLE;
    }
    // Only a strictly newer pod fails: with a limit of 2.1.0, a pod at 2.1.0 is SUPPORTED and one
    // at 2.2.0 is NEWER_THAN_SUPPORTED.
    return newestSupported_ < *pod ? VersionCheckResult::NEWER_THAN_SUPPORTED : VersionCheckResult::SUPPORTED;
}

} // namespace fwup

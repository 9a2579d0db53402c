/*
 * Compares the version of one component, looked up by componentKey_ in the given map, with the
 * newest supported version for one detector type.
 */
#include "firmware/component_firmware_version_checker.h"

namespace fwup {

ComponentFirmwareVersionChecker::ComponentFirmwareVersionChecker(DetectorType detectorType,
                                                                 const Version &newestSupported, int componentKey)
    : detectorType_(detectorType), newestSupported_(newestSupported), componentKey_(componentKey)
{
}

VersionCheckResult ComponentFirmwareVersionChecker::check(DetectorType detectorType,
                                                          const ComponentVersions &versions) const
{
    if (detectorType != detectorType_)
        return VersionCheckResult::NOT_APPLICABLE;
    if (newestSupported_.isNone())
        return VersionCheckResult::SUPPORTED;
    const auto entry = versions.constFind(componentKey_);
    // With no entry for the component, there is nothing to limit.
    if (entry == versions.constEnd())
        return VersionCheckResult::SUPPORTED;
    // Only a strictly newer version fails: 2.1.0 against a newest supported 2.1.0 is SUPPORTED.
    return newestSupported_ < *entry ? VersionCheckResult::NEWER_THAN_SUPPORTED : VersionCheckResult::SUPPORTED;
}

} // namespace fwup

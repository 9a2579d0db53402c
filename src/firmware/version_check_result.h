#pragma once

namespace fwup {

// What a version checker says about a system or a firmware.
enum class VersionCheckResult {
    NOT_APPLICABLE = 0, // the checker is for another system type, or cannot judge
    NEWER_THAN_SUPPORTED = 1,
    SUPPORTED = 2,
};

} // namespace fwup

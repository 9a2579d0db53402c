#pragma once

#include "firmware/system_update.h"

#include <QString>

namespace fwup {

// The update of a legacy single-image detector: one firmware file and the
// component versions it installs. Nothing in this build creates one; the
// legacy updater reads both fields.
class LegacySystemUpdate : public ISystemUpdate
{
public:
    LegacySystemUpdate(const QString &firmwarePath, const ComponentVersions &componentVersions);

    // A copy sharing the stored map.
    ComponentVersions componentVersions() const override { return componentVersions_; }
    // The firmware file to put into the device; the updater checks that it exists.
    const QString &firmwarePath() const { return firmwarePath_; }

private:
    QString firmwarePath_;
    ComponentVersions componentVersions_;
};

} // namespace fwup

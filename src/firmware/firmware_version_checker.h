#pragma once

#include "core/detector_type.h"
#include "core/version.h"
#include "firmware/version_check_result.h"

#include <QObject>

namespace fwup {

// Says whether firmware of given versions may be installed on a system type.
class FirmwareVersionChecker : public QObject
{
    Q_OBJECT

public:
    explicit FirmwareVersionChecker(QObject *parent = nullptr);
    ~FirmwareVersionChecker() override;

    virtual VersionCheckResult check(DetectorType detectorType, const ComponentVersions &versions) const = 0;
};

} // namespace fwup

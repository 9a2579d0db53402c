#pragma once

#include "core/detector_type.h"

#include <QString>

namespace fwup {

// Tells whether a found device is ready for an update (its battery, for
// instance); the user interface shows the status it reports.
class DetectorReadinessChecker
{
public:
    virtual ~DetectorReadinessChecker() = default;

    // The readiness status of the device at location: 3 battery low, 1 battery
    // check failed; any other value asks for no warning.
    virtual int readiness(const QString &location) = 0;

    // Whether this checker handles systems of that detector type.
    virtual bool appliesTo(const DetectorType &type) = 0;
};

} // namespace fwup

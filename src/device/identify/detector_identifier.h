#pragma once

#include "core/system_identity.h"

#include <QString>

#include <memory>

namespace fwup {

// Turns a location string into the identity of the system found there, for the
// systems of one family.
class DetectorIdentifier
{
public:
    virtual ~DetectorIdentifier();

    // The identity of the system at location, owned by the caller; empty when
    // nothing was identified there, or the system is not of this identifier's
    // family or system type. Returns when identification has ended.
    virtual std::unique_ptr<ISystemIdentity> identify(const QString &location) = 0;
};

} // namespace fwup

#pragma once

#include "device/link/connection_mechanism_factory.h"

namespace fwup {

// Makes mechanisms that reach a device through the local device-API service
// ("QL_P3P::..." locations): a TCP client to the service and the JSON-line
// codec for the device's UUID.
class QLP3PConnectionMechanismFactory : public ConnectionMechanismFactory
{
public:
    // Empty for another kind of location or a malformed one (which includes a
    // service host that is not on this computer). The socket connects in the
    // background; create does not wait for it.
    std::shared_ptr<ConnectionMechanism> create(const QString &location) override;

private:
    ConnectionMechanismCache cache_;
};

} // namespace fwup

#pragma once

#include "device/link/connection_mechanism_factory.h"

#include <cstdint>

namespace fwup {

// Makes serial-port mechanisms ("SRL::..." locations): the port opened
// read-write with its default line settings, the codec chosen by the product id.
class SerialConnectionMechanismFactory : public ConnectionMechanismFactory
{
public:
    static constexpr std::uint16_t kSevenEReceiveLimitBytes = 256;

    // Empty for another kind of location, a product id without a known codec,
    // or a port that does not open.
    std::shared_ptr<ConnectionMechanism> create(const QString &location) override;

private:
    ConnectionMechanismCache cache_;
};

} // namespace fwup

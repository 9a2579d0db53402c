#pragma once

#include "device/link/connection_mechanism_factory.h"

#include <cstdint>

namespace fwup {

// Makes USB HID mechanisms for the maker's devices ("HID::..." locations):
// the endpoint opened by path, the codec chosen by the product id.
class HidConnectionMechanismFactory : public ConnectionMechanismFactory
{
public:
    static constexpr std::uint16_t kVendorId = 0x2B5D;
    // The endpoint retries a failed device only every this many calls.
    static constexpr std::uint32_t kReopenIntervalCalls = 50;
    // Receive limit of the 0x7E-demarcated codec, in payload bytes.
    static constexpr std::uint16_t kSevenEReceiveLimitBytes = 256;

    // Empty for another kind of location, another vendor id or a product id
    // without a known codec. A device that cannot be opened still yields a
    // mechanism, with a closed endpoint; that is logged as a warning with the
    // path, so a missing access permission shows in the log.
    std::shared_ptr<ConnectionMechanism> create(const QString &location) override;

private:
    ConnectionMechanismCache cache_;
};

} // namespace fwup

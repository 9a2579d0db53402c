#pragma once

#include "device/locate/detector_locator.h"

#include <cstdint>

namespace fwup {

// Lists the serial ports whose USB vendor and product id match, as
// "SRL::0x<vid>::0x<pid>::<port name>::<system location>" locations.
class SerialDetectorLocator : public DetectorLocator
{
public:
    SerialDetectorLocator(std::uint16_t vendorId, std::uint16_t productId);
    ~SerialDetectorLocator() override;

    QStringList locate() override;

private:
    std::uint16_t vendorId_;
    std::uint16_t productId_;
};

} // namespace fwup

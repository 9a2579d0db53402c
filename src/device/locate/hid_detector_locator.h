#pragma once

#include "device/locate/detector_locator.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

namespace fwup {

// Lists the USB HID devices of one vendor and product id that this process
// may use, as "HID::0x<vid>::0x<pid>::<path>" locations in enumeration order.
class HidDetectorLocator : public DetectorLocator
{
public:
    // Whether this process may open the device at `path` for reading and writing.
    using AccessCheck = std::function<bool(const QByteArray &path)>;

    // Uses canOpenForReadWrite as the access check.
    HidDetectorLocator(std::uint16_t vendorId, std::uint16_t productId);
    // An empty check lets every path through.
    HidDetectorLocator(std::uint16_t vendorId, std::uint16_t productId, AccessCheck accessCheck);
    ~HidDetectorLocator() override;

    // Paths this process may not open yet are left out: on Linux a hidraw node
    // is listed before the system grants the user access to it, and a device
    // whose permission arrives late must show up as a change of the list.
    QStringList locate() override;

    std::uint16_t vendorId() const { return vendorId_; }
    std::uint16_t productId() const { return productId_; }

    // The default check: on Unix, read and write permission on the device node.
    static bool canOpenForReadWrite(const QByteArray &path);

private:
    std::uint16_t vendorId_;
    std::uint16_t productId_;
    AccessCheck accessCheck_;
};

} // namespace fwup

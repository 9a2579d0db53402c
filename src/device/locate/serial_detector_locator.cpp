/*
 * Lists, as location strings, the serial ports whose USB vendor and product ids equal the pair
 * given at construction. Each call asks Qt for the ports present at that moment, so the list
 * follows devices being plugged in or out.
 */
#include "device/locate/serial_detector_locator.h"

#include "device/locate/location.h"

#include <QSerialPortInfo>

namespace fwup {

SerialDetectorLocator::SerialDetectorLocator(std::uint16_t vendorId, std::uint16_t productId)
    : vendorId_(vendorId)
    , productId_(productId)
{
}

SerialDetectorLocator::~SerialDetectorLocator() = default;

QStringList SerialDetectorLocator::locate()
{
    QStringList locations;
    const auto ports = QSerialPortInfo::availablePorts();
    // A locator built with vendor 0 and product 0 also lists every port without USB identifiers,
    // since those report 0 for both.
    for (const QSerialPortInfo &port : ports) {
        // Ports without USB identifiers report 0 for both.
        if (port.vendorIdentifier() != vendorId_ || port.productIdentifier() != productId_)
            continue;
        // The ids come from the locator's own fields, which equal the port's here, formatted by
        // formatLocationId and joined with the port name and system location.
        locations.append(QStringList{QStringLiteral("SRL"), formatLocationId(vendorId_), formatLocationId(productId_),
                                     port.portName(), port.systemLocation()}
                             .join(kLocationSeparator));
    }
    return locations;
}

} // namespace fwup

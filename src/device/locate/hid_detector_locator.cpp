/*
 * Enumerates USB HID devices of one vendor and product id through hidapi and turns each into a
 * "HID::" location string. An access check filters the list; by default it is read-write
 * permission on the device node. A device therefore appears only once this process may open it.
 */
#include "device/locate/hid_detector_locator.h"

#include "device/locate/location.h"

#include <hidapi.h>

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace fwup {

HidDetectorLocator::HidDetectorLocator(std::uint16_t vendorId, std::uint16_t productId)
    : HidDetectorLocator(vendorId, productId, &HidDetectorLocator::canOpenForReadWrite)
{
}

HidDetectorLocator::HidDetectorLocator(std::uint16_t vendorId, std::uint16_t productId, AccessCheck accessCheck)
    : vendorId_(vendorId)
    , productId_(productId)
    , accessCheck_(std::move(accessCheck))
{
}

HidDetectorLocator::~HidDetectorLocator() = default;

bool HidDetectorLocator::canOpenForReadWrite(const QByteArray &path)
{
#ifdef Q_OS_UNIX
    // access() tests against the real user and group ids. An empty path fails here, so on Unix a
    // device reported without a path is left out.
    return ::access(path.constData(), R_OK | W_OK) == 0;
#else
    Q_UNUSED(path);
    return true;
#endif
}

QStringList HidDetectorLocator::locate()
{
    QStringList locations;
    hid_device_info *devices = hid_enumerate(vendorId_, productId_);
    // hid_enumerate returns a linked list that this loop walks. hid_free_enumeration frees the
    // list afterwards, so no entry may be used once the loop ends.
    for (const hid_device_info *device = devices; device; device = device->next) {
        const QByteArray path(device->path ? device->path : "");
        if (accessCheck_ && !accessCheck_(path))
            continue;
        // formatLocationId writes the ids in lower case, the form the HID parser reads back.
        locations.append(QStringLiteral("HID") + kLocationSeparator + formatLocationId(device->vendor_id)
                         + kLocationSeparator + formatLocationId(device->product_id) + kLocationSeparator
                         + QString::fromUtf8(path));
    }
    hid_free_enumeration(devices);
    return locations;
}

} // namespace fwup

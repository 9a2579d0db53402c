/*
 * Owns the connection to the device's current location and attaches the control centre to it while
 * it is held. drop detaches before releasing, and pump works on a copy so reply handlers may drop
 * the link mid-pump. classify maps reported product types to bootloader or application.
 */
#include "update/legacy_device_link.h"

#include "device/link/connection_builder.h"

#include <QDebug>

namespace fwup {

LegacyDeviceLink::LegacyDeviceLink(std::shared_ptr<qysw::corble::ControlCentre> controlCentre,
                                   qysw::corble::ProductTypeId bootloaderProductType,
                                   qysw::corble::ProductTypeId applicationProductType)
    : controlCentre_(std::move(controlCentre))
    , bootloaderProductType_(bootloaderProductType)
    , applicationProductType_(applicationProductType)
{
}

LegacyDeviceLink::~LegacyDeviceLink()
{
    drop();
}

bool LegacyDeviceLink::connectTo(const QString &location)
{
    // Any previous connection is detached first, so this link never leaves the control centre
    // attached to two connections.
    drop();
    // The location is kept even if no connection can be built for it.
    location_ = location;
    connection_ = makeDeviceConnectionChain(location);
    if (!connection_) {
        qDebug() << "Failed to establish connection to" << location;
        return false;
    }
    connection_->addPortal(controlCentre_);
    return true;
}

void LegacyDeviceLink::drop()
{
    if (connection_) {
        // Detached while the connection still exists, before the pointer is released.
        connection_->removePortal(controlCentre_);
        connection_.reset();
    }
}

void LegacyDeviceLink::pump()
{
    // A copy: a reply handler may drop the link while it is being pumped.
    if (const std::shared_ptr<CorbleConnection> connection = connection_)
        connection->pump();
}

LegacyDeviceLink::Image LegacyDeviceLink::classify(qysw::corble::ProductTypeId productType) const
{
    if (productType == bootloaderProductType_)
        return Image::BOOTLOADER;
    if (productType == applicationProductType_)
        return Image::APPLICATION;
    qDebug() << "Invalid product type reported" << qysw::corble::productTypeIdName(productType);
    return Image::OTHER;
}

} // namespace fwup

#include "device/link/hid_connection_mechanism_factory.h"

#include "device/locate/location.h"
#include "qysw/protocol/ccobs1_codec.h"
#include "qysw/protocol/dle16_escaped_codec.h"
#include "qysw/protocol/seven_e_demarcated_codec.h"
#include "qysw/protocol/usb_hid_endpoint.h"

#include <QDebug>

#include <hidapi.h>

namespace fwup {

namespace {

std::unique_ptr<qysw::corble::Codec> codecForProduct(std::uint16_t productId)
{
    switch (productId) {
    case 0x1032:
    case 0x10A7:
    case 0x10A8:
    case 0x1110:
    case 0x1111:
    case 0x1311:
    case 0x1320:
    case 0x1321:
        return std::make_unique<qysw::corble::Ccobs1Codec>();
    case 0x10A0:
    case 0x10A1:
    case 0x10F0:
    case 0x10F1:
        return std::make_unique<qysw::corble::SevenEDemarcatedCodec>(
            HidConnectionMechanismFactory::kSevenEReceiveLimitBytes);
    case 0x10D1:
    case 0x10D2:
    case 0x10D8:
    case 0x1120:
    case 0x1121:
        return std::make_unique<qysw::corble::Dle16EscapedCodec>();
    default:
        return nullptr;
    }
}

} // namespace

std::shared_ptr<ConnectionMechanism> HidConnectionMechanismFactory::create(const QString &location)
{
    if (auto live = cache_.find(location))
        return live;

    HidLocation hid;
    if (!parseHidLocation(location, hid))
        return nullptr;
    if (hid.vendorId != kVendorId) {
        qDebug() << "Unexpected VID:" << hid.vendorId;
        return nullptr;
    }
    auto codec = codecForProduct(hid.productId);
    if (!codec) {
        qDebug().nospace() << "No codec set for device with PID: " << hid.productId;
        return nullptr;
    }

    hid_device *device = hid_open_path(hid.path.toUtf8().constData());
    if (device) {
        hid_set_nonblocking(device, 1);
    } else {
        // Not an error: the mechanism still stands, with a closed endpoint. On
        // Linux this is usually a hidraw node the user may not open yet.
        qWarning() << "Failed to open HID device" << hid.path;
    }

    auto mechanism = std::make_shared<ConnectionMechanism>();
    mechanism->codec = std::move(codec);
    // Reopening by ids 0 and 0 finds no device, so a failed endpoint stays
    // closed; a link recovers only through a new mechanism for the location.
    mechanism->endpoint = std::make_unique<qysw::corble::UsbHidEndpoint<64, 0>>(device, true, kReopenIntervalCalls,
                                                                               0, 0);
    return cache_.store(location, std::move(mechanism));
}

} // namespace fwup

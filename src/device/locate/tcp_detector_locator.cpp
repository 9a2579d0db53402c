/*
 * Turns one configured TCP address and port into a single location string without contacting the
 * device.
 */
#include "device/locate/tcp_detector_locator.h"

#include "device/locate/location.h"

#include <QDebug>

namespace fwup {

TcpDetectorLocator::TcpDetectorLocator(QString address, std::uint16_t port)
    : address_(std::move(address))
    , port_(port)
{
}

TcpDetectorLocator::~TcpDetectorLocator() = default;

QStringList TcpDetectorLocator::locate()
{
    if (address_.isEmpty())
        qDebug() << "No address is provided!" << address_;
    // The address is still used as given: neither check stops the location from being returned.
    if (!isIpv4AddressText(address_))
        qDebug() << "Bad address supplied" << address_;
    return {QStringLiteral("TCP_CLIENT") + kLocationSeparator + address_ + kLocationSeparator
            + QString::number(port_)};
}

} // namespace fwup

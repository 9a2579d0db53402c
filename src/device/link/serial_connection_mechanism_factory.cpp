/*
 * Builds serial-port connection mechanisms from "SRL::" locations. A cached mechanism is returned
 * first; otherwise the location is parsed, a codec is picked by product id and the named port is
 * opened. Only a fully built mechanism reaches the cache.
 */
#include "device/link/serial_connection_mechanism_factory.h"

#include "device/locate/location.h"
#include "qysw/protocol/ccobs1_codec.h"
#include "qysw/protocol/dle16_escaped_codec.h"
#include "qysw/protocol/serial_port_endpoint.h"
#include "qysw/protocol/seven_e_demarcated_codec.h"

#include <QDebug>

namespace fwup {

namespace {

// Each recognised product id gets a fresh codec instance; any other id gives null, which makes
// create return null.
std::unique_ptr<qysw::corble::Codec> codecForProduct(std::uint16_t productId)
{
    switch (productId) {
    case 0x10B3:
        return std::make_unique<qysw::corble::SevenEDemarcatedCodec>(
            SerialConnectionMechanismFactory::kSevenEReceiveLimitBytes);
    case 0x1300:
    case 0x1301:
        return std::make_unique<qysw::corble::Dle16EscapedCodec>();
    case 0x1310:
        return std::make_unique<qysw::corble::Ccobs1Codec>();
    default:
        return nullptr;
    }
}

} // namespace

std::shared_ptr<ConnectionMechanism> SerialConnectionMechanismFactory::create(const QString &location)
{
    if (auto live = cache_.find(location))
        return live;

    SerialLocation serial;
    if (!parseSerialLocation(location, serial))
        return nullptr;
    // The codec is chosen before the port is touched, so a location with an unknown product id
    // never has its port opened.
    auto codec = codecForProduct(serial.productId);
    if (!codec)
        return nullptr;

    auto endpoint = std::make_unique<SerialPortEndpoint>();
    endpoint->port().setPortName(serial.portName);
    // On failure nothing is cached and the endpoint, with its port, is destroyed on return, so a
    // later create for the same location tries to open the port again.
    if (!endpoint->port().open(QIODevice::ReadWrite)) {
        qDebug() << "Failed to open port:" << endpoint->port().errorString();
        qDebug() << "Failed to open serial port.";
        return nullptr;
    }

    auto mechanism = std::make_shared<ConnectionMechanism>();
    mechanism->codec = std::move(codec);
    mechanism->endpoint = std::move(endpoint);
    return cache_.store(location, std::move(mechanism));
}

} // namespace fwup

/*
 * Builds connection mechanisms for "QL_P3P::" locations, reusing a cached mechanism for a location
 * seen before; otherwise it pairs a TCP client to the local service with a JSON-line codec for the
 * device UUID.
 */
#include "device/link/qlp3p_connection_mechanism_factory.h"

#include "device/locate/location.h"
#include "device/link/qlp3p_api_codec.h"
#include "qysw/protocol/qt_tcp_client_endpoint.h"

#include <QTcpSocket>

namespace fwup {

std::shared_ptr<ConnectionMechanism> QLP3PConnectionMechanismFactory::create(const QString &location)
{
    if (auto live = cache_.find(location))
        return live;

    QLP3PLocation service;
    if (!parseQLP3PLocation(location, service))
        return nullptr;

    auto endpoint = std::make_unique<qysw::corble::QtTcpClientEndpoint>();
    // AnyIPProtocol lets "localhost" reach either the IPv4 or the IPv6 loopback; the connect
    // proceeds asynchronously after create returns.
    endpoint->socket().connectToHost(service.host, service.port, QIODevice::ReadWrite,
                                     QAbstractSocket::AnyIPProtocol);

    auto mechanism = std::make_shared<ConnectionMechanism>();
    mechanism->codec = std::make_unique<QLP3PAPICodec>(service.device);
    mechanism->endpoint = std::move(endpoint);
    return cache_.store(location, std::move(mechanism));
}

} // namespace fwup

/*
 * Builds device connections from location strings. A tunnel location is peeled recursively, each
 * layer wrapping the connection built for its inner location, and the innermost plain location
 * goes to the registered mechanism factories in order. makeTunnelConnection adds one tunnel layer
 * over a connection the caller already holds.
 */
#include "device/link/connection_builder.h"

#include "core/global_registry.h"
#include "device/link/connection_mechanism_factory.h"
#include "device/link/direct_corble_connection.h"
#include "device/locate/location.h"
#include "device/link/tunnel_corble_connection.h"

namespace fwup {

namespace {

std::shared_ptr<CorbleConnection> wrapInTunnel(std::shared_ptr<CorbleConnection> inner, const TunnelLocation &tunnel)
{
    // An empty inner connection empties every layer above it, so a failure at any depth gives no
    // connection at all.
    if (!inner)
        return nullptr;
    auto connection = std::make_shared<TunnelDeviceCorbleConnection>(std::move(inner), tunnel.tunnelPort,
                                                                      tunnel.outbound);
    connection->queueSetupFrames(tunnel.forwardingPort);
    return connection;
}

} // namespace

std::shared_ptr<CorbleConnection> makeDeviceConnectionChain(const QString &location)
{
    TunnelLocation tunnel;
    if (parseTunnelLocation(location, tunnel))
        return wrapInTunnel(makeDeviceConnectionChain(tunnel.innerLocation), tunnel);

    // A copy: a factory may register further components while it works.
    const auto factories = globalRegistry<ConnectionMechanismFactory>();
    for (const auto &factory : factories) {
        if (!factory)
            continue;
        // The first factory that returns a mechanism wins; later factories are not asked.
        if (auto mechanism = factory->create(location))
            return std::make_shared<QuenlarDeviceCorbleConnection>(std::move(mechanism));
    }
    return nullptr;
}

std::shared_ptr<CorbleConnection> makeTunnelConnection(std::shared_ptr<CorbleConnection> inner,
                                                       const QString &tunnelLocation)
{
    TunnelLocation tunnel;
    if (!inner || !parseTunnelLocation(tunnelLocation, tunnel))
        return nullptr;
    return wrapInTunnel(std::move(inner), tunnel);
}

} // namespace fwup

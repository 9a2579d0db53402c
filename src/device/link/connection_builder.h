#pragma once

#include "device/link/corble_connection.h"

#include <QString>

#include <memory>

namespace fwup {

// The connection for a location string: for a tunnel location ("TNLV3::..."),
// a tunnel connection around the connection to its inner location (tunnels
// nest); for any other, a direct connection over the mechanism of the first
// registered ConnectionMechanismFactory that accepts the location. Every call
// makes a new connection; connections to one location share its mechanism
// while they live. Empty when no connection can be made; callers report that.
std::shared_ptr<CorbleConnection> makeDeviceConnectionChain(const QString &location);

// A tunnel connection over `inner` for `tunnelLocation`, after its two set-up
// frames have been queued on `inner`. Empty when `inner` is empty or the
// location is not a valid tunnel location.
std::shared_ptr<CorbleConnection> makeTunnelConnection(std::shared_ptr<CorbleConnection> inner,
                                                       const QString &tunnelLocation);

} // namespace fwup

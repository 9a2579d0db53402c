#pragma once

#include "qysw/protocol/codec.h"
#include "qysw/protocol/endpoint.h"

#include <QString>

#include <map>
#include <memory>

namespace fwup {

// The pair that carries one device link below the frame level: a transport and
// the framing that fits the device's firmware. Shared by every connection to
// the same location; dropping the last reference closes the transport.
struct ConnectionMechanism
{
    std::unique_ptr<qysw::corble::Endpoint> endpoint;
    std::unique_ptr<qysw::corble::Codec> codec;
};

// Turns a location string into a connection mechanism. Implementations keep
// only weak references to what they made, keyed by the location, so a live
// mechanism is shared by every caller of the same location.
class ConnectionMechanismFactory
{
public:
    virtual ~ConnectionMechanismFactory();

    // The mechanism for `location`: the live one made earlier for exactly this
    // text, else a new one. Empty when the location is not of this factory's
    // kind or the mechanism cannot be made; nothing is cached then.
    virtual std::shared_ptr<ConnectionMechanism> create(const QString &location) = 0;
};

// Weak references to the mechanisms a factory made, by exact location text.
// Entries are never erased; an expired one is overwritten on the next store.
class ConnectionMechanismCache
{
public:
    // The live mechanism stored under `location`, or empty.
    std::shared_ptr<ConnectionMechanism> find(const QString &location) const;

    // Remembers `mechanism` (weakly) under `location` and returns it.
    std::shared_ptr<ConnectionMechanism> store(const QString &location,
                                               std::shared_ptr<ConnectionMechanism> mechanism);

private:
    std::map<QString, std::weak_ptr<ConnectionMechanism>> entries_;
};

} // namespace fwup

/*
 * Keeps a factory's mechanisms by location through weak references, so they are shared while in
 * use and freed once nothing holds them.
 */
#include "device/link/connection_mechanism_factory.h"

namespace fwup {

ConnectionMechanismFactory::~ConnectionMechanismFactory() = default;

std::shared_ptr<ConnectionMechanism> ConnectionMechanismCache::find(const QString &location) const
{
    const auto entry = entries_.find(location);
    return entry == entries_.end() ? nullptr : entry->second.lock();
}

std::shared_ptr<ConnectionMechanism> ConnectionMechanismCache::store(const QString &location,
                                                                     std::shared_ptr<ConnectionMechanism> mechanism)
{
    entries_[location] = mechanism;
    // Returning the strong pointer matters: the cache alone keeps nothing alive.
    return mechanism;
}

} // namespace fwup

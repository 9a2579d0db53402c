/*
 * Keeps the list of control centres attached to a connection and hands control messages to them.
 * Weak entries let a centre die without detaching, and each dispatch walks a strong snapshot so
 * that handlers can change the list meanwhile.
 */
#include "device/link/corble_connection.h"

#include <algorithm>

namespace fwup {

FrameHandler::~FrameHandler() = default;

CorbleConnection::~CorbleConnection() = default;

void CorbleConnection::addPortal(std::weak_ptr<qysw::corble::ControlCentre> centre)
{
    centres_.append(std::move(centre));
}

void CorbleConnection::removePortal(const std::shared_ptr<qysw::corble::ControlCentre> &centre)
{
    centres_.removeIf([&centre](const std::weak_ptr<qysw::corble::ControlCentre> &entry) {
        return entry.lock() == centre;
    });
}

std::vector<std::shared_ptr<qysw::corble::ControlCentre>> CorbleConnection::liveCentres()
{
    std::vector<std::shared_ptr<qysw::corble::ControlCentre>> live;
    live.reserve(static_cast<std::size_t>(centres_.size()));
    for (auto entry = centres_.begin(); entry != centres_.end();) {
        if (auto centre = entry->lock()) {
            live.push_back(std::move(centre));
            ++entry;
        } else {
            // Expired entries are dropped here, during the walk that builds the snapshot.
            entry = centres_.erase(entry);
        }
    }
    return live;
}

bool CorbleConnection::isAttached(const qysw::corble::ControlCentre *centre) const
{
    return std::any_of(centres_.cbegin(), centres_.cend(),
                       [centre](const std::weak_ptr<qysw::corble::ControlCentre> &entry) {
                           // Compares addresses, so each entry is locked; an expired entry yields
                           // null and never matches a live centre.
                           return entry.lock().get() == centre;
                       });
}

void CorbleConnection::dispatchControlMessage(const std::uint8_t *data, std::size_t length)
{
    // Walk a snapshot: a handler may attach or detach centres while it runs. A
    // centre detached before its turn no longer gets the message.
    for (const auto &centre : liveCentres()) {
        // Example: with centres A and B attached, if A's handler detaches B, then B is skipped
        // though it is in the snapshot.
        if (isAttached(centre.get()))
            centre->receive(data, length);
    }
}

} // namespace fwup

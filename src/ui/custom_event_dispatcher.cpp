#include "ui/custom_event_dispatcher.h"

#include <QDebug>
#include <QPointer>

#include <utility>
#include <vector>

namespace fwup {

CustomEventDispatcher *CustomEventDispatcher::instance()
{
    static CustomEventDispatcher dispatcher;
    return &dispatcher;
}

CustomEventDispatcher::CustomEventDispatcher() = default;

// The receivers are not ours: they are only forgotten.
CustomEventDispatcher::~CustomEventDispatcher() = default;

void CustomEventDispatcher::registerReceiver(QObject *receiver, int key)
{
    if (!receiver) {
        qWarning() << "Refused to register a null event receiver under key" << key;
        return;
    }
    receivers_[key] = receiver;
    connect(receiver, &QObject::destroyed, this, &CustomEventDispatcher::onReceiverDestroyed);
}

bool CustomEventDispatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (receivers_.empty())
        return false;

    // A receiver may run a nested event loop (a pop-up menu) in which receivers
    // come and go, so the offer walks a guarded copy of the map rather than the
    // map itself, and skips receivers that have since lost their key.
    std::vector<std::pair<int, QPointer<QObject>>> snapshot;
    snapshot.reserve(receivers_.size());
    for (const auto &[key, receiver] : receivers_)
        snapshot.emplace_back(key, receiver);

    for (const auto &[key, receiver] : snapshot) {
        if (!receiver)
            continue;
        const auto current = receivers_.find(key);
        if (current == receivers_.end() || current->second != receiver.data())
            continue;
        if (receiver->eventFilter(watched, event))
            return true;
    }
    return false;
}

void CustomEventDispatcher::onReceiverDestroyed(QObject *object)
{
    for (auto it = receivers_.begin(); it != receivers_.end();) {
        if (it->second == object)
            it = receivers_.erase(it);
        else
            ++it;
    }
}

QObject *CustomEventDispatcher::receiver(int key) const
{
    const auto it = receivers_.find(key);
    return it == receivers_.end() ? nullptr : it->second;
}

} // namespace fwup

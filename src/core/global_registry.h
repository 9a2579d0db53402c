#pragma once

#include <QList>
#include <QSharedPointer>

#include <utility>

namespace fwup {

// The process-wide registry of one interface: an ordered list of the components
// that product families plugged in, in registration order. Created empty on first
// use and released at process exit. Readers take a (cheap, shared) copy and
// iterate it; an empty registry is a normal case.
template <typename Interface>
QList<QSharedPointer<Interface>> &globalRegistry()
{
    static QList<QSharedPointer<Interface>> registry;
    return registry;
}

// Creates an Implementation from the arguments and appends it to the registry of
// Interface, unless that very object is already there (a null pointer is never
// appended). Returns the new component. A constructor that throws passes its
// exception on; the registry is then unchanged.
template <typename Interface, typename Implementation, typename... Args>
QSharedPointer<Implementation> addToGlobalRegistry(Args &&...args)
{
    QSharedPointer<Implementation> component =
        QSharedPointer<Implementation>::create(std::forward<Args>(args)...);
    QSharedPointer<Interface> entry = component;
    auto &registry = globalRegistry<Interface>();
    if (entry && !registry.contains(entry))
        registry.append(entry);
    return component;
}

// Saves the registry of one interface when made and puts the saved list back
// when destroyed, so that code which fills or clears a registry for a while
// (a test, a family probe) leaves no trace in it.
template <typename Interface>
class GlobalRegistrySnapshot
{
public:
    GlobalRegistrySnapshot() : saved_(globalRegistry<Interface>()) {}
    ~GlobalRegistrySnapshot() { globalRegistry<Interface>() = saved_; }

    GlobalRegistrySnapshot(const GlobalRegistrySnapshot &) = delete;
    GlobalRegistrySnapshot &operator=(const GlobalRegistrySnapshot &) = delete;

    // The list as it was when the snapshot was taken.
    const QList<QSharedPointer<Interface>> &saved() const { return saved_; }

private:
    QList<QSharedPointer<Interface>> saved_;
};

} // namespace fwup

#pragma once

#include <QObject>

#include <map>

class QEvent;

namespace fwup {

// Offers every event of the application to the registered receivers, in
// ascending key order, before the event is delivered; the first receiver that
// consumes it ends the offer.
class CustomEventDispatcher : public QObject
{
    Q_OBJECT

public:
    // The one dispatcher of the process, created on the first call and destroyed
    // at process exit. Start-up installs it as event filter on the application.
    static CustomEventDispatcher *instance();

    ~CustomEventDispatcher() override;

    // Stores receiver under key, replacing whatever receiver held that key, and
    // forgets it again when it is destroyed. A null receiver is refused (with a
    // warning) and changes nothing.
    void registerReceiver(QObject *receiver, int key);

    // Calls each receiver's own eventFilter in ascending key order; true as soon
    // as one of them returns true, false when none does (or none is registered).
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Removes every key under which object is registered.
    void onReceiverDestroyed(QObject *object);

    // The receiver under key; null when the key is free.
    QObject *receiver(int key) const;

private:
    CustomEventDispatcher();

    std::map<int, QObject *> receivers_;
};

} // namespace fwup

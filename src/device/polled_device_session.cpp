/*
 * Runs a device session whose input raises no Qt events: the control centre is added to the
 * connection as a portal, then each pass waits pumpIntervalMs, calls poll and pumps the connection
 * until isBusy turns false, and the portal is removed.
 */
#include "device/polled_device_session.h"

#include <QEventLoop>
#include <QTimer>

namespace fwup {

void runPolledDeviceSession(CorbleConnection &connection, const std::shared_ptr<qysw::corble::ControlCentre> &centre,
                            int pumpIntervalMs, const std::function<bool()> &isBusy,
                            const std::function<void()> &poll)
{
    connection.addPortal(centre);
    while (isBusy()) {
        // hidapi input raises no Qt event: a short timer paces the loop.
        QEventLoop pace;
        QTimer::singleShot(pumpIntervalMs, &pace, &QEventLoop::quit);
        pace.exec();
        poll();
        connection.pump();
    }
    connection.removePortal(centre);
}

QString polledSessionStateName(int state, std::initializer_list<const char *> names)
{
    // For example, state 1 with three names gives the second name; a negative or too-large state
    // gives the marker text.
    if (state >= 0 && static_cast<std::size_t>(state) < names.size())
        return QString::fromLatin1(names.begin()[state]);
    return QStringLiteral("?INVALID_STATE?");
}

} // namespace fwup

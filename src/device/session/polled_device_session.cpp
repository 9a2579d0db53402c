#include "device/session/polled_device_session.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace fwup {

void paceDeviceWait(int intervalMs)
{
    // hidapi input raises no Qt event: a short timer paces the wait.
    QEventLoop pace;
    bool due = false;
    QTimer::singleShot(intervalMs, &pace, [&pace, &due] {
        due = true;
        pace.quit();
    });
    pace.exec();
    // Once QCoreApplication::exit() has been called, exec() returns at once
    // without running anything; the wait must still let timers fire, or the
    // session would pump a silent device forever.
    while (!due)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void runPolledDeviceSession(CorbleConnection &connection, const std::shared_ptr<qysw::corble::ControlCentre> &centre,
                            int pumpIntervalMs, const std::function<bool()> &isBusy,
                            const std::function<void()> &poll)
{
    connection.addPortal(centre);
    while (isBusy()) {
        paceDeviceWait(pumpIntervalMs);
        poll();
        connection.pump();
    }
    connection.removePortal(centre);
}

QString polledSessionStateName(int state, std::initializer_list<const char *> names)
{
    if (state >= 0 && static_cast<std::size_t>(state) < names.size())
        return QString::fromLatin1(names.begin()[state]);
    return QStringLiteral("?INVALID_STATE?");
}

} // namespace fwup

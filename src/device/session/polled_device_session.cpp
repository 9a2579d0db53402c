#include "device/session/polled_device_session.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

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

AttachedControlCentre::AttachedControlCentre(CorbleConnection &connection,
                                             std::shared_ptr<qysw::corble::ControlCentre> centre)
    : connection_(connection)
    , centre_(std::move(centre))
{
    connection_.addPortal(centre_);
}

AttachedControlCentre::~AttachedControlCentre()
{
    connection_.removePortal(centre_);
}

bool runPolledDeviceSession(CorbleConnection &connection, const std::shared_ptr<qysw::corble::ControlCentre> &centre,
                            int pumpIntervalMs, const std::function<bool()> &isBusy,
                            const std::function<void()> &poll, const QDeadlineTimer &deadline)
{
    const AttachedControlCentre attached(connection, centre);
    const int sliceMs = std::clamp(pumpIntervalMs, 0, kMaxDeviceWaitSliceMs);
    while (isBusy()) {
        if (deadline.hasExpired())
            return false;
        const qint64 remainingMs = deadline.remainingTime();
        paceDeviceWait(remainingMs < 0 ? sliceMs : static_cast<int>(std::min<qint64>(sliceMs, remainingMs)));
        if (poll)
            poll();
        connection.pump();
    }
    return true;
}

QString polledSessionStateName(int state, std::initializer_list<const char *> names)
{
    if (state >= 0 && static_cast<std::size_t>(state) < names.size())
        return QString::fromLatin1(names.begin()[state]);
    return QStringLiteral("?INVALID_STATE?");
}

} // namespace fwup

/*
 * Adapts a QIODevice to the Endpoint interface: setDevice links the device's readyRead to this
 * object and clears the pointer when the device is destroyed, read and write move bytes without
 * blocking, and failures go to an optional handler.
 */
#include "qysw/protocol/qt_io_device_endpoint.h"

#include <QIODevice>

#include <algorithm>

namespace qysw::corble {

QtIoDeviceEndpoint::QtIoDeviceEndpoint(IoFailureHandler *failureHandler, bool clearOnFailure, QObject *parent)
    : QObject(parent)
    , failureHandler_(failureHandler)
    , clearOnFailure_(clearOnFailure)
{
}

QtIoDeviceEndpoint::~QtIoDeviceEndpoint() = default;

void QtIoDeviceEndpoint::setDevice(QIODevice *device)
{
    // The old device's connections are dropped first, so a replaced device no longer signals this
    // object.
    disconnect(readyReadConnection_);
    disconnect(destroyedConnection_);
    device_ = device;
    if (!device)
        return;
    readyReadConnection_ = connect(device, &QIODevice::readyRead, this, &QtIoDeviceEndpoint::readyRead);
    destroyedConnection_ = connect(device, &QObject::destroyed, this, [this] { device_ = nullptr; });
}

void QtIoDeviceEndpoint::read(Notifier &notifier, Buffer &rx)
{
    if (!device_)
        return;
    const qint64 available = device_->bytesAvailable();
    if (available <= 0)
        return;
    // No more than rx has room for is read; the rest stays in the device for a later call.
    const std::uint32_t wanted = static_cast<std::uint32_t>(std::min<qint64>(available, rx.freeSpace()));
    char *target = reinterpret_cast<char *>(rx.prepare(notifier, wanted));
    const qint64 received = device_->read(target, wanted);
    if (received < 0) {
        reportFailure();
        return;
    }
    if (received == 0)
        return;
    rx.commit(notifier, static_cast<std::uint32_t>(received));
    // The signal carries all of rx, including bytes from earlier reads still held there.
    emit dataReceived(QByteArray(reinterpret_cast<const char *>(rx.data()), static_cast<qsizetype>(rx.size())));
}

void QtIoDeviceEndpoint::write(Notifier &notifier, Buffer &tx)
{
    if (device_) {
        const std::uint32_t pending = tx.size();
        if (pending == 0)
            return;
        const char *bytes = reinterpret_cast<const char *>(tx.data());
        const qint64 written = device_->write(bytes, pending);
        if (written > 0) {
            emit dataWritten(QByteArray(bytes, static_cast<qsizetype>(written)));
            // Only the bytes the device accepted are consumed; the rest stays in tx for the next
            // call.
            tx.consume(notifier, static_cast<std::uint32_t>(written));
            return;
        }
        if (written == 0)
            return;
        reportFailure();
    }
    // Reached after a failed write or with no device; a write of zero bytes returns earlier and
    // keeps tx.
    if (clearOnFailure_)
        tx.clear();
}

void QtIoDeviceEndpoint::reportFailure()
{
    if (failureHandler_)
        failureHandler_->onIoFailure();
}

} // namespace qysw::corble

#pragma once

#include "qysw/protocol/endpoint.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>

class QIODevice;

namespace qysw::corble {

// Endpoint over any Qt I/O device it does not own; reports every read and
// write as a signal and hands transport failures to a failure handler.
class QtIoDeviceEndpoint : public QObject, public Endpoint
{
    Q_OBJECT

public:
    // Told when a read or a write on the device fails.
    class IoFailureHandler
    {
    public:
        virtual void onIoFailure() = 0;

    protected:
        ~IoFailureHandler() = default;
    };

    // failureHandler is not owned and may be null (failures are then only
    // dropped). clearOnFailure: drop transmit bytes while there is no device
    // and after a failed write.
    explicit QtIoDeviceEndpoint(IoFailureHandler *failureHandler, bool clearOnFailure, QObject *parent = nullptr);
    ~QtIoDeviceEndpoint() override;

    // Uses `device` (not owned) from now on and forwards its readyRead. When the
    // device is destroyed the endpoint forgets it: reads and writes do nothing.
    void setDevice(QIODevice *device);
    QIODevice *device() const { return device_; }

    // Hands tx's bytes to the device and consumes what it took, emitting
    // dataWritten with exactly those bytes.
    void write(Notifier &notifier, Buffer &tx) override;

    // Appends what the device holds to rx and emits dataReceived with rx's
    // whole committed contents.
    void read(Notifier &notifier, Buffer &rx) override;

signals:
    void dataReceived(const QByteArray &received);
    void dataWritten(const QByteArray &written);
    void readyRead();

protected:
    void setFailureHandler(IoFailureHandler *failureHandler) { failureHandler_ = failureHandler; }

private:
    void reportFailure();

    IoFailureHandler *failureHandler_;
    QIODevice *device_ = nullptr;
    QMetaObject::Connection readyReadConnection_;
    QMetaObject::Connection destroyedConnection_;
    bool clearOnFailure_;
};

} // namespace qysw::corble

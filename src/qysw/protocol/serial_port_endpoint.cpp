/*
 * Reads and writes a serial port for the endpoint interface. A failed read, write or write wait
 * reports error (ENDPOINT, kEndpointFailure) and closes the port. From then on reads do nothing
 * and writes drop their bytes.
 */
#include "qysw/protocol/serial_port_endpoint.h"

#include "qysw/protocol/notification_codes.h"

#include <QDebug>

#include <algorithm>

namespace fwup {

using qysw::corble::Notifier;
using qysw::corble::notification::kEndpointFailure;

SerialPortEndpoint::SerialPortEndpoint() = default;

SerialPortEndpoint::~SerialPortEndpoint()
{
    port_.close();
}

void SerialPortEndpoint::read(Notifier &notifier, qysw::corble::Buffer &rx)
{
    if (!port_.isOpen())
        return;
    // Reads no more than rx can hold: with 300 bytes waiting and 128 free, 128 are read and the
    // rest wait for the next call.
    const std::uint32_t wanted = static_cast<std::uint32_t>(std::min<qint64>(port_.bytesAvailable(), rx.freeSpace()));
    char *target = reinterpret_cast<char *>(rx.prepare(notifier, wanted));
    const qint64 received = port_.read(target, wanted);
    if (received < 0) {
        qDebug() << "No data read";
        notifier.notifyError(Notifier::ENDPOINT, kEndpointFailure);
        port_.close();
        return;
    }
    // Only the bytes actually read are committed, so after a short read the rest of the prepared
    // space stays unused.
    rx.commit(notifier, static_cast<std::uint32_t>(received));
}

void SerialPortEndpoint::write(Notifier &notifier, qysw::corble::Buffer &tx)
{
    if (!port_.isOpen()) {
        tx.clear();
        return;
    }
    const std::uint32_t pending = tx.size();
    if (pending == 0)
        return;
    const qint64 written = port_.write(reinterpret_cast<const char *>(tx.data()), pending);
    const bool left = port_.waitForBytesWritten(kWriteWaitMs);
    if (written >= 0 && left) {
        tx.consume(notifier, static_cast<std::uint32_t>(written));
        return;
    }
    // The bytes stay in tx; with the port closed the next write drops them.
    notifier.notifyError(Notifier::ENDPOINT, kEndpointFailure);
    port_.close();
}

} // namespace fwup

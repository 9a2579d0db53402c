#pragma once

#include "qysw/protocol/qt_io_device_endpoint.h"

#include <memory>

class QTcpSocket;

namespace qysw::corble {

// Endpoint over a TCP client socket it owns. Whoever makes it connects the
// socket; bytes written before the connection is up wait in the socket, and
// after a failure the socket is closed and transmit bytes are dropped.
class QtTcpClientEndpoint : public QtIoDeviceEndpoint, public QtIoDeviceEndpoint::IoFailureHandler
{
    Q_OBJECT

public:
    QtTcpClientEndpoint();
    ~QtTcpClientEndpoint() override;

    // The socket, for connectToHost and state queries.
    QTcpSocket &socket() { return *socket_; }

    // Closes the socket after a failed read or write.
    void onIoFailure() override;

private:
    void onConnected();
    void onDisconnected();

    std::unique_ptr<QTcpSocket> socket_;
    bool connected_ = false;
};

} // namespace qysw::corble

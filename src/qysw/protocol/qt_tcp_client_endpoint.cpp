/*
 * Runs the base device endpoint over a TCP socket it owns and acts as its own failure handler, so
 * a failed read or write closes the socket. It also tracks the connection from the socket's
 * connected and disconnected signals and warns when either comes twice in a row.
 */
#include "qysw/protocol/qt_tcp_client_endpoint.h"

#include <QDebug>
#include <QTcpSocket>

namespace qysw::corble {

QtTcpClientEndpoint::QtTcpClientEndpoint()
    : QtIoDeviceEndpoint(nullptr, true)
    , socket_(std::make_unique<QTcpSocket>())
{
    setFailureHandler(this);
    connect(socket_.get(), &QTcpSocket::connected, this, &QtTcpClientEndpoint::onConnected);
    connect(socket_.get(), &QTcpSocket::disconnected, this, &QtTcpClientEndpoint::onDisconnected);
    setDevice(socket_.get());
}

QtTcpClientEndpoint::~QtTcpClientEndpoint()
{
    // The socket's destroyed signal makes the base forget it first.
    socket_.reset();
}

void QtTcpClientEndpoint::onIoFailure()
{
    qDebug() << "Server IO failed:" << socket_->errorString() << ". Closing.";
    // Closing a connected socket emits disconnected, which clears connected_ through
    // onDisconnected.
    socket_->close();
}

void QtTcpClientEndpoint::onConnected()
{
    if (connected_)
        qWarning() << "Double connection?";
    connected_ = true;
}

void QtTcpClientEndpoint::onDisconnected()
{
    if (!connected_)
        qWarning() << "Double disconnection?";
    connected_ = false;
}

} // namespace qysw::corble
